// Polygon visibility and the choice of drawing list.
#include "engine3d/PolygonSubmission.h"

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"

namespace {

bool CullingOn(const LPolygon& p)
{
    const L3DWorld* w = p.GetWorld();
    return w && w->culling;
}

// 0 for a back face (visible cleared by the facing test), else the view class.
int VisibilityStep(LPolygon& p, L3DCamera& camera)
{
    const bool culling = CullingOn(p);
    if (culling) {
        p.visible = (p.owner && p.vertexCount > 0) ? IsPolygonFrontFacing(p.FaceNormal(), *p.vertices[0], *p.owner) : 1;
        if (!p.visible)
            return 0;
    }
    const uint16_t cls = p.ClassifyAgainstView(camera);
    if (cls == kViewOutside) {
        p.visible = 0;
        return kViewOutside;
    }
    if (!culling)
        p.visible = 1;
    return cls;
}

// Opaque polygons, those of objects with clones and one-plane materials are drawn at once.
void ChooseList(LPolygon& p, L3DCamera& camera)
{
    if ((p.owner && p.owner->cloneCount > 0) || !p.material->IsTranslucent() || (p.material->flags & kMaterialOnePlane))
        p.SubmitToRenderList(camera);
    else
        camera.AddToDepthList(&p);
}

}  // namespace

int IsPolygonFrontFacing(const float normal[3], const L3DPoint& vertex, const L3DObject& owner)
{
    float n[3];
    MatrixRotateVector(&owner.viewMatrix, normal, n);
    const float* c = vertex.cameraPos;
    return n[0] * c[0] + n[1] * c[1] + n[2] * c[2] >= 0.0f ? 1 : 0;
}

int UpdatePolygonVisibility(LPolygon& polygon, L3DCamera& camera)
{
    if (!polygon.material) {
        polygon.visible = 0;
        return 0;
    }
    return VisibilityStep(polygon, camera);
}

int SubmitPolygonForDrawing(LPolygon& polygon, L3DCamera& camera)
{
    if (!polygon.material) {
        polygon.visible = 0;
        return 0;
    }
    const int cls = VisibilityStep(polygon, camera);
    if (!polygon.visible)
        return cls;
    ChooseList(polygon, camera);
    return cls;
}

void SubmitVisiblePolygon(LPolygon& polygon, L3DCamera& camera)
{
    if (polygon.material && polygon.visible)
        ChooseList(polygon, camera);
}

void SubmitPolygonDepthSorted(LPolygon& polygon, L3DCamera& camera)
{
    if (!polygon.material) {
        polygon.visible = 0;
        return;
    }
    VisibilityStep(polygon, camera);
    if (polygon.visible)
        camera.AddToDepthList(&polygon);
}

void SubmitVisiblePolygonDepthSorted(LPolygon& polygon, L3DCamera& camera)
{
    if (polygon.visible)
        camera.AddToDepthList(&polygon);
}
