// The world's object list: insertion (clones first), removal with the clones of an object,
// look-ups by position and name, renumbering, the switches over every object and the octree
// build of the static objects.
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine3d/AsciiNames.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LPolygon.h"

namespace {

bool IsCloneType(uint32_t type) { return type == kTypeClone || type == kTypeAnimatedClone; }

L3DObject* ObjectOf(const LDataLinkNode* node) { return node ? static_cast<L3DObject*>(node->data) : nullptr; }

}  // namespace

int L3DWorld::AddObject(L3DObject* object, int bounds)
{
    object->SetWorld(this);
    object->UpdateBoundingBox(bounds);
    LDataLinkNode* node =
        IsCloneType(object->type) ? objects.InsertBefore(object, objects.head) : objects.InsertAfter(object, nullptr);
    ++node->useCount;
    ++objectCounter;
    object->SetDynamic();
    cluster->AddDynamic(object);
    if (const LDataLink* list = object->GetPolygonList())
        for (LDataLinkNode* n = list->head; n; n = n->next)
            if (auto* polygon = static_cast<LPolygon*>(n->data); !polygon->material)
                polygon->SetMaterial(m_defaultMaterial);
    if (object->IsVisible() && objectsShown == 0)
        object->Hide(0);
    return 0;
}

int L3DWorld::AddStaticObject(L3DObject* object, int bounds)
{
    object->SetWorld(this);
    object->UpdateBoundingBox(bounds);
    ++objects.InsertAfter(object, nullptr)->useCount;
    ++objectCounter;
    object->SetStatic(0);
    object->UpdateBoundingBox(1);
    // A dynamic object's SetStatic comes back here and lists it already.
    if (!cluster->staticList.FindNode(object))
        cluster->AddStatic(object);
    return 0;
}

int L3DWorld::RemoveObject(L3DObject* object)
{
    if (!object)
        return 0;
    if (LDataLinkNode* node = objects.FindNode(object)) {
        // Clones only leave with their source when they are destroyed: moving the source keeps
        // them listed (and destroyed with it later).
        if (deleteOnRemove == 1) {
            for (int32_t left = object->cloneCount; left > 0;) {
                L3DObject* clone = nullptr;
                for (LDataLinkNode* n = objects.head; n && !clone; n = n->next)
                    if (IsCloneType(ObjectOf(n)->type) && ObjectOf(n)->CloneSource() == object)
                        clone = ObjectOf(n);
                if (!clone)
                    break;
                RemoveObject(clone);
                --left;
            }
            node = objects.FindNode(object);
        }
        objects.RemoveNode(node, 1);
        --objectCounter;
    }
    cluster->RemoveDynamic(object);
    cluster->RemoveStatic(object);
    if (deleteOnRemove == 1)
        delete object;
    return 0;
}

int L3DWorld::Scale(float sx, float sy, float sz, int32_t index)
{
    if (index != -1) {
        L3DObject* object = GetObjectAt(index);
        if (!object)
            return 1;
        object->Scale(sx, sy, sz);
        return 0;
    }
    for (LDataLinkNode* n = objects.head; n; n = n->next) {
        auto* object = static_cast<L3DObject*>(n->data);
        if (!(object->flags & kObjStatic))
            object->Scale(sx, sy, sz);
    }
    return 0;
}

void L3DWorld::SetCollision(int on)
{
    std::vector<L3DObject*> work;
    for (LDataLinkNode* n = objects.head; n; n = n->next)
        work.push_back(static_cast<L3DObject*>(n->data));
    while (!work.empty()) {
        L3DObject* o = work.back();
        work.pop_back();
        o->SetCollision(on);
        o->ForEachChild([&](L3DObject* c) { work.push_back(c); });
    }
}

void L3DWorld::SetClusterMode(int on)
{
    worldFlags = on ? worldFlags | kWorldClusterMode : worldFlags & ~kWorldClusterMode;
    if (cluster)
        cluster->SetHidden(on);
}

int L3DWorld::RemoveObjectAt(int32_t index)
{
    if (index != -1) {
        L3DObject* object = GetObjectAt(index);
        if (!object)
            return 1;
        return RemoveObject(object);
    }
    // The octree and its lights' links go while the materials its polygons use still exist.
    cluster->Reset();
    while (LDataLinkNode* node = objects.head) {
        L3DObject* object = ObjectOf(node);
        objects.RemoveNode(node, 1);
        cluster->RemoveDynamic(object);
        cluster->RemoveStatic(object);
        --objectCounter;
        if (deleteOnRemove == 1)
            delete object;
    }
    return 0;
}

L3DObject* L3DWorld::GetObjectAt(int32_t index) const { return ObjectOf(objects.NodeAt(index)); }

L3DObject* L3DWorld::FindObject(const char* name) const
{
    for (LDataLinkNode* n = objects.head; n; n = n->next)
        if (L3DObject* found = ObjectOf(n)->FindChild(name))
            return found;
    return nullptr;
}

L3DObject* L3DWorld::FindNextObject(const L3DObject* object, const char* name) const
{
    if (!object || !name)
        return nullptr;
    // Objects and their children in the order FindObject meets them, depth first.
    bool passed = false;
    std::vector<L3DObject*> work;
    for (LDataLinkNode* n = objects.tail; n; n = n->prev)
        work.push_back(ObjectOf(n));
    while (!work.empty()) {
        L3DObject* o = work.back();
        work.pop_back();
        if (passed) {
            char display[256];
            o->GetName(display, sizeof display);
            if (AsciiNamesEqual(display, name))
                return o;
        }
        passed = passed || o == object;
        if (o->children)
            for (LDataLinkNode* c = o->children->tail; c; c = c->prev)
                work.push_back(static_cast<L3DObject*>(c->data));
    }
    return nullptr;
}

int L3DWorld::OptimizeCluster(L3DCamera* camera)
{
    // The octree's nodes are projected again only once a camera moves: the camera that will
    // show the new tree draws it at its next frame.
    if (camera)
        camera->SetOrientationChanged(1);
    return cluster->staticList.head ? 1 : 0;
}

void L3DWorld::RenumberObjects()
{
    int32_t number = 0;
    for (LDataLinkNode* n = objects.head; n; n = n->next) {
        L3DObject* object = ObjectOf(n);
        // An object without a name is "NoName".
        const char* name = object->StoredName() ? object->StoredName() : "NoName";
        if ((std::strncmp(name, "Object", 6) == 0 || std::strncmp(name, "NoName", 6) == 0)) {
            char text[32];
            std::snprintf(text, sizeof text, "Object %d", int(++number));
            object->SetName(text);
        }
    }
}
