// One face of a mesh: three or four vertices taken from the vertex pool of its owner's current
// mesh frame, per-vertex texture coordinates, the plane buffer (the face plane and one plane
// per edge, in local coordinates), dominant-axis flags, a bounding radius and a world box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine3d/L3DPoint.h"

class L3DCamera;
class L3DObject;
class L3DWorld;
class LAPICLBK;
class LCLBKObject;
class LMaterial;
class QsbChunkWriter;
struct LDataLinkNode;
struct LPlane;

// Axis flags of a face normal: the axis along which it points within 30 degrees.
enum : uint8_t {
    kAxisNegY = 2,
    kAxisPosY = 4,
    kAxisPosX = 8,
    kAxisNegX = 16,
    kAxisPosZ = 32,
    kAxisNegZ = 64,
};

// View classes.
enum : uint16_t {
    kViewInside = 0,
    kViewOutside = 128,
    kViewCrossing = 256,
};

// Clips a list of camera-space vertices against one view plane (Sutherland-Hodgman) into out,
// new vertices coming from the camera's scratch vertices, their colours interpolated when
// colour is set. False when out's room or the scratch vertices would be exceeded.
bool ClipPolygonAgainstPlane(L3DCamera& camera, L3DPoint* const* in, int32_t n, L3DPoint** out, int32_t room,
                             int32_t* outCount, const LPlane& plane, int colour);

// x x 1000 truncated toward zero, x 0.001.
double TruncateTo3Decimals(double x);

class LPolygon {
public:
    // Floats per plane-buffer entry: unit normal and a fourth value, then a point and 0.
    static constexpr int kPlaneFloats = 8;

    explicit LPolygon(L3DObject* owner);
    // Tells the linked script object, releases the vertices and leaves the material's list and
    // the owner's cache.
    virtual ~LPolygon();
    LPolygon(const LPolygon&) = delete;
    LPolygon& operator=(const LPolygon&) = delete;

    // The triangle or quadrangle record: vertex indices in the owner's pool and the material's
    // index in the world's list (the default material's without one).
    virtual void Save(QsbChunkWriter& writer, uint32_t ignored) const;
    // The renderer kinds choose their draw routines and texture coordinates here.
    virtual void SelectDrawRoutine() {}
    virtual void OnTextureChanged() {}
    virtual void UpdateTextureCoords() {}
    // Adds (du, dv), in units of the whole texture, to texture pair 0 or 1 of every vertex.
    virtual void ShiftTextureCoords(int pair, float du, float dv);
    // Environment coordinates from the vertex normals seen from the current camera.
    virtual void ComputeEnvironmentUV();
    virtual int32_t GetPreparedVertexCount() const { return 0; }
    virtual void DrawShadow(L3DPoint* const*, int32_t, uint8_t) {}

    // Joins the material's list and the owner's cache for it; a vertex drawn with another
    // material is replaced by a point of this polygon's own.
    void SetMaterial(LMaterial* material);
    // For points of no pool: no caches, fresh points from the driver.
    void SetMaterialAndCopyPoints(LMaterial* material, LAPICLBK* driver);
    // Takes the material off a polygon whose material list lets it go.
    void DropMaterial(const LMaterial* from);
    // The same vertices (by pool index), material, axis flags, face normal and mean colour.
    void Assign(const LPolygon& source);
    L3DCamera* GetCurrentCamera() const;

    // Status 0, 13 when full (or, for the pooled forms, when the owner's pool gives no point
    // or the polygon has no owner), 14 when the vertex is absent.
    int AddVertexCoords(float x, float y, float z, float u1, float v1, float u2, float v2);
    int AddVertex(L3DPoint* point);
    // Appends without a limit or a pool: for points that belong to no pool.
    int AddPointRef(L3DPoint* point);
    int InsertVertexCoords(int32_t index, float x, float y, float z, float u1, float v1, float u2, float v2);
    int RemoveVertex(L3DPoint* point);
    // -1 releases every vertex.
    int RemoveVertexAt(int32_t index);
    L3DPoint* GetVertex(int32_t index) const;
    int32_t IndexOfVertex(const L3DPoint* point) const;
    int32_t GetVertexCount() const { return vertexCount; }

    void SetUV(int32_t index, float u, float v);
    void GetUV(int32_t index, float* u, float* v) const;
    void GetUV2(int32_t index, float* u, float* v) const;
    void CopyUVsToPoints();

    // The face plane, the edge planes and the axis flags; with average, each vertex normal
    // moves halfway towards the face normal.
    void BuildPlanes(int average);
    static uint8_t ComputeAxisFlags(const float normal[3]);
    // Reverses the winding (vertex 1 with the last), texture coordinates staying by index.
    void Invert();
    void UpdateRadius();
    void UpdateWorldBounds();
    int BoundsContainXZ(const float point[3]) const;
    void AverageVertexColours();
    // The largest screen depth of the vertices, -100000 without any.
    float GetMaxDepth() const { return GreatestDepth(vertices.data(), vertices.size()); }
    static float GreatestDepth(const L3DPoint* const* v, size_t n);
    // Gives each vertex shared with other polygons a point of this polygon's own.
    void DetachSharedVertices();
    L3DWorld* GetWorld() const;
    // Tells the owner that what the frame's walk reads of the polygon changed: its vertices,
    // face normal, material or owner (LPolygonDrawList). The polygon's own edits call it; code
    // that writes those fields directly calls it after.
    void NoteEdit() const;

    // Tells the owner that the polygon's visible flag or view class was written other than by
    // the frame's walk over a draw list, which keeps its own copies of both (LPolygonDrawList).
    // ClassifyVertices and the submitter's visibility step call it; code that writes those
    // fields directly calls it after.
    void NoteViewWrite() const;

    // Inside, outside or crossing the camera's view, from the vertices' visibility and, when
    // none is visible, the bounding sphere; stored in viewClass. Inline: every frame asks it of
    // every polygon facing the camera.
    uint16_t ClassifyAgainstView(const L3DCamera& camera) { return ClassifyVertices(camera, vertices.data()); }
    // The same from v, the first vertexCount vertices or a copy of them (the shadow's scratch
    // polygon holds more than it stands for).
    uint16_t ClassifyVertices(const L3DCamera& camera, L3DPoint* const* v)
    {
        viewClass = ViewClassOf(camera, v, vertexCount);
        NoteViewWrite();
        return viewClass;
    }
    // The class of the n vertices v without storing it; only a polygon with no vertex in view
    // reads its own fields (its bounding sphere).
    uint16_t ViewClassOf(const L3DCamera& camera, L3DPoint* const* v, int32_t n)
    {
        return ViewClassOfCount(camera, CountInView(v, n), n);
    }
    // The same from how many of the n vertices are in view.
    uint16_t ViewClassOfCount(const L3DCamera& camera, int32_t inView, int32_t n)
    {
        return inView == n ? uint16_t(kViewInside) : inView > 0 ? uint16_t(kViewCrossing) : ClassifyBySphere(camera);
    }
    // The input list (the polygon's vertices or its shadow's) clipped against the view planes
    // the polygon's vertices cross, into out with room entries; a count below 3 draws nothing,
    // as does a list that would outgrow the room or the camera's scratch vertices.
    void ClipToView(L3DCamera& camera, L3DPoint* const* in, L3DPoint** out, int32_t room, int32_t* outCount, int colour);
    // The vertices to draw or pick by the view class: its own, clipped into buffer, or none.
    void GetDrawVertices(L3DCamera& camera, L3DPoint* const** list, int32_t* count, L3DPoint** buffer, int32_t room);
    // Draws the polygon by its view class with the material's routines.
    void SubmitToRenderList(L3DCamera& camera);
    // The same with the polygon's material and view class given (their copies in a draw list).
    static void DrawByClass(LPolygon& polygon, const LMaterial& material, uint16_t viewClass, L3DCamera& camera);
    // The shadow cast along the world's ambient vector onto the plane, through the scratch
    // polygon; nothing when a ray misses, the polygon faces away or the shadow is out of view.
    void DrawPlanarShadow(L3DCamera& camera, const LPlane& plane, uint8_t opacity);
    // 1 when the screen point lies within the list's screen polygon (exact for convex ones).
    static int ContainsScreenPoint(int32_t x, int32_t y, L3DPoint* const* list, int32_t n);

    // Where a sphere of radius r moving from A to B along the unit direction D first touches
    // the polygon within distance L: 1 with its centre in out, else 0. Local coordinates.
    int SweepSphere(float r, const float A[4], const float B[4], float out[4], const float D[4], float L) const;
    // 1 when p lies within the polygon seen from above (x and z only).
    int ContainsPointXZ(const float p[4], float tolerance) const;
    // p moved along the normal onto the face plane, in q; 1 when the plane lies on the side of
    // p that side's sign asks for (0 counting as positive).
    int FindPlanePoint(const float p[4], float side, float q[4], float tolerance) const;
    const float* FaceNormal() const { return planes.data(); }

    int32_t maxVertices = 3;
    int32_t listUseCount = 0;
    int32_t changed = 1;
    uint8_t meanColour[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    uint8_t vertexCount = 0;
    uint8_t axisFlags = 0;
    uint16_t viewClass = 0;
    float radius = 0.0f;
    int32_t visible = 1;
    std::vector<float> planes;
    // What every frame's submission reads comes first, within the first two cache lines.
    LMaterial* material = nullptr;  // not owned
    L3DObject* owner;               // not owned
    std::vector<L3DPoint*> vertices;
    std::vector<float> uvs;  // u1, v1, u2, v2 per vertex
    float boundsMax[4] = {0, 0, 0, 0};
    float boundsMin[4] = {0, 0, 0, 0};
    LDataLinkNode* materialEntry = nullptr;  // the node in the material's list
    LCLBKObject* callback = nullptr;         // the script object of the polygon, not owned

private:
    // How many of the n vertices are in view; a triangle's without a loop.
    static int32_t CountInView(L3DPoint* const* v, int32_t n)
    {
        if (n == 3)
            return (v[0]->inView != 0) + (v[1]->inView != 0) + (v[2]->inView != 0);
        int32_t inView = 0;
        for (int32_t i = 0; i < n; ++i)
            inView += v[i]->inView != 0;
        return inView;
    }
    // The class of the sphere about the vertices' centre, for a polygon with no vertex in view.
    uint16_t ClassifyBySphere(const L3DCamera& camera);
    int AppendVertex(L3DPoint* point);
    // The owner's pool's point for these values, null without one.
    L3DPoint* PooledPoint(float x, float y, float z, float u1, float v1, float u2, float v2) const;
    void ReleaseVertex(L3DPoint* point) const;
    // The point drawn with this polygon's material in place of a shared vertex.
    L3DPoint* OwnPoint(const L3DPoint* shared, LAPICLBK* driver) const;
    // Through the owner's pool and caches, or (with a driver) with fresh points and no caches.
    void BindMaterial(LMaterial* m, LAPICLBK* driver);
    void ResetUVs() { uvs.assign(size_t(vertexCount) * 4, 0.0f); }
};

// The process-wide polygon that planar shadows are projected and clipped through; the world
// gives it four points of its driver's kind and the default shadow material.
LPolygon& ShadowScratchPolygon();
