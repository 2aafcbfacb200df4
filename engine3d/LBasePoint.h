// A mesh frame's vertex pool: the ordered points its polygons take their vertices from, each
// entry with a use count of its own. With merging on, a request for the position and texture
// coordinates of a pooled point answers that point, so neighbouring polygons share vertices.
#pragma once

#include <cstdint>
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
    // The entry's index; with merging on, a point already pooled is counted once more.
    int32_t AddPoint(L3DPoint* point);
    // 0, or 14 when the point is null or not pooled. The entry leaves when its count runs out;
    // the point is destroyed with it when the pool owns points and nothing else uses it.
    int RemovePoint(L3DPoint* point);
    // Only when the pool owns its points: destroys those no one else uses and empties the pool.
    void RemoveAll();
    L3DPoint* GetPoint(int32_t index) const;
    int32_t IndexOf(const L3DPoint* point) const;
    void EnableMerge() { flags |= kPoolMergeEqual; }
    void DisableMerge() { flags &= ~uint32_t(kPoolMergeEqual); }
    int IsMergeEnabled() const { return (flags & kPoolMergeEqual) != 0; }
    // Copies a pool into this empty one, with new points of this pool's world (none without a
    // driver).
    LBasePoint& Assign(const LBasePoint& source);
    // The vertex count (u16) and one ten-float vertex record per entry.
    virtual void Save(QsbChunkWriter& writer, int32_t ignored) const;

    int32_t count = 0;
    uint32_t flags = kPoolMergeEqual | kPoolOwnsPoints;
    std::vector<L3DPoint*> points;   // capacity slots, the first count in use
    std::vector<int32_t> useCounts;  // parallel to points
    int32_t capacity = kCapacityStep;
    L3DWorld* world = nullptr;  // not owned; its driver makes the points

private:
    // Room for one more entry, by steps of 8.
    void Reserve();
    // Both arrays at capacity slots, the new slots zeroed.
    void Resize();
    void DestroyPoint(L3DPoint* point) const;
    int32_t Append(L3DPoint* point, int32_t useCount);
};
