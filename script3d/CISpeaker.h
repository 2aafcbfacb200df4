// The script class Speaker: a sound of the application's sound bank or of a file, placed in a
// World as an engine sound object and heard from a Camera, on whose sound device it plays in
// 3D (position, velocity, cone) or, without 3D sound, with the volume and pan that the world's
// sound list works out from the camera.
#pragma once

#include "script3d/CILocation.h"

#include <cstdint>
#include <memory>

class CElement;
class CICamera;
class InputStream;
class L3DSound;
class SoundBuffer;

class CISpeaker : public CILocation {
public:
    explicit CISpeaker(CInterpretor* interpretor);
    ~CISpeaker() override;

    // The sound (name or bank index), a Camera or a World, then optionally a place. Raises
    // 75, 80, 77, 14, 33 and 15.
    void Construct() override;
    void Execute(int memberId) override;
    void Destroy(int flag) override;
    // A speaker dies with its Camera and with its World.
    int OnObjectDying(CIBaseClassImpl* dying) override;
    void NotifyChanged() override;

    // Hands the engine sound's place, velocity and cone to a 3D buffer, or the list's volume
    // and pan to a buffer without 3D.
    void Update3D(uint32_t now);
    // The camera goes: the buffer and the device use go with it.
    void ForgetCamera();
    SoundBuffer* Buffer() const { return m_buffer; }
    L3DSound* Engine() const;
    // The script speaker of an engine sound, made and linked on first use; null for none.
    static CISpeaker* WrapEngineSound(CInterpretor* interpretor, CIWorld* world, L3DSound* sound);

private:
    // The World's first engine camera as a script Camera; 80 without one.
    static CICamera* FirstCamera(CInterpretor* interpretor, CIWorld* world);
    // Registers with the camera and takes a use of its device; 77 without one.
    void JoinCamera(CICamera* camera);
    void LoadByName(const char* name);
    void LoadByIndex(int32_t index);
    void LoadBankElement(CElement* element);
    // The world's sound list takes the 2D ranges; the engine sound becomes the located part.
    void Link(L3DSound* sound, bool createdHere);
    void PlayOrResume(bool resume);

    SoundBuffer* m_buffer = nullptr;  // owned, released through its device
    std::unique_ptr<InputStream> m_stream;
    CICamera* m_camera = nullptr;
    uint32_t m_lastUpdate = 0;
    float m_lastPosition[3] = {0, 0, 0};
    // Kept for updates within the same millisecond, which have no elapsed time to divide by.
    float m_velocity[3] = {0, 0, 0};
};

void RegisterSpeakerClass();
