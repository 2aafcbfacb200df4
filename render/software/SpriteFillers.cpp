// Screen-sprite fillers: colour fills and affine texture maps, opaque or blended with the
// material opacity, keyed or not, without a depth test or write and without lighting, so that
// sprites lie over the scene in their drawing order.
#include <algorithm>

#include "engine3d/L3DObject.h"
#include "engine3d/LSprite.h"
#include "engine3d/LTexture.h"
#include "render/software/LPolygon_Software.h"
#include "render/software/RasterMath.h"
#include "render/software/SoftwareFillers.h"
#include "render/software/SpanLoop.h"
#include "render/software/TextureAccess.h"

using namespace raster;

namespace {

// The opacity a blended sprite routine uses: 255 for an owner with clones.
uint32_t SpriteOpacity(const LPolygon& p)
{
    // Even 255 goes through the blend's shift by 8, which divides by 256: a channel of 200 becomes
    // 200 * 255 >> 8 = 199.
    return p.owner && p.owner->cloneCount > 0 ? 255 : p.material->opacity;
}

// Fills the lines between the two ends that the set-up leaves in the current renderer's spanStartX
// and spanEndX, so the set-up must run before the arrays are read.
template <int Depth, bool Blend>
void FillSprite(LPolygon& p)
{
    using F = typename DepthTraits<Depth>::F;
    constexpr int B = DepthTraits<Depth>::kBytes;
    int32_t first = 0;
    const int32_t count = LPolygon_Software::SetupSpriteSpans(p, &first);
    RasterView view;
    if (count <= 0 || !view.Begin(false))
        return;
    const LMaterial& m = *p.material;
    // At 8 bits the pixel is the palette index, because PackColour has no 8-bit form.
    const uint32_t pixel = Depth == 8 ? m.paletteIndex : PackColour(Depth, m.red, m.green, m.blue);
    // The weights add up to 255, so a blended channel is at most 255 * 255 >> 8 = 254 and cannot
    // overflow its byte.
    const uint32_t a = Blend ? SpriteOpacity(p) : 255, na = 255 - a;
    const uint32_t cr = m.red & 0xFF, cg = m.green & 0xFF, cb = m.blue & 0xFF;
    // Only the lower end is cut here; first indexes the span arrays as it comes, so the set-up
    // must give 0 or more.
    const int32_t end = std::min(first + count, view.height);
    for (int32_t y = first; y < end; ++y) {
        int32_t x0 = view.r->spanStartX[size_t(y)], x1 = view.r->spanEndX[size_t(y)];
        // The two ends may come in either order.
        if (x1 < x0)
            std::swap(x0, x1);
        x0 = std::max(x0, 0);
        // The right end is excluded: -5 to 3 draws pixels 0, 1 and 2. A span wholly outside leaves
        // x0 at or beyond x1, and the loop does not run.
        x1 = std::min(x1, view.width);
        uint8_t* px = view.Row(y) + ptrdiff_t(x0) * B;
        for (int32_t x = x0; x < x1; ++x, px += B) {
            if constexpr (Blend) {
                uint32_t r, g, b;
                F::Load(px, r, g, b);
                // With opacity 128, colour 200 over 100 gives (100 * 127 + 200 * 128) >> 8 = 149.
                F::Store(px, (r * na + cr * a) >> 8, (g * na + cg * a) >> 8, (b * na + cb * a) >> 8);
            } else if constexpr (Depth == 24) {
                F::Store(px, cr, cg, cb);
            } else {
                // At 32 bits this also writes the fourth byte as 0, whereas the blend's Store
                // leaves that byte alone.
                PutPixel<B>(px, pixel);
            }
        }
    }
}

// Maps the first texture across the sprite: the set-up fills the renderer's edge records,
// ForEachSpan orders and cuts each line, and the texel coordinates advance in 16.16 steps. Texels
// are copied or blended without conversion, so they must be in the target's pixel format.
template <int Depth, bool Blend, bool Key>
void MapSprite(LPolygon& p)
{
    using F = typename DepthTraits<Depth>::F;
    constexpr int B = DepthTraits<Depth>::kBytes;
    TextureAccess tex;
    const LTexture* t = p.material->textures[0];
    if (!tex.Begin(t, B))
        return;
    int32_t first = 0;
    const int32_t count = LPolygon_Software::SetupAffineEdges(p, &first);
    RasterView view;
    if (count <= 0 || !view.Begin(false))
        return;
    uint32_t key = 0;
    // At 8 bits index 0 is the key, whatever keyColour holds. The other depths pack keyColour like
    // a texel: 0xFF00FF becomes 0xF81F at 16 bits and 0x7C1F at 15.
    if constexpr (Depth == 8)
        key = 0;
    else if constexpr (Depth == 16 || Depth == 15)
        key = F::Key(t->keyColour);
    else
        key = Format32::Key(t->keyColour);
    const uint32_t a = Blend ? SpriteOpacity(p) : 255, na = 255 - a;
    ForEachSpan(view, view.r->edgesA.data(), view.r->edgesB.data(), first, count, [&](const SpanLine& s) {
        // The start is moved past the pixels cut at the left: with x at -4 and du 0x8000, u begins
        // 2 texels further on. ForEachSpan passes only lengths above 0, so the division is
        // defined.
        const AffineSpan span(s);
        int32_t u = span.u, v = span.v;
        const int32_t du = span.du, dv = span.dv;
        uint8_t* px = view.Row(s.y) + ptrdiff_t(s.x0) * B;
        // The steps belong in the loop header: a keyed texel leaves the body by continue, and u, v
        // and px must still advance.
        for (int32_t x = s.x0; x < s.x1; ++x, px += B, u += du, v += dv) {
            // Scaled above 1.0 a sprite's coordinates pass its size: they wrap with the masks.
            const uint8_t* texel = tex.Texel((u >> 16) & tex.maskX, (v >> 16) & tex.maskY, B);
            if constexpr (Key) {
                if (F::IsKey(texel, key))
                    continue;
            }
            // Format8 has no Load or Store, so 8 bits must take the copy even when Blend is set.
            if constexpr (Blend && Depth != 8) {
                uint32_t T[3], D[3];
                F::Load(texel, T[0], T[1], T[2]);
                F::Load(px, D[0], D[1], D[2]);
                F::Store(px, (T[0] * a + D[0] * na) >> 8, (T[1] * a + D[1] * na) >> 8, (T[2] * a + D[2] * na) >> 8);
            } else {
                CopyPixel<B>(px, texel);
            }
        }
    });
}

// The routines by name (the 16-bit opaque ones take the depth, 15 or 16).
void FillSprite8(LPolygon& p) { FillSprite<8, false>(p); }
void FillSprite16(LPolygon& p, int32_t depth) { depth == 15 ? FillSprite<15, false>(p) : FillSprite<16, false>(p); }
void FillSprite24(LPolygon& p) { FillSprite<24, false>(p); }
void FillSprite32(LPolygon& p) { FillSprite<32, false>(p); }
void FillSpriteBlend15(LPolygon& p) { FillSprite<15, true>(p); }
void FillSpriteBlend16(LPolygon& p) { FillSprite<16, true>(p); }
void FillSpriteBlend32(LPolygon& p)
{
    // The opaque fill writes the exact colour, without the blend's rounding. The 15 and 16-bit
    // fills have no such shortcut and blend with 255.
    if (p.owner && p.owner->cloneCount > 0)
        return FillSprite32(p);
    FillSprite<32, true>(p);
}

template <bool Key>
void MapSpriteOfDepth(LPolygon& p, int32_t depth, bool blend)
{
    // 8 bits never blend; 24 and 32 bits draw an owner with clones opaque.
    if (blend && (depth == 24 || depth == 32) && p.owner && p.owner->cloneCount > 0)
        blend = false;
    // Turns the run-time depth and blend choice into template arguments, so that the pixel loops
    // need not test them.
    switch (depth) {
    case 8: return MapSprite<8, false, Key>(p);
    case 15: return blend ? MapSprite<15, true, Key>(p) : MapSprite<15, false, Key>(p);
    case 16: return blend ? MapSprite<16, true, Key>(p) : MapSprite<16, false, Key>(p);
    case 24: return blend ? MapSprite<24, true, Key>(p) : MapSprite<24, false, Key>(p);
    case 32: return blend ? MapSprite<32, true, Key>(p) : MapSprite<32, false, Key>(p);
    default: return;
    }
}

}  // namespace

void FillScreenSprite(LPolygon& p, uint32_t mode, int32_t depth)
{
    if (!p.material)
        return;
    // Opacity 255 counts as opaque; anything lower asks for a blend where the depth has one.
    const bool translucent = p.material->opacity < 255;
    // Texture is tested first, so it wins when both bits are set.
    if (mode & kSpriteTextured) {
        if (mode & kSpriteColourKey)
            MapSpriteOfDepth<true>(p, depth, translucent);
        else
            MapSpriteOfDepth<false>(p, depth, translucent);
    } else if (mode & kSpriteFilled) {
        switch (depth) {
        case 8: FillSprite8(p); break;
        case 15: translucent ? FillSpriteBlend15(p) : FillSprite16(p, 15); break;
        case 16: translucent ? FillSpriteBlend16(p) : FillSprite16(p, 16); break;
        // A 24-bit colour fill is opaque at any opacity.
        case 24: FillSprite24(p); break;
        case 32: translucent ? FillSpriteBlend32(p) : FillSprite32(p); break;
        // Leaves before the outline step, as does a mode with neither bit.
        default: return;
        }
    } else {
        return;
    }
    // Drawn last, so that the outline lies over the fill.
    if (p.material->flags & kMaterialWireFrame)
        DrawOutlineOfDepth(p, depth);
}
