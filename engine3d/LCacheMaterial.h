// Per object and material, the triangles the hardware renderers draw at once: a numbering of
// their distinct vertices, the index array and the renderer vertex records. The object's
// cache list holds one cache per material, in the order of creation.
#pragma once

#include <cstdint>
#include <memory>

#include "engine3d/LDataLink.h"
#include "engine3d/LRendererVertex.h"

class LMaterial;
class LPolygon;

class LCacheMaterial : public LDataLink {
public:
    explicit LCacheMaterial(LMaterial* m) : material(m) {}
    // Leaves the triangles' points unnumbered and without records.
    virtual ~LCacheMaterial();

    // Triangles only; their points without a number get the next ones.
    virtual void AddPolygon(LPolygon* polygon);
    // Un-numbers the polygon's points.
    virtual void RemovePolygon(LPolygon* polygon);

    static constexpr uint16_t kNoIndex = 0xFFFF;

    std::unique_ptr<uint16_t[]> indices;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    std::unique_ptr<LRendererVertex[]> vertexRecords;
    LMaterial* material;  // not owned
    uint32_t dirty = 1;

private:
    void Unnumber(LPolygon* polygon);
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

    uint32_t clipping = 0;

private:
    void DeleteNode(LDataLinkNode* node);
};
