/*
 * Tests how a polygon is classified against a camera's view, clipped to it and hit-tested on the
 * screen. The small cases place a face of three or four points straight in camera space, clip it
 * into a fixed output array and check counts, order and new vertices against hand-worked values.
 * The last test feeds random polygons, some with coordinates on a plane or not finite, to
 * ClipToView and to a plain second clipper, and wants the same vertices bit for bit. Each clipper
 * there has its own camera, because new vertices are written into the camera's clipVertices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LPlane.h"
#include "engine3d/LPolygon.h"

namespace {

// A free polygon over points of its own, placed in camera space.
struct CameraFace {
    // n may be at most 4, the size of points. World, local and camera positions are set alike,
    // which fits a camera at the origin looking along +z. The polygon has no owner and so no pool
    // to make vertices from, hence AddPointRef on points held here.
    CameraFace(const float (&v)[][3], int n) : polygon(nullptr)
    {
        camera.SetViewSize(640, 480);
        polygon.maxVertices = n;
        for (int i = 0; i < n; ++i) {
            for (int k = 0; k < 3; ++k)
                points[i].cameraPos[k] = points[i].worldPos[k] = points[i].localPos[k] = v[i][k];
            polygon.AddPointRef(&points[i]);
        }
    }
    // room is the capacity told to ClipToView and must not exceed the 16 entries of out. count
    // starts at -1, so a call that left it unwritten would not pass for an empty result.
    int32_t Clip(int32_t room, int colour = 0)
    {
        int32_t count = -1;
        polygon.ClipToView(camera, polygon.vertices.data(), out, room, &count, colour);
        return count;
    }
    L3DCamera camera;
    L3DPoint points[4];
    // Declared after points, so it is destroyed first, while the points it refers to still exist.
    LPolygon polygon;
    L3DPoint* out[16] = {};
};

// Sutherland-Hodgman as plainly as it can be written: the planes the vertices cross in the
// clipping order (far, near, x0, x1, y1, y0), each new vertex interpolated byte by byte, the
// new vertices that last projected at the end.
struct PlainClipper {
    // Returns the OR of the vertices' outside bits; a clear bit means no vertex failed that plane.
    // z equal to the far distance counts as outside, z equal to the near distance does not. A
    // comparison with NaN is false and sets no bit.
    static uint8_t Codes(const L3DCamera& camera, L3DPoint* const* v, int32_t n)
    {
        auto side = [&](int plane, const L3DPoint& p) {
            const LPlane& q = camera.viewPlanes[plane];
            return p.cameraPos[0] * q.nx + p.cameraPos[1] * q.ny + p.cameraPos[2] * q.nz;
        };
        uint8_t codes = 0;
        for (int32_t i = 0; i < n; ++i) {
            const float z = v[i]->cameraPos[2];
            codes |= (z >= float(camera.farDistance) ? kClipFar : 0) | (z < float(camera.nearDistance) ? kClipNear : 0) |
                     (side(1, *v[i]) <= 0 ? kClipSideX1 : 0) | (side(0, *v[i]) <= 0 ? kClipSideX0 : 0) |
                     (side(2, *v[i]) <= 0 ? kClipSideY0 : 0) | (side(3, *v[i]) <= 0 ? kClipSideY1 : 0);
        }
        return codes;
    }
    static std::vector<L3DPoint*> Clip(L3DCamera& camera, LPolygon& polygon, int colour)
    {
        // New vertices are taken from slot 0 again, overwriting those of the previous clip.
        camera.clipVertexCount = 0;
        // The interpolation below reads drawUV from the points, so the polygon's coordinates have
        // to be there first.
        polygon.CopyUVsToPoints();
        // Taken once, from the input: a plane that no input vertex failed is not visited, even
        // after other planes have made new vertices.
        const uint8_t mask = Codes(camera, polygon.vertices.data(), polygon.GetVertexCount());
        std::vector<L3DPoint*> list(polygon.vertices.begin(), polygon.vertices.begin() + polygon.GetVertexCount());
        const struct {
            uint8_t bit;
            int plane;
        } order[] = {{kClipFar, 5}, {kClipNear, 4}, {kClipSideX0, 0}, {kClipSideX1, 1}, {kClipSideY1, 3}, {kClipSideY0, 2}};
        for (const auto& o : order) {
            if (!(mask & o.bit))
                continue;
            const LPlane& q = camera.viewPlanes[o.plane];
            auto distance = [&](const L3DPoint* p) {
                return q.nx * p->cameraPos[0] + q.ny * p->cameraPos[1] + q.nz * p->cameraPos[2] - q.d;
            };
            std::vector<L3DPoint*> next;
            for (size_t i = 0; i < list.size(); ++i) {
                // For i = 0 this is the last vertex, so the closing edge is handled first and its
                // new vertex, if there is one, opens the list.
                const L3DPoint* prev = list[(i + list.size() - 1) % list.size()];
                L3DPoint* cur = list[i];
                const float dPrev = distance(prev), dCur = distance(cur);
                // At distance 0 the start of an edge counts as inside and its end does not. An
                // edge from 900 to 0 therefore makes a new vertex at t = 1 in place of its end,
                // while an edge from 0 to 900 makes none.
                if ((dPrev >= 0) != (dCur > 0)) {
                    // A full clip buffer gives up the whole polygon: the result is empty, not the
                    // part clipped so far.
                    if (camera.clipVertexCount == L3DCamera::kClipVertexCount)
                        return {};
                    // Two ends on the plane still count as a crossing; t = 1 then avoids 0 / 0.
                    const float t = dPrev - dCur != 0 ? dPrev / (dPrev - dCur) : 1.0f;
                    L3DPoint& v = camera.clipVertices[camera.clipVertexCount++];
                    for (int k = 0; k < 3; ++k)
                        v.cameraPos[k] = prev->cameraPos[k] + (cur->cameraPos[k] - prev->cameraPos[k]) * t;
                    for (int k = 0; k < 4; ++k)
                        v.drawUV[k] = prev->drawUV[k] + (cur->drawUV[k] - prev->drawUV[k]) * t;
                    for (int k = 0; colour && k < 4; ++k) {
                        const float c = float(prev->colour[k]) + (float(cur->colour[k]) - float(prev->colour[k])) * t;
                        // The value is limited before the cast, because converting a float outside
                        // the integer's range is undefined. NaN becomes 0.
                        v.colour[k] = uint8_t(int32_t(std::isnan(c) || c < 0 ? 0 : c > 255 ? 255 : c));
                    }
                    next.push_back(&v);
                }
                if (dCur > 0)
                    next.push_back(cur);
            }
            list.swap(next);
            if (list.size() < 3)
                return list;
        }
        // Projection waits until the last plane, so new vertices that a later plane cut off again
        // are skipped. Points of the input are left as they are.
        for (L3DPoint* p : list)
            if (p >= camera.clipVertices && p < camera.clipVertices + camera.clipVertexCount)
                p->ProjectCameraSpace(camera);
        return list;
    }
};

// Equal bit for bit, or both NaN.
bool Same(const float* a, const float* b, int n)
{
    // memcmp tells 0.0 from -0.0, which == would not.
    for (int i = 0; i < n; ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0 && !(std::isnan(a[i]) && std::isnan(b[i])))
            return false;
    return true;
}

}  // namespace

TEST(PolygonView, Classification)
{
    const float v[][3] = {{0, 0, 100}, {10, 0, 100}, {0, 10, 100}};
    CameraFace f(v, 3);
    for (L3DPoint& p : f.points)
        p.inView = 1;
    // All in view: inside, without a sphere test (the camera sits at the origin looking +z).
    EXPECT_EQ(f.polygon.ClassifyAgainstView(f.camera), kViewInside);
    f.points[1].inView = 0;
    EXPECT_EQ(f.polygon.ClassifyAgainstView(f.camera), kViewCrossing);
    struct Case {
        float z;
        uint16_t viewClass;
    };
    // None in view: the bounding sphere decides.
    for (const Case& c : {Case{-500, kViewOutside}, Case{15, kViewCrossing}}) {
        // The farthest corner is about 7.45 from the mean of the three. At z = 15 each corner is
        // nearer than the near distance of 20, but the sphere reaches z = 22.45, so the face
        // counts as crossing.
        const float w[][3] = {{0, 0, c.z}, {10, 0, c.z}, {0, 10, c.z}};
        CameraFace g(w, 3);
        EXPECT_EQ(g.polygon.ClassifyAgainstView(g.camera), c.viewClass) << c.z;
        EXPECT_EQ(g.polygon.viewClass, c.viewClass);
    }
}

TEST(PolygonView, ClipsOneVertexPastNear)
{
    const float v[][3] = {{0, 0, 100}, {10, 0, 100}, {0, 0, 10}};
    CameraFace f(v, 3);
    // Measured from the near plane at 20 the distances are 80, 80 and -10. The closing edge enters
    // at t = 1/9, the edge from the second to the third vertex leaves at t = 8/9, where x = 10 -
    // 80/9 = 10/9.
    ASSERT_EQ(f.Clip(9), 4);
    // New, kept, kept, new: in edge order.
    EXPECT_EQ(f.out[1], &f.points[0]);
    EXPECT_EQ(f.out[2], &f.points[1]);
    EXPECT_FLOAT_EQ(f.out[0]->cameraPos[2], 20);
    EXPECT_FLOAT_EQ(f.out[3]->cameraPos[2], 20);
    EXPECT_NEAR(f.out[3]->cameraPos[0], 10.0f / 9.0f, 1e-4);
    EXPECT_EQ(f.camera.clipVertexCount, 2);
    EXPECT_EQ(f.out[0], &f.camera.clipVertices[0]);
    // The new vertices are projected.
    EXPECT_FLOAT_EQ(f.out[0]->screenPos[2], 20);
}

TEST(PolygonView, VertexOnTheFarPlaneIsReplaced)
{
    const float v[][3] = {{0, 0, 100}, {10, 0, 100}, {0, 0, 1000}};
    CameraFace f(v, 3);
    f.camera.SetMaxVisibleDistance(1000);
    ASSERT_EQ(f.Clip(9), 3);
    EXPECT_EQ(f.out[0], &f.points[0]);
    EXPECT_EQ(f.out[1], &f.points[1]);
    EXPECT_NE(f.out[2], &f.points[2]);  // a new vertex at t = 1
    EXPECT_EQ(f.out[2]->cameraPos[2], 1000.0f);
}

TEST(PolygonView, InterpolatedColourTruncates)
{
    const float v[][3] = {{0, 0, 40}, {1, 0, 40}, {0, 0, 0}};
    CameraFace f(v, 3);
    f.points[0].colour[0] = 11;
    f.points[1].colour[0] = 11;
    f.points[2].colour[0] = 10;
    ASSERT_EQ(f.Clip(9, 1), 4);
    EXPECT_EQ(f.out[0]->colour[0], 10);  // 10.5
    EXPECT_EQ(f.out[3]->colour[0], 10);
    // Without the flag the new vertices' colours are left alone.
    f.camera.clipVertices[0].colour[0] = 77;
    // The second clip uses slot 0 again for its first new vertex, so the 77 written there shows
    // whether colours were touched.
    ASSERT_EQ(f.Clip(9, 0), 4);
    EXPECT_EQ(f.out[0]->colour[0], 77);
}

TEST(PolygonView, SelfCrossingQuadrangleKeepsToTheRoom)
{
    // Alternating sides of the near plane: two vertices gained at one plane.
    const float v[][3] = {{0, 0, 100}, {1, 0, 10}, {2, 0, 100}, {3, 0, 10}};
    CameraFace f(v, 4);
    // All four edges cross, which makes 4 new vertices beside the 2 kept.
    EXPECT_EQ(f.Clip(10), 6);
    EXPECT_EQ(f.Clip(5), 0);
    // The far plane first gives five, within the room; the near plane then outgrows it: the
    // whole clip comes out empty, not with the far plane's count.
    const float u[][3] = {{0, 0, 2000}, {1, 0, 10}, {2, 0, 100}, {3, 0, 10}};
    CameraFace e(u, 4);
    e.camera.SetMaxVisibleDistance(1000);
    // After the far plane the z values are 1000, 1000, 10, 100, 10. The near plane keeps three of
    // these and adds four, so 7 entries are needed and neither 5 nor 6 is enough.
    EXPECT_EQ(e.Clip(5), 0);
    EXPECT_EQ(e.Clip(6), 0);
    // Everything within the view: the input as it is.
    const float w[][3] = {{0, 0, 100}, {10, 0, 100}, {0, 10, 100}};
    CameraFace g(w, 3);
    // A room of exactly the vertex count is enough.
    EXPECT_EQ(g.Clip(3), 3);
    EXPECT_EQ(g.out[2], &g.points[2]);
}

TEST(PolygonView, ScreenPointTest)
{
    L3DPoint p[3];
    const float s[3][2] = {{0, 0}, {100, 0}, {0, 100}};
    L3DPoint* list[3];
    for (int i = 0; i < 3; ++i) {
        p[i].screenPos[0] = s[i][0];
        p[i].screenPos[1] = s[i][1];
        list[i] = &p[i];
    }
    struct Case {
        int32_t x, y;
        int inside;
    };
    // The slanted edge is x + y = 100: (50, 50) lies on it and counts as inside, as does the
    // corner (0, 0), while (60, 60) is beyond it.
    for (const Case& c : {Case{10, 10, 1}, Case{50, 50, 1}, Case{0, 0, 1}, Case{60, 60, 0}, Case{101, 0, 0}})
        EXPECT_EQ(LPolygon::ContainsScreenPoint(c.x, c.y, list, 3), c.inside) << c.x << " " << c.y;
    EXPECT_EQ(LPolygon::ContainsScreenPoint(10, 10, list, 2), 0);
}

TEST(PolygonView, ClipMatchesThePlainClipperBitForBit)
{
    L3DCamera camera, plainCamera;
    for (L3DCamera* c : {&camera, &plainCamera}) {
        c->SetViewSize(640, 480);
        c->SetMaxVisibleDistance(1000);
    }
    // The fixed seed repeats the same engine sequence on each run, so a round number printed by a
    // failure can be looked up again.
    std::mt19937 rng(23);
    // z runs past both the near distance 20 and the far distance 1000, so both planes get polygons
    // on either side.
    std::uniform_real_distribution<float> xy(-400, 400), z(-100, 1400), uv(-2, 2);
    std::uniform_int_distribution<int> byte(0, 255), count(3, 8), pick(0, 15);
    // Coordinates on the planes and at the eye come up often, non-finite ones now and then.
    const float special[] = {0.0f, -0.0f, 20.0f, 1000.0f, INFINITY, NAN};
    L3DPoint points[8];
    L3DPoint* out[64];
    for (int round = 0; round < 4000; ++round) {
        LPolygon polygon(nullptr);
        const int n = count(rng);
        polygon.maxVertices = n;
        for (int i = 0; i < n; ++i) {
            L3DPoint& p = points[i];
            for (int k = 0; k < 3; ++k) {
                const int s = pick(rng);
                // Picks 0 to 3 give 0, -0, 20 or 1000, a quarter of the coordinates on average.
                // Picks 4 and 5 give infinity or NaN only in every eighth round and a random value
                // otherwise, so most rounds test ordinary geometry.
                p.cameraPos[k] = s < 6 && (s < 4 || round % 8 == 0) ? special[s] : k < 2 ? xy(rng) : z(rng);
            }
            for (uint8_t& c : p.colour)
                c = uint8_t(byte(rng));
            polygon.AddPointRef(&p);
            for (int k = 0; k < 4; ++k)
                polygon.uvs[size_t(i) * 4 + size_t(k)] = uv(rng);
        }
        const int colour = round & 1;
        ASSERT_EQ(camera.GetClipCodes(polygon.vertices.data(), n), PlainClipper::Codes(camera, polygon.vertices.data(), n))
            << round;
        int32_t got = -1;
        polygon.ClipToView(camera, polygon.vertices.data(), out, 64, &got, colour);
        const std::vector<L3DPoint*> want = PlainClipper::Clip(plainCamera, polygon, colour);
        ASSERT_EQ(got, int32_t(want.size())) << round;
        // Equal use of the buffer also covers new vertices that a later plane dropped and that are
        // not in the lists.
        ASSERT_EQ(camera.clipVertexCount, plainCamera.clipVertexCount) << round;
        // Fewer than three draw nothing: the list is not filled.
        for (int32_t i = 0; got >= 3 && i < got; ++i) {
            const L3DPoint& a = *out[i];
            const L3DPoint& b = *want[size_t(i)];
            const bool made = &b >= plainCamera.clipVertices && &b < plainCamera.clipVertices + L3DCamera::kClipVertexCount;
            if (!made) {
                // A kept vertex must be the very same point in both lists, not a copy.
                ASSERT_EQ(&a, &b) << round << " vertex " << i;
                continue;
            }
            // The buffers belong to different cameras, so slots are compared by index, not by
            // address.
            ASSERT_EQ(&a - camera.clipVertices, &b - plainCamera.clipVertices) << round << " vertex " << i;
            EXPECT_TRUE(Same(a.cameraPos, b.cameraPos, 3) && Same(a.drawUV, b.drawUV, 4) && Same(a.screenPos, b.screenPos, 5))
                << round << " vertex " << i;
            // Without the colour flag the slots may hold colours of earlier rounds, so they are
            // not compared.
            EXPECT_TRUE(!colour || std::memcmp(a.colour, b.colour, 4) == 0) << round << " vertex " << i;
        }
    }
}
