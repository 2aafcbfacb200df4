local r = 0
for py = 0, 59 do
  for px = 0, 79 do
    local cr = px * 0.0375 - 2.0
    local ci = py * 0.04 - 1.2
    local zr, zi, n = 0.0, 0.0, 0
    while n < 200 and zr * zr + zi * zi < 4.0 do
      local t = zr * zr - zi * zi + cr
      zi = 2.0 * zr * zi + ci
      zr = t
      n = n + 1
    end
    r = r + n
  end
end
print(r)
