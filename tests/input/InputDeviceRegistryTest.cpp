// The device registry's bookkeeping on a fake backend: use count, kinds and sub-kinds,
// opening and closing through handles.
#include "input/GameInputConfig.h"
#include "input/InputDeviceRegistry.h"
#include "tests/input/FakeDevices.h"

#include <gtest/gtest.h>

// Both configurations use the same static registry. The first Init lists the devices, the second
// only raises the use count to 2, and each configuration gives up its one use when its scope ends.
TEST(InputDeviceRegistry, EntriesLiveUntilTheLastRelease)
{
    FakeInputBackend backend;
    backend.Add(RegistryKindKeyboard);
    backend.Add(RegistryKindMouse);
    {
        GameInputConfig first;
        ASSERT_EQ(first.Init(nullptr, nullptr), 1);
        {
            GameInputConfig second;
            ASSERT_EQ(second.Init(nullptr, nullptr), 1);
            EXPECT_EQ(InputDeviceRegistry::GetUseCount(), 2u);
            EXPECT_EQ(InputDeviceRegistry::GetCount(), 2u);
        }
        // Leaving the inner scope took the use count from 2 to 1, so the entries must stay for the
        // first configuration.
        EXPECT_EQ(InputDeviceRegistry::GetCount(), 2u);
        // One listing served both Init calls, because the second found the entries already filled.
        EXPECT_EQ(backend.lists, 1);
        EXPECT_EQ(backend.unloads, 0);
    }
    EXPECT_EQ(InputDeviceRegistry::GetUseCount(), 0u);
    EXPECT_EQ(InputDeviceRegistry::GetCount(), 0u);
    // The backend is unloaded once, when the count reaches 0, and not at each release.
    EXPECT_EQ(backend.unloads, 1);
    // Release at count 0 changes nothing.
    EXPECT_EQ(InputDeviceRegistry::Release(), 1);
    // The count is unsigned, so a release at 0 that still subtracted would wrap to a huge number
    // and keep later entries alive.
    EXPECT_EQ(InputDeviceRegistry::GetUseCount(), 0u);
    EXPECT_EQ(backend.unloads, 1);
}

TEST(InputDeviceRegistry, FailedListingLeavesItEmpty)
{
    FakeInputBackend backend;
    backend.Add(RegistryKindKeyboard);
    backend.listFails = true;
    {
        // This Init takes no use of the registry, so its object has nothing to give back when it
        // ends.
        GameInputConfig failed;
        EXPECT_EQ(failed.Init(nullptr, nullptr), 0);
        EXPECT_EQ(InputDeviceRegistry::GetUseCount(), 0u);
        backend.listFails = false;
        // Another manager enumerates while the failed one lives; the failed one's end must not
        // release for it.
        GameInputConfig working;
        ASSERT_EQ(working.Init(nullptr, nullptr), 1);
        {
            GameInputConfig alsoFailed;
            // The listing would fail again from here on. Init still succeeds because a filled
            // registry is not listed a second time.
            backend.listFails = true;
            EXPECT_EQ(alsoFailed.Init(nullptr, nullptr), 1) << "the entries exist already";
        }
        // The inner configuration raised the count from 1 to 2 and its end put it back, so only
        // the use of the working one is left.
        EXPECT_EQ(InputDeviceRegistry::GetUseCount(), 1u);
        EXPECT_EQ(InputDeviceRegistry::GetCount(), 1u);
    }
    EXPECT_EQ(InputDeviceRegistry::GetUseCount(), 0u);
}

TEST(InputDeviceRegistry, KindsAndSubKinds)
{
    FakeInputBackend backend;
    struct Case {
        const char* what;
        int32_t kind;      // for a system entry
        // The low byte is the DirectInput device type and the next byte its sub-type. 0x0403 is
        // type 3, a keyboard, with sub-type 4; keyboard sub-types 1 to 12 are expected shifted up
        // by 6, so it gives 10. Sub-type 0 gives 1, and 13 is out of range and gives 0.
        uint32_t diType;   // for a DirectInput entry
        int32_t expectedKind, expectedSub;
    } cases[] = {
        {"system joystick", RegistryKindJoystick, 0, RegistryKindJoystick, 1},
        {"game pad", 0, 0x0404, RegistryKindJoystick, 4},
        {"head tracker", 0, 0x0704, RegistryKindJoystick, 7},
        {"joystick sub-type 8", 0, 0x0804, RegistryKindJoystick, 0},
        {"enhanced keyboard", 0, 0x0403, RegistryKindKeyboard, 10},
        {"keyboard sub-type 0", 0, 0x0003, RegistryKindKeyboard, 1},
        {"keyboard sub-type 1", 0, 0x0103, RegistryKindKeyboard, 7},
        {"keyboard sub-type 12", 0, 0x0C03, RegistryKindKeyboard, 18},
        {"keyboard sub-type 13", 0, 0x0D03, RegistryKindKeyboard, 0},
        {"traditional mouse", 0, 0x0202, RegistryKindMouse, 2},
        {"mouse sub-type 6", 0, 0x0602, RegistryKindMouse, 0},
        {"other device", 0, 0x0105, RegistryKindUnknown, 0},
    };
    // Devices are added in table order, so registry index i belongs to cases[i] in the checks
    // below.
    for (const Case& c : cases)
        backend.Add(c.kind, c.what).diType = c.diType;
    // No configuration object holds this use, so the test has to call Release itself at its end.
    ASSERT_EQ(InputDeviceRegistry::Enumerate(nullptr), 1);
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(InputDeviceRegistry::GetKind(i), cases[i].expectedKind) << cases[i].what;
        EXPECT_EQ(InputDeviceRegistry::GetSubType(i), cases[i].expectedSub) << cases[i].what;
    }
    // The system entry carries its label as the product name and has no name of its own, while the
    // DirectInput entry answers both.
    EXPECT_STREQ(InputDeviceRegistry::GetName(0).c_str(), "");
    EXPECT_STREQ(InputDeviceRegistry::GetProductName(0).c_str(), "system joystick");
    EXPECT_STREQ(InputDeviceRegistry::GetName(1).c_str(), "game pad");
    EXPECT_STREQ(InputDeviceRegistry::GetProductName(1).c_str(), "product of game pad");
    // The table makes 12 entries, so index 99 is past the end. The getters answer neutral values
    // there instead of failing.
    EXPECT_EQ(InputDeviceRegistry::GetKind(99), RegistryKindUnknown);
    EXPECT_STREQ(InputDeviceRegistry::GetProductName(99).c_str(), "");
    // A kind without a device object cannot be opened.
    EXPECT_EQ(InputDeviceRegistry::Open(99, nullptr, 1), nullptr);
    InputDeviceRegistry::Release();
}

TEST(InputDeviceRegistry, HandlesOpenAndClose)
{
    FakeInputBackend backend;
    FakeDeviceState& stick = backend.Add(RegistryKindJoystick);
    FakeDeviceState& broken = backend.Add(RegistryKindJoystick);
    broken.openFails = true;
    ASSERT_EQ(InputDeviceRegistry::Enumerate(nullptr), 1);
    EXPECT_EQ(InputDeviceRegistry::Open(1, nullptr, 1), nullptr);
    EXPECT_FALSE(broken.open);
    // A failed open must leave no device in the entry, since an entry that holds one is refused by
    // later calls to Open.
    EXPECT_EQ(InputDeviceRegistry::GetEntry(1)->device, nullptr);
    auto handle = InputDeviceRegistry::Open(0, nullptr, 1);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->GetRegistryIndex(), 0u);
    // The handle reads the state the test changes after opening, so it works on the backend's live
    // device and not on a snapshot.
    stick.axes[1] = 123;
    EXPECT_EQ(handle->Device().GetAxis(1), 123);
    // An entry whose device is open is not opened again.
    EXPECT_EQ(InputDeviceRegistry::Open(0, nullptr, 1), nullptr);
    EXPECT_EQ(handle->Device().GetAxis(1), 123);
    // Destroying the handle closes the device and frees the entry, which lets the next Open of
    // index 0 succeed.
    handle.reset();
    EXPECT_FALSE(stick.open);
    handle = InputDeviceRegistry::Open(0, nullptr, 1);
    ASSERT_NE(handle, nullptr);
    // After the last release the handle answers the defaults of a device of no features.
    InputDeviceRegistry::Release();
    // The release closed the device although a handle to it still exists, so a handle does not
    // keep the registry filled.
    EXPECT_FALSE(stick.open);
    EXPECT_EQ(handle->Device().GetAxis(1), 0);
    EXPECT_EQ(handle->Device().GetGranularity(), 1);
    EXPECT_EQ(handle->Device().CreateEffect(0), -1);
    // The string starts non-empty, so an empty answer cannot be the argument handed back
    // unchanged.
    RefString name("x");
    EXPECT_STREQ(handle->Device().GetEffectKindName(name, 0).c_str(), "");
    // A new filling of the registry is not touched by the old handle.
    ASSERT_EQ(InputDeviceRegistry::Enumerate(nullptr), 1);
    auto fresh = InputDeviceRegistry::Open(0, nullptr, 1);
    ASSERT_NE(fresh, nullptr);
    // The old handle was opened on index 0, the same index as the fresh one. Closing by index
    // alone would shut the device that the fresh handle is using.
    handle.reset();
    EXPECT_TRUE(stick.open);
    fresh.reset();
    InputDeviceRegistry::Release();
}
