#include "ui/SpriteMarkCandidates.h"

#include <algorithm>

namespace {

// The grid has at most this many cells each way.
constexpr int64_t kMaxColumns = 64;
constexpr int kMinCellShift = 4;

} // namespace

void SpriteMarkCandidates::Restart()
{
    m_candidates.clear();
    m_remaining = 0;
    m_built = false;
    m_valid = true;
}

void SpriteMarkCandidates::Build()
{
    m_built = true;
    m_wide.clear();
    m_cellStart.assign(1, 0);
    m_columns = m_rows = 0;
    const size_t count = m_candidates.size();
    m_remaining = count;
    if (!count) {
        m_filed.clear();
        return;
    }
    // Each candidate's pixels, both boxes joined.
    m_spans.resize(2 * count);
    Span* spans = m_spans.data();
    int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN, extents = 0;
    for (size_t i = 0; i < count; ++i) {
        const Boxes& b = m_candidates[i].boxes;
        const Span x = Covered(b.prevBox.left, b.prevBox.right, b.box.left, b.box.right);
        const Span y = Covered(b.prevBox.top, b.prevBox.bottom, b.box.top, b.box.bottom);
        spans[2 * i] = x;
        spans[2 * i + 1] = y;
        left = std::min(left, x.lowest);
        top = std::min(top, y.lowest);
        right = std::max(right, x.highest);
        bottom = std::max(bottom, y.highest);
        extents += std::max(x.highest - x.lowest, y.highest - y.lowest);
    }
    // The grid covers every candidate; its cells are about as large as the average candidate,
    // so that a search of a sprite's size visits a few cells each way.
    const int64_t width = right - left + 1, height = bottom - top + 1;
    const int64_t average = extents / static_cast<int64_t>(count) + 1;
    const int64_t size = std::max({average, (width + kMaxColumns - 1) / kMaxColumns, (height + kMaxColumns - 1) / kMaxColumns});
    m_cellShift = kMinCellShift;
    while ((int64_t(1) << m_cellShift) < size)
        ++m_cellShift;
    m_originX = left;
    m_originY = top;
    m_columns = static_cast<int32_t>(((width - 1) >> m_cellShift) + 1);
    m_rows = static_cast<int32_t>(((height - 1) >> m_cellShift) + 1);

    // Counted, then filed: m_cellStart[c + 1] counts cell c's candidates, then, summed, moves
    // from the cell's start to its end as they are filed. The reach is the farthest a filed
    // candidate's pixels lie from its corner.
    const int64_t wide = int64_t(2) << m_cellShift;
    const size_t cells = static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows);
    m_cellStart.assign(cells + 2, 0);
    uint32_t* counts = m_cellStart.data() + 1;
    m_cellOf.resize(count);
    uint32_t* cellOf = m_cellOf.data();
    int64_t reachX = 0, reachY = 0;
    for (size_t i = 0; i < count; ++i) {
        const Span& x = spans[2 * i];
        const Span& y = spans[2 * i + 1];
        if (x.highest - x.lowest >= wide || y.highest - y.lowest >= wide) {
            cellOf[i] = UINT32_MAX;
            m_wide.push_back(m_candidates[i]);
            continue;
        }
        reachX = std::max(reachX, x.highest - x.lowest);
        reachY = std::max(reachY, y.highest - y.lowest);
        const size_t cell = static_cast<size_t>((y.lowest - top) >> m_cellShift) * static_cast<size_t>(m_columns) +
                            static_cast<size_t>((x.lowest - left) >> m_cellShift);
        cellOf[i] = static_cast<uint32_t>(cell);
        ++counts[cell + 1];
    }
    m_searchOriginX = left + reachX;
    m_searchOriginY = top + reachY;
    for (size_t c = 1; c <= cells; ++c)
        counts[c] += counts[c - 1];
    m_filed.resize(count - m_wide.size());
    Candidate* filed = m_filed.data();
    for (size_t i = 0; i < count; ++i)
        if (cellOf[i] != UINT32_MAX)
            filed[counts[cellOf[i]]++] = m_candidates[i];
    m_cellStart.pop_back();
}
