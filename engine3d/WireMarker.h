// The wireframe mesh that lights, sound objects and zones show as their bounding box, the
// named world material it is drawn with, and the triangle meshes of the engine's own markers.
#pragma once

#include <cstddef>
#include <cstdint>

class L3DObject;
class L3DWorld;
class LMaterial;

// The world's material of that name, else a new wireframe one of that colour in its list.
LMaterial* FindOrCreateWireMaterial(L3DWorld* world, const char* name, uint32_t colour);

// The points (merging off, texture values 0) and the triangles over them, each made by the
// world's driver (a plain polygon without one) and given the material, added to the object's
// current frame.
void AddTriangleMesh(L3DObject& object, const float (*points)[3], size_t pointCount, const int (*triangles)[3],
                     size_t triangleCount, LMaterial* material);

template <size_t P, size_t T>
void AddTriangleMesh(L3DObject& object, const float (&points)[P][3], const int (&triangles)[T][3],
                     LMaterial* material)
{
    AddTriangleMesh(object, points, P, triangles, T, material);
}

// The object's bounding-box display loses its mesh and gets the points (merging off) and the
// triangles, made by the world's driver, in the material; placed at the origin unturned. The
// box then no longer follows the object's bounds.
void BuildWireMarker(L3DObject& object, const char* material, uint32_t colour, const float (*points)[3],
                     size_t pointCount, const int (*triangles)[3], size_t triangleCount);

template <size_t P, size_t T>
void BuildWireMarker(L3DObject& object, const char* material, uint32_t colour, const float (&points)[P][3],
                     const int (&triangles)[T][3])
{
    BuildWireMarker(object, material, colour, points, P, triangles, T);
}
