// The world's list of cameras, which owns them, with the shown switch of their markers and the
// passes that draw and pick the other cameras of a frame.
#pragma once

#include <cstdint>

#include "engine3d/LDataLink.h"

class L3DCamera;
class L3DObject;
class L3DWorld;
class QsbChunkWriter;

class LBaseCamera : public LDataLink {
public:
    enum : int { kStatusNoCamera = 4 };

    explicit LBaseCamera(L3DWorld* w) : world(w) {}
    // Every camera destroyed, the world's current camera cleared when it is one of them.
    ~LBaseCamera() { RemoveCameraAt(-1); }
    LBaseCamera(const LBaseCamera&) = delete;
    LBaseCamera& operator=(const LBaseCamera&) = delete;

    // Appended; hidden while the markers are not shown.
    LDataLinkNode* AddCamera(L3DCamera* camera);
    // 4 when the camera is not listed; else it is taken out and destroyed, and the world's
    // current camera cleared when it is this one.
    int RemoveCamera(L3DCamera* camera);
    // -1 removes every camera.
    int RemoveCameraAt(int32_t index);
    L3DCamera* GetCameraAt(int32_t index) const;
    // Case ignored.
    L3DCamera* FindByName(const char* name) const;
    // The first camera after the given one of that name, or the next one for a null name;
    // null when the given camera is not listed.
    L3DCamera* FindNext(const L3DCamera* camera, const char* name) const;
    void InvalidateAll(int value);
    // Shows or hides every camera's marker.
    void ShowAll(int show);
    // The markers of the other cameras drawn for the camera, each where its camera stands now;
    // the camera itself only runs its transform pass.
    void DrawOtherCameras(L3DCamera* camera);
    void HitTestOtherCameras(L3DCamera* camera, int32_t x, int32_t y, L3DObject** found, float* best);
    // The cameras whose save flag is set.
    uint16_t CountSaved() const;
    // One "CAME" per camera, in list order.
    void Save(QsbChunkWriter& writer, uint32_t mask) const;

    L3DWorld* world;  // not owned
    int32_t shown = 1;
};
