// Command values as a game reads them every frame: two players of 16 commands, each command
// with two bindings of which one is a "+" pair, on fake devices with nothing pressed (every
// binding is read).
#include <benchmark/benchmark.h>

#include "input/GameInputConfig.h"
#include "tests/input/FakeDevices.h"

#include <string>
#include <vector>

namespace {

std::string BenchText()
{
    std::string text = "Bench\n\tPreferredDevices=Mouse;Keyboard\n\tPlayer 1\n";
    for (int i = 0; i < 16; ++i) {
        text += "\t\tMouse" + std::to_string(i) + "\n\t\t\tMouse\n";
        text += i % 2 ? "\t\t\t\tMOUSE_LEFT\n" : "\t\t\t\tMOUSE_BUTTON1\n";
        text += "\t\t\t\tMOUSE_BUTTON2 + MOUSE_BUTTON3\n";
    }
    text += "\tPlayer 2\n";
    for (int i = 0; i < 16; ++i) {
        const char key = char('A' + i);
        text += "\t\tKey" + std::to_string(i) + "\n\t\t\tKeyboard\n";
        text += std::string("\t\t\t\tKEY_VK_") + key + "\n";
        text += std::string("\t\t\t\tKEY_VK_SHIFT + KEY_VK_") + char(key + 1) + "\n";
    }
    return text;
}

void CommandsOfTwoPlayers(benchmark::State& state)
{
    FakeInputBackend backend;
    backend.Add(RegistryKindKeyboard);
    backend.Add(RegistryKindMouse);
    GameInputConfig config;
    void* window = &backend;
    config.Init(nullptr, window);
    const std::string text = BenchText();
    config.LoadFromMemory(text.data(), uint32_t(text.size()));
    if (!config.StartSettingByIndex(0)) {
        state.SkipWithError("the setting did not start");
        return;
    }
    std::vector<std::string> names[2];
    for (int i = 0; i < 16; ++i) {
        names[0].push_back("Mouse" + std::to_string(i));
        names[1].push_back("key" + std::to_string(i));  // names are found without case
    }
    for (auto _ : state) {
        uint32_t total = 0;
        for (int player = 0; player < 2; ++player) {
            for (const std::string& name : names[player])
                total += config.GetCommandValue(player, name.c_str());
        }
        benchmark::DoNotOptimize(total);
    }
    config.Stop();
}
BENCHMARK(CommandsOfTwoPlayers);

} // namespace

BENCHMARK_MAIN();
