local n = 1500
local a = {}
local x = 12345
for i = 0, n - 1 do x = (x * 1103 + 12345) % 65536 a[i] = x end
for i = 0, n - 2 do
  for j = 0, n - 2 - i do
    if a[j] > a[j + 1] then a[j], a[j + 1] = a[j + 1], a[j] end
  end
end
local r = 0
for i = 0, n - 1 do r = (r * 31 + a[i]) % 1000003 end
print(r)
