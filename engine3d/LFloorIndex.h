// The polygons of one list by the cells of an x/z grid that their world boxes overlap, so that
// the polygons whose box may hold a point in x and z are the few of its cell. Floor and ceiling
// queries walk these instead of the whole list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine3d/LDataLink.h"

class LPolygon;

class LFloorIndex {
public:
    // The polygons' world boxes were recomputed: the next query builds the grid again.
    void Invalidate() { m_identity = 0; }

    // Calls f once on every polygon of the list whose world box may hold p in x and z: every
    // polygon for which LPolygon::BoundsContainXZ holds is among them. The grid is (re)built
    // first for another list, or when the list changed since it was built.
    template <class F>
    void ForEachCandidate(const LDataLink* list, const float p[3], F&& f)
    {
        if (!list)
            return;
        if (m_identity != list->Identity() || m_changes != list->Changes())
            Build(list);
        for (const LPolygon* polygon : m_wide)
            f(polygon);
        int32_t cell = 0;
        if (!m_cells.empty() && CellOf(p, &cell))
            for (uint32_t k = m_cells[size_t(cell)]; k < m_cells[size_t(cell) + 1]; ++k)
                f(m_polygons[k]);
    }

private:
    void Build(const LDataLink* list);
    // The cell of (x, z) clamped to the grid; false for a point no finite box can hold.
    bool CellOf(const float p[3], int32_t* cell) const;
    // The clamped column or row of a coordinate along axis a (0 x, 1 z).
    int32_t Column(int a, float v) const;

    // The list the grid was built from, and its change count then; identity 0 is no list's.
    uint64_t m_identity = 0;
    uint64_t m_changes = 0;
    float m_origin[2] = {0, 0};
    float m_scale[2] = {0, 0};  // cells per unit
    int32_t m_size[2] = {0, 0};
    // Cell c's polygons are m_polygons[m_cells[c] .. m_cells[c + 1]); empty without a grid.
    std::vector<uint32_t> m_cells;
    std::vector<const LPolygon*> m_polygons;
    // Polygons offered for every point: all of a short list, and those over many cells.
    std::vector<const LPolygon*> m_wide;
};
