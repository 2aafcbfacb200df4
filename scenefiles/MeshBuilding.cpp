/*
 * Creates and discards polygons, spreads materials and texture coordinates over an object's
 * polygons, and turns face normals into vertex normals. Creation and disposal choose between the
 * world's driver and the plain heap by the same test, so both must be given the same world. For
 * normals, Reset sizes the sums, Add collects one face at a time and Apply writes the result to a
 * point.
 */
#include "scenefiles/MeshBuilding.h"

#include <cmath>

#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LAPICLBK.h"

LPolygon* NewPolygon(L3DWorld* world, L3DObject* owner, int32_t kind)
{
    LPolygon* polygon = world && world->driver ? world->driver->CreatePolygon(owner, kind, nullptr) : new LPolygon(owner);
    // A new polygon holds three vertices; the files' quadrangles need the fourth.
    if (polygon)
        polygon->maxVertices = 4;
    return polygon;
}

// A polygon made by the driver has to go back to it; delete is only for those NewPolygon made
// without one.
void DiscardPolygon(L3DWorld* world, LPolygon* polygon)
{
    if (world && world->driver)
        world->driver->DestroyPolygon(polygon);
    else
        delete polygon;
}

bool AddOrDiscardPolygon(L3DWorld* world, L3DObject* owner, LPolygon* polygon)
{
    if (owner->AddPolygon(polygon, 1) == 0)
        return true;
    DiscardPolygon(world, polygon);
    return false;
}

void SetEveryPolygonMaterial(L3DObject* object, LMaterial* material)
{
    LDataLink* list = object->GetPolygonList();
    for (LDataLinkNode* n = list ? list->head : nullptr; n; n = n->next)
        static_cast<LPolygon*>(n->data)->SetMaterial(material);
}

void CopyPointUVsToPolygons(L3DObject* object)
{
    LDataLink* list = object->GetPolygonList();
    for (LDataLinkNode* n = list ? list->head : nullptr; n; n = n->next) {
        auto* p = static_cast<LPolygon*>(n->data);
        // Each corner takes four floats, two texture pairs, so corner 2 starts at uvs[8].
        for (int32_t i = 0; i < p->vertexCount; ++i)
            for (int k = 0; k < 4; ++k)
                p->uvs[size_t(i) * 4 + size_t(k)] = p->vertices[size_t(i)]->storedUV[k];
    }
}

void NormalSums::Reset(int32_t vertices)
{
    m_sums.assign(size_t(vertices) * 3, 0.0f);
    m_faces.assign(size_t(vertices), 0);
}

// The vertex is not checked against the range, so it must be below the count given to Reset.
void NormalSums::Add(int32_t vertex, const float normal[3])
{
    float* s = &m_sums[size_t(vertex) * 3];
    for (int i = 0; i < 3; ++i)
        s[i] += normal[i];
    ++m_faces[size_t(vertex)];
}

void NormalSums::Apply(int32_t vertex, L3DPoint* point) const
{
    const float* s = &m_sums[size_t(vertex) * 3];
    const int32_t faces = m_faces[size_t(vertex)];
    for (float& n : point->normal)
        n = 0.0f;
    if (faces == 0)
        return;
    float mean[3];
    for (int i = 0; i < 3; ++i)
        mean[i] = s[i] / float(faces);
    // Face normals (1, 0, 0) and (0, 1, 0) average to (0.5, 0.5, 0) with length 0.707, which gives
    // (0.707, 0.707, 0). The length test avoids dividing by zero when the faces cancel out.
    const float length = std::sqrt(mean[0] * mean[0] + mean[1] * mean[1] + mean[2] * mean[2]);
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i)
            point->normal[i] = mean[i] / length;
}

void ApplyMaterialFlags(LMaterial* material, uint32_t flags)
{
    if (flags & 0x200)
        material->Hide();
    else
        material->Show();
    if (flags & 0x8)
        material->SetMapped(1);
    else if (flags & 0x4)
        material->SetFlat(1);
    else
        material->SetWireFrame((flags & 0x2) ? 1 : 0);
}
