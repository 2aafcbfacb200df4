/*
 * Draws single polygons with immediate-mode GL calls, using the renderer that
 * LRenderAPI_OpenGL::current names. SelectDrawRoutine stores two function pointers in the
 * material: one draws a polygon as it stands, the other clips it and then calls the first. The
 * static routines pass a fixed shading to the helpers above them. A helper asks the renderer for a
 * state, which leaves a GL primitive open, and then sends colours and vertices into it. The
 * primitive stays open for the next polygon, so GL state may be changed here only after ending it.
 */
#include "render/opengl/LPolygon_OpenGL.h"

#include <algorithm>
#include <cmath>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LMatrix.h"
#include "engine3d/LTexture.h"
#include "render/opengl/LRenderAPI_OpenGL.h"
#include "render/opengl/LTexture_OpenGL.h"
#include "render/opengl/OpenGLLoader.h"

namespace {

// The second layer lies just in front of the first.
constexpr float kSecondLayerBias = 4e-5f;

// The values must match those LRenderAPI_OpenGL::SetShading compares against: -1 and 0x20 give
// flat shading there, 0x10 smooth shading.
enum Shading : int32_t { kUnlit = -1, kGouraud = 0x10, kLambert = 0x20 };

// What every routine of one polygon works with.
struct Drawing {
    LRenderAPI_OpenGL* r = nullptr;
    LMaterial* m = nullptr;
    int32_t n = 0;
    uint8_t alpha = 0;
    // Just the material's two blending bits; when either is set the renderer adds the polygon to
    // the picture instead of covering it.
    uint32_t blend = 0;
};

// Takes the smallest of the three counts so that loops stay inside both arrays: vertexCount 4 with
// 4 points but 12 texture floats gives 3.
int32_t UsableVertexCount(const LPolygon& p)
{
    return std::min<int32_t>(p.vertexCount, int32_t(std::min(p.vertices.size(), p.uvs.size() / 4)));
}

// Objects with clones draw opaque whatever the material's opacity. The material is read without a
// test, so Begin checks it first.
uint8_t PolygonAlpha(const LPolygon& p)
{
    return p.owner && p.owner->cloneCount > 0 ? 255 : p.material->opacity;
}

// False when no renderer draws or the polygon has no material.
bool Begin(const LPolygon& p, Drawing& d)
{
    d.r = LRenderAPI_OpenGL::current;
    d.m = p.material;
    if (!d.r || !d.m)
        return false;
    d.n = UsableVertexCount(p);
    d.alpha = PolygonAlpha(p);
    d.blend = d.m->flags & (kMaterialBlending | kMaterialBlendingDepthTest);
    return true;
}

// Dividing by 256 darkens slightly: 255 by 255 gives 254. Only the low byte of m counts, so
// callers shift the wanted colour component down.
uint8_t Modulate(uint8_t x, uint32_t m) { return uint8_t((uint32_t(x) * (m & 0xFF)) >> 8); }
// Dividing by 255 keeps full values exact: 255 by 255 stays 255, and 128 by 128 gives 64.
uint8_t Scale(uint8_t x, uint8_t a) { return uint8_t(uint32_t(x) * a / 255); }

// Smaller depths are nearer under the renderer's projection and GL_LESS, so a positive bias moves
// the vertex towards the viewer.
void Position(const L3DPoint& v, float bias)
{
    gl.glVertex4f(v.screenPos[0], v.screenPos[1], v.screenPos[4] - bias, 1.0f - v.screenPos[3]);
}

void TexturedPosition(const L3DPoint& v, float s, float t, float bias)
{
    const float rhw = v.screenPos[3];
    // GL divides s and t by the fourth coordinate at each fragment, which makes the texture follow
    // perspective. With s 0.5 and rhw 0.25 it gets 0.125, and 0.125 / 0.25 gives 0.5 back.
    gl.glTexCoord4f(s * rhw, t * rhw, 0.0f, rhw);
    Position(v, bias);
}

void Outline(const LPolygon& p)
{
    LRenderAPI_OpenGL* r = LRenderAPI_OpenGL::current;
    if (!r || !p.material)
        return;
    const LMaterial& m = *p.material;
    r->SetLineState(m.colour, m.flags & (kMaterialBlending | kMaterialBlendingDepthTest));
    // Flat and mapped materials have a filled surface under the lines, so their outline is white;
    // others show their own colour.
    if (m.flags & (kMaterialFlat | kMaterialMapped))
        gl.glColor4ub(255, 255, 255, 255);
    else
        gl.glColor4ub(GLubyte(m.colour), GLubyte(m.colour >> 8), GLubyte(m.colour >> 16), 255);
    const int32_t n = std::min<int32_t>(p.vertexCount, int32_t(p.vertices.size()));
    // GL_LINES takes two vertices per edge, so inner points are sent twice. Four points make three
    // edges here and the closing edge below, eight vertices in all.
    for (int32_t i = 0; i + 1 < n; ++i) {
        Position(*p.vertices[size_t(i)], 0.0f);
        Position(*p.vertices[size_t(i) + 1], 0.0f);
    }
    if (n > 0) {
        Position(*p.vertices[size_t(n) - 1], 0.0f);
        Position(*p.vertices[0], 0.0f);
    }
}

// Reads the material untested; callers have already passed Begin.
void MaybeOutline(const LPolygon& p)
{
    if (p.material->flags & kMaterialWireFrame)
        Outline(p);
}

void Fill(LPolygon& p, int32_t shading)
{
    Drawing d;
    if (!Begin(p, d))
        return;
    const uint32_t c = d.m->colour;
    // The state call comes before any glColor4ub, because on a change of state it may set a colour
    // of its own, with full alpha.
    d.r->SetUntexturedState(d.n, c, shading, d.blend, d.alpha != 255);
    // Lambert uses one lit colour for the whole polygon, multiplied by the material's: light 128
    // on component 128 gives 64.
    if (shading == kLambert)
        gl.glColor4ub(Modulate(p.meanColour[0], c), Modulate(p.meanColour[1], c >> 8),
                      Modulate(p.meanColour[2], c >> 16), d.alpha);
    else if (shading != kGouraud)
        gl.glColor4ub(GLubyte(c), GLubyte(c >> 8), GLubyte(c >> 16), d.alpha);
    for (int32_t i = 0; i < d.n; ++i) {
        const L3DPoint& v = *p.vertices[size_t(i)];
        if (shading == kGouraud)
            gl.glColor4ub(Modulate(v.colour[0], c), Modulate(v.colour[1], c >> 8), Modulate(v.colour[2], c >> 16),
                          d.alpha);
        Position(v, 0.0f);
    }
    MaybeOutline(p);
}

// The first texture layer; false when there is nothing to draw it with.
bool Textured(LPolygon& p, int32_t shading)
{
    Drawing d;
    if (!Begin(p, d))
        return false;
    auto* texture = static_cast<LTexture_OpenGL*>(d.m->textures[0]);
    if (!texture)
        return false;
    // Skipped while Clipped has its own lists in place of the polygon's.
    if (!d.r->temporaryVertices)
        p.CopyUVsToPoints();
    // With a second layer the first gets just its share of the opacity: intensity 0.5 at alpha 255
    // is cut down to 127.
    const uint8_t a1 =
        d.m->textures[1] ? uint8_t(std::trunc(d.m->GetTextureIntensity(0) * float(d.alpha))) : d.alpha;
    d.r->SetTexturedState(d.n, texture, shading, d.blend, a1);
    // Unlit polygons send no colour, as a change to the textured state already sets white with
    // this alpha.
    if (shading == kLambert)
        gl.glColor4ub(p.meanColour[0], p.meanColour[1], p.meanColour[2], Scale(p.meanColour[3], a1));
    for (int32_t i = 0; i < d.n; ++i) {
        const L3DPoint& v = *p.vertices[size_t(i)];
        if (shading == kGouraud)
            gl.glColor4ub(v.colour[0], v.colour[1], v.colour[2], Scale(v.colour[3], a1));
        TexturedPosition(v, p.uvs[size_t(i) * 4], p.uvs[size_t(i) * 4 + 1], 0.0f);
    }
    MaybeOutline(p);
    return true;
}

void Environment(LPolygon& p, int32_t shading)
{
    // Has to come first, because Textured sends the coordinates as they stand in uvs at that
    // moment.
    p.ComputeEnvironmentUV();
    Textured(p, shading);
}

void TwoTextures(LPolygon& p, int32_t shading)
{
    Drawing d;
    if (!Begin(p, d))
        return;
    LMaterial& m = *d.m;
    auto* second = static_cast<LTexture_OpenGL*>(m.textures[1]);
    if (!d.r->temporaryVertices)
        p.CopyUVsToPoints();
    if (m.textures[0] && m.textures[0]->IsEnvironmentMapped())
        p.ComputeEnvironmentUV();
    // Without a first texture the second layer is not drawn either.
    if (!Textured(p, shading) || !second)
        return;
    const uint8_t a2 = uint8_t(std::trunc(m.GetTextureIntensity(1) * float(d.alpha)));
    d.r->SetTexturedState(d.n, second, shading, d.blend, a2);
    // Ends the batch the state call left open, so this layer's vertices get a primitive of their
    // own.
    gl.glEnd();
    d.r->OpenPrimitive(d.n);
    // Environment coordinates of the second layer from the normals seen by the world's camera.
    const bool environment = second->IsEnvironmentMapped();
    LMatrix toView{};
    const L3DCamera* view = p.GetCurrentCamera();
    // Clipped polygons are left out, since their points are the clipper's output; they take the
    // branch with rendererVertex below.
    const bool fromNormals = environment && !d.r->temporaryVertices && p.owner && view;
    if (fromNormals)
        MatrixMultiply(&p.owner->worldMatrix, &view->viewMatrix, &toView);
    for (int32_t i = 0; i < d.n; ++i) {
        const L3DPoint& v = *p.vertices[size_t(i)];
        if (shading == kGouraud)
            gl.glColor4ub(v.colour[0], v.colour[1], v.colour[2], Scale(v.colour[3], a2));
        else if (shading == kLambert)
            gl.glColor4ub(p.meanColour[0], p.meanColour[1], p.meanColour[2], Scale(p.meanColour[3], a2));
        float s = p.uvs[size_t(i) * 4 + 2], t = p.uvs[size_t(i) * 4 + 3];
        if (fromNormals) {
            const float normal[3] = {v.normal[0], v.normal[1], 0.0f};
            float xy[2];
            MatrixTransformXY(&toView, normal, xy);
            // Maps a direction from -1..1 to 0..1, with x mirrored: x 0.5 gives s 0.25, y 0.5
            // gives t 0.75, and a normal facing the camera lands at the middle, 0.5.
            s = (1.0f - xy[0]) * 0.5f;
            t = (1.0f + xy[1]) * 0.5f;
        } else if (environment && d.r->temporaryVertices && v.rendererVertex) {
            // A clipped point without a rendererVertex keeps the second pair from uvs.
            s = v.rendererVertex->u2;
            t = v.rendererVertex->v2;
        }
        // Both layers share the same depths, so without the bias GL_LESS would reject the second.
        TexturedPosition(v, s, t, kSecondLayerBias);
    }
    // Blending cannot be switched between glBegin and glEnd, hence the end here and the new
    // GL_TRIANGLES below, which the next polygon expects to find open.
    gl.glEnd();
    if (shading == kGouraud)
        gl.glDisable(GL_BLEND);
    gl.glBegin(GL_TRIANGLES);
}

void Clipped(LPolygon& p, L3DCamera& camera, int colours)
{
    LRenderAPI_OpenGL* r = LRenderAPI_OpenGL::current;
    // ClipToView receives a bare pointer array, so the vector must hold at least vertexCount
    // entries.
    if (!r || !p.material || p.vertices.size() < p.vertexCount)
        return;
    int32_t n = 0;
    p.ClipToView(camera, p.vertices.data(), camera.clipOutput, L3DCamera::kClipVertexCount, &n, colours);
    // Fewer than three points enclose no area.
    if (n < 3)
        return;
    r->clipList.assign(camera.clipOutput, camera.clipOutput + n);
    r->clipUVs.resize(size_t(n) * 4);
    for (int32_t i = 0; i < n; ++i)
        std::copy(camera.clipOutput[i]->drawUV, camera.clipOutput[i]->drawUV + 4, &r->clipUVs[size_t(i) * 4]);
    // The count is stored in 8 bits, so a clipped polygon must not exceed 255 points.
    const uint8_t savedCount = p.vertexCount;
    p.vertexCount = uint8_t(n);
    // The polygon's own lists are parked in the renderer while the clipped ones take their place.
    // Nothing may return before the swaps back below, and the routine called must not clip again,
    // as that would overwrite the parked lists.
    std::swap(p.vertices, r->clipList);
    std::swap(p.uvs, r->clipUVs);
    // Makes the routine set its whole GL state anew instead of joining the open batch.
    r->ResetStateCache();
    r->temporaryVertices = 1;
    ++camera.drawnPolygons;
    if (LDrawRoutine routine = p.material->drawRoutine1)
        routine(p, camera);
    r->temporaryVertices = 0;
    p.vertexCount = savedCount;
    std::swap(p.uvs, r->clipUVs);
    std::swap(p.vertices, r->clipList);
}

}  // namespace

// The call reaches this class's own version even during construction, and does nothing while the
// base class has left the material null.
LPolygon_OpenGL::LPolygon_OpenGL(L3DObject* o, int32_t, void*) : LPolygon(o) { SelectDrawRoutine(); }

// The choice is written into the material, not the polygon, so polygons sharing a material all use
// whatever was chosen last, including the shading taken from that polygon's owner.
void LPolygon_OpenGL::SelectDrawRoutine()
{
    if (!material)
        return;
    LMaterial& m = *material;
    // Kept only when the material is neither hidden, mapped nor flat. Filled and textured routines
    // draw the outline themselves afterwards.
    if (m.flags & kMaterialWireFrame)
        m.drawRoutine1 = DrawOutline;
    UpdateTextureCoords();
    if (m.flags & kMaterialHidden) {
        m.drawRoutine1 = DrawNothing;
        m.drawRoutine2 = DrawNoClipped;
    } else {
        const uint32_t objectFlags = owner ? owner->flags : 0;
        // Index into the tables below; Gouraud wins when both flags are set, and a polygon without
        // an owner is unlit.
        const int shading = (objectFlags & kObjGouraud) ? 0 : (objectFlags & kObjLambert) ? 1 : 2;
        static const LDrawRoutine kTwo[] = {DrawGouraudTwoTextures, DrawLambertTwoTextures, DrawUnlitTwoTextures};
        static const LDrawRoutine kEnvironment[] = {DrawGouraudEnvironment, DrawLambertEnvironment,
                                                    DrawUnlitEnvironment};
        static const LDrawRoutine kTextured[] = {DrawGouraudTextured, DrawLambertTextured, DrawUnlitTextured};
        static const LDrawRoutine kFill[] = {DrawGouraudFill, DrawLambertFill, DrawUnlitFill};
        // Gouraud needs colours at the new corners that clipping makes; the other shadings use one
        // colour per polygon.
        m.drawRoutine2 = shading == 0 ? DrawClippedWithColours : DrawClipped;
        if (m.flags & kMaterialMapped) {
            // Two textures win over an environment map, because TwoTextures handles environment
            // layers itself.
            if (m.textures[1])
                m.drawRoutine1 = kTwo[shading];
            else if (m.textures[0] && m.textures[0]->IsEnvironmentMapped())
                m.drawRoutine1 = kEnvironment[shading];
            else
                m.drawRoutine1 = kTextured[shading];
        } else if (m.flags & kMaterialFlat) {
            m.drawRoutine1 = kFill[shading];
        } else if (shading == 2 && !(m.flags & kMaterialWireFrame)) {
            // Neither mapped nor flat: an unlit polygon draws nothing, while a lit one keeps the
            // routine the material already had.
            m.drawRoutine1 = DrawNothing;
        }
    }
    if (!m.drawRoutine1) {
        m.drawRoutine2 = DrawClipped;
        m.drawRoutine1 = DrawNothing;
    }
}

// Rebuilds uvs from the points' stored pairs, slot 0 in floats 0 and 1, slot 1 in floats 2 and 3
// of each vertex. It does not resize uvs.
void LPolygon_OpenGL::UpdateTextureCoords()
{
    if (!material)
        return;
    const int32_t n = UsableVertexCount(*this);
    for (int slot = 0; slot < 2; ++slot) {
        const LTexture* t = material->textures[slot];
        for (int32_t i = 0; i < n; ++i) {
            const float su = vertices[size_t(i)]->storedUV[slot * 2], sv = vertices[size_t(i)]->storedUV[slot * 2 + 1];
            float* uv = &uvs[size_t(i) * 4 + size_t(slot) * 2];
            if (!t) {
                uv[0] = -su;
                uv[1] = -std::fabs(sv);
                continue;
            }
            const float tx = t->tiling[0], ty = t->tiling[1];
            // Keeps the middle of the surface in the middle of a tile for any tiling. Tiling 2
            // gives hx 0.5 and cx 1.5, so u 0.5 becomes 1 - 1.5 = -0.5; tiling 3 gives cx 1 and
            // 1.5 - 1 = 0.5. Without an offset both are half-way through a tile. v is flipped.
            const float hx = (tx - 1.0f) / 2.0f, hy = (ty - 1.0f) / 2.0f;
            const float cx = 1.0f + (hx - std::trunc(hx)), cy = 1.0f + (hy - std::trunc(hy));
            uv[0] = (su - t->offset[0]) * tx - cx;
            uv[1] = cy - (sv - t->offset[1]) * ty;
        }
    }
}

// Draws the given points as one black polygon; list must hold count valid pointers.
void LPolygon_OpenGL::DrawShadow(L3DPoint* const* list, int32_t count, uint8_t alpha)
{
    LRenderAPI_OpenGL* r = LRenderAPI_OpenGL::current;
    if (!r || !material || count < 0)
        return;
    r->SetUntexturedState(count, 0, kUnlit, material->flags & (kMaterialBlending | kMaterialBlendingDepthTest),
                          alpha != 255);
    // Replaces the opaque black the unlit state may have set, so that the shadow keeps its alpha.
    gl.glColor4ub(0, 0, 0, alpha);
    for (int32_t i = 0; i < count; ++i)
        Position(*list[i], 0.0f);
}

void LPolygon_OpenGL::DrawOutline(LPolygon& p, L3DCamera&) { Outline(p); }

// These wrappers give each helper and shading pair the signature that the material's routine
// pointers need.
void LPolygon_OpenGL::DrawUnlitFill(LPolygon& p, L3DCamera&) { Fill(p, kUnlit); }
void LPolygon_OpenGL::DrawGouraudFill(LPolygon& p, L3DCamera&) { Fill(p, kGouraud); }
void LPolygon_OpenGL::DrawLambertFill(LPolygon& p, L3DCamera&) { Fill(p, kLambert); }
void LPolygon_OpenGL::DrawUnlitTextured(LPolygon& p, L3DCamera&) { Textured(p, kUnlit); }
void LPolygon_OpenGL::DrawGouraudTextured(LPolygon& p, L3DCamera&) { Textured(p, kGouraud); }
void LPolygon_OpenGL::DrawLambertTextured(LPolygon& p, L3DCamera&) { Textured(p, kLambert); }
void LPolygon_OpenGL::DrawUnlitEnvironment(LPolygon& p, L3DCamera&) { Environment(p, kUnlit); }
void LPolygon_OpenGL::DrawGouraudEnvironment(LPolygon& p, L3DCamera&) { Environment(p, kGouraud); }
void LPolygon_OpenGL::DrawLambertEnvironment(LPolygon& p, L3DCamera&) { Environment(p, kLambert); }
void LPolygon_OpenGL::DrawUnlitTwoTextures(LPolygon& p, L3DCamera&) { TwoTextures(p, kUnlit); }
void LPolygon_OpenGL::DrawGouraudTwoTextures(LPolygon& p, L3DCamera&) { TwoTextures(p, kGouraud); }
void LPolygon_OpenGL::DrawLambertTwoTextures(LPolygon& p, L3DCamera&) { TwoTextures(p, kLambert); }
void LPolygon_OpenGL::DrawNothing(LPolygon&, L3DCamera&) {}
void LPolygon_OpenGL::DrawClipped(LPolygon& p, L3DCamera& c) { Clipped(p, c, 0); }
void LPolygon_OpenGL::DrawClippedWithColours(LPolygon& p, L3DCamera& c) { Clipped(p, c, 1); }
void LPolygon_OpenGL::DrawNoClipped(LPolygon&, L3DCamera&) {}
