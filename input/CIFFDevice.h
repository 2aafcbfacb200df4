// The script class FFDevice: the force-feedback joystick of one game-input player, its
// identity, its effect kinds, and effects made from effect files and played on it. Made by
// GameInput.GetFFDevice, which owns it; one made by New has no device and no owner and answers
// as a device without features.
#pragma once

#include "core/CIBaseClassImpl.h"

#include <cstdint>

class CIGameInput;
class InputDevice;
class InputDeviceHandle;

class CIFFDevice : public CIBaseClassImpl {
public:
    explicit CIFFDevice(CInterpretor* interpretor);

    void Execute(int memberId) override;
    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;

    // Made by the owner for one of its players; the handle belongs to the owner's manager.
    void Bind(CIGameInput* owner, int32_t player, InputDeviceHandle* handle);
    // The manager's devices were replaced: the player's new handle, or none.
    void Rebind(InputDeviceHandle* handle) { m_handle = handle; }
    // The owner goes without destroying it: it keeps working as a device without features.
    void ForgetOwner()
    {
        m_owner = nullptr;
        m_handle = nullptr;
    }
    int32_t GetPlayer() const { return m_player; }
    // The player's device, or a device without features when there is none.
    InputDevice& GetDevice() const;

private:
    InputDeviceHandle* m_handle = nullptr;  // owned by the owner's manager
    CIGameInput* m_owner = nullptr;
    int32_t m_player = -1;
};

void RegisterFFDeviceClass();
