// Textured span fillers: one routine per depth, coordinate handling (inside the texture or
// wrapped), translucency and colour key, entries 3 to 10 of the draw-routine groups. Each
// routine paints every shading case with a pixel loop of its own, chosen once per polygon, and
// corrects perspective per painted pixel.
#include <cstdlib>

#include "engine3d/L3DObject.h"
#include "engine3d/LTexture.h"
#include "render/software/LPolygon_Software.h"
#include "render/software/RasterMath.h"
#include "render/software/SoftwareFillers.h"
#include "render/software/SpanLoop.h"
#include "render/software/TextureAccess.h"

using namespace raster;

namespace {

// The light formula compiled into a pixel loop. The Lambert cases use one light for the whole
// polygon and the Gouraud cases interpolate it along the span. Modulate scales the texel by the
// light colour, while Mix fades between texel and light colour by the light level.
enum class Shade { Unlit, LambertModulate, LambertMix, GouraudModulate, GouraudMix };

constexpr bool IsGouraud(Shade s) { return s == Shade::GouraudModulate || s == Shade::GouraudMix; }
constexpr bool IsMix(Shade s) { return s == Shade::LambertMix || s == Shade::GouraudMix; }

// The polygon's mean light, copied from meanColour. Just the Lambert cases read it, since the
// Gouraud cases take their light from the span's edges.
struct PolygonLight {
    uint32_t colour[3];
    uint32_t light;
};

// Paints count rows starting at row first. Each span starts from its left edge's values and adds
// constant steps per pixel, so the template flags decide everything that would otherwise be a test
// inside the pixel loop. The edge tables must already be filled by SetupTexturedEdges.
template <int Depth, bool Wrap, bool Alpha, bool Key, Shade S>
void PaintLines(const RasterView& view, const TextureAccess& tex, uint32_t key, const PolygonLight& lit,
                uint32_t opacity, int32_t first, int32_t count)
{
    using F = typename DepthTraits<Depth>::F;
    constexpr int B = DepthTraits<Depth>::kBytes;
    // 16 and 15 bits store the depth before the key test; the others only for painted texels.
    constexpr bool kDepthBeforeKey = Depth == 16 || Depth == 15;
    // The texel copied as it is: every unlit opaque case, except keyed ones at 32 bits, which
    // keep the target's fourth byte.
    constexpr bool kCopy = S == Shade::Unlit && !Alpha && (Depth != 32 || !Key);
    // The weights add up to 255 but the blend divides by 256, so results round down: at opacity
    // 255 a channel of 200 becomes 200 * 255 >> 8 = 199. The opacity must not exceed 255, or the
    // unsigned na wraps.
    const uint32_t a = opacity, na = 255 - opacity;
    ForEachSpan(view, view.r->edgesA.data(), view.r->edgesB.data(), first, count, [&](const SpanLine& s) {
        const ScanEdge& L = *s.left;
        const ScanEdge& R = *s.right;
        const float n = float(s.length);
        // uw, vw and w change linearly across the screen, which the texture coordinates themselves
        // do not under perspective. The steps divide by the whole span length, so the length must
        // not be zero.
        const float duw = (R.p.uw - L.p.uw) / n, dvw = (R.p.vw - L.p.vw) / n, dw = (R.w - L.w) / n;
        // The difference is taken in 64 bits so that two distant depths cannot overflow it. The
        // division truncates: from 100 to 107 over 4 pixels the step is 1, giving 100, 101, 102,
        // 103.
        const int32_t dz = int32_t((int64_t(R.z) - L.z) / s.length);
        float uw = L.p.uw, vw = L.p.vw, w = L.w;
        int32_t z = L.z;
        int32_t c[4] = {}, dc[4] = {};
        // The fourth value is the light level, which is interpolated like the three colour
        // channels and used by the Mix formula.
        if constexpr (IsGouraud(S)) {
            const int32_t l[4] = {L.red, L.green, L.blue, L.light}, r[4] = {R.red, R.green, R.blue, R.light};
            for (int k = 0; k < 4; ++k) {
                dc[k] = int32_t((int64_t(r[k]) - l[k]) / s.length);
                c[k] = l[k];
            }
        }
        // The edge values belong to the start of the span, so they are moved on by the skipped
        // pixels before painting at x0. With a skip of 10 and a dz of 3 the depth grows by 30.
        // Without this the texture, depth and light would shift along the row.
        if (s.skip) {
            const float f = float(s.skip);
            uw += duw * f, vw += dvw * f, w += dw * f;
            z = int32_t(z + int64_t(s.skip) * dz);
            for (int k = 0; k < 4; ++k)
                c[k] = int32_t(c[k] + int64_t(s.skip) * dc[k]);
        }
        uint8_t* row = view.Row(s.y);
        int32_t* zrow = view.ZRow(s.y);
        for (int32_t x = s.x0; x < s.x1; ++x) {
            // Larger depths win, and an equal depth passes too, so of two polygons at the same
            // depth the one drawn later is seen.
            if (zrow[x] <= z) {
                // Undoes the perspective: uw 0.5 and w 0.25 give rr 4 and the coordinate 2.0. The
                // division is made after the depth test, so hidden pixels do not pay for it.
                const float rr = 1.0f / w;
                int32_t col, line;
                if constexpr (Wrap) {
                    // The mask wraps correctly just for sizes that are powers of two. At width 64
                    // the mask is 63, so column 70 becomes 6 and column -1 becomes 63.
                    col = WrappedTexelIndex(rr * uw) & tex.maskX;
                    line = WrappedTexelIndex(rr * vw) & tex.maskY;
                } else {
                    // Here the masks serve as the last valid column and row. Coordinates slightly
                    // past the border, as rounding can produce, stay on the edge texel, and the
                    // size need not be a power of two.
                    col = ClampIndex(TexelIndex(rr * uw), tex.maskX);
                    line = ClampIndex(TexelIndex(rr * vw), tex.maskY);
                }
                const uint8_t* t = tex.Texel(col, line, B);
                bool paint = true;
                // A keyed texel leaves the colour alone but still claims the depth, so farther
                // polygons drawn later stay hidden behind the hole.
                if constexpr (Key && kDepthBeforeKey) {
                    zrow[x] = z;
                    paint = !F::IsKey(t, key);
                } else if constexpr (Key) {
                    // A keyed texel leaves the depth alone as well, so farther polygons drawn
                    // later still show through the hole.
                    paint = !F::IsKey(t, key);
                    if (paint)
                        zrow[x] = z;
                } else {
                    zrow[x] = z;
                }
                if (paint) {
                    uint8_t* px = row + ptrdiff_t(x) * B;
                    // Raw bytes are copied without unpacking the channels. At 8 bits they are
                    // palette indices, on which colour arithmetic would have no meaning.
                    if constexpr (kCopy || Depth == 8) {
                        CopyPixel<B>(px, t);
                    } else {
                        uint32_t T[3];
                        F::Load(t, T[0], T[1], T[2]);
                        if constexpr (S != Shade::Unlit) {
                            uint32_t C[3], lv;
                            if constexpr (IsGouraud(S)) {
                                // The interpolated light is 16.16 fixed point: 0x00804000 gives
                                // the whole part 0x80, or 128. The mask keeps it to eight bits.
                                for (int k = 0; k < 3; ++k)
                                    C[k] = uint32_t(c[k] >> 16) & 0xFF;
                                lv = uint32_t(c[3] >> 16) & 0xFF;
                            } else {
                                C[0] = lit.colour[0], C[1] = lit.colour[1], C[2] = lit.colour[2];
                                lv = lit.light;
                            }
                            if constexpr (IsMix(S)) {
                                // Level 128 gives the texel its full weight of 128, and the weight
                                // falls towards either end of the range. At level 64 the weight is
                                // 64, so texel 100 and light colour 200 give (6400 + 12800) >> 7 =
                                // 150. At level 0 just the light colour remains.
                                const uint32_t tl = 128 - uint32_t(std::abs(int32_t(lv) - 128));
                                for (int k = 0; k < 3; ++k)
                                    T[k] = (T[k] * tl + C[k] * (128 - tl)) >> 7;
                            } else {
                                // Light can only darken here: texel 200 under light 128 gives 100,
                                // and under light 255 it gives 199.
                                for (int k = 0; k < 3; ++k)
                                    T[k] = (T[k] * C[k]) >> 8;
                            }
                        }
                        // Blends with what the target holds now, so the result depends on the
                        // drawing order. Texel 200 over 100 at opacity 128 gives (200 * 128 + 100
                        // * 127) >> 8 = 149.
                        if constexpr (Alpha) {
                            uint32_t D[3];
                            F::Load(px, D[0], D[1], D[2]);
                            for (int k = 0; k < 3; ++k)
                                T[k] = (T[k] * a + D[k] * na) >> 8;
                        }
                        F::Store(px, T[0], T[1], T[2]);
                    }
                }
            }
            // The steps are taken for hidden and keyed pixels too; skipping them would make the
            // values lag behind x.
            uw += duw, vw += dvw, w += dw;
            z += dz;
            if constexpr (IsGouraud(S))
                c[0] += dc[0], c[1] += dc[1], c[2] += dc[2], c[3] += dc[3];
        }
    });
}

// Sets up the edges, checks target and texture, then picks the one PaintLines instance that fits
// the owner's flags and the renderer's light mode. If any check fails, the fill is left out but a
// wire-frame outline is still drawn.
template <int Depth, bool Wrap, bool Alpha, bool Key>
void DrawTextured(LPolygon& p, L3DCamera& camera)
{
    using F = typename DepthTraits<Depth>::F;
    constexpr int B = DepthTraits<Depth>::kBytes;
    // At 16 and 15 bits an owner with clones is drawn opaque.
    if constexpr (Alpha && (Depth == 16 || Depth == 15)) {
        if (p.owner && p.owner->cloneCount > 0)
            return DrawTextured<Depth, Wrap, false, Key>(p, camera);
    }
    if (!p.material)
        return;
    int32_t first = 0;
    const int32_t count = LPolygon_Software::SetupTexturedEdges(p, &first);
    const LTexture* t = p.material->textures[0];
    RasterView view;
    TextureAccess tex;
    // The texture must have the target's pixel size, because texels are never converted between
    // sizes. The view is begun only when there are rows to paint.
    if (count > 0 && view.Begin(true) && tex.Begin(t, B)) {
        if (t->IsEnvironmentMapped())
            p.ComputeEnvironmentUV();
        uint32_t key = 0;
        // F::IsKey compares raw texels, so the key is prepared in the texel's own form: a palette
        // index at 8 bits, otherwise the key colour converted by F::Key.
        if constexpr (Depth == 8)
            key = t->keyPaletteIndex;
        else
            key = F::Key(t->keyColour);
        // A polygon without an owner has no flags and is therefore painted unlit.
        const uint32_t flags = p.owner ? p.owner->flags : 0;
        const bool modulate = (view.r->features & 8) != 0;
        const PolygonLight lit{{p.meanColour[0], p.meanColour[1], p.meanColour[2]}, p.meanColour[3]};
        const uint32_t a = p.material->opacity;
        if constexpr (Depth == 8) {
            // Light and opacity are ignored for palette indices, so one loop serves every 8-bit
            // case.
            PaintLines<8, Wrap, false, Key, Shade::Unlit>(view, tex, key, lit, a, first, count);
        } else if (flags & kObjGouraud) {
            // Gouraud is tested first and wins when the owner has both flags.
            if (modulate)
                PaintLines<Depth, Wrap, Alpha, Key, Shade::GouraudModulate>(view, tex, key, lit, a, first, count);
            else
                PaintLines<Depth, Wrap, Alpha, Key, Shade::GouraudMix>(view, tex, key, lit, a, first, count);
        } else if (flags & kObjLambert) {
            if (modulate)
                PaintLines<Depth, Wrap, Alpha, Key, Shade::LambertModulate>(view, tex, key, lit, a, first, count);
            else
                PaintLines<Depth, Wrap, Alpha, Key, Shade::LambertMix>(view, tex, key, lit, a, first, count);
        } else {
            PaintLines<Depth, Wrap, Alpha, Key, Shade::Unlit>(view, tex, key, lit, a, first, count);
        }
    }
    // Comes after the fill so that the fill cannot paint over the outline.
    if (p.material->flags & kMaterialWireFrame)
        DrawOutlineOfDepth(p, Depth);
}

// The routines by name: depth, then inside or Wrap, Alpha (material opacity) and Key.
constexpr LDrawRoutine DrawTextured32 = DrawTextured<32, false, false, false>;
constexpr LDrawRoutine DrawTextured32Alpha = DrawTextured<32, false, true, false>;
constexpr LDrawRoutine DrawTextured32Key = DrawTextured<32, false, false, true>;
constexpr LDrawRoutine DrawTextured32AlphaKey = DrawTextured<32, false, true, true>;
constexpr LDrawRoutine DrawTextured32Wrap = DrawTextured<32, true, false, false>;
constexpr LDrawRoutine DrawTextured32WrapAlpha = DrawTextured<32, true, true, false>;
constexpr LDrawRoutine DrawTextured32WrapKey = DrawTextured<32, true, false, true>;
constexpr LDrawRoutine DrawTextured32WrapAlphaKey = DrawTextured<32, true, true, true>;
constexpr LDrawRoutine DrawTextured24 = DrawTextured<24, false, false, false>;
constexpr LDrawRoutine DrawTextured24Alpha = DrawTextured<24, false, true, false>;
constexpr LDrawRoutine DrawTextured24Key = DrawTextured<24, false, false, true>;
constexpr LDrawRoutine DrawTextured24AlphaKey = DrawTextured<24, false, true, true>;
constexpr LDrawRoutine DrawTextured24Wrap = DrawTextured<24, true, false, false>;
constexpr LDrawRoutine DrawTextured24WrapAlpha = DrawTextured<24, true, true, false>;
constexpr LDrawRoutine DrawTextured24WrapKey = DrawTextured<24, true, false, true>;
constexpr LDrawRoutine DrawTextured24WrapAlphaKey = DrawTextured<24, true, true, true>;
constexpr LDrawRoutine DrawTextured16 = DrawTextured<16, false, false, false>;
constexpr LDrawRoutine DrawTextured16Alpha = DrawTextured<16, false, true, false>;
constexpr LDrawRoutine DrawTextured16Key = DrawTextured<16, false, false, true>;
constexpr LDrawRoutine DrawTextured16AlphaKey = DrawTextured<16, false, true, true>;
constexpr LDrawRoutine DrawTextured16Wrap = DrawTextured<16, true, false, false>;
constexpr LDrawRoutine DrawTextured16WrapAlpha = DrawTextured<16, true, true, false>;
constexpr LDrawRoutine DrawTextured16WrapKey = DrawTextured<16, true, false, true>;
constexpr LDrawRoutine DrawTextured16WrapAlphaKey = DrawTextured<16, true, true, true>;
constexpr LDrawRoutine DrawTextured15 = DrawTextured<15, false, false, false>;
constexpr LDrawRoutine DrawTextured15Alpha = DrawTextured<15, false, true, false>;
constexpr LDrawRoutine DrawTextured15Key = DrawTextured<15, false, false, true>;
constexpr LDrawRoutine DrawTextured15AlphaKey = DrawTextured<15, false, true, true>;
constexpr LDrawRoutine DrawTextured15Wrap = DrawTextured<15, true, false, false>;
constexpr LDrawRoutine DrawTextured15WrapAlpha = DrawTextured<15, true, true, false>;
constexpr LDrawRoutine DrawTextured15WrapKey = DrawTextured<15, true, false, true>;
constexpr LDrawRoutine DrawTextured15WrapAlphaKey = DrawTextured<15, true, true, true>;
// The table lists each 8-bit routine twice in a row, so a translucent polygon gets the opaque
// routine with the same wrap and key choice.
constexpr LDrawRoutine DrawTextured8 = DrawTextured<8, false, false, false>;
constexpr LDrawRoutine DrawTextured8Key = DrawTextured<8, false, false, true>;
constexpr LDrawRoutine DrawTextured8Wrap = DrawTextured<8, true, false, false>;
constexpr LDrawRoutine DrawTextured8WrapKey = DrawTextured<8, true, false, true>;

}  // namespace

// Entries 3 to 10 of the groups 32, 24, 16, 15 and 8 bits; 8 bits has no translucent routines.
const LDrawRoutine kTexturedRoutines[5][8] = {
    {DrawTextured32, DrawTextured32Alpha, DrawTextured32Key, DrawTextured32AlphaKey, DrawTextured32Wrap,
     DrawTextured32WrapAlpha, DrawTextured32WrapKey, DrawTextured32WrapAlphaKey},
    {DrawTextured24, DrawTextured24Alpha, DrawTextured24Key, DrawTextured24AlphaKey, DrawTextured24Wrap,
     DrawTextured24WrapAlpha, DrawTextured24WrapKey, DrawTextured24WrapAlphaKey},
    {DrawTextured16, DrawTextured16Alpha, DrawTextured16Key, DrawTextured16AlphaKey, DrawTextured16Wrap,
     DrawTextured16WrapAlpha, DrawTextured16WrapKey, DrawTextured16WrapAlphaKey},
    {DrawTextured15, DrawTextured15Alpha, DrawTextured15Key, DrawTextured15AlphaKey, DrawTextured15Wrap,
     DrawTextured15WrapAlpha, DrawTextured15WrapKey, DrawTextured15WrapAlphaKey},
    {DrawTextured8, DrawTextured8, DrawTextured8Key, DrawTextured8Key, DrawTextured8Wrap, DrawTextured8Wrap,
     DrawTextured8WrapKey, DrawTextured8WrapKey},
};
