local n = 80
local a, b, c = {}, {}, {}
for i = 0, n - 1 do
  a[i], b[i], c[i] = {}, {}, {}
  for j = 0, n - 1 do a[i][j] = i + j b[i][j] = i * 2 + j end
end
for i = 0, n - 1 do
  for j = 0, n - 1 do
    local s = 0
    for k = 0, n - 1 do s = s + a[i][k] * b[k][j] end
    c[i][j] = s
  end
end
local r = 0
for i = 0, n - 1 do
  for j = 0, n - 1 do r = (r + c[i][j]) % 1000003 end
end
print(r)
