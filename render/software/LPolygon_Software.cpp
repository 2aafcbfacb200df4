/*
 * Prepares polygons for the software fillers in two stages. When the material changes, texture
 * coordinates become texel coordinates, and a routine is picked by depth, material flags and
 * whether those coordinates stay inside the texture. At draw time the polygon is clipped, borrows
 * the clipped vertices for the length of the call and runs that routine. The set-ups turn
 * projected vertices into one record per scan line and side, kept in buffers of the current
 * renderer. They give no lines until a renderer is current and has target pixels.
 */
#include "render/software/LPolygon_Software.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LTexture.h"
#include "render/software/LRenderAPI_Software.h"
#include "render/software/RasterMath.h"
#include "render/software/SoftwareFillers.h"

using raster::DepthValue;
using raster::RoundToInt;

void DrawNothing(LPolygon&, L3DCamera&) {}

int DrawGroupOfDepth(int32_t depth)
{
    switch (depth) {
    case 32: return 0;
    case 24: return 1;
    case 16: return 2;
    case 15: return 3;
    case 8: return 4;
    default: return -1;
    }
}

LDrawRoutine DrawRoutineTable(int group, int entry)
{
    // Null for a bad index lets callers pass the -1 of DrawGroupOfDepth straight on, as DrawShadow
    // does, and test only the result.
    if (group < 0 || group >= kDrawGroupCount || entry < 0 || entry >= kDrawGroupEntries)
        return nullptr;
    // Entries 0 to 2 come from the untextured table and 3 to 10 from the textured one, which
    // counts from 0: entry 8, wrapped with opacity, is its element 5.
    return entry < kEntryTextured ? kUntexturedRoutines[group][entry] : kTexturedRoutines[group][entry - kEntryTextured];
}

namespace {

// These two drop the returned vertex count, so that the static draw functions fit the type of a
// draw routine.
void ClippedRoutine(LPolygon& p, L3DCamera& c) { LPolygon_Software::DrawClipped(p, c); }
void ClippedShadedRoutine(LPolygon& p, L3DCamera& c) { LPolygon_Software::DrawClippedShaded(p, c); }

bool HasClones(const L3DObject* o) { return o && o->cloneCount > 0; }

// The count, the vertex list and the coordinates (four floats a vertex) can differ in length; the
// smallest of them bounds the loops over vertices.
int32_t UsableVertexCount(const LPolygon& p)
{
    return std::min<int32_t>(p.vertexCount, int32_t(std::min(p.vertices.size(), p.uvs.size() / 4)));
}

// Adds (W, H) to one texture pair of every vertex while any coordinate of the pair is
// negative. A shift that moves no negative coordinate (W or H of 0, -infinity, a value too far
// below 0 for the addition to change it) ends the loop: false then.
bool ShiftPairPositive(float* uvs, int32_t n, int pair, float W, float H)
{
    auto anyNegative = [&] {
        for (int32_t i = 0; i < n; ++i)
            if (uvs[i * 4 + pair] < 0.0f || uvs[i * 4 + pair + 1] < 0.0f)
                return true;
        return false;
    };
    // All vertices move together, so the differences between them, and with them the mapping, are
    // kept. With W = 64, a lowest u of -100 becomes -36 and then 28 after two rounds. Both
    // coordinates move even when only one of them is negative.
    while (anyNegative()) {
        bool moved = false;
        for (int32_t i = 0; i < n; ++i) {
            float& u = uvs[i * 4 + pair];
            float& v = uvs[i * 4 + pair + 1];
            const float u2 = u + W, v2 = v + H;
            moved |= (u < 0.0f && u2 != u) || (v < 0.0f && v2 != v);
            u = u2;
            v = v2;
        }
        if (!moved)
            return false;
    }
    return true;
}

// Takes whole turns of the texture off coordinates that all lie beyond one: a wrapping
// routine draws the same texels, and the coordinates stay small enough for exact steps
// however long a shift runs.
void DropWholeTurns(float* uvs, int32_t n, int pair, float W, float H)
{
    for (int k = 0; k < 2; ++k) {
        const float size = k == 0 ? W : H;
        float low = INFINITY;
        for (int32_t i = 0; i < n; ++i)
            low = std::min(low, uvs[i * 4 + pair + k]);
        // With a size of 64 and a lowest coordinate of 150, two turns (128) come off every vertex
        // and the lowest becomes 22. The lowest one decides, so none turns negative.
        const float turns = std::floor(low / size);
        // The negated test also skips a NaN. Without vertices low stays infinite, and the upper
        // bound skips that; the bound is 2 to the 24th, beyond which a float no longer holds every
        // whole number.
        if (!(turns >= 1.0f) || turns > 16777216.0f)
            continue;
        for (int32_t i = 0; i < n; ++i)
            uvs[i * 4 + pair + k] -= turns * size;
    }
}

}  // namespace

// A virtual call in a constructor reaches this class's own version. Without a material it changes
// nothing.
LPolygon_Software::LPolygon_Software(L3DObject* o, int32_t, void*) : LPolygon(o) { SelectDrawRoutine(); }

void LPolygon_Software::SelectDrawRoutine()
{
    // Cache 2 holds the entry that clips first; it then calls the filler held in cache 1 on the
    // clipped vertices.
    if (material)
        material->drawRoutine2 = owner && (owner->flags & kObjGouraud) ? ClippedShadedRoutine : ClippedRoutine;
    // The coordinates must be ready first, because the choice between inside and wrapping routines
    // reads them.
    UpdateTextureCoords();
    ChooseForCurrentDepth();
}

void LPolygon_Software::ChooseForCurrentDepth()
{
    // The world's format wins, the current renderer's depth serves only when there is no world,
    // and 8 bits when there is neither.
    int32_t depth = 8;
    if (const L3DWorld* w = GetWorld())
        depth = w->GetTextureFormat();
    else if (LRenderAPI_Software::current)
        depth = LRenderAPI_Software::current->depth;
    if (!material)
        return;
    if (material->flags & kMaterialHidden) {
        material->drawRoutine1 = DrawNothing;
        return;
    }
    // A depth without a group leaves the routine chosen earlier in place.
    const int group = DrawGroupOfDepth(depth);
    if (group >= 0)
        ChooseDrawRoutine(group);
}

void LPolygon_Software::ChooseDrawRoutine(int group)
{
    LMaterial& m = *material;
    const bool clones = HasClones(owner);
    const LTexture* t = m.textures[0];
    int entry;
    // A texture of no size counts as none.
    if ((m.flags & kMaterialMapped) && t && t->width > 0 && t->height > 0) {
        const float W = float(t->width), H = float(t->height);
        const int32_t n = UsableVertexCount(*this);
        bool outside = false;
        for (int32_t i = 0; i < n; ++i) {
            const float u = uvs[size_t(i) * 4], v = uvs[size_t(i) * 4 + 1];
            outside |= u > W || v > H;
        }
        // A failed shift leaves negative coordinates behind, which only a wrapping routine may
        // read.
        if (!ShiftPairPositive(uvs.data(), n, 0, W, H))
            outside = true;
        // The shift can push a coordinate that fitted before over the far edge: u from -10 to 60
        // on a width of 64 becomes 54 to 124, so the polygon needs wrapping. A coordinate equal to
        // the size still counts as inside.
        for (int32_t i = 0; i < n; ++i) {
            const float u = uvs[size_t(i) * 4], v = uvs[size_t(i) * 4 + 1];
            outside |= u > W || v > H;
        }
        const bool inside = !outside && t->tiling[0] == 1.0f && t->tiling[1] == 1.0f && t->offset[0] == 0.0f &&
                            t->offset[1] == 0.0f;
        const bool translucent = m.IsTranslucent();
        int e;
        // Gives the offset within the inside or wrapped group: 1 for opacity, 2 for transparency,
        // 3 for both. An owner with clones gets 0 in either case. A wrapped, translucent material
        // of opacity 128 without clones gets 7 + 3 = 10, the last entry of the group.
        if (!clones && m.opacity != 255)
            e = translucent ? 3 : 1;
        else
            e = !clones && translucent ? 2 : 0;
        entry = (inside ? kEntryTextured : kEntryWrapped) + e;
    } else if (m.flags & kMaterialFlat) {
        entry = !clones && m.opacity == 255 ? kEntryShaded : kEntryShadedBlend;
    } else if (m.flags & kMaterialWireFrame) {
        entry = kEntryOutline;
    } else {
        m.drawRoutine1 = DrawNothing;
        return;
    }
    m.drawRoutine1 = DrawRoutineTable(group, entry);
}

void LPolygon_Software::UpdateTextureCoords()
{
    if (!material)
        return;
    const int32_t n = UsableVertexCount(*this);
    for (int slot = 0; slot < 2; ++slot) {
        const int pair = slot * 2;
        const LTexture* t = material->textures[slot];
        if (!t) {
            for (int32_t i = 0; i < n; ++i)
                uvs[size_t(i) * 4 + pair] = uvs[size_t(i) * 4 + pair + 1] = 0.0f;
            continue;
        }
        const float W = float(t->width), H = float(t->height);
        const float tx = t->tiling[0], ty = t->tiling[1];
        // This is 1 plus the fractional part of half the extra tiling, which holds the texture's
        // middle in place. With no offset, a stored 0.5 gives -0.5 turns at a tiling of 1 (cx 1)
        // and of 2 (cx 1.5), and 0.5, one whole turn further, at 3 (cx 1).
        const float cx = 1.0f - (std::trunc((tx - 1.0f) * 0.5f) - (tx - 1.0f) * 0.5f);
        const float cy = 1.0f - (std::trunc((ty - 1.0f) * 0.5f) - (ty - 1.0f) * 0.5f);
        for (int32_t i = 0; i < n; ++i) {
            const float* s = vertices[size_t(i)]->storedUV + pair;
            // Untiled and without offset, a stored (0.25, 0.25) on a 64 by 64 texture becomes
            // (-48, 48), v being measured from the opposite edge. The shift below makes it (16,
            // 112), which wraps to the texel (16, 48).
            uvs[size_t(i) * 4 + pair] = ((s[0] - t->offset[0]) * tx - cx) * W;
            uvs[size_t(i) * 4 + pair + 1] = -((s[1] - t->offset[1]) * ty - cy) * H;
        }
        ShiftPairPositive(uvs.data(), n, pair, W, H);
    }
}

void LPolygon_Software::ShiftTextureCoords(int pair, float du, float dv)
{
    const LTexture* t = material ? material->textures[pair == 0 ? 0 : 1] : nullptr;
    if (!t || t->width <= 0 || t->height <= 0)
        return LPolygon::ShiftTextureCoords(pair, du, dv);
    // The pairs hold texel coordinates: the shift is scaled to the texture's size.
    const float W = float(t->width), H = float(t->height);
    // A shift of 0.5 on a texture 64 wide is passed on as 32 texels.
    LPolygon::ShiftTextureCoords(pair, du * W, dv * H);
    const int at = pair == 0 ? 0 : 2;
    const int32_t n = UsableVertexCount(*this);
    // Negative coordinates are raised before whole turns are dropped, as dropping acts only on
    // pairs that lie at least one turn above zero.
    ShiftPairPositive(uvs.data(), n, at, W, H);
    DropWholeTurns(uvs.data(), n, at, W, H);
    // Shifted coordinates may leave the texture (or come back into it): the routine follows.
    if (pair == 0)
        ChooseForCurrentDepth();
}

// The base class computes the coordinates first; they are then made positive and scaled to texels,
// so -0.25 on a width of 64 becomes 16. The size is that of texture 0 when it is environment
// mapped, else of texture 1, and it scales both pairs.
void LPolygon_Software::ComputeEnvironmentUV()
{
    if (vertexCount < 3 || !material)
        return;
    LPolygon::ComputeEnvironmentUV();
    const LTexture* t = material->textures[0];
    if (!t || !t->IsEnvironmentMapped()) {
        t = material->textures[1];
        if (!t || !t->IsEnvironmentMapped())
            return;
    }
    const float W = float(t->width), H = float(t->height);
    const int32_t n = UsableVertexCount(*this);
    for (int32_t i = 0; i < n; ++i)
        for (int k = 0; k < 4; k += 2) {
            float* uv = &uvs[size_t(i) * 4 + size_t(k)];
            uv[0] = std::fabs(uv[0]) * W;
            uv[1] = std::fabs(uv[1]) * H;
        }
}

namespace {

// Draws p through a temporary vertex list: the renderer's clip list holds the vertices, its
// scratch texture pairs stand in for the polygon's.
template <class Draw>
void WithTemporaryVertices(LRenderAPI_Software& r, LPolygon& p, L3DPoint* const* list, int32_t n, Draw draw)
{
    // The renderer's constructor reserved room for 256 vertices in these lists, so filling them up
    // to that size allocates nothing. The list passed in must not lie in clipList itself, which is
    // overwritten here.
    r.clipList.assign(list, list + n);
    r.clipUVs.assign(size_t(n) * 4, 0.0f);
    const uint8_t savedCount = p.vertexCount;
    std::swap(p.vertices, r.clipList);
    std::swap(p.uvs, r.clipUVs);
    // The count is a single byte, so n must not exceed 255.
    p.vertexCount = uint8_t(n);
    const uint32_t savedFlag = r.temporaryVertices;
    // While this is set, RunSetup does not copy the polygon's coordinates into its points. The
    // borrowed list holds only zeros, and the copy would wipe out the coordinates that the points
    // carry. The former value is put back afterwards, so calls can nest.
    r.temporaryVertices = 1;
    draw();
    r.temporaryVertices = savedFlag;
    p.vertexCount = savedCount;
    std::swap(p.vertices, r.clipList);
    std::swap(p.uvs, r.clipUVs);
}

int32_t DrawClippedWith(LPolygon& p, L3DCamera& camera, int colour)
{
    LRenderAPI_Software* r = LRenderAPI_Software::current;
    if (!r || !p.material)
        return p.vertexCount;
    int32_t n = 0;
    // Clipping reads the polygon's own vertices and writes to the camera's list, so the polygon
    // itself stays whole. With fewer than three vertices left nothing is drawn or counted. The
    // result is the unclipped count in every case.
    p.ClipToView(camera, p.vertices.data(), camera.clipOutput, L3DCamera::kClipVertexCount, &n, colour);
    if (n >= 3) {
        ++camera.drawnPolygons;
        WithTemporaryVertices(*r, p, camera.clipOutput, n, [&] {
            if (LDrawRoutine routine = p.material->drawRoutine1)
                routine(p, camera);
        });
    }
    return p.vertexCount;
}

}  // namespace

int32_t LPolygon_Software::DrawClipped(LPolygon& p, L3DCamera& camera) { return DrawClippedWith(p, camera, 0); }

int32_t LPolygon_Software::DrawClippedShaded(LPolygon& p, L3DCamera& camera) { return DrawClippedWith(p, camera, 1); }

// Draws the list in black with the given opacity through the blending entry, past the cached
// routine. The polygon's own material is altered for that and must get its colour and opacity back
// before returning. The list is used as given, so the caller has to clip it.
void LPolygon_Software::DrawShadow(L3DPoint* const* list, int32_t count, uint8_t opacity)
{
    const L3DWorld* w = GetWorld();
    LRenderAPI_Software* r = LRenderAPI_Software::current;
    if (!w || !r || !material || count < 0 || count > 255)
        return;
    const LDrawRoutine routine = DrawRoutineTable(DrawGroupOfDepth(w->GetTextureFormat()), kEntryShadedBlend);
    L3DCamera* camera = GetCurrentCamera();
    if (!routine || !camera)
        return;
    const uint8_t savedOpacity = material->opacity;
    const uint32_t savedColour = material->colour;
    material->SetOpacityValue(opacity);
    material->SetColor(0);
    WithTemporaryVertices(*r, *this, list, count, [&] { routine(*this, *camera); });
    material->SetOpacityValue(savedOpacity);
    material->SetColor(savedColour);
}

void LPolygon_Software::DrawBackground8() { FillBackground(*this, 8); }
void LPolygon_Software::DrawBackground16() { FillBackground(*this, 16); }
void LPolygon_Software::DrawBackground24() { FillBackground(*this, 24); }
void LPolygon_Software::DrawBackground32() { FillBackground(*this, 32); }

// ---------------------------------------------------------------------------------------------
// Scan set-ups.

namespace {

// What an edge carries besides x.
enum class EdgeKind { Shaded, Textured, Affine, Span };

// One vertex's values for an edge.
struct EdgeValues {
    int32_t x, y;
    int32_t z;
    float uw, vw, w;
    int32_t c[4];  // colours; affine u and v in c[0], c[1] before the colours
};

// The values that stay the same for all edges of one set-up run.
struct SetupState {
    LRenderAPI_Software* r;
    LPolygon* p;
    int32_t first, end;  // lines first .. end - 1 are filled
    EdgeKind kind;
    bool gouraud;
    uint32_t material[3];
    bool modulate;
};

// In 16.16 form this limit is 2 to the 40th, which is why AddEdge steps x in 64 bits and stores
// only the whole part.
constexpr int32_t kXLimit = 1 << 24;
// Two values at opposite limits differ by 32766, which is 2147352576 in 16.16 form and just fits a
// signed 32-bit integer.
constexpr int32_t kAffineLimit = 16383;

int32_t ClampX(int32_t x) { return std::clamp(x, -kXLimit, kXLimit); }

EdgeValues VertexValues(const SetupState& s, const L3DPoint& v)
{
    EdgeValues e{};
    e.x = ClampX(RoundToInt(v.screenPos[0]));
    e.y = RoundToInt(v.screenPos[1]);
    const float w = v.screenPos[3];
    switch (s.kind) {
    case EdgeKind::Shaded:
        e.z = DepthValue(w);
        if (s.gouraud)
            for (int k = 0; k < 3; ++k) {
                const int32_t c = v.colour[k], m = int32_t(s.material[k]);
                if (s.modulate) {
                    // A vertex colour of 200 and a material of 128 give 100; 255 with 255 gives
                    // 254.
                    e.c[k] = (c * m) >> 8;
                } else {
                    // The vertex's fourth value sets the mix by its distance from 128: at 128 only
                    // the material counts, at 0 only the vertex. With 64, a vertex colour of 200
                    // and a material of 100 give (200 * 64 + 100 * 64) >> 7 = 150.
                    const int32_t d = std::abs(int32_t(v.colour[3]) - 128);
                    e.c[k] = (c * d + m * (128 - d)) >> 7;
                }
            }
        break;
    case EdgeKind::Textured:
        e.z = DepthValue(w);
        e.w = w;
        // Carried multiplied by w, so that dividing by the w stepped beside it gives u back: 40 at
        // a w of 0.5 is carried as 20.
        e.uw = v.drawUV[0] * w;
        e.vw = v.drawUV[1] * w;
        for (int k = 0; k < 4; ++k)
            e.c[k] = v.colour[k];
        break;
    case EdgeKind::Affine:
        // 16.16 forms and their differences stay within 32 bits.
        e.c[0] = std::clamp(RoundToInt(v.drawUV[0]), -kAffineLimit, kAffineLimit);
        e.c[1] = std::clamp(RoundToInt(v.drawUV[1]), -kAffineLimit, kAffineLimit);
        break;
    case EdgeKind::Span: break;
    }
    return e;
}

// Fills the records of lines y0 .. y1 - 1 of one edge that lie among the lines to fill.
void AddEdge(const SetupState& s, std::vector<ScanEdge>& records, std::vector<int32_t>* spans, const L3DPoint& a,
             const L3DPoint& b)
{
    EdgeValues up = VertexValues(s, a), lo = VertexValues(s, b);
    // Edges arrive in ring order, upward or downward; after the swap dy is positive and the steps
    // run down the screen.
    if (up.y > lo.y)
        std::swap(up, lo);
    const int32_t y0 = up.y, y1 = lo.y;
    if (y0 >= y1)
        return;
    const int64_t dy = int64_t(y1) - y0;
    const int64_t k0 = std::max<int64_t>(0, int64_t(s.first) - y0);
    const int64_t k1 = std::min<int64_t>(dy, int64_t(s.end) - y0);
    if (k0 >= k1)
        return;
    // 16.16 steps of x and of the integer values; divisions truncate toward zero.
    const int64_t xStep = ((int64_t(lo.x) - up.x) * 65536) / dy;
    // From x 10 to 13 over two lines the step is 98304, or 1.5, and the lines get 10 and 11, as
    // the shift rounds down.
    const int64_t x0 = int64_t(up.x) * 65536;
    if (spans) {
        for (int64_t k = k0; k < k1; ++k)
            (*spans)[size_t(y0 + k)] = int32_t((x0 + k * xStep) >> 16);
        return;
    }
    // Depth steps in whole units, without a fraction: a difference of 7 over two lines steps by 3.
    const int64_t zStep = (int64_t(lo.z) - up.z) / dy;
    int64_t cStep[4], c0[4];
    const bool affine = s.kind == EdgeKind::Affine;
    // Within the affine limit this bit is set only in negative values. Such an upper v is replaced
    // by 0 before the step is taken, so the edge runs from 0 to the lower v.
    if (affine && (up.c[1] & 0x8000))
        up.c[1] = 0;
    for (int k = 0; k < 4; ++k) {
        c0[k] = int64_t(up.c[k]) * 65536;
        cStep[k] = ((int64_t(lo.c[k]) - up.c[k]) * 65536) / dy;
    }
    const float fdy = float(dy);
    const float uwStep = (lo.uw - up.uw) / fdy, vwStep = (lo.vw - up.vw) / fdy, wStep = (lo.w - up.w) / fdy;
    float uw = up.uw, vw = up.vw, w = up.w;
    if (k0) {
        uw += uwStep * float(k0);
        vw += vwStep * float(k0);
        w += wStep * float(k0);
    }
    for (int64_t k = k0; k < k1; ++k) {
        ScanEdge& e = records[size_t(y0 + k)];
        e.x = int32_t((x0 + k * xStep) >> 16);
        if (affine) {
            e.a.u = int32_t(c0[0] + k * cStep[0]);
            e.a.v = int32_t(c0[1] + k * cStep[1]);
            continue;
        }
        e.z = int32_t(up.z + k * zStep);
        e.p.uw = uw;
        e.p.vw = vw;
        e.w = w;
        uw += uwStep;
        vw += vwStep;
        w += wStep;
        e.red = int32_t(c0[0] + k * cStep[0]);
        e.green = int32_t(c0[1] + k * cStep[1]);
        e.blue = int32_t(c0[2] + k * cStep[2]);
        e.light = int32_t(c0[3] + k * cStep[3]);
    }
}

// Finds the highest and the lowest vertex, then walks the ring from top to bottom into edgesA and
// from bottom back to top into edgesB. Which of the two is the left side depends on the winding.
// Each side should run down only once, since a later edge overwrites the lines of an earlier one.
int32_t RunSetup(LPolygon& p, int32_t* first, EdgeKind kind)
{
    *first = 0;
    LRenderAPI_Software* r = LRenderAPI_Software::current;
    const int32_t n = std::min<int32_t>(p.vertexCount, int32_t(p.vertices.size()));
    if (!r || !r->targetPixels || n < 2)
        return 0;
    if (!r->temporaryVertices && p.uvs.size() >= size_t(n) * 4)
        p.CopyUVsToPoints();
    L3DPoint* const* v = p.vertices.data();
    int32_t top = 0, bottom = 0;
    for (int32_t i = 1; i < n; ++i) {
        if (v[i]->screenPos[1] < v[top]->screenPos[1])
            top = i;
        if (v[i]->screenPos[1] > v[bottom]->screenPos[1])
            bottom = i;
    }
    const int32_t firstLine = RoundToInt(v[top]->screenPos[1]);
    const int32_t lastLine = RoundToInt(v[bottom]->screenPos[1]);
    if (firstLine < 0 || lastLine < 0 || firstLine == lastLine)
        return 0;
    // The height may have changed since the buffers were sized, so the smaller of the two bounds
    // the writes.
    const int32_t lines = int32_t(std::min(r->height, uint32_t(r->edgesA.size())));
    SetupState s{r, &p, firstLine, std::min(lastLine, lines), kind, false, {0, 0, 0}, (r->features & 8) != 0};
    if (s.first >= s.end)
        return 0;
    const L3DObject* o = p.owner;
    s.gouraud = o && (o->flags & kObjGouraud);
    if (p.material) {
        s.material[0] = p.material->red & 0xFF;
        s.material[1] = p.material->green & 0xFF;
        s.material[2] = p.material->blue & 0xFF;
    }
    std::vector<int32_t>* spansA = kind == EdgeKind::Span ? &r->spanStartX : nullptr;
    std::vector<int32_t>* spansB = kind == EdgeKind::Span ? &r->spanEndX : nullptr;
    for (int32_t i = top; i != bottom; i = (i + 1) % n)
        AddEdge(s, r->edgesA, spansA, *v[i], *v[(i + 1) % n]);
    for (int32_t i = bottom; i != top; i = (i + 1) % n)
        AddEdge(s, r->edgesB, spansB, *v[i], *v[(i + 1) % n]);
    *first = s.first;
    return s.end - s.first;
}

}  // namespace

int32_t LPolygon_Software::SetupShadedEdges(LPolygon& p, int32_t* first) { return RunSetup(p, first, EdgeKind::Shaded); }

int32_t LPolygon_Software::SetupTexturedEdges(LPolygon& p, int32_t* first)
{
    return RunSetup(p, first, EdgeKind::Textured);
}

int32_t LPolygon_Software::SetupAffineEdges(LPolygon& p, int32_t* first) { return RunSetup(p, first, EdgeKind::Affine); }

int32_t LPolygon_Software::SetupSpriteSpans(LPolygon& p, int32_t* first) { return RunSetup(p, first, EdgeKind::Span); }
