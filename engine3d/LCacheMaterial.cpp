// Material caches: which triangles of an object share a material, and their vertex numbering.
#include "engine3d/LCacheMaterial.h"

#include "engine3d/L3DPoint.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LRendererVertex.h"

LCacheMaterial::~LCacheMaterial()
{
    for (LDataLinkNode* n = head; n; n = n->next)
        Unnumber(static_cast<LPolygon*>(n->data));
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
        cache = new LCacheMaterial(material);  // owned by the list's node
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
