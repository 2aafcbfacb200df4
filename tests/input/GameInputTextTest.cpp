// The configuration text: reading, the writer byte for byte, and the round trip.
#include "input/GameInputConfig.h"
#include "core/MemoryOutputStream.h"
#include "tests/core/ScratchFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Passes the exact byte count, so the reader has to stop by length and not at a terminator. The
// result is handed back unchecked because one caller expects a load to fail.
int32_t Load(GameInputConfig& config, const std::string& text)
{
    return config.LoadFromMemory(text.data(), uint32_t(text.size()));
}

// Checks that the writer reports success, then copies just the bytes up to Tell(), so the result
// can be compared byte for byte, CR LF included. The buffer has to outlive the stream that writes
// into it.
std::string Written(const GameInputConfig& config)
{
    std::vector<char> buffer(1 << 20);
    MemoryOutputStream out;
    out.SetBuffer(buffer.data(), uint32_t(buffer.size()));
    EXPECT_EQ(config.WriteText(out), 1);
    return std::string(buffer.data(), out.Tell());
}

// The model as one line of text per setting, to compare two models. An empty player entry is
// shown as "-" when asked; the writer gives it as a player without commands.
std::string Describe(const GameInputConfig& config, bool showEmpty = false)
{
    std::string d;
    for (int32_t s = 0; s < config.GetSettingCount(); ++s) {
        const GameInputSetting* setting = config.GetSetting(s);
        d += "S[" + std::string(setting->GetName().c_str()) + "]";
        // Each digit is one device kind in order of preference: 1 is the mouse, 2 the joystick, 3
        // the keyboard. A setting without a device line shows 231.
        for (int i = 0; i < 3; ++i)
            d += std::to_string(setting->GetPreferredDevices()[i]);
        for (int32_t p = 0; p < setting->GetPlayerCount(); ++p) {
            const GameInputPlayer* player = setting->GetPlayer(p);
            d += " P" + std::to_string(p + 1) + (player || !showEmpty ? "" : "-");
            if (!player)
                continue;
            for (const auto& c : player->GetCommands()) {
                d += " C[" + std::string(c->name.c_str()) + "]";
                for (int list = 0; list < ModelKindLists; ++list)
                    for (const GameInputBinding* b : c->bindings[list]) {
                        // A binding is shown as kind:row, and each further control as +row(name).
                        // KEY_VK_SHIFT + KEY_VK_W thus becomes 3:164+230(KEY_VK_W), and a name
                        // missing from the table shows row -1.
                        d += " " + std::to_string(b->GetKind()) + ":" + std::to_string(b->GetRow());
                        for (const auto& f : b->GetControls())
                            d += "+" + std::to_string(f->row) + "(" + f->name.c_str() + ")";
                    }
            }
        }
        d += "\n";
    }
    return d;
}

// Mixes what the reader tolerates: LF line ends, lower-case names, spaces around the plus, a gap
// at player 2 and a device list with one entry.
const char Example[] =
    "Flight\n"
    "\tPreferredDevices=Joystick;Keyboard;Mouse\n"
    "\tPlayer 1\n"
    "\t\tUp\n"
    "\t\t\tMouse\n"
    "\t\t\t\tMOUSE_TOP\n"
    "\t\t\tJoystick\n"
    "\t\t\t\tJOY_TOP\n"
    "\t\t\tKeyboard\n"
    "\t\t\t\tkey_vk_up\n"
    "\t\t\t\tKEY_VK_SHIFT + key_vk_w\n"
    "\tPlayer 3\n"
    "\t\tFire\n"
    "\t\t\tKeyboard\n"
    "\t\t\t\tKEY_VK_SPACE\n"
    "Second\n"
    "\tPreferredDevices=Mouse\n";

} // namespace

TEST(GameInputText, WriterByteForByte)
{
    GameInputConfig config;
    ASSERT_EQ(Load(config, Example), 1);
    // The writer normalises the input. The first control takes the table's spelling (KEY_VK_UP),
    // while a further one keeps its own (key_vk_w). Each command gets its three device headings
    // even when they are empty, the gap becomes a bare Player 2, and the short device list is
    // filled from the default order: 231 with its first place set to 1 gives 131.
    const std::string expected =
        "Flight\r\n"
        "\tPreferredDevices=Joystick;Keyboard;Mouse\r\n"
        "\tPlayer 1\r\n"
        "\t\tUp\r\n"
        "\t\t\tMouse\r\n"
        "\t\t\t\tMOUSE_TOP\r\n"
        "\t\t\tJoystick\r\n"
        "\t\t\t\tJOY_TOP\r\n"
        "\t\t\tKeyboard\r\n"
        "\t\t\t\tKEY_VK_UP\r\n"
        "\t\t\t\tKEY_VK_SHIFT+key_vk_w\r\n"
        "\tPlayer 2\r\n"
        "\tPlayer 3\r\n"
        "\t\tFire\r\n"
        "\t\t\tMouse\r\n"
        "\t\t\tJoystick\r\n"
        "\t\t\tKeyboard\r\n"
        "\t\t\t\tKEY_VK_SPACE\r\n"
        "Second\r\n"
        "\tPreferredDevices=Mouse;Keyboard;Mouse\r\n";
    std::string text = Written(config);
    EXPECT_EQ(text, expected);
    GameInputConfig again;
    ASSERT_EQ(Load(again, text), 1);
    EXPECT_EQ(Written(again), text);
    // Compared without showEmpty, because the gap at player 2 is a null entry in the first model
    // but comes back from the written text as a player without commands.
    EXPECT_EQ(Describe(again), Describe(config));
    GameInputConfig empty;
    EXPECT_EQ(Written(empty), "");
}

TEST(GameInputText, ReadingRules)
{
    struct Case {
        const char* what;
        std::string text;
        // A failed load keeps what came before the bad line: with Nonsense at depth 1 under B,
        // settings A and B stay and C is not read.
        int32_t result;
        // Expected Describe text with null players marked. For the device list, Speech takes no
        // place, so Speech;Mouse gives 131. Duplicates do take one, so
        // Mouse;Mouse;Keyboard;Joystick gives 113 and the fourth name is dropped.
        const char* model;
    } cases[] = {
        {"empty text", "", 1, ""},
        {"line ends", "A\r\n\tPlayer 1\n\r\t\tC\r\r\nB\r", 1, "S[A]231 P1 C[C]\nS[B]231\n"},
        {"five TABs ignored", "A\n\tPlayer 1\n\t\tC\n\t\t\tKeyboard\n\t\t\t\t\tKEY_VK_A\n", 1, "S[A]231 P1 C[C]\n"},
        {"Player 3 alone", "A\n\tPlayer 3\n", 1, "S[A]231 P1- P2- P3\n"},
        {"player replaced", "A\n\tPlayer 1\n\t\tX\n\tplayer  1 \n\t\tY\n", 1, "S[A]231 P1 C[Y]\n"},
        {"speech then mouse", "A\n\tPreferredDevices = Speech;Mouse\n", 1, "S[A]131\n"},
        {"four kinds", "A\n\tPreferredDevices=Mouse;Mouse;Keyboard;Joystick\n", 1, "S[A]113\n"},
        {"spaced plus", "A\n\tPlayer 1\n\t\tC\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_SHIFT + KEY_VK_W\n", 1,
         "S[A]231 P1 C[C] 3:164+230(KEY_VK_W)\n"},
        {"bad depth-1 line", "A\n\tPlayer 1\nB\n\tNonsense\nC\n", 0, "S[A]231 P1\nS[B]231\n"},
        {"depth 1 before a setting", "\tNonsense\nA\n", 1, "S[A]231\n"},
        {"command before a player", "A\n\t\tC\n\tPlayer 1\n", 1, "S[A]231 P1\n"},
        {"binding before its command", "A\n\tPlayer 1\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_A\n", 1,
         "S[A]231 P1 C[] 3:208\n"},
        {"section kept across players",
         "A\n\tPlayer 1\n\t\tC\n\t\t\tkeyboardish\n\t\t\t\tKEY_VK_A\n\tPlayer 2\n\t\t\t\tKEY_VK_B\n", 1,
         "S[A]231 P1 C[C] 3:208 P2 C[C] 3:209\n"},
        {"other section stores nothing", "A\n\tPlayer 1\n\t\tC\n\t\t\tSpeech\n\t\t\t\tKEY_VK_A\n", 1,
         "S[A]231 P1 C[C]\n"},
        {"unknown names stay", "A\n\tPlayer 1\n\t\tC\n\t\t\tMouse\n\t\t\t\tNOPE+ALSO_NOPE\n", 1,
         "S[A]231 P1 C[C] 1:-1+-1(ALSO_NOPE)\n"},
        {"Player 0 drops its lines", "A\n\tPlayer 0\n\t\tC\n\tPlayer 1\n", 1, "S[A]231 P1\n"},
        {"Player 2000000000", "A\n\tPlayer 2000000000\n\t\tC\n", 1, "S[A]231\n"},
        {"Player 99999999999999999999", "A\n\tPlayer 99999999999999999999\n", 1, "S[A]231\n"},
        {"speech phrase", "A\n\tPlayer 1\n\t\tC\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_A+SPEECH_BEGIN[fire now]SPEECH_END\n", 1,
         "S[A]231 P1 C[C] 3:208+-1(fire now)\n"},
        {"bare speech marker", "A\n\tPlayer 1\n\t\tC\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_A+SPEECH_BEGIN[\n", 1,
         "S[A]231 P1 C[C] 3:208+-1()\n"},
        {"short speech name", "A\n\tPlayer 1\n\t\tC\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_A+SPEECH_BEGIN[ab\n", 1,
         "S[A]231 P1 C[C] 3:208+-1(ab)\n"},
    };
    for (const Case& c : cases) {
        // A new configuration per case keeps one text's settings out of the next comparison.
        GameInputConfig config;
        EXPECT_EQ(Load(config, c.text), c.result) << c.what;
        EXPECT_EQ(Describe(config, true), c.model) << c.what;
    }
}

TEST(GameInputText, LongLinesAndHighPlayerNumbers)
{
    GameInputConfig players;
    // Number 1024 is accepted and creates the 1023 entries before it as well, whereas the
    // 2000000000 in ReadingRules adds no player at all.
    ASSERT_EQ(Load(players, "A\n\tPlayer 1024\n"), 1);
    EXPECT_EQ(players.GetSetting(0)->GetPlayerCount(), 1024);
    // A name this long must come through uncut, and the line after it must still be read at its
    // own depth; otherwise the player count below would not be 1.
    std::string name(2000, 'n');
    GameInputConfig config;
    ASSERT_EQ(Load(config, name + "\n\tPlayer 1\n"), 1);
    ASSERT_EQ(config.GetSettingCount(), 1);
    EXPECT_EQ(config.GetSetting(0)->GetName().GetLength(), 2000u);
    EXPECT_EQ(config.GetSetting(0)->GetPlayerCount(), 1);
}

TEST(GameInputText, RoundTripKeepsWhatWasRead)
{
    // The plus inside a phrase must not split it into two controls, and a name missing from the
    // table must survive both as text and in its place before the next control.
    const std::string text =
        "A\n\tPlayer 1\n\t\tC\n\t\t\tKeyboard\n"
        "\t\t\t\tSPEECH_BEGIN[go left]SPEECH_END+SPEECH_BEGIN[and + right]SPEECH_END\n"
        "\t\t\t\tnot_in_table+key_vk_a\n"
        "\t\t\t\tSPEECH_BEGIN[key_vk_b]SPEECH_END\n";
    GameInputConfig first;
    ASSERT_EQ(Load(first, text), 1);
    std::string written = Written(first);
    EXPECT_NE(written.find("\t\t\t\tSPEECH_BEGIN[go left]SPEECH_END+SPEECH_BEGIN[and + right]SPEECH_END\r\n"),
              std::string::npos) << written;
    EXPECT_NE(written.find("\t\t\t\tnot_in_table+key_vk_a\r\n"), std::string::npos) << written;
    // A phrase standing first whose words match a table name is taken as that control, so it comes
    // back in the table's spelling without the speech markers.
    EXPECT_NE(written.find("\t\t\t\tKEY_VK_B\r\n"), std::string::npos) << written;
    GameInputConfig second;
    ASSERT_EQ(Load(second, written), 1);
    EXPECT_EQ(Describe(second), Describe(first));
    EXPECT_EQ(Written(second), written);
}

// Lone CRs before a trailing separator end a control's text: they go, as the reader drops
// them before the writer's CR LF anyway; a control of CRs alone is no control.
TEST(GameInputText, ControlTextsEndWithoutTheirCarriageReturns)
{
    // The first line ends in CRs around a TAB, the second does the same at the end of the text
    // without any LF. Both must yield the bare name, or the second load would differ from the
    // first.
    const std::string text = "A\n\tPlayer 1\n\t\tC\n\t\t\tKeyboard\n"
                             "\t\t\t\tunknown\r\r\t\r\n"
                             "\t\t\t\tkey_vk_a+odd\r\r\r\t\r\t\r";
    GameInputConfig first;
    ASSERT_EQ(Load(first, text), 1);
    const std::string written = Written(first);
    EXPECT_NE(written.find("\t\t\t\tunknown\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\t\t\t\tKEY_VK_A+odd\r\n"), std::string::npos) << written;
    GameInputConfig second;
    ASSERT_EQ(Load(second, written), 1);
    EXPECT_EQ(Describe(second), Describe(first));
    EXPECT_EQ(Written(second), written);
}

TEST(GameInputText, Files)
{
    GameInputConfig config;
    ASSERT_EQ(Load(config, Example), 1);
    std::string path = ScratchPath("config.txt");
    EXPECT_EQ(config.SaveToFile(path.c_str()), 1);
    GameInputConfig loaded;
    EXPECT_EQ(loaded.LoadFromFile(path.c_str()), 1);
    EXPECT_EQ(Describe(loaded), Describe(config));
    // A file that cannot be opened leaves the configuration as it was.
    EXPECT_EQ(loaded.LoadFromFile(ScratchPath("missing.txt").c_str()), 0);
    // Both settings of the example must still be there: a failed open may not clear the model
    // first.
    EXPECT_EQ(loaded.GetSettingCount(), 2);
    // Saving into a folder that does not exist reports 0; the folders are not created on the way.
    EXPECT_EQ(config.SaveToFile(ScratchPath("no/such/folder.txt").c_str()), 0);
}
