// Fuzz target: the material caches of one object driven by the input (materials set, polygons
// removed, shared vertices detached, caches rebuilt, clipping switched, frames drawn from
// moving cameras); every index the renderer receives names a record of its cache's array.
#include <cstdint>
#include <cstdlib>

#include "../RecordingRenderer.h"
#include "FuzzBytes.h"
#include "engine3d/L3DObject.h"
#include "engine3d/LCacheMaterial.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in(data, size);
    RenderingWorld s;
    s.driver.accelerated = 1;
    LMaterial* materials[3] = {s.world.GetDefaultMaterial(), s.world.GetDefaultShadowMaterial(),
                               s.world.materials->CreateMaterial("m", nullptr, 0x123456, 0, nullptr)};
    RecordingRenderer::Route(materials[2]);
    auto* o = new L3DObject("mesh", &s.world);  // owned by the world
    o->GetPoints()->world = &s.world;
    s.world.AddObject(o, 0);
    o->SetPosition(0, 0, 300);
    // A grid of points so that neighbouring triangles share vertices.
    for (int i = in.U8() % 40; i > 0; --i) {
        LPolygon* p = s.driver.CreatePolygon(o, 2, nullptr);
        const int quad = in.U8() % 5 == 0;
        p->maxVertices = quad ? 4 : 3;
        for (int v = 0; v < p->maxVertices; ++v)
            p->AddVertexCoords(float(in.U8() % 8) * 10.0f - 40.0f, float(in.U8() % 8) * 10.0f - 40.0f,
                               in.U8() % 4 == 0 ? in.Value() * 100.0f : 0.0f, 0, 0, 0, 0);
        if (o->AddPolygon(p, 0) != 0)
            delete p;
    }
    while (!in.Empty()) {
        const uint8_t op = in.U8();
        const int32_t count = o->GetPolygonCount(0);
        LPolygon* p = count > 0 ? o->GetPolygon(int32_t(in.U8()) % count) : nullptr;
        switch (op % 8) {
        case 0:
        case 1:
            if (p)
                p->SetMaterial(materials[in.U8() % 3]);
            break;
        case 2:
            if (count > 0)
                o->RemovePolygon(int32_t(in.U8()) % count);
            break;
        case 3:
            if (p)
                p->DetachSharedVertices();
            break;
        case 4:
            o->RebuildMaterialCache();
            break;
        case 5:
            in.U8() & 1 ? o->GetCaches()->EnableClipping() : o->GetCaches()->DisableClipping();
            o->SubmitCached(&s.camera);
            break;
        case 6:
            s.camera.SetPosition(in.Value() * 20.0f, in.Value() * 20.0f, in.Value() * 20.0f);
            [[fallthrough]];
        default:
            s.world.Render(&s.camera);
            break;
        }
        if (s.renderer.badIndices != 0)
            std::abort();
    }
    return 0;
}
