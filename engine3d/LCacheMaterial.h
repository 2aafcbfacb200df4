// Per object and material, the triangles the hardware renderers draw at once: a numbering of
// their distinct vertices, the index array and the renderer vertex records. The object's
// cache list holds one cache per material, in the order of creation.
#pragma once

#include <cstdint>
#include <memory>

#include "engine3d/LDataLink.h"
#include "engine3d/LRendererVertex.h"

class L3DCamera;
class L3DObject;
class LMaterial;
class LPolygon;

class LBasePoint;

class LCacheMaterial : public LDataLink {
public:
    // pool: the mesh frame's points, whose records this cache may hold (null: none to clear).
    explicit LCacheMaterial(LMaterial* m, const LBasePoint* pool = nullptr) : material(m), m_pool(pool) {}
    // Leaves the triangles' points unnumbered and without records.
    virtual ~LCacheMaterial();

    // Triangles only; their points without a number get the next ones.
    virtual void AddPolygon(LPolygon* polygon);
    // Un-numbers the polygon's points.
    virtual void RemovePolygon(LPolygon* polygon);
    // A dirty cache holding a triangle numbers its points afresh, builds its index array and
    // records and projects the points; the world's default shadow material is never built.
    virtual void Rebuild(L3DCamera* camera, L3DObject* object);
    // The renderer draws the cache unless it has no index or its material is hidden.
    virtual void Render(L3DCamera* camera, L3DObject* object);
    // The frame's indices: translucent triangles of an object without clones go one by one;
    // with clipping, front faces inside the view are indexed and crossing ones clipped on
    // their own; without, last frame's indices stay when they cover every triangle.
    void BuildFrameIndices(uint32_t clip, L3DCamera* camera, L3DObject* object);

    static constexpr uint16_t kNoIndex = 0xFFFF;

    std::unique_ptr<uint16_t[]> indices;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    std::unique_ptr<LRendererVertex[]> vertexRecords;
    LMaterial* material;  // not owned
    uint32_t dirty = 1;

private:
    void Unnumber(LPolygon* polygon);
    // Before the records go: every point of the pool still pointing into them lets go, also one
    // no triangle of this cache holds any more.
    void DropRecords();
    // The three numbers of a triangle whose points all carry one; false otherwise.
    bool AppendIndices(const LPolygon* polygon);

    const LBasePoint* m_pool;  // not owned
    uint32_t m_recordCount = 0;
};

class LCacheMaterialList : public LDataLink {
public:
    LCacheMaterialList() = default;
    ~LCacheMaterialList() { RemoveAt(-1); }

    void EnableClipping() { clipping = 1; }
    void DisableClipping() { clipping = 0; }
    // The material's cache, made on first use, takes the polygon.
    void AddPolygon(LMaterial* material, LPolygon* polygon);
    // A cache left without triangles is deleted.
    void RemovePolygon(LMaterial* material, LPolygon* polygon);
    // -1 deletes every cache.
    void RemoveAt(int32_t index);
    void RemoveMaterial(const LMaterial* material);
    LCacheMaterial* Find(const LMaterial* material) const;
    // Every cache rebuilt, its frame indices made and drawn; a cache that could not be built
    // is deleted.
    void Render(L3DCamera* camera, L3DObject* object);

    // Every change of a polygon's vertex count or of a mesh frame's polygon list moves a count
    // shared by all lists; a frame seen to hold triangles only (all drawn from the caches) is not
    // walked again while the count stays.
    static void PolygonShapesChanged() { ++s_shapeGeneration; }
    bool HoldsOnlyTriangles() const { return m_onlyTrianglesAt == s_shapeGeneration; }
    void MarkOnlyTriangles() { m_onlyTrianglesAt = s_shapeGeneration; }

    uint32_t clipping = 0;
    const LBasePoint* points = nullptr;  // the mesh frame's pool its caches serve; not owned

private:
    void DeleteNode(LDataLinkNode* node);

    static inline uint64_t s_shapeGeneration = 1;
    uint64_t m_onlyTrianglesAt = 0;
};
