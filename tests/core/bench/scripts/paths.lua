local function paths(x, y, w)
  if x == 0 or y == 0 then return w end
  return paths(x - 1, y, w) + paths(x, y - 1, w + 1)
end
print(paths(9, 9, 1))
