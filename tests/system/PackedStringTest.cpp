// New of a String loads its text from the string bank of a packed application.
#include "core/RunProgram.h"
#include "system/CIString.h"
#include "tests/system/SystemScript.h"
#include "tools/pack/ContainerWriter.h"
#include "tools/pack/FolderInput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

// Runs small scripts as packed applications. The example folder is read into a model, its source
// bank gets the script text, the model is written to a temporary file and the interpreter runs
// that file. A script checks its own results and divides by zero when one is wrong, so the exit
// code tells the outcome.
TEST(String, NewLoadsFromTheStringBank)
{
    const struct {
        const char* script;
        int exitCode;
    } cases[] = {
        {"s = New String(\"Greeting\");\nif (s != \"Bonjour\" || s.Length() != 7) x = 1 / 0;", 0},
        {"s = New String(0);\nif (s != \"Bonjour\") x = 1 / 0;", 0},
        {"s = New String(\"Greeting\", 1);\nif (s != \"\") x = 1 / 0;", 0},
        {"s = New String(\"Nothing\");", 79},
        {"s = New String(5);", 79},
    };
    std::string root = PLAYER_TEST_DATA;
    // Cuts the path at its last "/tests/data" to reach the folder that holds examples; a path
    // without that part makes erase throw.
    root.erase(root.rfind("/tests/data"));
    for (const auto& c : cases) {
        Pack::AppModel app = Pack::ReadAppFolder(root + "/examples/hello");
        for (Pack::SectionModel& section : app.sections)
            for (Pack::BankModel& bank : section.banks)
                if (bank.head.type == ContainerFormat::kBankSources)
                    bank.elements[0]->data.assign(c.script, c.script + std::strlen(c.script));
        std::string path = testing::TempDir() + "system-string.app";
        Pack::WriteFileBytes(path, Pack::WriteContainer(app));
        FakePlatform platform;
        SetHostPlatform(&platform);
        RegisterStringClass();
        EXPECT_EQ(RunInterpreter(nullptr, "", path.c_str()), c.exitCode) << c.script;
        // The platform is a local of this pass, so the host must drop it before the pass ends.
        SetHostPlatform(nullptr);
        std::remove(path.c_str());
    }
}
