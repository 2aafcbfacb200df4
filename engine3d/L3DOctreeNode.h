// The tree the static geometry of a world is merged into: each node an object whose mesh holds
// the polygons in its box, split into a straddle child and eight octants once it would hold
// 2000 polygons. Per frame nodes outside the view are not drawn; objects ask it for the floor
// and ceiling below and above them and collect its nodes by box.
#pragma once

#include <cstdint>
#include <vector>

#include "engine3d/L3DObject.h"
#include "engine3d/LFloorIndex.h"
#include "engine3d/LPlane.h"

enum : uint32_t { kTypeOctreeNode = 0x20002 };

class L3DOctreeNode : public L3DObject {
public:
    static constexpr int32_t kSplitCount = 2000;
    static constexpr int kChildCount = 9;  // the straddle child, then the octants 1 to 8
    // No far query hit.
    static constexpr float kNoDistance = 9999999.0f;

    // Box points from the corners a and b; placed under the parent when there is one.
    L3DOctreeNode(const float a[3], const float b[3], L3DWorld* world, L3DOctreeNode* parent);

    // Moves the source's polygons into this node while both hold fewer than 2000 in all,
    // otherwise into the children by the octant holding every vertex (the straddle child
    // for the others). The source's pool is released.
    void AddPolygonsFrom(L3DObject* source);
    void Subdivide();
    void ComputeBounds();
    // Vertices made the node's own per material, unused points dropped, the caches filled and
    // the node and its children relit.
    void Finalize(int flag);
    // Only when the camera moved: the view class of the node's sphere, then its children's.
    void ProjectPoints(L3DCamera* camera) override;
    void SubmitPolygons(L3DCamera* camera) override;
    void ProjectAndDrawLit(L3DCamera* camera);
    // Distances from p down (lower) and up (higher) to the nearest floor polygons, 9999999.0
    // for none.
    void QueryDistances(const float p[3], float* lower, float* higher, float tolerance) const;
    // The nodes with polygons whose boxes meet the box, depth first.
    void CollectNodesInBox(std::vector<L3DObject*>& nodes, const float boxMin[3], const float boxMax[3]) const;
    // "OCTR": the two corners, then the object's chunk.
    uint32_t Save(QsbChunkWriter& writer, uint32_t mask) const override;

    const float* CornerA() const;
    const float* CornerB() const;
    L3DOctreeNode* Child(int index) const;

    LPlane faces[6];

private:
    void QueryPlaneDistances(const float p[4], float* lower, float* higher, float tolerance) const;
    // The child a polygon goes to: the first octant holding all its vertices, else the
    // straddle child.
    L3DOctreeNode* TargetFor(const LPolygon& polygon) const;
    // The polygon's vertices re-created in the target's pool; it moves there.
    void MovePolygon(L3DObject* source, LPolygon* polygon, L3DOctreeNode* target);
    int32_t Depth() const;

    // The node's polygons by x/z cell, for the floor queries; built on the first query after
    // a change of the polygon list or of the polygons' world boxes.
    mutable LFloorIndex m_floorIndex;
};
