// An object's part of a frame: the frame hook, the projection of its bounding box and the view
// test, the transformation and projection of its vertices, relighting, the submission of its
// polygons and its projected shadow.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DLight.h"
#include "engine3d/L3DLightAmbiant.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LPlane.h"
#include "engine3d/LPolygon.h"
#include "engine3d/PolygonSubmission.h"

namespace {

template <class F>
void ForEachPolygonOf(const LDataLink* list, F&& f)
{
    if (list)
        for (LDataLinkNode* n = list->head; n; n = n->next)
            f(*static_cast<LPolygon*>(n->data));
}

void AverageColoursIfLambert(const L3DObject& o)
{
    if (o.flags & kObjLambert)
        ForEachPolygonOf(o.GetPolygonList(), [](LPolygon& p) { p.AverageVertexColours(); });
}

// The object's dynamic lights on top of the static colour set.
void ApplyDynamicLights(L3DObject& o)
{
    if (o.world && o.world->ambient)
        o.world->ambient->LightObjectDynamic(o, o.dynamicLights, o.dynamicLightCount, 1);
}

// The ambient light and the object's static lights, then its dynamic lights.
void RelightOwnStatic(L3DObject& o)
{
    if (o.world && o.world->ambient)
        o.world->ambient->LightObjectStatic(o, o.staticLights, o.staticLightCount);
    o.locationFlags &= ~kLocFullLight;
    ApplyDynamicLights(o);
    AverageColoursIfLambert(o);
}

// Everything a projection of the box's points from their local positions reads: the location and
// camera values the pass takes (of the matrices, their 3x3 parts) and each point's local
// position. Not taken (Take false) where a projection reads more than that or changes its own
// input: with fog (the record takes the previous fog factor), with more than eight points, or
// with a point that has a renderer record (which takes the point's colour and, for a mapped
// material, its turned normal). No padding, so that equal inputs are equal bytes; only the
// points up to the count are taken and compared.
struct BoxInputs {
    static constexpr int32_t kMaxPoints = 8;

    bool Take(const LBasePoint& b, const L3DObject& o, const L3DCamera& c)
    {
        if (c.fogMode != kFogOff || b.count > kMaxPoints)
            return false;
        box = &b;
        camera = &c;
        for (int row = 0; row < 3; ++row) {
            std::memcpy(world[row], &o.worldMatrix.m[4 * row], sizeof world[row]);
            std::memcpy(view[row], &c.viewMatrix.m[4 * row], sizeof view[row]);
        }
        std::memcpy(hotSpot, o.hotSpot, sizeof hotSpot);
        std::memcpy(scale, o.scale, sizeof scale);
        std::memcpy(position, o.position, sizeof position);
        std::memcpy(eye, c.position, sizeof eye);
        for (int i = 0; i < 4; ++i) {
            sides[i][0] = c.viewPlanes[i].nx;
            sides[i][1] = c.viewPlanes[i].ny;
            sides[i][2] = c.viewPlanes[i].nz;
        }
        screen[0] = c.projectionX;
        screen[1] = c.projectionY;
        screen[2] = c.halfWidth;
        screen[3] = c.halfHeight;
        farDistance = c.farDistance;
        nearDistance = c.nearDistance;
        count = b.count;
        unused = 0;
        bool recorded = false;
        float(*to)[3] = points;
        b.ForEachPoint([&](const L3DPoint& p) {
            recorded |= p.rendererVertex != nullptr;
            std::memcpy(*to, p.localPos, sizeof *to);
            ++to;
        });
        return !recorded;
    }
    // The bytes taken: the points past the count are not.
    size_t Size() const { return offsetof(BoxInputs, points) + sizeof points[0] * size_t(count); }
    bool Equals(const std::vector<uint8_t>& kept) const
    {
        return kept.size() == Size() && std::memcmp(kept.data(), this, Size()) == 0;
    }
    void Keep(std::vector<uint8_t>& kept) const
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(this);
        kept.assign(bytes, bytes + Size());
    }

    const LBasePoint* box;
    const L3DCamera* camera;
    float world[3][3], view[3][3];
    float hotSpot[3], scale[3], position[3], eye[3];
    float sides[4][3];
    float screen[4];  // projection x and y, half width and height
    int32_t farDistance, nearDistance, count, unused;
    float points[kMaxPoints][3];
};
static_assert(sizeof(BoxInputs) == 2 * sizeof(void*) + (46 + 3 * BoxInputs::kMaxPoints) * sizeof(float) +
                                       4 * sizeof(int32_t),
              "BoxInputs has no padding");

// The lights' own frame step (their markers); a copy, as a light may refile itself.
void UpdateLights(L3DLight* const* lights, uint8_t count, L3DCamera* camera)
{
    L3DLight* copy[L3DObject::kMaxLights];
    std::copy(lights, lights + count, copy);
    for (uint8_t i = 0; i < count; ++i) {
        copy[i]->Update(camera);
        copy[i]->LightPass(camera);
    }
}

}  // namespace

void L3DObject::PrefetchFrameStates(const LDataLinkNode* node)
{
    // The current mesh frame, from lines the steps before asked for.
    const auto frameOf = [](const L3DObject* o) -> const Frame* {
        return o->HasFrame(o->currentFrame) ? o->m_frames[size_t(o->currentFrame)].get() : nullptr;
    };
    // The nearest object first, at the deepest level: the box's points.
    if (!node)
        return;
    const auto* o = static_cast<const L3DObject*>(node->data);
    if (const L3DObject* box = o->boundingBox)
        if (const Frame* b = frameOf(box))
            b->points.ForFirstPoints(BoxInputs::kMaxPoints, [](const L3DPoint& p) { p.Prefetch(); });
    if (!(node = node->next))
        return;
    // The pool's entries, the draw list's arrays; the box's entries.
    o = static_cast<const L3DObject*>(node->data);
    if (const Frame* f = frameOf(o)) {
        f->points.PrefetchEntries();
        f->drawList.Prefetch();
    }
    if (const L3DObject* box = o->boundingBox)
        if (const Frame* b = frameOf(box))
            b->points.PrefetchEntries();
    if (!(node = node->next))
        return;
    // The mesh frame; the box's mesh frame.
    o = static_cast<const L3DObject*>(node->data);
    if (const Frame* f = frameOf(o)) {
        __builtin_prefetch(&f->points);
        __builtin_prefetch(&f->drawList);
        __builtin_prefetch(reinterpret_cast<const char*>(&f->drawList + 1) - 1);
    }
    if (const L3DObject* box = o->boundingBox)
        if (const Frame* b = frameOf(box))
            __builtin_prefetch(&b->points);
    if (!(node = node->next))
        return;
    // The frame tables, the box's lines and the box projection's kept inputs.
    o = static_cast<const L3DObject*>(node->data);
    if (o->HasFrame(o->currentFrame))
        __builtin_prefetch(&o->m_frames[size_t(o->currentFrame)]);
    for (size_t at = 0; at < o->m_boxInputs.capacity(); at += 64)
        __builtin_prefetch(o->m_boxInputs.data() + at, 1);
    if (const L3DObject* box = o->boundingBox) {
        __builtin_prefetch(box);
        __builtin_prefetch(&box->position);
        if (box->HasFrame(box->currentFrame))
            __builtin_prefetch(&box->m_frames[size_t(box->currentFrame)]);
    }
    if (!(node = node->next))
        return;
    // The object's own lines that the passes read: the first ones, the location's, the flags and
    // links, and the frame's fields up to the view matrix.
    o = static_cast<const L3DObject*>(node->data);
    for (const void* p : {static_cast<const void*>(o), static_cast<const void*>(&o->m_frames),
                          static_cast<const void*>(&o->worldMatrix), static_cast<const void*>(&o->hotSpot),
                          static_cast<const void*>(&o->position),
                          static_cast<const void*>(&o->locationFlags), static_cast<const void*>(&o->flags),
                          static_cast<const void*>(&o->boundingBox)})
        __builtin_prefetch(p);
    const auto* end = reinterpret_cast<const char*>(&o->viewMatrix + 1);
    for (const auto* p = reinterpret_cast<const char*>(&o->cacheDrawing); p < end; p += 64)
        __builtin_prefetch(p);
    __builtin_prefetch(end - 1);
}

void L3DObject::BeginFrame(L3DCamera* camera)
{
    // The frame's first projection of the box is always made; Update's may reuse it.
    ForgetBoxInputs();
    if (frameHook && frameHook(this, frameHookUser) == 1) {
        SetPositionChanged(1);
        ProjectPoints(camera);
    } else if (locationFlags & kLocChanged) {
        ProjectPoints(camera);
    }
    StoreSphereCentres();
}

void L3DObject::ForgetBoxInputs()
{
    m_boxInputs.clear();
    ForEachChild([](L3DObject* c) { c->ForgetBoxInputs(); });
}

void L3DObject::StoreSphereCentres()
{
    for (int i = 0; i < 3; ++i)
        sphereCentre[i] = position[i];
    sphereCentre[3] = 0.0f;
    ForEachChild([](L3DObject* c) { c->StoreSphereCentres(); });
}

void L3DObject::UpdateProjection(L3DCamera* camera)
{
    if (flags & kObjTextureShadow)
        UpdateShadowHeight();
    ProjectPoints(camera);
    if (flags & kObjMovable)
        ProjectPoints(camera);
}

void L3DObject::Update(L3DCamera* camera)
{
    UpdateProjection(camera);
    if (locationFlags & kLocChanged)
        TransformPoints(camera);
    // Others may project the box before the next frame (picking, the box's own polygons).
    ForgetBoxInputs();
}

void L3DObject::UpdateAndDrawLit(L3DCamera* camera)
{
    UpdateProjection(camera);
    // The object moved, so DrawLit's lighting pass projects every object of the subtree in view
    // (when this one is): nothing between reads or writes the vertices or the camera.
    if (locationFlags & kLocChanged)
        TransformSubtree(camera, inView != 0);
    ForgetBoxInputs();
    DrawLit(camera);
}

void L3DObject::ProjectPoints(L3DCamera* camera)
{
    if (!transformValid)
        ComputeTransform();
    transformValid = 0;
    if (!IsCollisionEnabled())
        for (int i = 0; i < 3; ++i)
            previousPosition[i] = position[i];
    if (boundingBox)
        for (int i = 0; i < 3; ++i)
            boundingBox->position[i] = position[i];
    if (flags & kObjHidden) {
        inView = 0;
        return;
    }
    if (!camera) {
        // Without a camera only the transforms are brought up to date.
        ForEachChild([](L3DObject* c) { c->ProjectPoints(nullptr); });
        return;
    }
    if (boundingBox) {
        const LBasePoint* box = boundingBox->GetPoints();
        if (locationFlags & kLocChanged) {
            BoxInputs inputs;
            const bool taken = box && inputs.Take(*box, *this, *camera);
            if (!taken || !inputs.Equals(m_boxInputs)) {
                L3DPoint::ProjectAllFromLocal(box, *this, *camera);
                if (taken)
                    inputs.Keep(m_boxInputs);
                else
                    m_boxInputs.clear();
            }
        } else if (camera->locationFlags & kLocChanged) {
            m_boxInputs.clear();
            boundingBox->worldMatrix = worldMatrix;
            L3DPoint::ProjectAll(box, *camera);
        }
    }
    if (!boundsValid) {
        float lo[4], hi[4];
        ComputeLocalBounds(lo, hi, &radius);
        boundsValid = 1;
    }
    for (int i = 0; i < 3; ++i)
        sphereCentre[i] = position[i];
    sphereCentre[3] = 0.0f;
    // The radius is the mesh's own: a scaled object reaches as far as its largest factor takes it.
    const float reach =
        radius * std::max({std::fabs(scale[0]), std::fabs(scale[1]), std::fabs(scale[2])});
    const float sphere[4] = {sphereCentre[0], sphereCentre[1], sphereCentre[2], reach};
    const int cls = camera->ClassifySphere(sphere);
    LCacheMaterialList* caches = GetCaches();
    if (cls == kSphereInside || cls == kSphereCrossing) {
        if (caches)
            cls == kSphereInside ? caches->DisableClipping() : caches->EnableClipping();
        inView = 1;
        if (parent && !parent->inView)
            MarkAncestorsInView();
    } else if (cls == kSphereOutside) {
        inView = 0;
    }
    ForEachChild([&](L3DObject* c) { c->ProjectPoints(camera); });
}

void L3DObject::MarkAncestorsInView()
{
    for (L3DObject* a = parent; a && !a->inView; a = a->parent) {
        if (LCacheMaterialList* caches = a->GetCaches())
            caches->EnableClipping();
        a->inView = 1;
    }
}

void L3DObject::TransformPoints(L3DCamera* camera) { TransformSubtree(camera, false); }

void L3DObject::TransformSubtree(L3DCamera* camera, bool project)
{
    for (int i = 0; i < 3; ++i)
        previousPosition[i] = position[i];
    m_verticesProjected = false;
    if (!(flags & kObjHidden)) {
        if (project && inView && camera) {
            L3DPoint::ProjectAllFromLocal(GetPoints(), *this, *camera);
            m_verticesProjected = true;
        } else {
            L3DPoint::TransformAllToWorld(GetPoints(), *this, camera);
        }
    }
    ForEachChild([&](L3DObject* c) { c->TransformSubtree(camera, project); });
}

void L3DObject::DrawLit(L3DCamera* camera)
{
    if (!inView)
        return;
    LightPass(camera);
    SubmitPolygons(camera);
}

void L3DObject::LightPass(L3DCamera* camera)
{
    projectionState = 4;
    if ((camera->locationFlags & kLocChanged) || (locationFlags & kLocChanged)) {
        ProjectVertices(camera);
        UpdateLights(staticLights, staticLightCount, camera);
        UpdateLights(dynamicLights, dynamicLightCount, camera);
    }
    if (locationFlags & kLocFullLight)
        RelightStatic();
    if ((locationFlags & kLocDynamicLight) && inView) {
        ApplyDynamicLights(*this);
        AverageColoursIfLambert(*this);
        locationFlags &= ~kLocDynamicLight;
        ForEachChild([](L3DObject* c) { c->RelightDynamic(); });
    }
}

void L3DObject::ProjectVertices(L3DCamera* camera)
{
    if (inView) {
        if (!(flags & kObjHidden)) {
            if (!m_verticesProjected)
                L3DPoint::ProjectAll(GetPoints(), *camera);
            projectionState = 2;
        }
        SetOrientationChanged(0);
        SetPositionChanged(0);
    }
    m_verticesProjected = false;
    ForEachChild([&](L3DObject* c) { c->ProjectVertices(camera); });
}

void L3DObject::RelightStaticAll()
{
    RelightOwnStatic(*this);
    ForEachChild([](L3DObject* c) { c->RelightStaticAll(); });
}

void L3DObject::RelightStatic()
{
    if (!inView)
        return;
    RelightOwnStatic(*this);
    ForEachChild([](L3DObject* c) { c->RelightStatic(); });
}

void L3DObject::RelightDynamic()
{
    if (!inView)
        return;
    ApplyDynamicLights(*this);
    AverageColoursIfLambert(*this);
    locationFlags &= ~kLocDynamicLight;
    ForEachChild([](L3DObject* c) { c->RelightDynamic(); });
}

void L3DObject::SubmitPolygons(L3DCamera* camera)
{
    const bool cached = cacheDrawing == 1 && !framesEdited && world && world->GetDriverCapability();
    SubmitFrame(camera, cached);
    ForEachChild([&](L3DObject* c) {
        if (c->children && c->children->count > 0)
            c->SubmitPolygons(camera);
        else
            c->SubmitFrame(camera, cached);
    });
    // Light markers go to the depth list once per frame (L3DWorld::RenderScene).
}

void L3DObject::SubmitFrame(L3DCamera* camera, bool cached)
{
    if (!(flags & kObjHidden) && inView) {
        if (IsDynamic())
            MatrixMultiply(&camera->viewMatrix, &worldMatrix, &viewMatrix);
        else
            viewMatrix = camera->viewMatrix;
        const bool kept = projectionState == 4;
        if (shadow && (flags & kObjTextureShadow)) {
            if (kept) {
                SubmitVisiblePolygon(*shadow, *camera);
            } else {
                PlaceShadowPlane(camera);
                SubmitPolygonForDrawing(*shadow, *camera);
            }
        }
        // A moving object is lit afresh by the ambient light and every light of the world.
        if (IsDynamic() && !(flags & kObjMovable) && (flags & (kObjGouraud | kObjLambert)) && world && world->ambient) {
            world->ambient->LightObjectAll(*this);
            if (!(flags & kObjGouraud))
                ForEachPolygonOf(GetPolygonList(), [](LPolygon& p) { p.AverageVertexColours(); });
        }
        LCacheMaterialList* caches = cached ? GetCaches() : nullptr;
        if (caches)
            caches->Render(camera, this);
        // The caches hold triangles only: quadrangles are drawn one by one on both paths. A frame
        // of triangles only is not walked again until a polygon or the list changes shape.
        if ((!caches || !caches->HoldsOnlyTriangles()) &&
            LPolygonSubmitter(*camera).SubmitList(GetPolygonList(), kept, cached, this, GetDrawList()) && caches)
            caches->MarkOnlyTriangles();
    }
    if ((flags & kObjBoxShown) && boundingBox)
        ForEachPolygonOf(boundingBox->GetPolygonList(), [&](LPolygon& p) {
            if (p.ClassifyAgainstView(*camera) != kViewOutside)
                p.SubmitToRenderList(*camera);
        });
    if ((flags & kObjAxisShown) && world)
        world->DrawAxis(camera, this);
}

int L3DObject::ComputeShadowPlane(LPlane* plane)
{
    if (!HasPolygons(1) || !boundingBox)
        return 0;
    const LBasePoint* box = boundingBox->GetPoints();
    if (!box || box->count < 6)
        return 0;
    const float* p3 = box->GetPoint(3)->worldPos;
    const float* p5 = box->GetPoint(5)->worldPos;
    const float bottom = std::min(p3[1], p5[1]);
    const float q[3] = {position[0], bottom, position[2]};
    float dist = 9999999.0f, unused = 9999999.0f;
    if (world && world->cluster && world->cluster->HasOctree())
        world->cluster->QueryDistances(q, 0.0f, &dist, &unused);
    const float size = 25.0f * std::max(std::fabs(p5[0] - p3[0]), std::fabs(p5[2] - p3[2]));
    if (!(dist >= 0.0f) || !(dist < size))
        return 0;
    const float value = float(shadowIntensity) / size * (size - dist);
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    const int intensity = int(value);
    plane->Set(0.0f, 1.0f, 0.0f, bottom - dist + 0.0001f);
    return intensity;
}

void L3DObject::DrawShadowPolygons(L3DCamera* camera, const LPlane& plane, int intensity)
{
    ForEachPolygonOf(GetPolygonList(), [&](LPolygon& p) { p.DrawPlanarShadow(*camera, plane, uint8_t(intensity)); });
    SetOrientationChanged(1);
    ForEachChild([&](L3DObject* c) { c->DrawShadowPolygons(camera, plane, intensity); });
}
