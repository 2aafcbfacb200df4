local r, x, i = 0, 1, 0
while i < 500000 do
  r = r + i % 7
  x = x * 3
  x = x % 1000
  r = r - (x & 3)
  i = i + 1
end
print(r)
