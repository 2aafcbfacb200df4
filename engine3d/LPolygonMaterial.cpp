// Polygon: material binding, copies, environment coordinates and the mesh record.
#include "engine3d/LPolygon.h"

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/LManageCLBKObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LCacheMaterial.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LTexture.h"
#include "engine3d/LAPICLBK.h"
#include "engine3d/QsbChunkWriter.h"

// Ties a polygon to its material and keeps the records of that tie in step: the entry with the
// material, the owner's caches and the material noted on the vertices. Setting a material and
// copying a polygon both go through BindMaterial, which leaves the old material before joining the
// new one. The destructor undoes the same ties, vertices last. Other methods shift texture
// coordinates, derive them from normals and write the polygon as a triangle or quad record.
LPolygon::~LPolygon()
{
    if (callback)
        callback->OnEngineDelete();
    // The cache un-numbers the vertices, so it goes before them. A polygon without a material
    // may be cached too, under no material (a static node caches every polygon it finalises).
    if (LCacheMaterialList* caches = owner ? owner->GetCaches() : nullptr)
        caches->RemovePolygon(material, this);
    if (material && materialEntry)
        material->RemovePolygonNode(materialEntry);
    RemoveVertexAt(-1);
}

void LPolygon::DropMaterial(const LMaterial* from)
{
    // A call for a material other than the bound one does nothing. The entry is only forgotten
    // here, not removed through RemovePolygonNode, so the material's side is left to the caller.
    if (material != from)
        return;
    material = nullptr;
    materialEntry = nullptr;
    NoteEdit();
}

L3DPoint* LPolygon::OwnPoint(const L3DPoint* shared, LAPICLBK* driver) const
{
    const float* p = shared->localPos;
    L3DPoint* point = nullptr;
    if (driver) {
        point = driver->CreatePoint(p[0], p[1], p[2], 0, 0, 0, 0);
    } else if (LBasePoint* pool = owner->GetPoints()) {
        // Merging is off for this one call, because a search by position could otherwise return
        // the very point the copy must be separate from.
        pool->DisableMerge();
        point = pool->FindOrAddPoint(p[0], p[1], p[2], 0, 0, 0, 0, -1);
        pool->EnableMerge();
    }
    if (!point)
        return nullptr;
    for (int k = 0; k < 4; ++k)
        point->storedUV[k] = shared->storedUV[k];
    point->material = material;
    point->useCount = 1;
    return point;
}

// How a material reaches a polygon: through the owner's pool and caches, or with fresh points
// of a driver and no caches.
void LPolygon::BindMaterial(LMaterial* m, LAPICLBK* driver)
{
    LMaterial* old = material;
    const bool changed = old != m;
    LCacheMaterialList* caches = !driver && owner ? owner->GetCaches() : nullptr;
    if (changed) {
        if (old && materialEntry)
            old->RemovePolygonNode(materialEntry);
        if (old)
            materialEntry = nullptr;
        if (caches)
            caches->RemovePolygon(old, this);
    }
    // With neither driver nor owner there is no source of points, so the polygon ends without a
    // material. OwnPoint relies on this when it uses owner unchecked.
    if (!driver && !owner) {
        material = nullptr;
        return;
    }
    material = m;
    for (L3DPoint*& v : vertices) {
        // Going from A to B, vertices marked A, B or nothing are simply marked B; one marked C is
        // replaced by a copy.
        if (!v->material || v->material == m || v->material == old) {
            v->material = m;
            continue;
        }
        // The vertex is drawn with another material as well: this polygon gets its own point,
        // and gives its use of the shared one back.
        L3DPoint* own = OwnPoint(v, driver);
        // Without a copy the polygon keeps the shared vertex, which keeps its other material.
        if (!own)
            continue;
        if (LBasePoint* pool = driver ? nullptr : owner->GetPoints())
            pool->RemovePoint(v);
        else if (v->useCount > 0)
            --v->useCount;
        v = own;
    }
    if (m) {
        if (m->textures[0]) {
            OnTextureChanged();
            UpdateTextureCoords();
        }
        if (changed && !materialEntry)
            materialEntry = m->AddPolygon(this);
        for (L3DPoint* v : vertices)
            v->shadingTable = m->shadingTable;
    }
    // Joins the caches only once the vertices are final, since the caches number them.
    if (caches && changed && m)
        caches->AddPolygon(m, this);
    NoteEdit();
    SelectDrawRoutine();
}

void LPolygon::SetMaterial(LMaterial* m) { BindMaterial(m, nullptr); }

void LPolygon::SetMaterialAndCopyPoints(LMaterial* m, LAPICLBK* driver)
{
    if (driver)
        BindMaterial(m, driver);
}

void LPolygon::Assign(const LPolygon& source)
{
    RemoveVertexAt(-1);
    maxVertices = source.maxVertices;
    LBasePoint* pool = owner ? owner->GetPoints() : nullptr;
    const LBasePoint* sourcePool = source.owner ? source.owner->GetPoints() : nullptr;
    // Vertices are matched by pool position: the source's point 7 becomes point 7 here, so both
    // pools need the same order. Positions without a point are skipped, which can leave fewer
    // vertices than the source has.
    if (pool && sourcePool) {
        for (const L3DPoint* v : source.vertices)
            if (L3DPoint* p = pool->GetPoint(sourcePool->IndexOf(v)))
                vertices.push_back(p);
    }
    vertexCount = uint8_t(vertices.size());
    LCacheMaterialList::PolygonShapesChanged();
    ResetUVs();
    SetMaterial(source.material);
    axisFlags = source.axisFlags;
    for (int k = 0; k < 4; ++k)
        planes[size_t(k)] = source.planes[size_t(k)];
    for (int k = 0; k < 4; ++k)
        meanColour[k] = source.meanColour[k];
    NoteEdit();
    SelectDrawRoutine();
}

L3DCamera* LPolygon::GetCurrentCamera() const { return owner && owner->world ? owner->world->currentCamera : nullptr; }

void LPolygon::ShiftTextureCoords(int pair, float du, float dv)
{
    // Four floats per vertex: for vertex 2, pair 0 is floats 8 and 9, and any other pair value
    // means 10 and 11.
    const size_t at = pair == 0 ? 0 : 2;
    for (int32_t i = 0; i < GetVertexCount(); ++i) {
        uvs[size_t(i) * 4 + at] += du;
        uvs[size_t(i) * 4 + at + 1] += dv;
    }
}

void LPolygon::ComputeEnvironmentUV()
{
    const L3DCamera* camera = GetCurrentCamera();
    const LTexture* first = material ? material->textures[0] : nullptr;
    if (!camera || !first || !first->IsEnvironmentMapped())
        return;
    LMatrix r;
    MatrixMultiply(&owner->orientationMatrix, &camera->viewMatrix, &r);
    const bool second = material->textures[1] && material->textures[1]->IsEnvironmentMapped();
    for (int32_t i = 0; i < vertexCount; ++i) {
        float t[3];
        MatrixRotateVector(&r, vertices[size_t(i)]->normal, t);
        // When both textures are environment mapped, the second pair is written and the first left
        // alone.
        float* uv = &uvs[size_t(i) * 4 + (second ? 2 : 0)];
        // Maps -1..1 to 0..1 with u reversed: a rotated normal with x 1 and y 0 gives (0, 0.5).
        uv[0] = (1.0f - t[0]) * 0.5f;
        uv[1] = (t[1] + 1.0f) * 0.5f;
    }
}

void LPolygon::Save(QsbChunkWriter& writer, uint32_t) const
{
    const LBasePoint* pool = owner ? owner->GetPoints() : nullptr;
    const L3DWorld* world = GetWorld();
    if (!pool || !world || (vertexCount != 3 && vertexCount != 4))
        return;
    const LMaterial* m = material ? material : world->GetDefaultMaterial();
    // The record holds 16-bit indices, so only positions up to 65535 survive the casts.
    const uint16_t index = uint16_t(world->materials->IndexOfMaterial(m));
    uint16_t v[4];
    for (int32_t i = 0; i < vertexCount; ++i)
        v[i] = uint16_t(pool->IndexOf(vertices[size_t(i)]));
    if (vertexCount == 4)
        writer.WriteQuad(v[0], v[1], v[2], v[3], index);
    else
        writer.WriteTriangle(v[0], v[1], v[2], index);
}
