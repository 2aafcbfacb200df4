// Sound objects: named sounds placed in the world, with the volume and pan a listening camera
// hears them at, and the world's list of them. A small pyramid marks each one while speakers
// are shown; the engine itself plays nothing.
#pragma once

#include <cstdint>

#include "engine3d/L3DObject.h"
#include "engine3d/LDataLink.h"

class LBaseSound;
class QsbChunkWriter;

enum : uint32_t { kTypeSound = 0x204 };

class L3DSound : public L3DObject {
public:
    static constexpr int kNameRoom = 256;

    // Names longer than 255 characters are cut to 255.
    L3DSound(const char* soundName, L3DWorld* world);
    ~L3DSound() override;

    // At most size - 1 characters and a terminator; nothing for a size below 1.
    void GetSoundName(char* buffer, int32_t size) const;
    const char* SoundName() const { return m_soundName; }
    // Volume by distance within the hearing range, pan by the screen x the camera sees the
    // sound at (mirrored about the screen centre behind the camera).
    void UpdateFromListener(const L3DCamera& camera);

    // The marker is the bounding-box display: refused while the manager hides speakers.
    void ShowBoundingBox(int show, int recursive) override;
    void Show() override { ShowBoundingBox(1, 0); }
    void Hide(int) override { ShowBoundingBox(0, 0); }

    float pan = 0.0f;
    float volume = 32768.0f;
    uint32_t changed = 1;
    LBaseSound* manager = nullptr;  // not owned

private:
    void BuildMarker();

    char m_soundName[kNameRoom] = {};
};

class LBaseSound : public LDataLink {
public:
    enum : int { kStatusNoSound = 9 };

    explicit LBaseSound(L3DWorld* w) : world(w) {}
    ~LBaseSound();
    LBaseSound(const LBaseSound&) = delete;
    LBaseSound& operator=(const LBaseSound&) = delete;

    // Listed behind the first entry; hidden while speakers are hidden.
    L3DSound* CreateSound(const char* soundName);
    int RemoveSound(L3DSound* sound, int destroy);
    // -1 removes every sound object.
    int RemoveSoundAt(int32_t index, int destroy);
    L3DSound* FindSoundBySoundName(const char* name) const;
    // Object names from the given sound object on, itself included.
    L3DSound* FindSoundByNameFrom(const L3DSound* from, const char* name) const;
    L3DSound* GetSoundAt(int32_t index) const;
    void UpdateFromListener(const L3DCamera& camera);
    // Sound objects without a parent are updated and drawn.
    void DrawAll(L3DCamera* camera);
    void PickSounds(L3DCamera* camera, int32_t x, int32_t y, L3DObject** found, float* best);
    // "BSOU": the saved sound objects' names, pan and volume (16 bits each) and locations.
    void SaveQSB(QsbChunkWriter& writer, uint32_t mask) const;

    float hearingRange = 5000.0f;
    float listenerVolume = 65536.0f;
    float edgeVolume = 0.0f;
    float rightPan = 32768.0f;
    float leftPan = -32768.0f;
    uint32_t speakersShown = 1;
    L3DWorld* world;  // not owned
};
