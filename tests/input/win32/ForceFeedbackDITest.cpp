// The effects of a DirectInput force-feedback joystick on the fake DirectInput: kinds as
// EnumEffects lists them, the DirectX 5 effect records at the platform's sizes, effect files
// read through the Windows profile functions, and the order of the calls at destruction.
#include "input/IniProfile.h"
#include "input/InputDeviceRegistry.h"
#include "input/win32/DIForceEffects.h"
#include "tests/core/ScratchFiles.h"
#include "tests/input/EffectFileCases.h"
#include "tests/input/win32/FakeDirectInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Opens one fake force-feedback joystick through the real registry, so that each test drives the
// InputDevice on one side and inspects the fake's states and log on the other.
class ForceFeedbackFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The capabilities and kinds are in place before the registry enumerates and opens the
        // device.
        joystick.OfferForceFeedback();
        fake.devices = {&joystick};
        // Needed before Enumerate: without a current fake the create function answers
        // DIERR_NOTINITIALIZED.
        CurrentFakeDirectInput() = &fake;
        SetDirectInputCreate(CreateFakeDirectInput);
        // A real window handle for Open; without WS_VISIBLE it never shows.
        window = CreateWindowA("STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(InputDeviceRegistry::Enumerate(nullptr), 1);
        handle = InputDeviceRegistry::Open(0, window, 1);
        ASSERT_TRUE(handle);
    }
    void TearDown() override
    {
        // The handle goes first, as closing it still makes calls on the joystick and its effects.
        // The registry, the create function and the window follow once no device is open.
        handle.reset();
        InputDeviceRegistry::Release();
        SetDirectInputCreate(nullptr);
        CurrentFakeDirectInput() = nullptr;
        DestroyWindow(window);
    }
    InputDevice& Device() { return handle->Device(); }

    FakeDirectInput fake;
    FakeDIDevice joystick{DIDEVTYPE_JOYSTICK | (DIDEVTYPEJOYSTICK_GAMEPAD << 8), "Fake Wheel", 7};
    HWND window = nullptr;
    std::unique_ptr<InputDeviceHandle> handle;
};

// The bytes go in without the terminating zero. Each call uses the same file name, so a test
// should finish with one file before it writes the next.
std::string WriteEffectFile(const char* text)
{
    return WriteScratchFile("effect.ini", std::vector<uint8_t>(text, text + std::strlen(text)));
}

TEST_F(ForceFeedbackFixture, KindsAndTheCreatedRecords)
{
    ASSERT_EQ(Device().GetEffectKindCount(), 5);
    RefString name;
    EXPECT_STREQ(Device().GetEffectKindName(name, 3).c_str(), "Spring");
    EXPECT_EQ(Device().GetEffectKindType(3), EffectTypeCondition);
    // Five kinds have indexes 0 to 4, so 5 is the first one out of range.
    EXPECT_EQ(Device().GetEffectKindType(5), EffectTypeInvalid);

    const int32_t samples[] = {11, -22, 33};
    // The create calls return the index of the new effect, 0, 1 and 2 here, which matches its
    // place in joystick.effects.
    EXPECT_EQ(Device().CreatePeriodicEffect(2, 1, 2, 3, 4), 0);
    EXPECT_EQ(Device().CreateCustomForceEffect(4, 1, 50, 3, samples), 1);
    EXPECT_EQ(Device().CreateEffect(0), 2);
    ASSERT_EQ(joystick.effects.size(), 3u);
    const FakeDIEffectState& periodic = *joystick.effects[0];
    // Kind index 2 is type 3, hence 0xEFFEC700 + 3.
    EXPECT_EQ(periodic.kind.Data1, 0xEFFEC703u);
    EXPECT_EQ(periodic.effect.dwSize, sizeof(DIEFFECT_DX5));
    // DIEFF_CARTESIAN (0x10) with DIEFF_OBJECTOFFSETS (0x02), which is why the axes below are
    // offsets: 0 and 4 are lX and lY in DIJOYSTATE.
    EXPECT_EQ(periodic.effect.dwFlags, 0x12u);
    EXPECT_EQ(periodic.effect.dwDuration, INFINITE);
    EXPECT_EQ(periodic.effect.dwGain, 10000u);
    EXPECT_EQ(periodic.effect.dwTriggerButton, DIEB_NOTRIGGER);
    EXPECT_EQ(periodic.axes, (std::vector<DWORD>{0, 4}));
    EXPECT_EQ(periodic.directions, (std::vector<LONG>{0, 0}));
    EXPECT_FALSE(periodic.hasEnvelope);
    ASSERT_EQ(periodic.specific.size(), sizeof(DIPERIODIC));
    DIPERIODIC p;
    std::memcpy(&p, periodic.specific.data(), sizeof p);
    EXPECT_EQ(p.dwMagnitude, 1u);
    EXPECT_EQ(p.lOffset, 2);
    EXPECT_EQ(p.dwPhase, 3u);
    EXPECT_EQ(p.dwPeriod, 4u);
    EXPECT_EQ(joystick.effects[1]->specific.size(), sizeof(DICUSTOMFORCE));
    // The samples are compared on their own, since the raw record holds a pointer to them.
    EXPECT_EQ(joystick.effects[1]->samples, (std::vector<LONG>{11, -22, 33}));
    EXPECT_TRUE(joystick.effects[2]->specific.empty());

    int32_t value = 0;
    // DI_TRUNCATED is a success code, so the setter reports 1 and the fake keeps the new value.
    joystick.effects[2]->setAnswer = DI_TRUNCATED;
    EXPECT_EQ(Device().SetEffectTriggerButton(2, 3), 1);
    // Buttons begin at offset 48 in DIJOYSTATE, so button 3 is 48 + 3 = 51; the getter below turns
    // it back into 3.
    EXPECT_EQ(joystick.effects[2]->effect.dwTriggerButton, 51u);
    EXPECT_EQ(joystick.effects[2]->setFlags.back(), DWORD(DIEP_TRIGGERBUTTON | DIEP_NODOWNLOAD));
    EXPECT_EQ(Device().GetEffectTriggerButton(2, &value), 1);
    EXPECT_EQ(value, 3);
    // S_FALSE is no failure code either, yet here the setter reports 0.
    joystick.effects[2]->setAnswer = S_FALSE;
    EXPECT_EQ(Device().SetEffectGain(2, 5), 0);
    joystick.createAnswer = DIERR_DEVICEFULL;
    EXPECT_EQ(Device().CreateEffect(0), -1);
}

TEST_F(ForceFeedbackFixture, PlayingAndDestroyingInOrder)
{
    Device().CreateEffect(0);
    Device().CreateEffect(1);
    Device().StartEffect(1, 1, 1);
    Device().StartEffect(0, -1, 1);
    // There is no effect 5, and the expected log shows that the call reaches no effect.
    Device().StartEffect(5, 1, 1);
    Device().DownloadEffect(1);
    Device().UnloadEffect(0);
    Device().StopEffect(1);
    // The commands are logged as numbers: DISFFC_PAUSE is 4, DISFFC_CONTINUE 8 and
    // DISFFC_SETACTUATORSOFF 32.
    Device().PauseAllEffects();
    Device().ContinueAllEffects();
    Device().SetActuators(0);
    // Measured around a single StopEffect, which must acquire the device exactly once.
    const int acquiresBefore = joystick.acquires;
    Device().StopEffect(0);
    EXPECT_EQ(joystick.acquires, acquiresBefore + 1);
    // A marker that separates the calls made above from those made by closing the device.
    joystick.effectLog.push_back("closing");
    handle.reset();
    // After the marker each effect is stopped, unloaded and released before the next one, in order
    // of creation.
    EXPECT_EQ(joystick.effectLog,
              (std::vector<std::string>{"Start 1 1 0", "Start 0 -1 0", "Download 1", "Unload 0", "Stop 1",
                                        "Command 4", "Command 8", "Command 32", "Stop 0", "closing", "Stop 0",
                                        "Unload 0", "Release 0", "Stop 1", "Unload 1", "Release 1"}));
}

TEST_F(ForceFeedbackFixture, EffectFilesRoundTrip)
{
    for (const EffectFileCase& c : EffectFileCases()) {
        SCOPED_TRACE(c.name);
        // The open device's effects point into joystick.effects, so it must be closed before the
        // states are cleared. Reopening also makes each case start with effect 0.
        handle.reset();
        joystick.effects.clear();
        handle = InputDeviceRegistry::Open(0, window, 1);
        ASSERT_TRUE(handle);
        std::string path = WriteEffectFile(c.text);
        const int32_t effect = Device().LoadEffectFile(path.c_str());
        // A file that must not load has to fail before an effect is created on the device, not
        // merely return -1.
        if (!c.loads) {
            EXPECT_EQ(effect, -1);
            EXPECT_TRUE(joystick.effects.empty());
            continue;
        }
        ASSERT_EQ(joystick.effects.size(), 1u);
        const FakeDIEffectState& made = *joystick.effects[0];
        // The case counts kinds from 0 and the GUIDs from 1: kind 2 expects 0xEFFEC703.
        EXPECT_EQ(made.kind.Data1, 0xEFFEC701u + uint32_t(c.kind));
        EXPECT_EQ(made.samples, std::vector<LONG>(c.samples.begin(), c.samples.end()));
        const size_t longs = made.specific.size() / sizeof(LONG);
        // A custom force is left out because its record contains a pointer; its samples were
        // compared above. The other records are compared as a row of LONGs.
        if (c.samples.empty() && longs) {
            std::vector<LONG> specific(longs);
            std::memcpy(specific.data(), made.specific.data(), longs * sizeof(LONG));
            EXPECT_EQ(specific, std::vector<LONG>(c.specific, c.specific + longs));
        }
        ExpectReadBack(Device(), c, effect);
    }
}

TEST(Win32Profile, ReadsEffectFilesAsThePortableReader)
{
    // Besides ordinary keys, the list has a pair in lower case and a missing one, so both readers
    // must also agree on letter case and on defaults.
    const char* keys[][2] = {
        {"GeneralValues", "EffectName"}, {"GeneralValues", "Duration"}, {"GeneralValues", "Axis"},
        {"GeneralValues", "TriggerButton"}, {"CustomValues", "lOffset"}, {"CustomValues", "cSamples"},
        {"CustomValues", "rglForceData1"}, {"Envelope", "AttackTime"}, {"Direction", "AxisRotation"},
        {"generalvalues", "effectname"}, {"Missing", "Key"},
    };
    for (const EffectFileCase& c : EffectFileCases()) {
        SCOPED_TRACE(c.name);
        std::string path = WriteEffectFile(c.text);
        Win32Profile win32(path.c_str());
        IniProfile portable = IniProfile::FromFile(path.c_str());
        for (const auto& k : keys) {
            SCOPED_TRACE(std::string(k[0]) + "/" + k[1]);
            EXPECT_STREQ(win32.GetString(k[0], k[1], "none").c_str(), portable.GetString(k[0], k[1], "none").c_str());
            // Asked for text keys as well, so the readers must agree on what a value that is not a
            // number yields.
            EXPECT_EQ(win32.GetInt(k[0], k[1], -3), portable.GetInt(k[0], k[1], -3));
        }
    }
}

} // namespace
