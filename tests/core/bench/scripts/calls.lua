function AddUp(a, b) return a + b end
r = 0
for i = 0, 64999 do r = AddUp(r, i) end
print(r)
