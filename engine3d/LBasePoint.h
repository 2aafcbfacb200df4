// A mesh frame's vertex pool: the ordered points its polygons take their vertices from, each
// entry with a use count of its own. With merging on, a request for the position and texture
// coordinates of a pooled point answers that point, so neighbouring polygons share vertices.
// A removed entry leaves a hole that the next read past it closes (one pass for a whole burst of
// removals, as when an object's polygons die), and a table finds a point's entry without a walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class L3DPoint;
class L3DWorld;
class QsbChunkWriter;

enum : uint32_t {
    kPoolMergeEqual = 0x2,
    kPoolOwnsPoints = 0x4,
};

// Statuses of the vertex operations of pools and polygons.
enum : int {
    kStatusPolygonFull = 13,
    kStatusVertexAbsent = 14,
};

class LBasePoint final {
public:
    static constexpr int32_t kCapacityStep = 8;

    LBasePoint();
    ~LBasePoint();
    LBasePoint(const LBasePoint&) = delete;
    LBasePoint& operator=(const LBasePoint&) = delete;

    // The pooled point at this position and these texture coordinates (exact equality of the
    // seven values, the normal ignored) when merging is on, else a new one made by the world's
    // driver (null without one). A useCount of -1 counts one use; any other value replaces the
    // entry's count.
    L3DPoint* FindOrAddPoint(float x, float y, float z, float u1, float v1, float u2, float v2, int32_t useCount);
    // The entry's index; with merging on, a point already pooled is counted once more. A null
    // point is not pooled (-1).
    int32_t AddPoint(L3DPoint* point);
    // 0, or 14 when the point is null or not pooled. The entry leaves when its count runs out;
    // the point is destroyed with it when the pool owns points and nothing else uses it.
    int RemovePoint(L3DPoint* point);
    // Only when the pool owns its points: destroys those no one else uses and empties the pool.
    void RemoveAll();
    // The point of entry index, null outside [0, count). Inline: every vertex pass reads it.
    L3DPoint* GetPoint(int32_t index) const
    {
        if (index < 0 || index >= count)
            return nullptr;
        if (index >= m_firstHole)
            Close();
        return m_entries[std::size_t(index)].point;
    }
    // f on every point in pool order, the holes closed first: the vertex passes walk the
    // entries without a bounds check a point. f must not add or remove points.
    template <class F>
    void ForEachPoint(F&& f) const
    {
        Close();
        for (const Entry& e : m_entries)
            f(*e.point);
    }
    // The same with fetch called first on the point ahead entries further on (while there is
    // one), so that a pass over points not in cache can ask for them early.
    template <class F, class G>
    void ForEachPointAhead(std::size_t ahead, F&& f, G&& fetch) const
    {
        Close();
        const std::size_t n = m_entries.size();
        const Entry* e = m_entries.data();
        for (std::size_t i = 0; i < n; ++i) {
            if (i + ahead < n)
                fetch(*e[i + ahead].point);
            f(*e[i].point);
        }
    }
    // Asks the memory early for the entries' first lines, ahead of a pass over a pool not in
    // cache.
    void PrefetchEntries() const { __builtin_prefetch(m_entries.data()); }
    // f on the first n points (fewer when the pool holds fewer) as the entries stand, holes
    // passed over: for asking the memory for them early.
    template <class F>
    void ForFirstPoints(std::size_t n, F&& f) const
    {
        const Entry* e = m_entries.data();
        const std::size_t end = n < m_entries.size() ? n : m_entries.size();
        for (std::size_t i = 0; i < end; ++i)
            if (e[i].point)
                f(*e[i].point);
    }
    int32_t IndexOf(const L3DPoint* point) const;
    // The use count of entry index, which must lie in [0, count).
    int32_t GetUseCount(int32_t index) const { return EntryAt(index).uses; }
    void SetUseCount(int32_t index, int32_t uses) { EntryAt(index).uses = uses; }
    // Slots reserved by steps of 8 as entries come; a removal leaves the smallest multiple of 8
    // above the count.
    int32_t GetCapacity() const { return m_capacity; }
    void EnableMerge() { flags |= kPoolMergeEqual; }
    void DisableMerge() { flags &= ~uint32_t(kPoolMergeEqual); }
    int IsMergeEnabled() const { return (flags & kPoolMergeEqual) != 0; }
    // Copies a pool into this empty one, with new points of this pool's world (none without a
    // driver).
    LBasePoint& Assign(const LBasePoint& source);
    // The vertex count (u16) and one ten-float vertex record per entry.
    virtual void Save(QsbChunkWriter& writer, int32_t ignored) const;

    int32_t count = 0;  // entries; kept by the pool
    uint32_t flags = kPoolMergeEqual | kPoolOwnsPoints;
    L3DWorld* world = nullptr;  // not owned; its driver makes the points

private:
    struct Entry {
        L3DPoint* point;  // null: a removed entry not yet closed up
        int32_t uses;
    };
    // Where a point's first entry lies, and how many entries name it (merging off pools a point
    // again).
    struct Place {
        int32_t slot;
        int32_t entries;
    };

    Entry& EntryAt(int32_t index) const;
    // Closes the holes: the entries keep their order, the table follows their slots.
    void Close() const;
    void DestroyPoint(L3DPoint* point) const;
    int32_t Append(L3DPoint* point, int32_t useCount);
    void Clear();

    // The entries in pool order with holes from m_firstHole on; below it a slot is an index.
    // Reads close the holes, hence mutable.
    mutable std::vector<Entry> m_entries;
    mutable std::unordered_map<const L3DPoint*, Place> m_places;
    static constexpr int32_t kNoHole = INT32_MAX;
    mutable int32_t m_firstHole = kNoHole;
    mutable int32_t m_holes = 0;
    int32_t m_capacity = kCapacityStep;
};
