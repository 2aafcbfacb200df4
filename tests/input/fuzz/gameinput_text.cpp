// Fuzz target: a configuration text loaded, its first setting started on fake devices and every
// command of every player read, then written, read and written again: the two texts are equal.
#include "core/MemoryOutputStream.h"
#include "input/GameInputConfig.h"
#include "tests/input/FakeDevices.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The text as the writer gives it; empty when it does not fit.
std::string Written(const GameInputConfig& config, size_t room)
{
    std::vector<char> buffer(room);
    MemoryOutputStream out;
    out.SetBuffer(buffer.data(), uint32_t(buffer.size()));
    if (!config.WriteText(out))
        return std::string();
    return std::string(buffer.data(), out.Tell());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FakeInputBackend* backend = [] {
        auto* b = new FakeInputBackend;
        b->Add(RegistryKindKeyboard);
        b->Add(RegistryKindMouse);
        b->Add(RegistryKindJoystick);
        b->State(0).buttons[0x41] = true;  // A
        b->State(2).axes[1] = -30000;
        b->State(2).buttons[3] = true;
        return b;
    }();
    (void)backend;
    GameInputConfig config;
    static int window;
    config.Init(nullptr, &window);
    config.LoadFromMemory(data, uint32_t(size));
    if (config.StartSettingByIndex(0)) {
        GameInputSetting* setting = config.GetCurrentSetting();
        for (int32_t p = 0; p < setting->GetPlayerCount(); ++p) {
            GameInputPlayer* player = setting->GetPlayer(p);
            if (!player)
                continue;
            for (const auto& command : player->GetCommands())
                config.GetCommandValue(p, command->name.c_str());
        }
        config.Stop();
    }
    const size_t room = 4 * size + 65536;
    const std::string first = Written(config, room);
    GameInputConfig again;
    again.LoadFromMemory(first.data(), uint32_t(first.size()));
    if (Written(again, room) != first)
        std::abort();
    return 0;
}
