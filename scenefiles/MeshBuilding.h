// Small steps the model readers share while they build a mesh: polygons from the world's
// driver, the per-vertex sums of face normals, and a material for every polygon.
#pragma once

#include <cstdint>
#include <vector>

class L3DObject;
class L3DPoint;
class L3DWorld;
class LMaterial;
class LPolygon;

// A polygon of the object made by the world's driver (a plain one without a driver), with room
// for four vertices.
LPolygon* NewPolygon(L3DWorld* world, L3DObject* owner, int32_t kind);
// Destroys a polygon the object did not take.
void DiscardPolygon(L3DWorld* world, LPolygon* polygon);
// Appends the polygon to the object's current frame, or destroys it when it is refused.
bool AddOrDiscardPolygon(L3DWorld* world, L3DObject* owner, LPolygon* polygon);
// A scene file's material flag bits applied: 0x200 hidden (else shown), then 0x8 mapped, else
// 0x4 flat, else wireframe exactly with 0x2.
void ApplyMaterialFlags(LMaterial* material, uint32_t flags);
// Every polygon of the object's current frame.
void SetEveryPolygonMaterial(L3DObject* object, LMaterial* material);
// Every polygon of the current frame takes both texture pairs of its vertices' points.
void CopyPointUVsToPolygons(L3DObject* object);

// Face normals summed per vertex, then made vertex normals.
class NormalSums {
public:
    void Reset(int32_t vertices);
    void Add(int32_t vertex, const float normal[3]);
    // The mean of the sums scaled to unit length; a vertex of no face, or whose faces cancel
    // out, gets (0, 0, 0).
    void Apply(int32_t vertex, L3DPoint* point) const;

private:
    std::vector<float> m_sums;  // three per vertex
    std::vector<int32_t> m_faces;
};
