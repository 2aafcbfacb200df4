// The fixed scene of the renderer benchmarks: 640 x 480, 2,000 Gouraud-lit right triangles
// with legs of 19 pixels (about 180 pixels each, 1.17 times the screen: 20 % overdraw) at
// random places, depths, colours and texture places, textured from a 256 x 256 texture or not.
// The generator gives the texels first, then the triangles.
#pragma once

#include <memory>
#include <random>
#include <vector>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LTexture.h"
#include "render/software/LPolygon_Software.h"
#include "render/software/LRenderAPI_Software.h"

constexpr int kWidth = 640, kHeight = 480, kTriangles = 2000;

// The triangles of the scene as polygons of one kind, with their points and material.
template <class PolygonKind>
struct Triangles {
    Triangles(L3DObject* owner, LTexture* texture, std::mt19937& rng)
        : material(nullptr, "m", nullptr, 0xC0C0C0, 0, nullptr)
    {
        material.flags = texture ? kMaterialMapped : kMaterialFlat;
        material.textures[0] = texture;
        // Right triangles with legs of 19 pixels: 180 pixels each, 1.17 times the screen.
        std::uniform_real_distribution<float> x(0, kWidth - 20), y(0, kHeight - 20), w(0.002f, 0.05f), uv(0, 200);
        std::uniform_int_distribution<int> c(0, 255);
        for (int i = 0; i < kTriangles; ++i) {
            auto polygon = std::make_unique<PolygonKind>(owner, 0, nullptr);
            const float x0 = x(rng), y0 = y(rng), rhw = w(rng), u0 = uv(rng), v0 = uv(rng);
            const float corners[3][2] = {{0, 0}, {19, 0}, {0, 19}};
            for (const auto& k : corners) {
                points.push_back(std::make_unique<L3DPoint>());
                L3DPoint& p = *points.back();
                p.screenPos[0] = x0 + k[0];
                p.screenPos[1] = y0 + k[1];
                p.screenPos[2] = 1.0f / rhw;
                p.screenPos[3] = rhw;
                p.screenPos[4] = 1.0f / rhw / 65536.0f;
                for (int ch = 0; ch < 4; ++ch)
                    p.colour[ch] = uint8_t(c(rng));
                polygon->AddPointRef(&p);
            }
            polygon->material = &material;
            for (int v = 0; v < 3; ++v)
                polygon->SetUV(v, u0 + corners[v][0] * 2.5f, v0 + corners[v][1] * 2.5f);
            polygons.push_back(std::move(polygon));
        }
    }
    ~Triangles()
    {
        for (auto& p : polygons)
            p->material = nullptr, p->owner = nullptr;
        material.textures[0] = nullptr;
    }
    void Draw()
    {
        for (auto& p : polygons)
            material.drawRoutine1(*p, camera);
    }

    LMaterial material;
    L3DCamera camera;
    std::vector<std::unique_ptr<L3DPoint>> points;
    std::vector<std::unique_ptr<PolygonKind>> polygons;
};

inline std::vector<uint8_t> Texels(int bytes, std::mt19937& rng)
{
    std::vector<uint8_t> texels(size_t(256 * 256 * bytes));
    for (uint8_t& b : texels)
        b = uint8_t(rng());
    return texels;
}

// The scene drawn by the software renderer into memory at 8 to 32 bits.
struct SoftwareScene {
    explicit SoftwareScene(int depth, bool textured)
        : bytes((depth + 1) / 8), rng(7), target(size_t(kWidth * kHeight * bytes)), texels(Texels(bytes, rng)),
          renderer(nullptr, nullptr), owner("o", &world), texture(nullptr, "t", nullptr),
          triangles(&owner, textured ? &texture : nullptr, rng)
    {
        owner.flags |= kObjGouraud;
        texture.ownsPixels = 0;
        texture.pixels = texels.data();
        texture.width = texture.height = 256;
        texture.imagePitch = 256 * bytes;
        texture.bitsPerPixel = uint32_t(depth);
        renderer.depth = uint8_t(depth);
        renderer.width = kWidth;
        renderer.height = kHeight;
        renderer.SetPitch(kWidth * bytes);
        renderer.modeFlags = 16;
        renderer.features = 8;
        triangles.polygons.front()->ChooseDrawRoutine(DrawGroupOfDepth(depth));
    }
    ~SoftwareScene() { texture.pixels = nullptr; }

    void Frame()
    {
        renderer.PrepareZBuffer();
        LRenderAPI_Software* previous = renderer.BeginDrawing(target.data());
        triangles.Draw();
        renderer.EndDrawing(previous);
    }

    int bytes;
    std::mt19937 rng;
    std::vector<uint8_t> target, texels;
    L3DWorld world;
    LRenderAPI_Software renderer;
    L3DObject owner;
    LTexture texture;
    Triangles<LPolygon_Software> triangles;
};
