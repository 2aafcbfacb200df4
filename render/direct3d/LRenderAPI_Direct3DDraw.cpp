// The render-state cache, the frame's clears and fog, and the drawing of material caches,
// sprites and the background.
#include <cmath>
#include <cstring>

#include "engine3d/L3DObject.h"
#include "engine3d/LCacheMaterial.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LSprite.h"
#include "render/direct3d/D3DColour.h"
#include "render/direct3d/LRenderAPI_Direct3D.h"
#include "render/direct3d/LTexture_Direct3D.h"

using namespace d3d;

namespace {

// Direct3D takes float states as 32-bit words, so the bits are copied unchanged rather than the
// value converted: 1.0f becomes 0x3F800000, not 1. The memcpy keeps this within the aliasing
// rules.
uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// 0x00BBGGRR as 0xAARRGGBB.
uint32_t BgrToArgb(uint32_t bgr, uint32_t alpha)
{
    // The lowest byte of the input is red, so red and blue change places: 0x00FF8040 with alpha
    // 0xFF gives 0xFF4080FF.
    return D3DArgb(alpha, bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

}  // namespace

// ---- Render-state cache ----

void LRenderAPI_Direct3D::ResetStateCache()
{
    // Moving the key off its last value keeps the next request for that same key from being taken
    // as already set; 255 wraps to 0. The blend-on mark stays, so ResetBlend still knows that
    // there is blending to undo. Nothing is sent to the device here.
    ++blendKey;
    cachedPass = kD3DPassUnset;
    cachedLighting = kD3DLightingUnset;
    cachedTexture = nullptr;
}

void LRenderAPI_Direct3D::SetDepthStates()
{
    // Overlay mode keeps whatever depth states it has chosen, so callers may use this freely to
    // restore depth after a draw.
    if (overlayMode || !device)
        return;
    device->SetRenderState(kZEnable, kTrue);
    device->SetRenderState(kZWriteEnable, kTrue);
    device->SetRenderState(kZFunc, kCmpLess);
    // The last write of the depth enable wins: feature bit 0x200 turns the plain depth buffer into
    // a w-buffer. With the less-than test above, a pixel at equal depth loses to the one drawn
    // first.
    device->SetRenderState(kZEnable, (features & 0x200) ? kZbUseW : kZbTrue);
}

void LRenderAPI_Direct3D::ResetBlend()
{
    // Only blending entered through EnableDiffuseBlend or SetTextureBlend sets this mark.
    // SetMaterialBlending does not, so what that turns on is not undone here.
    if (blendOn != 1)
        return;
    device->SetRenderState(kAlphaBlendEnable, kFalse);
    device->SetTextureStageState(0, kAlphaArg1, kArgTexture);
    // One and zero let the source replace the target, the neutral pair for blending that is off.
    device->SetRenderState(kSrcBlend, kBlendOne);
    device->SetRenderState(kDestBlend, kBlendZero);
    blendOn = 0;
    ++blendKey;
}

void LRenderAPI_Direct3D::ColourKeyOff()
{
    if (!colourKeyOn)
        return;
    device->SetRenderState(kColorKeyEnable, kFalse);
    colourKeyOn = 0;
}

void LRenderAPI_Direct3D::SetMaterialBlending(uint32_t blendBits)
{
    device->SetRenderState(kAlphaBlendEnable, kTrue);
    // Without the depth-test bit the polygon is drawn over whatever is there, and the depth test
    // stays off until SetDepthStates is called.
    if (!(blendBits & kMaterialBlendingDepthTest))
        device->SetRenderState(kZEnable, kFalse);
    device->SetRenderState(kSrcBlend, kBlendSrcAlpha);
    device->SetRenderState(kDestBlend, kBlendInvSrcAlpha);
}

void LRenderAPI_Direct3D::ApplyBlendBits(uint32_t blendBits, bool keyOff)
{
    if (blendBits && !overlayMode) {
        SetMaterialBlending(blendBits);
        return;
    }
    if (!blendBits)
        SetDepthStates();
    if (keyOff)
        ColourKeyOff();
    ResetBlend();
}

void LRenderAPI_Direct3D::EnableDiffuseBlend(uint8_t key)
{
    // The weight comes from the top byte of the vertex colour: alpha 64 gives about a quarter
    // source and three quarters target. The key does not enter the blending; it is only
    // remembered, so that a later request can be compared with it.
    device->SetRenderState(kAlphaBlendEnable, kTrue);
    device->SetTextureStageState(0, kAlphaOp, kOpSelectArg1);
    device->SetTextureStageState(0, kAlphaArg1, kArgDiffuse);
    device->SetRenderState(kSrcBlend, kBlendSrcAlpha);
    device->SetRenderState(kDestBlend, kBlendInvSrcAlpha);
    blendKey = key;
    blendOn = 1;
}

void LRenderAPI_Direct3D::SetTexturedLighting(int32_t code)
{
    // Unlit shows the texel alone and ignores the vertex colour. Lit passes combine the two by the
    // renderer's own operation and arguments, by default texture times diffuse: texel 200 with
    // diffuse 128 gives about 100.
    if (code == kD3DUnlit) {
        device->SetTextureStageState(0, kColorArg1, kArgTexture);
        device->SetTextureStageState(0, kColorOp, kOpSelectArg1);
    } else {
        device->SetTextureStageState(0, kColorArg2, textureColourArg2);
        device->SetTextureStageState(0, kColorOp, textureColourOp);
        device->SetTextureStageState(0, kColorArg1, textureColourArg1);
    }
}

void LRenderAPI_Direct3D::SetUntexturedLighting(int32_t code)
{
    if (code == kD3DUnlit) {
        device->SetRenderState(kShadeMode, kShadeFlat);
    } else if (code == kD3DGouraud || code == kD3DLambert) {
        // A disabled first stage lets the interpolated vertex colour through as it is. Gouraud and
        // Lambert then differ only in the shade mode, and a code that is none of the three changes
        // nothing.
        device->SetTextureStageState(0, kColorOp, kOpDisable);
        device->SetRenderState(kShadeMode, code == kD3DGouraud ? kShadeGouraud : kShadeFlat);
    }
}

void LRenderAPI_Direct3D::PutTexture(LTexture_Direct3D* texture)
{
    // The copy is made on first use and stays owned by the texture; the device is handed only a
    // plain pointer to it.
    if (!texture->surface)
        texture->Upload();
    device->SetTexture(0, texture->surface.get());
}

void LRenderAPI_Direct3D::SetTextureState(LTexture_Direct3D* texture, int32_t code, uint32_t blendBits)
{
    if (!device || texture == cachedTexture)
        return;
    if (texture)
        PutTexture(texture);
    cachedTexture = texture;
    // Lighting and fill mode are sent only when the code or the pass has changed, so moving
    // between textures under the same lighting costs just the texture change and the blend bits.
    if (cachedLighting != code || cachedPass != kD3DPassTextured) {
        device->SetRenderState(kFillMode, kFillSolid);
        SetTexturedLighting(code);
        if (code != kD3DUnlit)
            device->SetRenderState(kFlushBatch, 0);
        cachedLighting = code;
        cachedPass = kD3DPassTextured;
    }
    // The colour key is left as it stands here, unlike in the plain passes, which switch it off.
    ApplyBlendBits(blendBits, false);
}

void LRenderAPI_Direct3D::SetTextureAlphaState(LTexture_Direct3D* texture, int32_t code)
{
    if (!device || !texture)
        return;
    // With the texture already in place only depth and blending can need work. A colour-keyed
    // texture always goes through SetTextureBlend, which returns by itself when its key is already
    // set.
    if (texture == cachedTexture) {
        SetDepthStates();
        if (texture->GetOpacity() != blendKey || (texture->flags & kTextureColourKey))
            SetTextureBlend(texture->GetOpacity(), 0);
        return;
    }
    cachedPass = kD3DPassTextured;
    cachedTexture = texture;
    PutTexture(texture);
    SetDepthStates();
    // The opacity serves as the cache key only; the weights come from the texture's own alpha.
    SetTextureBlend(texture->GetOpacity(), 0);
    device->SetRenderState(kFillMode, kFillSolid);
    SetTexturedLighting(code);
}

void LRenderAPI_Direct3D::SetPlainState(uint32_t pass, int32_t code, uint32_t blendBits)
{
    if (!device)
        return;
    // Texture, fill mode and blend bits are looked at only when the pass changes. Clearing the
    // cached texture makes the next textured polygon put its texture back on the stage.
    if (cachedPass != pass) {
        cachedPass = pass;
        cachedTexture = nullptr;
        device->SetRenderState(kFlushBatch, 0);
        device->SetTexture(0, nullptr);
        device->SetRenderState(kFillMode, pass == kD3DPassWireframe ? kFillWireframe : kFillSolid);
        ApplyBlendBits(blendBits, true);
    }
    // Checked apart from the pass, so that a change of lighting within the same pass still reaches
    // the device.
    if (cachedLighting != code) {
        SetUntexturedLighting(code);
        cachedLighting = code;
    }
}

void LRenderAPI_Direct3D::SetUntexturedBlendState(uint8_t key, int32_t code)
{
    if (!device || (cachedPass == kD3DPassUntextured && blendOn == 1))
        return;
    cachedPass = kD3DPassUntextured;
    cachedTexture = nullptr;
    device->SetTexture(0, nullptr);
    device->SetRenderState(kFillMode, kFillSolid);
    SetDepthStates();
    ColourKeyOff();
    // Diffuse blending already set under this key is kept; otherwise it is set and the key
    // remembered.
    if (!(blendOn == 1 && blendKey == key))
        EnableDiffuseBlend(key);
    SetUntexturedLighting(code);
}

void LRenderAPI_Direct3D::SetTextureBlend(uint8_t key, int inverted)
{
    if (blendOn == 1 && blendKey == key)
        return;
    device->SetRenderState(kAlphaBlendEnable, kTrue);
    device->SetTextureStageState(0, kAlphaOp, kOpSelectArg1);
    device->SetTextureStageState(0, kAlphaArg1, kArgTexture);
    // Inverted swaps the two weights: a texel alpha of 64 normally gives the source about a
    // quarter, and inverted about three quarters.
    device->SetRenderState(kSrcBlend, inverted ? kBlendInvSrcAlpha : kBlendSrcAlpha);
    device->SetRenderState(kDestBlend, inverted ? kBlendSrcAlpha : kBlendInvSrcAlpha);
    blendKey = key;
    blendOn = 1;
}

void LRenderAPI_Direct3D::SetBlendState(int32_t value)
{
    // This acts on the renderer drawing at the moment, which need not be this one, and does
    // nothing when there is none. The value is cut to its low byte, so 256 becomes 0.
    if (current)
        current->SetUntexturedBlendState(uint8_t(value), kD3DUnlit);
}

// ---- Frame: clears and fog ----

bool LRenderAPI_Direct3D::FogOn() const { return camera && camera->fogMode != kFogOff; }

// With both the vertex and the table fog modes off, Direct3D takes the fog factor from the alpha
// byte of each vertex's specular colour; DrawBackground fills that byte. The fog colour is not set
// here but once a frame in BeginFrame.
void LRenderAPI_Direct3D::SetFogStates(LD3DDevice& d)
{
    if (!camera)
        return;
    d.SetRenderState(kFogEnable, kTrue);
    d.SetLightState(kLightFogMode, kFogNone);
    d.SetRenderState(kFogTableMode, kFogNone);
    d.SetRenderState(kRangeFogEnable, kFalse);
    d.SetLightState(kLightFogDensity, FloatBits(camera->GetFogDensity()));
    d.SetLightState(kLightFogStart, FloatBits(float(camera->fogStartDistance)));
    d.SetLightState(kLightFogEnd, FloatBits(float(camera->fogEndDistance)));
}

void LRenderAPI_Direct3D::BeginFrame()
{
    if (!device)
        return;
    // The cache must not carry over from the last frame, or the first polygons could skip states
    // they need.
    ResetStateCache();
    uint32_t colour = BgrToArgb(background, 0);
    if (FogOn()) {
        // Under fog the target is cleared to the fog colour instead of the background, so empty
        // areas match geometry that has faded out completely.
        colour = D3DArgb(0, camera->fogColour[0], camera->fogColour[1], camera->fogColour[2]);
        SetFogStates(*device);
        device->SetRenderState(kFogColor, colour);
    } else {
        device->SetRenderState(kFogEnable, kFalse);
    }
    uint32_t flags = 0;
    if (modeFlags & kRenderClear)
        flags |= kClearTarget;
    if (modeFlags & kRenderStencil)
        flags |= kClearStencil;
    if (modeFlags & kRenderZBuffer)
        flags |= kClearZBuffer;
    // Depth is cleared to 1.0, the far end, so that under the less-than test anything nearer
    // passes. Without a depth buffer the value is not used.
    if (flags)
        device->Clear(width, height, flags, colour, (modeFlags & kRenderZBuffer) ? 1.0f : 0.0f);
}

void LRenderAPI_Direct3D::ClearZBuffer()
{
    // Only the depth flag is passed, so the picture drawn so far stays and the colour argument has
    // no effect.
    if (device && !(modeFlags & kRenderMemory) && (modeFlags & kRenderZBuffer))
        device->Clear(width, height, kClearZBuffer, 0, 1.0f);
}

void LRenderAPI_Direct3D::SetCullMode(const L3DCamera* c)
{
    // Without a camera or a world both sides of a polygon are drawn.
    const bool culls = c && c->world && c->world->culling;
    device->SetRenderState(kCullMode, culls ? kCullCW : kCullNone);
}

// ---- Material caches ----

void LRenderAPI_Direct3D::DrawMaterialCache(LCacheMaterial* cache, L3DCamera* c, L3DObject* object)
{
    // A memory-only renderer has no device: its frame is drawn with the current renderer's.
    if (modeFlags & kRenderMemory) {
        // The host runs this same method on its own device and with its own state cache; without a
        // host nothing is drawn.
        if (LRenderAPI_Direct3D* host = MemoryFrameHost())
            host->DrawMaterialCache(cache, c, object);
        return;
    }
    if (!device || !cache || !cache->material)
        return;
    // What follows sets device states directly, past the cache. The cache stays unset to the end
    // of the method, so the next cached call sends its states in full.
    ResetStateCache();
    if (!overlayMode)
        SetCullMode(c);
    // Blending off; blend-on follows, so that the next translucent polygon sets it again.
    device->SetRenderState(kAlphaBlendEnable, kFalse);
    device->SetTextureStageState(0, kAlphaArg1, kArgTexture);
    device->SetRenderState(kSrcBlend, kBlendOne);
    device->SetRenderState(kDestBlend, kBlendZero);
    blendOn = 0;

    const LMaterial& m = *cache->material;
    // Either bit alone makes this nonzero and so counts as blending.
    const uint32_t blendBits = m.flags & (kMaterialBlending | kMaterialBlendingDepthTest);
    // Gouraud wins when an object reports both, and without an object the cache is drawn unlit.
    const bool gouraud = object && object->IsGouraud();
    const bool lambert = !gouraud && object && object->IsLambert();
    LRendererVertex* v = cache->vertexRecords.get();
    const uint16_t* idx = cache->indices.get();
    // Whole triangles only: 8 indices give 2 here, and the spare ones take no part in the colour
    // work below.
    const uint32_t triangles = cache->indexCount / 3;
    // An index past the vertex count yields null, and the loops below then skip the whole triangle
    // rather than write outside the array.
    auto vertexOf = [&](uint32_t t, int k) -> LRendererVertex* {
        const uint16_t n = idx[t * 3 + uint32_t(k)];
        return n < cache->vertexCount ? &v[n] : nullptr;
    };
    auto* second = static_cast<LTexture_Direct3D*>(m.textures[1]);
    const bool mapped = (m.flags & kMaterialMapped) != 0;
    if (mapped) {
        if (auto* first = static_cast<LTexture_Direct3D*>(m.textures[0]))
            PutTexture(first);
        if (blendBits)
            SetMaterialBlending(blendBits);
        device->SetRenderState(kFillMode, (m.flags & kMaterialWireFrame) ? kFillWireframe : kFillSolid);
        if (gouraud) {
            device->SetRenderState(kShadeMode, kShadeGouraud);
            SetTexturedLighting(kD3DGouraud);
        } else if (lambert) {
            device->SetRenderState(kShadeMode, kShadeFlat);
            SetTexturedLighting(kD3DLambert);
            for (uint32_t t = 0; t < triangles; ++t) {
                LRendererVertex *a = vertexOf(t, 0), *b = vertexOf(t, 1), *d = vertexOf(t, 2);
                if (!a || !b || !d)
                    continue;
                // Flat shading uses a single colour per triangle, so all three corners get the
                // average. It is written into the cache's own vertices.
                a->colour = b->colour = d->colour = D3DAverage3(a->colour, b->colour, d->colour);
            }
        } else {
            device->SetRenderState(kShadeMode, kShadeFlat);
            SetTexturedLighting(kD3DUnlit);
        }
        if (second) {
            if (!second->surface)
                second->Upload();
            device->SetTexture(1, second->surface.get());
            // The second texture reads the second set of texture coordinates in the vertex.
            device->SetTextureStageState(1, kTexCoordIndex, 1);
            if (factorBlending) {
                // The intensity becomes the factor's alpha byte: 0.5 gives 127, hence 0x7F000000.
                // That share is taken from the first stage's result and the rest from the second
                // texture.
                const uint32_t factor = uint32_t(m.GetTextureIntensity(0) * 255.0f);
                device->SetRenderState(kTextureFactor, (factor & 0xFF) << 24);
                device->SetTextureStageState(1, kColorArg1, kArgCurrent);
                device->SetTextureStageState(1, kColorOp, kOpBlendFactorAlpha);
                device->SetTextureStageState(1, kColorArg2, kArgTexture);
            } else {
                // Without factor blending the second texture is added to the first stage's result
                // and clamped: 200 plus 100 gives 255. The intensity plays no part.
                device->SetTextureStageState(1, kColorArg1, kArgTexture);
                device->SetTextureStageState(1, kColorOp, kOpAdd);
                device->SetTextureStageState(1, kColorArg2, kArgCurrent);
            }
        }
    } else if (m.flags & (kMaterialWireFrame | kMaterialFlat)) {
        device->SetRenderState(kFlushBatch, 0);
        device->SetTexture(0, nullptr);
        device->SetRenderState(kFillMode, (m.flags & kMaterialWireFrame) ? kFillWireframe : kFillSolid);
        // Feature bit 8 chooses how the material colour is mixed in, and the word of the renderer
        // drawing at the moment goes before this one's.
        const uint32_t word = current ? current->features : features;
        auto mix = [&](uint32_t c) {
            const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            return (word & 8) ? D3DModulate(r, g, b, m.red, m.green, m.blue)
                              : D3DIntensityBlend(r, g, b, c >> 24, m.red, m.green, m.blue);
        };
        // The mixed colours replace those in the cache, so drawing the same cache again without
        // refilling it would mix the material in twice.
        if (gouraud) {
            device->SetTextureStageState(0, kColorOp, kOpDisable);
            device->SetRenderState(kShadeMode, kShadeGouraud);
            for (uint32_t i = 0; i < cache->vertexCount; ++i)
                v[i].colour = mix(v[i].colour);
        } else {
            for (uint32_t t = 0; t < triangles; ++t) {
                LRendererVertex *a = vertexOf(t, 0), *b = vertexOf(t, 1), *d = vertexOf(t, 2);
                if (!a || !b || !d)
                    continue;
                const uint32_t average = D3DAverage3(a->colour, b->colour, d->colour);
                // Lambert keeps the first corner's top byte beside the averaged colour, because
                // the intensity blend reads it. Unlit triangles take the plain material colour,
                // fully opaque.
                a->colour = b->colour = d->colour =
                    lambert ? mix((average & 0xFFFFFF) | (a->colour & 0xFF000000u)) : BgrToArgb(m.colour, 0xFF);
            }
            device->SetTextureStageState(0, kColorOp, kOpDisable);
            device->SetRenderState(kShadeMode, kShadeFlat);
        }
    }
    // The flags tell Direct3D neither to clip nor to light, so the vertices must arrive already
    // clipped to the target and with their final colours.
    device->DrawIndexedPrimitive(kTriangleList, kRendererVertexFormat, v, cache->vertexCount, idx, cache->indexCount,
                                 kDoNotClip | kDoNotLight);
    if (c)
        c->drawnPolygons += int32_t(cache->indexCount / 3);
    if (mapped && second) {
        // The second stage has to be switched off again, or the next polygon with one texture
        // would still be combined with this one.
        device->SetTextureStageState(1, kColorOp, kOpDisable);
        device->SetTexture(1, nullptr);
    }
    // ResetBlend would skip this blending, since the blend-on mark is 0, so it is ended here. The
    // depth states follow because the material may have switched the depth test off.
    if (blendBits) {
        device->SetRenderState(kAlphaBlendEnable, kFalse);
        SetDepthStates();
    }
}

// ---- Sprites and background ----

uint8_t BackgroundFogByte(float start, float end, float farDistance)
{
    // Start and end are fractions of the far distance: 0.5 and 1.5 at distance 100 mean fog from
    // 50 to 150.
    const float s = start * farDistance, e = end * farDistance;
    if (farDistance < s)
        return 255;
    // The equality test also keeps the division below from dividing by zero, as with a far
    // distance of 0.
    if (farDistance > e || e == s)  // a fog without depth that ends here leaves nothing to see through
        return 0;
    // For fog from 50 to 150 seen at 100, half of the range is left: 0.5 times 255 is cut to 127.
    return uint8_t((e - farDistance) / (e - s) * 255.0f);
}

void LRenderAPI_Direct3D::RestartSceneForSprite()
{
    // Only the first sprite of a scene opens a new one. The flush comes first so that waiting
    // polygons still land in the scene they belong to. The counter has 8 bits and returns to 0
    // after 256 sprites.
    if (spritesInScene == 0) {
        device->SetRenderState(kFlushBatch, 0);
        device->EndScene();
        device->BeginScene();
    }
    ++spritesInScene;
}

void LRenderAPI_Direct3D::SetSpriteTexture(LTexture_Direct3D* texture)
{
    if (cachedPass == kD3DPassTextured && cachedTexture == texture)
        return;
    if (!texture->surface)
        texture->Upload();
    cachedPass = kD3DPassTextured;
    device->SetRenderState(kFillMode, kFillSolid);
    // The texture is remembered only when the device accepted it; a negative result is a failure.
    if (device->SetTexture(0, texture->surface.get()) >= 0)
        cachedTexture = texture;
    const uint8_t wantKey = texture->IsTransparent() ? 1 : 0;
    if (colourKeyOn != wantKey) {
        device->SetRenderState(kColorKeyEnable, wantKey ? kTrue : kFalse);
        colourKeyOn = wantKey;
    }
    // The texel colour is used alone, which is why the callers can pass a vertex colour of 0
    // without darkening the sprite.
    device->SetTextureStageState(0, kColorArg1, kArgTexture);
    device->SetTextureStageState(0, kColorOp, kOpSelectArg1);
}

void LRenderAPI_Direct3D::SetSpriteBlending(const LSprite& sprite, int inverted)
{
    // Opacity 128 blends under key 128. A fully opaque sprite with a transparent texture blends
    // under key 255, and everything else is drawn without blending.
    if (sprite.GetOpacity() < 255)
        SetTextureBlend(sprite.GetOpacity(), inverted);
    else if (sprite.texture && sprite.texture->IsTransparent())
        SetTextureBlend(255, inverted);
    else
        ResetBlend();
}

namespace {

// The sprite's corners as vertices, in reverse order or as they stand.
void SpriteVertices(const LSprite& sprite, const LTexture* texture, uint32_t colour, uint32_t specular, bool reversed,
                    LRendererVertex out[4])
{
    for (int i = 0; i < 4; ++i) {
        // Reversed takes the corners as 3, 2, 1, 0, which turns the winding of the fan round.
        const LSprite::Corner& c = sprite.corners[reversed ? 3 - i : i];
        LRendererVertex& v = out[i];
        v = LRendererVertex{c.x, c.y, 0.0f, 1.0f, colour, specular, 0.0f, 0.0f, 0.0f, 0.0f};
        // Corner coordinates are in texels and Direct3D wants fractions: 32 in a row of 128 gives
        // 0.25. Without a texture, or with one of no size, they stay 0 and nothing is divided.
        if (texture && texture->bufferRowLength > 0 && texture->bufferRows > 0) {
            v.u1 = c.u / float(texture->bufferRowLength);
            v.v1 = c.v / float(texture->bufferRows);
        }
    }
}

}  // namespace

void LRenderAPI_Direct3D::DrawSprite(L3DCamera* c, LSprite* sprite)
{
    if (modeFlags & kRenderMemory) {
        if (LRenderAPI_Direct3D* host = MemoryFrameHost())
            host->DrawSprite(c, sprite);
        return;
    }
    if (!device || !sprite)
        return;
    RestartSceneForSprite();
    // Sprites lie over the scene, so neither depth nor fog may touch them; both are put back at
    // the end of the method.
    device->SetRenderState(kZEnable, kFalse);
    device->SetRenderState(kFogEnable, kFalse);
    const uint8_t opacity = sprite->GetOpacity();
    const uint32_t colour = BgrToArgb(sprite->colour, opacity);
    auto* texture = static_cast<LTexture_Direct3D*>(sprite->texture);
    LRendererVertex q[4];
    // Bit 8 draws the texture and bit 4 a filled rectangle, which is also what a sprite with both
    // bits gets when it has no texture. Bit 2 is tested separately below.
    if ((sprite->drawMode & 8) && texture) {
        SetSpriteBlending(*sprite, 0);
        SetSpriteTexture(texture);
        SpriteVertices(*sprite, texture, 0, 0, true, q);
        device->DrawPrimitive(kTriangleFan, kRendererVertexFormat, q, 4, kDoNotUpdateExtents | kDoNotLight);
    } else if (sprite->drawMode & 4) {
        // An opaque sprite after blending under another key stays in blend mode: alpha 255 weighs
        // the source 1 and the target 0, which looks the same as no blending.
        if ((blendOn == 1 && blendKey != opacity) || opacity < 255)
            EnableDiffuseBlend(opacity);
        else
            ResetBlend();
        if (cachedPass != kD3DPassUntextured) {
            cachedPass = kD3DPassUntextured;
            cachedTexture = nullptr;
            device->SetTexture(0, nullptr);
            device->SetRenderState(kFillMode, kFillSolid);
            ColourKeyOff();
            device->SetRenderState(kShadeMode, kShadeFlat);
            device->SetRenderState(kFlushBatch, 0);
        }
        SpriteVertices(*sprite, nullptr, colour, 0, true, q);
        device->DrawPrimitive(kTriangleFan, kRendererVertexFormat, q, 4, kDoNotUpdateExtents | kDoNotLight);
    }
    // The outline comes on top of what was drawn above: mode 6 fills and then outlines. Blending
    // is reset first, so the outline is solid whatever the opacity.
    if (sprite->drawMode & 2) {
        cachedTexture = nullptr;
        device->SetTexture(0, nullptr);
        device->SetRenderState(kFillMode, kFillWireframe);
        ColourKeyOff();
        ResetBlend();
        device->SetRenderState(kFlushBatch, 0);
        SpriteVertices(*sprite, nullptr, colour, 0, true, q);
        device->DrawPrimitive(kTriangleFan, kRendererVertexFormat, q, 4, kDoNotUpdateExtents | kDoNotLight);
    }
    // This switches fog on again after the sprite; the fog colour set in BeginFrame still holds.
    if (FogOn())
        SetFogStates(*device);
    SetDepthStates();
}

void LRenderAPI_Direct3D::DrawBackground(L3DCamera* c, LSprite* sprite)
{
    if (modeFlags & kRenderMemory) {
        if (LRenderAPI_Direct3D* host = MemoryFrameHost())
            host->DrawBackground(c, sprite);
        return;
    }
    if (!device || !sprite)
        return;
    RestartSceneForSprite();
    // The corners are passed in their own order here, not reversed as in DrawSprite, so culling is
    // switched off and their winding does not matter.
    device->SetRenderState(kCullMode, kCullNone);
    SetSpriteBlending(*sprite, 1);
    device->SetRenderState(kZEnable, kFalse);
    auto* texture = static_cast<LTexture_Direct3D*>(sprite->texture);
    if ((sprite->drawMode & 8) && texture) {
        SetSpriteTexture(texture);
        uint32_t specular = 0;
        // Fog stays on for the background, and all four corners carry the same factor in the
        // specular alpha, so the picture fades evenly: 255 leaves it clear and 0 gives the pure
        // fog colour.
        if (FogOn()) {
            float start = 0.0f, end = 1.0f;
            camera->GetFogRange(&start, &end);
            specular = uint32_t(BackgroundFogByte(start, end, float(viewport[4]))) << 24;
        }
        LRendererVertex q[4];
        SpriteVertices(*sprite, texture, 0, specular, false, q);
        device->DrawPrimitive(kTriangleFan, kRendererVertexFormat, q, 4, kDoNotLight);
    }
    // Culling goes back to what this renderer's camera asks for, but on the device of the renderer
    // drawing at the moment when there is one.
    LRenderAPI_Direct3D* r = current ? current : this;
    if (r->device)
        r->device->SetRenderState(kCullMode, camera && camera->world && camera->world->culling ? kCullCW : kCullNone);
    SetDepthStates();
}
