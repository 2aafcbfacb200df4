// Vertex transform, projection and fog.
#include "engine3d/L3DPoint.h"

#include <cmath>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DLocation.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LTexture.h"
#include "engine3d/LRendererVertex.h"
#include "engine3d/ShadingTables.h"

L3DPoint::L3DPoint() : shadingTable(ShadingTable(REFLECT_NORMAL)) {}

L3DPoint::~L3DPoint()
{
    if (callback)
        callback->OnEngineDelete();
}

void L3DPoint::SetValues(float x, float y, float z, float u1, float v1, float u2, float v2)
{
    localPos[0] = x;
    localPos[1] = y;
    localPos[2] = z;
    storedUV[0] = u1;
    storedUV[1] = v1;
    storedUV[2] = u2;
    storedUV[3] = v2;
    for (float& n : normal)
        n = 0.0f;
    for (float& s : screenPos)
        s = 0.0f;
    useCount = 0;
    cacheIndex = 0xFFFF;
    shadingTable = ShadingTable(REFLECT_NORMAL);
    material = nullptr;
    rendererVertex = nullptr;
}

void L3DPoint::TransformToWorld(const L3DLocation& location, const L3DCamera* camera)
{
    const float* h = location.hotSpot;
    const float* s = location.scale;
    const float* M = location.worldMatrix.m;
    const float qx = (localPos[0] + h[0]) * s[0];
    const float qy = (localPos[1] + h[1]) * s[1];
    const float qz = (localPos[2] + h[2]) * s[2];
    worldPos[0] = M[0] * qx + M[1] * qy + M[2] * qz + location.position[0];
    worldPos[1] = M[4] * qx + M[5] * qy + M[6] * qz + location.position[1];
    worldPos[2] = M[8] * qx + M[9] * qy + M[10] * qz + location.position[2];
    if (camera && material && rendererVertex)
        MapEnvironment(M, *camera);
}

void L3DPoint::MapEnvironment(const float* M, const L3DCamera& camera)
{
    const LTexture* first = material->GetTexture(0);
    const LTexture* second = material->GetTexture(1);
    const bool env0 = first && first->IsEnvironmentMapped(), env1 = second && second->IsEnvironmentMapped();
    if (!env0 && !env1)
        return;
    float n[3];
    for (int i = 0; i < 3; ++i)
        n[i] = M[4 * i] * normal[0] + M[4 * i + 1] * normal[1] + M[4 * i + 2] * normal[2];
    const float* V = camera.viewMatrix.m;
    const float u = (1.0f - (n[0] * V[0] + n[1] * V[1] + n[2] * V[2])) * 0.5f;
    const float v = (n[0] * V[4] + n[1] * V[5] + n[2] * V[6] + 1.0f) * 0.5f;
    LRendererVertex& rv = *rendererVertex;
    if (env0) {
        rv.u1 = u;
        rv.v1 = v;
    }
    if (env1) {
        rv.u2 = u;
        rv.v2 = v;
    } else {
        rv.u2 = rv.u1;
        rv.v2 = rv.v1;
    }
}

void L3DPoint::ProjectFromLocal(const L3DLocation& location, const L3DCamera& camera)
{
    TransformToWorld(location, &camera);
    ProjectCamera(camera);
}

void L3DPoint::Project(const L3DCamera& camera) { ProjectCamera(camera); }

inline void L3DPoint::ProjectCamera(const L3DCamera& camera)
{
    const float dx = worldPos[0] - camera.position[0];
    const float dy = worldPos[1] - camera.position[1];
    const float dz = worldPos[2] - camera.position[2];
    const float* V = camera.viewMatrix.m;
    const float x = V[0] * dx + V[1] * dy + V[2] * dz;
    const float y = V[4] * dx + V[5] * dy + V[6] * dz;
    const float z = V[8] * dx + V[9] * dy + V[10] * dz;
    ProjectToScreen(camera, x, y, z, camera.IsInsideView(x, y, z));
}

void L3DPoint::ProjectCameraSpace(const L3DCamera& camera)
{
    ProjectToScreen(camera, cameraPos[0], cameraPos[1], cameraPos[2], inView);
}

inline void L3DPoint::ProjectToScreen(const L3DCamera& camera, float x, float y, float depth, uint8_t visible)
{
    // Everything is computed before the point is written, so that its stores cannot make the
    // camera's fields be read again.
    const bool atEye = depth == 0.0f;  // placed unprojected from the viewport centre
    const float r = 1.0f / (atEye ? 1.0f : depth);
    const float px = atEye ? 1.0f : camera.projectionX, py = atEye ? 1.0f : camera.projectionY;
    const float sx = r * px * x + camera.halfWidth;
    const float sy = camera.halfHeight - r * py * y;
    const float sz = depth / float(camera.farDistance);
    const bool fog = camera.fogMode != kFogOff;
    cameraPos[0] = x;
    cameraPos[1] = y;
    cameraPos[2] = depth;
    inView = visible;
    screenPos[0] = sx;
    screenPos[1] = sy;
    screenPos[2] = depth;
    screenPos[3] = r;
    screenPos[4] = sz;
    if (LRendererVertex* rv = rendererVertex) {
        rv->x = sx;
        rv->y = sy;
        rv->z = sz;
        rv->rhw = r;
        rv->colour = uint32_t(colour[3]) << 24 | uint32_t(colour[0]) << 16 | uint32_t(colour[1]) << 8 | colour[2];
        // The fog of the previous projection: the factor is computed after the record is filled.
        rv->specular = uint32_t(light) << 24;
    }
    if (fog)
        ComputeFog(camera);
}

void L3DPoint::ComputeFog(const L3DCamera& camera)
{
    const float z = screenPos[2];
    float f;
    switch (camera.fogMode) {
    case kFogLinear: {
        const float start = float(camera.fogStartDistance), end = float(camera.fogEndDistance);
        if (z <= start)
            f = 255.0f;
        else if (z > end)
            f = 0.0f;
        else
            f = 255.0f * (end - z) / (end - start);
        break;
    }
    case kFogExponential:
        f = float(255.0 / std::exp(double(camera.fogDensity) * z));
        break;
    case kFogExponentialSquared: {
        const double dz = double(camera.fogDensity) * z;
        f = float(255.0 / std::exp(dz * dz));
        break;
    }
    default:
        return;
    }
    // Exponential fog exceeds 255 behind the camera; NaN means no fog.
    light = f >= 0.0f ? (f < 255.0f ? uint8_t(f) : 255) : (f < 0.0f ? 0 : 255);
}
