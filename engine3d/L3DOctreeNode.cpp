// The static octree: construction of a node's box, the merge of objects' polygons into the
// tree, its subdivision and finalisation, the per-frame view test, floor distances, the box
// query and the save.
#include "engine3d/L3DOctreeNode.h"

#include <cmath>
#include <cstdio>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LPolygon.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// Octants as picks of (minimum 0, centre 1, maximum 2) for the low and the high corner.
constexpr int kOctants[8][2][3] = {
    {{0, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {2, 1, 1}}, {{0, 0, 1}, {1, 1, 2}}, {{1, 0, 1}, {2, 1, 2}},
    {{0, 1, 0}, {1, 2, 1}}, {{1, 1, 0}, {2, 2, 1}}, {{0, 1, 1}, {1, 2, 2}}, {{1, 1, 1}, {2, 2, 2}},
};
// Box points as picks of a (0) and b (1) per axis.
constexpr int kBoxCorners[8][3] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}, {0, 0, 1}};
// Three box points for each face, in the order x at a, x at b, y at b, y at a, z at a, z at b.
// With a as the lower corner, the cross product of the edges from the first point to the second
// and third points into the box on every face.
constexpr int kFacePoints[6][3] = {{0, 7, 3}, {1, 2, 5}, {0, 1, 4}, {3, 7, 2}, {0, 2, 1}, {4, 5, 6}};
// Beyond this depth a node is not split again: points closer than the octant tolerance would
// fall into the first octant at every level.
constexpr int32_t kMaxDepth = 20;

template <class F>
void ForEachPolygonIn(const LDataLink* list, F&& f)
{
    if (list)
        for (LDataLinkNode* n = list->head; n; n = n->next)
            f(static_cast<LPolygon*>(n->data));
}

float Distance3(const float* a, const float* b)
{
    const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// A point of the pool for the values of p, merging off around the request.
L3DPoint* NewPointLike(LBasePoint& pool, const L3DPoint& p, int32_t useCount)
{
    pool.DisableMerge();
    L3DPoint* q = pool.FindOrAddPoint(p.localPos[0], p.localPos[1], p.localPos[2], p.storedUV[0], p.storedUV[1],
                                      p.storedUV[2], p.storedUV[3], useCount);
    pool.EnableMerge();
    // The request carries only position and texture coordinates, so the normal is copied by hand;
    // world position and material are left to the caller.
    if (q)
        for (int i = 0; i < 3; ++i)
            q->normal[i] = p.normal[i];
    return q;
}

// The polygon's vertex slot takes the point: the use moves from the old point to the new.
void ReplaceVertex(LPolygon& polygon, int32_t index, L3DPoint* point)
{
    L3DPoint*& slot = polygon.vertices[size_t(index)];
    if (slot->useCount > 0)
        --slot->useCount;
    slot = point;
    ++point->useCount;
    polygon.NoteEdit();
}

// The polygon's new owner; both owners learn of the change.
void ChangeOwner(LPolygon& polygon, L3DObject* owner)
{
    polygon.NoteEdit();
    polygon.owner = owner;
    polygon.changed = 1;
    polygon.NoteEdit();
}

// Out of the source's caches before the polygon changes owner: they would keep pointing at it.
void LeaveCaches(L3DObject& source, LPolygon& polygon)
{
    if (LCacheMaterialList* caches = source.GetCaches())
        caches->RemovePolygon(polygon.material, &polygon);
}

}  // namespace

// The corner values go into the box points as local positions and are then transformed, because
// the faces, CornerA and CornerB read world positions. A box with fewer than 8 points leaves the
// faces as they were constructed.
L3DOctreeNode::L3DOctreeNode(const float a[3], const float b[3], L3DWorld* w, L3DOctreeNode* parentNode)
    : L3DObject("Octree", w)
{
    type = kTypeOctreeNode;
    const float* corners[2] = {a, b};
    if (LBasePoint* box = boundingBox ? boundingBox->GetPoints() : nullptr) {
        for (int32_t k = 0; k < 8 && k < box->count; ++k) {
            L3DPoint* p = box->GetPoint(k);
            for (int i = 0; i < 3; ++i)
                p->localPos[i] = corners[kBoxCorners[k][i]][i];
            p->TransformToWorld(*this, nullptr);
        }
        ForEachPolygonIn(boundingBox->GetPolygonList(), [](LPolygon* p) { p->BuildPlanes(1); });
        if (box->count >= 8)
            for (int f = 0; f < 6; ++f)
                faces[f].FromPoints(box->GetPoint(kFacePoints[f][0])->worldPos,
                                    box->GetPoint(kFacePoints[f][1])->worldPos,
                                    box->GetPoint(kFacePoints[f][2])->worldPos);
    }
    if (LCacheMaterialList* caches = GetCaches())
        caches->EnableClipping();
    if (parentNode)
        SetParent(parentNode, 1);
}

// Box points 3 and 5 are the ones picked entirely from a and entirely from b. The pointers lead
// into the box's own points, and a node without a bounding box must not be asked.
const float* L3DOctreeNode::CornerA() const { return boundingBox->GetPoints()->GetPoint(3)->worldPos; }
const float* L3DOctreeNode::CornerB() const { return boundingBox->GetPoints()->GetPoint(5)->worldPos; }

L3DOctreeNode* L3DOctreeNode::Child(int index) const
{
    // Index 0 is the straddle child and 1 to 8 are the octants, which holds only as long as
    // Subdivide creates them in that order.
    LDataLinkNode* n = children ? children->NodeAt(index) : nullptr;
    return n ? static_cast<L3DOctreeNode*>(static_cast<L3DObject*>(n->data)) : nullptr;
}

int32_t L3DOctreeNode::Depth() const
{
    int32_t d = 0;
    for (const L3DObject* p = parent; p; p = p->parent)
        ++d;
    return d;
}

void L3DOctreeNode::ComputeBounds()
{
    float lo[4], hi[4];
    // Half the box diagonal: a box of 6 by 8 by 0 has radius 5. When no world bounds are available
    // the centre keeps its old value.
    radius = 0.5f * Distance3(CornerA(), CornerB());
    if (GetWorldBounds(lo, hi))
        for (int i = 0; i < 4; ++i)
            sphereCentre[i] = 0.5f * (lo[i] + hi[i]);
}

void L3DOctreeNode::Subdivide()
{
    float m[4], M[4];
    if (!GetWorldBounds(m, M))
        return;
    radius = 0.5f * Distance3(CornerA(), CornerB());
    float c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = 0.5f * (m[i] + M[i]);
    const float* picks[3] = {m, c, M};
    const char* own = StoredName() ? StoredName() : "";
    char name[300];
    std::snprintf(name, sizeof name, " %s-%d", own, 0);
    auto* straddle = new L3DOctreeNode(m, M, world, this);  // owned by this node as its child
    straddle->SetName(name);
    straddle->radius = radius;
    for (int i = 0; i < 4; ++i)
        straddle->sphereCentre[i] = c[i];
    for (int k = 0; k < 8; ++k) {
        float lo[4] = {0, 0, 0, 0}, hi[4] = {0, 0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            // For a node from 0 to 8 on every axis, k = 1 picks {1, 0, 0} and {2, 1, 1}: x from 4
            // to 8, y and z from 0 to 4.
            lo[i] = picks[kOctants[k][0][i]][i];
            hi[i] = picks[kOctants[k][1][i]][i];
        }
        auto* octant = new L3DOctreeNode(lo, hi, world, this);  // owned by this node as its child
        std::snprintf(name, sizeof name, " %s-%d", own, k + 1);
        octant->SetName(name);
        // The octant's edges are half as long, so its diagonal is too.
        octant->radius = 0.5f * radius;
        for (int i = 0; i < 4; ++i)
            octant->sphereCentre[i] = 0.5f * (lo[i] + hi[i]);
    }
}

// Local positions are compared directly with world bounds, because static geometry holds world
// coordinates in localPos, as Finalize also assumes. A vertex on a face shared by octants counts
// for the lowest-numbered one that accepts it. Vertices in octants 1, 1 and 2 give the straddle
// child; so does a polygon with no vertices.
L3DOctreeNode* L3DOctreeNode::TargetFor(const LPolygon& polygon) const
{
    L3DOctreeNode* found = nullptr;
    for (int32_t v = 0; v < polygon.GetVertexCount(); ++v) {
        L3DOctreeNode* octant = nullptr;
        for (int k = 1; k < kChildCount && !octant; ++k) {
            L3DOctreeNode* c = Child(k);
            if (c && c->PointInWorldBounds(polygon.GetVertex(v)->localPos))
                octant = c;
        }
        // A vertex in no octant (the root's box holds all static geometry, so only values
        // such as NaN) sends the polygon to the straddle child, which has this node's box.
        if (!octant || (found && octant != found))
            return Child(0);
        found = octant;
    }
    return found ? found : Child(0);
}

// The order matters: the polygon leaves the source's caches while the source still owns it, gets
// new points and a place in the target, and is detached from the source last.
void L3DOctreeNode::MovePolygon(L3DObject* source, LPolygon* polygon, L3DOctreeNode* target)
{
    LeaveCaches(*source, *polygon);
    LBasePoint* pool = target->GetPoints();
    // Every vertex is re-created, three or four: none may stay in the released source pool.
    for (int32_t v = 0; v < polygon->GetVertexCount(); ++v) {
        L3DPoint* q = NewPointLike(*pool, *polygon->GetVertex(v), -1);
        if (q)
            ReplaceVertex(*polygon, v, q);
    }
    target->AddPolygon(polygon, 1);
    ChangeOwner(*polygon, target);
    source->DetachPolygon(polygon);
}

void L3DOctreeNode::AddPolygonsFrom(L3DObject* source)
{
    LBasePoint* from = source->GetPoints();
    LBasePoint* to = GetPoints();
    LDataLink* list = source->GetPolygonList();
    if (!from || !to || !list)
        return;
    // A copy, because moving a polygon unlinks it from the list being walked.
    std::vector<LPolygon*> polygons;
    ForEachPolygonIn(list, [&](LPolygon* p) { polygons.push_back(p); });
    // 1200 and 700 polygons stay together in this node; 1200 and 800 reach the limit, and the
    // source's go to the children while those already here stay. A node passed as its own source
    // takes the other branch, which is how an overfull octant is split.
    if (source != this && source->GetPolygonCount(0) + GetPolygonCount(0) < kSplitCount) {
        const int32_t base = to->count;
        // One new point per source point, found again by index, so polygons that shared a point
        // still share its copy. MovePolygon, in contrast, makes new points for each polygon.
        std::vector<L3DPoint*> made(size_t(from->count), nullptr);
        for (int32_t k = 0; k < from->count; ++k)
            made[size_t(k)] = NewPointLike(*to, *from->GetPoint(k), from->GetUseCount(k));
        (void)base;
        for (LPolygon* p : polygons) {
            LeaveCaches(*source, *p);
            AddPolygon(p, 1);
            ChangeOwner(*p, this);
            for (int32_t v = 0; v < p->GetVertexCount(); ++v) {
                const int32_t index = from->IndexOf(p->GetVertex(v));
                if (index >= 0 && made[size_t(index)])
                    ReplaceVertex(*p, v, made[size_t(index)]);
            }
            source->DetachPolygon(p);
        }
    } else {
        if (!children && Depth() < kMaxDepth)
            Subdivide();
        if (children) {
            for (LPolygon* p : polygons)
                if (L3DOctreeNode* target = TargetFor(*p))
                    MovePolygon(source, p, target);
            // A straddle child has this node's box and octants: its polygons would straddle
            // again, so it is never split.
            for (int k = 1; k < kChildCount; ++k) {
                L3DOctreeNode* c = Child(k);
                // The octant is both source and receiver here, so its polygons go down to its own
                // children; the recursion ends once no octant holds more than 2000 or the depth
                // limit is reached.
                if (c && c->GetPolygonCount(0) > kSplitCount && c->Depth() < kMaxDepth)
                    c->AddPolygonsFrom(c);
            }
        } else if (source != this) {
            // Too deep to split: the polygons stay together in this node.
            for (LPolygon* p : polygons)
                MovePolygon(source, p, this);
        } else {
            // The node is its own source and got no children: clearing the source below would wipe
            // out the polygons it has to keep.
            return;
        }
    }
    source->RemovePolygon(-1);
    from->RemoveAll();
}

void L3DOctreeNode::Finalize(int flag)
{
    LBasePoint* pool = GetPoints();
    LCacheMaterialList* caches = GetCaches();
    if (pool && HasPolygons(0)) {
        for (int32_t k = 0; k < pool->count; ++k) {
            L3DPoint* p = pool->GetPoint(k);
            for (int i = 0; i < 3; ++i)
                p->worldPos[i] = p->localPos[i];
            // Uses are counted again from zero by the polygons below; a point that still has none
            // afterwards is dropped.
            p->useCount = 0;
        }
        ForEachPolygonIn(GetPolygonList(), [&](LPolygon* polygon) {
            bool replaced = false;
            for (int32_t v = 0; v < polygon->GetVertexCount(); ++v) {
                L3DPoint* p = polygon->GetVertex(v);
                // The first polygon to reach a point claims it for its material. If a stone and a
                // grass polygon share one, the stone one keeps it and the grass one gets a copy; a
                // second grass polygon gets another copy, since the original still carries stone.
                if (p->material && p->material != polygon->material) {
                    L3DPoint* q = NewPointLike(*pool, *p, -1);
                    if (q) {
                        for (int i = 0; i < 3; ++i)
                            q->worldPos[i] = p->worldPos[i];
                        q->useCount = 0;
                        // Written straight into the slot, not through ReplaceVertex: this corner
                        // has not been counted on the old point yet, so there is no use to take
                        // back.
                        polygon->vertices[size_t(v)] = q;
                        p = q;
                        replaced = true;
                    }
                }
                p->material = polygon->material;
                ++p->useCount;
            }
            if (replaced)
                polygon->NoteEdit();
            // With flag 0 only polygons that changed points are entered again; the children are
            // finalised with 1 and enter all of theirs.
            if ((flag || replaced) && caches)
                caches->AddPolygon(polygon->material, polygon);
            polygon->UpdateWorldBounds();
        });
        m_floorIndex.Invalidate();
        // From the back, so that a removal does not shift the entries still to be visited.
        for (int32_t k = pool->count - 1; k >= 0; --k) {
            L3DPoint* p = pool->GetPoint(k);
            if (p->useCount != 0)
                continue;
            const int32_t uses = pool->GetUseCount(k);
            p->useCount = uses;
            // RemovePoint gives back one use at a time: a point with 3 recorded uses leaves the
            // pool on the third call.
            for (int32_t u = 0; u < uses; ++u)
                pool->RemovePoint(p);
            if (uses <= 0) {
                // An entry without uses still leaves the pool.
                pool->SetUseCount(k, 1);
                pool->RemovePoint(p);
            }
        }
    }
    InvalidateLighting();
    ForEachChild([](L3DObject* c) { static_cast<L3DOctreeNode*>(c)->Finalize(1); });
    RelightStaticAll();
}

void L3DOctreeNode::ProjectPoints(L3DCamera* camera)
{
    if (flags & kObjHidden) {
        inView = 0;
        return;
    }
    // With an unmoved camera, inView and the clipping state of the last pass are kept and the
    // whole subtree is skipped.
    if (!camera || !(camera->locationFlags & (kLocPositionChanged | kLocOrientationChanged)))
        return;
    // Stays 0 when the sphere is outside. The children are visited even then, so that each gets
    // its own verdict instead of keeping an old inView.
    inView = 0;
    if (const LBasePoint* box = boundingBox ? boundingBox->GetPoints() : nullptr)
        for (int32_t k = 0; k < box->count; ++k)
            box->GetPoint(k)->Project(*camera);
    const float sphere[4] = {sphereCentre[0], sphereCentre[1], sphereCentre[2], radius};
    LCacheMaterialList* caches = GetCaches();
    switch (camera->ClassifySphere(sphere)) {
    case kSphereInside:
        if (caches)
            caches->DisableClipping();
        inView = 1;
        break;
    case kSphereCrossing:
        if (caches)
            caches->EnableClipping();
        inView = 1;
        break;
    default:
        break;
    }
    ForEachChild([&](L3DObject* c) { c->ProjectPoints(camera); });
}

void L3DOctreeNode::SubmitPolygons(L3DCamera* camera)
{
    if (inView)
        L3DObject::SubmitPolygons(camera);
}

void L3DOctreeNode::ProjectAndDrawLit(L3DCamera* camera)
{
    ProjectPoints(camera);
    DrawLit(camera);
}

void L3DOctreeNode::QueryDistances(const float p[3], float* lower, float* higher, float tolerance) const
{
    *lower = *higher = kNoDistance;
    const float q[4] = {p[0], p[1], p[2], 0.0f};
    QueryPlaneDistances(q, lower, higher, tolerance);
}

void L3DOctreeNode::QueryPlaneDistances(const float p[4], float* lower, float* higher, float tolerance) const
{
    // Height is left out of the test: a floor far below or above p still counts.
    if (PointInWorldBoundsXZ(p)) {
        m_floorIndex.ForEachCandidate(GetPolygonList(), p, [&](const LPolygon* polygon) {
            if (!(polygon->axisFlags & kAxisNegY) || !polygon->BoundsContainXZ(p))
                return;
            float q[4];
            float* out = nullptr;
            // Down is tried first, so a polygon that answers there is not counted as higher as
            // well.
            if (polygon->FindPlanePoint(p, -1.0f, q, tolerance))
                out = lower;
            else if (polygon->FindPlanePoint(p, 1.0f, q, tolerance))
                out = higher;
            if (!out)
                return;
            const float d = Distance3(p, q);
            if (d < *out)
                *out = d;
        });
        ForEachChild([&](L3DObject* c) {
            static_cast<const L3DOctreeNode*>(c)->QueryPlaneDistances(p, lower, higher, tolerance);
        });
    }
    *lower = float(TruncateTo3Decimals(*lower));
    *higher = float(TruncateTo3Decimals(*higher));
    // With a hit on one side only and its distance at zero, p is on the polygon and both results
    // become 0: lower 0 and higher 9999999 give 0 and 0.
    if ((*lower == kNoDistance && *higher <= 0.0f) || (*higher == kNoDistance && *lower <= 0.0f))
        *lower = *higher = 0.0f;
}

void L3DOctreeNode::CollectNodesInBox(std::vector<L3DObject*>& nodes, const float boxMin[3],
                                      const float boxMax[3]) const
{
    // A miss drops the whole subtree, since the children's boxes lie within this one.
    if (!BoxOverlapsWorldBounds(boxMin, boxMax))
        return;
    if (HasPolygons(0))
        nodes.push_back(const_cast<L3DOctreeNode*>(this));
    ForEachChild([&](L3DObject* c) { static_cast<const L3DOctreeNode*>(c)->CollectNodesInBox(nodes, boxMin, boxMax); });
}

uint32_t L3DOctreeNode::Save(QsbChunkWriter& writer, uint32_t mask) const
{
    if (!IsSaved())
        return 0;
    // The returned start is what EndChunk needs to close this chunk around the corners and the
    // nested object data.
    const uint32_t start = writer.BeginChunk(ChunkTag("OCTR"), 0);
    const float* a = CornerA();
    const float* b = CornerB();
    writer.WriteVector(a[0], a[1], a[2]);
    writer.WriteVector(b[0], b[1], b[2]);
    L3DObject::Save(writer, mask);
    return writer.EndChunk(start);
}
