// The devices read through DirectInput 5: the mouse, the keyboard and joysticks.
#pragma once

#define DIRECTINPUT_VERSION 0x0500
#include "input/InputDevice.h"
#include "input/MouseStateCache.h"
#include "input/win32/DIForceEffects.h"

#include <memory>

#include <windows.h>
#include <dinput.h>

// The process's DirectInput object while the registry holds it, else null.
IDirectInputA* GetDirectInput();

// DirectInput's create function. The registry loads "DInput.DLL"'s unless one is installed
// (tests install fakes); installed while the registry is empty. Null: the library's again.
using DirectInputCreateFunction = HRESULT(WINAPI*)(HINSTANCE, DWORD, IDirectInputA**, IUnknown*);
void SetDirectInputCreate(DirectInputCreateFunction create);

class DirectInputDevice : public InputDevice {
public:
    explicit DirectInputDevice(uint32_t index) : InputDevice(index, 2) {}
    ~DirectInputDevice() override;
    int32_t GetAxisCount() override;
    int32_t GetButtonCount() override;
    int32_t GetFFLoad() override;
    int32_t GetGranularity() override;
    int32_t IsToggleButton(int32_t button) override;

protected:
    // Creates the device of the entry, sets the format and lists its objects.
    bool Create(const DIDATAFORMAT* format);
    bool Caps(DIDEVCAPS* caps);
    DWORD GetDword(const GUID& property, DWORD object, DWORD how, IDirectInputDeviceA* device = nullptr);
    void SetDword(const GUID& property, DWORD object, DWORD how, DWORD value, IDirectInputDeviceA* device = nullptr);
    void GetRange(DWORD object, int32_t* min, int32_t* max, IDirectInputDeviceA* device = nullptr);
    void SetRange(DWORD object, int32_t min, int32_t max, IDirectInputDeviceA* device = nullptr);

    IDirectInputDeviceA* m_device = nullptr;
};

class DIMouseDevice final : public DirectInputDevice {
public:
    explicit DIMouseDevice(uint32_t index) : DirectInputDevice(index) {}
    int32_t Open(void* window, int32_t exclusive) override;
    int32_t GetAxis(int32_t axis) override;
    int32_t IsButtonDown(int32_t button) override;
    void GetAxisRange(int32_t axis, int32_t* min, int32_t* max) override;
    void SetAxisRange(int32_t axis, int32_t min, int32_t max) override;
    void SetAbsoluteAxes(int32_t absolute) override;
    int32_t IsAbsoluteAxes() override;
    void SetAxisDeadZone(int32_t axis, int32_t percent) override;
    int32_t GetAxisDeadZone(int32_t axis) override;
    void SetDeadZone(int32_t percent) override;
    int32_t GetDeadZone() override;
    void SetAxisSaturation(int32_t axis, int32_t value) override;
    int32_t GetAxisSaturation(int32_t axis) override;
    void SetSaturation(int32_t value) override;
    int32_t GetSaturation() override;

private:
    const MouseState& State();
    MouseStateCache m_cache;
};

class DIKeyboardDevice final : public DirectInputDevice {
public:
    explicit DIKeyboardDevice(uint32_t index) : DirectInputDevice(index) {}
    int32_t Open(void* window, int32_t exclusive) override;
    int32_t IsButtonDown(int32_t key) override;
};

class DIJoystickDevice final : public DirectInputDevice {
public:
    explicit DIJoystickDevice(uint32_t index) : DirectInputDevice(index) {}
    ~DIJoystickDevice() override;
    int32_t Open(void* window, int32_t exclusive) override;
    int32_t GetAxis(int32_t axis) override;
    int32_t GetRotation(int32_t axis) override;
    int32_t GetAxisVelocity(int32_t axis) override;
    int32_t GetAxisAcceleration(int32_t axis) override;
    int32_t GetAxisForce(int32_t axis) override;
    int32_t GetRotationVelocity(int32_t axis) override;
    int32_t GetRotationAcceleration(int32_t axis) override;
    int32_t GetRotationForce(int32_t axis) override;
    int32_t IsButtonDown(int32_t button) override;
    int32_t GetPOV(int32_t index) override;
    int32_t GetPOVCount() override;
    int32_t HasForceFeedback() override;
    int32_t IsPolled() override;
    void Poll() override;
    int32_t GetFFSamplePeriod() override;
    int32_t GetFFMinTimeResolution() override;
    void SetAxisRange(int32_t axis, int32_t min, int32_t max) override;
    void GetAxisRange(int32_t axis, int32_t* min, int32_t* max) override;
    void GetRotationRange(int32_t axis, int32_t* min, int32_t* max) override;
    void SetAutoCenter(int32_t on) override;
    int32_t IsAutoCenter() override;
    void SetAbsoluteAxes(int32_t absolute) override;
    int32_t IsAbsoluteAxes() override;
    void SetAxisDeadZone(int32_t axis, int32_t percent) override;
    int32_t GetAxisDeadZone(int32_t axis) override;
    void SetDeadZone(int32_t percent) override;
    int32_t GetDeadZone() override;
    void SetAxisSaturation(int32_t axis, int32_t value) override;
    int32_t GetAxisSaturation(int32_t axis) override;
    void SetSaturation(int32_t value) override;
    int32_t GetSaturation() override;
    void SetFFGain(int32_t percent) override;
    int32_t GetFFGain() override;
    int32_t GetDeadZoneThreshold() override { return 2000; }
    ForceEffectSet* Effects() override { return m_effects.get(); }

private:
    bool State(DIJOYSTATE2* state);
    // The value at a block of the state (position, velocity, acceleration, force) plus the
    // axis's offset; 0 for an axis outside the list or a failed read.
    int32_t StateValue(size_t block, const DWORD* offsets, size_t count, int32_t axis);
    // The property interface: the second one, else the first.
    IDirectInputDeviceA* Properties() const;

    IDirectInputDevice2A* m_device2 = nullptr;
    // With force feedback: the effects, made through the second interface and gone before it.
    std::unique_ptr<DIEffectBackend> m_effectBackend;
    std::unique_ptr<ForceEffectSet> m_effects;
};
