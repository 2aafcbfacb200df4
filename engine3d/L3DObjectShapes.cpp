// Ready-made mesh objects: brick, sphere, pyramid and plane.
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LAPICLBK.h"

namespace {

struct Vertex {
    float x, y, z, u, v;
};

// The object named by the counter, its vertices made with merging off, its triangles added
// with normals averaged, the default material on every polygon.
L3DObject* Build(L3DWorld* world, const char* format, int32_t& counter, const std::vector<Vertex>& vertices,
                 const std::vector<std::array<int32_t, 3>>& triangles, bool spherical)
{
    char name[64];
    std::snprintf(name, sizeof name, format, int(counter++));
    auto* o = new L3DObject(name, world, nullptr);  // owned by the caller
    LBasePoint* pool = o->GetPoints();
    // Without a point pool the caller still gets the named object, just with no geometry, and the
    // counter has already moved on.
    if (!pool)
        return o;
    pool->world = world;
    // Triangles refer to vertices by index, so points[i] has to stand for vertices[i]; merging
    // could let one point answer for two corners at the same place, such as a sphere's seam.
    pool->DisableMerge();
    std::vector<L3DPoint*> points;
    points.reserve(vertices.size());
    for (const Vertex& v : vertices)
        points.push_back(pool->FindOrAddPoint(v.x, v.y, v.z, v.u, v.v, v.u, v.v, -1));
    pool->EnableMerge();
    for (const auto& t : triangles) {
        // Creation and the disposal below test the same condition: a polygon made by the driver
        // goes back to the driver, one made with new is deleted.
        LPolygon* p = world && world->driver ? world->driver->CreatePolygon(o, 2, nullptr) : new LPolygon(o);
        for (int32_t k : t)
            if (points[size_t(k)])
                p->AddVertex(points[size_t(k)]);
        if (o->AddPolygon(p, 1) != 0)
            world && world->driver ? world->driver->DestroyPolygon(p) : delete p;
    }
    // Brick and pyramid arrive with all texture coordinates zero and ask for this mapping; sphere
    // and plane bring their own.
    if (spherical)
        o->ApplySphericalMapping();
    if (const LDataLink* list = o->GetPolygonList())
        for (LDataLinkNode* n = list->head; n; n = n->next)
            static_cast<LPolygon*>(n->data)->SetMaterial(world ? world->GetDefaultMaterial() : nullptr);
    return o;
}

}  // namespace

L3DObject* L3DObject::CreateBrick(L3DWorld* world, float width, float height, float depth)
{
    // Written as a negated >= so that NaN is turned down along with negative sizes; zero passes
    // and gives a flat brick.
    if (!world || !(width >= 0.0f && height >= 0.0f && depth >= 0.0f))
        return nullptr;
    const float w = width / 2, h = height / 2, d = depth / 2;
    // Corners 0 to 3 lie at -d and 4 to 7 at +d in the same order, so k and k + 4 share an edge
    // along z.
    const std::vector<Vertex> v = {{-w, h, -d, 0, 0}, {w, h, -d, 0, 0}, {w, -h, -d, 0, 0}, {-w, -h, -d, 0, 0},
                                   {-w, h, d, 0, 0},  {w, h, d, 0, 0},  {w, -h, d, 0, 0},  {-w, -h, d, 0, 0}};
    const std::vector<std::array<int32_t, 3>> t = {{0, 3, 2}, {0, 2, 1}, {1, 2, 6}, {1, 6, 5}, {4, 5, 6}, {4, 6, 7},
                                                   {0, 4, 7}, {0, 7, 3}, {7, 6, 2}, {7, 2, 3}, {0, 1, 5}, {0, 5, 4}};
    return Build(world, "Brick #%d", world->brickCount, v, t, true);
}

L3DObject* L3DObject::CreateSphere(L3DWorld* world, float rx, float ry, float rz, int32_t segments, int32_t rings)
{
    // 16 segments give 7 rings. Fewer than 4 segments end in a ring count that is refused below.
    if (rings == -1)
        rings = segments / 2 - 1;
    // Ring vertices are addressed from the caps: with segments there must be a ring.
    if (!world || rings < 0 || segments < 0 || (rings == 0 && segments > 0) || rings > 4096 || segments > 4096)
        return nullptr;
    constexpr float kPi = 3.1415927f, kHalfPi = 1.5707964f, kTwoPi = 6.2831855f;
    std::vector<Vertex> v = {{0, ry, 0, 0, 0}, {0, -ry, 0, 0, 0}};
    for (int32_t r = 1; r <= rings; ++r) {
        // The added quarter turn makes sin(theta) fall from top to bottom: with 3 rings, y is
        // 0.707 ry, 0 and -0.707 ry. The cosine is negative throughout, hence the fabs below.
        const float theta = float(r) * kPi / float(rings + 1) + kHalfPi;
        // One vertex more than there are segments: the last repeats the first one's position but
        // has u = 1 instead of 0, so the texture closes at the seam.
        for (int32_t j = 0; j <= segments; ++j) {
            const float phi = segments > 0 ? float(j) * kTwoPi / float(segments) : 0.0f;
            const float y = ry * std::sin(theta);
            v.push_back({std::fabs(rx * std::cos(theta)) * std::cos(phi), y, std::fabs(rz * std::cos(theta)) * std::sin(phi),
                         phi * 0.15915494f, 1.0f - 0.5f * (1.0f - y / ry)});
        }
    }
    std::vector<std::array<int32_t, 3>> t;
    const int32_t step = segments + 1;
    // s is the first vertex of the upper ring, n of the one below. With 8 segments a ring takes 9
    // vertices, so s = 2 and n = 11; after the bands s stands at the last ring, ready for the
    // bottom cap.
    int32_t s = 2, n = segments + 3;
    for (int32_t k = 0; k <= rings; ++k) {
        if (k == 0) {
            for (int32_t j = 0; j < segments; ++j)
                t.push_back({0, 2 + j, 3 + j});
        } else if (k < rings) {
            for (int32_t j = 0; j < segments; ++j) {
                t.push_back({s + j, n + j, n + j + 1});
                t.push_back({s + j, n + j + 1, s + j + 1});
            }
            s += step;
            n += step;
        } else {
            for (int32_t j = 0; j < segments; ++j)
                t.push_back({1, s + j + 1, s + j});
        }
    }
    return Build(world, "Sphere #%d", world->sphereCount, v, t, false);
}

L3DObject* L3DObject::CreatePyramid(L3DWorld* world, float width, float height, float depth)
{
    if (!world || !(width >= 0.0f && height >= 0.0f && depth >= 0.0f))
        return nullptr;
    const float w = width / 2, h = height / 2, d = depth / 2;
    const std::vector<Vertex> v = {{0, h, 0, 0, 0}, {-w, -h, -d, 0, 0}, {-w, -h, d, 0, 0}, {w, -h, d, 0, 0}, {w, -h, -d, 0, 0}};
    const std::vector<std::array<int32_t, 3>> t = {{4, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 4, 0}, {1, 4, 2}, {4, 3, 2}};
    return Build(world, "Pyramid #%d", world->pyramidCount, v, t, true);
}

L3DObject* L3DObject::CreatePlane(L3DWorld* world, float width, float height, float repeatY, float repeatX)
{
    if (!world || !(width >= 0.0f && height >= 0.0f))
        return nullptr;
    const float w = width / 2, h = height / 2;
    // A negative repeat mirrors the texture while the coordinates stay at or above zero: repeatX 3
    // runs u from 0 to 3 left to right, -3 from 3 to 0.
    const float uL = std::fmax(-repeatX, 0.0f), uR = std::fmax(repeatX, 0.0f);
    const float vB = std::fmax(-repeatY, 0.0f), vT = std::fmax(repeatY, 0.0f);
    const std::vector<Vertex> v = {{-w, -h, 0, uL, vB}, {-w, h, 0, uL, vT}, {w, h, 0, uR, vT}, {w, -h, 0, uR, vB}};
    const std::vector<std::array<int32_t, 3>> t = {{3, 1, 0}, {2, 1, 3}};
    return Build(world, "Plane #%d", world->planeCount, v, t, false);
}
