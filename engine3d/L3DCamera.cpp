// Camera projection settings, fog, view volume and view matrix.
#include "engine3d/L3DCamera.h"

#include <cmath>

#include "engine3d/L3DWorld.h"
#include "engine3d/LPolygon.h"

namespace {

// NaN counts as the low end.
float Clamp01(float v) { return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f); }

int32_t ClampInt(int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); }

// Side value of a plane through the eye.
inline float Side(const LPlane& p, float x, float y, float z) { return x * p.nx + y * p.ny + z * p.nz; }

}  // namespace

L3DCamera::L3DCamera()
{
    viewMatrix = kIdentityMatrix;
    SetOrientationChanged(1);
    SetFocus(30.0f);
    SetFogRange(0.0f, 1.0f);
    ResetOrientation();
    Rotate(angles[0], angles[1], angles[2], 0);
    angleSign = 0;
    for (int i = 0; i < kClipRecordCount; ++i)
        clipVertices[i].rendererVertex = &m_clipRecords[i];
}

int L3DCamera::SetAnglesFromMatrix(const LMatrix* m)
{
    const int changed = L3DLocation::SetAnglesFromMatrix(m);
    if (changed)
        MatrixInverse(&orientationMatrix, &viewMatrix);
    return changed;
}

int L3DCamera::Rotate(float ax, float ay, float az, int relative)
{
    const int changed = L3DLocation::Rotate(ax, ay, az, relative);
    if (changed)
        MatrixInverse(&orientationMatrix, &viewMatrix);
    return changed;
}

void L3DCamera::ApplyFocus(float degrees)
{
    if (degrees > 179.0f)
        degrees = 179.0f;
    else if (!(degrees >= 10.0f))
        degrees = 10.0f;
    SetOrientationChanged(1);
    fieldOfView = degrees;
    const double t = std::tan(double(degrees) * 0.5 * 0.017453292);
    projectionX = float(std::fabs(halfWidth / t));
    projectionY = float(std::fabs(halfHeight / aspect / t));
    RebuildViewPlanes();
}

void L3DCamera::SetFocus(float degrees) { ApplyFocus(degrees); }

void L3DCamera::SetMinVisibleDistance(int32_t d)
{
    nearDistance = ClampInt(d, 0, 65536);
    SetOrientationChanged(1);
    RebuildViewPlanes();
}

void L3DCamera::SetMaxVisibleDistance(int32_t d)
{
    farDistance = farDistanceCopy = ClampInt(d, 500, 65536);
    fogStartDistance = int32_t(fogStart * float(farDistance));
    fogEndDistance = int32_t(fogEnd * float(farDistance));
    SetOrientationChanged(1);
    RebuildViewPlanes();
}

void L3DCamera::SetViewSize(int32_t width, int32_t height)
{
    viewWidth = width;
    viewHeight = height;
    const float a = float(height) / float(width);
    aspect = a > 0.0f && std::isfinite(a) ? a : 0.75f;
    halfWidth = float(width) * 0.5f;
    halfHeight = float(height) * 0.5f;
    ApplyFocus(fieldOfView);
    SetOrientationChanged(1);
}

// The world's drawing through a camera belongs to the frame pass, which does not exist yet:
// nothing is drawn.
void L3DCamera::RenderWorld(LRenderAPICLBK&)
{
    if (world)
        world->Render(this);
}

void L3DCamera::SetViewRect(int32_t top, int32_t bottom, int32_t left, int32_t right)
{
    rectTop = top;
    rectBottom = bottom;
    rectLeft = left;
    rectRight = right;
}

void L3DCamera::SetFogColor(uint32_t bgr)
{
    fogColour[0] = uint8_t(bgr);
    fogColour[1] = uint8_t(bgr >> 8);
    fogColour[2] = uint8_t(bgr >> 16);
}

void L3DCamera::SetFogRange(float start, float end)
{
    start = Clamp01(start);
    end = Clamp01(end);
    if (end < start)
        end = start;
    fogStart = start;
    fogEnd = end;
    fogStartDistance = int32_t(start * float(farDistance));
    fogEndDistance = int32_t(end * float(farDistance));
}

void L3DCamera::SetFog(uint8_t mode, uint32_t bgr, float start, float end, float density)
{
    EnableFog(mode);
    SetFogColor(bgr);
    SetFogRange(start, end);
    fogDensity = Clamp01(density);
}

void L3DCamera::GetFogRange(float* start, float* end) const
{
    *start = fogStart;
    *end = fogEnd;
}

void L3DCamera::RebuildViewPlanes()
{
    const double a = std::atan2(double(halfWidth), double(projectionX));
    const double b = std::atan2(double(halfHeight), double(projectionY));
    const float ca = float(std::cos(a)), sa = float(std::sin(a));
    const float cb = float(std::cos(b)), sb = float(std::sin(b));
    viewPlanes[0].Set(ca, 0.0f, sa, 0.0f);
    viewPlanes[1].Set(-ca, 0.0f, sa, 0.0f);
    viewPlanes[2].Set(0.0f, cb, sb, 0.0f);
    viewPlanes[3].Set(0.0f, -cb, sb, 0.0f);
    viewPlanes[4].Set(0.0f, 0.0f, 1.0f, float(nearDistance));
    viewPlanes[5].Set(0.0f, 0.0f, -1.0f, -float(farDistance));
}

int L3DCamera::ClassifySphere(const float sphere[4]) const
{
    const float dx = sphere[0] - position[0], dy = sphere[1] - position[1], dz = sphere[2] - position[2];
    const float r = sphere[3];
    const float* V = viewMatrix.m;
    const float z = V[8] * dx + V[9] * dy + V[10] * dz;
    int state = kSphereInside;
    const float farD = float(farDistance), nearD = float(nearDistance);
    if (z >= farD) {
        if (z - farD >= r)
            return kSphereOutside;
        state = kSphereCrossing;
    } else if (farD - z < r) {
        state = kSphereCrossing;
    }
    if (z >= nearD) {
        if (z - nearD < r)
            state = kSphereCrossing;
    } else {
        if (nearD - z >= r)
            return kSphereOutside;
        state = kSphereCrossing;
    }
    const float x = V[0] * dx + V[1] * dy + V[2] * dz;
    float s = Side(viewPlanes[x >= 0.0f ? 1 : 0], x, 0.0f, z);
    if (s > 0.0f) {
        if (s <= r)
            state = kSphereCrossing;
    } else {
        if (-s > r)
            return kSphereOutside;
        state = kSphereCrossing;
    }
    const float y = V[4] * dx + V[5] * dy + V[6] * dz;
    s = Side(viewPlanes[y <= 0.0f ? 2 : 3], 0.0f, y, z);
    if (s > 0.0f)
        return s <= r ? kSphereCrossing : state;
    return -s > r ? kSphereOutside : kSphereCrossing;
}

uint8_t L3DCamera::GetClipCodes(const L3DPoint* const* points, int32_t count) const
{
    uint8_t codes = 0;
    const float farD = float(farDistance), nearD = float(nearDistance);
    for (int32_t i = 0; i < count; ++i) {
        const float x = points[i]->cameraPos[0], y = points[i]->cameraPos[1], z = points[i]->cameraPos[2];
        if (z >= farD)
            codes |= kClipFar;
        if (z < nearD)
            codes |= kClipNear;
        if (Side(viewPlanes[1], x, y, z) <= 0.0f)
            codes |= kClipSideX1;
        if (Side(viewPlanes[0], x, y, z) <= 0.0f)
            codes |= kClipSideX0;
        if (Side(viewPlanes[2], x, y, z) <= 0.0f)
            codes |= kClipSideY0;
        if (Side(viewPlanes[3], x, y, z) <= 0.0f)
            codes |= kClipSideY1;
    }
    return codes;
}

void L3DCamera::AddToDepthList(LPolygon* polygon) { AddToDepthList(polygon, polygon->GetMaxDepth()); }
