// The world's dynamic and static objects: the static ones merged once into an octree when the
// world is optimised, the per-frame passes (camera textures, the pre-pass, collisions between
// dynamic objects, drawing with planar shadows on the static geometry), picking at a screen
// point, and the chunk "BCLU". The cluster is itself an object: its shading switches stand for
// the static geometry, and lights that touch no octree node are listed on it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/L3DObject.h"

class L3DCamera;
class L3DOctreeNode;
class L3DWorld;
class LPolygon;
class QsbChunkWriter;
struct LDataLinkNode;

class LBase3DCluster : public L3DObject {
public:
    static constexpr int kMaxTextureCameras = 16;

    explicit LBase3DCluster(L3DWorld* w);
    ~LBase3DCluster() override;

    // Clones first; the lists do not own their objects.
    int AddDynamic(L3DObject* object);
    // 1 when not listed.
    int RemoveDynamic(L3DObject* object);
    // 1 (not added) for an object without polygons.
    int AddStatic(L3DObject* object);
    int RemoveStatic(L3DObject* object);
    // The octree and the cluster's box go; both lists are emptied.
    void Reset();
    // Moves every static object into a new octree (once), then refreshes the world's lights.
    void Optimize();
    void MarkOctreeChanged();
    L3DOctreeNode* GetRoot() const { return m_root.get(); }
    // A tree read from a scene file becomes the octree, finalised and lit; 1 when the world
    // has an octree already, which stays (the given tree is destroyed).
    int SetRoot(std::unique_ptr<L3DOctreeNode> root);

    // The static octree: whether there is one, the distances down and up from a point to the
    // nearest floor polygons (both stay as given without one), and the nodes whose boxes meet
    // a box.
    virtual bool HasOctree() const { return m_root != nullptr; }
    virtual void QueryDistances(const float point[3], float radius, float* d1, float* d2) const;
    virtual void CollectStaticNodes(std::vector<L3DObject*>& nodes, const float min[3], const float max[3]) const;

    // Camera textures, the octree drawn, then the pre-pass of every dynamic object.
    void Render(L3DCamera* camera);
    // 1 when a camera feeding a visible camera texture drew a frame.
    int RenderCameraTextures(L3DCamera* camera);
    // Every dynamic object collides with the dynamic objects and the further list, then is
    // updated and drawn, with its planar shadow on the static geometry.
    void CollideAndDraw(L3DCamera* camera, LDataLinkNode* further);
    void CollideAndDrawLit(L3DCamera* camera, LDataLinkNode* further);
    // Dynamic objects in view, then static objects once projected.
    void FindObjectAt(L3DCamera* camera, int32_t x, int32_t y, L3DObject** found, float* distance) override;
    // The nearest polygon under the point among the dynamic objects, else the static ones,
    // else the octree.
    LPolygon* FindPolygonAt(L3DCamera* camera, int32_t x, int32_t y, float* depth) const;
    // 1 for a dynamic object; else the static geometry's switch, 0.
    using L3DObject::SetGouraud;
    using L3DObject::SetLambert;
    int SetGouraud(int on, L3DObject* object);
    int SetLambert(int on, L3DObject* object);
    // The mask to every static and dynamic object; the given object's position marked changed.
    int GroupPolygonsByMaterial(L3DObject* object, uint8_t mask);
    void SetHidden(int flag);
    void ScaleStatic(float factor);
    // Counts, the cluster's flags, the octree and static objects (mask 8), then the dynamic
    // objects other than clones (mask 16); the filter keeps only that object.
    void SaveQSB(QsbChunkWriter& writer, const L3DObject* filter, uint32_t mask) const;

    // The cluster object itself is never projected.
    void ProjectPoints(L3DCamera*) override {}

    LDataLink dynamicList;
    LDataLink staticList;

private:
    template <class F>
    static void ForEachIn(const LDataLink& list, F&& f);
    // The same, each object's frame state asked of memory some objects before it is reached
    // (L3DObject::PrefetchFrameStates): the frame's walks over the dynamic objects.
    template <class F>
    static void ForEachAhead(const LDataLink& list, F&& f);
    void BuildRoot();
    // Tests o against p and p's descendants.
    void CollideWithTree(L3DCamera* camera, L3DObject* o, L3DObject* p) const;
    // The collision step of o against both lists, then of each of o's descendants.
    void CollideObjectTree(L3DCamera* camera, L3DObject* o, LDataLinkNode* further) const;

    std::unique_ptr<L3DOctreeNode> m_root;
    // Set while the cameras of camera textures draw their frames: a texture's frame, which a
    // hardware renderer draws through the main renderer, runs no pass of its own.
    bool m_renderingCameraTextures = false;
};
