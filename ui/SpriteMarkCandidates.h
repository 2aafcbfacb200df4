// The sprites a marking may still reach: those neither marked nor hidden when the set was
// taken, with both their boxes. A grid of square cells over the set files each sprite under
// the cell of its boxes' top left corner, so that a search visits only the cells from which a
// sprite can reach the searched rectangle; a sprite larger than two cells is searched in every
// search instead. A found sprite leaves the set. The owner empties the set whenever a sprite
// joins or leaves the list or a commit clears the marks.
#pragma once

#include "core/Rect.h"

#include <algorithm>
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
    void Add(CISprite* sprite, const Rect& prevBox, const Rect& box)
    {
        m_candidates.push_back(Candidate{{prevBox, box}, sprite});
        m_built = false;
    }
    // Calls found(sprite) for every sprite of the set whose previous box or box overlaps r, and
    // takes each of them out of the set.
    template <typename Found>
    void TakeOverlapping(const Rect& r, Found found);

private:
    struct Boxes {
        Rect prevBox;
        Rect box;
        bool Overlap(const Rect& r) const
        {
            return (r.left < prevBox.right && prevBox.left < r.right && r.top < prevBox.bottom && prevBox.top < r.bottom) ||
                   (r.left < box.right && box.left < r.right && r.top < box.bottom && box.top < r.bottom);
        }
    };
    struct Candidate {
        Boxes boxes;
        CISprite* sprite;
    };
    // The pixels that boxes cover on one axis, as a closed span.
    struct Span {
        int64_t lowest, highest;
    };
    // The pixels that two boxes' rows or columns from low to high (exclusive) cover: a strict
    // overlap of two boxes implies that these spans meet, even for an empty or inverted box.
    static Span Covered(int32_t lowA, int32_t highA, int32_t lowB, int32_t highB)
    {
        const int64_t a0 = lowA, a1 = int64_t(highA) - 1, b0 = lowB, b1 = int64_t(highB) - 1;
        return Span{std::min(std::min(a0, a1), std::min(b0, b1)), std::max(std::max(a0, a1), std::max(b0, b1))};
    }

    // Files the candidates under their cells, the larger ones in the wide list.
    void Build();
    // Calls found for each candidate of [at, end) whose boxes overlap r, and takes them: their
    // boxes are made to overlap nothing.
    template <typename Found>
    void TakeFrom(Candidate* at, const Candidate* end, const Rect& r, Found& found)
    {
        for (Candidate* c = at; c != end; ++c)
            if (c->boxes.Overlap(r)) {
                c->boxes.prevBox.right = c->boxes.box.right = INT32_MIN;
                --m_remaining;
                found(c->sprite);
            }
    }

    std::vector<Candidate> m_candidates;
    // The candidates not taken yet, counted from the last build.
    size_t m_remaining = 0;
    // The grid: the candidates of cell c = y * m_columns + x are m_filed[m_cellStart[c] ..
    // m_cellStart[c + 1]), over cells of 2^m_cellShift pixels from (m_originX, m_originY).
    std::vector<Candidate> m_filed;
    std::vector<uint32_t> m_cellStart;
    std::vector<Candidate> m_wide;
    // While the grid is built: each candidate's cell (UINT32_MAX for a wide one), its spans.
    std::vector<uint32_t> m_cellOf;
    std::vector<Span> m_spans;
    int64_t m_originX = 0, m_originY = 0;
    // The origin plus the reach (the farthest a filed candidate's pixels lie right of or below
    // its corner): a search's cells begin at those of its low sides taken from these.
    int64_t m_searchOriginX = 0, m_searchOriginY = 0;
    int m_cellShift = 0;
    int32_t m_columns = 0, m_rows = 0;
    bool m_built = false;
    bool m_valid = false;
};

template <typename Found>
void SpriteMarkCandidates::TakeOverlapping(const Rect& r, Found found)
{
    if (!m_built)
        Build();
    if (!m_remaining)
        return;
    TakeFrom(m_wide.data(), m_wide.data() + m_wide.size(), r, found);
    // A filed candidate meets r's spans only from a corner no further than its reach before
    // them.
    const Span x = Covered(r.left, r.right, r.left, r.right), y = Covered(r.top, r.bottom, r.top, r.bottom);
    const int shift = m_cellShift;
    const int64_t x0 = (x.lowest - m_searchOriginX) >> shift, x1 = (x.highest - m_originX) >> shift;
    const int64_t y0 = (y.lowest - m_searchOriginY) >> shift, y1 = (y.highest - m_originY) >> shift;
    const int64_t columns = m_columns, rows = m_rows;
    if (x1 < 0 || y1 < 0 || x0 >= columns || y0 >= rows)
        return;
    // The cells of a row run on in the filed order.
    Candidate* filed = m_filed.data();
    const size_t first = static_cast<size_t>(x0 < 0 ? 0 : x0);
    const size_t end = static_cast<size_t>(x1 >= columns ? columns : x1 + 1);
    const uint32_t* row = m_cellStart.data() + (y0 < 0 ? 0 : y0) * columns;
    const uint32_t* lastRow = m_cellStart.data() + (y1 >= rows ? rows - 1 : y1) * columns;
    for (; row <= lastRow; row += columns)
        TakeFrom(filed + row[first], filed + row[end], r, found);
}
