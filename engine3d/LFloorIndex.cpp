// The x/z grid of a polygon list's world boxes.
#include "engine3d/LFloorIndex.h"

#include <algorithm>
#include <cmath>

#include "engine3d/LPolygon.h"

namespace {

// A list this short is walked whole.
constexpr size_t kGridFrom = 32;
// Columns or rows at most.
constexpr int32_t kMaxSize = 1024;
// A polygon over more cells is offered for every point instead.
constexpr int64_t kMaxCellsPerPolygon = 64;

}  // namespace

int32_t LFloorIndex::Column(int a, float v) const
{
    // Monotone in v, so a value within a box falls between the box's own columns.
    const float t = (v - m_origin[a]) * m_scale[a];
    if (!(t >= 0.0f))
        return 0;
    if (t >= float(m_size[a]))
        return m_size[a] - 1;
    return int32_t(t);
}

bool LFloorIndex::CellOf(const float p[3], int32_t* cell) const
{
    if (std::isnan(p[0]) || std::isnan(p[2]))
        return false;
    *cell = Column(0, p[0]) + Column(1, p[2]) * m_size[0];
    return true;
}

void LFloorIndex::Build(const LDataLink* list)
{
    m_identity = list->Identity();
    m_changes = list->Changes();
    m_cells.clear();
    m_polygons.clear();
    m_wide.clear();
    std::vector<const LPolygon*> boxed;
    for (const LDataLinkNode* n = list->head; n; n = n->next) {
        const auto* polygon = static_cast<const LPolygon*>(n->data);
        // A box with a NaN side holds no point.
        if (!std::isnan(polygon->boundsMin[0]) && !std::isnan(polygon->boundsMax[0]) &&
            !std::isnan(polygon->boundsMin[2]) && !std::isnan(polygon->boundsMax[2]))
            boxed.push_back(polygon);
    }
    if (boxed.size() < kGridFrom) {
        m_wide = std::move(boxed);
        return;
    }
    // The grid spans the finite box sides, with about two polygons a cell.
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (const LPolygon* polygon : boxed)
        for (int a = 0; a < 2; ++a) {
            const float m = polygon->boundsMin[2 * a], M = polygon->boundsMax[2 * a];
            if (std::isfinite(m))
                lo[a] = std::min(lo[a], double(m));
            if (std::isfinite(M))
                hi[a] = std::max(hi[a], double(M));
        }
    double extent[2];
    for (int a = 0; a < 2; ++a)
        extent[a] = hi[a] > lo[a] ? hi[a] - lo[a] : 0.0;
    const double wanted = double(boxed.size()) / 2.0;
    double side = 0.0;
    if (extent[0] > 0.0 && extent[1] > 0.0)
        side = std::sqrt(extent[0] * extent[1] / wanted);
    else
        side = std::max(extent[0], extent[1]) / wanted;
    for (int a = 0; a < 2; ++a) {
        m_origin[a] = lo[a] <= hi[a] ? float(lo[a]) : 0.0f;
        m_size[a] = 1;
        m_scale[a] = 0.0f;
        if (extent[a] > 0.0 && side > 0.0 && std::isfinite(extent[a])) {
            m_size[a] = int32_t(std::clamp(std::ceil(extent[a] / side), 1.0, double(kMaxSize)));
            m_scale[a] = float(double(m_size[a]) / extent[a]);
        }
    }
    // Two passes: the count of every cell, then the polygons in place.
    const size_t cells = size_t(m_size[0]) * size_t(m_size[1]);
    m_cells.assign(cells + 1, 0);
    std::vector<int32_t> ranges;
    ranges.reserve(boxed.size() * 4);
    std::vector<const LPolygon*> gridded;
    gridded.reserve(boxed.size());
    for (const LPolygon* polygon : boxed) {
        const int32_t x0 = Column(0, polygon->boundsMin[0]), x1 = Column(0, polygon->boundsMax[0]);
        const int32_t z0 = Column(1, polygon->boundsMin[2]), z1 = Column(1, polygon->boundsMax[2]);
        if (x1 < x0 || z1 < z0)
            continue;  // an inverted box holds no point
        if (int64_t(x1 - x0 + 1) * int64_t(z1 - z0 + 1) > kMaxCellsPerPolygon) {
            m_wide.push_back(polygon);
            continue;
        }
        gridded.push_back(polygon);
        ranges.insert(ranges.end(), {x0, x1, z0, z1});
        for (int32_t z = z0; z <= z1; ++z)
            for (int32_t x = x0; x <= x1; ++x)
                ++m_cells[size_t(x + z * m_size[0]) + 1];
    }
    for (size_t c = 0; c < cells; ++c)
        m_cells[c + 1] += m_cells[c];
    m_polygons.resize(m_cells[cells]);
    std::vector<uint32_t> fill(m_cells.begin(), m_cells.end() - 1);
    for (size_t i = 0; i < gridded.size(); ++i) {
        const int32_t* r = &ranges[4 * i];
        for (int32_t z = r[2]; z <= r[3]; ++z)
            for (int32_t x = r[0]; x <= r[1]; ++x)
                m_polygons[fill[size_t(x + z * m_size[0])]++] = gridded[i];
    }
}
