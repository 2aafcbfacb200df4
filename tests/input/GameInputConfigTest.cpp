// The configuration model on fake devices: control values, device hand-out and command
// values.
#include "input/GameInputConfig.h"
#include "tests/input/FakeDevices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Follows input through the configuration model: a raw device reading becomes a control value, a
// started setting hands devices to its players by preference, and a command value is formed from
// the bindings of a player. Most tests load a tab-indented text through Manager, start a setting,
// and then press buttons or move axes by changing the fake device states. A setting cannot start
// without a window, so this handle only has to be something other than null.
void* const TestWindow = reinterpret_cast<void*>(0x1234);

// A manager on the fake devices with a text loaded.
struct Manager {
    // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
    // allow.
    explicit Manager(FakeInputBackend& backend, const std::string& text) : backend(backend)
    {
        EXPECT_EQ(config.Init(nullptr, TestWindow), 1);
        EXPECT_EQ(config.LoadFromMemory(text.data(), uint32_t(text.size())), 1);
    }
    FakeInputBackend& backend;
    GameInputConfig config;
};

// The name has to be in the control table, since the row found is used directly as an index. The
// reference is to the table's own row.
const ControlNameRecord& Row(const char* name)
{
    int32_t kind, row;
    FindControlName(name, &kind, &row);
    return *GetControlNameRow(row);
}

} // namespace

TEST(GameInputValue, AxisScalingAndDeadZone)
{
    // The numbers follow integer arithmetic. In the first row the centre is 65535 / 2 = 32767 and
    // the scale 131070 / 65535 = 2, so (16000 - 32767) * 2 = -33534, which counts for JOY_LEFT and
    // is 0 for JOY_RIGHT. In the third, 131070 / 2000 is cut to 65, and 500 * 65 = 32500. Readings
    // at or beyond an end give 65535 for the matching direction, and a width of zero or less gives
    // 0.
    struct Case {
        const char* what;
        const char* control;  // a row that reads axis 0 or rotation 0
        // The threshold itself is outside the dead zone: 1999 against 2000 gives 0, while 2000
        // passes unchanged.
        int32_t min, max, value, threshold;
        uint32_t expected;
    } cases[] = {
        {"negative direction, range 65535", "JOY_LEFT", 0, 65535, 16000, 2000, 33534},
        {"positive direction of the same", "JOY_RIGHT", 0, 65535, 16000, 2000, 0},
        {"131070 / 2000 first", "JOY_LEFT", -1000, 1000, -500, 0, 32500},
        {"wide range divides", "JOY_RIGHT", 0, 200000, 199999, 0, 99999},
        {"at the maximum", "JOY_RIGHT", 0, 200000, 200000, 0, 65535},
        {"within the dead zone", "JOY_LEFT", -65535, 65535, -1999, 2000, 0},
        {"within the dead zone, other way", "JOY_RIGHT", -65535, 65535, 1999, 2000, 0},
        {"at the threshold", "JOY_RIGHT", -65535, 65535, 2000, 2000, 2000},
        {"full deflection", "JOY_LEFT", -65535, 65535, -65535, 2000, 65535},
        {"full deflection, other direction", "JOY_RIGHT", -65535, 65535, -65535, 2000, 0},
        {"beyond the minimum", "JOY_LEFT", -100, 100, -500, 0, 65535},
        {"zero width", "JOY_LEFT", 0, 0, 5, 0, 0},
        {"negative width", "JOY_LEFT", 100, -100, 150, 0, 0},
        {"rotation, range 131070", "JOY_ROT_X_POS", -65535, 65535, 1000, 0, 1000},
        {"rotation wider than 131070", "JOY_ROT_X_POS", 0, 200000, 199999, 0, 0},
        {"rotation, negative", "JOY_ROT_X_NEG", -65535, 65535, -30000, 0, 30000},
    };
    for (const Case& c : cases) {
        FakeDeviceState state;
        // Axis and rotation get the same numbers, so a row needs no field saying which of the two
        // its control reads.
        state.axisMin[0] = state.rotationMin[0] = c.min;
        state.axisMax[0] = state.rotationMax[0] = c.max;
        state.axes[0] = state.rotations[0] = c.value;
        state.threshold = c.threshold;
        FakeInputDevice device(0, &state);
        EXPECT_EQ(ReadControlValue(device, Row(c.control)), c.expected) << c.what;
    }
}

TEST(GameInputValue, ButtonsPointsOfViewAndPolling)
{
    FakeDeviceState state;
    FakeInputDevice device(0, &state);
    // Control names count from 1 and the state arrays from 0: JOY_POV2 reads povs[1] and
    // JOY_BUTTON128 reads buttons[127].
    state.povs[1] = 65535;
    state.buttons[127] = true;
    state.polled = true;
    EXPECT_EQ(ReadControlValue(device, Row("JOY_POV2")), 65535u);
    EXPECT_EQ(ReadControlValue(device, Row("JOY_BUTTON128")), 65535u);
    EXPECT_EQ(ReadControlValue(device, Row("JOY_BUTTON1")), 0u);
    // A polled device is polled once for each value read, and three have been read so far.
    EXPECT_EQ(state.polls, 3);
    // Changed on a copy, because Row returns a const reference into the shared table. A control
    // class that is not known reads as 0.
    ControlNameRecord odd = Row("JOY_BUTTON1");
    odd.controlClass = 7;
    EXPECT_EQ(ReadControlValue(device, odd), 0u);
}

TEST(GameInputConfig, DevicesByPreference)
{
    FakeInputBackend backend;
    backend.Add(RegistryKindKeyboard);
    backend.Add(RegistryKindMouse);
    backend.Add(RegistryKindJoystick);
    // A joystick or mouse goes to one player, whereas the keyboard can be shared. In S player 0
    // takes the joystick and player 1 moves on to the keyboard; in K both stay on the keyboard and
    // never reach the mouse.
    Manager m(backend, "S\n\tPreferredDevices=Joystick;Keyboard;Mouse\n\tPlayer 1\n\tPlayer 2\n"
                       "K\n\tPreferredDevices=Keyboard;Mouse\n\tPlayer 1\n\tPlayer 2\n"
                       "M\n\tPreferredDevices=Mouse;Joystick;Keyboard\n\tPlayer 1\n\tPlayer 2\n\tPlayer 3\n");
    struct Case {
        const char* setting;
        std::vector<int32_t> kinds;  // per player
    } cases[] = {
        {"S", {ModelKindJoystick, ModelKindKeyboard}},
        {"k", {ModelKindKeyboard, ModelKindKeyboard}},
        {"M", {ModelKindMouse, ModelKindJoystick, ModelKindKeyboard}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m.config.StartSettingByName(c.setting)) << c.setting;
        GameInputSetting* s = m.config.GetCurrentSetting();
        ASSERT_EQ(s->GetPlayerCount(), int32_t(c.kinds.size()));
        for (size_t p = 0; p < c.kinds.size(); ++p)
            EXPECT_EQ(s->GetPlayer(int32_t(p))->GetDeviceKind(), c.kinds[p]) << c.setting << " player " << p;
        if (c.kinds[0] == ModelKindKeyboard) {
            EXPECT_EQ(s->GetPlayer(0)->GetHandle(), s->GetPlayer(1)->GetHandle()) << "one shared keyboard";
        }
        // Starting with a joystick sets its range override to 65535. The "k" row hands out no
        // joystick, so the value stays 0.
        EXPECT_EQ(backend.State(2).overrideMax, c.setting[0] == 'k' ? 0 : 65535);
        m.config.Stop();
        EXPECT_FALSE(backend.State(0).open || backend.State(1).open || backend.State(2).open) << c.setting;
        EXPECT_EQ(s->GetPlayer(0)->GetDeviceKind(), ModelKindNone);
        // Reset by hand so that the next row sees only what its own start writes.
        backend.State(2).overrideMax = 0;
    }
}

TEST(GameInputConfig, FailedOpenFallsToTheNextPreference)
{
    FakeInputBackend backend;
    backend.Add(RegistryKindKeyboard);
    backend.Add(RegistryKindJoystick).openFails = true;
    backend.Add(RegistryKindJoystick);
    // There is no PreferredDevices line, so the default order applies, which tries a joystick
    // before the keyboard.
    Manager m(backend, "S\n\tPlayer 1\n\tPlayer 2\n");
    ASSERT_TRUE(m.config.StartSettingByIndex(0));
    // Only the first free joystick is tried: player 0 falls back to the keyboard and player 1
    // tries the failing joystick again.
    EXPECT_EQ(m.config.GetCurrentSetting()->GetPlayer(0)->GetDeviceKind(), ModelKindKeyboard);
    EXPECT_EQ(m.config.GetCurrentSetting()->GetPlayer(1)->GetDeviceKind(), ModelKindKeyboard);
    // The counter includes failed attempts: one for each player on the first joystick, and none on
    // the second.
    EXPECT_EQ(backend.State(1).opens, 2);
    EXPECT_EQ(backend.State(2).opens, 0);
}

TEST(GameInputConfig, StartNeedsAWindowAndASetting)
{
    FakeInputBackend backend;
    backend.Add(RegistryKindKeyboard);
    GameInputConfig config;
    // Init accepts a missing window; it is starting a setting that needs one, both by index and by
    // name.
    ASSERT_EQ(config.Init(nullptr, nullptr), 1);
    config.AddSetting("One");
    EXPECT_EQ(config.StartSettingByIndex(0), 0);
    EXPECT_EQ(config.StartSettingByName("One"), 0);
    EXPECT_EQ(config.GetCurrentSettingIndex(), -1);
    EXPECT_EQ(config.SetWindow(TestWindow), 1);
    // With one setting, 1 is the first index past the end.
    EXPECT_EQ(config.StartSettingByIndex(1), 0);
    EXPECT_EQ(config.StartSettingByIndex(-1), 0);
    EXPECT_EQ(config.StartSettingByName("one"), 1);
    EXPECT_TRUE(config.IsStarted());
    // A null window is refused, and the one already set stays in use.
    EXPECT_EQ(config.SetWindow(nullptr), 0);
    EXPECT_EQ(config.GetWindow(), TestWindow);
}

TEST(GameInputConfig, CommandValues)
{
    FakeInputBackend backend;
    FakeDeviceState& keys = backend.Add(RegistryKindKeyboard);
    FakeDeviceState& stick = backend.Add(RegistryKindJoystick);
    // Fire has two bindings: a "+" pair that needs both controls, and JOY_BUTTON2 by itself. In T
    // the name Up appears twice and one line names no known control, and the text must still load.
    Manager m(backend, "S\n\tPlayer 1\n\t\tFire\n\t\t\tJoystick\n\t\t\t\tJOY_BUTTON1 + KEY_VK_SHIFT\n"
                       "\t\t\t\tJOY_BUTTON2\n\t\tLeft\n\t\t\tJoystick\n\t\t\t\tJOY_LEFT\n"
                       "T\n\tPreferredDevices=Keyboard\n\tPlayer 1\n\tPlayer 2\n\t\tUp\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_UP\n\t\t\t\tKEY_VK_W\n"
                       "\t\t\t\tNOT_A_KEY\n\t\tUp\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_X\n");
    ASSERT_TRUE(m.config.StartSettingByIndex(0));
    // Player 0 has the joystick; its "+" binding opens the keyboard only when first read.
    EXPECT_FALSE(keys.open);
    auto fire = [&] { return m.config.GetCommandValue(0, "fire"); };
    EXPECT_EQ(fire(), 0u);
    stick.buttons[0] = true;
    // Half of the pair is not enough: the joystick button is down, but Shift is not.
    EXPECT_EQ(fire(), 0u);
    EXPECT_TRUE(keys.open);
    // 0x10 is the index at which KEY_VK_SHIFT is read.
    keys.buttons[0x10] = true;
    EXPECT_EQ(fire(), 65535u);
    stick.buttons[0] = false;
    EXPECT_EQ(fire(), 0u);
    stick.buttons[1] = true;
    EXPECT_EQ(fire(), 65535u) << "the second binding";
    stick.axes[0] = -32768;
    // The scale is 1 here, so an axis at -32768 gives 32768 in its negative direction.
    EXPECT_EQ(m.config.GetCommandValue(0, "LEFT"), 32768u);
    // Both players of T share the keyboard; either key of a command bound twice.
    m.config.Stop();
    // Stopping also closes the keyboard, which no player held and which was opened only for the
    // "+" binding.
    EXPECT_FALSE(keys.open || stick.open);
    ASSERT_TRUE(m.config.StartSettingByName("T"));
    EXPECT_FALSE(stick.open);
    keys.buttons[0x10] = false;
    EXPECT_EQ(m.config.GetCommandValue(1, "Up"), 0u);
    keys.buttons['W'] = true;
    EXPECT_EQ(m.config.GetCommandValue(1, "Up"), 65535u);
    keys.buttons['W'] = false;
    keys.buttons['X'] = true;
    EXPECT_EQ(m.config.GetCommandValue(1, "Up"), 65535u) << "filed under the first command of the name";
    // Keys stay down so that the zeros below come from the lookup: a player out of range, a
    // command that does not exist, an empty name, and player 0, who has no Up.
    keys.buttons['W'] = true;
    struct Case {
        int32_t player;
        const char* command;
    } zero[] = {{2, "Up"}, {-1, "Up"}, {1, "Down"}, {1, ""}, {0, "Up"}};
    for (const Case& c : zero)
        EXPECT_EQ(m.config.GetCommandValue(c.player, c.command), 0u) << c.player << " " << c.command;
    m.config.Stop();
    EXPECT_EQ(m.config.GetCommandValue(1, "Up"), 0u);
    // Asking after Stop gives 0 although the keys are still down, and must not open the device
    // again.
    EXPECT_FALSE(keys.open);
}

TEST(GameInputConfig, BindingsAndCommandsEdited)
{
    GameInputConfig config;
    GameInputSetting* setting = config.AddSetting("S");
    auto player = std::make_unique<GameInputPlayer>(setting);
    // Moving the unique_ptr into the setting hands over ownership but not the object's address, so
    // `p` stays usable.
    GameInputPlayer* p = player.get();
    EXPECT_EQ(setting->AddPlayer(std::move(player)), 0);
    GameInputBinding* a = p->AddKeyboardBinding("Jump", 21, 180);
    p->AddMouseBinding("Jump", 7, 156);
    p->AddJoystickBinding("Duck", 23, 22);
    int32_t index;
    // Bindings are kept in one list per device kind, so the mouse binding of the same command does
    // not count here.
    EXPECT_EQ(p->FindCommand("Jump", &index)->bindings[ListOfKind(ModelKindKeyboard)].size(), 1u);
    EXPECT_EQ(index, 0);
    // FindCommand matches case exactly, unlike GetCommandValue. A miss gives an entry with an
    // empty name and index -1 instead of null.
    EXPECT_TRUE(p->FindCommand("jump", &index)->name.IsEmpty());
    EXPECT_EQ(index, -1);
    GameInputControl* c = a->AddControl(5, "KEY_VK_SHIFT", ModelKindKeyboard, 164);
    EXPECT_EQ(a->GetControls().size(), 1u);
    a->RemoveControl(c);
    EXPECT_TRUE(a->GetControls().empty());
    // Removing a command also takes its bindings out of the player's lists for each kind, so
    // Duck's joystick binding is all that remains.
    p->RemoveCommand("Jump");
    EXPECT_EQ(p->GetCommands().size(), 1u);
    EXPECT_TRUE(p->GetBindings(ModelKindKeyboard).empty());
    EXPECT_TRUE(p->GetBindings(ModelKindMouse).empty());
    EXPECT_EQ(p->GetBindings(ModelKindJoystick).size(), 1u);
    int32_t kinds[] = {1, 1, 1, 1};
    setting->SetPreferredDevices(kinds, 2);
    EXPECT_EQ(setting->GetPreferredDevices()[2], ModelKindMouse);
    EXPECT_EQ(setting->GetPreferredDevices()[0], ModelKindMouse);
    // Passes all four entries of the array; the call only has to return.
    setting->SetPreferredDevices(kinds, 4);
}
