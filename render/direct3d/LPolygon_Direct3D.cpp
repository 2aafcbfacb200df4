/*
 * Draws one polygon at a time by copying its points into a shared buffer of screen-space vertices,
 * colouring them and sending them to the current renderer's device. SelectDrawRoutine stores two
 * routines in the material: drawRoutine1 draws a polygon as it stands, and drawRoutine2 clips it
 * first and then calls drawRoutine1 on the result. Nearly all the drawing routines are thin
 * wrappers that look themselves up in a table and go through Run, which prepares vertices, sets
 * states, fills in colours and draws, in that order. The clipping path fills the buffer itself and
 * raises the renderer's temporaryVertices flag, so that the later steps leave those vertices
 * alone.
 */
#include "render/direct3d/LPolygon_Direct3D.h"

#include <algorithm>
#include <cmath>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LMatrix.h"
#include "render/direct3d/D3DColour.h"
#include "render/direct3d/LRenderAPI_Direct3D.h"
#include "render/direct3d/LTexture_Direct3D.h"

using namespace d3d;

namespace {

using P = LPolygon_Direct3D;

// How a routine sets its states.
enum class State { Wireframe, Untextured, UntexturedBlend, Texture, TextureAlpha, TwoTextures };
// How it colours its vertices.
enum class Colour { WireFlat, Material, Intensity, Rgb, Raw, OpacityOnly, None };

// One row describes a drawing routine completely, so Run needs no code of its own for each
// routine. For example, the DrawGouraudBlended row names DrawGouraudBlendedRGB as its partner
// under feature 8 and DrawGouraud as its opaque counterpart. Rows whose colour ignores the two
// lighting modes have no partner.
struct Routine {
    LDrawRoutine self;
    bool lines;
    // Handed unchanged to the renderer's state setters as the lighting code.
    int32_t code;
    State state;
    Colour colour;
    bool fromPolygon;        // the polygon's light bytes rather than each vertex's
    bool blended;            // alpha from the material's opacity
    LDrawRoutine partner;    // the intensity/RGB partner
    uint32_t switchFeature;  // the feature that makes the partner run
    // Run calls this without a null test, so a row with blended set must name a counterpart.
    LDrawRoutine opaque;     // a blended routine's opaque counterpart
};

// In the order of the declarations.
const Routine kRoutines[] = {
    {P::DrawWireFlat, true, kD3DUnlit, State::Wireframe, Colour::WireFlat, false, false, nullptr, 0, nullptr},
    {P::DrawWireGouraud, true, kD3DGouraud, State::Wireframe, Colour::Intensity, false, false, P::DrawWireGouraudRGB, 8,
     nullptr},
    {P::DrawWireGouraudRGB, true, kD3DGouraud, State::Wireframe, Colour::Rgb, false, false, P::DrawWireGouraud, 16,
     nullptr},
    {P::DrawWireLambert, true, kD3DLambert, State::Wireframe, Colour::Intensity, true, false, P::DrawWireLambertRGB, 8,
     nullptr},
    {P::DrawWireLambertRGB, true, kD3DLambert, State::Wireframe, Colour::Rgb, true, false, P::DrawWireLambert, 16,
     nullptr},
    {P::DrawFlat, false, kD3DUnlit, State::Untextured, Colour::Material, false, false, nullptr, 0, nullptr},
    {P::DrawFlatBlended, false, kD3DUnlit, State::UntexturedBlend, Colour::Material, false, true, nullptr, 0,
     P::DrawFlat},
    {P::DrawGouraud, false, kD3DGouraud, State::Untextured, Colour::Intensity, false, false, P::DrawGouraudRGB, 8,
     nullptr},
    {P::DrawGouraudRGB, false, kD3DGouraud, State::Untextured, Colour::Rgb, false, false, P::DrawGouraud, 16, nullptr},
    {P::DrawGouraudBlended, false, kD3DGouraud, State::UntexturedBlend, Colour::Intensity, false, true,
     P::DrawGouraudBlendedRGB, 8, P::DrawGouraud},
    {P::DrawGouraudBlendedRGB, false, kD3DGouraud, State::UntexturedBlend, Colour::Rgb, false, true,
     P::DrawGouraudBlended, 16, P::DrawGouraudRGB},
    {P::DrawLambert, false, kD3DLambert, State::Untextured, Colour::Intensity, true, false, P::DrawLambertRGB, 8,
     nullptr},
    {P::DrawLambertRGB, false, kD3DLambert, State::Untextured, Colour::Rgb, true, false, P::DrawLambert, 16, nullptr},
    {P::DrawLambertBlended, false, kD3DLambert, State::UntexturedBlend, Colour::Intensity, true, true,
     P::DrawLambertBlendedRGB, 8, P::DrawLambert},
    {P::DrawLambertBlendedRGB, false, kD3DLambert, State::UntexturedBlend, Colour::Rgb, true, true,
     P::DrawLambertBlended, 16, P::DrawLambertRGB},
    {P::DrawTextured, false, kD3DUnlit, State::Texture, Colour::None, false, false, nullptr, 0, nullptr},
    {P::DrawTexturedBlended, false, kD3DUnlit, State::TextureAlpha, Colour::OpacityOnly, false, true, nullptr, 0,
     P::DrawTextured},
    {P::DrawTexturedGouraud, false, kD3DGouraud, State::Texture, Colour::Raw, false, false, nullptr, 0, nullptr},
    {P::DrawTexturedGouraudBlended, false, kD3DGouraud, State::TextureAlpha, Colour::Raw, false, true, nullptr, 0,
     P::DrawTexturedGouraud},
    {P::DrawTexturedLambert, false, kD3DLambert, State::Texture, Colour::Raw, true, false, nullptr, 0, nullptr},
    {P::DrawTexturedLambertBlended, false, kD3DLambert, State::TextureAlpha, Colour::Raw, true, true, nullptr, 0,
     P::DrawTexturedLambert},
    {P::DrawTwoTextures, false, kD3DUnlit, State::TwoTextures, Colour::OpacityOnly, false, false, nullptr, 0, nullptr},
    {P::DrawTwoTexturesGouraud, false, kD3DGouraud, State::TwoTextures, Colour::Raw, false, false, nullptr, 0,
     nullptr},
    {P::DrawTwoTexturesLambert, false, kD3DLambert, State::TwoTextures, Colour::Raw, true, false, nullptr, 0,
     nullptr},
};

// Linear search by function address. The environment, clipping and DrawNothing routines have no
// row, and an address that is not in the table gets the first row, DrawWireFlat.
const Routine& Find(LDrawRoutine self)
{
    for (const Routine& r : kRoutines)
        if (r.self == self)
            return r;
    return kRoutines[0];
}

// Shared by all polygons, so its contents hold only from the preparation step to the draw call,
// and only one polygon can be in progress at a time. Drawing the outline after a fill overwrites
// it, which is why the fill must be sent first.
LRendererVertex g_buffer[P::kBufferVertices];

// The smallest of the declared count, the points really present and the buffer size, so that loops
// over the result overrun neither the point list nor g_buffer.
int32_t DrawableCount(const LPolygon& p)
{
    return std::min<int32_t>({int32_t(p.vertexCount), int32_t(p.vertices.size()), P::kBufferVertices});
}

// Polygons of an owner with clones are drawn opaque: both Run and SelectDrawRoutine use this
// condition to turn translucency off.
bool HasClones(const LPolygon& p) { return p.owner && p.owner->cloneCount > 0; }

// A polygon without a current camera counts as having no fog.
bool FogOn(const LPolygon& p)
{
    const L3DCamera* c = p.GetCurrentCamera();
    return c && c->fogMode != kFogOff;
}

// The depth comes from index 4 and the reciprocal w from index 3; index 2 is not used here.
void Position(LRendererVertex& v, const L3DPoint& point)
{
    v.x = point.screenPos[0];
    v.y = point.screenPos[1];
    v.z = point.screenPos[4];
    v.rhw = point.screenPos[3];
}

// Fills the buffer from the polygon's own points, with the first texture's coordinates only.
// Colours are left to Run, which writes them after the states are set.
void PrepareVertices(const LPolygon& p, const LRenderAPI_Direct3D& r)
{
    // The clipping path has already filled the buffer from the clipped points. Copying again would
    // take coordinates from uvs, which is laid out for the unclipped corners.
    if (r.temporaryVertices)
        return;
    const int32_t n = DrawableCount(p);
    const bool fog = FogOn(p);
    for (int32_t i = 0; i < n; ++i) {
        const L3DPoint& point = *p.vertices[size_t(i)];
        LRendererVertex& v = g_buffer[i];
        Position(v, point);
        // uvs holds four floats for each vertex: u and v of the first texture, then u and v of the
        // second. The test keeps the read inside the array when it is shorter than the vertex
        // list.
        if (size_t(i) * 4 + 1 < p.uvs.size()) {
            v.u1 = p.uvs[size_t(i) * 4];
            v.v1 = p.uvs[size_t(i) * 4 + 1];
        }
        // Direct3D takes the fog factor of pre-transformed vertices from the alpha byte of the
        // specular colour, so the light byte goes to the top: 128 becomes 0x80000000.
        if (fog)
            v.specular = uint32_t(point.light) << 24;
    }
}

// The counterpart of PrepareVertices for clipped points. Corners made by clipping have no entry in
// uvs, so both coordinate pairs are read from the point's drawUV, which UpdateTextureCoords fills
// for the original corners.
void PrepareVertexList(const LPolygon& p, L3DPoint* const* list, int32_t n)
{
    const bool fog = FogOn(p);
    for (int32_t i = 0; i < n && i < P::kBufferVertices; ++i) {
        const L3DPoint& point = *list[i];
        LRendererVertex& v = g_buffer[i];
        Position(v, point);
        v.u1 = point.drawUV[0];
        v.v1 = point.drawUV[1];
        v.u2 = point.drawUV[2];
        v.v2 = point.drawUV[3];
        if (fog)
            v.specular = uint32_t(point.light) << 24;
    }
}

// Works as PrepareVertices does but also fills the second coordinate pair. For an
// environment-mapped second texture that pair is then replaced by one derived from the point's
// normal.
void PrepareTwoTextureVertices(const LPolygon& p, const LRenderAPI_Direct3D& r)
{
    if (r.temporaryVertices)
        return;
    const int32_t n = DrawableCount(p);
    const LTexture* second = p.material->textures[1];
    const L3DCamera* camera = p.GetCurrentCamera();
    const bool environment = second && second->IsEnvironmentMapped() && p.owner && camera;
    // Built once for the polygon, because the world and view matrices are the same for all its
    // points.
    LMatrix toView{};
    if (environment)
        MatrixMultiply(&p.owner->worldMatrix, &camera->viewMatrix, &toView);
    const bool fog = FogOn(p);
    for (int32_t i = 0; i < n; ++i) {
        const L3DPoint& point = *p.vertices[size_t(i)];
        LRendererVertex& v = g_buffer[i];
        Position(v, point);
        if (size_t(i) * 4 + 3 < p.uvs.size()) {
            v.u1 = p.uvs[size_t(i) * 4];
            v.v1 = p.uvs[size_t(i) * 4 + 1];
            v.u2 = p.uvs[size_t(i) * 4 + 2];
            v.v2 = p.uvs[size_t(i) * 4 + 3];
        }
        if (environment) {
            v.specular = uint32_t(point.light) << 24;
            // Coordinates already stored in the point's renderer vertex are reused; otherwise they
            // are computed from the normal.
            if (point.rendererVertex) {
                v.u2 = point.rendererVertex->u2;
                v.v2 = point.rendererVertex->v2;
            } else {
                const float normal[3] = {point.normal[0], point.normal[1], 0.0f};
                float xy[2];
                MatrixTransformXY(&toView, normal, xy);
                // Maps the range -1 to 1 onto 0 to 1, with u running backwards: x = 1 gives 0, x =
                // 0 gives 0.5 and x = -1 gives 1, while y = 1 gives v = 1.
                v.u2 = (1.0f - xy[0]) * 0.5f;
                v.v2 = (xy[1] + 1.0f) * 0.5f;
            }
        } else if (fog) {
            v.specular = uint32_t(point.light) << 24;
        }
    }
}

// Computes the diffuse colour of vertex i in the way the routine's row asks for. Lambert rows take
// the polygon's mean colour, so each vertex gets the same light; the others read the vertex's own
// bytes.
uint32_t DiffuseOf(const Routine& d, const LPolygon& p, int32_t i, uint8_t opacity)
{
    const LMaterial& m = *p.material;
    const uint8_t* c = d.fromPolygon ? p.meanColour : p.vertices[size_t(i)]->colour;
    uint32_t v = 0;
    switch (d.colour) {
    case Colour::WireFlat:
        // On a material that is also filled or textured the outline is white, so that it stands
        // out from the fill; on a pure wireframe it takes the material's colour.
        return (m.flags & (kMaterialFlat | kMaterialMapped)) ? 0xFFFFFFFFu : D3DArgb(0xFF, m.red, m.green, m.blue);
    case Colour::Material:
        v = D3DArgb(0xFF, m.red, m.green, m.blue);
        break;
    case Colour::Intensity:
        v = D3DIntensityBlend(c[0], c[1], c[2], c[3], m.red, m.green, m.blue);
        break;
    case Colour::Rgb:
        v = D3DModulate(c[0], c[1], c[2], m.red, m.green, m.blue);
        break;
    case Colour::Raw:
        // The fourth light byte becomes the alpha and the first three the red, green and blue. The
        // material's colour plays no part.
        v = D3DArgb(c[3], c[0], c[1], c[2]);
        break;
    case Colour::OpacityOnly:
    case Colour::None:
        v = 0;
        break;
    }
    // Blended routines replace the alpha byte and keep the colour: 0xFF112233 with an opacity of
    // 128 becomes 0x80112233.
    return d.blended ? (v & 0xFFFFFFu) | (uint32_t(opacity) << 24) : v;
}

// Sets up texture stage 1 on top of the stage 0 states, so it has to run after the renderer's
// texture state call. Run switches the stage off again after drawing.
void SetTwoTextureStates(LPolygon& p, LRenderAPI_Direct3D& r)
{
    LD3DDevice& dev = *r.device;
    auto* second = static_cast<LTexture_Direct3D*>(p.material->textures[1]);
    // The second texture is uploaded on first use, here, because the renderer's state call is
    // given only the first one.
    if (second && !second->surface)
        second->Upload();
    dev.SetTexture(1, second ? second->surface.get() : nullptr);
    // Makes stage 1 read the second coordinate pair, which PrepareTwoTextureVertices filled.
    dev.SetTextureStageState(1, kTexCoordIndex, 1);
    if (r.factorBlending) {
        // The factor weights the first stage's result, and the second texture gets the remainder.
        // An intensity of 0.5 gives 127, stored as 0x7F000000, so the first texture counts for
        // about half.
        const uint32_t factor = uint32_t(p.material->GetTextureIntensity(0) * 255.0f);
        dev.SetRenderState(kTextureFactor, (factor & 0xFF) << 24);
        dev.SetTextureStageState(1, kColorArg1, kArgCurrent);
        dev.SetTextureStageState(1, kColorOp, kOpBlendFactorAlpha);
        dev.SetTextureStageState(1, kColorArg2, kArgTexture);
    } else {
        // Without factor blending the second texture is simply added to the first, and the
        // intensity has no effect.
        dev.SetTextureStageState(1, kColorArg1, kArgTexture);
        dev.SetTextureStageState(1, kColorOp, kOpAdd);
        dev.SetTextureStageState(1, kColorArg2, kArgCurrent);
    }
}

// The common path of the table's routines. It may first pass the polygon to the row's partner or
// opaque counterpart; otherwise it prepares vertices, sets states, writes colours and draws.
// Without a current renderer, a device or a material it draws nothing.
void Run(LDrawRoutine self, LPolygon& p, L3DCamera& c)
{
    LRenderAPI_Direct3D* r = LRenderAPI_Direct3D::current;
    if (!r || !r->device || !p.material)
        return;
    const Routine& d = Find(self);
    // Intensity rows give way to their RGB partner under feature 8, and RGB rows to their
    // intensity partner under feature 16. Storing the partner in the material lets later polygons
    // go straight to it. This relies on the two bits not being set together, since the partners
    // would then call each other without end.
    if (d.partner && (r->features & d.switchFeature)) {
        p.material->drawRoutine1 = d.partner;
        d.partner(p, c);
        return;
    }
    // Unlike the partner switch, this one is not stored, because it depends on the polygon's owner
    // and not on the material alone.
    if (d.blended && HasClones(p)) {
        d.opaque(p, c);
        return;
    }
    LMaterial& m = *p.material;
    const uint32_t bits = m.flags & (kMaterialBlending | kMaterialBlendingDepthTest);
    auto* first = static_cast<LTexture_Direct3D*>(m.textures[0]);
    const uint8_t opacity = m.opacity;
    const bool translucent = opacity < 255 && !HasClones(p);
    if (d.state == State::TwoTextures) {
        // A device that cannot take two textures draws nothing here. The test comes before any
        // vertex or state is touched.
        if (!r->IsFeatureSupported(64))
            return;
        PrepareTwoTextureVertices(p, *r);
    } else {
        PrepareVertices(p, *r);
    }
    switch (d.state) {
    case State::Wireframe:
        r->SetWireframeState(d.code, bits);
        break;
    case State::Untextured:
        // Only DrawFlat skips the call, and only when the cache says the untextured pass is
        // already set.
        if (!(d.self == P::DrawFlat && r->cachedPass == kD3DPassUntextured))
            r->SetUntexturedState(d.code, bits);
        break;
    case State::UntexturedBlend:
        r->SetUntexturedBlendState(opacity, d.code);
        break;
    case State::Texture:
        r->SetTextureState(first, d.code, bits);
        break;
    case State::TextureAlpha:
        r->SetTextureAlphaState(first, d.code);
        break;
    case State::TwoTextures:
        // The two-texture routines have no blended rows, so translucency is decided here from the
        // opacity and the owner's clones, and the alpha is put into the vertices below.
        if (translucent)
            r->SetTextureAlphaState(first, d.code);
        else
            r->SetTextureState(first, d.code, bits);
        SetTwoTextureStates(p, *r);
        break;
    }
    const int32_t n = DrawableCount(p);
    if (d.colour != Colour::None) {
        const bool alphaOnly = d.colour == Colour::OpacityOnly;
        for (int32_t i = 0; i < n; ++i) {
            // Only the alpha matters to these routines, so red, green and blue stay zero and no
            // light bytes are read.
            if (alphaOnly)
                g_buffer[i].colour = uint32_t(opacity) << 24;
            else if (d.state == State::TwoTextures && translucent)
                g_buffer[i].colour = (DiffuseOf(d, p, i, opacity) & 0xFFFFFFu) | (uint32_t(opacity) << 24);
            else
                g_buffer[i].colour = DiffuseOf(d, p, i, opacity);
        }
    }
    LD3DDevice& dev = *r->device;
    if (d.lines) {
        // A line list needs both ends of each edge, so the loop sends n - 1 edges and the step
        // after it closes the outline. Four points give 3 edges and the closing one, 8 vertices in
        // all.
        dev.Begin(kLineList, kRendererVertexFormat, kDoNotUpdateExtents);
        for (int32_t i = 0; i + 1 < n; ++i) {
            dev.Vertex(g_buffer[i]);
            dev.Vertex(g_buffer[i + 1]);
        }
        if (n > 0) {
            dev.Vertex(g_buffer[n - 1]);
            dev.Vertex(g_buffer[0]);
        }
        dev.End();
        return;
    }
    // Fewer than three points make no triangle. The device is told not to clip, because a polygon
    // that reaches this point lies in the view or has been clipped by Clipped.
    if (n >= 3)
        dev.DrawPrimitive(kTriangleFan, kRendererVertexFormat, g_buffer, uint32_t(n),
                          kDoNotClip | kDoNotUpdateExtents | kDoNotLight);
    if (d.state == State::TwoTextures) {
        // Stage 1 has to be switched off, or the next polygon with a single texture would still be
        // combined with this second one.
        dev.SetTextureStageState(1, kColorOp, kOpDisable);
        dev.SetTexture(1, nullptr);
    }
    // Draws the outline over the fill. The line branch returned earlier, so this nested call
    // cannot repeat itself.
    if (m.flags & kMaterialWireFrame)
        Run(P::DrawWireFlat, p, c);
}

// The environment routines compute their coordinates, then draw as their base routine.
void RunEnvironment(LDrawRoutine base, LPolygon& p, L3DCamera& c)
{
    // The coordinates must be ready before Run copies them into the vertex buffer. For a clipped
    // polygon this call returns at once, since Clipped has already computed them.
    p.ComputeEnvironmentUV();
    const Routine& d = Find(base);
    if (d.blended && HasClones(p))
        d.opaque(p, c);
    else
        Run(base, p, c);
}

// Clips the polygon to the view, lends it the clipped points in place of its own, runs the
// material's normal routine and then restores it. colours is passed on to ClipToView: 1 for
// Gouraud shading, 0 for the rest.
void Clipped(LPolygon& p, L3DCamera& camera, int colours)
{
    LRenderAPI_Direct3D* r = LRenderAPI_Direct3D::current;
    if (!r || !r->device || !p.material || p.vertices.size() < p.vertexCount)
        return;
    const LTexture* first = p.material->textures[0];
    // Has to come before clipping, which works from the coordinates of the original corners. The
    // call names the base class because the override would also fill the vertex buffer, which
    // PrepareVertexList does later.
    if (first && first->IsEnvironmentMapped())
        p.LPolygon::ComputeEnvironmentUV();
    int32_t n = 0;
    p.ClipToView(camera, p.vertices.data(), camera.clipOutput, P::kBufferVertices, &n, colours);
    // Nothing of the polygon is left in view. Returning here is harmless because the polygon has
    // not been changed yet.
    if (n < 3)
        return;
    r->device->SetRenderState(kCullMode, kCullNone);
    PrepareVertexList(p, camera.clipOutput, n);
    r->clipList.assign(camera.clipOutput, camera.clipOutput + n);
    // From here until the restore the polygon holds borrowed points, so no return may be added in
    // between. The swap parks the original list in clipList without copying it, and the count fits
    // a byte because clipping is limited to 16 points.
    const uint8_t savedCount = p.vertexCount;
    p.vertexCount = uint8_t(n);
    std::swap(p.vertices, r->clipList);
    // Tells PrepareVertices, PrepareTwoTextureVertices and ComputeEnvironmentUV to keep the buffer
    // that was just filled.
    r->temporaryVertices = 1;
    r->cachedLighting = kD3DLightingUnset;
    ++camera.drawnPolygons;
    if (LDrawRoutine routine = p.material->drawRoutine1)
        routine(p, camera);
    r->temporaryVertices = 0;
    std::swap(p.vertices, r->clipList);
    p.vertexCount = savedCount;
}

}  // namespace

// The virtual call resolves to this class's version here, even for a derived object. It does
// nothing while the polygon has no material.
LPolygon_Direct3D::LPolygon_Direct3D(L3DObject* o, int32_t, void*) : LPolygon(o) { SelectDrawRoutine(); }

// Chooses the routines from the material's flags and the owner's shading. The choice is written to
// the material, so polygons that share a material also share it, and the last call decides.
void LPolygon_Direct3D::SelectDrawRoutine()
{
    if (!material)
        return;
    LMaterial& m = *material;
    const uint32_t objectFlags = owner ? owner->flags : 0;
    // Indexes the tables below: 0 for Gouraud, 1 for Lambert, 2 for neither. Gouraud wins when
    // both flags are set.
    const int shading = (objectFlags & kObjGouraud) ? 0 : (objectFlags & kObjLambert) ? 1 : 2;
    const LDrawRoutine clipped = shading == 0 ? DrawClippedGouraud : DrawClippedFlat;
    // A first choice only. If the material is also textured or filled, the code below replaces
    // drawRoutine1 with a fill routine, and Run adds the outline after it.
    if (m.flags & kMaterialWireFrame) {
        static const LDrawRoutine kWire[] = {DrawWireGouraud, DrawWireLambert, DrawWireFlat};
        m.drawRoutine2 = clipped;
        m.drawRoutine1 = kWire[shading];
    }
    if (m.flags & kMaterialHidden) {
        m.drawRoutine2 = DrawClippedGouraud;
        m.drawRoutine1 = DrawNothing;
    } else {
        UpdateTextureCoords();
        const bool t = m.IsTranslucent() && !(owner && owner->cloneCount > 0);
        m.drawRoutine2 = clipped;
        static const LDrawRoutine kTwo[] = {DrawTwoTexturesGouraud, DrawTwoTexturesLambert, DrawTwoTextures};
        static const LDrawRoutine kEnvBlended[] = {DrawTexturedGouraudBlendedEnv, DrawTexturedLambertBlendedEnv,
                                                   DrawTexturedBlendedEnv};
        static const LDrawRoutine kEnv[] = {DrawTexturedGouraudEnv, DrawTexturedLambertEnv, DrawTexturedEnv};
        static const LDrawRoutine kTexBlended[] = {DrawTexturedGouraudBlended, DrawTexturedLambertBlended,
                                                   DrawTexturedBlended};
        static const LDrawRoutine kTex[] = {DrawTexturedGouraud, DrawTexturedLambert, DrawTextured};
        static const LDrawRoutine kFillBlended[] = {DrawGouraudBlendedRGB, DrawLambertBlendedRGB, DrawFlatBlended};
        // The tables start from the RGB variants; Run changes to the intensity ones at the first
        // draw if feature 16 is on.
        static const LDrawRoutine kFill[] = {DrawGouraudRGB, DrawLambertRGB, DrawFlat};
        if (m.flags & kMaterialMapped) {
            // Two textures take precedence over environment mapping and ignore t, since Run
            // handles their translucency itself.
            if (m.textures[0] && m.textures[1])
                m.drawRoutine1 = kTwo[shading];
            else if (m.textures[0] && m.textures[0]->IsEnvironmentMapped())
                m.drawRoutine1 = t ? kEnvBlended[shading] : kEnv[shading];
            else
                m.drawRoutine1 = t ? kTexBlended[shading] : kTex[shading];
        } else if (m.flags & kMaterialFlat) {
            m.drawRoutine1 = t ? kFillBlended[shading] : kFill[shading];
        } else if (shading == 2 && !(m.flags & kMaterialWireFrame) && !m.drawRoutine1) {
            m.drawRoutine1 = DrawNothing;
        }
    }
    if (!m.drawRoutine1) {
        m.drawRoutine2 = DrawClippedFlat;
        m.drawRoutine1 = DrawNothing;
    }
}

// Applies each texture's tiling and offset to the stored coordinates. The results go both to uvs,
// for polygons drawn whole, and to the points' drawUV, for polygons that are clipped.
void LPolygon_Direct3D::UpdateTextureCoords()
{
    if (!material)
        return;
    const int32_t n = std::min<int32_t>(vertexCount, int32_t(vertices.size()));
    if (uvs.size() < size_t(n) * 4)
        uvs.resize(size_t(n) * 4, 0.0f);
    for (int slot = 0; slot < 2; ++slot) {
        const LTexture* t = material->textures[slot];
        float cu = 0.0f, cv = 0.0f, tx = 1.0f, ty = 1.0f, ox = 0.0f, oy = 0.0f;
        if (t) {
            tx = t->tiling[0];
            ty = t->tiling[1];
            ox = t->offset[0];
            oy = t->offset[1];
            const float a = (tx - 1.0f) * 0.5f, b = (ty - 1.0f) * 0.5f;
            // Shifts the coordinates so that tiling spreads from the middle of the polygon's 0 to
            // 1 range. Tiling 2 gives a = 0.5 and cu = 1.5, so s = 0.5 becomes 1 - 1.5 = -0.5;
            // tiling 3 gives a = 1 and cu = 1, so it becomes 0.5. Both are the centre of a
            // repeated texture.
            cu = 1.0f - (std::trunc(a) - a);
            cv = 1.0f - (std::trunc(b) - b);
        }
        for (int32_t i = 0; i < n; ++i) {
            L3DPoint& point = *vertices[size_t(i)];
            const float s = point.storedUV[slot * 2], tt = point.storedUV[slot * 2 + 1];
            const float u = t ? (s - ox) * tx - cu : s;
            // Flips the vertical direction. With tiling 1 and no offset, 0.25 becomes 0.75;
            // without a texture it becomes -0.25, the same place on a repeating texture.
            const float v = t ? -((tt - oy) * ty - cv) : -tt;
            uvs[size_t(i) * 4 + size_t(slot) * 2] = u;
            uvs[size_t(i) * 4 + size_t(slot) * 2 + 1] = v;
            point.drawUV[slot * 2] = u;
            point.drawUV[slot * 2 + 1] = v;
        }
    }
}

// While a clipped polygon is being drawn, the points are borrowed and their coordinates already
// computed, so nothing may be recomputed. Otherwise the base class does the work and the vertex
// buffer is refilled to match.
void LPolygon_Direct3D::ComputeEnvironmentUV()
{
    LRenderAPI_Direct3D* r = LRenderAPI_Direct3D::current;
    if (r && r->temporaryVertices)
        return;
    LPolygon::ComputeEnvironmentUV();
    if (r)
        PrepareVertices(*this, *r);
}

// Draws a black fan whose alpha is the opacity. It sets no render states, so the caller must have
// set them; lists of fewer than three points are ignored and points after the sixteenth are
// dropped.
void LPolygon_Direct3D::DrawShadow(L3DPoint* const* list, int32_t count, uint8_t opacity)
{
    LRenderAPI_Direct3D* r = LRenderAPI_Direct3D::current;
    if (!r || !r->device || !list || count < 3)
        return;
    const int32_t n = std::min(count, int32_t(kBufferVertices));
    for (int32_t i = 0; i < n; ++i) {
        Position(g_buffer[i], *list[i]);
        g_buffer[i].colour = uint32_t(opacity) << 24;
        g_buffer[i].specular = uint32_t(list[i]->light) << 24;
    }
    r->device->DrawPrimitive(kTriangleFan, kRendererVertexFormat, g_buffer, uint32_t(n),
                             kDoNotClip | kDoNotUpdateExtents | kDoNotLight);
}

// Each wrapper passes its own address, which is its key in kRoutines. They are separate functions
// because the material holds plain function pointers and Run compares and replaces them.
void P::DrawWireFlat(LPolygon& p, L3DCamera& c) { Run(DrawWireFlat, p, c); }
void P::DrawWireGouraud(LPolygon& p, L3DCamera& c) { Run(DrawWireGouraud, p, c); }
void P::DrawWireGouraudRGB(LPolygon& p, L3DCamera& c) { Run(DrawWireGouraudRGB, p, c); }
void P::DrawWireLambert(LPolygon& p, L3DCamera& c) { Run(DrawWireLambert, p, c); }
void P::DrawWireLambertRGB(LPolygon& p, L3DCamera& c) { Run(DrawWireLambertRGB, p, c); }
void P::DrawFlat(LPolygon& p, L3DCamera& c) { Run(DrawFlat, p, c); }
void P::DrawFlatBlended(LPolygon& p, L3DCamera& c) { Run(DrawFlatBlended, p, c); }
void P::DrawGouraud(LPolygon& p, L3DCamera& c) { Run(DrawGouraud, p, c); }
void P::DrawGouraudRGB(LPolygon& p, L3DCamera& c) { Run(DrawGouraudRGB, p, c); }
void P::DrawGouraudBlended(LPolygon& p, L3DCamera& c) { Run(DrawGouraudBlended, p, c); }
void P::DrawGouraudBlendedRGB(LPolygon& p, L3DCamera& c) { Run(DrawGouraudBlendedRGB, p, c); }
void P::DrawLambert(LPolygon& p, L3DCamera& c) { Run(DrawLambert, p, c); }
void P::DrawLambertRGB(LPolygon& p, L3DCamera& c) { Run(DrawLambertRGB, p, c); }
void P::DrawLambertBlended(LPolygon& p, L3DCamera& c) { Run(DrawLambertBlended, p, c); }
void P::DrawLambertBlendedRGB(LPolygon& p, L3DCamera& c) { Run(DrawLambertBlendedRGB, p, c); }
void P::DrawTextured(LPolygon& p, L3DCamera& c) { Run(DrawTextured, p, c); }
void P::DrawTexturedBlended(LPolygon& p, L3DCamera& c) { Run(DrawTexturedBlended, p, c); }
void P::DrawTexturedGouraud(LPolygon& p, L3DCamera& c) { Run(DrawTexturedGouraud, p, c); }
void P::DrawTexturedGouraudBlended(LPolygon& p, L3DCamera& c) { Run(DrawTexturedGouraudBlended, p, c); }
void P::DrawTexturedLambert(LPolygon& p, L3DCamera& c) { Run(DrawTexturedLambert, p, c); }
void P::DrawTexturedLambertBlended(LPolygon& p, L3DCamera& c) { Run(DrawTexturedLambertBlended, p, c); }
// The environment wrappers pass the address of their base routine instead of their own, as they
// have no row in the table.
void P::DrawTexturedEnv(LPolygon& p, L3DCamera& c) { RunEnvironment(DrawTextured, p, c); }
void P::DrawTexturedBlendedEnv(LPolygon& p, L3DCamera& c) { RunEnvironment(DrawTexturedBlended, p, c); }
void P::DrawTexturedGouraudEnv(LPolygon& p, L3DCamera& c) { RunEnvironment(DrawTexturedGouraud, p, c); }
void P::DrawTexturedGouraudBlendedEnv(LPolygon& p, L3DCamera& c) { RunEnvironment(DrawTexturedGouraudBlended, p, c); }
void P::DrawTexturedLambertEnv(LPolygon& p, L3DCamera& c) { RunEnvironment(DrawTexturedLambert, p, c); }
void P::DrawTexturedLambertBlendedEnv(LPolygon& p, L3DCamera& c) { RunEnvironment(DrawTexturedLambertBlended, p, c); }
void P::DrawTwoTextures(LPolygon& p, L3DCamera& c) { Run(DrawTwoTextures, p, c); }
void P::DrawTwoTexturesGouraud(LPolygon& p, L3DCamera& c) { Run(DrawTwoTexturesGouraud, p, c); }
void P::DrawTwoTexturesLambert(LPolygon& p, L3DCamera& c) { Run(DrawTwoTexturesLambert, p, c); }
// A real function instead of a null pointer, so a hidden material still has a routine that can be
// called.
void P::DrawNothing(LPolygon&, L3DCamera&) {}
void P::DrawClippedGouraud(LPolygon& p, L3DCamera& c) { Clipped(p, c, 1); }
void P::DrawClippedFlat(LPolygon& p, L3DCamera& c) { Clipped(p, c, 0); }
