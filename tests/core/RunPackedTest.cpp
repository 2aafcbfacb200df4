// Packed applications run end to end: container, compilation, run, error box and exit code.
#include "core/Program.h"
#include "core/RunProgram.h"
#include "tests/core/ScriptRun.h"
#include "tools/pack/ContainerWriter.h"
#include "tools/pack/FolderInput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The hello example with its main source replaced by the script.
std::string PackScript(const char* script, const char* file)
{
    std::string root = PLAYER_TEST_DATA;
    root.erase(root.rfind("/tests/data"));
    Pack::AppModel app = Pack::ReadAppFolder(root + "/examples/hello");
    for (Pack::SectionModel& section : app.sections)
        for (Pack::BankModel& bank : section.banks)
            if (bank.head.type == ContainerFormat::kBankSources && script) {
                std::string text(script);
                bank.elements[0]->data.assign(text.begin(), text.end());
            }
    std::string path = testing::TempDir() + file;
    Pack::WriteFileBytes(path, Pack::WriteContainer(app));
    return path;
}

struct PackedCase {
    const char* name;
    const char* script;  // null: the example as it stands
    int exitCode;
    const char* box;     // the error box, "" for none
};

const PackedCase PackedCases[] = {
    {"hello example", nullptr, 0, ""},
    {"computes and ends", "Function F(n) { Return n * 2; }\nx = F(21);\nif (x != 42) y = 1 / 0;", 0, ""},
    {"error box", "a = 1;\nb = Nope();", 42, "Hello - Main|Erreur #42 ligne 2."},
    {"string bank", "g = Program.LoadString(\"Greeting\");\nif (g != \"Bonjour\") x = 1 / 0;", 0, ""},
    {"missing string", "g = Program.LoadString(\"Nothing\");", 79, "Hello - Main|Erreur #79 ligne 1."},
    // The events-enabled flag is the one state that survives a restart, so the second run
    // can tell itself from the first; its error is shown by the restart and kept as exit code.
    {"restart", "if (Program.EventsEnabled()) { Program.DisableEvents(); Program.Restart(); }\nx = 1 / 0;",
     111, "Hello - Main|Erreur #111 ligne 2."},
    {"restart with OnError",
     "Function E(c) { }\nProgram.OnError = E;\nif (Program.EventsEnabled()) { Program.DisableEvents(); Program.Restart(); }\nx = 1 / 0;",
     111, "Hello - Main|Erreur #111 ligne 4."},
    {"ended by Program.End", "x = 1;\nProgram.End();\ny = 1 / 0;", 0, ""},
};

TEST(RunPacked, ApplicationsRunEndToEnd)
{
    for (const PackedCase& c : PackedCases) {
        FakePlatform platform;
        SetHostPlatform(&platform);
        RegisterProgramClass();
        std::string path = PackScript(c.script, "packed.app");
        int code = RunInterpreter(nullptr, "", path.c_str());
        EXPECT_EQ(code, c.exitCode) << c.name;
        std::string box = platform.log.empty() ? "" : platform.log.front();
        EXPECT_EQ(box, c.box) << c.name;
        EXPECT_LE(platform.log.size(), 1u) << c.name;
        std::remove(path.c_str());
        SetHostPlatform(nullptr);
    }
}

TEST(RunPacked, NoContainerEndsSilentlyWithOne)
{
    FakePlatform platform;
    SetHostPlatform(&platform);
    std::string path = testing::TempDir() + "not-an-app.bin";
    Pack::WriteFileBytes(path, Pack::Bytes{'x', 'y', 'z'});
    EXPECT_EQ(RunInterpreter(nullptr, "", path.c_str()), 1);
    EXPECT_TRUE(platform.log.empty());
    std::remove(path.c_str());
    SetHostPlatform(nullptr);
}

}  // namespace
