// The lighting-mode switches of an object and its merge into the static octree.
#include "engine3d/L3DObject.h"
#include "engine3d/L3DOctreeNode.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBase3DCluster.h"

void L3DObject::SwitchLighting(uint32_t bit, int on, void (L3DObject::*set)(int),
                               int (LBase3DCluster::*setStatic)(int, L3DObject*))
{
    if (flags & kObjStatic) {
        if (world && world->cluster)
            (world->cluster.get()->*setStatic)(on, this);
    } else {
        const bool previous = (flags & bit) != 0;
        flags = on ? (flags | bit) & ~kObjFlatLight : (flags & ~bit) | kObjFlatLight;
        // Gouraud and Lambert exclude each other.
        flags &= ~((kObjGouraud | kObjLambert) & ~bit);
        if ((on != 0) != previous) {
            PropagateFlagsToClones();
            ForEachChild([&](L3DObject* c) { (c->*set)(on); });
        }
    }
    SelectDrawRoutines();
}

void L3DObject::SetGouraud(int on)
{
    SwitchLighting(kObjGouraud, on, &L3DObject::SetGouraud, &LBase3DCluster::SetGouraud);
    InvalidateLighting();
}

void L3DObject::SetLambert(int on)
{
    SwitchLighting(kObjLambert, on, &L3DObject::SetLambert, &LBase3DCluster::SetLambert);
    if (on)
        InvalidateLighting();
}

void L3DObject::MergeInto(L3DOctreeNode* target)
{
    L3DObject* from = this;
    L3DObject* to = target;
    // An empty target takes this object's shading, otherwise this object takes the target's.
    if (target->HasPolygons(0)) {
        from = target;
        to = this;
    }
    if (to->IsGouraud() != from->IsGouraud())
        to->SetGouraud(from->IsGouraud());
    if (to->IsLambert() != from->IsLambert())
        to->SetLambert(from->IsLambert());
    target->AddPolygonsFrom(this);
    // A merged child leaves the world and its parent: the next one is taken first.
    ForEachChild([&](L3DObject* c) { c->MergeInto(target); });
    if (world)
        world->RemoveObject(this);
}
