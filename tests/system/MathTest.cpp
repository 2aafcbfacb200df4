// The Math class: snaps of the trigonometric functions, rounding, argument checks, value kinds
// kept by Abs, Max and Min, and the random generator.
#include "system/CIMath.h"
#include "tests/core/CompileFixture.h"
#include "tests/system/SystemScript.h"

#include <gtest/gtest.h>

#include <cmath>

// Covers the Math functions directly from C++ and then through scripts. The direct part checks
// exact snapping near multiples of pi/2, rounding, and a seeded generator whose draws must repeat.
// The script part checks argument errors, value kinds and access to members without the class
// name.
TEST(Math, TrigonometricSnaps)
{
    const double pi = 3.141592653589793;
    struct Case {
        const char* name;
        double (*function)(double);
        double angle;
        double expected;
    };
    // Exact equality is intended: std::sin(pi) is about 1.2e-16, so an expected 0 proves the snap.
    // Negative angles are shifted by 6.283185307178, about 1.6e-12 short of 2pi, and the expected
    // values are built with the same constant.
    const Case cases[] = {
        {"cos pi", MathCos, pi, -1},
        {"sin pi", MathSin, pi, 0},
        {"tan pi", MathTan, pi, 0},
        {"cos of a tiny angle", MathCos, 0.0000005, 1},
        {"sin of a tiny negative angle", MathSin, -0.0000009, 0},
        {"cos pi/2", MathCos, 1.5707963267948966, 0},
        {"sin 3pi/2", MathSin, 4.71238898038469, -1},
        {"cos 2pi", MathCos, 6.283185307179586, 1},
        {"sin 3pi reduced by fmod to pi, snapped", MathSin, 3 * pi, 0},
        {"cos 7 reduced by fmod", MathCos, 7, std::cos(std::fmod(7.0, 6.283185307179586))},
        {"sin -pi/2 shifted short of 2pi, not snapped", MathSin, -pi / 2,
         std::sin(6.283185307178 - pi / 2)},
        {"cos -pi shifted, not snapped", MathCos, -pi, std::cos(6.283185307178 - pi)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.function(c.angle), c.expected) << c.name;
    // The tangent at pi/2 is not snapped. The nearest double lies just beside pi/2, so the result
    // is huge but finite.
    EXPECT_GT(std::fabs(MathTan(1.5707963267948966)), 1e15);
}

TEST(Math, RoundTruncatesNegatives)
{
    const struct {
        double x;
        int32_t expected;
    } cases[] = {{2.5, 3}, {2.49, 2}, {-2.5, -2}, {-2.7, -2}, {-0.5, 0}, {0.5, 1}, {7, 7}};
    // Halves go up for positive values, but -2.7 gives -2, where rounding to the nearest would
    // give -3.
    for (const auto& c : cases)
        EXPECT_EQ(MathRound(c.x), c.expected) << c.x;
}

TEST(Math, RandomSequenceFromSeed)
{
    MathRandom a;
    MathRandom b;
    a.Seed(12345);
    b.Seed(12345);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.Next(), b.Next()) << i;

    // The first draw after seeding 1: s1 = 1, s2 = 0.
    MathRandom one;
    one.Seed(1);
    // The state advances before the draw: 1 * 40014, scaled by 4.656613e-10, is about 0.0000186.
    EXPECT_EQ(one.Next(), 40014 * 4.656613e-10);

    // A zero seed gives the same draw every time.
    MathRandom zero;
    zero.Seed(0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(zero.Next(), 2147483562 * 4.656613e-10);
}

// The limit itself is excluded: 10 gives 0 to 9, -10 gives -9 to 0, and 0 gives 0. The seed is
// fixed, so whether both extremes turn up in 2000 rounds does not vary between runs.
TEST(Math, RandomLimits)
{
    MathRandom r;
    r.Seed(987654321);
    bool sawTop = false;
    bool sawBottom = false;
    for (int i = 0; i < 2000; ++i) {
        int32_t up = r.Next(10);
        ASSERT_GE(up, 0);
        ASSERT_LE(up, 9);
        int32_t down = r.Next(-10);
        ASSERT_GE(down, -9);
        ASSERT_LE(down, 0);
        sawTop |= up == 9;
        sawBottom |= down == -9;
        ASSERT_EQ(r.Next(0), 0);
        double d = r.Next();
        ASSERT_GT(d, 0);
        ASSERT_LT(d, 1);
    }
    EXPECT_TRUE(sawTop);
    EXPECT_TRUE(sawBottom);
}

TEST(Math, ScriptMembers)
{
    // Floats are compared inside the script because their text is shortened, as Math.Pi shows. On
    // equal values Max returns the second argument and Min the first, so 2 against 2.0 gives a
    // float and an integer. The lowest integer has no positive counterpart and comes back from Abs
    // unchanged. Asin(2) gives pi/2, whereas Acos(2) is not a number.
    const ExpressionCase cases[] = {
        {"Math.Cos(Math.Pi) == -1", "1"},
        {"Math.Sin(Math.Pi) == 0", "1"},
        {"Math.Round(-2.5)", "-2"},
        {"Math.Round(2.5)", "3"},
        {"Program.IsInteger(Math.Round(2.5))", "1"},
        {"Program.IsInteger(Math.Abs(-5)) && Math.Abs(-5) == 5", "1"},
        {"Program.IsFloat(Math.Abs(\"-2.5\")) && Math.Abs(\"-2.5\") == 2.5", "1"},
        {"Math.Abs(-2147483646 - 2)", "-2147483648"},
        {"Program.IsInteger(Math.Max(3, 5)) && Math.Max(3, 5) == 5", "1"},
        {"Program.IsFloat(Math.Max(2, 2.0))", "1"},
        {"Program.IsInteger(Math.Min(2, 2.0))", "1"},
        {"Math.Max(\"7\", 5)", "7"},
        {"Math.Min(\"7\", 5)", "5"},
        {"Math.Max(1)", "error 14"},
        {"Math.Min(New Binary(), 1)", "error 14"},
        {"Math.Asin(2) == Math.Pi / 2", "1"},
        {"Math.Pow(2)", "error 14"},
        {"Math.Pow(2, 10)", "1024"},
        {"Math.GetRadian(180) == Math.Pi", "1"},
        {"Math.Abs(Math.GetDegree(Math.Pi) - 180) < 1e-9", "1"},
        {"Math.Atan2(1, -1) == 3 * Math.Pi / 4", "1"},
        {"Math.Atan2(1)", "error 14"},
        {"Math.IsFloatFinite(Math.Log(0))", "0"},
        {"Math.IsNotAFloatNumber(Math.Sqrt(-1))", "1"},
        {"Math.IsNotAFloatNumber(Math.Acos(2))", "1"},
        {"Math.IsFloatFinite()", "error 14"},
        {"Math.Floor(-1.5)", "-2"},
        {"Math.Ceil(1.2)", "2"},
        {"Math.Pi", "3.14159"},
        {"Abs(-3)", "3"},
    };
    CheckExpressions(cases);
}

TEST(Math, ScriptRandomFollowsSetRandom)
{
    // After the second SetRandom the draws must come in the same order as for a and b, since every
    // draw advances the shared state.
    ScriptRun run = RunSystemScript(
        "Math.SetRandom(42); a = Math.Random(); b = Math.Random(1000);"
        "Math.SetRandom(42); same = a == Math.Random() && b == Math.Random(1000);"
        "Var i; ok = 1; For (i = 0; i < 500; i++) { r = Math.Random(-10); If (r < -9 || r > 0) ok = 0; }");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("same"), "1");
    EXPECT_EQ(run.Global("ok"), "1");
}

// With the class's own table, its members are reached without the class name.
TEST(Math, ImplicitScopeOfTheMemberTable)
{
    RegisterMathClass();
    const char* const classes[] = {"Math"};
    // The stream holds a Math token that the source never wrote, placed before the member call.
    // The lower-case atan2 is still found, and keeps its spelling in the stream.
    const struct {
        const char* source;
        const char* expected;
    } cases[] = {
        {"Abs(1);", "#0 Math\n#1 CallMember Abs @0:0\n#2 Int 1\n#3 ) @0:5\n#4 ; @0:6\n#5 End\n"},
        {"x = atan2(1, 2);", "#0 Name x @0:0\n#1 = @0:2\n#2 Math\n#3 CallMember atan2 @0:4\n#4 Int 1\n"
                             "#5 , @0:11\n#6 Int 2\n#7 ) @0:14\n#8 ; @0:15\n#9 End\n"},
    };
    for (const auto& c : cases) {
        CompileResult r = CompileText(c.source, ClassRegistry::Builtin(), classes, 1);
        EXPECT_TRUE(r.compiled) << c.source << ": error " << r.code;
        EXPECT_EQ(r.stream, c.expected) << c.source;
    }
}
