// The scene object's mesh: polygons and vertices counted and added, the bounding radius and
// the corners of the bounding-box object, the box tests, vertex normals and mesh scaling.
#include <cmath>

#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"

namespace {

// Keeps an object's polygons, its point pool and the box object around it in step. A polygon
// enters through AddPolygon, which on request refreshes the normals and then the box.
// UpdateBoundingBox measures the local points, writes eight corners and places them in the world;
// the overlap, point and extent queries read those corners and not the mesh, so they answer for
// the last placement. The render-mode setters work on the cached materials instead and hand the
// same switch down to the children.
constexpr float kBoundsTolerance = 0.01f;

template <class F>
void ForEachPolygon(const LDataLink* list, F&& f)
{
    if (list)
        for (LDataLinkNode* n = list->head; n; n = n->next)
            f(static_cast<LPolygon*>(n->data));
}

template <class F>
void ForEachCacheMaterial(const LCacheMaterialList* caches, F&& f)
{
    if (caches)
        for (LDataLinkNode* n = caches->head; n; n = n->next)
            f(static_cast<LCacheMaterial*>(n->data)->material);
}

}  // namespace

int32_t L3DObject::GetPolygonCount(int recursive) const
{
    const LDataLink* list = GetPolygonList();
    // A missing list gives -1 and an empty one 0, so a caller can tell the two apart.
    int32_t n = list ? list->count : -1;
    if (recursive == 1)
        ForEachChild([&](L3DObject* c) { n += c->GetPolygonCount(1); });
    return n;
}

int L3DObject::HasPolygons(int recursive) const
{
    const LDataLink* list = GetPolygonList();
    // The object's own polygons settle the answer at once; the children are asked only when it has
    // none and recursive is 1.
    if (list && list->count > 0)
        return 1;
    int found = 0;
    if (recursive == 1)
        ForEachChild([&](L3DObject* c) { found |= c->HasPolygons(1) != 0; });
    return found;
}

int L3DObject::AddPolygon(LPolygon* polygon, int update)
{
    // Only triangles and quads get in, and the refusal comes before the list is touched.
    if (polygon->vertexCount != 3 && polygon->vertexCount != 4)
        return kStatusNoSuchPolygon;
    AddPolygonToList(GetPolygonList(), polygon);
    polygon->BuildPlanes(update);
    // With another update value, or while the object is not yet in the world's list, normals and
    // box stay as they were and the caller has to refresh them later.
    if (update == 1 && world && world->objects.FindNode(this)) {
        ComputeVertexNormals(nullptr, nullptr);
        UpdateBoundingBox(1);
    }
    return 0;
}

int32_t L3DObject::GetPointCount(int recursive) const
{
    const LBasePoint* pool = GetPoints();
    int32_t n = pool ? pool->count : 0;
    if (recursive == 1)
        ForEachChild([&](L3DObject* c) { n += c->GetPointCount(1); });
    return n;
}

// The radius is measured from the local origin, not from the middle of the box: points at x = 1
// and x = 5 on the axis give bounds 1 to 5 and a radius of 5.
void L3DObject::ComputeLocalBounds(float min[4], float max[4], float* r) const
{
    *r = 0.0f;
    const LBasePoint* pool = GetPoints();
    for (int i = 0; i < 4; ++i)
        min[i] = max[i] = 0.0f;
    if (!pool || pool->count == 0)
        return;
    // Starting from the first point instead of 0 keeps the box tight when the mesh lies away from
    // its origin.
    for (int i = 0; i < 3; ++i)
        min[i] = max[i] = pool->GetPoint(0)->localPos[i];
    for (int32_t k = 0; k < pool->count; ++k) {
        const float* p = pool->GetPoint(k)->localPos;
        const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (length > *r)
            *r = length;
        for (int i = 0; i < 3; ++i) {
            if (p[i] < min[i])
                min[i] = p[i];
            if (p[i] > max[i])
                max[i] = p[i];
        }
    }
}

void L3DObject::UpdateBoundingBox(int updatePlanes)
{
    // Without a box or its flag nothing is measured, so radius and boundsValid keep their old
    // values.
    if (!boundingBox || !(flags & kObjHasBox))
        return;
    float lo[4], hi[4];
    ComputeLocalBounds(lo, hi, &radius);
    boundsValid = 1;
    // Corners p0 .. p7 as (x, y, z) picks: 0 the minimum, 1 the maximum.
    static constexpr int kCorners[8][3] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0},
                                           {0, 1, 1}, {1, 1, 1}, {1, 0, 1}, {0, 0, 1}};
    const LBasePoint* box = boundingBox->GetPoints();
    // The corners' world places follow at once: the size and the bounds read them before any
    // frame has projected the box.
    for (int32_t k = 0; box && k < 8 && k < box->count; ++k) {
        L3DPoint* corner = box->GetPoint(k);
        // Corner 4 with picks {0, 1, 1} becomes (lo x, hi y, hi z).
        for (int i = 0; i < 3; ++i)
            corner->localPos[i] = kCorners[k][i] ? hi[i] : lo[i];
        // The corner is placed with this object's own transform, since its numbers come from this
        // object's local points.
        corner->TransformToWorld(*this, nullptr);
    }
    ForEachPolygon(boundingBox->GetPolygonList(), [&](LPolygon* p) { p->BuildPlanes(updatePlanes); });
}

// Gives the world-aligned box around the placed corners, which grows as the object turns: a unit
// cube turned 45 degrees about y measures about 1.414 in x. On 0 the outputs are not written, so
// the result must be checked first.
int L3DObject::GetWorldBounds(float min[4], float max[4]) const
{
    const LBasePoint* box = boundingBox ? boundingBox->GetPoints() : nullptr;
    if (!box || box->count == 0)
        return 0;
    for (int i = 0; i < 3; ++i)
        min[i] = max[i] = box->GetPoint(0)->worldPos[i];
    min[3] = max[3] = 0.0f;
    for (int32_t k = 1; k < box->count; ++k)
        for (int i = 0; i < 3; ++i) {
            const float v = box->GetPoint(k)->worldPos[i];
            if (v < min[i])
                min[i] = v;
            if (v > max[i])
                max[i] = v;
        }
    return 1;
}

int L3DObject::BoxOverlapsWorldBounds(const float boxMin[3], const float boxMax[3]) const
{
    float lo[4], hi[4];
    if (!GetWorldBounds(lo, hi))
        return 0;
    // A gap on one axis is enough to rule out an overlap; boxes that just touch, such as one
    // ending at 2 where the other begins, count as overlapping.
    for (int i = 0; i < 3; ++i)
        if (boxMax[i] < lo[i] || boxMin[i] > hi[i])
            return 0;
    return 1;
}

int L3DObject::PointInWorldBoundsOnAxes(const float p[3], int axisStep) const
{
    float lo[4], hi[4];
    if (!GetWorldBounds(lo, hi))
        return 0;
    // A step of 1 tests x, y and z, a step of 2 only x and z, which ignores the height. The step
    // must be positive, or the loop would not move on.
    for (int i = 0; i < 3; i += axisStep)
        if (p[i] < lo[i] - kBoundsTolerance || p[i] > hi[i] + kBoundsTolerance)
            return 0;
    return 1;
}

float L3DObject::BoxExtent(int axis) const
{
    float lo[4], hi[4];
    return GetWorldBounds(lo, hi) ? hi[axis] - lo[axis] : 0.0f;
}

// The first argument that is set decides the scope: one vertex, else the corners of one polygon,
// else the whole pool. Each vertex walks the whole polygon list, so 1000 points and 2000 polygons
// cost two million lookups.
void L3DObject::ComputeVertexNormals(const LPolygon* polygon, L3DPoint* vertex)
{
    const LDataLink* list = GetPolygonList();
    auto treat = [&](L3DPoint* v) {
        float sum[3] = {0, 0, 0};
        int faces = 0;
        ForEachPolygon(list, [&](LPolygon* p) {
            if (p->IndexOfVertex(v) < 0)
                return;
            // Each face counts the same whatever its area. Faces (0, 1, 0) and (1, 0, 0) average
            // to (0.5, 0.5, 0), which is then stretched to about (0.707, 0.707, 0).
            const float* n = p->FaceNormal();
            for (int i = 0; i < 3; ++i)
                sum[i] += n[i];
            ++faces;
        });
        for (int i = 0; i < 3; ++i)
            v->normal[i] = 0.0f;
        // A vertex that no polygon uses ends here with a zero normal.
        if (!faces)
            return;
        for (float& s : sum)
            s /= float(faces);
        const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        // Faces that cancel out leave the normal 0.
        if (length > 0.0f)
            for (int i = 0; i < 3; ++i)
                v->normal[i] = sum[i] / length;
    };
    if (vertex) {
        treat(vertex);
    } else if (polygon) {
        for (L3DPoint* v : polygon->vertices)
            treat(v);
    } else if (const LBasePoint* pool = GetPoints()) {
        for (int32_t k = 0; k < pool->count; ++k)
            treat(pool->GetPoint(k));
    }
}

void L3DObject::ScaleMesh(float factor)
{
    // The box is scaled along with the mesh, so its local corners still fit without measuring
    // again; a missing box is skipped as a null entry.
    for (const L3DObject* o : {static_cast<const L3DObject*>(boundingBox), static_cast<const L3DObject*>(this)}) {
        const LBasePoint* pool = o ? o->GetPoints() : nullptr;
        for (int32_t k = 0; pool && k < pool->count; ++k)
            for (float& c : pool->GetPoint(k)->localPos)
                c *= factor;
    }
    SetOrientationChanged(1);
}

int L3DObject::SetPolygonMaterial(int32_t index, LMaterial* material)
{
    // An index of -1 stands for every polygon and succeeds even when there are none.
    if (index == -1) {
        ForEachPolygon(GetPolygonList(), [&](LPolygon* p) { p->SetMaterial(material); });
        return 0;
    }
    LPolygon* p = GetPolygon(index);
    if (!p)
        return kStatusNoSuchPolygon;
    p->SetMaterial(material);
    return 0;
}

// Render modes. The world's default material only ever turns wireframe.

void L3DObject::SetWireframe(int on)
{
    ForEachCacheMaterial(GetCaches(), [&](LMaterial* m) { m->SetWireFrame(on); });
    ForEachChild([&](L3DObject* c) { c->SetWireframe(on); });
}

void L3DObject::SetFlat(int on)
{
    const LMaterial* fallback = world ? world->GetDefaultMaterial() : nullptr;
    ForEachCacheMaterial(GetCaches(), [&](LMaterial* m) {
        if (m != fallback)
            m->SetFlat(on);
        else if (on)
            m->SetWireFrame(1);
    });
    ForEachChild([&](L3DObject* c) { c->SetFlat(on); });
}

void L3DObject::SetMapped(int on)
{
    const LMaterial* fallback = world ? world->GetDefaultMaterial() : nullptr;
    ForEachCacheMaterial(GetCaches(), [&](LMaterial* m) {
        if (m == fallback) {
            // Switching mapping off leaves the default material alone.
            if (on)
                m->SetWireFrame(1);
        } else if (!on || m->GetTexture(0)) {
            m->SetMapped(on);
        } else {
            // Mapping without a texture shows the outline instead.
            m->SetWireFrame(1);
        }
    });
    ForEachChild([&](L3DObject* c) { c->SetMapped(on); });
}

int L3DObject::MaterialModeBit(uint32_t bit) const
{
    // An object without polygons of its own answers for its first child, and that child may pass
    // the question further down; the other children are not asked.
    if (HasPolygons(0) <= 0) {
        const L3DObject* first = children && children->head ? static_cast<const L3DObject*>(children->head->data) : nullptr;
        if (!first)
            return 0;
        return bit == kMaterialFlat ? first->IsFlat() : bit == kMaterialWireFrame ? first->IsWireframe() : first->IsMapped();
    }
    const LCacheMaterialList* caches = GetCaches();
    const LDataLinkNode* entry = caches ? caches->head : nullptr;
    // The second cache entry speaks for the object when there is one, the first only when it
    // stands alone.
    if (entry && entry->next)
        entry = entry->next;
    const LMaterial* m = entry ? static_cast<const LCacheMaterial*>(entry->data)->material : nullptr;
    return m && (m->flags & bit) ? 1 : 0;
}

int L3DObject::IsFlat() const { return MaterialModeBit(kMaterialFlat); }
int L3DObject::IsWireframe() const { return MaterialModeBit(kMaterialWireFrame); }
int L3DObject::IsMapped() const { return MaterialModeBit(kMaterialMapped); }
