// The sprites a marking may still reach: those neither marked nor hidden when the set was
// taken, with both their boxes. A grid of square cells over the set lists in each cell the
// sprites whose boxes reach it, so that a search visits only the sprites near the searched
// rectangle; a sprite whose boxes span too many cells is searched in every search instead. A
// found sprite leaves the set. The owner empties the set whenever a sprite joins or leaves the
// list or a commit clears the marks.
#pragma once

#include "core/Rect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CISprite;

class SpriteMarkCandidates {
public:
    bool Valid() const { return m_valid; }
    void Invalidate() { m_valid = false; }
    // Starts a new set (valid, empty); the storage is kept.
    void Restart();
    void Add(CISprite* sprite, const Rect& prevBox, const Rect& box);
    // Calls found(sprite) for every sprite of the set whose previous box or box overlaps r, and
    // takes each of them out of the set.
    template <typename Found>
    void TakeOverlapping(const Rect& r, Found found);

private:
    struct Candidate {
        Rect prevBox;
        Rect box;
        CISprite* sprite;
        bool taken;
    };
    struct CellSpan {
        int32_t x0, y0, x1, y1; // inclusive
    };

    // Lays the grid over the set: the cells' lists, the wide sprites' list.
    void Build();
    // The cells of the pixels that a and b cover, clipped to the grid (x0 > x1 when outside
    // it); an empty or inverted box counts its corners.
    CellSpan CellsOf(const Rect& a, const Rect& b) const;
    // Takes the candidates of entries[begin .. *end) that overlap r, calling found for each;
    // those taken now or before leave the range, which *end then ends.
    template <typename Found>
    void TakeFrom(uint32_t* entries, uint32_t begin, uint32_t* end, const Rect& r, Found& found);

    std::vector<Candidate> m_candidates;
    size_t m_remaining = 0;
    // The grid: cell c = y * m_columns + x lists m_cellEntries[m_cellStart[c] .. m_cellEnd[c]),
    // over cells of 2^m_cellShift pixels from (m_originX, m_originY).
    std::vector<uint32_t> m_cellStart;
    std::vector<uint32_t> m_cellEnd;
    std::vector<uint32_t> m_cellEntries;
    std::vector<uint32_t> m_wide;
    // Each candidate's cells while the grid is built (none for a wide one).
    std::vector<CellSpan> m_spans;
    int64_t m_originX = 0, m_originY = 0;
    int m_cellShift = 0;
    int32_t m_columns = 0, m_rows = 0;
    bool m_built = false;
    bool m_valid = false;
};

template <typename Found>
void SpriteMarkCandidates::TakeFrom(uint32_t* entries, uint32_t begin, uint32_t* end, const Rect& r, Found& found)
{
    for (uint32_t e = begin; e < *end;) {
        Candidate& c = m_candidates[entries[e]];
        if (!c.taken) {
            const bool overlaps = (r.left < c.prevBox.right && c.prevBox.left < r.right && r.top < c.prevBox.bottom &&
                                   c.prevBox.top < r.bottom) ||
                                  (r.left < c.box.right && c.box.left < r.right && r.top < c.box.bottom && c.box.top < r.bottom);
            if (!overlaps) {
                ++e;
                continue;
            }
            c.taken = true;
            --m_remaining;
            found(c.sprite);
        }
        entries[e] = entries[--*end];
    }
}

template <typename Found>
void SpriteMarkCandidates::TakeOverlapping(const Rect& r, Found found)
{
    if (!m_built)
        Build();
    if (!m_remaining)
        return;
    uint32_t wide = static_cast<uint32_t>(m_wide.size());
    TakeFrom(m_wide.data(), 0, &wide, r, found);
    m_wide.resize(wide);
    const CellSpan span = CellsOf(r, r);
    for (int32_t y = span.y0; y <= span.y1; ++y)
        for (int32_t x = span.x0; x <= span.x1; ++x) {
            const size_t cell = static_cast<size_t>(y) * static_cast<size_t>(m_columns) + static_cast<size_t>(x);
            TakeFrom(m_cellEntries.data(), m_cellStart[cell], &m_cellEnd[cell], r, found);
        }
}
