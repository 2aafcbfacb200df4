// One vertex: its local coordinates and what each stage of a frame makes of them (world,
// camera and screen coordinates, depths, fog factor, visibility), with texture pairs, normal,
// colours and the renderer vertex record it fills when it has one.
#pragma once

#include <cstdint>
#include <memory>

#include "engine3d/LManageCLBKObject.h"

class L3DCamera;
class L3DLocation;
class LBasePoint;
class LMaterial;
struct LRendererVertex;

// A renderer's own data of a point, released with it.
class LPointRendererData {
public:
    virtual ~LPointRendererData() = default;
};

class L3DPoint {
public:
    L3DPoint();
    // The script object linked to the point is told first.
    virtual ~L3DPoint();
    L3DPoint(const L3DPoint&) = delete;
    L3DPoint& operator=(const L3DPoint&) = delete;

    // Local position and stored texture pairs; everything else as a new point has it.
    void SetValues(float x, float y, float z, float u1, float v1, float u2, float v2);

    // World position from the local one with the location's hot spot, scale and transform
    // matrix. With a camera, a point with a material and a renderer record also gets the
    // record's environment-mapped texture pairs from its turned normal.
    void TransformToWorld(const L3DLocation& location, const L3DCamera* camera);
    // Local to world to camera to screen.
    void ProjectFromLocal(const L3DLocation& location, const L3DCamera& camera);
    // World to camera to screen.
    virtual void Project(const L3DCamera& camera);
    // Camera to screen, for points that clipping made.
    void ProjectCameraSpace(const L3DCamera& camera);
    void ComputeFog(const L3DCamera& camera);

    // The same stages for every point of a pool (none when it is null), bit for bit, with what
    // they read of the location and the camera taken once.
    static void TransformAllToWorld(const LBasePoint* pool, const L3DLocation& location, const L3DCamera* camera);
    static void ProjectAll(const LBasePoint* pool, const L3DCamera& camera);
    static void ProjectAllFromLocal(const LBasePoint* pool, const L3DLocation& location, const L3DCamera& camera);
    // Asks the memory for the lines of what the passes read and write, from the local
    // position to the renderer record, ahead of a pass over points not in cache.
    void Prefetch() const
    {
        __builtin_prefetch(localPos, 1);
        __builtin_prefetch(reinterpret_cast<const char*>(&rendererVertex + 1) - 1, 1);
    }

    // What every projection reads and writes comes first, within the first two cache lines.
    float localPos[3] = {0, 0, 0};
    float worldPos[3] = {0, 0, 0};
    float cameraPos[3] = {0, 0, 0};
    // Screen x, screen y, depth, 1 / depth (1 at depth 0), depth / far distance.
    float screenPos[5] = {0, 0, 0, 0, 0};
    uint8_t colour[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    uint8_t light = 255;               // fog factor: 255 no fog, 0 full fog
    uint8_t inView = 0;
    uint16_t cacheIndex = 0xFFFF;
    LRendererVertex* rendererVertex = nullptr;
    float storedUV[4] = {0, 0, 0, 0};
    float drawUV[4] = {0, 0, 0, 0};
    float normal[3] = {0, 0, 0};
    uint8_t staticColour[4] = {0, 0, 0, 0};  // red, green, blue, shade
    int32_t useCount = 0;
    const int32_t* shadingTable;  // of the material; REFLECT_NORMAL's before any
    LMaterial* material = nullptr;
    std::unique_ptr<LPointRendererData> rendererData;
    LCLBKObject* callback = nullptr;  // the script object of the point, not owned

private:
    // The record's pairs of the material's environment-mapped textures (world matrix M); the
    // second pair copies the first unless texture 1 is one.
    void MapEnvironment(const float* M, const L3DCamera& camera);
    void ProjectCamera(const L3DCamera& camera);
    struct ScreenValues;
    class Pass;
    // Stores the camera-space position and visibility and the screen values, fills the record.
    void ProjectToScreen(const L3DCamera& camera, const ScreenValues& screen, float x, float y, float depth,
                         uint8_t visible);
};
