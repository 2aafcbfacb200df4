// What reading key commands costs against the device reads they are made of, on Wine's own
// DirectInput keyboard: 16 commands read through the configuration, and 16 GetDeviceState
// calls on a second device of the same keyboard, timed in the same run. Prints the figures.
#include "input/GameInputConfig.h"
#include "input/InputDeviceRegistry.h"
#include "input/win32/DirectInputDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Key names are built as 'A' + i, so 16 gives KEY_VK_A to KEY_VK_P; a count above 26 would run
// past the letter Z.
constexpr int kCommands = 16;
constexpr int kFrames = 20;
constexpr int kRounds = 9;

// The counter difference is in ticks, and dividing by the ticks per second gives seconds. The
// division is done in double, since an integer one would round these short spans to 0.
double Seconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return double(to.QuadPart - from.QuadPart) / double(f.QuadPart);
}

// The median time of one frame of `frame`, in microseconds.
template <class Frame>
double MedianFrame(Frame frame)
{
    std::vector<double> rounds;
    // Timing a batch of frames spreads the cost of the two counter reads over 20 calls: a round of
    // 1 ms gives 50 us per frame.
    for (int r = 0; r < kRounds; ++r) {
        LARGE_INTEGER a, b;
        QueryPerformanceCounter(&a);
        for (int i = 0; i < kFrames; ++i)
            frame();
        QueryPerformanceCounter(&b);
        rounds.push_back(Seconds(a, b) * 1e6 / kFrames);
    }
    // With 9 rounds, nth_element puts the fifth smallest at index 4, the true median, without a
    // full sort. An even kRounds would give the upper of the two middle values. The median keeps
    // one disturbed round from shifting the figure.
    std::nth_element(rounds.begin(), rounds.begin() + kRounds / 2, rounds.end());
    return rounds[kRounds / 2];
}

} // namespace

TEST(KeyCommandSpeed, SixteenCommandsAgainstSixteenDeviceReads)
{
    HWND window = CreateWindowA("STATIC", "", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    std::string text = "Speed\n\tPreferredDevices=Keyboard\n\tPlayer 1\n";
    std::vector<std::string> names;
    for (int i = 0; i < kCommands; ++i) {
        names.push_back("Key" + std::to_string(i));
        // Tab depth carries the structure: command under the player, device under the command,
        // binding under the device.
        text += "\t\t" + names.back() + "\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_" + char('A' + i) + "\n";
    }
    GameInputConfig config;
    config.Init(nullptr, window);
    ASSERT_EQ(config.LoadFromMemory(text.data(), uint32_t(text.size())), 1);
    ASSERT_EQ(config.StartSettingByIndex(0), 1);
    ASSERT_NE(GetDirectInput(), nullptr) << "the keyboard is read through DirectInput";

    IDirectInputDeviceA* device = nullptr;
    ASSERT_EQ(GetDirectInput()->CreateDevice(GUID_SysKeyboard, &device, nullptr), DI_OK);
    device->SetDataFormat(&c_dfDIKeyboard);
    // Background access lets the reads work without the window being in front; a foreground level
    // would tie them to focus.
    device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);

    // Summing the values gives the calls a result that is checked below, and it stays 0 as long as
    // no key is down.
    uint32_t total = 0;
    const double commands = MedianFrame([&] {
        for (const std::string& name : names)
            total += config.GetCommandValue(0, name.c_str());
    });
    BYTE keys[256];
    HRESULT read = DI_OK;
    const double reads = MedianFrame([&] {
        for (int i = 0; i < kCommands; ++i) {
            // Acquire on a device that is already acquired changes nothing, so repeating it is
            // harmless; its cost is part of the measured read.
            device->Acquire();
            // DI_OK is 0, so OR-ing the results keeps a nonzero code from any of the reads until
            // the check after the timing.
            read |= device->GetDeviceState(sizeof keys, keys);
        }
    });
    EXPECT_EQ(total, 0u) << "no key is down";
    EXPECT_EQ(read, DI_OK);
    std::printf("16 key commands: %.2f us per frame; 16 GetDeviceState: %.2f us; ratio %.2f\n",
                commands, reads, commands / reads);

    device->Unacquire();
    device->Release();
    // The configuration was given this window in Init, so it is stopped before the window is
    // destroyed.
    config.Stop();
    DestroyWindow(window);
}
