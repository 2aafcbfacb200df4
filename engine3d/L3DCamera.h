// The point of view a world is drawn from, a scene object of its own: projection (field of
// view, viewport, near and far distances), fog, the view matrix kept in step with the
// orientation, the view volume with its tests, the depth list, the scratch vertices that
// polygon clipping writes, and the marker mesh that shows where it stands while the world shows
// its cameras.
#pragma once

#include <cstdint>

#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LDepthList.h"
#include "engine3d/LPlane.h"
#include "engine3d/LRendererVertex.h"

class LPolygon;
class LRenderAPICLBK;
class QsbChunkWriter;

// View-plane bits of clip codes.
enum : uint8_t {
    kClipSideY0 = 2,   // plane 2
    kClipSideY1 = 4,   // plane 3
    kClipSideX0 = 8,   // plane 0
    kClipSideX1 = 16,  // plane 1
    kClipFar = 32,
    kClipNear = 64,
};

// Results of ClassifySphere.
enum : int {
    kSphereInside = 2,
    kSphereCrossing = 4,
    kSphereOutside = 8,
};

// Fog modes.
enum : uint8_t {
    kFogOff = 0,
    kFogLinear = 2,
    kFogExponential = 4,
    kFogExponentialSquared = 8,
};

class L3DCamera : public L3DObject {
public:
    static constexpr int kClipVertexCount = 64;
    static constexpr int kClipRecordCount = 30;
    static constexpr float kMarkerCollisionRadius = 175.0f;

    // Named "Camera"; in a world it gets its marker mesh, hidden, and collision radius 175.
    explicit L3DCamera(L3DWorld* world = nullptr, LCLBKObject* callback = nullptr);
    ~L3DCamera() override;
    // A new camera in the world's camera list, which owns it.
    static L3DCamera* Create(L3DWorld* world, LCLBKObject* callback);

    // The marker is the camera's own mesh: shown only while the world shows its cameras.
    void ShowBoundingBox(int show, int recursive) override;
    void Show() override;
    int IsBoundingBoxShown() const override { return IsVisible(); }
    // The box object's corners follow the radius (k = r sqrt 3).
    void SetCollisionRadius(float r) override;
    float GetRadius() const override { return cameraRadius; }
    // The vertices projected when the camera moved; then the static polygons around the whole
    // move, grown by the collision radius, stop or slide it. 1 when one was touched, 0 while
    // the camera did not move.
    int ResolveCollisions(L3DCamera* camera) override;
    // "CAME": in-world byte, render mode, focus, fog, name and "OLOC", whatever the save flag;
    // the end position.
    uint32_t Save(QsbChunkWriter& writer, uint32_t mask) const override;

    // The location's own operations, rebuilding the view matrix when they report a change.
    int SetAnglesFromMatrix(const LMatrix* m) override;
    int Rotate(float ax, float ay, float az, int relative) override;

    // Degrees, clamped to 10 .. 179.
    void SetFocus(float degrees);
    float GetFocus() const { return fieldOfView; }
    void SetMinVisibleDistance(int32_t d);
    void SetMaxVisibleDistance(int32_t d);
    void SetViewSize(int32_t width, int32_t height);
    void SetViewRect(int32_t top, int32_t bottom, int32_t left, int32_t right);
    void EnableFog(uint8_t mode) { fogMode = mode; }
    void SetFogColor(uint32_t bgr);
    // Fractions of the far distance; the end is raised to the start.
    void SetFogRange(float start, float end);
    void SetFog(uint8_t mode, uint32_t bgr, float start, float end, float density);
    void GetFogRange(float* start, float* end) const;
    float GetFogDensity() const { return fogDensity; }

    // The view volume, from the projection factors and the near and far distances.
    void RebuildViewPlanes();
    // 2 inside, 4 crossing, 8 outside.
    int ClassifySphere(const float sphere[4]) const;
    bool IsPointVisible(const L3DPoint& point) const { return IsInsideView(point.cameraPos[0], point.cameraPos[1], point.cameraPos[2]); }
    bool IsInsideView(float x, float y, float z) const
    {
        // Without branches: the side planes are picked by the signs, every test is evaluated.
        const LPlane& sx = viewPlanes[x < 0.0f ? 0 : 1];
        const LPlane& sy = viewPlanes[y <= 0.0f ? 2 : 3];
        return (z < float(farDistance)) & (z >= float(nearDistance)) & !(x * sx.nx + y * sx.ny + z * sx.nz <= 0.0f) &
               (x * sy.nx + y * sy.ny + z * sy.nz > 0.0f);
    }
    // The union of the view-plane bits of the points.
    uint8_t GetClipCodes(const L3DPoint* const* points, int32_t count) const;

    void BeginDepthList() { depthList.Begin(); }
    void AddToDepthList(void* polygon, float greatestDepth) { depthList.Add(polygon, greatestDepth, nearDistance); }
    // By the polygon's greatest vertex depth.
    void AddToDepthList(LPolygon* polygon);
    // Hands the frame's polygons to draw in painter's order, counting them as drawn.
    template <class Draw>
    void WalkDepthList(Draw&& draw)
    {
        polygonsDrawn += depthList.Walk(draw);
    }

    // Draws the world the camera stands in (its location's world; none: nothing) through the
    // renderer: background, polygons, sprites.
    void RenderWorld(LRenderAPICLBK& renderer);

    float cameraRadius = 0.0f;
    LMatrix viewMatrix;  // inverse of the orientation
    int32_t renderMode = 4;
    int32_t polygonsDrawn = 0;
    float fieldOfView = 30.0f;
    float aspect = 0.75f;  // height / width
    float halfWidth = 1.0f, halfHeight = 1.0f;
    int32_t viewWidth = 0, viewHeight = 0;
    int32_t rectLeft = 0, rectTop = 0, rectRight = 0, rectBottom = 0;
    float projectionX = 0.0f, projectionY = 0.0f;
    int32_t farDistance = 65536;
    int32_t farDistanceCopy = 65536;
    int32_t nearDistance = 20;
    LDepthList depthList;
    uint8_t fogMode = kFogOff;
    uint8_t fogColour[3] = {0, 0, 0};  // red, green, blue
    float fogStart = 0.0f, fogEnd = 1.0f;
    int32_t fogStartDistance = 0, fogEndDistance = 65536;
    float fogDensity = 1.0f;
    int32_t frameCounter = 0;
    LPlane viewPlanes[6];
    LRenderAPICLBK* currentRenderer = nullptr;  // not owned
    int32_t drawnPolygons = 0;  // raised by the renderers for every polygon drawn in a frame

    // Clipping output: the vertices, the pointers to those in use and their count; the first
    // kClipRecordCount vertices carry a renderer record.
    L3DPoint clipVertices[kClipVertexCount];
    L3DPoint* clipOutput[kClipVertexCount] = {};
    int32_t clipVertexCount = 0;

private:
    void TakeOrientation(const LMatrix& m, const float a[3]) override;
    void ApplyFocus(float degrees);
    void BuildMarker();
    LRendererVertex m_clipRecords[kClipRecordCount] = {};
};
