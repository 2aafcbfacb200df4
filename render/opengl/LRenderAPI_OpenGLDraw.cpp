// The OpenGL renderer's batched drawing: material caches (all triangles of one object and
// material per pass), sprites and the background.
#include <cmath>

#include "engine3d/L3DObject.h"
#include "engine3d/LCacheMaterial.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LSprite.h"
#include "render/opengl/LRenderAPI_OpenGL.h"
#include "render/opengl/LTexture_OpenGL.h"
#include "render/opengl/OpenGLLoader.h"

namespace {

// Subtracted from the depth of the second texture layer in Submit, so that the same triangles
// drawn again do not land on exactly the depth the first layer used.
constexpr float kSecondLayerBias = 4e-5f;
constexpr uint32_t kAdditive = kMaterialBlending | kMaterialBlendingDepthTest;

enum class CacheShading { Gouraud, Lambert, Unlit };

uint8_t ChannelOf(uint32_t colour, int shift) { return uint8_t(colour >> shift); }

// Red, green, blue and alpha of a record's colour.
struct Rgba {
    uint8_t r, g, b, a;
};
// Records hold alpha in the top byte and blue in the lowest: 0x80FF4020 gives r 255, g 64, b 32, a
// 128. Material and sprite colours run the other way, with red lowest.
Rgba ColourOf(const LRendererVertex& v)
{
    return {ChannelOf(v.colour, 16), ChannelOf(v.colour, 8), ChannelOf(v.colour, 0), ChannelOf(v.colour, 24)};
}
// The sums are made in int, so three channels of 255 reach 765 without wrapping. The division cuts
// the fraction; 255, 0 and 0 give 85.
Rgba Average(const LRendererVertex& a, const LRendererVertex& b, const LRendererVertex& c)
{
    const Rgba x = ColourOf(a), y = ColourOf(b), z = ColourOf(c);
    return {uint8_t((x.r + y.r + z.r) / 3), uint8_t((x.g + y.g + z.g) / 3), uint8_t((x.b + y.b + z.b) / 3),
            uint8_t((x.a + y.a + z.a) / 3)};
}
// Dividing by 255 keeps x unchanged at full opacity; 200 at opacity 128 becomes 100.
uint8_t Scale(uint8_t x, uint8_t a) { return uint8_t(uint32_t(x) * a / 255); }
// Only the low byte of m counts, so callers shift the wanted channel down first. The shift by 8
// divides by 256, so 255 times 255 gives 254.
uint8_t Modulate(uint8_t x, uint32_t m) { return uint8_t((uint32_t(x) * (m & 0xFF)) >> 8); }

// One pass over a cache's triangles; a triangle with an index outside the records is skipped.
struct CachePass {
    const LCacheMaterial& cache;
    CacheShading shading;
    bool textured;
    int pair;  // 0: (u1, v1), 1: (u2, v2)
    float bias;

    // u and v go in multiplied by rhw, with rhw itself as the fourth coordinate. OpenGL divides by
    // that interpolated coordinate, which returns u and v at the corners and makes the steps
    // between them follow the perspective.
    void Submit(const LRendererVertex& v) const
    {
        if (textured) {
            const float u = pair ? v.u2 : v.u1, w = pair ? v.v2 : v.v1;
            gl.glTexCoord4f(u * v.rhw, w * v.rhw, 0.0f, v.rhw);
        }
        gl.glVertex4f(v.x, v.y, v.z - bias, 1.0f - v.rhw);
    }

    // Leaves glBegin open, so the caller must call glEnd. Gouraud calls vertexColour before each
    // vertex, Lambert calls triangleColour once before the three, and Unlit calls neither, so the
    // colour set before Run holds for the whole pass.
    template <class Colour, class TriangleColour>
    void Run(Colour vertexColour, TriangleColour triangleColour) const
    {
        gl.glShadeModel(shading == CacheShading::Gouraud ? GL_SMOOTH : GL_FLAT);
        gl.glBegin(GL_TRIANGLES);
        // An incomplete last triangle is left out: 10 indices are cut to 9.
        const uint32_t n = cache.indexCount - cache.indexCount % 3;
        const LRendererVertex* records = cache.vertexRecords.get();
        for (uint32_t i = 0; i < n; i += 3) {
            const uint16_t* t = &cache.indices[i];
            if (!records || t[0] >= cache.vertexCount || t[1] >= cache.vertexCount || t[2] >= cache.vertexCount)
                continue;
            const LRendererVertex* v[3] = {&records[t[0]], &records[t[1]], &records[t[2]]};
            if (shading == CacheShading::Lambert)
                triangleColour(Average(*v[0], *v[1], *v[2]));
            for (const LRendererVertex* x : v) {
                if (shading == CacheShading::Gouraud)
                    vertexColour(ColourOf(*x));
                Submit(*x);
            }
        }
    }
};

}  // namespace

// The passes set OpenGL state directly, without recording it in stateKind and boundTexture, on
// which SetSpriteState bases its early return; hence ResetStateCache comes before them.
void LRenderAPI_OpenGL::DrawMaterialCache(LCacheMaterial* cache, L3DCamera* c, L3DObject* object)
{
    gl.glEnd();
    ResetStateCache();
    if (!cache || !cache->material)
        return;
    const LMaterial& m = *cache->material;
    const uint8_t a = object && object->cloneCount > 0 ? 255 : m.opacity;
    if (!overlay)
        SetCulling();
    gl.glDisable(GL_ALPHA_TEST);
    const CacheShading shading = object && object->IsGouraud()  ? CacheShading::Gouraud
                                 : object && object->IsLambert() ? CacheShading::Lambert
                                                                 : CacheShading::Unlit;
    const uint32_t additive = m.flags & kAdditive;
    // Only a fully opaque pass without additive flags or an alpha plane runs unblended. A depth
    // test switched off here is switched on again by the end of the method.
    auto setBlending = [&](uint8_t b, const LTexture* t) {
        if (additive) {
            gl.glEnable(GL_BLEND);
            if (!(additive & kMaterialBlendingDepthTest))
                gl.glDisable(GL_DEPTH_TEST);
            gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        } else if (b < 255 || (t && t->GetAlphaPlane())) {
            gl.glEnable(GL_BLEND);
            gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            gl.glDisable(GL_BLEND);
        }
    };
    const GLenum polygonMode = (m.flags & kMaterialWireFrame) ? GL_LINE : GL_FILL;
    // The callbacks scale the records' alpha by b. Unlit runs neither of them and uses the
    // glColor4ub made before the call, so that colour must already carry b as its alpha.
    auto texturedPass = [&](int pair, uint8_t b, float bias) {
        const CachePass pass{*cache, shading, true, pair, bias};
        pass.Run([b](Rgba x) { gl.glColor4ub(x.r, x.g, x.b, Scale(x.a, b)); },
                 [b](Rgba x) { gl.glColor4ub(x.r, x.g, x.b, Scale(x.a, b)); });
        gl.glEnd();
    };
    auto bind = [](LTexture_OpenGL* t) {
        if (!t->uploadedCopy)
            t->Upload();
        gl.glBindTexture(GL_TEXTURE_2D, t->glName);
    };
    auto* first = static_cast<LTexture_OpenGL*>(m.textures[0]);
    auto* second = static_cast<LTexture_OpenGL*>(m.textures[1]);
    if ((m.flags & kMaterialMapped) && first) {
        const bool twoLayers = second && second != first;
        // With two layers, an intensity of 0.5 at opacity 255 gives 127.5, cut to 127. A single
        // layer ignores the intensity.
        const uint8_t a1 = twoLayers ? uint8_t(std::trunc(m.GetTextureIntensity(0) * float(a))) : a;
        gl.glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
        gl.glEnable(GL_TEXTURE_2D);
        bind(first);
        gl.glColor4ub(255, 255, 255, a1);
        setBlending(a1, first);
        texturedPass(0, a1, 0.0f);
        // One texture in both slots is drawn once, at the full opacity a.
        if (second == first) {
            gl.glDisable(GL_BLEND);
            gl.glEnable(GL_DEPTH_TEST);
        } else if (second) {
            // The second layer is blended by its alpha over the first, even when the first was
            // additive.
            gl.glEnable(GL_BLEND);
            gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            if (!second->uploadedCopy)
                second->Upload();
            const uint8_t a2 = uint8_t(std::trunc(m.GetTextureIntensity(1) * float(a)));
            gl.glBindTexture(GL_TEXTURE_2D, second->glName);
            gl.glEnable(GL_TEXTURE_2D);
            gl.glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
            gl.glColor4ub(255, 255, 255, a2);
            texturedPass(1, a2, kSecondLayerBias);
        }
    } else if (!(m.flags & kMaterialMapped) && (m.flags & (kMaterialWireFrame | kMaterialFlat))) {
        gl.glDisable(GL_TEXTURE_2D);
        gl.glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
        setBlending(a, nullptr);
        const uint32_t mc = m.colour;
        // Unlit: one colour for the whole pass.
        if (shading == CacheShading::Unlit)
            gl.glColor4ub(GLubyte(mc), GLubyte(mc >> 8), GLubyte(mc >> 16), a);
        const CachePass pass{*cache, shading, false, 0, 0.0f};
        // The record's alpha is not used here. A record red of 128 under a material red of 255
        // gives 127.
        auto modulated = [mc, a](Rgba x) {
            gl.glColor4ub(Modulate(x.r, mc), Modulate(x.g, mc >> 8), Modulate(x.b, mc >> 16), a);
        };
        pass.Run(modulated, modulated);
        gl.glEnd();
    }
    if (c)
        c->drawnPolygons += int32_t(cache->indexCount / 3);
    if (additive) {
        gl.glDisable(GL_BLEND);
        if (!(additive & kMaterialBlendingDepthTest))
            gl.glEnable(GL_DEPTH_TEST);
    }
}

// Returns with a GL_POLYGON open for the corners. The early return depends on the caller having
// opened one already, as DrawSprite and DrawBackground do.
void LRenderAPI_OpenGL::SetSpriteState(LTexture_OpenGL* texture, uint8_t opacity, bool alphaTest)
{
    if (stateKind == kGLStateTextured && boundTexture == texture)
        return;
    gl.glEnd();
    if (!texture->uploadedCopy)
        texture->Upload();
    stateKind = kGLStateTextured;
    currentColour = -1;
    gl.glColor4ub(255, 255, 255, opacity);
    if (opacity < 255) {
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        gl.glDisable(GL_BLEND);
    }
    if (alphaTest) {
        // Convert gives texels of the key colour alpha 0, and this test drops them even when
        // blending is off.
        if (texture->flags & kTextureColourKey) {
            gl.glEnable(GL_ALPHA_TEST);
            gl.glAlphaFunc(GL_NOTEQUAL, 0.0f);
        } else {
            gl.glDisable(GL_ALPHA_TEST);
        }
    }
    gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl.glEnable(GL_TEXTURE_2D);
    gl.glBindTexture(GL_TEXTURE_2D, texture->glName);
    gl.glBegin(GL_POLYGON);
    boundTexture = texture;
}

// Needs an open primitive. The corners' u and v are in texels: u 64 in a row of 256 is sent as
// 0.25.
void LRenderAPI_OpenGL::SendSpriteCorners(const LSprite& sprite, const LTexture_OpenGL* texture)
{
    // A rectangle given by its first and last pixel covers its last row and column.
    static const float kOffset[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const float rw = texture && texture->bufferRowLength > 0 ? 1.0f / float(texture->bufferRowLength) : 0.0f;
    const float rh = texture && texture->bufferRows > 0 ? 1.0f / float(texture->bufferRows) : 0.0f;
    for (int i = 0; i < 4; ++i) {
        const LSprite::Corner& k = sprite.corners[i];
        if (texture)
            gl.glTexCoord4f(k.u * rw, k.v * rh, 0.0f, 1.0f);
        // Corners running from x 10 to x 19 are sent as 10 to 20, ten pixels wide.
        gl.glVertex4f(k.x + kOffset[i][0], k.y + kOffset[i][1], 0.0f, 1.0f);
    }
}

// Mode value 8 draws the texture, 4 a plain fill if no texture was drawn, and 2 an outline on top.
// Every return leaves the depth test on and a GL_POLYGON open, which the next drawing closes
// first.
void LRenderAPI_OpenGL::DrawSprite(L3DCamera*, LSprite* sprite)
{
    gl.glEnd();
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glBegin(GL_POLYGON);
    if (!sprite) {
        gl.glEnd();
        gl.glEnable(GL_DEPTH_TEST);
        gl.glBegin(GL_POLYGON);
        return;
    }
    const uint32_t mode = sprite->drawMode;
    const uint8_t opacity = sprite->GetOpacity();
    const uint32_t c = sprite->colour;
    auto* texture = static_cast<LTexture_OpenGL*>(sprite->texture);
    const bool textured = (mode & 8) && texture;
    const bool unfiltered = textured && !sprite->filtered;
    if (textured) {
        SetSpriteState(texture, opacity, true);
        if (unfiltered) {
            // Texture parameters cannot be changed between glBegin and glEnd, so the still empty
            // polygon is closed and a new one opened.
            gl.glEnd();
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl.glBegin(GL_POLYGON);
        }
        SendSpriteCorners(*sprite, texture);
    } else if (mode & 4) {
        if (stateKind != kGLStateUntextured) {
            stateKind = kGLStateUntextured;
            boundTexture = nullptr;
            gl.glEnd();
            gl.glDisable(GL_TEXTURE_2D);
            gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            gl.glBegin(GL_POLYGON);
        }
        gl.glEnd();
        if (opacity < 255) {
            gl.glColor4ub(GLubyte(c), GLubyte(c >> 8), GLubyte(c >> 16), opacity);
            gl.glEnable(GL_BLEND);
            gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            gl.glBegin(GL_POLYGON);
        } else {
            gl.glDisable(GL_BLEND);
            gl.glBegin(GL_POLYGON);
            gl.glColor4ub(GLubyte(c), GLubyte(c >> 8), GLubyte(c >> 16), 255);
        }
        SendSpriteCorners(*sprite, nullptr);
    }
    if (mode & 2) {
        stateKind = kGLStateLines;
        boundTexture = nullptr;
        gl.glEnd();
        gl.glDisable(GL_TEXTURE_2D);
        gl.glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        gl.glBegin(GL_POLYGON);
        gl.glColor4ub(GLubyte(c), GLubyte(c >> 8), GLubyte(c >> 16), opacity);
        SendSpriteCorners(*sprite, nullptr);
    }
    gl.glEnd();
    if (unfiltered) {
        // The filters belong to the texture object and would otherwise stay for its later uses.
        // The outline binds no texture, so the sprite's own is still the bound one.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    gl.glEnable(GL_DEPTH_TEST);
    gl.glBegin(GL_POLYGON);
}

// With the depth test off OpenGL writes no depth either, so the background cannot hide what is
// drawn later. A sprite without a texture or without mode value 8 draws nothing.
void LRenderAPI_OpenGL::DrawBackground(L3DCamera*, LSprite* sprite)
{
    gl.glEnd();
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glBegin(GL_POLYGON);
    auto* texture = sprite ? static_cast<LTexture_OpenGL*>(sprite->texture) : nullptr;
    if (sprite && (sprite->drawMode & 8) && texture) {
        SetSpriteState(texture, sprite->GetOpacity(), false);
        SendSpriteCorners(*sprite, texture);
    }
    gl.glEnd();
    gl.glEnable(GL_DEPTH_TEST);
    gl.glBegin(GL_POLYGON);
}
