// The registry and the DirectInput devices on a fake DirectInput object, and the registry on
// Wine's own DirectInput.
#include "input/InputDeviceRegistry.h"
#include "tests/input/win32/FakeDirectInput.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

namespace {

// Packed as DirectInput does it, with the device type in the low byte and the sub-type in the next
// one.
const DWORD MouseType = DIDEVTYPE_MOUSE | (DIDEVTYPEMOUSE_TRADITIONAL << 8);
const DWORD KeyboardType = DIDEVTYPE_KEYBOARD | (DIDEVTYPEKEYBOARD_PCENH << 8);
const DWORD JoystickType = DIDEVTYPE_JOYSTICK | (DIDEVTYPEJOYSTICK_GAMEPAD << 8);

// A fake DirectInput with a keyboard, a mouse and a joystick listed in that order, installed
// for the test, and a window to open them on.
class DirectInputFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This order differs from the one the registry is expected to give, so the sorting by kind
        // is really tested.
        fake.devices = {&keyboard, &mouse, &joystick};
        CurrentFakeDirectInput() = &fake;
        // The fake and its creator must be in place before Enumerate, which is where the registry
        // gets its DirectInput object.
        SetDirectInputCreate(CreateFakeDirectInput);
        window = CreateWindowA("STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(InputDeviceRegistry::Enumerate(nullptr), 1);
    }
    // The release comes first because the registry still holds a reference to the fake. Only then
    // are the creator and the fake taken away.
    void TearDown() override
    {
        // Gives up the one use taken in SetUp, so a test that enumerates or releases more has to
        // leave the count at 1.
        InputDeviceRegistry::Release();
        SetDirectInputCreate(nullptr);
        CurrentFakeDirectInput() = nullptr;
        DestroyWindow(window);
    }
    // Opens the registry entry of a kind (the configuration always asks for exclusive use).
    std::unique_ptr<InputDeviceHandle> OpenKind(int32_t kind, int32_t exclusive = 1)
    {
        // Takes the first entry of the kind and searches by kind, so callers do not depend on the
        // registry's order.
        for (uint32_t i = 0; i < InputDeviceRegistry::GetCount(); ++i) {
            if (InputDeviceRegistry::GetKind(i) == kind)
                return InputDeviceRegistry::Open(i, window, exclusive);
        }
        return nullptr;
    }

    // The fakes are members of the fixture and so outlive the handles, which are locals of the
    // test bodies.
    FakeDirectInput fake;
    FakeDIDevice keyboard{KeyboardType, "Fake Keyboard", 1};
    FakeDIDevice mouse{MouseType, "Fake Mouse", 2};
    FakeDIDevice joystick{JoystickType, "Fake Pad", 3};
    HWND window = nullptr;
};

// Builds a state with no wheel movement and only button 0 set by the caller; DirectInput marks a
// pressed button with the high bit, 0x80.
DIMOUSESTATE MouseMove(LONG x, LONG y, BYTE button0)
{
    DIMOUSESTATE s = {};
    s.lX = x;
    s.lY = y;
    s.rgbButtons[0] = button0;
    return s;
}

} // namespace

TEST_F(DirectInputFixture, RegistryListsJoysticksThenMiceThenKeyboards)
{
    ASSERT_EQ(InputDeviceRegistry::GetCount(), 3u);
    // Keyboard sub-types are reported 6 higher than DirectInput gives them, so the enhanced
    // keyboard's 4 becomes 10.
    const struct {
        int32_t kind, subKind;
        const char* name;
    } expected[] = {
        {RegistryKindJoystick, DIDEVTYPEJOYSTICK_GAMEPAD, "Fake Pad"},
        {RegistryKindMouse, DIDEVTYPEMOUSE_TRADITIONAL, "Fake Mouse"},
        {RegistryKindKeyboard, DIDEVTYPEKEYBOARD_PCENH + 6, "Fake Keyboard"},
    };
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(InputDeviceRegistry::GetKind(i), expected[i].kind) << i;
        EXPECT_EQ(InputDeviceRegistry::GetSubType(i), expected[i].subKind) << i;
        EXPECT_STREQ(InputDeviceRegistry::GetName(i).c_str(), expected[i].name) << i;
        EXPECT_STREQ(InputDeviceRegistry::GetProductName(i).c_str(), expected[i].name) << i;
    }
    EXPECT_EQ(InputDeviceRegistry::RunControlPanel(window), 1);
    EXPECT_EQ(fake.controlPanels, 1);
    // One reference is there without the registry and the other is the registry's, so the count
    // falls to 1 after the last release below.
    EXPECT_EQ(fake.refs, 2u) << "the registry holds the object";

    // A second user keeps the entries; the last release lets the object go.
    ASSERT_EQ(InputDeviceRegistry::Enumerate(nullptr), 1);
    // Enumerate raised the use count to 2, so this release leaves one user and all three entries.
    InputDeviceRegistry::Release();
    EXPECT_EQ(InputDeviceRegistry::GetCount(), 3u);
    InputDeviceRegistry::Release();
    EXPECT_EQ(InputDeviceRegistry::GetCount(), 0u);
    EXPECT_EQ(fake.refs, 1u);
    // Fills the registry again so that the release in TearDown has a use to give up.
    ASSERT_EQ(InputDeviceRegistry::Enumerate(nullptr), 1);
}

// The numeric levels are sums of the DISCL flags: exclusive 1, nonexclusive 2, foreground 4,
// background 8. So 5 is exclusive in the foreground, 9 exclusive in the background and 10
// nonexclusive in the background. A refused level stops the mouse from opening but not the
// keyboard or the joystick, and the joystick sets its level twice.
TEST_F(DirectInputFixture, OpenSetsFormatAndCooperativeLevels)
{
    struct Case {
        FakeDIDevice* device;
        int32_t kind, exclusive;
        HRESULT levelAnswer;
        const DIDATAFORMAT* format;
        std::vector<DWORD> levels;
        bool opens;
    } cases[] = {
        {&mouse, RegistryKindMouse, 1, DI_OK, &c_dfDIMouse, {DISCL_EXCLUSIVE | DISCL_FOREGROUND}, true},
        {&mouse, RegistryKindMouse, 0, DI_OK, &c_dfDIMouse, {DISCL_NONEXCLUSIVE | DISCL_BACKGROUND}, true},
        {&mouse, RegistryKindMouse, 1, E_FAIL, &c_dfDIMouse, {5}, false},
        // DirectInput refuses exclusive keyboards; the keyboard reads all the same.
        {&keyboard, RegistryKindKeyboard, 1, E_FAIL, &c_dfDIKeyboard, {9}, true},
        {&keyboard, RegistryKindKeyboard, 0, DI_OK, &c_dfDIKeyboard, {10}, true},
        {&joystick, RegistryKindJoystick, 1, DI_OK, &c_dfDIJoystick2, {9, 9}, true},
        {&joystick, RegistryKindJoystick, 0, E_FAIL, &c_dfDIJoystick2, {10, 10}, true},
    };
    for (const Case& c : cases) {
        // The same device serves several cases, so what the previous one recorded is cleared
        // first.
        c.device->levels.clear();
        c.device->levelAnswer = c.levelAnswer;
        c.device->format = nullptr;
        // Taken before opening, so the check after the reset finds any interface left unreleased,
        // also when the open failed.
        ULONG refs = c.device->refs;
        auto handle = OpenKind(c.kind, c.exclusive);
        EXPECT_EQ(handle != nullptr, c.opens) << c.device->name << " " << c.exclusive;
        // Checked also for the refused mouse, so the data format is set even when the open fails.
        EXPECT_EQ(c.device->format, c.format) << c.device->name;
        EXPECT_EQ(c.device->levels, c.levels) << c.device->name << " " << c.exclusive;
        handle.reset();
        EXPECT_EQ(c.device->refs, refs) << "closing releases every interface of " << c.device->name;
    }
    EXPECT_TRUE(joystick.secondAsked);
}

TEST_F(DirectInputFixture, MouseRepeatsItsStateFor100Milliseconds)
{
    auto handle = OpenKind(RegistryKindMouse);
    ASSERT_NE(handle, nullptr);
    InputDevice& d = handle->Device();
    DIMOUSESTATE s = MouseMove(12, -3, 0x80);
    mouse.SetState(&s, sizeof s);
    EXPECT_EQ(d.GetAxis(0), 12);
    // The device state changes at once, but the reads that follow fall within 100 ms and must
    // still give the first state.
    s = MouseMove(40, 0, 0);
    mouse.SetState(&s, sizeof s);
    EXPECT_EQ(d.GetAxis(1), -3) << "the cached movement";
    EXPECT_EQ(d.IsButtonDown(0), 1);
    EXPECT_EQ(mouse.stateReads, 1);
    // Waits longer than the 100 ms for which a state is kept, so the next query reads the device
    // again.
    Sleep(150);
    EXPECT_EQ(d.GetAxis(0), 40);
    EXPECT_EQ(d.IsButtonDown(0), 0);
    // A DIMOUSESTATE has three axes and four buttons, so axis 3 and button 4 are the first indexes
    // past the end and answer 0.
    EXPECT_EQ(d.GetAxis(3), 0);
    EXPECT_EQ(d.IsButtonDown(4), 0);
    // Several queries followed the wait but caused only one new read, the second in all.
    EXPECT_EQ(mouse.stateReads, 2);
    EXPECT_GE(mouse.acquires, 2) << "every read acquires first";
}

TEST_F(DirectInputFixture, MouseWhoseReadFailsReportsNothing)
{
    auto handle = OpenKind(RegistryKindMouse);
    ASSERT_NE(handle, nullptr);
    DIMOUSESTATE s = MouseMove(12, 5, 0x80);
    mouse.SetState(&s, sizeof s);
    // The fake holds movement and a pressed button, so the zeros below come from the failed read
    // and not from an empty state.
    mouse.stateAnswer = DIERR_INPUTLOST;
    EXPECT_EQ(handle->Device().GetAxis(0), 0);
    mouse.stateAnswer = DI_OK;
    EXPECT_EQ(handle->Device().IsButtonDown(0), 0) << "the cleared state within 100 ms";
    // The failed read counts as the read for its 100 ms, so the second query does not go back to
    // the device although it would now succeed.
    EXPECT_EQ(mouse.stateReads, 1);
}

TEST_F(DirectInputFixture, MouseRangeOverrideAnswersWithoutAskingTheJoystickAsks)
{
    // Properties are looked up by byte offset in the data format: 4 is the mouse's Y axis and 24
    // the joystick's first slider, which is axis 3.
    mouse.properties[{&DIPROP_RANGE, 4}] = {-10, 10};
    joystick.properties[{&DIPROP_RANGE, 24}] = {0, 1000};
    auto m = OpenKind(RegistryKindMouse);
    auto j = OpenKind(RegistryKindJoystick);
    ASSERT_TRUE(m && j);
    int32_t min = 0, max = 0;
    // Without an override the mouse passes the question to the device.
    m->Device().GetAxisRange(1, &min, &max);
    EXPECT_EQ(min, -10);
    EXPECT_EQ(max, 10);
    EXPECT_EQ(m->Device().SetRangeOverride(-65535, 65535), -65535);
    EXPECT_EQ(j->Device().SetRangeOverride(-65535, 65535), -65535);
    // Taken after the override is set, to show that the next range query is answered without a
    // property read.
    int reads = mouse.propertyReads;
    m->Device().GetAxisRange(1, &min, &max);
    EXPECT_EQ(min, -65535);
    EXPECT_EQ(max, 65535);
    EXPECT_EQ(mouse.propertyReads, reads);
    // With the override in place the mouse ignores this call and writes nothing to the device.
    m->Device().SetAxisRange(0, 1, 2);
    EXPECT_TRUE(mouse.writes.empty()) << "the override also keeps the device's range";
    // The joystick was given the same override but still reports the device's own range.
    j->Device().GetAxisRange(3, &min, &max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 1000);
    // Axes run from 0 to 4, so 5 is out of range. Both results are set to 0 and do not keep the 0
    // and 1000 of the call before.
    j->Device().GetAxisRange(5, &min, &max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 0);
    j->Device().GetRotationRange(1, &min, &max);
    EXPECT_EQ(max, 0) << "a property the device does not answer";
}

TEST_F(DirectInputFixture, PropertiesAddressAxesByDataOffset)
{
    auto m = OpenKind(RegistryKindMouse);
    auto j = OpenKind(RegistryKindJoystick);
    ASSERT_TRUE(m && j);
    InputDevice& stick = j->Device();
    // Dead zones are given in percent and written in hundredths of a percent, so 20 becomes 2000.
    // Axis 3 is the first slider, at offset 24.
    stick.SetAxisDeadZone(3, 20);
    stick.SetAxisDeadZone(4, 1);
    // There is no axis 5, so this call writes nothing: nine calls on the stick leave the eight
    // writes expected below.
    stick.SetAxisDeadZone(5, 1);
    stick.SetDeadZone(7);
    // Saturation is written as given, without the factor of 100 used for dead zones and gain.
    stick.SetAxisSaturation(2, 9000);
    stick.SetFFGain(50);
    stick.SetAutoCenter(1);
    stick.SetAbsoluteAxes(0);
    stick.SetAxisRange(1, -5, 5);
    m->Device().SetAxisDeadZone(2, 3);
    m->Device().SetAbsoluteAxes(1);
    const struct {
        const GUID* property;
        DWORD object, how, value;
    } expected[] = {
        {&DIPROP_DEADZONE, 24, DIPH_BYOFFSET, 2000}, {&DIPROP_DEADZONE, 28, DIPH_BYOFFSET, 100},
        {&DIPROP_DEADZONE, 0, DIPH_DEVICE, 700},     {&DIPROP_SATURATION, 8, DIPH_BYOFFSET, 9000},
        {&DIPROP_FFGAIN, 0, DIPH_DEVICE, 5000},      {&DIPROP_AUTOCENTER, 0, DIPH_DEVICE, DIPROPAUTOCENTER_ON},
        {&DIPROP_AXISMODE, 0, DIPH_DEVICE, DIPROPAXISMODE_REL}, {&DIPROP_RANGE, 4, DIPH_BYOFFSET, DWORD(-5)},
    };
    ASSERT_EQ(joystick.writes.size(), std::size(expected));
    // The writes are compared in call order, so a reordered or added call above needs the same
    // change in the table.
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(joystick.writes[i].property, expected[i].property) << i;
        EXPECT_EQ(joystick.writes[i].object, expected[i].object) << i;
        EXPECT_EQ(joystick.writes[i].how, expected[i].how) << i;
        EXPECT_EQ(joystick.writes[i].value, expected[i].value) << i;
    }
    // A range write carries two numbers; the table checks the lower one as value, and the upper
    // one is checked here.
    EXPECT_EQ(joystick.writes[7].max, 5);
    ASSERT_EQ(mouse.writes.size(), 2u);
    // Mouse axis 2 is the wheel, at offset 8, and its dead zone of 3 percent is written as 300.
    EXPECT_EQ(mouse.writes[0].object, 8u);
    EXPECT_EQ(mouse.writes[0].value, 300u);
    EXPECT_EQ(mouse.writes[1].value, DWORD(DIPROPAXISMODE_ABS));

    // Integer division drops the rest: 2099 / 100 gives 20, and the gain of 7550 below gives 75.
    joystick.properties[{&DIPROP_DEADZONE, 24}] = {2099, 0};
    joystick.properties[{&DIPROP_FFGAIN, 0}] = {7550, 0};
    joystick.properties[{&DIPROP_AUTOCENTER, 0}] = {DIPROPAUTOCENTER_ON, 0};
    joystick.properties[{&DIPROP_AXISMODE, 0}] = {DIPROPAXISMODE_ABS, 0};
    joystick.properties[{&DIPROP_SATURATION, 8}] = {9000, 0};
    joystick.properties[{&DIPROP_GRANULARITY, 0}] = {3, 0};
    EXPECT_EQ(stick.GetAxisDeadZone(3), 20) << "hundredths, truncated";
    EXPECT_EQ(stick.GetAxisDeadZone(4), 0) << "a failed read";
    EXPECT_EQ(stick.GetFFGain(), 75);
    EXPECT_EQ(stick.IsAutoCenter(), 1);
    EXPECT_EQ(stick.IsAbsoluteAxes(), 1);
    EXPECT_EQ(stick.GetAxisSaturation(2), 9000);
    EXPECT_EQ(stick.GetGranularity(), 3);
    EXPECT_EQ(m->Device().IsAbsoluteAxes(), 1) << "a failed read is 0, the absolute mode";
    // Now the read succeeds and says relative, so the answer follows the device and not only the
    // default of a failed read.
    mouse.properties[{&DIPROP_AXISMODE, 0}] = {DIPROPAXISMODE_REL, 0};
    EXPECT_EQ(m->Device().IsAbsoluteAxes(), 0);
}

TEST_F(DirectInputFixture, KeyboardReadsVirtualKeysByKeyCode)
{
    auto handle = OpenKind(RegistryKindKeyboard);
    ASSERT_NE(handle, nullptr);
    InputDevice& d = handle->Device();
    // Callers ask by virtual key while the device reports DirectInput key codes, so each row
    // presses one code and asks for one key. Either Shift answers VK_SHIFT, but the right one does
    // not answer VK_LSHIFT. The pad's Enter and Home have codes of their own and must not pass for
    // Return or pad 7.
    const struct {
        const char* what;
        uint8_t code;  // the one key down
        int32_t key;
        int32_t down;
    } cases[] = {
        {"left Shift", 0x2A, VK_SHIFT, 1},     {"right Shift", 0x36, VK_SHIFT, 1},
        {"right Shift alone", 0x36, VK_LSHIFT, 0}, {"right Control", 0x9D, VK_CONTROL, 1},
        {"right Alt", 0xB8, VK_MENU, 1},       {"Insert", 0xD2, VK_INSERT, 1},
        {"left Windows", 0xDB, VK_LWIN, 1},    {"main Return", 0x1C, VK_RETURN, 1},
        {"pad Enter", 0x9C, VK_RETURN, 0},     {"A by scan code", 0x1E, 'A', 1},
        {"W by scan code", 0x11, 'W', 1},      {"pad 7", 0x47, VK_NUMPAD7, 1},
        {"Home", 0xC7, VK_NUMPAD7, 0},         {"key past the table", 0x1E, 300, 0},
    };
    for (const auto& c : cases) {
        BYTE keys[256] = {};
        keys[c.code] = 0x80;
        // Each case expects its new state at once, so the keyboard, unlike the mouse, must not
        // keep a state between queries.
        keyboard.SetState(keys, sizeof keys);
        EXPECT_EQ(d.IsButtonDown(c.key), c.down) << c.what;
    }
    // The last case left code 0x1E, the A key, down, so the 0 below can only come from the failed
    // read.
    keyboard.stateAnswer = DIERR_NOTACQUIRED;
    EXPECT_EQ(d.IsButtonDown('A'), 0);
}

TEST_F(DirectInputFixture, JoystickState)
{
    joystick.caps.dwAxes = 5;
    joystick.caps.dwButtons = 12;
    joystick.caps.dwPOVs = 1;
    // The force feedback flag is left out, which is why HasForceFeedback is expected to be 0
    // although a sample period is set.
    joystick.caps.dwFlags = DIDC_POLLEDDEVICE | DIDC_ATTACHED;
    joystick.caps.dwFFSamplePeriod = 1000;
    joystick.toggleOffset = DIJOFS_BUTTON(2);
    auto handle = OpenKind(RegistryKindJoystick);
    ASSERT_NE(handle, nullptr);
    InputDevice& d = handle->Device();
    DIJOYSTATE2 s = {};
    // Each field gets a different number, so a getter that reads the wrong field shows up in the
    // table.
    s.lX = 1, s.lY = 2, s.lZ = 3, s.rglSlider[0] = 4, s.rglSlider[1] = 5;
    s.lRx = 6, s.lRz = 8, s.lVRz = 9, s.lVX = 10, s.lFRx = 11, s.rglASlider[1] = 12;
    // A centred hat comes back as 65535, while a direction is in hundredths of a degree, so 9000
    // is 90 degrees.
    s.rgdwPOV[0] = 0xFFFF;
    s.rgdwPOV[1] = 9000;
    s.rgbButtons[0] = 0x80;
    // The format has 128 buttons, so 127 is the last valid index; 128 and -1 must both answer 0.
    s.rgbButtons[127] = 0x80;
    joystick.SetState(&s, sizeof s);
    // The getters run while this table is being built, so the state has to be set before it and
    // the loop only compares the results.
    const struct {
        const char* what;
        int32_t value, expected;
    } cases[] = {
        {"X", d.GetAxis(0), 1},           {"first slider", d.GetAxis(3), 4},
        {"second slider", d.GetAxis(4), 5}, {"axis 5", d.GetAxis(5), 0},
        {"rotation X", d.GetRotation(0), 6}, {"rotation Z", d.GetRotation(2), 8},
        {"rotation 3", d.GetRotation(3), 0}, {"velocity Z rotation", d.GetRotationVelocity(2), 9},
        {"velocity X", d.GetAxisVelocity(0), 10}, {"torque X", d.GetRotationForce(0), 11},
        {"second slider acceleration", d.GetAxisAcceleration(4), 12},
        {"centred hat", d.GetPOV(0), 65535}, {"hat at 90 degrees", d.GetPOV(1), 9000},
        {"hat 4", d.GetPOV(4), 0},          {"button 0", d.IsButtonDown(0), 1},
        {"button 1", d.IsButtonDown(1), 0}, {"button 127", d.IsButtonDown(127), 1},
        {"button 128", d.IsButtonDown(128), 0}, {"button -1", d.IsButtonDown(-1), 0},
        {"axes", d.GetAxisCount(), 5},      {"buttons", d.GetButtonCount(), 12},
        {"points of view", d.GetPOVCount(), 1}, {"polled", d.IsPolled(), 1},
        {"force feedback", d.HasForceFeedback(), 0}, {"sample period", d.GetFFSamplePeriod(), 1000},
        {"toggle button 2", d.IsToggleButton(2), 1}, {"push button 1", d.IsToggleButton(1), 0},
        {"button past the format", d.IsToggleButton(128), 0}, {"threshold", d.GetDeadZoneThreshold(), 2000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.what;
    d.Poll();
    // The many reads above did not poll the device, even though it is flagged as polled, so the
    // caller has to call Poll itself.
    EXPECT_EQ(joystick.polls, 1);
}

// Runs without the fixture, so no fake is installed and the registry uses the system's
// DirectInput. It relies on TearDown having removed the fake creator.
TEST(DirectInputDevices, WineListsMouseThenKeyboard)
{
    ASSERT_EQ(InputDeviceRegistry::Enumerate(nullptr), 1);
    ASSERT_EQ(InputDeviceRegistry::GetCount(), 2u);
    EXPECT_EQ(InputDeviceRegistry::GetKind(0), RegistryKindMouse);
    EXPECT_EQ(InputDeviceRegistry::GetSubType(0), 2);
    EXPECT_EQ(InputDeviceRegistry::GetKind(1), RegistryKindKeyboard);
    // The enhanced keyboard's sub-type 4 plus 6, the same shift as with the fake devices.
    EXPECT_EQ(InputDeviceRegistry::GetSubType(1), 10);
    HWND window = CreateWindowA("STATIC", "", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    auto keyboard = InputDeviceRegistry::Open(1, window, 1);
    ASSERT_NE(keyboard, nullptr) << "the refused exclusive level does not stop the keyboard";
    // Reads the real keyboard state, so the A key must not be held down while the test runs.
    EXPECT_EQ(keyboard->Device().IsButtonDown('A'), 0);
    EXPECT_GT(keyboard->Device().GetButtonCount(), 0);
    // The handle is closed before its window is destroyed and before the registry is released.
    keyboard.reset();
    DestroyWindow(window);
    InputDeviceRegistry::Release();
}
