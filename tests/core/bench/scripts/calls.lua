function Add(a, b) return a + b end
s = 0
for i = 0, 199999 do s = Add(s, i) end
