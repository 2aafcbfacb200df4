// The PointArray class: construction, storing, inserting, setting and deleting points, and its
// errors.
#include "tests/core/ScriptRun.h"
#include "ui/CIPointArray.h"

#include <gtest/gtest.h>

namespace {

// One script and its outcome, used by both tables. The text must match exactly, so a script that
// fails unexpectedly shows as "error N" against the points it should have left.
struct Case {
    const char* script;    // statements that leave x
    const char* expected;  // x as text, or "error N"
};

// The points of p as "x y z; x y z" after the case's script.
const char* kDump =
    " x = \"\"; for (i = 0; i < p.GetNPoints(); i++) { if (i) x = x + \";\";"
    " for (j = 0; j < d; j++) x = x + \" \" + p.GetCoord(i, j); }";

// The script must leave the array in p and the number of coordinates per point in d, because the
// dump loops over both. The dump sets x itself and puts a space before each coordinate, hence the
// leading space in " 1 2; 3 4"; an empty array gives an empty text.
std::string WithDump(const char* script) { return std::string(script) + kDump; }

} // namespace

// The first constructor argument is the number of coordinates per point, 3 when absent, and the
// rest fill points. An insert or set just past the last point appends, a set with more points than
// remain overwrites and then grows the array, and DeletePoint without an index empties it. In the
// growth case points 0 to 99 lose the first, then 97 times the one at index 1, which leaves 1 and
// 99.
TEST(PointArray, StoresInsertsSetsAndDeletesPoints)
{
    RegisterPointArrayClass();
    const Case cases[] = {
        {"p = New PointArray(); d = 3;", ""},
        {"p = New PointArray(); d = 3; p.AddPoint(1, 2, 3, 4, 5, 6);", " 1 2 3; 4 5 6"},
        {"p = New PointArray(2, 1, 2, 3, 4); d = 2;", " 1 2; 3 4"},
        {"p = New PointArray(1); d = 1; p.AddPoint(1.5); p.AddPoint(-2);", " 1.5; -2"},
        {"p = New PointArray(2, 1, 2); d = 2; p.InsertPoint(1, 7, 8);", " 1 2; 7 8"},
        {"p = New PointArray(2, 1, 2, 3, 4); d = 2; p.InsertPoint(0, 7, 8, 9, 10);",
         " 7 8; 9 10; 1 2; 3 4"},
        {"p = New PointArray(2, 1, 2, 3, 4); d = 2; p.InsertPoint(1, 7, 8);", " 1 2; 7 8; 3 4"},
        {"p = New PointArray(2, 1, 2, 3, 4); d = 2; p.SetPoint(1, 7, 8, 9, 10);",
         " 1 2; 7 8; 9 10"},
        {"p = New PointArray(2, 1, 2); d = 2; p.SetPoint(1, 7, 8);", " 1 2; 7 8"},
        {"p = New PointArray(2, 1, 2, 3, 4); d = 2; p.SetPoint(0, 5, 6);", " 5 6; 3 4"},
        {"p = New PointArray(2, 1, 2, 3, 4, 5, 6); d = 2; p.DeletePoint(0);", " 3 4; 5 6"},
        {"p = New PointArray(2, 1, 2, 3, 4); d = 2; p.DeletePoint(1);", " 1 2"},
        {"p = New PointArray(2, 1, 2, 3, 4); d = 2; p.DeletePoint(); p.AddPoint(9, 9);", " 9 9"},
        // Growth one point at a time keeps every point.
        {"p = New PointArray(2); d = 2; for (i = 0; i < 100; i++) p.AddPoint(i, -i);"
         " p.DeletePoint(0); for (i = 0; i < 97; i++) p.DeletePoint(1);",
         " 1 -1; 99 -99"},
    };
    for (const Case& c : cases) {
        ScriptRun run = RunScript(WithDump(c.script).c_str());
        const std::string actual = run.code ? "error " + std::to_string(run.code) : run.Global("x");
        EXPECT_EQ(actual, c.expected) << c.script;
    }
}

// Code 115 answers a dimension below 1 or an index outside the array, 56 a list of values that is
// empty or does not divide into whole points, such as 4 values at 3 per point, and 19 a value left
// out between commas.
TEST(PointArray, Errors)
{
    RegisterPointArrayClass();
    const Case cases[] = {
        {"p = New PointArray(0);", "error 115"},
        {"p = New PointArray(-2);", "error 115"},
        {"p = New PointArray(2, 1, 2, 3);", "error 56"},
        {"p = New PointArray(); p.AddPoint(1, 2, 3, 4);", "error 56"},
        {"p = New PointArray(); p.InsertPoint(0);", "error 56"},
        {"p = New PointArray(); p.SetPoint(0);", "error 56"},
        {"p = New PointArray(2); p.InsertPoint(1, 1, 2);", "error 115"},
        {"p = New PointArray(2); p.InsertPoint(-1, 1, 2);", "error 115"},
        {"p = New PointArray(2); p.SetPoint(1, 1, 2);", "error 115"},
        {"p = New PointArray(2); p.DeletePoint(0);", "error 115"},
        {"p = New PointArray(2, 1, 2); p.GetCoord(0, 2);", "error 115"},
        {"p = New PointArray(2, 1, 2); p.GetCoord(1, 0);", "error 115"},
        {"p = New PointArray(2, 1, 2); p.GetCoord(0, -1);", "error 115"},
        {"p = New PointArray(2); p.AddPoint(1, , 3, 4);", "error 19"},
    };
    for (const Case& c : cases) {
        ScriptRun run = RunScript(c.script);
        EXPECT_EQ(run.code ? "error " + std::to_string(run.code) : run.Global("x"), c.expected)
            << c.script;
    }
}

TEST(PointArray, AFailedStoreKeepsThePointsBeforeIt)
{
    RegisterPointArrayClass();
    // The empty handler lets the script go on past the failing AddPoint. That call stores 3 4 as a
    // whole point before it meets the missing value, so two points remain and coordinate 0 of
    // point 1 is 3.
    ScriptRun run = RunScript("p = New PointArray(2, 1, 2); Function E(code) { } Program.OnError = E;"
                              " p.AddPoint(3, 4, , 6);"
                              " x = p.GetNPoints() + \",\" + p.GetCoord(1, 0);");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.Global("x"), "2,3");
}
