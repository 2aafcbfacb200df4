// Picking at a screen point: an object by its bounding box's outline on screen, a polygon by
// its own outline and the depth of the point under the screen point.
#include <cmath>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LPolygon.h"
#include "engine3d/PolygonSubmission.h"

namespace {

// Finds what lies under a screen point by walking an object and its children with one running best
// value. FindObjectAt ranks objects by the distance in pixels from the point to the middle of the
// projected box, then tests the box's faces. FindPolygonAt takes the mesh through update, lighting
// and visibility and ranks polygons by camera depth. Both overwrite the projected box corners and
// therefore clear m_boxInputs. A miss writes nothing, so the caller has to set the found pointers
// and the starting best beforehand.
template <class F>
void ForEachPolygonOf(const LDataLink* list, F&& f)
{
    if (list)
        for (LDataLinkNode* n = list->head; n; n = n->next)
            f(*static_cast<LPolygon*>(n->data));
}

void ProjectBox(const L3DObject& box, const L3DCamera& camera)
{
    if (const LBasePoint* pool = box.GetPoints())
        for (int32_t k = 0; k < pool->count; ++k)
            pool->GetPoint(k)->Project(camera);
}

// The polygon's outline on screen holds the point.
bool OutlineContains(LPolygon& p, L3DCamera& camera, int32_t x, int32_t y)
{
    L3DPoint* buffer[L3DCamera::kClipVertexCount];
    L3DPoint* const* list = nullptr;
    int32_t count = 0;
    p.GetDrawVertices(camera, &list, &count, buffer, L3DCamera::kClipVertexCount);
    return list && LPolygon::ContainsScreenPoint(x, y, list, count);
}

}  // namespace

// Without best the last hit in the walk wins, so a child that is hit replaces its parent.
void L3DObject::FindObjectAt(L3DCamera* camera, int32_t x, int32_t y, L3DObject** found, float* best)
{
    if (IsVisible() && boundingBox) {
        ProjectBox(*boundingBox, *camera);
        m_boxInputs.clear();  // the box now holds this camera's numbers
        bool test = true;
        float d = 0.0f;
        if (best) {
            const LBasePoint* pool = boundingBox->GetPoints();
            float ax = 0.0f, ay = 0.0f;
            const int32_t n = pool ? pool->count : 0;
            for (int32_t k = 0; k < n; ++k) {
                ax += pool->GetPoint(k)->screenPos[0];
                ay += pool->GetPoint(k)->screenPos[1];
            }
            if (n > 0) {
                ax /= float(n);
                ay /= float(n);
            }
            d = std::sqrt((float(x) - ax) * (float(x) - ax) + (float(y) - ay) * (float(y) - ay));
            // A box centred at (100, 100) and a point at (103, 104) give d = 5: a best of 7 lets
            // the faces be tested, a best of 4 does not. An equal distance still passes, so the
            // later object wins a tie.
            test = !(d > *best);
        }
        if (test) {
            const LDataLink* list = boundingBox->GetPolygonList();
            for (LDataLinkNode* n = list ? list->head : nullptr; n; n = n->next) {
                auto& p = *static_cast<LPolygon*>(n->data);
                p.ClassifyAgainstView(*camera);
                if (OutlineContains(p, *camera, x, y)) {
                    *found = this;
                    if (best)
                        *best = d;
                    // One face that holds the point is enough.
                    break;
                }
            }
        }
    }
    // Children are searched even when this object is hidden or has no box.
    ForEachChild([&](L3DObject* c) { c->FindObjectAt(camera, x, y, found, best); });
}

void L3DObject::FindPolygonAt(L3DCamera* camera, int32_t x, int32_t y, L3DObject** foundObject, LPolygon** foundPolygon,
                              float* best)
{
    if (IsVisible() && boundingBox) {
        ProjectBox(*boundingBox, *camera);
        m_boxInputs.clear();  // the box now holds this camera's numbers
        // The box only has to have polygons here; it is not tested against the point. Unlike in
        // FindObjectAt, best is read without a check and must not be null.
        if (boundingBox->HasPolygons(0))
            if (LPolygon* q = FindNearestPolygonAt(camera, x, y, best)) {
                *foundObject = this;
                *foundPolygon = q;
            }
    }
    ForEachChild([&](L3DObject* c) { c->FindPolygonAt(camera, x, y, foundObject, foundPolygon, best); });
}

LPolygon* L3DObject::FindNearestPolygonAt(L3DCamera* camera, int32_t x, int32_t y, float* best)
{
    Update(camera);
    LightPass(camera);
    // A dynamic object's world matrix goes into its view matrix; for the others the camera's
    // matrix serves alone.
    if (IsDynamic())
        MatrixMultiply(&camera->viewMatrix, &worldMatrix, &viewMatrix);
    else
        viewMatrix = camera->viewMatrix;
    const LDataLink* list = GetPolygonList();
    // A full pass of its own, because the search below reads the visible flag that it sets.
    ForEachPolygonOf(list, [&](LPolygon& p) { UpdatePolygonVisibility(p, *camera); });
    LPolygon* candidate = nullptr;
    ForEachPolygonOf(list, [&](LPolygon& p) {
        if (!p.visible || !OutlineContains(p, *camera, x, y))
            return;
        float h[3];
        ScreenPointToPolygon(camera, p.vertices.data(), p.vertexCount, x, y, &h[0], &h[1], &h[2]);
        // The depth must be strictly smaller, so of two polygons at depth 40 the first in the list
        // stays. With a near distance of 0 or more, the -1 of a failed lookup drops out here too.
        if (camera->IsInsideView(h[0], h[1], h[2]) && h[2] >= float(camera->nearDistance) && h[2] < *best) {
            candidate = &p;
            *best = h[2];
        }
    });
    return candidate;
}

// The result is in camera space, and all three outputs stay -1 when no point can be worked out.
void L3DObject::ScreenPointToPolygon(const L3DCamera* camera, L3DPoint* const* vertices, int32_t n, int32_t x, int32_t y,
                                     float* outX, float* outY, float* outZ) const
{
    *outX = *outY = *outZ = -1.0f;
    if (n < 3)
        return;
    const float* v0 = vertices[0]->cameraPos;
    // The widest normal of the fan from the first vertex stands for the plane.
    float normal[3] = {0, 0, 0};
    // Squared lengths are enough for comparing. In a quad (0,0), (1,0), (2,0), (0,2) the first
    // three corners lie on a line and give 0, so the second triangle supplies the normal.
    float widest = 0.0f;
    for (int32_t i = 1; i + 1 < n; ++i) {
        const float* a = vertices[i]->cameraPos;
        const float* b = vertices[i + 1]->cameraPos;
        const float e1[3] = {a[0] - v0[0], a[1] - v0[1], a[2] - v0[2]};
        const float e2[3] = {b[0] - v0[0], b[1] - v0[1], b[2] - v0[2]};
        const float c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float l = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
        if (l > widest) {
            widest = l;
            normal[0] = c[0];
            normal[1] = c[1];
            normal[2] = c[2];
        }
    }
    float h[3];
    if (widest == 0.0f) {
        // All on one point (or one line): the point itself when the screen point is within a
        // pixel of it.
        bool together = true;
        for (int32_t i = 1; i < n; ++i) {
            const float* c = vertices[i]->cameraPos;
            together = together && c[0] == v0[0] && c[1] == v0[1] && c[2] == v0[2];
        }
        const float* s = vertices[0]->screenPos;
        // Corners on a line but not all on one point leave here with -1.
        if (!together || !(std::fabs(s[0] - float(x)) <= 1.0f && std::fabs(s[1] - float(y)) <= 1.0f))
            return;
        h[0] = v0[0];
        h[1] = v0[1];
        h[2] = v0[2];
    } else {
        // The ray from the eye through the screen point: (dx t, dy t, t).
        const float dx = (float(x) - camera->halfWidth) / camera->projectionX;
        const float dy = (camera->halfHeight - float(y)) / camera->projectionY;
        const float along = normal[0] * dx + normal[1] * dy + normal[2];
        // Solves the plane equation normal * (ray * t) = normal * v0 for t.
        const float t = (normal[0] * v0[0] + normal[1] * v0[1] + normal[2] * v0[2]) / along;
        // A ray parallel to the plane has along = 0; the division has already run, and its
        // infinite or undefined result is thrown away here.
        if (!(along != 0.0f) || !std::isfinite(t))
            return;
        h[0] = dx * t;
        h[1] = dy * t;
        h[2] = t;
        if (!(std::isfinite(h[0]) && std::isfinite(h[1])))
            return;
    }
    float lo[3], hi[3], mean[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        lo[i] = hi[i] = v0[i];
    for (int32_t k = 0; k < n; ++k)
        for (int i = 0; i < 3; ++i) {
            const float c = vertices[k]->cameraPos[i];
            lo[i] = std::fmin(lo[i], c);
            hi[i] = std::fmax(hi[i], c);
            mean[i] += c;
        }
    bool inside = true;
    for (int i = 0; i < 3; ++i)
        inside = inside && h[i] >= lo[i] && h[i] <= hi[i];
    // A hit outside the box of the corners is replaced by their mean, so depths of 10, 10 and 13
    // give 11. On a face at a constant depth of 10, rounding alone can push the hit out, and the
    // mean brings the depth back to 10.
    for (int i = 0; i < 3; ++i)
        h[i] = inside ? h[i] : mean[i] / float(n);
    *outX = h[0];
    *outY = h[1];
    *outZ = h[2];
}
