// Outline and untextured fillers of every depth, and the background quads: entries 0 to 2 of
// the draw-routine groups.
#include <cstdlib>

#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "render/software/LPolygon_Software.h"
#include "render/software/RasterMath.h"
#include "render/software/SoftwareFillers.h"
#include "render/software/SpanLoop.h"
#include "render/software/TextureAccess.h"

using namespace raster;

namespace {

// At 8 bits the pixel is the palette index itself and the material's red, green and blue are not
// used.
uint32_t MaterialPixel(const LMaterial& m, int depth)
{
    return depth == 8 ? m.paletteIndex : PackColour(depth, m.red, m.green, m.blue);
}

// The outline colour: white (index 255) over a filled or mapped material, else its colour.
uint32_t OutlinePixel(const LMaterial& m, int depth)
{
    if (m.flags & (kMaterialFlat | kMaterialMapped))
        return depth == 8 ? 255 : PackColour(depth, 255, 255, 255);
    return MaterialPixel(m, depth);
}

// End points are clamped into the target; the depth test is strict.
template <int Bytes>
void DrawLine(const RasterView& view, int32_t x0, int32_t y0, float d0, int32_t x1, int32_t y1, float d1,
              uint32_t pixel)
{
    // W and H are the last valid column and row: at width 640 an x of 700 becomes 639. Each
    // coordinate is clamped by itself.
    const int32_t W = view.width - 1, H = view.height - 1;
    x0 = ClampIndex(x0, W), x1 = ClampIndex(x1, W);
    y0 = ClampIndex(y0, H), y1 = ClampIndex(y1, H);
    const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    // A single point draws nothing; tested before the division by the major length.
    if (dx == 0 && dy == 0)
        return;
    const int32_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    // A line of equal width and height takes the y-major branch, so major is the larger length in
    // both cases and, after the return above, at least 1.
    const bool xMajor = dx > dy;
    const int32_t major = xMajor ? dx : dy;
    int32_t z = TruncToInt(d0 * kDepthScale);
    // The depth changes by a whole step per pixel, truncated towards zero, so it may end slightly
    // short of the end point's depth.
    const int32_t zStep = TruncToInt(d1 * kDepthScale - d0 * kDepthScale) / major;
    int32_t err = 0, x = x0, y = y0;
    for (int32_t i = 0; i <= major; ++i) {
        // The x-major rule ends a row short of the end point: its last pixel is put there.
        if (xMajor && i == major)
            y = y1;
        if (x < 0 || x > W || y < 0 || y > H)
            break;
        // An equal depth keeps the pixel already there, unlike the fillers, which overwrite it.
        int32_t& stored = view.ZRow(y)[x];
        if (stored < z) {
            stored = z;
            PutPixel<Bytes>(view.Row(y) + ptrdiff_t(x) * Bytes, pixel);
        }
        if (xMajor) {
            err += dy;
            if (err > dx) {
                err -= dx;
                y += sy;
            }
            x += sx;
        } else {
            err += dx;
            if (err > 0) {
                err -= dy;
                x += sx;
            }
            y += sy;
        }
        z += zStep;
    }
}

// Draws the polygon as a closed ring of lines in one colour. It sets up its own view and needs no
// edge tables, so it can follow any filler. The vertex pointers in use must not be null.
template <int Depth>
void Outline(LPolygon& p)
{
    constexpr int B = DepthTraits<Depth>::kBytes;
    RasterView view;
    // The stored count is limited to the vertices really held, so the loop cannot read past the
    // array.
    const int32_t n = std::min<int32_t>(p.vertexCount, int32_t(p.vertices.size()));
    if (!p.material || n < 1 || !view.Begin(true))
        return;
    const uint32_t pixel = OutlinePixel(*p.material, Depth);
    L3DPoint* const* v = p.vertices.data();
    auto line = [&](const L3DPoint& a, const L3DPoint& b) {
        DrawLine<B>(view, TruncToInt(a.screenPos[0]), TruncToInt(a.screenPos[1]), a.screenPos[3],
                    TruncToInt(b.screenPos[0]), TruncToInt(b.screenPos[1]), b.screenPos[3], pixel);
    };
    for (int32_t i = 1; i < n; ++i)
        line(*v[i - 1], *v[i]);
    // Closes the ring. With a single vertex this line runs from the point to itself and draws
    // nothing.
    line(*v[n - 1], *v[0]);
}

// Gives Outline the signature of the draw-routine table; the camera is not needed.
template <int Depth>
void DrawOutline(LPolygon& p, L3DCamera&)
{
    Outline<Depth>(p);
}

// The fillers call this last and even when nothing was filled, so a null material has to be tested
// here again.
void OutlineIfWireFrame(LPolygon& p, int32_t depth)
{
    if (p.material && (p.material->flags & kMaterialWireFrame))
        DrawOutlineOfDepth(p, depth);
}

// The flat colour with the polygon's mean light.
void FlatColour(const LPolygon& p, bool modulate, uint32_t out[3])
{
    // The caller must have checked the material. FillShaded does so by setting its row count to 0
    // when there is none.
    const LMaterial& m = *p.material;
    const uint32_t M[3] = {m.red & 0xFF, m.green & 0xFF, m.blue & 0xFF};
    const uint32_t flags = p.owner ? p.owner->flags : 0;
    for (int k = 0; k < 3; ++k) {
        if (!(flags & (kObjGouraud | kObjLambert))) {
            out[k] = M[k];
        } else if (modulate) {
            // Light 128 on a material channel of 200 gives 128 * 200 >> 8 = 100.
            out[k] = (p.meanColour[k] * M[k]) >> 8;
        } else {
            // d is the weight of the light colour: 0 at level 128, which leaves the material
            // colour unchanged, and 128 at level 0, which leaves the light colour alone. At level
            // 64, light 200 and material 100 give (12800 + 6400) >> 7 = 150.
            const uint32_t d = uint32_t(std::abs(int32_t(p.meanColour[3]) - 128));
            out[k] = (p.meanColour[k] * d + M[k] * (128 - d)) >> 7;
        }
    }
}

// Fills with one flat colour or, for a Gouraud owner, with the colours interpolated between the
// edges. Unlike the textured routines it makes these choices at run time, and just the depth and
// the blending are compiled in.
template <int Depth, bool Blend>
void FillShaded(LPolygon& p, L3DCamera& camera)
{
    using F = typename DepthTraits<Depth>::F;
    constexpr int B = DepthTraits<Depth>::kBytes;
    // At 16 bits an owner with clones is drawn opaque.
    if constexpr (Blend && Depth == 16) {
        if (p.owner && p.owner->cloneCount > 0)
            return FillShaded<16, false>(p, camera);
    }
    int32_t first = 0;
    const int32_t count = p.material ? LPolygon_Software::SetupShadedEdges(p, &first) : 0;
    RasterView view;
    if (count > 0 && view.Begin(true)) {
        const bool gouraud = p.owner && (p.owner->flags & kObjGouraud);
        uint32_t flat[3];
        FlatColour(p, (view.r->features & 8) != 0, flat);
        // Packed once per polygon; the opaque flat case then writes the ready pixel without
        // converting channels each time.
        const uint32_t flatPixel = PackColour(Depth, flat[0], flat[1], flat[2]);
        const uint32_t a = p.material->opacity, na = 255 - a;
        ForEachSpan(view, view.r->edgesA.data(), view.r->edgesB.data(), first, count, [&](const SpanLine& s) {
            const ScanEdge& L = *s.left;
            const ScanEdge& R = *s.right;
            const int32_t dz = int32_t((int64_t(R.z) - L.z) / s.length);
            // Starts at the first painted pixel by adding the steps of the skipped ones; the
            // 64-bit product keeps a long skip from overflowing.
            int32_t z = int32_t(L.z + int64_t(s.skip) * dz);
            int32_t dc[3] = {0, 0, 0}, c[3] = {0, 0, 0};
            if (gouraud) {
                const int32_t l[3] = {L.red, L.green, L.blue}, r[3] = {R.red, R.green, R.blue};
                for (int k = 0; k < 3; ++k) {
                    dc[k] = int32_t((int64_t(r[k]) - l[k]) / s.length);
                    c[k] = int32_t(l[k] + int64_t(s.skip) * dc[k]);
                }
            }
            uint8_t* row = view.Row(s.y);
            int32_t* zrow = view.ZRow(s.y);
            for (int32_t x = s.x0; x < s.x1; ++x) {
                if (zrow[x] <= z) {
                    // The depth is stored for blended pixels too, so farther polygons drawn after
                    // a translucent one do not show through it. Translucent polygons therefore
                    // need drawing from back to front.
                    zrow[x] = z;
                    uint8_t* px = row + ptrdiff_t(x) * B;
                    uint32_t nr = flat[0], ng = flat[1], nb = flat[2];
                    // Gouraud takes its colour from the edges alone and the flat colour is not
                    // mixed in.
                    if (gouraud)
                        nr = uint32_t(c[0] >> 16) & 0xFF, ng = uint32_t(c[1] >> 16) & 0xFF, nb = uint32_t(c[2] >> 16) & 0xFF;
                    if constexpr (Blend) {
                        uint32_t orr, og, ob;
                        F::Load(px, orr, og, ob);
                        // With opacity 64 an old value of 100 and a new one of 200 give (100 * 191
                        // + 200 * 64) >> 8 = 124.
                        F::Store(px, (orr * na + nr * a) >> 8, (og * na + ng * a) >> 8, (ob * na + nb * a) >> 8);
                    } else if (gouraud || Depth == 24) {
                        F::Store(px, nr, ng, nb);
                    } else {
                        PutPixel<B>(px, flatPixel);
                    }
                }
                // Depth and colour advance for hidden pixels as well, which keeps them in step
                // with x.
                z += dz;
                if (gouraud)
                    c[0] += dc[0], c[1] += dc[1], c[2] += dc[2];
            }
        });
    }
    OutlineIfWireFrame(p, Depth);
}

// 8 bits: the palette index, no shading and no blending.
void FillShaded8(LPolygon& p, L3DCamera&)
{
    int32_t first = 0;
    const int32_t count = p.material ? LPolygon_Software::SetupShadedEdges(p, &first) : 0;
    RasterView view;
    if (count > 0 && view.Begin(true)) {
        // One index serves the whole polygon, so only the depth has to be interpolated.
        const uint8_t index = p.material->paletteIndex;
        ForEachSpan(view, view.r->edgesA.data(), view.r->edgesB.data(), first, count, [&](const SpanLine& s) {
            const int32_t dz = int32_t((int64_t(s.right->z) - s.left->z) / s.length);
            int32_t z = int32_t(s.left->z + int64_t(s.skip) * dz);
            uint8_t* row = view.Row(s.y);
            int32_t* zrow = view.ZRow(s.y);
            for (int32_t x = s.x0; x < s.x1; ++x, z += dz)
                if (zrow[x] <= z) {
                    zrow[x] = z;
                    row[x] = index;
                }
        });
    }
    OutlineIfWireFrame(p, 8);
}

// The texture copied without depth, key or shading; coordinates wrap with the masks.
template <int Bytes, int CopyBytes, int TexelBytes>
void Background(LPolygon& p)
{
    // The texture is checked before any edges are set up, so an unusable one leaves the target
    // untouched.
    TextureAccess tex;
    if (!p.material || !tex.Begin(p.material->textures[0], TexelBytes))
        return;
    int32_t first = 0;
    const int32_t count = LPolygon_Software::SetupAffineEdges(p, &first);
    RasterView view;
    // No depth is read or written, so the quad covers whatever was painted before it, and later
    // polygons are tested against the old depths.
    if (count <= 0 || !view.Begin(false))
        return;
    ForEachSpan(view, view.r->edgesA.data(), view.r->edgesB.data(), first, count, [&](const SpanLine& s) {
        // The coordinates are 16.16 fixed point and step linearly, without a division per pixel. A
        // u of 0x00468000 is 70.5; in a texture 64 wide, 70 & 63 selects column 6.
        const AffineSpan span(s);
        int32_t u = span.u, v = span.v;
        const int32_t du = span.du, dv = span.dv;
        uint8_t* px = view.Row(s.y) + ptrdiff_t(s.x0) * Bytes;
        for (int32_t x = s.x0; x < s.x1; ++x, px += Bytes, u += du, v += dv)
            CopyPixel<CopyBytes>(px, tex.Texel((u >> 16) & tex.maskX, (v >> 16) & tex.maskY, TexelBytes));
    });
}

}  // namespace

// Entries 0 to 2 per group; the 8-bit group's blended entry is its opaque one.
const LDrawRoutine kUntexturedRoutines[5][3] = {
    {DrawOutline<32>, FillShaded<32, false>, FillShaded<32, true>},
    {DrawOutline<24>, FillShaded<24, false>, FillShaded<24, true>},
    {DrawOutline<16>, FillShaded<16, false>, FillShaded<16, true>},
    {DrawOutline<15>, FillShaded<15, false>, FillShaded<15, true>},
    {DrawOutline<8>, FillShaded8, FillShaded8},
};

// Turns the run-time depth into the matching template. An unknown depth draws nothing.
void DrawOutlineOfDepth(LPolygon& p, int32_t depth)
{
    switch (depth) {
    case 32: return Outline<32>(p);
    case 24: return Outline<24>(p);
    case 16: return Outline<16>(p);
    case 15: return Outline<15>(p);
    case 8: return Outline<8>(p);
    default: return;
    }
}

void FillBackground(LPolygon& p, int32_t depth)
{
    switch (depth) {
    // Texels are four bytes but three are copied, which keeps the target's fourth byte.
    case 32: return Background<4, 3, 4>(p);
    case 24: return Background<3, 3, 3>(p);
    case 15:
    // Both depths use two-byte pixels, and a raw copy does not care how the channels are divided.
    case 16: return Background<2, 2, 2>(p);
    case 8: return Background<1, 1, 1>(p);
    default: return;
    }
}
