// The mouse, the keyboard and the multimedia joysticks read through the Windows functions.
#pragma once

#include "input/InputDevice.h"

#include <windows.h>
#include <mmsystem.h>

// The winmm joystick functions, replaceable by tests (there is no joystick under Wine).
struct JoystickFunctions {
    // JoystickDevice does not call this one or getPos; it works with the four others.
    UINT(WINAPI* getNumDevs)();
    MMRESULT(WINAPI* getPos)(UINT, LPJOYINFO);
    MMRESULT(WINAPI* getPosEx)(UINT, LPJOYINFOEX);
    MMRESULT(WINAPI* getDevCaps)(UINT_PTR, LPJOYCAPSA, UINT);
    MMRESULT(WINAPI* setCapture)(HWND, UINT, UINT, BOOL);
    MMRESULT(WINAPI* releaseCapture)(UINT);
};
const JoystickFunctions& GetJoystickFunctions();
// Installs other functions (null: winmm's); the table must outlive its use.
void SetJoystickFunctions(const JoystickFunctions* functions);

// Reports movement rather than position: each GetAxis call measures from the place the cursor was
// left by the call before, or by Open. Open must come first, as it sets the screen size and the
// starting point.
class MouseDevice final : public SystemInputDevice {
public:
    explicit MouseDevice(uint32_t index) : SystemInputDevice(index) {}
    ~MouseDevice() override;
    int32_t Open(void* window, int32_t capture) override;
    int32_t GetAxisCount() override { return 2; }
    int32_t GetButtonCount() override { return 3; }
    void GetAxisRange(int32_t axis, int32_t* min, int32_t* max) override;
    int32_t GetAxis(int32_t axis) override;
    int32_t IsButtonDown(int32_t button) override;

private:
    // When set, GetAxis puts the cursor back to m_centre after each reading.
    bool m_capture = false;
    bool m_hidden = false;
    // The screen position from which the next GetAxis measures.
    POINT m_last = {};
    POINT m_centre = {};
    // Screen size in pixels, read in Open; half of it bounds the axis range.
    int32_t m_width = 0;
    int32_t m_height = 0;
};

// Buttons are virtual key codes 0 to 255. The class holds no state of its own and asks Windows on
// each call.
class KeyboardDevice final : public SystemInputDevice {
public:
    explicit KeyboardDevice(uint32_t index) : SystemInputDevice(index) {}
    int32_t GetButtonCount() override { return 256; }
    int32_t IsButtonDown(int32_t key) override;
    int32_t IsToggleButton(int32_t code) override;
};

// Each query reads the joystick afresh through the function table, and the counts and axis values
// are 0 when that read fails.
class JoystickDevice final : public SystemInputDevice {
public:
    explicit JoystickDevice(uint32_t index) : SystemInputDevice(index) {}
    ~JoystickDevice() override;
    int32_t Open(void* window, int32_t capture) override;
    int32_t GetAxisCount() override;
    int32_t GetButtonCount() override;
    int32_t GetPOVCount() override;
    void GetAxisRange(int32_t axis, int32_t* min, int32_t* max) override;
    int32_t GetAxis(int32_t axis) override;
    int32_t IsButtonDown(int32_t button) override;
    int32_t GetPOV(int32_t index) override;
    int32_t GetDeadZoneThreshold() override { return 2000; }

private:
    UINT Number() const;
    // Clears the structure first, so the contents are defined even when it returns false.
    bool Caps(JOYCAPSA* caps) const;
    bool Position(DWORD flags, JOYINFOEX* info) const;

    bool m_capture = false;
    // Null unless Open was asked to capture and could read the capabilities. The destructor
    // releases the capture only while this window still exists.
    HWND m_captureWindow = nullptr;
};
