// The GameInput class in scripts, on fake devices, with a stand-in Window class whose window
// handle is the object itself.
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/InterpretorServices.h"
#include "input/CIGameInput.h"
#include "tests/core/ScriptRun.h"
#include "tests/core/ScratchFiles.h"
#include "tests/input/FakeDevices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Exercises the script class by running short scripts against a fake keyboard and mouse.
// GameInputScript installs the services and class makers, and its Run puts the creation of `w` and
// `g` in front of each script; results come back through script globals or the error code. The
// configuration has to be written to the scratch path before Run, since the scripts load it from
// there. Being started is a state shared by the whole process, so an interpretor has to be gone
// before the next script can count on a clean start.
class StandInWindow final : public CIBaseClassImpl {
public:
    explicit StandInWindow(CInterpretor* in) : CIBaseClassImpl(in, in->GetClassInfo(CLASS_Window), true) {}
};

// Tab depth carries the structure: setting, player, command, device, control. First has two
// players with a Fire command, Second has one player without commands and Third has no players, so
// the player count tells the settings apart.
const char Config[] =
    "First\n\tPreferredDevices=Mouse;Keyboard\n\tPlayer 1\n\t\tFire\n\t\t\tMouse\n\t\t\t\tMOUSE_BUTTON1\n"
    "\t\t\tKeyboard\n\t\t\t\tKEY_VK_SPACE\n\tPlayer 2\n\t\tFire\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_A\n"
    "Second\n\tPlayer 1\nThird\n";

// Runs a script with GameInput and the stand-in Window; `cfg` holds the configuration text
// written to a file, and the script starts with g = New GameInput(w, cfg).
struct GameInputScript {
    FakeInputBackend backend;
    // Passed on by address, so it lives as long as the fixture, and the destructor withdraws it.
    // Zeroing leaves the callbacks that are not set below null.
    InterpretorServices services = {};
    std::string path = ScratchPath("gameinput.txt");

    GameInputScript()
    {
        // The order fixes the indexes used later: State(0) is the keyboard and State(1) the mouse.
        backend.Add(RegistryKindKeyboard);
        backend.Add(RegistryKindMouse);
        services.windowHandleOf = [](CIBaseClassImpl* window) -> void* { return window; };
        SetInterpretorServices(&services);
        RegisterGameInputClass();
        RegisterClassMakerOf<StandInWindow>(CLASS_Window);
    }
    ~GameInputScript()
    {
        // Both registrations are process-wide; left in place, they would carry over into later
        // tests.
        SetInterpretorServices(nullptr);
        RegisterClassMaker(CLASS_Window, nullptr);
    }
    ScriptRun Run(const std::string& text)
    {
        ScriptRun run = RunScript("cfg = '" + path + "'; w = New Window();"
                                  "g = New GameInput(w, cfg);" + text);
        return run;
    }
};

void WriteConfig()
{
    // The -1 drops the terminating zero that sizeof counts, which is not part of the
    // configuration.
    WriteScratchFile("gameinput.txt", std::vector<uint8_t>(Config, Config + sizeof Config - 1));
}

} // namespace

TEST(GameInputClass, Members)
{
    GameInputScript s;
    WriteConfig();
    // Some results are several answers in one. "21" puts each SETUP constant in its own decimal
    // place, so OK is 1, CANCEL is 2 and ERROR is 0, which makes the "2 2" of SetupDialog two
    // cancels. "0 -11" is 0, -1 and then 1. In "1ThirdThirdFirst" the indexes 99 and -1 fall back
    // to the current setting, Third. LoadSettings('') answers 0 either way, but empties the
    // settings only while nothing is started.
    struct Case {
        const char* script;  // sets x
        const char* expected;
    } cases[] = {
        {"x = g.GetSettingCount();", "3"},
        {"x = g.GetPlayerCount() + ' ' + g.IsStarted() + ' ' + g.GetCurrentSettingIndex();", "-1 0 -1"},
        {"x = g.Start() + ' ' + g.GetCurrentSettingIndex() + ' ' + g.GetPlayerCount();", "1 0 2"},
        {"x = g.Start('second') + ' ' + g.GetCurrentSettingName() + ' ' + g.GetSettingName();", "1 Second Second"},
        {"x = g.Start('none') + ' ' + g.GetCurrentSettingIndex();", "0 -1"},
        {"x = g.Start(2) + g.GetSettingName(99) + g.GetSettingName(-1) + g.GetSettingName(0);", "1ThirdThirdFirst"},
        {"x = g.Start(3);", "0"},
        {"x = g.Start(g);", "0"},
        {"g.Start(0); x = g.GetPlayerDeviceType() + ' ' + g.GetPlayerDeviceType(1) + ' ' + g.GetPlayerDeviceType(7)"
         " + ' ' + g.GetPlayerDeviceType(-1);", "3 1 0 0"},
        {"x = g.GetPlayerDeviceType();", "0"},
        {"g.Start(0); x = g.GetPlayerDeviceType(0x80000000);", "error 14"},
        {"g.Start(0); x = g.HasFFSupport() + ' ' + g.GetFFDevice(1);", "0 0"},
        {"x = GameInput.SETUP_OK + GameInput.SETUP_CANCEL * 10 + GameInput.SETUP_ERROR * 100;", "21"},
        {"x = '' + GameInput.DEVICE_KEYBOARD + GameInput.DEVICE_JOYSTICK + GameInput.DEVICE_MOUSE"
         " + GameInput.DEVICE_UNKNOWN + GameInput.DEVICE_INVALID;", "12340"},
        {"x = g.SetupDialog() + ' ' + g.SetupDialog(w);", "2 2"},
        {"x = g.SetupDialog(3);", "error 14"},
        {"x = g.LoadSettings('') + ' ' + g.GetSettingCount();", "0 0"},
        {"x = g.LoadSettings(cfg) + ' ' + g.GetSettingCount();", "1 3"},
        {"x = g.LoadSettings(g);", "error 14"},
        {"x = g.LoadSettings(cfg + '.missing');", "error 14"},
        {"g.Start(); x = g.LoadSettings('') + ' ' + g.GetSettingCount();", "0 3"},
        {"g.Start(1); g.Stop(); x = g.IsStarted() + ' ' + g.GetCurrentSettingIndex() + g.LoadSettings(cfg);", "0 -11"},
        // Only one object of the process is started; any object's Stop clears the mark.
        {"h = New GameInput(w, cfg); x = g.Start() + ' ' + h.Start() + ' ' + h.IsStarted();", "1 0 0"},
        {"h = New GameInput(w, cfg); g.Start(); h.Stop(); x = h.Start() + ' ' + g.IsStarted();", "1 1"},
        {"h = New GameInput(w, cfg); h.Stop(); x = g.Start();", "1"},
        {"h = New GameInput(w, cfg); g.Start(); Delete h; k = New GameInput(w, cfg); x = k.Start();", "1"},
        // A GameInput without a window starts nothing.
        {"h = New GameInput(0, cfg); x = h.GetSettingCount() + ' ' + h.Start();", "3 0"},
    };
    for (const Case& c : cases) {
        ScriptRun run = s.Run(c.script);
        // A script that fails is compared by its error code, because `x` is then not a result.
        std::string actual = run.code ? "error " + std::to_string(run.code) : run.Global("x");
        EXPECT_EQ(actual, c.expected) << c.script << " " << run.message;
        // Destroying the interpretor destroys its GameInput objects, which must clear the
        // process-wide started mark. Otherwise the Start calls of the next row would be refused.
        run.interpretor.reset();
        EXPECT_FALSE(CIGameInput::IsAnyStarted()) << c.script;
    }
}

TEST(GameInputClass, DeviceValuesInEitherOrder)
{
    GameInputScript s;
    WriteConfig();
    FakeDeviceState& keys = s.backend.State(0);
    FakeDeviceState& mouse = s.backend.State(1);
    // First prefers the mouse, so player 0 gets it and player 1 the keyboard. Their Fire commands
    // are bound to the first mouse button and to A, so both read as pressed once started.
    keys.buttons['A'] = true;
    mouse.buttons[0] = true;
    ScriptRun run = s.Run("x0 = g.GetDeviceValue(0, 'Fire'); g.Start(0);"
                          "a = g.GetDeviceValue(0, 'Fire') + ' ' + g.GetDeviceValue('fire', 0) + ' '"
                          " + g.GetDeviceValue(1, 'Fire') + ' ' + g.GetDeviceValue('Fire', 1) + ' '"
                          " + g.GetDeviceValue('Fire') + ' ' + g.GetDeviceValue(1) + ' ' + g.GetDeviceValue(5, 'Fire');"
                          "g.SaveSettings(cfg + '.saved'); b = g.IsStarted() + ' ' + g.GetDeviceValue(1, 'Fire');");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("x0"), "0");
    // The first four calls show that index and name work in either order and that case does not
    // matter. A name alone means player 0; an index alone names no command and gives 0, as does
    // player 5.
    EXPECT_EQ(run.Global("a"), "65535 65535 65535 65535 65535 0 0");
    EXPECT_EQ(run.Global("b"), "1 65535") << "SaveSettings stops and starts again";
    // The saved file is read back by a separate configuration, and the count shows that the
    // settings without commands or players were written too.
    GameInputConfig saved;
    EXPECT_EQ(saved.LoadFromFile((s.path + ".saved").c_str()), 1);
    EXPECT_EQ(saved.GetSettingCount(), 3);
}

TEST(GameInputClass, AttachWindowRestarts)
{
    GameInputScript s;
    WriteConfig();
    // Two distinct values that are not null, used here as handles to compare.
    void* first = reinterpret_cast<void*>(0x10);
    void* second = reinterpret_cast<void*>(0x20);
    struct Case {
        const char* start;
        int32_t expectedIndex;
    } cases[] = {{"g.Start('Second');", 1}, {"g.Start(2);", 2}};
    for (const Case& c : cases) {
        ScriptRun run = s.Run(c.start);
        ASSERT_EQ(run.code, 0) << run.message;
        // The interpretor owns the object, so the pointer is good only while `run` lives.
        auto* g = static_cast<CIGameInput*>(run.interpretor->FirstObjectOfClass(CLASS_GameInput));
        ASSERT_NE(g, nullptr);
        g->GetManager()->StartSettingByIndex(0);  // restarts go by what Start remembered
        g->AttachWindow(first);
        EXPECT_EQ(g->GetManager()->GetWindow(), first);
        // The manager was moved to index 0 behind the object's back, yet attaching returns to the
        // setting last given to Start, by name in one row and by index in the other.
        EXPECT_EQ(g->GetManager()->GetCurrentSettingIndex(), c.expectedIndex) << c.start;
        g->Stop();
        // After Stop a new window is stored but does not start anything again.
        g->AttachWindow(second);
        EXPECT_EQ(g->GetAttachedWindow(), second);
        EXPECT_FALSE(g->GetManager()->IsStarted());
    }
}
