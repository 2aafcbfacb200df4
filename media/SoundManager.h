// The process-wide sound manager and its output devices. The interpreter holds one device of
// the default output, reset at every reset of the run; the sound classes play through it.
#pragma once

#include "core/InterpretorServices.h"

class SoundDevice : public CSoundDeviceObject {
public:
    SoundDevice() = default;
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;
    // Deletes the device (flags bit 0).
    void Delete(int flags) override;
    // Stops what the device plays; nothing plays before the sound classes exist.
    void Reset(int) override {}
};

class SoundManager {
public:
    virtual ~SoundManager() = default;
    // A device of the default output; null when none can be made.
    virtual SoundDevice* CreateDevice(int use3D, void* ownerWindow);
};

// The singleton; never null.
SoundManager* GetSoundManager();
