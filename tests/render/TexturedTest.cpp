// Textured span fillers and sprite fillers, read back from small targets of every depth.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LSprite.h"
#include "render/software/RasterMath.h"
#include "render/software/SoftwareFillers.h"
#include "tests/render/SoftwareFixture.h"

namespace {

struct DepthCase {
    int depth, group;
    bool negativePitch;
};
constexpr DepthCase kDepths[] = {{32, 0, false}, {24, 1, false}, {16, 2, true}, {15, 3, false}, {8, 4, false}};

// The key colour of the tests, pure red (0x00BBGGRR), as a pixel of each depth.
uint32_t KeyPixel(int depth)
{
    switch (depth) {
    case 32: return 0xAAFF0000;  // the fourth byte differs from the key's
    case 24: return 0xFF0000;
    case 16: return 0xF800;
    case 15: return 0x7C00;
    default: return 0;
    }
}

// Distinct texels, (0, 0) the key.
template <int Depth>
uint32_t Texel(int x, int y)
{
    if (x == 0 && y == 0)
        return KeyPixel(Depth);
    const uint32_t r = uint32_t(40 + x * 50), g = uint32_t(30 + y * 60), b = uint32_t(200 - x * 20 - y * 10);
    switch (Depth) {
    case 32: return 0xAA000000 | (r << 16) | (g << 8) | b;
    case 24: return (r << 16) | (g << 8) | b;
    case 16: return raster::Format16::Pack(r, g, b);
    case 15: return raster::Format15::Pack(r, g, b);
    default: return uint32_t(1 + x + y * 4);
    }
}

uint32_t (*TexelOf(int depth))(int, int)
{
    switch (depth) {
    case 32: return Texel<32>;
    case 24: return Texel<24>;
    case 16: return Texel<16>;
    case 15: return Texel<15>;
    default: return Texel<8>;
    }
}

// (S x a + D x (255 - a)) >> 8 per channel, in the depth's format.
uint32_t Blend(int depth, uint32_t s, uint32_t d, uint32_t a)
{
    uint8_t sp[4], dp[4], out[4] = {};
    std::memcpy(sp, &s, 4);
    std::memcpy(dp, &d, 4);
    uint32_t sr, sg, sb, dr, dg, db;
    auto mix = [&](uint32_t x, uint32_t y) { return (x * a + y * (255 - a)) >> 8; };
    switch (depth) {
    case 16:
        raster::Format16::Widen(s, sr, sg, sb), raster::Format16::Widen(d, dr, dg, db);
        return raster::Format16::Pack(mix(sr, dr), mix(sg, dg), mix(sb, db));
    case 15:
        raster::Format15::Widen(s, sr, sg, sb), raster::Format15::Widen(d, dr, dg, db);
        return raster::Format15::Pack(mix(sr, dr), mix(sg, dg), mix(sb, db));
    default:
        for (int k = 0; k < 3; ++k)
            out[k] = uint8_t(mix(sp[k], dp[k]));
        out[3] = dp[3];
        uint32_t v;
        std::memcpy(&v, out, 4);
        return v;
    }
}

uint32_t Mask(int depth) { return depth == 32 ? 0xFFFFFFFF : depth == 24 ? 0xFFFFFF : depth == 8 ? 0xFF : 0xFFFF; }

// A 4 x 4 quad at the top left whose pixel (x, y) maps texel (x, y).
TestPolygon TexturedQuad(float w = 0.05f)
{
    return TestPolygon({{0, 0, w, 0, 0}, {4, 0, w, 4, 0}, {4, 4, w, 4, 4}, {0, 4, w, 0, 4}}, kMaterialMapped);
}

TEST(SoftwareTextured, EveryRoutinePaintsItsTexelsKeyAndOpacity)
{
    for (const DepthCase& d : kDepths) {
        for (int entry = kEntryTextured; entry <= kEntryWrapped + 3; ++entry) {
            SCOPED_TRACE(testing::Message() << d.depth << " bits, entry " << entry);
            const int kind = (entry - kEntryTextured) % 4;
            const bool alpha = (kind & 1) && d.depth != 8, key = kind & 2;
            SoftwareTarget t(d.depth, 16, 16, d.negativePitch);
            const uint32_t background = d.depth == 8 ? 0x33 : 0x55443322u & Mask(d.depth);
            t.Clear(background);
            TestTexture tex(d.depth, 4, 4, TexelOf(d.depth));
            TestPolygon p = TexturedQuad();
            p.material.textures[0] = &tex.texture;
            p.material.opacity = 128;
            tex.texture.keyColour = 0x0000FF;  // the key flag stays off
            tex.texture.keyPaletteIndex = 0;
            p.Draw(d.group, entry);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    const uint32_t texel = TexelOf(d.depth)(x, y) & Mask(d.depth);
                    uint32_t want = alpha ? Blend(d.depth, texel, background, 128) & Mask(d.depth) : texel;
                    // The opaque unlit 32-bit case copies the fourth byte, the keyed one keeps it.
                    if (d.depth == 32 && key && !alpha)
                        want = (texel & 0xFFFFFF) | (background & 0xFF000000);
                    if (key && x == 0 && y == 0)
                        want = background;
                    EXPECT_EQ(t.Get(x, y), want) << x << "," << y;
                }
            // The span ends before its right x: column 4 and row 4 are not painted.
            EXPECT_EQ(t.Get(4, 1), background);
            EXPECT_EQ(t.Get(1, 4), background);
            // A keyed texel still writes depth at 16 and 15 bits only.
            if (key) {
                EXPECT_EQ(t.Z(0, 0) != 0, d.depth == 16 || d.depth == 15);
            }
            EXPECT_TRUE(t.GuardsIntact());
            p.material.textures[0] = nullptr;
        }
    }
}

struct LightCase {
    const char* name;
    uint32_t ownerFlags;
    uint32_t features;
    uint8_t mean[4];  // red, green, blue, light
    uint32_t want;    // for the texel 0x00806040 at 32 bits
};

TEST(SoftwareTextured, LightingCombinesTexelAndShade)
{
    const LightCase cases[] = {
        {"unlit", 0, 8, {0, 0, 0, 0}, 0x806040},
        {"light 128 shows the texel", kObjLambert, 0, {200, 100, 50, 128}, 0x806040},
        {"light 0 shows the shade", kObjLambert, 0, {200, 100, 50, 0}, 0xC86432},
        // t = 1: (T + C x 127) >> 7.
        {"light 255 keeps 1/128", kObjLambert, 0, {200, 100, 50, 255}, ((0x80 + 200 * 127) >> 7) << 16 |
                                                                            ((0x60 + 100 * 127) >> 7) << 8 |
                                                                            ((0x40 + 50 * 127) >> 7)},
        {"modulate", kObjLambert, 8, {128, 255, 0, 0}, ((0x80 * 128) >> 8) << 16 | ((0x60 * 255) >> 8) << 8},
    };
    L3DWorld world;
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.name);
        SoftwareTarget t(32);
        t.renderer.features = c.features;
        TestTexture tex(32, 4, 4, [](int, int) { return 0x11806040u; });
        L3DObject owner("o", &world);
        owner.flags = c.ownerFlags;
        TestPolygon p = TexturedQuad();
        p.polygon.owner = &owner;
        std::memcpy(p.polygon.meanColour, c.mean, 4);
        p.material.textures[0] = &tex.texture;
        p.Draw(0, kEntryTextured);
        EXPECT_EQ(t.Get(2, 2) & 0xFFFFFF, c.want) << std::hex << t.Get(2, 2);
        p.material.textures[0] = nullptr;
        p.polygon.owner = nullptr;
    }
}

TEST(SoftwareTextured, DepthTieWrappingAndTheTextureEdge)
{
    SoftwareTarget t(16);
    TestTexture tex(16, 4, 4, Texel<16>);
    {
        // A tie paints and keeps the depth; a farther polygon does not.
        TestPolygon p = TexturedQuad();
        p.material.textures[0] = &tex.texture;
        t.Z(2, 1) = raster::DepthValue(0.05f);
        t.Z(3, 1) = raster::DepthValue(0.05f) + 1;
        p.Draw(2, kEntryTextured);
        EXPECT_EQ(t.Get(2, 1), Texel<16>(2, 1));
        EXPECT_EQ(t.Get(3, 1), 0u);
        p.material.textures[0] = nullptr;
    }
    {
        // Wrapped column -1 is the last column.
        t.Clear(0);
        TestPolygon p({{0, 0, 0.05f, -1, 0}, {4, 0, 0.05f, 3, 0}, {4, 4, 0.05f, 3, 4}, {0, 4, 0.05f, -1, 4}},
                      kMaterialMapped);
        p.material.textures[0] = &tex.texture;
        p.Draw(2, kEntryWrapped);
        EXPECT_EQ(t.Get(0, 2), Texel<16>(3, 2));
        EXPECT_EQ(t.Get(1, 2), Texel<16>(0, 2));
        p.material.textures[0] = nullptr;
    }
    {
        // Coordinates rounding to the width or height read the last column and row.
        t.Clear(0);
        TestPolygon p({{0, 0, 0.05f, 0.5f, 0.5f}, {4, 0, 0.05f, 4.5f, 0.5f}, {4, 4, 0.05f, 4.5f, 4.5f},
                       {0, 4, 0.05f, 0.5f, 4.5f}},
                      kMaterialMapped);
        p.material.textures[0] = &tex.texture;
        p.Draw(2, kEntryTextured);
        EXPECT_EQ(t.Get(3, 3), Texel<16>(3, 3));
        EXPECT_EQ(t.Get(1, 1), Texel<16>(2, 2));
        p.material.textures[0] = nullptr;
    }
}

// A four-corner sprite polygon over the pixels [x0, x1) x [y0, y1), mapping texels from (0, 0).
TestPolygon SpriteQuad(float x0, float y0, float x1, float y1, float scale = 1.0f)
{
    const float w = (x1 - x0) * scale, h = (y1 - y0) * scale;
    return TestPolygon({{x0, y0, 0.05f, 0, 0}, {x1, y0, 0.05f, w, 0}, {x1, y1, 0.05f, w, h}, {x0, y1, 0.05f, 0, h}},
                       0);
}

TEST(SoftwareSprites, MappedSpritesSkipKeysAndLieOverTheScene)
{
    for (const DepthCase& d : kDepths) {
        SCOPED_TRACE(d.depth);
        SoftwareTarget t(d.depth, 16, 16, d.negativePitch);
        // Geometry nearer than any sprite first: the sprite is drawn over it all the same.
        TestPolygon geometry({{0, 0, 0.9f}, {16, 0, 0.9f}, {16, 16, 0.9f}, {0, 16, 0.9f}}, kMaterialFlat, 0x00FF00);
        geometry.material.paletteIndex = 9;
        geometry.Draw(d.group, kEntryShaded);
        const uint32_t under = t.Get(1, 1);
        TestTexture tex(d.depth, 4, 4, TexelOf(d.depth));
        tex.texture.keyColour = 0x0000FF;
        TestPolygon s = SpriteQuad(0, 0, 4, 4);
        s.material.textures[0] = &tex.texture;
        FillScreenSprite(s.polygon, kSpriteTextured | kSpriteColourKey, d.depth);
        EXPECT_EQ(t.Get(0, 0), under);
        EXPECT_EQ(t.Get(1, 1), TexelOf(d.depth)(1, 1) & Mask(d.depth));
        // Unkeyed, the key texel is drawn.
        FillScreenSprite(s.polygon, kSpriteTextured, d.depth);
        EXPECT_EQ(t.Get(0, 0), KeyPixel(d.depth) & Mask(d.depth));
        s.material.textures[0] = nullptr;
        EXPECT_TRUE(t.GuardsIntact());
    }
}

TEST(SoftwareSprites, ThirtyTwoBitKeyIgnoresTheFourthByte)
{
    SoftwareTarget t(32);
    t.Clear(0x01020304);
    TestTexture tex(32, 4, 4, [](int x, int) { return x == 0 ? 0x00FF0000u : x == 1 ? 0x77FF0000u : 0x000000FFu; });
    tex.texture.keyColour = 0x0000FF;  // red
    TestPolygon s = SpriteQuad(0, 0, 4, 4);
    s.material.textures[0] = &tex.texture;
    FillScreenSprite(s.polygon, kSpriteTextured | kSpriteColourKey, 32);
    EXPECT_EQ(t.Get(0, 1), 0x01020304u);
    EXPECT_EQ(t.Get(1, 1), 0x01020304u);
    EXPECT_EQ(t.Get(2, 1), 0x000000FFu);
    s.material.textures[0] = nullptr;
}

TEST(SoftwareSprites, ColourFillsSpansAndScaledMaps)
{
    SoftwareTarget t(16);
    // A sprite of no width draws nothing.
    TestPolygon empty = SpriteQuad(5, 0, 5, 8);
    empty.material.SetColor(0xFFFFFF);
    FillScreenSprite(empty.polygon, kSpriteFilled, 16);
    EXPECT_EQ(t.CountOf(0), 256);
    // Opaque colour fill, and blended over it at opacity 128.
    TestPolygon fill = SpriteQuad(0, 0, 8, 8);
    fill.material.SetColor(0x0000FF);
    FillScreenSprite(fill.polygon, kSpriteFilled, 16);
    EXPECT_EQ(t.Get(7, 7), 0xF800u);
    EXPECT_EQ(t.Get(8, 7), 0u);
    fill.material.SetColor(0xFF0000);
    fill.material.opacity = 128;
    FillScreenSprite(fill.polygon, kSpriteFilled, 16);
    EXPECT_EQ(t.Get(3, 3), raster::Format16::Pack((0xF8 * 127) >> 8, 0, (0xFF * 128) >> 8));
    // At scale 2 the coordinates pass the texture's size and wrap inside it.
    TestTexture tex(16, 4, 4, Texel<16>);
    TestPolygon scaled = SpriteQuad(0, 8, 4, 12, 2.0f);
    scaled.material.textures[0] = &tex.texture;
    FillScreenSprite(scaled.polygon, kSpriteTextured, 16);
    EXPECT_EQ(t.Get(3, 11), Texel<16>(2, 2));
    scaled.material.textures[0] = nullptr;
    EXPECT_TRUE(t.GuardsIntact());
}

}  // namespace
