#include "ui/SpriteMarkCandidates.h"

#include <cstring>

namespace {

constexpr size_t kLane = 4;
typedef int32_t Lanes __attribute__((vector_size(kLane * sizeof(int32_t))));

Lanes Load(const std::vector<int32_t>& column, size_t i)
{
    Lanes v;
    std::memcpy(&v, column.data() + i, sizeof v);
    return v;
}

Lanes Broadcast(int32_t x) { return Lanes{x, x, x, x}; }

} // namespace

void SpriteMarkCandidates::Restart()
{
    for (std::vector<int32_t>& column : m_columns)
        column.clear();
    m_sprites.clear();
    m_valid = true;
}

void SpriteMarkCandidates::Add(CISprite* sprite, const Rect& prevBox, const Rect& box)
{
    const int32_t values[8] = {prevBox.left, prevBox.top, prevBox.right, prevBox.bottom,
                               box.left,     box.top,     box.right,     box.bottom};
    for (int c = 0; c < 8; ++c)
        m_columns[c].push_back(values[c]);
    m_sprites.push_back(sprite);
}

void SpriteMarkCandidates::RemoveAt(size_t i)
{
    for (std::vector<int32_t>& column : m_columns) {
        column[i] = column.back();
        column.pop_back();
    }
    m_sprites[i] = m_sprites.back();
    m_sprites.pop_back();
}

size_t SpriteMarkCandidates::NextOverlap(const Rect& r, size_t i) const
{
    const size_t count = m_sprites.size();
    // Whole groups of four are compared as vectors; only a group with a hit is searched one
    // by one.
    const Lanes left = Broadcast(r.left), top = Broadcast(r.top);
    const Lanes right = Broadcast(r.right), bottom = Broadcast(r.bottom);
    for (; i + kLane <= count; i += kLane) {
        const Lanes hit = ((left < Load(m_columns[2], i)) & (Load(m_columns[0], i) < right) &
                           (top < Load(m_columns[3], i)) & (Load(m_columns[1], i) < bottom)) |
                          ((left < Load(m_columns[6], i)) & (Load(m_columns[4], i) < right) &
                           (top < Load(m_columns[7], i)) & (Load(m_columns[5], i) < bottom));
        if (hit[0] | hit[1] | hit[2] | hit[3])
            break;
    }
    const auto& c = m_columns;
    for (; i < count; ++i)
        if ((r.left < c[2][i] && c[0][i] < r.right && r.top < c[3][i] && c[1][i] < r.bottom) ||
            (r.left < c[6][i] && c[4][i] < r.right && r.top < c[7][i] && c[5][i] < r.bottom))
            return i;
    return count;
}
