// Polygon view classification, clipping against the view planes, the screen-point test,
// submission by view class and planar shadows.
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DLightAmbiant.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPlane.h"
#include "engine3d/LPolygon.h"
#include "engine3d/PolygonSubmission.h"

namespace {

// The view planes by clip-code bit, in the order clipping applies them.
struct PlaneBit {
    uint8_t bit;
    int plane;
};
constexpr PlaneBit kClipOrder[] = {
    {kClipFar, 5}, {kClipNear, 4}, {kClipSideX0, 0}, {kClipSideX1, 1}, {kClipSideY1, 3}, {kClipSideY0, 2},
};

// The values of the new vertex v where the edge from a to b crosses a plane at t: camera
// position, drawing pairs and, with colour, the colour bytes, each byte a + (b - a) t clamped to
// 0 .. 255 (NaN as 0) and truncated toward zero. The pairs and the bytes go four to an SSE
// register; lane by lane the arithmetic is the scalar form's.
void Interpolate(L3DPoint& v, const L3DPoint& a, const L3DPoint& b, float t, int colour)
{
    for (int k = 0; k < 3; ++k)
        v.cameraPos[k] = a.cameraPos[k] + (b.cameraPos[k] - a.cameraPos[k]) * t;
#if defined(__SSE2__)
    const __m128 tt = _mm_set1_ps(t);
    const __m128 ua = _mm_loadu_ps(a.drawUV);
    _mm_storeu_ps(v.drawUV, _mm_add_ps(ua, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(b.drawUV), ua), tt)));
    if (!colour)
        return;
    const __m128i zero = _mm_setzero_si128();
    auto widen = [zero](const uint8_t* c) {
        int32_t bytes;
        std::memcpy(&bytes, c, 4);
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero));
    };
    const __m128 ca = widen(a.colour);
    const __m128 c = _mm_add_ps(ca, _mm_mul_ps(_mm_sub_ps(widen(b.colour), ca), tt));
    // maxps and minps answer their second operand for NaN, as v > 0 ? v : 0 does.
    const __m128i n = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(c, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
    const __m128i words = _mm_packs_epi32(n, n);
    const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(v.colour, &bytes, 4);
#else
    for (int k = 0; k < 4; ++k)
        v.drawUV[k] = a.drawUV[k] + (b.drawUV[k] - a.drawUV[k]) * t;
    if (!colour)
        return;
    for (int k = 0; k < 4; ++k) {
        const float c = float(a.colour[k]) + (float(b.colour[k]) - float(a.colour[k])) * t;
        const float low = c > 0.0f ? c : 0.0f;
        v.colour[k] = uint8_t(int32_t(low < 255.0f ? low : 255.0f));
    }
#endif
}

// Screen coordinates truncated toward zero, clamped first (NaN as 0).
int32_t ScreenInt(float v)
{
    if (!(v > -2147483520.0f))
        return v < 0.0f ? INT32_MIN : 0;
    return v < 2147483520.0f ? int32_t(v) : INT32_MAX;
}

// The side of (x, y) of the line through (xi, yi) and (xj, yj), as the screen test takes it.
float LineSide(int32_t xi, int32_t yi, int32_t xj, int32_t yj, float x, float y)
{
    if (xi == xj)
        return x - float(xi);
    const float m = (float(yj) - float(yi)) / (float(xj) - float(xi));
    const float b = float(yi) - m * float(xi);
    return y - (m * x + b);
}

}  // namespace

namespace {

// ClipPolygonAgainstPlane's work; the new vertices are projected only when project is set
// (clipping against several planes projects the vertices that last once, at the end).
bool ClipAgainstPlane(L3DCamera& camera, L3DPoint* const* in, int32_t n, L3DPoint** out, int32_t room,
                      int32_t* outCount, const LPlane& plane, int colour, bool project)
{
    *outCount = 0;
    if (n < 1)
        return true;
    // The plane and the counts are held in locals: the vertices' stores cannot change them.
    const float nx = plane.nx, ny = plane.ny, nz = plane.nz, d = plane.d;
    auto side = [=](const L3DPoint& v) { return nx * v.cameraPos[0] + ny * v.cameraPos[1] + nz * v.cameraPos[2] - d; };
    int32_t count = 0, made = camera.clipVertexCount;
    bool fits = true;
    const L3DPoint* prev = in[n - 1];
    float dPrev = side(*prev);
    for (int32_t i = 0; i < n; ++i) {
        L3DPoint* cur = in[i];
        const float dCur = side(*cur);
        const bool prevKept = dPrev >= 0.0f, curKept = dCur > 0.0f;
        if (prevKept != curKept) {
            // A new vertex where the edge crosses the plane; an edge lying in the plane gives the
            // current vertex's place.
            if (count >= room || made >= L3DCamera::kClipVertexCount) {
                fits = false;
                break;
            }
            const float span = dPrev - dCur;
            const float t = span != 0.0f ? dPrev / span : 1.0f;
            L3DPoint& v = camera.clipVertices[made++];
            Interpolate(v, *prev, *cur, t, colour);
            if (project)
                v.ProjectCameraSpace(camera);
            out[count++] = &v;
        }
        if (curKept) {
            if (count >= room) {
                fits = false;
                break;
            }
            out[count++] = cur;
        }
        prev = cur;
        dPrev = dCur;
    }
    camera.clipVertexCount = made;
    *outCount = count;
    return fits;
}

}  // namespace

bool ClipPolygonAgainstPlane(L3DCamera& camera, L3DPoint* const* in, int32_t n, L3DPoint** out, int32_t room,
                             int32_t* outCount, const LPlane& plane, int colour)
{
    return ClipAgainstPlane(camera, in, n, out, room, outCount, plane, colour, true);
}

uint16_t LPolygon::ClassifyBySphere(const L3DCamera& camera)
{
    L3DPoint* const* v = vertices.data();
    float sum[3] = {0, 0, 0};
    for (int32_t i = 0; i < vertexCount; ++i)
        for (int k = 0; k < 3; ++k)
            sum[k] += v[i]->worldPos[k];
    UpdateRadius();
    const float sphere[4] = {sum[0] / float(vertexCount), sum[1] / float(vertexCount), sum[2] / float(vertexCount),
                             radius};
    const int c = camera.ClassifySphere(sphere);
    return c == kSphereInside ? kViewInside : c == kSphereOutside ? kViewOutside : kViewCrossing;
}

void LPolygon::ClipToView(L3DCamera& camera, L3DPoint* const* in, L3DPoint** out, int32_t room, int32_t* outCount,
                          int colour)
{
    camera.clipVertexCount = 0;
    *outCount = 0;
    const uint8_t mask = camera.GetClipCodes(vertices.data(), vertexCount);
    CopyUVsToPoints();
    if (vertexCount < 3)
        return;
    if (!mask) {
        // Within every plane: the input as it stands.
        if (vertexCount <= room) {
            std::memcpy(out, in, sizeof(L3DPoint*) * size_t(vertexCount));
            *outCount = vertexCount;
        }
        return;
    }
    // The lists between the planes alternate between two buffers, each with room for the input
    // and every scratch vertex, so that the last plane writes into out.
    constexpr int32_t kWorkRoom = 255 + L3DCamera::kClipVertexCount;
    const int32_t limit = room < kWorkRoom ? room : kWorkRoom;
    L3DPoint* work[2][kWorkRoom];
    int planes = 0;
    for (const PlaneBit& p : kClipOrder)
        planes += (mask & p.bit) != 0;
    L3DPoint* const* from = in;
    int32_t n = vertexCount;
    for (const PlaneBit& p : kClipOrder) {
        if (!(mask & p.bit))
            continue;
        --planes;
        L3DPoint** to = planes == 0 && from != out ? out : work[planes & 1];
        // A list that would outgrow the caller's room or the scratch vertices (a polygon that is
        // not convex) comes out empty.
        if (!ClipAgainstPlane(camera, from, n, to, limit, &n, camera.viewPlanes[p.plane], colour, false))
            return;
        if (n < 3) {
            *outCount = n;
            return;
        }
        from = to;
    }
    if (from != out)
        std::memcpy(out, from, sizeof(L3DPoint*) * size_t(n));
    // The new vertices that last are projected once.
    const std::less<const L3DPoint*> before;
    const L3DPoint* first = camera.clipVertices;
    const L3DPoint* end = first + camera.clipVertexCount;
    for (int32_t i = 0; i < n; ++i)
        if (!before(out[i], first) && before(out[i], end))
            out[i]->ProjectCameraSpace(camera);
    *outCount = n;
}

void LPolygon::GetDrawVertices(L3DCamera& camera, L3DPoint* const** list, int32_t* count, L3DPoint** buffer,
                               int32_t room)
{
    *list = nullptr;
    *count = 0;
    if (viewClass == kViewInside) {
        *list = vertices.data();
        *count = vertexCount;
    } else if (viewClass == kViewCrossing) {
        int32_t n = 0;
        ClipToView(camera, vertices.data(), buffer, room, &n, 0);
        if (n >= 3) {
            *list = buffer;
            *count = n;
        }
    }
}

int LPolygon::ContainsScreenPoint(int32_t x, int32_t y, L3DPoint* const* list, int32_t n)
{
    if (n < 3)
        return 0;
    const float px = float(x), py = float(y);
    float minX = list[0]->screenPos[0], maxX = minX, minY = list[0]->screenPos[1], maxY = minY;
    for (int32_t i = 1; i < n; ++i) {
        minX = std::fmin(minX, list[i]->screenPos[0]);
        maxX = std::fmax(maxX, list[i]->screenPos[0]);
        minY = std::fmin(minY, list[i]->screenPos[1]);
        maxY = std::fmax(maxY, list[i]->screenPos[1]);
    }
    if (!(px >= minX && px <= maxX && py >= minY && py <= maxY))
        return 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = (i + 1) % n;
        const int32_t xi = ScreenInt(list[i]->screenPos[0]), yi = ScreenInt(list[i]->screenPos[1]);
        const int32_t xj = ScreenInt(list[j]->screenPos[0]), yj = ScreenInt(list[j]->screenPos[1]);
        const float s = LineSide(xi, yi, xj, yj, px, py);
        for (int32_t k = 0; k < n; ++k) {
            if (k == i || k == j)
                continue;
            const float sk = LineSide(xi, yi, xj, yj, float(ScreenInt(list[k]->screenPos[0])),
                                      float(ScreenInt(list[k]->screenPos[1])));
            if ((s < 0.0f && sk > 0.0f) || (s > 0.0f && sk < 0.0f))
                return 0;
        }
    }
    return 1;
}

LPolygon& ShadowScratchPolygon()
{
    // Never destroyed: the points it is given may go first at exit.
    static LPolygon* scratch = new LPolygon(nullptr);
    return *scratch;
}

void LPolygon::SubmitToRenderList(L3DCamera& camera)
{
    if (material)
        DrawByClass(*this, *material, viewClass, camera);
}

void LPolygon::DrawByClass(LPolygon& polygon, const LMaterial& material, uint16_t viewClass, L3DCamera& camera)
{
    if (viewClass == kViewInside) {
        ++camera.drawnPolygons;
        if (material.drawRoutine1)
            material.drawRoutine1(polygon, camera);
    } else if (viewClass == kViewCrossing && material.drawRoutine2) {
        material.drawRoutine2(polygon, camera);
    }
}

void LPolygon::DrawPlanarShadow(L3DCamera& camera, const LPlane& plane, uint8_t opacity)
{
    LPolygon& scratch = ShadowScratchPolygon();
    L3DWorld* world = GetWorld();
    if (!world || !world->ambient || scratch.GetVertexCount() < vertexCount || vertexCount < 3)
        return;
    float light[3];
    world->ambient->GetVector(light);
    for (int32_t i = 0; i < vertexCount; ++i) {
        L3DPoint& s = *scratch.vertices[size_t(i)];
        if (!plane.IntersectRay(vertices[size_t(i)]->worldPos, light, s.worldPos))
            return;
        s.Project(camera);
        if (i == 0 && !IsPolygonFrontFacing(FaceNormal(), s, *owner))
            return;
        s.light = 255;
    }
    // The scratch polygon stands for this one: its radius and, for the classification, its count.
    const uint8_t scratchCount = scratch.vertexCount;
    scratch.vertexCount = vertexCount;
    scratch.radius = radius;
    const uint16_t cls = scratch.ClassifyAgainstView(camera);
    if (cls == kViewInside) {
        DrawShadow(scratch.vertices.data(), vertexCount, opacity);
    } else if (cls == kViewCrossing) {
        int32_t n = 0;
        scratch.ClipToView(camera, scratch.vertices.data(), camera.clipOutput, L3DCamera::kClipVertexCount, &n, 0);
        if (n >= 3) {
            std::vector<L3DPoint*> own(camera.clipOutput, camera.clipOutput + n);
            own.swap(scratch.vertices);
            scratch.vertexCount = uint8_t(n);
            DrawShadow(scratch.vertices.data(), n, opacity);
            own.swap(scratch.vertices);
        }
    }
    scratch.vertexCount = scratchCount;
}
