// The world's frame passes over its dynamic and static objects: the pre-pass, collisions
// between dynamic objects, drawing with planar shadows on the static geometry, and picking at
// a screen point. The static octree is the seam below: without one there are no static nodes,
// no distances and no planar shadows.
#pragma once

#include <cstdint>
#include <vector>

class L3DCamera;
class L3DObject;
class L3DWorld;
class LPolygon;
struct LDataLinkNode;

class LBase3DCluster {
public:
    explicit LBase3DCluster(L3DWorld* w) : world(w) {}
    virtual ~LBase3DCluster() = default;
    LBase3DCluster(const LBase3DCluster&) = delete;
    LBase3DCluster& operator=(const LBase3DCluster&) = delete;

    // The static octree: whether there is one, the distances down from a point to the
    // nearest static polygons (both stay as given without one), and the nodes whose boxes
    // meet a box (an octree node is an object holding polygons).
    virtual bool HasOctree() const { return false; }
    virtual void QueryDistances(const float /*point*/[3], float /*radius*/, float* /*d1*/, float* /*d2*/) const {}
    virtual void CollectStaticNodes(std::vector<L3DObject*>& /*nodes*/, const float /*min*/[3],
                                    const float /*max*/[3]) const
    {
    }

    // The pre-pass of every dynamic object.
    void Render(L3DCamera* camera);
    // Every dynamic object collides with the dynamic objects and the further list, then is
    // updated and drawn, with its planar shadow on the static geometry.
    void CollideAndDraw(L3DCamera* camera, LDataLinkNode* further);
    void CollideAndDrawLit(L3DCamera* camera, LDataLinkNode* further) { CollideAndDraw(camera, further); }
    // Dynamic objects in view, then static objects once projected.
    void FindObjectAt(L3DCamera* camera, int32_t x, int32_t y, L3DObject** found, float* distance) const;
    // The nearest polygon under the point among the dynamic objects, else the static ones.
    LPolygon* FindPolygonAt(L3DCamera* camera, int32_t x, int32_t y, float* depth) const;

    L3DWorld* world;  // not owned

private:
    template <class F>
    void ForEachListed(bool dynamic, F&& f) const;
    // Tests o against p and p's descendants.
    void CollideWithTree(L3DCamera* camera, L3DObject* o, L3DObject* p) const;
    // The collision step of o against both lists, then of each of o's descendants.
    void CollideObjectTree(L3DCamera* camera, L3DObject* o, LDataLinkNode* further) const;
};
