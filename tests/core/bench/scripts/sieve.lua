local n = 300000
local f = {}
for i = 0, n do f[i] = 1 end
local r = 0
for i = 2, n do
  if f[i] == 1 then
    r = r + 1
    local j = i + i
    while j <= n do f[j] = 0 j = j + i end
  end
end
print(r)
