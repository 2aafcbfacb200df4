// The Program class: restarts, the recorded error and the members that need a run.
#include "core/ClassRegistry.h"
#include "core/AppRunner.h"
#include "core/Program.h"
#include "tests/core/ScriptRun.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramClass, EndInsideAMemberCallEndsEvenWithOnError)
{
    // Both globals must stay unset: x shows that nothing after End runs, hit that the handler is
    // not called for it. The exit code of 0 shows that ending is not reported as an error.
    ScriptRun run = RunScript("Function E(code) { hit = 1; } Program.OnError = E; Program.End(); x = 1;");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.Global("x"), "<none>");
    EXPECT_EQ(run.Global("hit"), "<none>");
}

TEST(ProgramClass, ScreenSaverHostFlags)
{
    // The settings flag wins when both flags are set, and a host window that covers the screen
    // turns the control panel answer off.
    struct Case {
        bool settings, window, hostCoversScreen;
        const char* expected;  // setup dialog, control panel
    } cases[] = {
        {false, false, false, "00"}, {true, false, false, "10"}, {false, true, false, "01"},
        {true, true, false, "10"},   {false, true, true, "00"},
    };
    // Only a non-null address is needed for the host window, so a local int stands in for one.
    int hostWindow = 0;
    for (const Case& c : cases) {
        CAppRunner runner("");
        runner.m_screenSaverSettings = c.settings;
        runner.m_screenSaverWindow = c.window;
        runner.m_hostWindow = &hostWindow;
        FakePlatform platform;
        platform.screenSized = c.hostCoversScreen;
        // The leading empty text makes + join the two answers: 1 and 0 give "10" instead of the
        // sum 1.
        ScriptRun run = RunScript(
            "r = \"\" + Program.IsScreenSaverSetupDialog() + Program.IsScreenSaverControlPanel();",
            "", &platform, {}, &runner);
        EXPECT_EQ(run.Global("r"), c.expected) << c.settings << c.window << c.hostCoversScreen;
        // The platform lives for one pass of the loop, so the global pointer is cleared before it
        // is destroyed.
        SetHostPlatform(nullptr);
    }
}

TEST(ProgramClass, TypeTests)
{
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"Program.IsArray(a)", "1"},      {"Program.IsString(\"x\")", "1"},
        {"Program.IsNumber(2.5)", "1"},   {"Program.IsInteger(2.5)", "0"},
        {"Program.IsFloat(2.5)", "1"},    {"Program.IsFunction(F)", "1"},
        {"Program.IsObject(0)", "0"},
        {"Program.GetArrayDimensionCount(m)", "2"},
        {"Program.IsDebug()", "0"},       {"Program.IsRelease()", "1"},
        {"Program.GetApplicationDirectory()", "C:\\app\\"},
        {"Program.IsModPlugInstalled()", "0"},
    };
    for (const Case& c : cases) {
        // Each expression runs in a fresh script where F is a function, a has one dimension and m
        // has two.
        ScriptRun run = RunScript(std::string("Function F() { } a[0] = 1; m[1,1] = 1; r = ") +
                                  c.expression + ";");
        EXPECT_EQ(run.code, 0) << c.expression << ": " << run.message;
        EXPECT_EQ(run.Global("r"), c.expected) << c.expression;
    }
}

TEST(ProgramClass, ArrayQueryErrors)
{
    // The size query without a dimension fails with 21 on the two-dimensional m, while passing 1
    // for the one-dimensional a fails with 45.
    struct Case {
        const char* script;
        int32_t code;
    } cases[] = {
        {"x = 1; r = Program.GetArrayDimensionCount(x);", 46},
        {"m[1,1] = 1; r = Program.GetArrayDimensionSize(m);", 21},
        {"a[1] = 1; r = Program.GetArrayDimensionSize(a, 1);", 45},
        {"x = 1; Program.FillArray(x, 2);", 14},
        {"Program.SetFlush(0);", 14},
        {"g = Program.GetDefaultGameInput();", 91},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunScript(c.script).code, c.code) << c.script;
}

TEST(ProgramClass, FillArray)
{
    // Assigning a[3] makes elements 0 to 3, so a complete fill sums to 4 * 7 = 28.
    ScriptRun run = RunScript("a[3] = 0; Program.FillArray(a, 7); r = a[0] + a[1] + a[2] + a[3];");
    EXPECT_EQ(run.Global("r"), "28") << run.message;
}

}  // namespace

namespace {

TEST(Framework, TemporaryBuffersAndArgumentDefaults)
{
    ScriptRun run = RunScript("");
    CInterpretor& in = *run.interpretor;
    // One holder more than the 256 buffers allowed at once; zeroed, so that the refused one can be
    // checked for null.
    void* holders[257] = {};
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(in.AllocTempBuffer(16, &holders[i]), i + 1);
    // Starts at 0 so that a call that does not throw fails the check below.
    int32_t code = 0;
    try {
        in.AllocTempBuffer(16, &holders[256]);
    } catch (CIError* error) {
        // The error is thrown as a pointer to a heap object, so whoever catches it must delete it.
        code = error->GetCode();
        delete error;
    }
    EXPECT_EQ(code, 44);
    EXPECT_EQ(holders[256], nullptr);
    in.FreeTempBuffers();
    // No arguments at the current level: every reader gives its default.
    EXPECT_EQ(in.GetArgInt(0), INT32_MIN);
    // The double and float readers have different default values, so code that tests for a missing
    // argument must use the one of its reader.
    EXPECT_EQ(in.GetArgDouble(0), -9999999999.0);
    EXPECT_EQ(in.GetArgFloat(0), -99999.0f);
    EXPECT_EQ(in.GetArgString(0), in.DefaultString());
    EXPECT_TRUE(in.IsArgDefault(3));
}

}  // namespace
