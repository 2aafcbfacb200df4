// Vertex transform, projection and fog.
#include "engine3d/L3DPoint.h"

#include <cmath>

#include "engine3d/L3DCamera.h"
#include "engine3d/LBasePoint.h"
#include "engine3d/L3DLocation.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LTexture.h"
#include "engine3d/LRendererVertex.h"
#include "engine3d/ShadingTables.h"

// What the screen step reads of the camera.
struct L3DPoint::ScreenValues {
    explicit ScreenValues(const L3DCamera& c)
        : projectionX(c.projectionX), projectionY(c.projectionY), halfWidth(c.halfWidth), halfHeight(c.halfHeight),
          farDistance(float(c.farDistance)), fog(c.fogMode != kFogOff)
    {
    }
    float projectionX, projectionY, halfWidth, halfHeight, farDistance;
    bool fog;
};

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
    if (camera && rendererVertex && material)  // the record first: its cache line is read anyway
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
    ProjectToScreen(camera, ScreenValues(camera), x, y, z, camera.IsInsideView(x, y, z));
}

void L3DPoint::ProjectCameraSpace(const L3DCamera& camera)
{
    ProjectToScreen(camera, ScreenValues(camera), cameraPos[0], cameraPos[1], cameraPos[2], inView);
}

inline void L3DPoint::ProjectToScreen(const L3DCamera& camera, const ScreenValues& s, float x, float y, float depth,
                                      uint8_t visible)
{
    // Everything is computed before the point is written, so that its stores cannot make the
    // camera's fields be read again.
    const bool atEye = depth == 0.0f;  // placed unprojected from the viewport centre
    const float r = 1.0f / (atEye ? 1.0f : depth);
    const float px = atEye ? 1.0f : s.projectionX, py = atEye ? 1.0f : s.projectionY;
    const float sx = r * px * x + s.halfWidth;
    const float sy = s.halfHeight - r * py * y;
    const float sz = depth / s.farDistance;
    const bool fog = s.fog;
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

namespace {

typedef float F4 __attribute__((vector_size(16)));

F4 Load3(const float* a) { return F4{a[0], a[1], a[2], 0.0f}; }

// How many points ahead a pass over points not in cache asks for the next.
constexpr std::size_t kFetchAhead = 8;

}  // namespace

// The stages with vector arithmetic whose sums run in the single-point stages' order, lane by
// lane. A pass is a local of the loop over the points, so that its values stay in registers.
class L3DPoint::Pass {
public:
    Pass(const L3DLocation* location, const L3DCamera* camera) : m_camera(camera), m_screen(*camera)
    {
        if (location) {
            const float* M = location->worldMatrix.m;
            m_hotSpot = Load3(location->hotSpot);
            m_scale = Load3(location->scale);
            m_position = Load3(location->position);
            for (int c = 0; c < 3; ++c)
                m_turn[c] = F4{M[c], M[4 + c], M[8 + c], 0.0f};
            m_location = location->worldMatrix.m;
        }
        const float* V = camera->viewMatrix.m;
        m_eye = Load3(camera->position);
        for (int c = 0; c < 3; ++c)
            m_view[c] = F4{V[c], V[4 + c], V[8 + c], 0.0f};
        const LPlane* P = camera->viewPlanes;
        m_sides[0] = F4{P[0].nx, P[1].nx, P[2].nx, P[3].nx};
        m_sides[1] = F4{P[0].ny, P[1].ny, P[2].ny, P[3].ny};
        m_sides[2] = F4{P[0].nz, P[1].nz, P[2].nz, P[3].nz};
        m_far = float(camera->farDistance);
        m_near = float(camera->nearDistance);
    }

    // The world position, also answered in the first three lanes.
    F4 TransformToWorld(L3DPoint& p) const
    {
        const F4 q = (Load3(p.localPos) + m_hotSpot) * m_scale;
        const F4 w = m_turn[0] * q[0] + m_turn[1] * q[1] + m_turn[2] * q[2] + m_position;
        p.worldPos[0] = w[0];
        p.worldPos[1] = w[1];
        p.worldPos[2] = w[2];
        if (p.rendererVertex && p.material)
            p.MapEnvironment(m_location, *m_camera);
        return w;
    }

    void Project(L3DPoint& p) const { Project(p, Load3(p.worldPos)); }
    // From the world position in the first three lanes of world, as TransformToWorld left it.
    void Project(L3DPoint& p, F4 world) const
    {
        const F4 d = world - m_eye;
        const F4 c = m_view[0] * d[0] + m_view[1] * d[1] + m_view[2] * d[2];
        const float x = c[0], y = c[1], z = c[2];
        // IsInsideView over all four side planes at once: "not behind" plane 0 or 1 by the sign
        // of x, "in front of" plane 2 or 3 by the sign of y.
        const F4 side = m_sides[0] * x + m_sides[1] * y + m_sides[2] * z;
        const float sx = x < 0.0f ? side[0] : side[1], sy = y <= 0.0f ? side[2] : side[3];
        const bool visible = (z < m_far) & (z >= m_near) & !(sx <= 0.0f) & (sy > 0.0f);
        p.ProjectToScreen(*m_camera, m_screen, x, y, z, visible);
    }

private:
    const L3DCamera* m_camera;
    const float* m_location = nullptr;  // the world matrix, for environment mapping
    ScreenValues m_screen;
    F4 m_hotSpot{}, m_scale{}, m_position{}, m_turn[3]{};
    F4 m_eye, m_view[3], m_sides[3];
    float m_far, m_near;
};

void L3DPoint::TransformAllToWorld(const LBasePoint* pool, const L3DLocation& location, const L3DCamera* camera)
{
    if (!pool)
        return;
    if (!camera) {
        for (int32_t k = 0; k < pool->count; ++k)
            pool->GetPoint(k)->TransformToWorld(location, nullptr);
        return;
    }
    // The frame's first pass over the points: each is asked of memory some points ahead, both
    // lines of what the passes read and write.
    const Pass pass(&location, camera);
    pool->ForEachPointAhead(
        kFetchAhead, [&](L3DPoint& p) { pass.TransformToWorld(p); }, [](const L3DPoint& p) { p.Prefetch(); });
}

void L3DPoint::ProjectAll(const LBasePoint* pool, const L3DCamera& camera)
{
    if (!pool)
        return;
    const Pass pass(nullptr, &camera);
    pool->ForEachPoint([&](L3DPoint& p) { pass.Project(p); });
}

void L3DPoint::ProjectAllFromLocal(const LBasePoint* pool, const L3DLocation& location, const L3DCamera& camera)
{
    if (!pool)
        return;
    const Pass pass(&location, &camera);
    pool->ForEachPointAhead(
        kFetchAhead,
        [&](L3DPoint& p) { pass.Project(p, pass.TransformToWorld(p)); },
        [](const L3DPoint& p) { p.Prefetch(); });
}
