// The world's frame for one camera in its fixed order of passes, the background, the axis
// object, and picking at a screen point.
#include <cmath>

#include "engine3d/L3DBlob.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DLight.h"
#include "engine3d/L3DSound.h"
#include "engine3d/L3DZone.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LBaseCamera.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LSprite.h"
#include "engine3d/LTexture.h"
#include "engine3d/LAPICLBK.h"

namespace {

// Room for the largest polygon a planar shadow is cast for.
constexpr int kScratchPoints = 4;

}  // namespace

void L3DWorld::FillShadowScratch()
{
    LPolygon& scratch = ShadowScratchPolygon();
    if (scratch.GetVertexCount() > 0 || !driver)
        return;
    for (int i = 0; i < kScratchPoints; ++i)
        if (L3DPoint* p = driver->CreatePoint(0, 0, 0, 0, 0, 0, 0)) {
            m_scratchPoints.push_back(p);
            scratch.AddPointRef(p);
        }
    // Drawn only through the shadow routines: the material's list does not hold it.
    scratch.material = m_defaultShadowMaterial;
}

void L3DWorld::ReleaseShadowScratch()
{
    if (m_scratchPoints.empty())
        return;
    LPolygon& scratch = ShadowScratchPolygon();
    if (!scratch.vertices.empty() && scratch.vertices[0] == m_scratchPoints[0]) {
        scratch.vertices.clear();
        scratch.vertexCount = 0;
        scratch.material = nullptr;
    }
    for (L3DPoint* p : m_scratchPoints)
        driver ? driver->DestroyPoint(p) : delete p;
    m_scratchPoints.clear();
}

void L3DWorld::Render(L3DCamera* camera)
{
    FillShadowScratch();
    currentCamera = camera;
    camera->BeginFrame(camera);
    if (camera->IsCollisionEnabled())
        CollideCamera(camera);
    if (background)
        DrawBackground(camera);
    camera->drawnPolygons = 0;
    if (camera->renderMode == 4)
        RenderScene(camera);
    if (worldFlags & kWorldAxisShown)
        DrawAxis(camera, nullptr);
    camera->SetOrientationChanged(0);
    camera->SetPositionChanged(0);
    if (camera->currentRenderer)
        camera->currentRenderer->DrawGridOfCamera();
    sprites->DrawAll(*camera);
    currentCamera = nullptr;
}

void L3DWorld::CollideCamera(L3DCamera* camera)
{
    for (LDataLinkNode* n = cluster->dynamicList.head; n; n = n->next)
        if (n->data != camera)
            camera->CollideWith(camera, static_cast<L3DObject*>(n->data));
    camera->ResolveCollisions(camera);
    // The move is resolved: the next frame's move starts where the camera stands (an object's
    // own update does this for it, and the camera is never updated as an object).
    for (int i = 0; i < 3; ++i)
        camera->previousPosition[i] = camera->position[i];
}

void L3DWorld::RenderScene(L3DCamera* camera)
{
    camera->BeginDepthList();
    // The markers, with back-face culling off. Every camera is marked changed before and after:
    // this frame projects the objects for this camera, which another camera's next frame must
    // not take for its own. The drawing camera keeps its own change bits, so that an unchanged
    // view keeps its projections.
    const int32_t culled = culling;
    culling = 0;
    const uint32_t own = camera->locationFlags & kLocChanged;
    cameras->InvalidateAll(1);
    cameras->DrawOtherCameras(camera);
    lights->ProjectLights(camera);
    zones->UpdateAll(camera);
    sounds->DrawAll(camera);
    cameras->InvalidateAll(1);
    camera->locationFlags = (camera->locationFlags & ~kLocChanged) | own;
    culling = culled;
    blobs->TurnBlobsToCamera(camera);
    cluster->Render(camera);
    blobs->RunBlobPass(camera, objects.head);
    cluster->CollideAndDrawLit(camera, blobs->head);
    // Light markers once per frame (not after every object's submission, which filed each
    // marker once per object drawn and none in a world with nothing else to draw).
    lights->SubmitMarkers(camera);
    camera->WalkDepthList([camera](void* p) { static_cast<LPolygon*>(p)->SubmitToRenderList(*camera); });
    camera->BeginDepthList();
}

void L3DWorld::DrawBackground(L3DCamera* camera)
{
    LSprite* s = background.get();
    const LTexture* t = s ? s->texture : nullptr;
    if (!t || !camera)
        return;
    constexpr float kInverseTwoPi = 0.15915494f;
    const float tw = float(t->width), th = float(t->height);
    const float W = float(camera->viewWidth) * backgroundWidthFraction;
    const float H = float(camera->viewHeight) * backgroundHeightFraction;
    const float s1 = s->scale[0], s2 = s->scale[1];
    float du = kInverseTwoPi, dv = kInverseTwoPi;
    if (backgroundFollowsCamera) {
        du = (1.0f - camera->angles[1] / s1) * tw * kInverseTwoPi;
        dv = (1.0f - camera->angles[0] / s2) * th * kInverseTwoPi;
    }
    const float cz = std::cos(camera->angles[2]), sz = std::sin(camera->angles[2]);
    for (LSprite::Corner& c : s->corners) {
        if (c.x != 0.0f) {
            c.x = W;
            c.u = (du + tw) * s1;
        } else {
            c.u = du * s1;
        }
        if (c.y != 0.0f) {
            c.y = H;
            c.v = (dv + th) * s2;
        } else {
            c.v = dv * s2;
        }
        if (backgroundFollowsCamera) {
            const float u = c.u - tw / 2.0f, v = c.v - th / 2.0f;
            c.u = cz * u - sz * v + tw / 2.0f;
            c.v = cz * v + sz * u + th / 2.0f;
        }
    }
    if (camera->currentRenderer)
        camera->currentRenderer->DrawBackground(camera, s);
}

void L3DWorld::DrawAxis(L3DCamera* camera, L3DObject* object)
{
    if (!axis)
        return;
    if (object)
        axis->SetFrom(*object);
    else
        axis->Set(0, 0, 0, 0, 0, 0);
    axis->Update(camera);
    if (!axis->IsInView())
        return;
    axis->LightPass(camera);
    if (const LDataLink* list = axis->GetPolygonList())
        for (LDataLinkNode* n = list->head; n; n = n->next) {
            auto* p = static_cast<LPolygon*>(n->data);
            if (p->ClassifyAgainstView(*camera) != kViewOutside)
                p->SubmitToRenderList(*camera);
        }
}

LPolygon* L3DWorld::FindPolygonAt(L3DCamera* camera, int32_t x, int32_t y)
{
    if (!camera || !camera->currentRenderer)
        return nullptr;
    float depth = 65536.0f;
    return cluster->FindPolygonAt(camera, x, y, &depth);
}

L3DObject* L3DWorld::FindObjectAt(L3DCamera* camera, int32_t x, int32_t y, uint8_t kinds)
{
    if (!camera || !camera->currentRenderer)
        return nullptr;
    L3DObject* result = nullptr;
    float best = 999999.0f;
    if (kinds & kPickObjects)
        cluster->FindObjectAt(camera, x, y, &result, &best);
    if (kinds & kPickLights)
        lights->PickLights(camera, x, y, &result, &best);
    if (kinds & kPickZones)
        zones->PickAll(camera, x, y, &result, &best);
    if (kinds & kPickCameras)
        cameras->HitTestOtherCameras(camera, x, y, &result, &best);
    if (kinds & kPickBlobs)
        for (LDataLinkNode* n = blobs->head; n; n = n->next)
            static_cast<L3DBlob*>(n->data)->FindObjectAt(camera, x, y, &result, &best);
    if (kinds & kPickSounds)
        sounds->PickSounds(camera, x, y, &result, &best);
    return result;
}
