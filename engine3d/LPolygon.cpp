// Polygon: vertices, texture coordinates, planes and bounds.
#include "engine3d/LPolygon.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine3d/L3DObject.h"
#include "engine3d/LCacheMaterial.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LRendererVertex.h"

namespace {

// Keeps a polygon's vertex list and what is derived from it: texture coordinates, face and edge
// planes, radius, world box and mean colour. Vertices are counted references to points, taken from
// the owner's pool where there is one. Adding or removing a vertex zeroes the texture coordinates
// and reports the edit to the owner, but leaves the planes alone, so BuildPlanes has to follow a
// change of shape. The world box reads world positions that must already be up to date.
constexpr float kCos30 = 0.8660254f;

// a x b, normalised; zero when its length is 0.
void UnitCross(const float a[3], const float b[3], float out[3])
{
    const float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    for (int i = 0; i < 3; ++i)
        out[i] = length != 0.0f ? c[i] / length : 0.0f;
}

float Distance(const float a[3], const float b[3])
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

}  // namespace

// One zeroed plane entry exists from the start, so FaceNormal has three floats to point at before
// BuildPlanes has run.
LPolygon::LPolygon(L3DObject* o) : planes(kPlaneFloats, 0.0f), owner(o) {}

L3DPoint* LPolygon::PooledPoint(float x, float y, float z, float u1, float v1, float u2, float v2) const
{
    LBasePoint* pool = owner ? owner->GetPoints() : nullptr;
    return pool ? pool->FindOrAddPoint(x, y, z, u1, v1, u2, v2, -1) : nullptr;
}

// With a pool, the pool does the releasing; without one the count is lowered here and stops at 0.
void LPolygon::ReleaseVertex(L3DPoint* point) const
{
    if (LBasePoint* pool = owner ? owner->GetPoints() : nullptr)
        pool->RemovePoint(point);
    else if (point->useCount > 0)
        --point->useCount;
}

int LPolygon::AppendVertex(L3DPoint* point)
{
    // A vertex array that cannot grow leaves the polygon as it was.
    try {
        vertices.push_back(point);
    } catch (const std::bad_alloc&) {
        return kStatusPolygonFull;
    }
    // The counts rise only after push_back has succeeded. ResetUVs sizes its array from
    // vertexCount, so it must come after the increment; it also zeroes the coordinates of earlier
    // vertices, so call SetUV once the last vertex is in.
    ++point->useCount;
    ++vertexCount;
    LCacheMaterialList::PolygonShapesChanged();
    NoteEdit();
    ResetUVs();
    if (material)
        for (L3DPoint* v : vertices)
            v->shadingTable = material->shadingTable;
    // Set before UpdateRadius, which would otherwise return early for a polygon with an owner.
    changed = 1;
    UpdateRadius();
    return 0;
}

int LPolygon::AddVertexCoords(float x, float y, float z, float u1, float v1, float u2, float v2)
{
    // Checked before asking the pool, so a full polygon does not leave an unused point there.
    if (vertexCount >= maxVertices)
        return kStatusPolygonFull;
    L3DPoint* point = PooledPoint(x, y, z, u1, v1, u2, v2);
    return point ? AppendVertex(point) : kStatusPolygonFull;
}

int LPolygon::AddVertex(L3DPoint* point)
{
    if (vertexCount >= maxVertices || !point)
        return kStatusPolygonFull;
    if (LBasePoint* pool = owner ? owner->GetPoints() : nullptr)
        pool->AddPoint(point);
    return AppendVertex(point);
}

int LPolygon::AddPointRef(L3DPoint* point)
{
    // The count is a byte.
    if (!point || vertexCount == 255)
        return kStatusPolygonFull;
    return AppendVertex(point);
}

int LPolygon::InsertVertexCoords(int32_t index, float x, float y, float z, float u1, float v1, float u2, float v2)
{
    // index may equal vertexCount, which appends.
    if (vertexCount >= maxVertices || index < 0 || index > vertexCount)
        return kStatusPolygonFull;
    L3DPoint* point = PooledPoint(x, y, z, u1, v1, u2, v2);
    if (!point)
        return kStatusPolygonFull;
    vertices.insert(vertices.begin() + index, point);
    ++point->useCount;
    ++vertexCount;
    LCacheMaterialList::PolygonShapesChanged();
    NoteEdit();
    ResetUVs();
    changed = 1;
    if (vertexCount >= 3)
        UpdateRadius();
    return 0;
}

int LPolygon::RemoveVertex(L3DPoint* point)
{
    // Only the first occurrence goes if the point is listed twice.
    const int32_t i = IndexOfVertex(point);
    return i < 0 ? kStatusVertexAbsent : RemoveVertexAt(i);
}

int LPolygon::RemoveVertexAt(int32_t index)
{
    if (index == -1) {
        for (L3DPoint* p : vertices)
            ReleaseVertex(p);
        vertices.clear();
        uvs.clear();
        vertexCount = 0;
    } else {
        if (index < 0 || index >= vertexCount)
            return kStatusVertexAbsent;
        // Released while the entry still holds the pointer; the erase then shifts later vertices
        // down by one.
        ReleaseVertex(vertices[size_t(index)]);
        vertices.erase(vertices.begin() + index);
        --vertexCount;
        ResetUVs();
    }
    LCacheMaterialList::PolygonShapesChanged();
    NoteEdit();
    changed = 1;
    return 0;
}

L3DPoint* LPolygon::GetVertex(int32_t index) const
{
    return index >= 0 && index < vertexCount ? vertices[size_t(index)] : nullptr;
}

int32_t LPolygon::IndexOfVertex(const L3DPoint* point) const
{
    for (int32_t i = 0; i < vertexCount; ++i)
        if (vertices[size_t(i)] == point)
            return i;
    return -1;
}

void LPolygon::SetUV(int32_t index, float u, float v)
{
    if (index < 0 || index >= vertexCount)
        return;
    // Four floats per vertex: vertex 2 has its first pair at 8 and 9, its second at 10 and 11.
    uvs[size_t(index) * 4] = u;
    uvs[size_t(index) * 4 + 1] = v;
}

void LPolygon::GetUV(int32_t index, float* u, float* v) const
{
    *u = uvs[size_t(index) * 4];
    *v = uvs[size_t(index) * 4 + 1];
}

void LPolygon::GetUV2(int32_t index, float* u, float* v) const
{
    *u = uvs[size_t(index) * 4 + 2];
    *v = uvs[size_t(index) * 4 + 3];
}

void LPolygon::CopyUVsToPoints()
{
    // A point shared by several polygons keeps only the last values copied into it.
    for (int32_t i = 0; i < vertexCount; ++i)
        for (int k = 0; k < 4; ++k)
            vertices[size_t(i)]->drawUV[k] = uvs[size_t(i) * 4 + size_t(k)];
}

// Expects a unit normal. Two components beyond 0.866 would give a squared length above 1.5, so at
// most one flag is set; a zero normal sets none. (0, -0.9, 0.436) gives kAxisNegY.
uint8_t LPolygon::ComputeAxisFlags(const float n[3])
{
    uint8_t flags = 0;
    if (n[0] > kCos30)
        flags |= kAxisPosX;
    else if (n[0] < -kCos30)
        flags |= kAxisNegX;
    if (n[1] > kCos30)
        flags |= kAxisPosY;
    else if (n[1] < -kCos30)
        flags |= kAxisNegY;
    if (n[2] > kCos30)
        flags |= kAxisPosZ;
    else if (n[2] < -kCos30)
        flags |= kAxisNegZ;
    return flags;
}

void LPolygon::BuildPlanes(int average)
{
    if (vertexCount < 3)
        return;
    // Entry 0 is the face and entry i + 1 the edge from vertex i to the next, so a triangle takes
    // 32 floats. The assign also zeroes the fourth and eighth float of each entry, which nothing
    // below writes.
    planes.assign(size_t(vertexCount + 1) * kPlaneFloats, 0.0f);
    const float* P0 = vertices[0]->localPos;
    const float* P1 = vertices[1]->localPos;
    const float* P2 = vertices[2]->localPos;
    const float e1[3] = {P1[0] - P0[0], P1[1] - P0[1], P1[2] - P0[2]};
    const float e2[3] = {P2[0] - P0[0], P2[1] - P0[1], P2[2] - P0[2]};
    float n[3];
    UnitCross(e1, e2, n);
    float* entry = planes.data();
    for (int k = 0; k < 3; ++k) {
        entry[k] = n[k];
        entry[4 + k] = P0[k];
    }
    for (int32_t i = 0; i < vertexCount; ++i) {
        L3DPoint* current = vertices[size_t(i)];
        const float* a = current->localPos;
        const float* b = vertices[size_t((i + 1) % vertexCount)]->localPos;
        const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        float m[3];
        UnitCross(n, d, m);
        entry = &planes[size_t(i + 1) * kPlaneFloats];
        for (int k = 0; k < 3; ++k) {
            // Negated so that edge normals point outward: with n = (0, 0, 1) and an edge along +x,
            // n x d is +y, into the face, and -y is stored. SweepSphere relies on this sign.
            entry[k] = -m[k];
            entry[4 + k] = a[k];
        }
        if (average)
            for (int k = 0; k < 3; ++k)
                current->normal[k] = (current->normal[k] + n[k]) * 0.5f;
    }
    axisFlags = ComputeAxisFlags(n);
    NoteEdit();
}

void LPolygon::Invert()
{
    // Vertex 0 stays first: 0, 1, 2, 3 becomes 0, 3, 2, 1. The planes depend on the order and must
    // be rebuilt.
    if (vertexCount == 3)
        std::swap(vertices[1], vertices[2]);
    else if (vertexCount == 4)
        std::swap(vertices[1], vertices[3]);
    BuildPlanes(1);
}

void LPolygon::UpdateRadius()
{
    if (owner && !changed && !(owner->locationFlags & kLocOrientationChanged))
        return;
    changed = 0;
    float m[3] = {0, 0, 0};
    for (const L3DPoint* p : vertices)
        for (int k = 0; k < 3; ++k)
            m[k] += p->localPos[k];
    for (float& c : m)
        c /= float(vertexCount);
    // The mean goes through a temporary point so that it gets the same transform as the vertices;
    // the distances are then measured in world space. Without an owner everything stays local.
    if (owner) {
        L3DPoint mean;
        for (int k = 0; k < 3; ++k)
            mean.localPos[k] = m[k];
        mean.TransformToWorld(*owner, nullptr);
        for (int k = 0; k < 3; ++k)
            m[k] = mean.worldPos[k];
        // Polygons with an owner recompute on every call.
        changed = 1;
    }
    radius = 0.0f;
    for (L3DPoint* p : vertices) {
        if (owner)
            p->TransformToWorld(*owner, nullptr);
        radius = std::max(radius, Distance(owner ? p->worldPos : p->localPos, m));
    }
}

void LPolygon::UpdateWorldBounds()
{
    for (int k = 0; k < 3; ++k) {
        // Seeding from the first vertex keeps the origin out of the box; without vertices the box
        // is all zeros.
        boundsMax[k] = vertexCount ? vertices[0]->worldPos[k] : 0.0f;
        boundsMin[k] = boundsMax[k];
    }
    for (const L3DPoint* p : vertices)
        for (int k = 0; k < 3; ++k) {
            boundsMax[k] = std::max(boundsMax[k], p->worldPos[k]);
            boundsMin[k] = std::min(boundsMin[k], p->worldPos[k]);
        }
}

int LPolygon::BoundsContainXZ(const float p[3]) const
{
    return boundsMin[0] <= p[0] && p[0] <= boundsMax[0] && boundsMin[2] <= p[2] && p[2] <= boundsMax[2];
}

void LPolygon::AverageVertexColours()
{
    if (vertexCount == 0)
        return;
    uint32_t sums[4] = {0, 0, 0, 0};
    for (const L3DPoint* p : vertices)
        for (int k = 0; k < 4; ++k)
            sums[k] += p->colour[k];
    for (int k = 0; k < 4; ++k)
        meanColour[k] = uint8_t(sums[k] / vertexCount);
    // Packed as alpha, red, green, blue from the top byte: red 255, green 128, blue 0, alpha 255
    // gives 0xFFFF8000.
    const uint32_t word = uint32_t(meanColour[3]) << 24 | uint32_t(meanColour[0]) << 16 |
                          uint32_t(meanColour[1]) << 8 | meanColour[2];
    for (L3DPoint* p : vertices)
        if (p->rendererVertex)
            p->rendererVertex->colour = word;
}

float LPolygon::GreatestDepth(const L3DPoint* const* v, size_t n)
{
    float depth = -100000.0f;
    for (size_t i = 0; i < n; ++i)
        depth = std::max(depth, v[i]->screenPos[2]);
    return depth;
}

void LPolygon::DetachSharedVertices()
{
    LBasePoint* pool = owner ? owner->GetPoints() : nullptr;
    if (!pool)
        return;
    for (L3DPoint*& v : vertices) {
        // A point with a single user is already this polygon's own.
        if (v->useCount <= 1)
            continue;
        // Merging is off for this call so that the pool does not answer equal values with the
        // shared point itself.
        pool->DisableMerge();
        L3DPoint* p = pool->FindOrAddPoint(v->localPos[0], v->localPos[1], v->localPos[2], v->storedUV[0],
                                           v->storedUV[1], v->storedUV[2], v->storedUV[3], -1);
        pool->EnableMerge();
        // Without a new point the polygon keeps the shared one, its count unchanged.
        if (!p)
            continue;
        for (int k = 0; k < 3; ++k)
            p->normal[k] = v->normal[k];
        p->material = v->material;
        // This polygon is the new point's one user, and the old point loses one. v is a reference
        // into vertices, so assigning it below replaces the entry.
        p->useCount = 1;
        --v->useCount;
        // The point left behind may stay only in polygons no cache holds: it must not keep a
        // record of this polygon's cache, which the next rebuild frees.
        v->rendererVertex = nullptr;
        v = p;
    }
    // Covers the vertices that were not replaced as well; the cache for the material is then
    // marked dirty.
    for (L3DPoint* v : vertices) {
        v->rendererVertex = nullptr;
        v->cacheIndex = 0xFFFF;
    }
    if (LCacheMaterialList* caches = owner->GetCaches())
        if (LCacheMaterial* cache = caches->Find(material))
            cache->dirty = 1;
    changed = 1;
    NoteEdit();
}

L3DWorld* LPolygon::GetWorld() const { return owner ? owner->world : nullptr; }

void LPolygon::NoteEdit() const
{
    // A polygon without an owner has nobody to tell. The method can be const because only the
    // owner's counter changes.
    if (owner)
        ++owner->polygonEdits;
}

void LPolygon::NoteViewWrite() const
{
    if (owner)
        ++owner->polygonViewWrites;
}
