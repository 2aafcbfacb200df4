// Camera projection settings, fog, view volume and view matrix; the camera as a scene object:
// its marker mesh, collision radius and "CAME".
#include "engine3d/L3DCamera.h"

#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine3d/L3DWorld.h"
#include "engine3d/LBaseCamera.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/WireMarker.h"
#include "engine3d/LAPICLBK.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// NaN counts as the low end.
float Clamp01(float v) { return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f); }

int32_t ClampInt(int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); }

// Side value of a plane through the eye.
inline float Side(const LPlane& p, float x, float y, float z) { return x * p.nx + y * p.ny + z * p.nz; }

}  // namespace

// SetFocus and SetFogRange work from the header's default sizes and distances, so the view planes
// and fog distances are filled in before the first SetViewSize.
L3DCamera::L3DCamera(L3DWorld* w, LCLBKObject* callback) : L3DObject("Camera", w, callback)
{
    type = kTypeCamera;
    viewMatrix = kIdentityMatrix;
    SetOrientationChanged(1);
    SetFocus(30.0f);
    SetFogRange(0.0f, 1.0f);
    // BuildMarker reads world->driver, so it needs a world; a camera made without one has no
    // marker and keeps cameraRadius at 0.
    if (w)
        BuildMarker();
    ResetOrientation();
    Rotate(angles[0], angles[1], angles[2], 0);
    OnMoved();
    angleSign = 0;
    // Only the first 30 of the 64 clip vertices get a record. The pointers lead into this very
    // object, so a copy made member by member would still write to the source's records.
    for (int i = 0; i < kClipRecordCount; ++i)
        clipVertices[i].rendererVertex = &m_clipRecords[i];
}

L3DCamera::~L3DCamera()
{
    // A camera destroyed with the object it rides leaves the world's camera list.
    if (world && world->cameras)
        if (LDataLinkNode* node = world->cameras->FindNode(this))
            world->cameras->RemoveNode(node, 1);
    // Tested apart from the list, since a current camera need not be listed; otherwise the world
    // would keep a dangling pointer.
    if (world && world->currentCamera == this)
        world->currentCamera = nullptr;
}

L3DCamera* L3DCamera::Create(L3DWorld* world, LCLBKObject* callback)
{
    auto* camera = new L3DCamera(world, callback);
    if (world)
        world->cameras->AddCamera(camera);
    return camera;
}

void L3DCamera::BuildMarker()
{
    // A box behind the eye and a lens pyramid opening forwards.
    static constexpr float kPoints[13][3] = {
        {-10, 0, -10}, {0, 0, -10}, {0, -10, -10}, {-10, -10, -10}, {-10, 0, 0}, {0, 0, 0},  {0, -10, 0},
        {-10, -10, 0}, {0, 0, 0},   {-5, 5, 5},    {5, 5, 5},       {5, -5, 5},  {-5, -5, 5},
    };
    // The first twelve triangles are the six box faces, two each. The last four are the pyramid's
    // sides, all from point 8, which repeats the eye at the origin; its open end has no face.
    static constexpr int kTriangles[16][3] = {
        {0, 1, 2},  {0, 2, 3},  {1, 5, 2},  {5, 2, 6},  {5, 4, 7},   {5, 7, 6},   {0, 4, 5},   {0, 5, 1},
        {4, 0, 3},  {4, 3, 7},  {3, 2, 6},  {3, 6, 7},  {8, 10, 11}, {8, 9, 10},  {8, 12, 9},  {8, 12, 11},
    };
    if (!GetPoints() || !world->driver)
        return;
    AddTriangleMesh(*this, kPoints, kTriangles, FindOrCreateWireMaterial(world, "$Qsp3D Mat$ Camera Material", 0x0000FF));
    UpdateBoundingBox(1);
    Hide(0);
    // Set after UpdateBoundingBox because it overwrites the box corners, so that the radius and
    // not the small marker mesh decides them.
    SetCollisionRadius(kMarkerCollisionRadius);
}

void L3DCamera::ShowBoundingBox(int show, int)
{
    show ? Show() : Hide(0);
}

void L3DCamera::Show()
{
    // A world whose camera list does not show cameras turns the request into nothing; hiding has
    // no such condition.
    if (!world || !world->cameras || world->cameras->shown == 1)
        L3DObject::Show();
}

void L3DCamera::SetCollisionRadius(float r)
{
    L3DObject::SetCollisionRadius(r);
    cameraRadius = r;
    if (!boundingBox)
        return;
    // The default radius 175 gives k = 303.1, so the box reaches 303.1 along each axis and its
    // corners lie 3r = 525 from the centre, well around the collision sphere.
    const float k = r * std::sqrt(3.0f);
    // Corners 4 to 7 mirrored in y against the box's quads: only the bounds are read.
    static constexpr float kCorners[8][3] = {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1},
                                             {-1, -1, 1}, {1, -1, 1}, {1, 1, 1},   {-1, 1, 1}};
    LBasePoint* box = boundingBox->GetPoints();
    for (int32_t i = 0; box && i < 8 && i < box->count; ++i)
        if (L3DPoint* p = box->GetPoint(i))
            for (int a = 0; a < 3; ++a)
                p->localPos[a] = kCorners[i][a] * k;
    if (const LDataLink* polygons = GetPolygonList())
        for (LDataLinkNode* n = polygons->head; n; n = n->next)
            static_cast<LPolygon*>(n->data)->BuildPlanes(1);
}

int L3DCamera::ResolveCollisions(L3DCamera* camera)
{
    const LBasePoint* pool = GetPoints();
    if ((locationFlags & kLocChanged) && camera && pool)
        for (int32_t k = 0; k < pool->count; ++k)
            pool->GetPoint(k)->ProjectFromLocal(*this, *camera);
    constexpr float kStill = 0.00001f;
    bool moved = false;
    float lo[3], hi[3];
    const float r = GetCollisionRadius();
    for (int i = 0; i < 3; ++i) {
        moved = moved || std::fabs(position[i] - previousPosition[i]) > kStill;
        // The box spans both ends of the move, so a wall passed over within one step is still
        // collected. Moving from x = 40 to 100 with radius 175 gives -135 to 275.
        lo[i] = std::fmin(position[i], previousPosition[i]) - r;
        hi[i] = std::fmax(position[i], previousPosition[i]) + r;
    }
    if (!moved)
        return 0;
    // The static geometry around the whole move, grown by the collision radius.
    std::vector<L3DObject*> nodes;
    CollectStaticNodes(nodes, lo, hi);
    return CollidePolygons(camera, nodes);
}

uint32_t L3DCamera::Save(QsbChunkWriter& writer, uint32_t) const
{
    const uint32_t start = writer.BeginChunk(ChunkTag("CAME"), 0);
    writer.WriteU8(world ? 1 : 0);
    writer.WriteU16(uint16_t(renderMode));
    writer.WriteFloat(fieldOfView);
    writer.WriteU16(fogMode);
    // Packs red into the low byte, the layout SetFogColor takes: red 0x11, green 0x22, blue 0x33
    // become 0x332211.
    writer.WriteU32(uint32_t(fogColour[0]) | uint32_t(fogColour[1]) << 8 | uint32_t(fogColour[2]) << 16);
    writer.WriteFloat(fogStart);
    writer.WriteFloat(fogEnd);
    writer.WriteFloat(fogDensity);
    writer.WriteString(StoredName() ? StoredName() : "NoName");
    L3DLocation::Save(writer);
    return writer.EndChunk(start);
}

int L3DCamera::SetAnglesFromMatrix(const LMatrix* m)
{
    const int changed = L3DLocation::SetAnglesFromMatrix(m);
    // viewMatrix is the inverse of orientationMatrix, so a change of orientation must rebuild it,
    // as in Rotate and TakeOrientation.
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

void L3DCamera::TakeOrientation(const LMatrix& m, const float a[3])
{
    L3DLocation::TakeOrientation(m, a);
    MatrixInverse(&orientationMatrix, &viewMatrix);
}

void L3DCamera::ApplyFocus(float degrees)
{
    // The lower test is written with a negation so that NaN also lands on 10.
    if (degrees > 179.0f)
        degrees = 179.0f;
    else if (!(degrees >= 10.0f))
        degrees = 10.0f;
    // A new lens moves projected points just as a turn does, so the change is announced through
    // the orientation mark.
    SetOrientationChanged(1);
    fieldOfView = degrees;
    // Half the angle in radians. For a 640 by 480 view at 90 degrees t is 1 and projectionX is
    // 320. Dividing halfHeight by aspect gives 240 / 0.75 = 320 again, so the angle spans the
    // width and both axes share one scale.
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
    // The fog range is kept as fractions, so its distances must follow the far distance: a start
    // of 0.5 becomes 500 when far is 1000.
    fogStartDistance = int32_t(fogStart * float(farDistance));
    fogEndDistance = int32_t(fogEnd * float(farDistance));
    SetOrientationChanged(1);
    RebuildViewPlanes();
}

void L3DCamera::SetViewSize(int32_t width, int32_t height)
{
    viewWidth = width;
    viewHeight = height;
    // A zero width gives infinity or NaN, and a zero height gives 0; such sizes fall back to 0.75
    // because ApplyFocus divides by the aspect.
    const float a = float(height) / float(width);
    aspect = a > 0.0f && std::isfinite(a) ? a : 0.75f;
    halfWidth = float(width) * 0.5f;
    halfHeight = float(height) * 0.5f;
    // Must follow the assignments above: it reads halfWidth, halfHeight and aspect, and rebuilds
    // the view planes from them.
    ApplyFocus(fieldOfView);
    SetOrientationChanged(1);
}

// A renderer's frame: the world drawn into that renderer, the camera's own renderer restored
// after it.
void L3DCamera::RenderWorld(LRenderAPICLBK& renderer)
{
    LRenderAPICLBK* const own = currentRenderer;
    currentRenderer = &renderer;
    if (world) {
        worldMatrix = orientationMatrix;
        ++frameCounter;
        world->Render(this);
    }
    currentRenderer = own;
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
    // Recovers the half angles from the projection factors, so those must be current. The normals
    // face inwards in camera space: at a 45 degree half angle plane 0 is (0.707, 0, 0.707), which
    // gives 0 for the edge point (-1, 0, 1).
    const double a = std::atan2(double(halfWidth), double(projectionX));
    const double b = std::atan2(double(halfHeight), double(projectionY));
    const float ca = float(std::cos(a)), sa = float(std::sin(a));
    const float cb = float(std::cos(b)), sb = float(std::sin(b));
    viewPlanes[0].Set(ca, 0.0f, sa, 0.0f);
    viewPlanes[1].Set(-ca, 0.0f, sa, 0.0f);
    viewPlanes[2].Set(0.0f, cb, sb, 0.0f);
    viewPlanes[3].Set(0.0f, -cb, sb, 0.0f);
    // The last value is the normal's product with a point on the plane: near for z = near, and
    // -far for the far plane, whose normal points back to the eye.
    viewPlanes[4].Set(0.0f, 0.0f, 1.0f, float(nearDistance));
    viewPlanes[5].Set(0.0f, 0.0f, -1.0f, -float(farDistance));
}

// The sphere is a world-space centre and radius. Depth is tested first, so a sphere beyond near or
// far is rejected before x and y are worked out. With one plane tested at a time, a sphere just
// outside a corner may still count as crossing.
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
    // Only the plane on the centre's own side is needed: the opposite one has the x term with the
    // other sign, so its value is at least as large.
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
    // Camera positions must be up to date before the call. As a union, 0 means no point fails a
    // plane, while a set bit does not mean the whole polygon is out of view.
    uint32_t codes = 0;
    const float farD = float(farDistance), nearD = float(nearDistance);
#if defined(__SSE2__)
    // The four side planes at once, each in the lane of its code's bit less one: Y0 (plane 2),
    // Y1 (3), X0 (0), X1 (1). Lane by lane the side value is Side's.
    const LPlane* p = viewPlanes;
    const __m128 nx = _mm_setr_ps(p[2].nx, p[3].nx, p[0].nx, p[1].nx);
    const __m128 ny = _mm_setr_ps(p[2].ny, p[3].ny, p[0].ny, p[1].ny);
    const __m128 nz = _mm_setr_ps(p[2].nz, p[3].nz, p[0].nz, p[1].nz);
    const __m128 zero = _mm_setzero_ps();
    int sides = 0;
    for (int32_t i = 0; i < count; ++i) {
        const float x = points[i]->cameraPos[0], y = points[i]->cameraPos[1], z = points[i]->cameraPos[2];
        const __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(x), nx), _mm_mul_ps(_mm_set1_ps(y), ny)),
                                    _mm_mul_ps(_mm_set1_ps(z), nz));
        // Points exactly on a side plane count as out. Failing X0 alone sets lane 2, value 4, and
        // the later shift by one makes it 8, kClipSideX0.
        sides |= _mm_movemask_ps(_mm_cmple_ps(s, zero));
        codes |= (z >= farD ? uint32_t(kClipFar) : 0u) | (z < nearD ? uint32_t(kClipNear) : 0u);
    }
    static_assert(kClipSideY0 == 2 && kClipSideY1 == 4 && kClipSideX0 == 8 && kClipSideX1 == 16, "lane order");
    codes |= uint32_t(sides) << 1;
#else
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
#endif
    // The six bits add up to at most 126, so the narrowing loses nothing.
    return uint8_t(codes);
}

void L3DCamera::AddToDepthList(LPolygon* polygon) { AddToDepthList(polygon, polygon->GetMaxDepth()); }
