// The effect side of a DirectInput force-feedback joystick: its effect kinds as EnumEffects
// lists them, effects made through IDirectInputDevice2 as IDirectInputEffect interfaces, and
// effect files read through the Windows profile functions.
#pragma once

#define DIRECTINPUT_VERSION 0x0500
#include "input/ForceEffectSet.h"

#include <windows.h>
#include <dinput.h>

class DIEffectBackend final : public ForceEffectBackend {
public:
    // The interface is not owned; it outlives the backend.
    explicit DIEffectBackend(IDirectInputDevice2A* device) : m_device(device) {}
    // Appends the device's effect kinds to the set.
    void ListKinds(ForceEffectSet& set);

    void Acquire() override;
    std::unique_ptr<ForceEffectObject> CreateEffect(const ForceEffectKind& kind,
                                                    const EffectParameters& parameters) override;
    void SendCommand(uint32_t command) override;
    std::unique_ptr<ProfileSource> OpenProfile(const char* path) override;

private:
    IDirectInputDevice2A* m_device;
};

// An ini file read through GetPrivateProfileStringA and GetPrivateProfileIntA. A relative
// path is taken from the current folder (the profile functions would look in the Windows
// folder).
class Win32Profile final : public ProfileSource {
public:
    explicit Win32Profile(const char* path);
    RefString GetString(const char* section, const char* key, const char* fallback) override;
    int32_t GetInt(const char* section, const char* key, int32_t fallback) override;

private:
    RefString m_path;
};
