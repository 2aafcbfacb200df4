s = ""
for i = 0, 19999 do s = s .. "x" end
r = #s
print(r)
