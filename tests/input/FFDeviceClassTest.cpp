// The FFDevice class in scripts: made by GameInput.GetFFDevice for a player on a fake
// force-feedback joystick, or by New without a device.
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/InterpretorServices.h"
#include "input/CIFFDevice.h"
#include "input/CIGameInput.h"
#include "tests/core/ScriptRun.h"
#include "tests/core/ScratchFiles.h"
#include "tests/input/FakeDevices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class StandInWindow final : public CIBaseClassImpl {
public:
    explicit StandInWindow(CInterpretor* in) : CIBaseClassImpl(in, in->GetClassInfo(CLASS_Window), true) {}
};

const char Config[] =
    "Pad\n\tPreferredDevices=Joystick;Keyboard\n\tPlayer 1\n\t\tFire\n\t\t\tJoystick\n\t\t\t\tJOY_BUTTON1\n"
    "\tPlayer 2\n\t\tFire\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_A\n";
const char Effect[] = "[GeneralValues]\nEffectName=Wave\nDuration=1000\n";

// Runs a script that starts with g = New GameInput(w, cfg), g.Start(0), f = g.GetFFDevice()
// and e = the effect file's path, on a keyboard and a force-feedback joystick.
struct FFDeviceScript {
    FakeInputBackend backend;
    InterpretorServices services = {};
    std::string config = WriteScratchFile("ff.txt", std::vector<uint8_t>(Config, Config + sizeof Config - 1));
    std::string effect = WriteScratchFile("ff.ini", std::vector<uint8_t>(Effect, Effect + sizeof Effect - 1));

    FFDeviceScript()
    {
        backend.Add(RegistryKindKeyboard);
        FakeDeviceState& pad = backend.Add(RegistryKindJoystick, "Fake Wheel");
        pad.forceFeedback = true;
        pad.diType = 0x0104;
        services.windowHandleOf = [](CIBaseClassImpl* window) -> void* { return window; };
        SetInterpretorServices(&services);
        RegisterGameInputClass();
        RegisterFFDeviceClass();
        RegisterClassMakerOf<StandInWindow>(CLASS_Window);
    }
    ~FFDeviceScript()
    {
        SetInterpretorServices(nullptr);
        RegisterClassMaker(CLASS_Window, nullptr);
    }
    FakeEffectBackend& Effects() { return backend.State(1).effectBackend; }
    ScriptRun Run(const std::string& text)
    {
        return RunScript("cfg = '" + config + "'; e = '" + effect + "'; w = New Window();"
                         "g = New GameInput(w, cfg); g.Start(0); f = g.GetFFDevice();" + text);
    }
};

TEST(FFDeviceClass, Members)
{
    struct Case {
        const char* script;  // sets x
        const char* expected;
        std::vector<std::string> log;  // the effect calls the script made
    } cases[] = {
        {"x = g.HasFFSupport() + ' ' + g.HasFFSupport(1) + ' ' + g.GetFFDevice(1);", "1 0 0", {}},
        {"x = f.GetDeviceType() + ' ' + f.GetDeviceName() + '|' + f.GetDeviceProductName() + ' ' + f.GetAxisCount()"
         " + ' ' + f.GetButtonCount();", "3 Fake Wheel|product of Fake Wheel 3 12", {}},
        {"x = f.GetEffectType(2) + ' ' + f.GetEffectName(2) + ' ' + f.GetEffectType(-1) + '[' + f.GetEffectName(-1)"
         " + '] ' + f.GetEffectType(9) + '[' + f.GetEffectName(9) + '] ' + f.GetEffectType();", "6 Wave 0[] 0[] 3", {}},
        {"x = f.CreateEffectFromFile() + ' ' + f.CreateEffectFromFile(e) + ' ' + f.CreateEffectFromFile(e + 'x');",
         "-1 0 -1", {}},
        {"f.CreateEffectFromFile(e); f.StartEffect(-1); f.DownloadEffect(-1); f.UnloadEffect(-1); f.StartEffect(0);"
         "f.StartEffect(0, 4); f.StartEffect(0, -1, 0); f.StartEffect(5); f.DownloadEffect(); f.UnloadEffect(0);"
         "f.StopEffect(); f.StopEffect(-1); x = 1;",
         "1", {"Start 0 1 0", "Start 0 4 0", "Start 0 -1 0", "Download 0", "Unload 0", "Stop 0"}},
        {"f.ContinueAllEffect(); f.PauseAllEffect(); f.ResetAllEffect(); f.StopAllEffect(); x = 1;", "1",
         {"Command 8", "Command 4", "Command 1", "Command 2"}},
        {"x = '' + FFDevice.INPUTKEYBOARDTYPE_APPLENOTEBOOK + FFDevice.INPUTKEYBOARDTYPE_PCXT"
         " + FFDevice.INPUTKEYBOARDTYPE_J3100 + FFDevice.INPUTJOYSTICKTYPE_HEADTRACKER + FFDevice.EFFECT_TYPE_PERIODIC"
         " + FFDevice.INPUTTYPE_JOYSTICK + FFDevice.INPUTMOUSETYPE_TRACKBALL + f.EFFECT_TYPE_INVALID;",
         "071876350", {}},
        // Each call makes a new object; Stop destroys them and the variables refer to nothing.
        {"h = g.GetFFDevice(); g.Stop(); x = (f == 0) + ' ' + (h == 0);", "1 1", {}},
        {"Delete f; g.Stop(); x = g.IsStarted();", "0", {}},
        // Saving stops the manager: the object keeps working on the player's new device, whose
        // effects start again from none.
        {"f.CreateEffectFromFile(e); g.SaveSettings(cfg + '.saved'); x = f.GetEffectName(2) + ' '"
         " + f.CreateEffectFromFile(e); f.StartEffect(0);", "Wave 0", {"Stop 0", "Unload 0", "Release 0",
                                                                        "Start 1 1 0"}},
        // Made by New: no device, no owner.
        {"k = New FFDevice(); k.StartEffect(0); x = k.GetDeviceType() + ' ' + k.GetAxisCount() + ' '"
         " + k.CreateEffectFromFile(e) + ' ' + k.GetEffectType(0) + '[' + k.GetDeviceName() + ']' + k.RunControlPanel();"
         "Delete k;", "0 0 -1 0[]0", {}},
    };
    for (const Case& c : cases) {
        FFDeviceScript s;
        ScriptRun run = s.Run(c.script);
        std::string actual = run.code ? "error " + std::to_string(run.code) : run.Global("x");
        EXPECT_EQ(actual, c.expected) << c.script << " " << run.message;
        // Before the run's end closes the devices.
        const std::vector<std::string> log = s.Effects().log;
        run.interpretor.reset();
        EXPECT_EQ(log, c.log) << c.script;
    }
}

TEST(FFDeviceClass, AnotherWindowsActivationRebindsIt)
{
    FFDeviceScript s;
    ScriptRun run = s.Run("f.CreateEffectFromFile(e);");
    ASSERT_EQ(run.code, 0) << run.message;
    auto* g = static_cast<CIGameInput*>(run.interpretor->FirstObjectOfClass(CLASS_GameInput));
    auto* f = static_cast<CIFFDevice*>(run.interpretor->FirstObjectOfClass(CLASS_FFDevice));
    ASSERT_TRUE(g && f);
    g->AttachWindow(reinterpret_cast<void*>(0x20));
    EXPECT_EQ(f->GetDevice().GetEffectKindType(2), EffectTypePeriodic);
    EXPECT_EQ(f->GetDevice().GetEffectKindCount(), 5);
    // A player that lost its joystick: the object answers as a device without features.
    s.backend.State(1).openFails = true;
    g->AttachWindow(reinterpret_cast<void*>(0x30));
    EXPECT_EQ(f->GetDevice().GetEffectKindCount(), 0);
    EXPECT_EQ(f->GetDevice().LoadEffectFile(s.effect.c_str()), -1);
}

} // namespace
