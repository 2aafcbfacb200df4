a = {}
for i = 0, 99999 do a[i] = i % 1000 end
r = 0
for i = 0, 99999 do r = r + a[i] end
print(r)
