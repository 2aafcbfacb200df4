local Vec = {}
Vec.__index = Vec
function Vec.new(x, y) return setmetatable({x = x, y = y}, Vec) end
function Vec:dot(o) return self.x * o.x + self.y * o.y end
function Vec:len2() return self:dot(self) end
local Acc = {}
Acc.__index = Acc
function Acc.new() return setmetatable({total = 0, count = 0}, Acc) end
function Acc:add(d) self.total = self.total + d self.count = self.count + 1 end
local acc = Acc.new()
for i = 0, 19999 do
  local v = Vec.new(i % 10, i % 7)
  local w = Vec.new(3, i % 5)
  acc:add(v:dot(w) + w:len2())
end
print(acc.total + acc.count)
