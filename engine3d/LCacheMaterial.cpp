// Material caches: which triangles of an object share a material, and their vertex numbering.
#include "engine3d/LCacheMaterial.h"

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/LBasePoint.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LRendererVertex.h"
#include "engine3d/PolygonSubmission.h"
#include "engine3d/LRenderAPICLBK.h"

// Groups an object's triangles by material and draws each group from one index array and one
// record array. A frame runs through the list's Render: Rebuild numbers the points and fills the
// records when the cache is dirty, BuildFrameIndices picks what this frame shows, and the cache's
// Render hands the result to the camera's renderer. The numbering lives in the points themselves,
// as cacheIndex and rendererVertex, so caches that share a point overwrite each other's. For that
// reason a triangle's points are checked against this cache's records before its indices are used.
LCacheMaterial::~LCacheMaterial()
{
    for (LDataLinkNode* n = head; n; n = n->next)
        Unnumber(static_cast<LPolygon*>(n->data));
    DropRecords();
}

// Clears the points' links into this cache's record array, which would dangle once it is replaced
// or freed, and leaves links into another cache's array alone. The pool is walked rather than the
// triangles, so points whose triangles have left are reached too.
void LCacheMaterial::DropRecords()
{
    if (!vertexRecords || !m_pool)
        return;
    const auto begin = reinterpret_cast<uintptr_t>(vertexRecords.get());
    const uintptr_t end = begin + uintptr_t(m_recordCount) * sizeof(LRendererVertex);
    for (int32_t k = 0; k < m_pool->count; ++k) {
        L3DPoint* p = m_pool->GetPoint(k);
        const auto at = reinterpret_cast<uintptr_t>(p->rendererVertex);
        if (at >= begin && at < end)
            p->rendererVertex = nullptr;
    }
}

void LCacheMaterial::Unnumber(LPolygon* polygon)
{
    for (int32_t i = 0; i < polygon->GetVertexCount(); ++i) {
        L3DPoint* p = polygon->GetVertex(i);
        p->rendererVertex = nullptr;
        if (p->cacheIndex < kNoIndex) {
            p->cacheIndex = kNoIndex;
            --vertexCount;
        }
    }
}

// Points that already have a number keep it: a first triangle on fresh points takes 0, 1 and 2,
// and one sharing an edge with it adds only 3. The numbers hold until Rebuild gives them out
// afresh.
void LCacheMaterial::AddPolygon(LPolygon* polygon)
{
    if (polygon->GetVertexCount() != 3)
        return;
    InsertAfter(polygon, nullptr);
    for (int32_t i = 0; i < 3; ++i) {
        L3DPoint* p = polygon->GetVertex(i);
        if (p->cacheIndex == kNoIndex)
            p->cacheIndex = uint16_t(vertexCount++);
    }
    dirty = 1;
}

void LCacheMaterial::RemovePolygon(LPolygon* polygon)
{
    LDataLinkNode* node = FindNode(polygon);
    if (!node)
        return;
    RemoveNode(node, 1);
    Unnumber(polygon);
    dirty = 1;
}

void LCacheMaterialList::AddPolygon(LMaterial* material, LPolygon* polygon)
{
    LCacheMaterial* cache = Find(material);
    if (!cache) {
        // Made even for a polygon that is no triangle; the empty cache then gets no indices and
        // the list's Render deletes it.
        cache = new LCacheMaterial(material, points);  // owned by the list's node
        InsertAfter(cache, nullptr);
    }
    cache->AddPolygon(polygon);
}

void LCacheMaterialList::RemovePolygon(LMaterial* material, LPolygon* polygon)
{
    for (LDataLinkNode* n = head; n; n = n->next) {
        auto* cache = static_cast<LCacheMaterial*>(n->data);
        if (cache->material != material)
            continue;
        cache->RemovePolygon(polygon);
        if (cache->count == 0)
            DeleteNode(n);
        return;
    }
}

void LCacheMaterialList::DeleteNode(LDataLinkNode* node)
{
    // The cache's destructor un-numbers the points of its triangles, so those triangles must still
    // exist here.
    delete static_cast<LCacheMaterial*>(node->data);
    RemoveNode(node, 1);
}

void LCacheMaterialList::RemoveAt(int32_t index)
{
    if (index == -1) {
        while (head)
            DeleteNode(head);
        RemoveAll();
    } else if (LDataLinkNode* n = NodeAt(index)) {
        DeleteNode(n);
    }
}

void LCacheMaterialList::RemoveMaterial(const LMaterial* material)
{
    for (LDataLinkNode* n = head; n;) {
        LDataLinkNode* next = n->next;
        if (static_cast<LCacheMaterial*>(n->data)->material == material)
            DeleteNode(n);
        n = next;
    }
}

LCacheMaterial* LCacheMaterialList::Find(const LMaterial* material) const
{
    for (LDataLinkNode* n = head; n; n = n->next)
        if (static_cast<LCacheMaterial*>(n->data)->material == material)
            return static_cast<LCacheMaterial*>(n->data);
    return nullptr;
}

void LCacheMaterial::Rebuild(L3DCamera* camera, L3DObject* object)
{
    // Rebuilt whenever dirty and holding a triangle, so that every index names a record of
    // the current array even after removals un-numbered points other triangles still use.
    if (!dirty || count == 0)
        return;
    // A cache of the default shadow material gets no indices here, and the list's Render deletes a
    // cache without them.
    if (object->world && material == object->world->GetDefaultShadowMaterial())
        return;
    indices.reset(new uint16_t[size_t(count) * 3 + 2]);
    indexCount = 0;
    vertexCount = 0;
    // Clearing needs a pass of its own: done triangle by triangle along with the numbering, it
    // would wipe numbers just given to shared points.
    for (LDataLinkNode* n = head; n; n = n->next) {
        const auto* t = static_cast<const LPolygon*>(n->data);
        for (int32_t i = 0; i < t->GetVertexCount(); ++i)
            t->GetVertex(i)->cacheIndex = kNoIndex;
    }
    // Numbers stop short of the 16-bit "not numbered" mark; triangles past it are not indexed.
    for (LDataLinkNode* n = head; n; n = n->next) {
        const auto* t = static_cast<const LPolygon*>(n->data);
        for (int32_t i = 0; i < t->GetVertexCount(); ++i) {
            L3DPoint* p = t->GetVertex(i);
            if (p->cacheIndex == kNoIndex && vertexCount < kNoIndex)
                p->cacheIndex = uint16_t(vertexCount++);
        }
    }
    // Recognises the old links by the old array and m_recordCount, so it must run before either
    // changes.
    DropRecords();
    m_recordCount = vertexCount + 2;
    vertexRecords.reset(new LRendererVertex[m_recordCount]());
    for (LDataLinkNode* n = head; n; n = n->next) {
        const auto* t = static_cast<const LPolygon*>(n->data);
        for (int32_t i = 0; i < t->GetVertexCount(); ++i)
            if (L3DPoint* p = t->GetVertex(i); p->cacheIndex < vertexCount)
                p->rendererVertex = &vertexRecords[p->cacheIndex];
    }
    // Full alpha on top, then red, green and blue: 255, 128 and 0 give 0xFFFF8000.
    const uint32_t diffuse = 0xFF000000u | (material->red & 0xFF) << 16 | (material->green & 0xFF) << 8 |
                             (material->blue & 0xFF);
    for (LDataLinkNode* n = head; n; n = n->next) {
        const auto* t = static_cast<const LPolygon*>(n->data);
        if (!AppendIndices(t))
            continue;
        for (int32_t i = 0; i < 3; ++i) {
            L3DPoint* p = t->GetVertex(i);
            LRendererVertex& r = vertexRecords[p->cacheIndex];
            // A point shared by triangles has one record, so the last triangle that uses it sets
            // the texture coordinates.
            t->GetUV(i, &r.u1, &r.v1);
            t->GetUV2(i, &r.u2, &r.v2);
            r.colour = diffuse;
            p->TransformToWorld(*object, nullptr);
            p->Project(*camera);
        }
    }
    dirty = 0;
}

bool LCacheMaterial::AppendIndices(const LPolygon* polygon)
{
    if (polygon->GetVertexCount() != 3)
        return false;
    // A point another cache numbered since (a vertex shared between materials) names no
    // record of this array: the triangle waits for this cache's next rebuild.
    for (int32_t i = 0; i < 3; ++i) {
        const L3DPoint* p = polygon->GetVertex(i);
        // The number alone proves nothing, since two caches may both have given out a 2; the
        // record's address settles it. All three points are checked before an index is written, so
        // a triangle never gets in by halves.
        if (p->cacheIndex >= vertexCount || p->rendererVertex != &vertexRecords[p->cacheIndex]) {
            dirty = 1;
            return false;
        }
    }
    for (int32_t i = 0; i < 3; ++i)
        indices[indexCount++] = polygon->GetVertex(i)->cacheIndex;
    return true;
}

void LCacheMaterial::BuildFrameIndices(uint32_t clip, L3DCamera* camera, L3DObject* object)
{
    // Translucent triangles go to the camera's submitter unless the object has clones; with
    // indexCount left at 0, the list then draws nothing from the cache itself.
    if (object->cloneCount == 0 && material->IsTranslucent()) {
        indexCount = 0;
        LPolygonSubmitter(*camera).SubmitList(this, false, false);
        return;
    }
    if (clip) {
        indexCount = 0;
        const bool cull = object->world && object->world->culling;
        const LFacingTurn turn(*object);
        for (LDataLinkNode* n = head; n; n = n->next) {
            auto* t = static_cast<LPolygon*>(n->data);
            if (cull && !IsPolygonFrontFacing(turn, t->FaceNormal(), *t->GetVertex(0)))
                continue;
            switch (t->ClassifyAgainstView(*camera)) {
            case kViewInside:
                AppendIndices(t);
                break;
            // A crossing triangle goes to the render list instead of the index array, and one
            // outside the view is dropped.
            case kViewCrossing:
                t->SubmitToRenderList(*camera);
                break;
            default:
                break;
            }
        }
        return;
    }
    // Wholly inside: last frame's indices stay while they cover every triangle.
    if (indexCount != uint32_t(uint16_t(count * 3))) {
        // 12 triangles need 36 indices; a clipped frame that left 21 of them leads to a refill
        // here once the object is wholly inside again.
        indexCount = 0;
        for (LDataLinkNode* n = head; n; n = n->next)
            AppendIndices(static_cast<const LPolygon*>(n->data));
    }
}

void LCacheMaterial::Render(L3DCamera* camera, L3DObject* object)
{
    if (indexCount == 0 || (material->flags & kMaterialHidden) || !camera->currentRenderer)
        return;
    camera->currentRenderer->DrawMaterialCache(this, camera, object);
}

void LCacheMaterialList::Render(L3DCamera* camera, L3DObject* object)
{
    for (LDataLinkNode* n = head; n;) {
        LDataLinkNode* next = n->next;
        auto* cache = static_cast<LCacheMaterial*>(n->data);
        // Must come first, as it makes the index array that BuildFrameIndices writes into.
        cache->Rebuild(camera, object);
        if (!cache->indices) {
            DeleteNode(n);
        } else {
            cache->BuildFrameIndices(clipping, camera, object);
            if (cache->indexCount != 0)
                cache->Render(camera, object);
        }
        n = next;
    }
}
