// Error message texts and the command-line splitter.
#include "core/CommandLine.h"
#include "core/ErrorMessage.h"
#include "tests/core/ScriptRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A line of -1 means no line. With a system text the full stop moves behind the line number.
// Without a known text the whole code is printed as a signed number, so 0x80000007 gives
// -2147483641.
TEST(ErrorMessage, Texts)
{
    FakePlatform platform;  // knows the text of Windows error 5 only
    SetHostPlatform(&platform);
    struct Case {
        int32_t code;
        int32_t line;
        const char* expected;
    } cases[] = {
        {42, 5, "Erreur #42 ligne 5."},
        {19, -1, "Erreur #19."},
        {static_cast<int32_t>(0x80000005u), -1, "Access is denied."},
        {static_cast<int32_t>(0x80000005u), 3, "Access is denied ligne 3."},
        {static_cast<int32_t>(0x80000007u), -1, "Erreur #-2147483641."},
    };
    for (const Case& c : cases) {
        char buffer[256];
        FormatErrorMessage(buffer, sizeof buffer, c.code, c.line);
        EXPECT_STREQ(buffer, c.expected) << c.code;
    }
    char small[8];
    // Seven characters would fit, but the seventh is the space before "#42", and it is not kept.
    // The result is the stored length.
    EXPECT_EQ(FormatErrorMessage(small, sizeof small, 42, -1), 6);
    EXPECT_STREQ(small, "Erreur");
    SetHostPlatform(nullptr);
}

// Only spaces separate arguments, and a tab stays inside one. Either kind of quote groups words
// and is removed, and an unclosed quote runs to the end.
TEST(CommandLine, Split)
{
    struct Case {
        const char* line;
        int count;
        int index;
        const char* argument;
    } cases[] = {
        {"", 0, 0, ""},
        {"a \"b c\" 'd'", 3, 1, "b c"},
        {"a \"b c\" 'd'", 3, 2, "d"},
        {"a\tb c", 2, 0, "a\tb"},
        {"one two", 2, 5, ""},
        {"  x  ", 1, 0, "x"},
        {"\"open quote", 1, 0, "open quote"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountCommandLineArguments(c.line), c.count) << c.line;
        char buffer[256];
        SplitCommandLine(buffer, sizeof buffer, c.line, c.index);
        EXPECT_STREQ(buffer, c.argument) << c.line;
    }
    EXPECT_EQ(CountCommandLineArguments(nullptr), 0);
}

}  // namespace
