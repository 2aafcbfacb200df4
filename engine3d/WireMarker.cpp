// Wireframe markers of lights, sound objects and zones, and the meshes of the engine's markers.
#include "engine3d/WireMarker.h"

#include <vector>

#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LAPICLBK.h"

LMaterial* FindOrCreateWireMaterial(L3DWorld* world, const char* name, uint32_t colour)
{
    // A material already in the list is returned as it is, whatever its colour; the colour counts
    // only for a new one.
    LMaterial* m = world->materials->FindMaterialByName(name);
    if (!m) {
        m = world->materials->CreateMaterial(name, nullptr, colour, 0, nullptr);
        if (m)
            m->SetWireFrame(1);
    }
    return m;
}

void AddTriangleMesh(L3DObject& object, const float (*points)[3], size_t pointCount, const int (*triangles)[3],
                     size_t triangleCount, LMaterial* material)
{
    LBasePoint* pool = object.GetPoints();
    if (!pool)
        return;
    LAPICLBK* driver = object.world ? object.world->driver : nullptr;
    // With merging on, two equal positions could share one point. The triangles index made by
    // position in the input, so a point that could not be made keeps its null slot and is left out
    // below.
    pool->DisableMerge();
    std::vector<L3DPoint*> made;
    made.reserve(pointCount);
    for (size_t i = 0; i < pointCount; ++i)
        made.push_back(pool->FindOrAddPoint(points[i][0], points[i][1], points[i][2], 0, 0, 0, 0, -1));
    pool->EnableMerge();
    for (size_t t = 0; t < triangleCount; ++t) {
        LPolygon* p = driver ? driver->CreatePolygon(&object, 2, nullptr) : new LPolygon(&object);
        if (!p)
            continue;
        for (int v = 0; v < 3; ++v)
            if (L3DPoint* point = made[size_t(triangles[t][v])])
                p->AddVertex(point);
        // A nonzero result means the object did not take the polygon, so it is released here by
        // the same side that made it, driver or plain new.
        if (object.AddPolygon(p, 1) != 0) {
            driver ? driver->DestroyPolygon(p) : delete p;
            continue;
        }
        if (material)
            p->SetMaterial(material);
    }
}

void BuildWireMarker(L3DObject& object, const char* material, uint32_t colour, const float (*points)[3],
                     size_t pointCount, const int (*triangles)[3], size_t triangleCount)
{
    L3DObject* box = object.boundingBox;
    L3DWorld* world = object.world;
    // Tested before anything is changed, so an object that cannot show a marker keeps its present
    // box.
    if (!box || !world || !world->driver)
        return;
    object.flags &= ~kObjHasBox;
    // Polygons go before the points they refer to.
    box->RemovePolygon(-1);
    box->GetPoints()->RemoveAll();
    AddTriangleMesh(*box, points, pointCount, triangles, triangleCount,
                    FindOrCreateWireMaterial(world, material, colour));
    box->Set(0, 0, 0, 0, 0, 0);
}
