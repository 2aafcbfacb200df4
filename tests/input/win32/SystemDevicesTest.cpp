// The registry through the Windows functions, and the joystick device on a fake of the winmm
// joystick functions.
#include "input/InputDeviceRegistry.h"
#include "input/win32/SystemDevices.h"
#include "tests/input/win32/FakeDirectInput.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One joystick, number 1 of 3, centred hat, range 0 to 65535.
struct FakeJoystick {
    // The joystick functions are plain function pointers with no context argument, so the fake
    // keeps its state in statics that the test writes and reads directly.
    static JOYINFOEX state;
    static HWND captured;
    // Nothing sets this back to 0, so the count runs for the whole process. A second test that
    // opens the stick would have to compare against a starting value.
    static int releases;
    static MMRESULT WINAPI GetPos(UINT j, LPJOYINFO) { return j == 1 ? JOYERR_NOERROR : JOYERR_UNPLUGGED; }
    static MMRESULT WINAPI GetPosEx(UINT j, LPJOYINFOEX info)
    {
        if (j != 1)
            return JOYERR_UNPLUGGED;
        // The copy from state replaces the whole structure, so the caller's dwFlags are saved
        // first and put back afterwards.
        DWORD flags = info->dwFlags;
        *info = state;
        info->dwFlags = flags;
        return JOYERR_NOERROR;
    }
    static MMRESULT WINAPI GetDevCaps(UINT_PTR j, LPJOYCAPSA caps, UINT)
    {
        if (j != 1)
            return JOYERR_UNPLUGGED;
        *caps = {};
        std::strcpy(caps->szPname, "Test stick");
        caps->wXmax = caps->wYmax = caps->wZmax = 65535;
        // The U axis gets a range unlike the 0 to 65535 of X, Y and Z, so a range query that picks
        // the wrong axis shows up in the test.
        caps->wUmin = 10;
        caps->wUmax = 20;
        caps->wMaxAxes = 4;
        caps->wMaxButtons = 12;
        caps->wCaps = JOYCAPS_HASPOV;
        return JOYERR_NOERROR;
    }
    static MMRESULT WINAPI SetCapture(HWND window, UINT, UINT, BOOL)
    {
        captured = window;
        return JOYERR_NOERROR;
    }
    static MMRESULT WINAPI ReleaseCapture(UINT)
    {
        ++releases;
        return JOYERR_NOERROR;
    }
    static UINT WINAPI NumDevs() { return 3; }
};
JOYINFOEX FakeJoystick::state = {};
HWND FakeJoystick::captured = nullptr;
int FakeJoystick::releases = 0;

// The entries are matched by position, so their order must follow the members of
// JoystickFunctions.
const JoystickFunctions FakeFunctions = {
    FakeJoystick::NumDevs, FakeJoystick::GetPos, FakeJoystick::GetPosEx,
    FakeJoystick::GetDevCaps, FakeJoystick::SetCapture, FakeJoystick::ReleaseCapture,
};

// DirectInput cannot be created: the registry uses the Windows functions.
class SystemDevices : public ::testing::Test {
protected:
    void SetUp() override { SetDirectInputCreate(FailDirectInput); }
    // Takes FailDirectInput out again, so that a test outside this fixture doesn't run with it.
    void TearDown() override { SetDirectInputCreate(nullptr); }
};

} // namespace

TEST_F(SystemDevices, RegistryWithoutDirectInput)
{
    ASSERT_EQ(InputDeviceRegistry::Enumerate(nullptr), 1);
    // No joystick functions are installed here, and the count of 2 expects just the keyboard and
    // the mouse, in that order.
    ASSERT_EQ(InputDeviceRegistry::GetCount(), 2u);
    EXPECT_EQ(InputDeviceRegistry::GetKind(0), RegistryKindKeyboard);
    EXPECT_EQ(InputDeviceRegistry::GetSubType(0), 10);
    EXPECT_STREQ(InputDeviceRegistry::GetProductName(0).c_str(), "IBM enhanced (101- or 102-key)");
    EXPECT_EQ(InputDeviceRegistry::GetKind(1), RegistryKindMouse);
    EXPECT_EQ(InputDeviceRegistry::GetSubType(1), 1);
    auto keyboard = InputDeviceRegistry::Open(0, nullptr, 1);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->Device().GetButtonCount(), 256);
    EXPECT_EQ(keyboard->Device().GetAxis(0), 0);
    // Button 300 lies past the 256 buttons and must read as up.
    EXPECT_EQ(keyboard->Device().IsButtonDown(300), 0);
    EXPECT_EQ(keyboard->Device().IsToggleButton(VK_NUMLOCK), 1);
    EXPECT_EQ(keyboard->Device().GetGranularity(), 1);
    keyboard.reset();
    InputDeviceRegistry::Release();
}

TEST_F(SystemDevices, JoystickThroughWinmm)
{
    // The fake has to be in place before Enumerate, which is expected to find the stick as a third
    // device. It answers for joystick 1 alone of the 3 it reports, so numbers 0 and 2 must add no
    // entry.
    SetJoystickFunctions(&FakeFunctions);
    ASSERT_EQ(InputDeviceRegistry::Enumerate(nullptr), 1);
    ASSERT_EQ(InputDeviceRegistry::GetCount(), 3u);
    EXPECT_EQ(InputDeviceRegistry::GetKind(2), RegistryKindJoystick);
    EXPECT_STREQ(InputDeviceRegistry::GetName(2).c_str(), "");
    EXPECT_STREQ(InputDeviceRegistry::GetProductName(2).c_str(), "Test stick");
    HWND window = CreateWindowA("STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    auto stick = InputDeviceRegistry::Open(2, window, 1);
    ASSERT_NE(stick, nullptr);
    EXPECT_EQ(FakeJoystick::captured, window);
    InputDevice& d = stick->Device();
    // The state is filled in after the device is opened, so the reads below must reflect the
    // joystick as it is now, not as it was at opening.
    FakeJoystick::state.dwXpos = 100;
    FakeJoystick::state.dwVpos = 7;
    FakeJoystick::state.dwButtons = 0x5;
    FakeJoystick::state.dwPOV = 65535;
    int32_t min = -1, max = -1;
    d.GetAxisRange(3, &min, &max);
    EXPECT_EQ(min, 10);
    EXPECT_EQ(max, 20);
    // Axis 5 is out of range. The variables still hold 10 and 20 from the call before, so the
    // zeros prove that both outputs are written.
    d.GetAxisRange(5, &min, &max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 0);
    EXPECT_EQ(d.GetAxis(0), 100);
    EXPECT_EQ(d.GetAxis(4), 7);
    EXPECT_EQ(d.GetAxis(5), 0);
    EXPECT_EQ(d.IsButtonDown(0), 1);
    EXPECT_EQ(d.IsButtonDown(1), 0);
    // 0x5 sets bits 0 and 2. Button 34 wraps to 34 - 32 = 2, which is set, so it reads as down.
    EXPECT_EQ(d.IsButtonDown(34), 1) << "bit 34 modulo 32";
    EXPECT_EQ(d.GetPOV(3), 65535) << "a centred hat";
    EXPECT_EQ(d.GetPOVCount(), 1);
    EXPECT_EQ(d.GetAxisCount(), 4);
    EXPECT_EQ(d.GetButtonCount(), 12);
    EXPECT_EQ(d.GetDeadZoneThreshold(), 2000);
    // Destroying the device must release the capture exactly once, and it happens while the
    // captured window still exists.
    stick.reset();
    EXPECT_EQ(FakeJoystick::releases, 1);
    DestroyWindow(window);
    InputDeviceRegistry::Release();
    SetJoystickFunctions(nullptr);
}
