local r = 0
for i = 0, 299999 do
  local k = i % 5
  if k == 0 then r = r + 3
  elseif k == 1 then r = r - 1
  elseif k == 2 then r = r + (i & 7)
  elseif k == 3 then r = r ~ 5
  else r = r + 1 end
end
print(r)
