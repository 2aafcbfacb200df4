// The comparison scene of the hardware renderers' Wine tests: five quadrangles (flat, Gouraud,
// textured, keyed, translucent) drawn through a renderer's polygon kind and through the
// software renderer, and the pixel comparison with its tolerances near edges.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LMaterial.h"
#include "render/software/LPolygon_Software.h"
#include "tests/render/SoftwareFixture.h"

inline constexpr int kSceneW = 320, kSceneH = 240;

inline int Channel(uint32_t p, int i) { return int((p >> (8 * i)) & 0xFF); }
inline int Difference(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int i = 0; i < 3; ++i)
        d = std::max(d, std::abs(Channel(a, i) - Channel(b, i)));
    return d;
}

// An axis-aligned quadrangle of the scene: screen rectangle, depth, colour or texture.
struct Quad {
    float x0, y0, x1, y1;
    float depth;
    uint32_t flags;     // material flags
    uint32_t colour;    // red in the low byte
    uint8_t opacity;
    int texture;        // -1 none, 0 smooth, 1 keyed
    bool gouraud;
};

// Smooth textures: gradients without texel-sized detail; the keyed one has a key square of
// 8 x 8 texels in its middle.
inline uint32_t SmoothTexel(int x, int y) { return uint32_t(0x20 + x * 4) << 16 | uint32_t(0x40 + y * 3) << 8 | 0x90; }
inline uint32_t KeyedTexel(int x, int y)
{
    return (x >= 12 && x < 20 && y >= 12 && y < 20) ? 0xFF00FF : SmoothTexel(x, y);
}
inline constexpr int kTextureSize = 32;

// The same quadrangles as software and OpenGL polygons, with the same stored coordinates.
template <class PolygonKind>
struct ScenePolygon {
    ScenePolygon(const Quad& q, L3DObject* owner, LTexture* texture)
        : material(nullptr, "m", nullptr, q.colour, 0, nullptr), polygon(owner, 0, nullptr)
    {
        material.flags = q.flags;
        material.opacity = q.opacity;
        material.textures[0] = texture;
        const float xs[4] = {q.x0, q.x1, q.x1, q.x0}, ys[4] = {q.y0, q.y0, q.y1, q.y1};
        const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        // Linear in x and y, so that every triangulation of the quadrangle shades alike.
        const uint8_t shades[4] = {255, 200, 120, 175};
        for (int i = 0; i < 4; ++i) {
            points.push_back(std::make_unique<L3DPoint>());
            L3DPoint& p = *points.back();
            p.screenPos[0] = xs[i];
            p.screenPos[1] = ys[i];
            p.screenPos[2] = q.depth;
            p.screenPos[3] = 1.0f / q.depth;
            p.screenPos[4] = q.depth / 65536.0f;
            p.storedUV[0] = us[i];
            p.storedUV[1] = vs[i];
            p.colour[0] = p.colour[1] = p.colour[2] = q.gouraud ? shades[i] : 255;
            p.colour[3] = 255;
            polygon.AddPointRef(&p);
        }
        polygon.material = &material;
        polygon.SelectDrawRoutine();
    }
    ~ScenePolygon() { material.textures[0] = nullptr; }
    void Draw() { material.drawRoutine1(polygon, camera); }

    std::vector<std::unique_ptr<L3DPoint>> points;
    LMaterial material;
    PolygonKind polygon;
    L3DCamera camera;
};

struct Comparison {
    int interiorFailures = 0;
    int worstInterior = 0;
    int differing = 0;  // pixels differing by more than their tolerance
};

inline Comparison Compare(const std::vector<uint32_t>& hw, const std::vector<uint32_t>& sw, const std::vector<Quad>& scene)
{
    Comparison c;
    for (int y = 0; y < kSceneH; ++y)
        for (int x = 0; x < kSceneW; ++x) {
            const size_t i = size_t(y * kSceneW + x);
            int tolerance = 8;
            bool interior = true;
            for (const Quad& q : scene) {
                const bool inside = x >= q.x0 - 2 && x <= q.x1 + 2 && y >= q.y0 - 2 && y <= q.y1 + 2;
                if (!inside)
                    continue;
                if (q.texture >= 0)
                    tolerance = 24;
                // Within 2 pixels of an edge.
                if (x < q.x0 + 2 || x > q.x1 - 2 || y < q.y0 + 2 || y > q.y1 - 2)
                    interior = false;
                // The key square's border is an edge too, one filtered texel wide.
                if (q.texture == 1) {
                    const float tx = (q.x1 - q.x0) / kTextureSize, ty = (q.y1 - q.y0) / kTextureSize;
                    const float kx0 = q.x0 + 12 * tx, kx1 = q.x0 + 20 * tx, ky0 = q.y0 + 12 * ty, ky1 = q.y0 + 20 * ty;
                    const bool nearX = std::fabs(x - kx0) < tx + 2 || std::fabs(x - kx1) < tx + 2;
                    const bool nearY = std::fabs(y - ky0) < ty + 2 || std::fabs(y - ky1) < ty + 2;
                    if ((nearX && y > ky0 - ty - 2 && y < ky1 + ty + 2) || (nearY && x > kx0 - tx - 2 && x < kx1 + tx + 2))
                        interior = false;
                }
            }
            const int d = Difference(hw[i], sw[i]);
            if (d > tolerance) {
                ++c.differing;
                if (interior) {
                    ++c.interiorFailures;
                    c.worstInterior = std::max(c.worstInterior, d);
                }
            }
        }
    return c;
}

inline std::vector<Quad> ComparisonQuads()
{
    return {
        {10, 10, 90, 70, 1000, kMaterialFlat, 0x2080E0, 255, -1, false},
        {110, 10, 200, 70, 1200, kMaterialFlat, 0xFFFFFF, 255, -1, true},
        {220, 10, 310, 100, 1500, kMaterialMapped, 0xFFFFFF, 255, 0, false},
        {10, 100, 120, 200, 2000, kMaterialMapped, 0xFFFFFF, 255, 1, false},
        {140, 120, 300, 220, 1100, kMaterialFlat, 0x40C040, 128, -1, false},
    };
}

// The scene through the software renderer at 32 bits, as 0x00RRGGBB, top row first.
inline std::vector<uint32_t> SoftwareScenePixels(const std::vector<Quad>& scene, L3DObject& gouraud)
{
    std::vector<uint32_t> pixels(size_t(kSceneW * kSceneH));
    SoftwareTarget target(32, kSceneW, kSceneH);
    target.renderer.modeFlags = 0;
    TestTexture s(32, kTextureSize, kTextureSize, SmoothTexel), k(32, kTextureSize, kTextureSize, KeyedTexel);
    k.texture.SetTransparentColor(1, 0xFF00FF);
    LTexture* textures[2] = {&s.texture, &k.texture};
    for (const Quad& q : scene) {
        ScenePolygon<LPolygon_Software> p(q, q.gouraud ? &gouraud : nullptr, q.texture >= 0 ? textures[q.texture] : nullptr);
        p.Draw();
    }
    for (int y = 0; y < kSceneH; ++y)
        for (int x = 0; x < kSceneW; ++x)
            pixels[size_t(y * kSceneW + x)] = target.Get(x, y) & 0xFFFFFF;
    return pixels;
}
