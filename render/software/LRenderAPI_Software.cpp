/*
 * Holds the buffers and state that software polygons draw with, and runs a frame: it takes the
 * renderer lock, makes itself current, clears the depth buffer if one is used, locks the surface,
 * lets the camera draw and undoes these steps. The current renderer is shared by the whole
 * process, so it is saved and put back around drawing. Sprites and backgrounds go through a single
 * polygon of four points, rewritten for each of them.
 */
#include "render/software/LRenderAPI_Software.h"

#include <mutex>
#include <new>
#include <utility>

#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LSprite.h"
#include "engine3d/LTexture.h"
#include "engine3d/RendererLock.h"
#include "engine3d/LAPICLBK.h"
#include "render/software/SoftwareFillers.h"

LRenderAPI_Software* LRenderAPI_Software::current = nullptr;

namespace {

// Room of a temporary vertex list: a polygon's largest vertex count.
constexpr size_t kTemporaryRoom = 256;

}  // namespace

LRenderAPI_Software::LRenderAPI_Software(L3DWorld* w, LAPICLBK* d) : LRenderAPICLBK(w, d)
{
    absPitch = 0;
    viewport[0] = viewport[1] = viewport[2] = viewport[3] = 0;
    clipList.reserve(kTemporaryRoom);
    clipUVs.reserve(kTemporaryRoom * 4);
    // Without a driver there is no sprite polygon, and DrawSprite and DrawBackground return at
    // once.
    if (!driver)
        return;
    spritePolygon = driver->CreatePolygon(nullptr, 2, nullptr);
    spritePolygon->maxVertices = 4;
    spriteMaterial = std::make_unique<LMaterial>(world, "SpriteMat", nullptr, 0xFFFFFFFF, 0, nullptr);
    spriteMaterial->flags = 0;
    spritePolygon->SetMaterialAndCopyPoints(spriteMaterial.get(), driver);
    for (int i = 0; i < 4; ++i) {
        L3DPoint* point = driver->CreatePoint(0, 0, 0, 0, 0, 0, 0);
        point->screenPos[2] = 20.0f;
        spritePolygon->AddPointRef(point);
    }
}

LRenderAPI_Software::~LRenderAPI_Software()
{
    if (spritePolygon) {
        spritePolygon->owner = nullptr;
        spritePolygon->changed = 1;
        // The list is copied because it goes with the polygon, while the points are destroyed
        // after the polygon that refers to them.
        const std::vector<L3DPoint*> points = spritePolygon->vertices;
        driver->DestroyPolygon(spritePolygon);
        for (L3DPoint* point : points)
            driver->DestroyPoint(point);
    }
    spriteMaterial.reset();
    zBuffer.reset();
    zBufferSize = 0;
    LRenderAPI_Software::DetachCamera();
    // The shared pointers must not outlive the renderer they name.
    if (current == this)
        current = nullptr;
    if (LTexture::currentRenderer == this)
        LTexture::currentRenderer = nullptr;
}

void LRenderAPI_Software::PrepareZBuffer()
{
    const int bytes = BytesPerPixel();
    // Counted in pixels including the row's padding, so that depth and colour share one index: a
    // pitch of 1284 at 2 bytes gives 642 entries. An unknown pixel size gives 0 and no buffer.
    const uint32_t rowLength = bytes ? absPitch / uint32_t(bytes) : 0;
    if (zBufferHeight != height || zBufferRowLength != rowLength) {
        zBuffer.reset();
        zBufferRowLength = rowLength;
        zBufferHeight = height;
    }
    const uint64_t entries = uint64_t(zBufferHeight) * zBufferRowLength;
    // The byte size is kept in 32 bits, hence the bound. A failed allocation leaves the buffer
    // null with size 0, and the next call tries again.
    if (!zBuffer && entries && entries * 4 <= UINT32_MAX) {
        zBuffer.reset(new (std::nothrow) int32_t[size_t(entries)]);
        zBufferSize = zBuffer ? uint32_t(entries * 4) : 0;
    }
    // Cleared on every call, also when the old buffer is kept.
    if (zBuffer)
        std::fill_n(zBuffer.get(), zBufferSize / 4, 0);
}

void LRenderAPI_Software::SetPitchAndViewport(int32_t p)
{
    if (p != kKeepMode)
        SetPitch(p);
    SetViewport(-1, -1, -1, -1, -1);
}

void LRenderAPI_Software::SizeScanBuffers()
{
    // The four buffers are sized together, so the length of one stands for all.
    if (edgesA.size() == height)
        return;
    edgesA.assign(height, ScanEdge{});
    edgesB.assign(height, ScanEdge{});
    spanStartX.assign(height, 0);
    spanEndX.assign(height, 0);
}

// The returned renderer has to be given back to EndDrawing, which makes it current again.
LRenderAPI_Software* LRenderAPI_Software::BeginDrawing(uint8_t* pixels)
{
    LRenderAPI_Software* previous = current;
    current = this;
    LTexture::currentRenderer = this;
    targetPixels = pixels;
    // The target may have grown since the camera was attached.
    SizeScanBuffers();
    return previous;
}

void LRenderAPI_Software::EndDrawing(LRenderAPI_Software* previous)
{
    targetPixels = nullptr;
    current = previous;
    LTexture::currentRenderer = previous;
}

void LRenderAPI_Software::RenderFrame()
{
    // The mutex is recursive, so the same thread may enter again while it draws.
    std::lock_guard<std::recursive_mutex> lock(RendererLock());
    LRenderAPI_Software* const saved = current;
    current = this;
    BeginFrame();
    if (modeFlags & kRenderZBuffer)
        PrepareZBuffer();
    if (camera) {
        if (uint8_t* pixels = LockSurface()) {
            // The result is ignored because this renderer is already current; the one to restore
            // was saved before that.
            BeginDrawing(pixels);
            camera->RenderWorld(*this);
            EndDrawing(saved);
            UnlockSurface(pixels);
        }
    }
    EndFrame();
    // Also covers a frame without a camera or whose surface could not be locked, where EndDrawing
    // did not run.
    current = saved;
}

int LRenderAPI_Software::AttachCamera(L3DCamera* c)
{
    const int status = LRenderAPICLBK::AttachCamera(c);
    if (c) {
        // An empty list differs from any height above 0, so the buffers are built anew even when
        // the height is unchanged.
        edgesA.clear();
        SizeScanBuffers();
    }
    return status;
}

void LRenderAPI_Software::DetachCamera()
{
    camera = nullptr;
    edgesA = {};
    edgesB = {};
    spanStartX = {};
    spanEndX = {};
}

int LRenderAPI_Software::IsFeatureSupported(uint32_t feature) const
{
    return feature == 4 || feature == 8 || feature == 16 || feature == 256 || feature == 32768;
}

void LRenderAPI_Software::EnableFeature(uint32_t feature)
{
    LRenderAPICLBK::EnableFeature(feature);
    // The base class changes the feature first, so the refreshed materials see its new state.
    if (feature == 4 && world)
        world->materials->RefreshAll();
}

void LRenderAPI_Software::DisableFeature(uint32_t feature)
{
    LRenderAPICLBK::DisableFeature(feature);
    if (feature == 4 && world)
        world->materials->RefreshAll();
}

void LRenderAPI_Software::DrawSprite(L3DCamera* c, LSprite* sprite)
{
    if (!c || !sprite || !spritePolygon || spritePolygon->vertexCount != 4)
        return;
    LPolygon& p = *spritePolygon;
    LMaterial& m = *spriteMaterial;
    // The camera is no scene object: the polygon has no owner while it draws a sprite.
    p.owner = nullptr;
    p.changed = 1;
    const float near = float(c->nearDistance);
    const float fx = c->projectionX * 0.05f, fy = c->projectionY * 0.05f;
    for (int i = 0; i < 4; ++i) {
        L3DPoint& v = *p.vertices[size_t(i)];
        const LSprite::Corner& k = sprite->corners[i];
        // Works back from screen pixels to camera space at the near distance, which the visibility
        // test and clipping use. With a halfWidth of 320 and a projectionX of 6400, fx is 320 and
        // a corner at x 480 gets 0.5. In y the sign turns, as screen lines run downward.
        v.cameraPos[0] = (k.x - c->halfWidth) / fx;
        v.cameraPos[1] = (c->halfHeight - k.y) / fy;
        v.cameraPos[2] = near;
        v.screenPos[0] = k.x;
        v.screenPos[1] = k.y;
        v.screenPos[2] = near;
        v.inView = c->IsPointVisible(v);
        p.SetUV(i, k.u, k.v);
    }
    // Outside counts as crossing: a sprite is always drawn, clipped when needed.
    const bool clip = p.ClassifyAgainstView(*c) != kViewInside;
    const uint32_t mode = sprite->drawMode;
    const int32_t d = depth;
    // Draws one layer through the clipped list when the polygon crosses the view.
    auto drawLayer = [&](auto&& fill) {
        if (!clip)
            return fill();
        int32_t n = 0;
        // Each layer is clipped afresh, because the scratch lists are handed back after every
        // fill.
        p.ClipToView(*c, p.vertices.data(), c->clipOutput, L3DCamera::kClipVertexCount, &n, 0);
        if (n < 1)
            return;
        clipList.assign(c->clipOutput, c->clipOutput + n);
        clipUVs.assign(size_t(n) * 4, 0.0f);
        std::swap(p.vertices, clipList);
        std::swap(p.uvs, clipUVs);
        p.vertexCount = uint8_t(n);
        // Keeps the set-ups from copying the zeroed coordinates over those of the clipped points.
        temporaryVertices = 1;
        fill();
        temporaryVertices = 0;
        std::swap(p.vertices, clipList);
        std::swap(p.uvs, clipUVs);
        // Without this the test at the top would refuse every later sprite.
        p.vertexCount = 4;
    };
    if (mode & kSpriteTextured) {
        m.SetWireFrame(0);
        m.SetTexture(0, sprite->texture);
        drawLayer([&] {
            if (d == 15 || d == 16 || d == 24 || d == 32)
                m.SetSemiTransparency(uint8_t(sprite->opacity));
            FillScreenSprite(p, kSpriteTextured | (mode & kSpriteColourKey), d);
        });
    } else if (mode & kSpriteFilled) {
        m.SetWireFrame(0);
        m.SetColor(sprite->colour);
        drawLayer([&] {
            if (d == 15 || d == 16 || d == 32)
                m.SetSemiTransparency(uint8_t(sprite->opacity));
            FillScreenSprite(p, kSpriteFilled, d);
        });
    }
    // Not an alternative to the layers above: the outline is drawn on top of a textured or filled
    // sprite.
    if (mode & kSpriteOutline) {
        m.SetWireFrame(1);
        m.SetColor(sprite->colour);
        drawLayer([&] { DrawOutlineOfDepth(p, d); });
    }
}

void LRenderAPI_Software::DrawBackground(L3DCamera* c, LSprite* sprite)
{
    if (!c || !sprite || !spritePolygon || spritePolygon->vertexCount != 4)
        return;
    LPolygon& p = *spritePolygon;
    p.owner = nullptr;
    p.changed = 1;
    if (!(sprite->drawMode & kSpriteTextured))
        return;
    spriteMaterial->SetTexture(0, sprite->texture);
    for (int i = 0; i < 4; ++i) {
        L3DPoint& v = *p.vertices[size_t(i)];
        const LSprite::Corner& k = sprite->corners[i];
        // Screen positions are enough here, as a background is neither classified nor clipped.
        v.screenPos[0] = k.x;
        v.screenPos[1] = k.y;
        v.screenPos[2] = float(c->nearDistance);
        p.SetUV(i, k.u, k.v);
    }
    FillBackground(p, depth);
}
