local s = ""
local r = 0
for i = 0, 19999 do
  local t = "k" .. i
  local u = t:upper()
  local p = u:find("1", 1, true)
  r = r + #u + (p and p - 1 or -1)
  if i % 100 == 0 then s = s .. t:sub(2, 3) end
end
r = r + #s
print(r)
