// The script class Camera: an engine camera of a World drawing into a Surface or a Window's
// back surface through that surface's 3D view, with its projection, fog, grid and picking
// members and the history of its frame rate.
#pragma once

#include "script3d/CILocation.h"

#include <cstdint>
#include <memory>
#include <vector>

class CISpeaker;
class CISurface;
class L3DCamera;
class LRenderAPICLBK;
class SoundBuffer;
class SoundDevice;

class CICamera : public CILocation {
public:
    explicit CICamera(CInterpretor* interpretor);
    ~CICamera() override;

    void Execute(int memberId) override;
    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;
    void Construct() override;
    // Marks the target for redrawing.
    void NotifyChanged() override;
    // The world's camera list destroyed the engine camera: the link goes.
    void OnEngineDelete() override;

    // One frame into the target; nothing while inactive.
    void RenderFrame();
    void SetActive(bool on);
    bool IsActive() const { return m_active; }
    // Attaches to a new target surface (its 3D view made for the world) and joins the World's
    // camera list; 15 when no view can be made.
    void SetRenderTarget(CISurface* target);
    // The target's renderer while attached, else null.
    LRenderAPICLBK* GetRenderer() const;
    L3DCamera* Engine() const { return m_camera.get(); }
    CISurface* Target() const { return m_target; }
    // The script camera of an engine camera of the world, made on first use (without target);
    // null for none.
    static CICamera* WrapEngineCamera(CInterpretor* interpretor, CIWorld* world, L3DCamera* camera);
    // Mean of the recorded frame rates, 0 when none.
    double GetSpeed() const;

    // The sound device of the speakers, made on the first use (on the target's window, in 3D
    // when the interpreter uses DirectSound 3D); every call counts a use, false without device.
    bool AcquireSoundDevice();
    void ReleaseSoundDevice();
    SoundDevice* GetSoundDevice() const { return m_soundDevice; }
    void AddSpeaker(CISpeaker* speaker);
    void RemoveSpeaker(CISpeaker* speaker);
    // Moves the listener to the camera (or, without 3D sound, works out every sound object's
    // volume and pan), then updates the speakers of that buffer (every one for null).
    void UpdateListener(uint32_t now);
    void Update3DSounds(uint32_t now, SoundBuffer* filter);

private:
    void DetachTarget();
    void ShowOrHideGrid(bool show);
    void FindObjectAtMember();
    void FindPolygonAtMember();
    void GetVisibilityMember();
    void ScreenPointMember(bool x);
    void SpeakerFactorMember(int memberId);
    void DestroySoundDevice();

    // The engine camera belongs to its world's camera list: letting it go takes it out of
    // the list (which destroys it) without telling this object back.
    struct CameraRelease {
        void operator()(L3DCamera* camera) const;
    };
    std::unique_ptr<L3DCamera, CameraRelease> m_camera;
    CISurface* m_target = nullptr;
    bool m_active = false;
    bool m_targetAttached = false;
    uint32_t m_lastFrame = 0;
    int m_historyIndex = 0;
    uint32_t m_history[10] = {};
    SoundDevice* m_soundDevice = nullptr;  // owned, destroyed through its manager
    uint32_t m_soundUsers = 0;
    uint32_t m_listenerTime = 0;
    float m_listenerPosition[3] = {0, 0, 0};
    // Kept for updates within the same millisecond, which have no elapsed time to divide by.
    float m_listenerVelocity[3] = {0, 0, 0};
    std::vector<CISpeaker*> m_speakers;
};

// The Surface an argument stands for as a render target: a Surface, or a Window's surface.
CISurface* RenderTargetArg(CInterpretor* interpretor, int i);

void RegisterCameraClass();
