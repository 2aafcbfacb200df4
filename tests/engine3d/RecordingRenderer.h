// A renderer that keeps, in order, every polygon drawn and every background, grid, blend-state
// and sprite call, a driver making such renderers, and a world set up to draw through one from
// a camera at the origin looking along +z.
#pragma once

#include <string>
#include <vector>

#include "RecordingDriver.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LCacheMaterial.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LRenderAPICLBK.h"

class RecordingRenderer : public LRenderAPICLBK {
public:
    struct Call {
        std::string what;
        const void* subject;
        int32_t value;
    };
    RecordingRenderer(L3DWorld* w, LAPICLBK* d) : LRenderAPICLBK(w, d) {}

    void DrawSprite(L3DCamera*, LSprite* s) override { calls.push_back({"sprite", s, 0}); }
    void DrawBackground(L3DCamera*, LSprite* s) override { calls.push_back({"background", s, 0}); }
    void DrawGridOfCamera() override
    {
        calls.push_back({"grid", nullptr, 0});
        LRenderAPICLBK::DrawGridOfCamera();
    }
    void SetBlendState(int32_t v) override { calls.push_back({"blend", nullptr, v}); }
    void EndBlendState() override { calls.push_back({"endblend", nullptr, 0}); }
    void RenderFrame() override { calls.push_back({"frame", nullptr, 0}); }
    void BeginFrame() override { calls.push_back({"begin", nullptr, 0}); }
    // Counts the indices that name no record of the cache's array.
    void DrawMaterialCache(LCacheMaterial* cache, L3DCamera*, L3DObject*) override
    {
        calls.push_back({"cache", cache, int32_t(cache->indexCount)});
        for (uint32_t i = 0; i < cache->indexCount; ++i)
            badIndices += cache->indices[i] >= cache->vertexCount;
    }

    // The material's polygons reach this renderer when drawn, their vertices' final colours
    // (red, green, blue, shade from the low byte) kept with them.
    static void Route(LMaterial* m)
    {
        m->drawRoutine1 = m->drawRoutine2 = [](LPolygon& p, L3DCamera& c) {
            auto* r = static_cast<RecordingRenderer*>(c.currentRenderer);
            r->calls.push_back({"polygon", &p, p.viewClass});
            for (int32_t i = 0; i < p.GetVertexCount(); ++i) {
                const uint8_t* k = p.GetVertex(i)->colour;
                r->colours.push_back({&p, uint32_t(k[0]) | uint32_t(k[1]) << 8 | uint32_t(k[2]) << 16 | uint32_t(k[3]) << 24});
            }
        };
    }
    int Count(const std::string& what) const
    {
        int n = 0;
        for (const Call& c : calls)
            n += c.what == what;
        return n;
    }
    int CountPolygon(const void* p) const
    {
        int n = 0;
        for (const Call& c : calls)
            n += c.what == "polygon" && c.subject == p;
        return n;
    }
    // The kinds of calls, runs of one kind shown once.
    std::vector<std::string> Sequence() const
    {
        std::vector<std::string> s;
        for (const Call& c : calls)
            if (s.empty() || s.back() != c.what)
                s.push_back(c.what);
        return s;
    }

    struct VertexColour {
        const void* polygon;
        uint32_t colour;
    };
    std::vector<Call> calls;
    std::vector<VertexColour> colours;  // every drawn polygon's vertices, in drawing order
    int badIndices = 0;
};

// A driver whose renderers record, kept in its list.
class RendererDriver : public RecordingDriver {
public:
    LRenderAPICLBK* CreateRenderer(L3DWorld* w) override
    {
        auto* r = new RecordingRenderer(w, this);
        AddRenderer(r);
        return r;
    }
};

struct RenderingWorld : RecordingWorld {
    RenderingWorld() : renderer(&world, &driver)
    {
        camera.SetViewSize(640, 480);
        camera.SetMaxVisibleDistance(2000);
        camera.currentRenderer = &renderer;
        RecordingRenderer::Route(world.GetDefaultMaterial());
    }
    RecordingRenderer renderer;
    L3DCamera camera;
};
