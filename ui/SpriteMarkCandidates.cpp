#include "ui/SpriteMarkCandidates.h"

#include <algorithm>

namespace {

// The grid has at most this many cells each way; a sprite reaching more than kMaxCells cells
// is searched in every search.
constexpr int64_t kMaxColumns = 64;
constexpr int64_t kMaxCells = 16;
constexpr int kMinCellShift = 4;

// The pixels that a box's rows or columns from low to high (exclusive) cover, as a closed
// span: a strict overlap of two boxes implies that these spans meet, even for an empty or
// inverted box.
int64_t Lowest(int32_t lowA, int32_t highA, int32_t lowB, int32_t highB)
{
    return std::min(std::min(int64_t(lowA), int64_t(highA) - 1),
                    std::min(int64_t(lowB), int64_t(highB) - 1));
}
int64_t Highest(int32_t lowA, int32_t highA, int32_t lowB, int32_t highB)
{
    return std::max(std::max(int64_t(lowA), int64_t(highA) - 1),
                    std::max(int64_t(lowB), int64_t(highB) - 1));
}

// The cell of coordinate v, clamped to [0, count - 1], and whether v lies before or after the
// grid.
int32_t CellIndex(int64_t v, int64_t origin, int shift, int32_t count, bool* before, bool* after)
{
    const int64_t cell = (v - origin) >> shift;
    *before = cell < 0;
    *after = cell >= count;
    return static_cast<int32_t>(std::clamp<int64_t>(cell, 0, count - 1));
}

} // namespace

void SpriteMarkCandidates::Restart()
{
    m_candidates.clear();
    m_remaining = 0;
    m_built = false;
    m_valid = true;
}

void SpriteMarkCandidates::Add(CISprite* sprite, const Rect& prevBox, const Rect& box)
{
    m_candidates.push_back(Candidate{prevBox, box, sprite, false});
    m_remaining = m_candidates.size();
    m_built = false;
}

SpriteMarkCandidates::CellSpan SpriteMarkCandidates::CellsOf(const Rect& a, const Rect& b) const
{
    // Empty when the low end lies after the grid or the high end before it, on either axis.
    bool lowBefore, lowAfter, highBefore, highAfter;
    CellSpan span;
    span.x0 = CellIndex(Lowest(a.left, a.right, b.left, b.right), m_originX, m_cellShift, m_columns,
                        &lowBefore, &lowAfter);
    span.x1 = CellIndex(Highest(a.left, a.right, b.left, b.right), m_originX, m_cellShift, m_columns,
                        &highBefore, &highAfter);
    const bool emptyX = lowAfter || highBefore;
    span.y0 = CellIndex(Lowest(a.top, a.bottom, b.top, b.bottom), m_originY, m_cellShift, m_rows,
                        &lowBefore, &lowAfter);
    span.y1 = CellIndex(Highest(a.top, a.bottom, b.top, b.bottom), m_originY, m_cellShift, m_rows,
                        &highBefore, &highAfter);
    const bool emptyY = lowAfter || highBefore;
    if (emptyX || emptyY)
        span.x0 = span.x1 + 1;
    return span;
}

void SpriteMarkCandidates::Build()
{
    m_built = true;
    m_wide.clear();
    m_cellEntries.clear();
    m_cellStart.assign(1, 0);
    m_cellEnd.clear();
    m_columns = m_rows = 0;
    if (m_candidates.empty())
        return;
    // The grid covers every candidate; its cells are about as large as the average candidate
    // (both boxes joined), so that a search of a sprite's size visits a few cells.
    int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN, extents = 0;
    for (const Candidate& c : m_candidates) {
        const int64_t l = Lowest(c.prevBox.left, c.prevBox.right, c.box.left, c.box.right);
        const int64_t r = Highest(c.prevBox.left, c.prevBox.right, c.box.left, c.box.right);
        const int64_t t = Lowest(c.prevBox.top, c.prevBox.bottom, c.box.top, c.box.bottom);
        const int64_t b = Highest(c.prevBox.top, c.prevBox.bottom, c.box.top, c.box.bottom);
        left = std::min(left, l);
        top = std::min(top, t);
        right = std::max(right, r);
        bottom = std::max(bottom, b);
        extents += std::max(r - l, b - t) + 1;
    }
    const int64_t width = right - left + 1, height = bottom - top + 1;
    const int64_t average = extents / static_cast<int64_t>(m_candidates.size());
    const int64_t size = std::max({average, (width + kMaxColumns - 1) / kMaxColumns, (height + kMaxColumns - 1) / kMaxColumns});
    m_cellShift = kMinCellShift;
    while ((int64_t(1) << m_cellShift) < size)
        ++m_cellShift;
    m_originX = left;
    m_originY = top;
    m_columns = static_cast<int32_t>(((width - 1) >> m_cellShift) + 1);
    m_rows = static_cast<int32_t>(((height - 1) >> m_cellShift) + 1);

    // Counted, then filled: m_cellEnd[c] counts cell c's entries, then moves from its start
    // to its end as they are filled in.
    const size_t cells = static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows);
    m_cellEnd.assign(cells, 0);
    m_spans.resize(m_candidates.size());
    for (uint32_t i = 0; i < m_candidates.size(); ++i) {
        m_spans[i] = CellsOf(m_candidates[i].prevBox, m_candidates[i].box);
        const CellSpan& s = m_spans[i];
        if (int64_t(s.x1 - s.x0 + 1) * (s.y1 - s.y0 + 1) > kMaxCells) {
            m_wide.push_back(i);
            m_spans[i].x0 = s.x1 + 1;
        }
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t i = 0; i < m_candidates.size(); ++i) {
            const CellSpan& s = m_spans[i];
            for (int32_t y = s.y0; y <= s.y1; ++y)
                for (int32_t x = s.x0; x <= s.x1; ++x) {
                    const size_t cell = static_cast<size_t>(y) * static_cast<size_t>(m_columns) +
                                        static_cast<size_t>(x);
                    if (pass == 0)
                        ++m_cellEnd[cell];
                    else
                        m_cellEntries[m_cellEnd[cell]++] = i;
                }
        }
        if (pass == 0) {
            m_cellStart.resize(cells + 1);
            for (size_t c = 0; c < cells; ++c) {
                m_cellStart[c + 1] = m_cellStart[c] + m_cellEnd[c];
                m_cellEnd[c] = m_cellStart[c];
            }
            m_cellEntries.resize(m_cellStart[cells]);
        }
    }
}
