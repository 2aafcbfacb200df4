// The Display class over a fake driver registry and a fake cursor: interface choice, the
// catalogue members and their index checks, the cursor members and the polygon batch.
#include "system/CIDisplay.h"
#include "system/MouseCursor.h"
#include "tests/core/FakeRenderApi.h"
#include "tests/system/SystemScript.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A cursor with a position and a display count, as Windows keeps them.
class FakeCursor final : public IMouseCursor {
public:
    // The start position matters: a script that moves just x must still read 20 for y.
    int32_t x = 10;
    int32_t y = 20;
    int count = 0;
    bool GetPos(int32_t* outX, int32_t* outY) override
    {
        *outX = x;
        *outY = y;
        return true;
    }
    void SetPos(int32_t newX, int32_t newY) override
    {
        x = newX;
        y = newY;
    }
    // Returns the count after the change, like the ShowCursor function of Windows. The cursor
    // counts as visible from 0 upwards.
    int Show(bool show) override { return show ? ++count : --count; }
};

// Two catalogue display drivers of three devices each (the second the default); device v has
// v + 1 modes.
void FillCatalogue(int index)
{
    // The catalogue is static and outlives a test. Without the clear, a second fill would append
    // and the scripts would count four displays instead of two.
    FakeRenderApi::catalogue[index].clear();
    for (int d = 0; d < 2; ++d) {
        // The 1 makes the second device the default, which is why GetDisplayDriver() is expected
        // to answer 1.
        FakeRenderApi::DisplayDriver display{"display " + std::to_string(d), {}, 1, false};
        for (int v = 0; v < 3; ++v) {
            // The name joins both indexes, so "device 12" is device 2 of display 1. The flag is
            // false for v = 2, the one that must report no windowed mode.
            FakeRenderApi::Device device{"device " + std::to_string(d) + std::to_string(v), v != 2, {}};
            // Mode m is 640 * (m + 1) by 480 * (m + 1) at 8 << m bits: mode 1 is 1280 x 960 at 16
            // bits, mode 2 is 1920 x 1440 at 32.
            for (int m = 0; m <= v; ++m)
                device.modes.push_back({640 * (m + 1), 480 * (m + 1), 8 << m});
            display.devices.push_back(device);
        }
        FakeRenderApi::catalogue[index].push_back(display);
    }
}

// Installs the fake registry and cursor around each test. Scripts use the words the other way
// round from the catalogue: their "display device" index picks a DisplayDriver, and their "display
// driver" index picks a Device inside it.
class DisplayClass : public testing::Test {
protected:
    FakeCursor cursor;
    IMouseCursor* previous = nullptr;

    void SetUp() override
    {
        RegisterDisplayClass();
        SetRenderApiRegistry(FakeRenderApi::Table());
        // With neither Direct3D nor OpenGL available, the software interface is the one a script
        // starts with.
        FakeRenderApi::Set(false, false);
        FillCatalogue(DISPLAY_Software);
        // The former cursor is kept so that TearDown can put it back.
        previous = SetMouseCursor(&cursor);
    }
    void TearDown() override
    {
        // The fake cursor is a member of the fixture and dies with it, so the global pointer must
        // be restored first.
        SetMouseCursor(previous);
        SetRenderApiRegistry(nullptr);
    }
};

// Direct3D is preferred to OpenGL, and OpenGL to software. The comparison runs inside the script,
// so the test does not depend on the constants' numeric values.
TEST_F(DisplayClass, DefaultInterfaceByAvailability)
{
    struct Case {
        bool d3d, gl;
        const char* constant;
    } cases[] = {{true, true, "DIRECT3D"}, {false, true, "OPENGL"}, {false, false, "SOFTWARE"}};
    for (const Case& c : cases) {
        FakeRenderApi::Set(c.d3d, c.gl);
        ScriptRun run = RunSystemScript(std::string("x = Display.GetDisplayInterface() == Display.") +
                                        c.constant + ";");
        EXPECT_EQ(run.Global("x"), "1") << c.constant;
    }
}

// Choosing the unavailable OpenGL raises no script error and keeps Direct3D. The later switch to
// software passes driver 2 explicitly, which differs from the default 1, so d proves that the
// argument was used.
TEST_F(DisplayClass, AnUnavailableInterfaceLeavesThePreviousOne)
{
    FakeRenderApi::Set(true, false);
    ScriptRun run = RunSystemScript(
        "Display.SetDisplayInterface(Display.OPENGL); x = Display.GetDisplayInterface() == Display.DIRECT3D;"
        "Display.SetDisplayInterface(Display.SOFTWARE, 0, 2);"
        "y = Display.GetDisplayInterface() == Display.SOFTWARE; d = Display.GetDisplayDriver();");
    EXPECT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("x"), "1");
    EXPECT_EQ(run.Global("y"), "1");
    EXPECT_EQ(run.Global("d"), "2");
}

TEST_F(DisplayClass, MembersAndTheirArgumentRules)
{
    FakeRenderApi::Set(false, false);
    FillCatalogue(DISPLAY_Software);
    // An unknown interface gives error 108, and an index outside the catalogue gives 88. OPENGL is
    // a valid interface with no devices here: its count is 0, and even the omitted device index
    // fails with 88. GetScreenModeCount() without arguments expects 1, the mode count of driver 0,
    // although the current driver is 1. EndPolygonChange refuses 2 and -1 with error 14.
    const ExpressionCase cases[] = {
        {"Display.IsDisplayInterfaceAvailable(Display.SOFTWARE)", "1"},
        {"Display.IsDisplayInterfaceAvailable(Display.DIRECT3D)", "0"},
        {"Display.IsDisplayInterfaceAvailable()", "error 108"},
        {"Display.IsDisplayInterfaceAvailable(Display.OPENGL + 1)", "error 108"},
        {"Display.IsDisplayInterfaceAvailable(Display.SOFTWARE - 1)", "error 108"},
        {"Display.IsDisplayInterfaceAvailable(3)", "error 108"},
        {"Display.GetDisplayDeviceCount(7)", "error 108"},
        {"Display.GetDisplayInterfaceName()", "DIB"},
        {"Display.GetDisplayInterfaceName(Display.OPENGL)", ""},
        {"Display.GetDisplayDeviceCount(Display.OPENGL)", "0"},
        {"Display.GetDisplayDeviceCount()", "2"},
        {"Display.GetDisplayDriverCount()", "3"},
        {"Display.GetDisplayDeviceName(Display.SOFTWARE, 1)", "display 1"},
        {"Display.GetDisplayDeviceName(Display.SOFTWARE, Display.GetDisplayDeviceCount())", "error 88"},
        {"Display.GetDisplayDeviceName(Display.SOFTWARE, -1)", "error 88"},
        {"Display.GetDisplayDeviceName(Display.OPENGL)", "error 88"},
        {"Display.GetDisplayDriverName(Display.SOFTWARE, 1, 2)", "device 12"},
        {"Display.GetDisplayDriverName(Display.SOFTWARE, 1, 3)", "error 88"},
        {"Display.IsWindowedModeSupported(Display.SOFTWARE, 1, 2)", "0"},
        {"Display.IsWindowedModeSupported(Display.SOFTWARE, 1, 1)", "1"},
        {"Display.GetScreenModeCount()", "1"},
        {"Display.GetScreenModeCount(Display.SOFTWARE, 0, 2)", "3"},
        {"Display.GetScreenModeWidth(Display.SOFTWARE, 0, 2, 2)", "1920"},
        {"Display.GetScreenModeHeight(Display.SOFTWARE, 0, 2, 1)", "960"},
        {"Display.GetScreenModeDepth(Display.SOFTWARE, 0, 2, 1)", "16"},
        {"Display.GetScreenModeDepth(Display.SOFTWARE, 0, 2, 3)", "error 88"},
        {"Display.GetScreenModeDepth(Display.SOFTWARE, 0, 0, -1)", "error 88"},
        {"Display.GetDisplayDevice()", "0"},
        {"Display.GetDisplayDriver()", "1"},
        {"Display.EndPolygonChange(2)", "error 14"},
        {"Display.BeginPolygonChange(); Display.EndPolygonChange(-1)", "error 14"},
    };
    CheckExpressions(cases);
}

// An omitted coordinate keeps its value: the first move leaves y at 20, the second leaves x at 50,
// and z packs both as 50 * 1000 + 70.
TEST_F(DisplayClass, TheCursorIsShownHiddenAndMoved)
{
    ScriptRun run = RunSystemScript(
        "Display.HideMouseCursor(); Display.HideMouseCursor(); Display.ShowMouseCursor();"
        "Display.SetScreenMousePos(50); x = Display.GetScreenXMouse(); y = Display.GetScreenYMouse();"
        "Display.SetScreenMousePos(, 70); z = Display.GetScreenXMouse() * 1000 + Display.GetScreenYMouse();");
    EXPECT_EQ(run.code, 0) << run.message;
    // Two hides and a show, at one step each, would end at -1. The bound requires ShowMouseCursor
    // to make the cursor visible however often it was hidden.
    EXPECT_GE(cursor.count, 0);
    EXPECT_EQ(run.Global("x"), "50");
    EXPECT_EQ(run.Global("y"), "20");
    EXPECT_EQ(run.Global("z"), "50070");
}

// An omitted flag enables the sync, and any non-zero value is stored as 1, as the 5 shows.
TEST_F(DisplayClass, VerticalSyncFollowsItsFlag)
{
    const char* cases[][2] = {{"Display.EnableVBSync();", "1"}, {"Display.EnableVBSync(0);", "0"},
                              {"Display.EnableVBSync(5);", "1"}};
    for (const auto& c : cases) {
        ScriptRun run = RunSystemScript(c[0]);
        EXPECT_EQ(std::to_string(run.interpretor->IsVerticalSync()), c[1]) << c[0];
    }
}

// An object whose updates the test logs.
class LoggedObject : public CPolygonUpdateTarget {
public:
    // Keeps the caller's pointer, so the string must outlive the object. An entry is the object's
    // letter and a code: b for bounds, r with its argument for a rebuild, u for the engine update.
    LoggedObject(std::string* log, char name) : m_log(log), m_name(name) {}
    void UpdateBounds() override { *m_log += std::string(1, m_name) + "b "; }
    void Rebuild(int full) override { *m_log += std::string(1, m_name) + "r" + std::to_string(full) + " "; }
    void UpdateFromEngine() override { *m_log += std::string(1, m_name) + "u "; }

private:
    std::string* m_log;
    char m_name;
};

// Object a is queued with its first flag set and b with its second. The logs show that the first
// asks for UpdateBounds and the second for Rebuild, while UpdateFromEngine runs for both. Argument
// 0 suppresses b's rebuild, 1 forces one for a as well, and no argument follows the queued flags.
TEST_F(DisplayClass, EndPolygonChangeAppliesTheQueueAtTheOutermostLevel)
{
    struct Case {
        const char* script;
        const char* log;
    } cases[] = {
        {"Display.EndPolygonChange(0);", "ab au bu "},
        {"Display.EndPolygonChange(1);", "ab ar1 au br1 bu "},
        {"Display.EndPolygonChange();", "ab au br1 bu "},
        {"Display.BeginPolygonChange(); Display.EndPolygonChange(1);", ""},
    };
    for (const Case& c : cases) {
        std::string log;
        // The queue holds pointers to these objects. They are declared before run, so they are
        // destroyed after it, which matters in the last case, where both records stay queued.
        LoggedObject a(&log, 'a');
        LoggedObject b(&log, 'b');
        uint32_t left = 99;
        ScriptRun run = RunScript(
            c.script, "", nullptr,
            [&](CInterpretor& in) {
                // Opens the outer level before the script runs, so a lone EndPolygonChange closes
                // the outermost level, while a Begin and End pair closes just an inner one.
                in.ChangePolygonBatch(true);
                in.QueuePolygonUpdate(&a, true, false);
                in.QueuePolygonUpdate(&b, false, true);
            });
        ASSERT_EQ(run.code, 0) << run.message;
        left = run.interpretor->GetPolygonUpdateCount();
        EXPECT_EQ(log, c.log) << c.script;
        // Applied records are removed; a closed inner level leaves the queue as it was.
        EXPECT_EQ(left, *c.log ? 0u : 2u) << c.script;
        // An empty log stands for the case whose outer level is still open.
        EXPECT_EQ(run.interpretor->IsPolygonBatchOpen(), !*c.log) << c.script;
    }
}

}  // namespace
