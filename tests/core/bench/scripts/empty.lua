r = 0
print(r)
