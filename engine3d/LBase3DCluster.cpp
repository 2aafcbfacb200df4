// The cluster's frame passes. Its two lists are the world's objects, dynamic or static.
#include "engine3d/LBase3DCluster.h"

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LPlane.h"
#include "render/LRenderAPICLBK.h"

template <class F>
void LBase3DCluster::ForEachListed(bool dynamic, F&& f) const
{
    for (LDataLinkNode* n = world->objects.head; n;) {
        LDataLinkNode* next = n->next;
        auto* o = static_cast<L3DObject*>(n->data);
        if ((o->IsDynamic() != 0) == dynamic)
            f(o);
        n = next;
    }
}

void LBase3DCluster::Render(L3DCamera* camera)
{
    ForEachListed(true, [&](L3DObject* o) { o->BeginFrame(camera); });
}

void LBase3DCluster::CollideWithTree(L3DCamera* camera, L3DObject* o, L3DObject* p) const
{
    if (p != o && p->IsCollisionEnabled() && !L3DObject::IsSameHierarchy(o, p))
        o->CollideWith(camera, p);
    p->ForEachChild([&](L3DObject* c) { CollideWithTree(camera, o, c); });
}

void LBase3DCluster::CollideObjectTree(L3DCamera* camera, L3DObject* o, LDataLinkNode* further) const
{
    if (o->IsCollisionEnabled()) {
        ForEachListed(true, [&](L3DObject* p) { CollideWithTree(camera, o, p); });
        for (LDataLinkNode* n = further; n; n = n->next)
            CollideWithTree(camera, o, static_cast<L3DObject*>(n->data));
        o->ResolveCollisions(camera);
    }
    o->ForEachChild([&](L3DObject* c) { CollideObjectTree(camera, c, further); });
}

void LBase3DCluster::CollideAndDraw(L3DCamera* camera, LDataLinkNode* further)
{
    ForEachListed(true, [&](L3DObject* o) {
        CollideObjectTree(camera, o, further);
        o->Update(camera);
        o->DrawLit(camera);
        if (HasOctree() && o->HasProjectedShadow() && o->IsVisible()) {
            LPlane plane;
            const int intensity = o->ComputeShadowPlane(&plane);
            if (intensity != 0 && camera->currentRenderer) {
                camera->currentRenderer->SetBlendState(intensity);
                o->DrawShadowPolygons(camera, plane, intensity);
                camera->currentRenderer->EndBlendState();
            }
        }
    });
}

void LBase3DCluster::FindObjectAt(L3DCamera* camera, int32_t x, int32_t y, L3DObject** found, float* distance) const
{
    ForEachListed(true, [&](L3DObject* o) {
        if (o->IsInView())
            o->FindObjectAt(camera, x, y, found, distance);
    });
    ForEachListed(false, [&](L3DObject* o) {
        o->ProjectPoints(camera);
        if (o->IsInView())
            o->FindObjectAt(camera, x, y, found, distance);
    });
}

LPolygon* LBase3DCluster::FindPolygonAt(L3DCamera* camera, int32_t x, int32_t y, float* depth) const
{
    L3DObject* object = nullptr;
    LPolygon* polygon = nullptr;
    for (bool dynamic : {true, false}) {
        ForEachListed(dynamic, [&](L3DObject* o) {
            o->ProjectPoints(camera);
            if (o->IsInView())
                o->FindPolygonAt(camera, x, y, &object, &polygon, depth);
        });
        if (polygon)
            break;
    }
    return polygon;
}
