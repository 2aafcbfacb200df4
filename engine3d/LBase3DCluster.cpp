// The cluster: its dynamic and static lists, the octree built from the static objects, the
// frame passes over both, picking, the static geometry's shading switches and "BCLU".
#include "engine3d/LBase3DCluster.h"

#include "engine3d/L3DCamera.h"
#include "engine3d/LCacheMaterial.h"
#include "engine3d/L3DLight.h"
#include "engine3d/L3DOctreeNode.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPlane.h"
#include "engine3d/LRenderAPICLBK.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// Holds the world's top-level objects in two lists and turns the static ones into an octree.
// Optimize merges the static list into the tree once, or SetRoot installs a tree already read;
// both finalise it and then relight the world. Per frame, Render draws camera textures and the
// octree and starts the dynamic objects, while CollideAndDraw moves each of them through
// collision, drawing and shadow. Picking and saving consult both the lists and the octree, because
// static geometry can sit in either. The lists only refer to their objects, whereas the cluster
// owns the tree.
bool IsCloneType(uint32_t type) { return type == kTypeClone || type == kTypeAnimatedClone; }

// Returns 0 when the object was removed and 1 when it was not listed.
int RemoveFrom(LDataLink& list, const L3DObject* object)
{
    LDataLinkNode* node = list.FindNode(object);
    if (!node)
        return 1;
    list.RemoveNode(node, 1);
    return 0;
}

}  // namespace

LBase3DCluster::LBase3DCluster(L3DWorld* w) : L3DObject("Base_Cluster", w) {}

// Reset runs here, before the members are destroyed, so the lights can detach while the octree
// still exists.
LBase3DCluster::~LBase3DCluster() { Reset(); }

template <class F>
void LBase3DCluster::ForEachIn(const LDataLink& list, F&& f)
{
    for (LDataLinkNode* n = list.head; n;) {
        // The next node is read before f runs, so f may take its own object out of the list. It
        // must not remove the following one, whose node is already held.
        LDataLinkNode* next = n->next;
        f(static_cast<L3DObject*>(n->data));
        n = next;
    }
}

template <class F>
void LBase3DCluster::ForEachAhead(const LDataLink& list, F&& f)
{
    for (LDataLinkNode* n = list.head; n;) {
        LDataLinkNode* next = n->next;
        // The hint goes out before f works on the current object, giving the next one's data time
        // to arrive. On the last node next is null and is passed on as it is.
        L3DObject::PrefetchFrameStates(next);
        f(static_cast<L3DObject*>(n->data));
        n = next;
    }
}

int LBase3DCluster::AddDynamic(L3DObject* object)
{
    // Each clone goes in front of the current head, so clones added as A then B are walked as B,
    // A, ahead of the other objects.
    LDataLinkNode* node = IsCloneType(object->type) ? dynamicList.InsertBefore(object, dynamicList.head)
                                                    : dynamicList.InsertAfter(object, nullptr);
    return node ? 0 : 1;
}

int LBase3DCluster::RemoveDynamic(L3DObject* object) { return RemoveFrom(dynamicList, object); }

int LBase3DCluster::AddStatic(L3DObject* object)
{
    if (!object->HasPolygons(0))
        return 1;
    staticList.InsertAfter(object, nullptr);
    return 0;
}

int LBase3DCluster::RemoveStatic(L3DObject* object) { return RemoveFrom(staticList, object); }

void LBase3DCluster::Reset()
{
    dynamicList.RemoveAll();
    staticList.RemoveAll();
    // Lights keep the nodes they lit: they let go before the tree does.
    if (m_root && world && world->lights)
        world->lights->DetachAll();
    m_root.reset();
    delete boundingBox;
    boundingBox = nullptr;
}

void LBase3DCluster::BuildRoot()
{
    // The box starts inside out so that the first object replaces both corners. Objects spanning 0
    // to 10 and 5 to 20 on an axis then give 0 to 20.
    float lo[3] = {99999.0f, 99999.0f, 99999.0f}, hi[3] = {-99999.0f, -99999.0f, -99999.0f};
    ForEachIn(staticList, [&](L3DObject* o) {
        // The bounds call fills four floats per corner and a radius; only the three axes are used
        // here.
        float a[4], b[4], r;
        o->ComputeLocalBounds(a, b, &r);
        for (int i = 0; i < 3; ++i) {
            if (a[i] < lo[i])
                lo[i] = a[i];
            if (b[i] > hi[i])
                hi[i] = b[i];
        }
    });
    m_root = std::make_unique<L3DOctreeNode>(lo, hi, world, nullptr);
    m_root->ComputeBounds();
}

void LBase3DCluster::Optimize()
{
    // The cluster has no box of its own: the reference is only cleared.
    boundingBox = nullptr;
    // A second call finds the tree in place and only relights. Static objects added after the
    // first merge therefore stay in staticList, which picking and saving still walk.
    if (staticList.head && !m_root) {
        BuildRoot();
        // The head is fetched anew on each pass because the merge changes the list; a saved next
        // pointer could be stale.
        while (LDataLinkNode* first = staticList.head) {
            auto* o = static_cast<L3DObject*>(first->data);
            o->MergeInto(m_root.get());
            // The merge removes the object from the world and so from this list; one that
            // stayed (the world keeping removed objects) must not be merged again.
            if (staticList.head && staticList.head->data == o)
                staticList.RemoveNode(staticList.head, 1);
        }
        // Finalised once, after the last merge, so that it covers the polygons of every object.
        m_root->Finalize(1);
    }
    if (world && world->lights)
        world->lights->RelightAll();
}

int LBase3DCluster::SetRoot(std::unique_ptr<L3DOctreeNode> root)
{
    // The tree is held by value, so a refused one is destroyed on return and the caller cannot try
    // it again.
    if (m_root || !root)
        return 1;
    // Polygons that took their materials while read sit in their nodes' caches already; the
    // finalisation fills the caches again from the polygons.
    auto dropCaches = [](L3DObject* node, auto& self) -> void {
        if (LCacheMaterialList* caches = node->GetCaches())
            caches->RemoveAt(-1);
        node->ForEachChild([&](L3DObject* c) { self(c, self); });
    };
    dropCaches(root.get(), dropCaches);
    m_root = std::move(root);
    // The move has emptied root, so from here on the tree is reached through m_root.
    m_root->Finalize(1);
    if (world && world->lights)
        world->lights->RelightAll();
    return 0;
}

void LBase3DCluster::MarkOctreeChanged()
{
    if (m_root)
        m_root->InvalidateLighting();
}

void LBase3DCluster::QueryDistances(const float point[3], float radius, float* d1, float* d2) const
{
    if (m_root)
        m_root->QueryDistances(point, d1, d2, radius);
}

void LBase3DCluster::CollectStaticNodes(std::vector<L3DObject*>& nodes, const float min[3], const float max[3]) const
{
    if (m_root)
        m_root->CollectNodesInBox(nodes, min, max);
}

int LBase3DCluster::RenderCameraTextures(L3DCamera* camera)
{
    // Cameras are gathered first and drawn afterwards. Each material can supply two, so eight
    // materials with both slots filled use up the whole array; later ones are passed over without
    // an error.
    L3DCamera* cameras[kMaxTextureCameras];
    int n = 0;
    // The first 16 in list order; the others wait for a later frame.
    for (LDataLinkNode* m = world->cameraTextureMaterials.head; m; m = m->next) {
        const auto* material = static_cast<const LMaterial*>(m->data);
        if (!(material->flags & kMaterialCameraTexture) || !material->IsInView())
            continue;
        for (int slot = 0; slot < 2; ++slot)
            if (L3DCamera* c = material->GetTextureCamera(slot); c && n < kMaxTextureCameras)
                cameras[n++] = c;
    }
    int drawn = 0;
    // Drawing a camera's frame can come back into Render; the flag stops that inner call from
    // starting another round of camera textures. It must be cleared on the way out, or later
    // frames would skip the textures.
    m_renderingCameraTextures = true;
    for (int i = 0; i < n; ++i) {
        L3DCamera* c = cameras[i];
        // A camera without a renderer cannot draw and does not count towards the result.
        if (!c->currentRenderer)
            continue;
        c->SetOrientationChanged(1);
        c->currentRenderer->RenderFrame();
        c->SetOrientationChanged(1);
        drawn = 1;
    }
    m_renderingCameraTextures = false;
    // The main renderer begins its frame again only if a texture was drawn in between.
    if (drawn && camera->currentRenderer)
        camera->currentRenderer->BeginFrame();
    return drawn;
}

void LBase3DCluster::Render(L3DCamera* camera)
{
    // The texture pass runs inside the condition, so the order of the tests matters: a nested
    // frame, a camera without a renderer or a memory renderer must stop the evaluation before it.
    // The camera is marked changed only when a texture was drawn.
    if (!m_renderingCameraTextures && camera->currentRenderer &&
        !(camera->currentRenderer->modeFlags & kRenderMemory) && RenderCameraTextures(camera))
        camera->SetOrientationChanged(1);
    if (m_root)
        m_root->ProjectAndDrawLit(camera);
    // Every dynamic object begins its frame here, before CollideAndDraw tests them against each
    // other.
    ForEachAhead(dynamicList, [&](L3DObject* o) { o->BeginFrame(camera); });
}

void LBase3DCluster::CollideWithTree(L3DCamera* camera, L3DObject* o, L3DObject* p) const
{
    // The test excludes the object itself and members of its own hierarchy, so a part does not
    // collide with its parent.
    if (p != o && p->IsCollisionEnabled() && !L3DObject::IsSameHierarchy(o, p))
        o->CollideWith(camera, p);
    // Children are visited even when p failed the test, so a parent with collision switched off
    // can still have parts that are hit.
    p->ForEachChild([&](L3DObject* c) { CollideWithTree(camera, o, c); });
}

void LBase3DCluster::CollideObjectTree(L3DCamera* camera, L3DObject* o, LDataLinkNode* further) const
{
    if (o->IsCollisionEnabled()) {
        // An object that did not move meets nothing (CollideWith answers 0 before any hook),
        // so its walk over the others is skipped.
        const float* move = o->CurrentMotion().move;
        if (move[0] != 0.0f || move[1] != 0.0f || move[2] != 0.0f) {
            ForEachIn(dynamicList, [&](L3DObject* p) { CollideWithTree(camera, o, p); });
            // These are roots from outside this cluster's list; a null pointer simply means there
            // are none.
            for (LDataLinkNode* n = further; n; n = n->next)
                CollideWithTree(camera, o, static_cast<L3DObject*>(n->data));
        }
        // Runs once, after all the tests of this object, and also for one that did not move.
        o->ResolveCollisions(camera);
    }
    // Each child is judged by its own motion, so a part that moves is tested even when its parent
    // stands still.
    o->ForEachChild([&](L3DObject* c) { CollideObjectTree(camera, c, further); });
}

void LBase3DCluster::CollideAndDraw(L3DCamera* camera, LDataLinkNode* further)
{
    ForEachAhead(dynamicList, [&](L3DObject* o) {
        // Each object is collided, resolved and drawn before the next begins, so later objects
        // meet the earlier ones after their step.
        CollideObjectTree(camera, o, further);
        o->UpdateAndDrawLit(camera);
        // The shadow falls on static geometry, so an octree is required. An intensity of 0 means
        // there is no shadow to draw.
        if (HasOctree() && o->HasProjectedShadow() && o->IsVisible()) {
            LPlane plane;
            const int intensity = o->ComputeShadowPlane(&plane);
            if (intensity != 0 && camera->currentRenderer) {
                // The blend state is opened and closed around each shadow so that the next object
                // is not drawn with it.
                camera->currentRenderer->SetBlendState(intensity);
                o->DrawShadowPolygons(camera, plane, intensity);
                camera->currentRenderer->EndBlendState();
            }
        }
    });
    // The cluster is an object too and gets its own update after the listed ones.
    Update(camera);
}

void LBase3DCluster::CollideAndDrawLit(L3DCamera* camera, LDataLinkNode* further)
{
    CollideAndDraw(camera, further);
    DrawLit(camera);
}

void LBase3DCluster::FindObjectAt(L3DCamera* camera, int32_t x, int32_t y, L3DObject** found, float* distance)
{
    // Dynamic objects rely on the projection made by the frame passes. Static objects are not
    // walked by those passes, so they are projected below first. Both share found and distance,
    // which carry the best hit from one list to the other. The octree is not searched.
    ForEachIn(dynamicList, [&](L3DObject* o) {
        if (o->IsInView())
            o->FindObjectAt(camera, x, y, found, distance);
    });
    ForEachIn(staticList, [&](L3DObject* o) {
        o->ProjectPoints(camera);
        if (o->IsInView())
            o->FindObjectAt(camera, x, y, found, distance);
    });
}

LPolygon* LBase3DCluster::FindPolygonAt(L3DCamera* camera, int32_t x, int32_t y, float* depth) const
{
    L3DObject* object = nullptr;
    LPolygon* polygon = nullptr;
    auto search = [&](L3DObject* o) {
        o->ProjectPoints(camera);
        if (o->IsInView())
            o->FindPolygonAt(camera, x, y, &object, &polygon, depth);
    };
    // The groups are searched in order and a hit ends the search: a dynamic polygon at depth 50 is
    // returned even if a static one lies at depth 10. Nearness is only weighed within a group.
    ForEachIn(dynamicList, search);
    if (!polygon)
        ForEachIn(staticList, search);
    if (!polygon && m_root)
        search(m_root.get());
    return polygon;
}

int LBase3DCluster::SetGouraud(int on, L3DObject* object)
{
    if (object && object->IsDynamic())
        return 1;
    // Compared with the request, so that the static geometry can leave Gouraud lighting.
    if ((on != 0) == (IsGouraud() != 0))
        return 0;
    // The cluster's own switch is set even without an octree, since the comparison above reads it
    // on the next call.
    L3DObject::SetGouraud(on);
    if (m_root)
        m_root->SetGouraud(on);
    return 0;
}

int LBase3DCluster::SetLambert(int on, L3DObject* object)
{
    if (object && object->IsDynamic())
        return 1;
    // Works like the Gouraud switch: an unchanged request ends here with 0.
    if ((on != 0) == (IsLambert() != 0))
        return 0;
    L3DObject::SetLambert(on);
    if (m_root)
        m_root->SetLambert(on);
    return 0;
}

int LBase3DCluster::GroupPolygonsByMaterial(L3DObject* object, uint8_t mask)
{
    for (LDataLink* list : {&staticList, &dynamicList})
        ForEachIn(*list, [&](L3DObject* o) { o->GroupPolygonsByMaterial(mask); });
    if (object)
        object->SetPositionChanged(1);
    return 0;
}

void LBase3DCluster::SetHidden(int flag)
{
    flag ? Hide(0) : Show();
    if (m_root)
        m_root->ShowBoundingBox(flag, flag);
}

void LBase3DCluster::ScaleStatic(float factor)
{
    // Reaches only objects still in the list; geometry already merged into the octree keeps its
    // size, so scaling belongs before Optimize.
    ForEachIn(staticList, [&](L3DObject* o) { o->ScaleMesh(factor); });
}

void LBase3DCluster::SaveQSB(QsbChunkWriter& writer, const L3DObject* filter, uint32_t mask) const
{
    // Each count is the number of chunks its part writes, so that a reader taking that many
    // never runs into the next part.
    auto passes = [filter](const L3DObject* o) { return !filter || o == filter; };
    // The counts precede the objects in the chunk, so a first walk counts and a second one writes.
    // With mask 8, a saved octree and three static objects of which one is not saved give statics
    // 3 and dynamics 0. The tests in both walks must stay in step.
    uint16_t statics = 0, dynamics = 0;
    if (mask & 8) {
        if (m_root && m_root->IsSaved())
            ++statics;
        ForEachIn(staticList, [&](L3DObject* o) { statics = uint16_t(statics + (passes(o) && o->IsSaved())); });
    }
    if (mask & 16)
        ForEachIn(dynamicList, [&](L3DObject* o) {
            dynamics = uint16_t(dynamics + (passes(o) && !IsCloneType(o->type) && o->IsSaved()));
        });
    const uint32_t start = writer.BeginChunk(ChunkTag("BCLU"), 0);
    writer.WriteU16(statics);
    writer.WriteU16(dynamics);
    writer.WriteU32(flags);
    if (mask & 8) {
        if (m_root)
            m_root->Save(writer, mask);
        ForEachIn(staticList, [&](L3DObject* o) {
            if (passes(o))
                o->Save(writer, mask);
        });
    }
    if (mask & 16)
        ForEachIn(dynamicList, [&](L3DObject* o) {
            if (passes(o) && !IsCloneType(o->type))
                o->Save(writer, mask);
        });
    // start is the value BeginChunk returned; it ties this end to the "BCLU" chunk, around
    // everything written since.
    writer.EndChunk(start);
}
