// The world's camera list: ownership, look-ups, the markers' shown switch, the other cameras'
// pass of a frame and "CAME".
#include "engine3d/LBaseCamera.h"

#include "engine3d/AsciiNames.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"

namespace {

// Manages a linked list of cameras that it owns: removing one also deletes it. Cameras are reached
// by index, by name or by stepping on from another camera, and each node's data is cast back to a
// camera in one place, where a null node becomes a null camera. During a frame the cameras other
// than the viewing one are projected into its view, then drawn or tested for a hit. Their change
// marks are preserved so that their own frames still notice a move.
L3DCamera* CameraOf(const LDataLinkNode* node) { return node ? static_cast<L3DCamera*>(node->data) : nullptr; }

// The world positions of the vertices of the object and its descendants where they stand now.
// Unlike the object's own TransformPoints this leaves the previous positions, which the
// camera's collision sweep reads in its own frame.
void PlaceVertices(L3DObject* o, L3DCamera* camera)
{
    // A hidden object's own vertices are skipped, but its children are still visited because each
    // carries its own flag.
    if (!(o->flags & kObjHidden))
        L3DPoint::TransformAllToWorld(o->GetPoints(), *o, camera);
    o->ForEachChild([camera](L3DObject* c) { PlaceVertices(c, camera); });
}

}  // namespace

LDataLinkNode* LBaseCamera::AddCamera(L3DCamera* camera)
{
    LDataLinkNode* node = InsertAfter(camera, nullptr);
    // A camera added while the markers are switched off is hidden at once, to match that state.
    if (camera->IsVisible() && shown == 0)
        camera->Hide(0);
    ++node->useCount;
    return node;
}

int LBaseCamera::RemoveCamera(L3DCamera* camera)
{
    LDataLinkNode* node = FindNode(camera);
    if (!node)
        return kStatusNoCamera;
    // The node is unlinked and the world's current camera cleared before the delete, so neither
    // still refers to the freed object. The caller's pointer is invalid afterwards.
    RemoveNode(node, 1);
    if (world && world->currentCamera == camera)
        world->currentCamera = nullptr;
    delete camera;
    return 0;
}

int LBaseCamera::RemoveCameraAt(int32_t index)
{
    // An index of -1 removes every camera. The loop takes the head each time, since RemoveCamera
    // unlinks it, and an empty list also gives 0.
    if (index == -1) {
        while (head)
            RemoveCamera(CameraOf(head));
        return 0;
    }
    L3DCamera* camera = CameraOf(NodeAt(index));
    return camera ? RemoveCamera(camera) : kStatusNoCamera;
}

L3DCamera* LBaseCamera::GetCameraAt(int32_t index) const { return CameraOf(NodeAt(index)); }

L3DCamera* LBaseCamera::FindByName(const char* name) const
{
    if (!name)
        return nullptr;
    for (LDataLinkNode* n = head; n; n = n->next) {
        char text[260];
        CameraOf(n)->GetName(text, sizeof text);
        if (AsciiNamesEqual(text, name))
            return CameraOf(n);
    }
    return nullptr;
}

L3DCamera* LBaseCamera::FindNext(const L3DCamera* camera, const char* name) const
{
    const LDataLinkNode* from = FindNode(camera);
    if (!from)
        return nullptr;
    // The search starts after the given camera and does not wrap. With cameras named Cam, Top and
    // Cam, asking for Cam from the first gives the third, while a null name gives the second.
    // Starting from FindByName, repeated calls visit all cameras of one name.
    for (LDataLinkNode* n = from->next; n; n = n->next) {
        if (!name)
            return CameraOf(n);
        char text[260];
        CameraOf(n)->GetName(text, sizeof text);
        if (AsciiNamesEqual(text, name))
            return CameraOf(n);
    }
    return nullptr;
}

void LBaseCamera::InvalidateAll(int value)
{
    for (LDataLinkNode* n = head; n; n = n->next)
        CameraOf(n)->SetOrientationChanged(value);
}

void LBaseCamera::ShowAll(int show)
{
    for (LDataLinkNode* n = head; n; n = n->next)
        CameraOf(n)->ShowBoundingBox(show, 0);
}

void LBaseCamera::DrawOtherCameras(L3DCamera* camera)
{
    for (LDataLinkNode* n = head; n; n = n->next) {
        L3DCamera* other = CameraOf(n);
        if (other == camera) {
            // The viewing camera is updated but not drawn into its own view.
            other->Update(camera);
            continue;
        }
        // Read before the mark is forced on below, since afterwards a real move could no longer be
        // told from the forced one.
        const bool pending = (other->locationFlags & kLocChanged) != 0;
        other->SetOrientationChanged(1);
        other->ProjectPoints(camera);
        // The other camera's own frame may not have run since it moved (or ever).
        PlaceVertices(other, camera);
        other->DrawLit(camera);
        // Drawing for this view must not use up a change that the other camera's own frame has yet
        // to handle, so the mark is set again.
        if (pending)
            other->SetOrientationChanged(1);
    }
}

void LBaseCamera::HitTestOtherCameras(L3DCamera* camera, int32_t x, int32_t y, L3DObject** found, float* best)
{
    for (LDataLinkNode* n = head; n; n = n->next) {
        L3DCamera* other = CameraOf(n);
        if (other == camera)
            continue;
        // The view test depends on the projection, so each camera is projected for this view
        // first. found and best pass from one camera to the next.
        other->ProjectPoints(camera);
        if (other->IsInView())
            other->FindObjectAt(camera, x, y, found, best);
    }
}

uint16_t LBaseCamera::CountSaved() const
{
    uint16_t saved = 0;
    // Counts only cameras that report themselves as saved, whereas Save below calls every camera
    // in the list, so the two agree only if the others write nothing.
    for (LDataLinkNode* n = head; n; n = n->next)
        saved = uint16_t(saved + (CameraOf(n)->IsSaved() ? 1 : 0));
    return saved;
}

void LBaseCamera::Save(QsbChunkWriter& writer, uint32_t mask) const
{
    for (LDataLinkNode* n = head; n; n = n->next)
        CameraOf(n)->Save(writer, mask);
}
