// Packed applications run end to end: container, compilation, run, error box and exit code.
#include "core/InterpretorServices.h"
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
    // The example as it stands compiles, links and loads its string; the core library alone
    // has no Window maker, so it stops where the window is made (the player runs it whole).
    {"hello example", nullptr, 16, "Hello - Main|Erreur #16 ligne 3."},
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

// The services of the other libraries, counted: what the interpreter makes, resets and frees.
struct ServiceCounts {
    static inline int devicesMade = 0, deviceResets = 0, devicesDeleted = 0;
    static inline int filtersMade = 0, filtersDeleted = 0;
    static inline int fontsMade = 0, fontsDeleted = 0;
    static inline bool noDevice = false, noFilters = false;
    static void Clear()
    {
        devicesMade = deviceResets = devicesDeleted = filtersMade = filtersDeleted = 0;
        fontsMade = fontsDeleted = 0;
        noDevice = noFilters = false;
    }
};

class CountedDevice final : public CSoundDeviceObject {
public:
    void Delete(int flags) override
    {
        ++ServiceCounts::devicesDeleted;
        if (flags & 1)
            delete this;
    }
    void Reset(int flags) override
    {
        EXPECT_EQ(flags, 0);
        ++ServiceCounts::deviceResets;
    }
};

// Stand-ins for objects of libraries above the core: only their addresses are used.
alignas(8) char g_filters[8];
alignas(8) char g_font[8];

const InterpretorServices kCountedServices = {
    []() -> CSoundDeviceObject* {
        if (ServiceCounts::noDevice)
            return nullptr;
        ++ServiceCounts::devicesMade;
        return new CountedDevice;
    },
    nullptr, nullptr, nullptr, nullptr,
    []() -> CImageFltManager* {
        if (ServiceCounts::noFilters)
            return nullptr;
        ++ServiceCounts::filtersMade;
        return reinterpret_cast<CImageFltManager*>(g_filters);
    },
    [](CImageFltManager*) { ++ServiceCounts::filtersDeleted; },
    nullptr, nullptr, nullptr, nullptr,
    [](CInterpretor*) {
        ++ServiceCounts::fontsMade;
        return reinterpret_cast<CIFontContainer*>(g_font);
    },
    [](CIFontContainer*) { ++ServiceCounts::fontsDeleted; },
    nullptr,
};

TEST(RunPacked, ServicesAreMadeResetAndFreedWithTheRun)
{
    FakePlatform platform;
    SetHostPlatform(&platform);
    SetInterpretorServices(&kCountedServices);
    RegisterProgramClass();
    std::string path = PackScript(
        "if (Program.EventsEnabled()) { Program.DisableEvents(); Program.Restart(); }", "services.app");

    ServiceCounts::Clear();
    EXPECT_EQ(RunInterpreter(nullptr, "", path.c_str()), 0);
    EXPECT_EQ(ServiceCounts::devicesMade, 1);
    EXPECT_EQ(ServiceCounts::deviceResets, 2);  // the first run and the restarted one
    EXPECT_EQ(ServiceCounts::devicesDeleted, 1);
    EXPECT_EQ(ServiceCounts::filtersMade, 1);
    EXPECT_EQ(ServiceCounts::filtersDeleted, 1);
    EXPECT_EQ(ServiceCounts::fontsMade, 2);
    EXPECT_EQ(ServiceCounts::fontsDeleted, 2);

    // Without a sound device the program still runs.
    ServiceCounts::Clear();
    ServiceCounts::noDevice = true;
    EXPECT_EQ(RunInterpreter(nullptr, "", path.c_str()), 0);
    EXPECT_EQ(ServiceCounts::deviceResets, 0);

    // Without image filters it cannot start: nothing is shown, the exit code is 1.
    ServiceCounts::Clear();
    ServiceCounts::noFilters = true;
    EXPECT_EQ(RunInterpreter(nullptr, "", path.c_str()), 1);
    EXPECT_TRUE(platform.log.empty());
    EXPECT_EQ(ServiceCounts::devicesMade, ServiceCounts::devicesDeleted);

    std::remove(path.c_str());
    SetInterpretorServices(nullptr);
    SetHostPlatform(nullptr);
}

}  // namespace
// Calls from one section's code into another's and back, and within one section many times
// over: each look-up of a string finds the string of the section whose code is running.
TEST(RunPacked, CallsRunInTheSectionOfTheirFunction)
{
    std::string root = PLAYER_TEST_DATA;
    root.erase(root.rfind("/tests/data"));
    Pack::AppModel app = Pack::ReadAppFolder(root + "/examples/hello");
    Pack::SectionModel two = app.sections.at(0);
    two.header.name = "Two";
    auto setText = [](Pack::BankModel& bank, const std::string& text) { bank.elements.at(0)->data.assign(text.begin(), text.end()); };
    for (Pack::BankModel& bank : two.banks)
        setText(bank, bank.head.type == ContainerFormat::kBankSources
                          ? "Function G(n) { if (n > 0) Return G(n - 1); Return Program.LoadString('Greeting') + F(); }\n"
                          : "Hallo");
    app.sections.push_back(two);
    for (Pack::BankModel& bank : app.sections[0].banks)
        if (bank.head.type == ContainerFormat::kBankSources)
            setText(bank, "Function F() { Return Program.LoadString('Greeting'); }\n"
                          "r = '';\nfor (i = 0; i < 3; i++) r = r + G(i) + F() + Program.LoadString('Greeting') + '/';\n"
                          "if (r != 'HalloBonjourBonjourBonjour/HalloBonjourBonjourBonjour/HalloBonjourBonjourBonjour/') x = 1 / 0;");
    FakePlatform platform;
    SetHostPlatform(&platform);
    RegisterProgramClass();
    std::string path = testing::TempDir() + "sections.app";
    Pack::WriteFileBytes(path, Pack::WriteContainer(app));
    EXPECT_EQ(RunInterpreter(nullptr, "", path.c_str()), 0) << (platform.log.empty() ? "" : platform.log.front());
    std::remove(path.c_str());
    SetHostPlatform(nullptr);
}
