// Assignments: the value an assignment leaves for the rest of its expression, and the
// independence of the copies it makes, for numbers and texts alike.
#include "tests/core/ScriptRun.h"

#include <gtest/gtest.h>

namespace {

struct AssignmentCase {
    const char* name;
    const char* script;  // sets r
    const char* expected;
};

const AssignmentCase AssignmentCases[] = {
    {"text result used", "r = (t = \"ab\") + \"c\" + t;", "abcab"},
    {"copies are independent", "a = \"x\"; b = a; b = b + \"y\"; a = a + \"z\"; r = a + \",\" + b;",
     "xz,xy"},
    {"text over an object", "Function P() { This.v = 1; } o = New P(); o = \"gone\"; r = o;", "gone"},
    {"text into an element and a member",
     "Function P() { This.v = 1; } o = New P(); r = (a[1] = \"m\") + (o.v = \"n\") + a[1] + o.v;",
     "mnmn"},
    {"text built in a loop", "s = \"\"; for (i = 0; i < 5; i++) s = s + i; r = s;", "01234"},
    {"compound on text", "s = \"a\"; t = (s += \"b\"); r = s + t;", "abab"},
};

TEST(Assignment, ResultsAndCopies)
{
    for (const AssignmentCase& c : AssignmentCases) {
        ScriptRun run = RunScript(c.script);
        EXPECT_EQ(run.code, 0) << c.name << ": " << run.message;
        EXPECT_EQ(run.Global("r"), c.expected) << c.name;
    }
}

}  // namespace
