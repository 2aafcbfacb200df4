// Whole scripts: statements, scopes, calls and expressions.
#include "tests/core/ScriptRun.h"

#include <gtest/gtest.h>

namespace {

// Runs small scripts from start to end and compares what they leave behind with tables of expected
// results. Each row goes through RunScript, which returns the result, the error code, line and
// message, and the globals as text. Value rows must end with code 0 and the right text in the
// global r; error rows must fail with the given code on the given line. A new language rule is
// usually covered by adding a row, as the loops need no change.
struct ValueCase {
    const char* name;
    const char* script;  // sets r
    // Compared as text, so number formatting counts too: 1000000.0 must read 1e+006.
    const char* expected;
};

// Many rows pin rules that differ from C. Multiplication binds tighter than division, so 8 / 4 * 2
// is 8 / 8 = 1; shift binds tighter than plus, so 1 << 2 + 3 is 4 + 3 = 7; and || binds tighter
// than &&. Text minus text removes each occurrence: "banana" - "a" is "bnn". An empty text is true
// but "0abc" is false. A conditional with calls runs both of them, so n ends as 1 + 10 = 11. In
// the matrix row the sizes grow to 4 and 3 and the old element stays: 400 + 30 + 7 = 437.
const ValueCase ValueCases[] = {
    {"precedence mul", "r = 2 + 3 * 4;", "14"},
    // "o1" is the first name of identifier bucket 0: its symbol id is 0.
    {"symbol 0 as a variable", "o1 = 5; r = o1;", "5"},
    {"symbol 0 as an array", "o1[2] = 7; r = o1[2];", "7"},
    {"precedence add", "r = 2 * 3 + 4;", "10"},
    {"div looser than mul", "r = 8 / 4 * 2;", "1"},
    {"shift tighter than plus", "r = 1 << 2 + 3;", "7"},
    {"minus left assoc", "r = 10 - 2 - 3;", "5"},
    {"plus looser than minus", "r = 10 - 2 + 3;", "11"},
    {"or tighter than and", "a = 1; b = 0; c = 0; r = a || b && c;", "0"},
    {"negative division", "r = -7 / 2;", "-3"},
    {"negative remainder", "r = -7 % 2;", "-1"},
    {"number plus text", "r = 1 + \"2\";", "12"},
    {"text minus text", "r = \"banana\" - \"a\";", "bnn"},
    {"number less than text", "r = 2 < \"10\";", "0"},
    {"complement of double", "r = ~2.5;", "-3"},
    {"double text", "r = 1000000.0 + \"\";", "1e+006"},
    {"conditional", "c = 0; r = c ? 1 : 2;", "2"},
    {"parentheses", "r = (2 + 3) * 4;", "20"},
    {"postfix", "x = 5; y = x++; r = y * 10 + x;", "56"},
    {"compound", "x = 5; x += 3; x *= 2; r = x;", "16"},
    {"text truth", "r = \"0abc\" && 1;", "0"},
    {"empty text truth", "r = \"\" && 1;", "1"},
    {"if else", "x = 3; if (x > 2) r = 1; else r = 2;", "1"},
    {"else chain", "x = 0; if (x) r = 1; else if (x == 0) r = 2; else r = 3;", "2"},
    {"while", "i = 0; s = 0; while (i < 10) { s = s + i; i++; } r = s;", "45"},
    {"for", "s = 0; for (i = 0; i < 5; i++) s += i; r = s;", "10"},
    {"for continue runs step",
     "s = 0; for (i = 0; i < 6; i++) { if (i % 2) continue; s += i; } r = s;", "6"},
    {"break", "i = 0; while (1) { i++; if (i == 4) break; } r = i;", "4"},
    {"switch falls through",
     "r = \"\"; switch (2) { case 1: r = r + \"a\"; case 2: r = r + \"b\"; case 3: r = r + \"c\"; "
     "break; default: r = r + \"d\"; }",
     "bc"},
    {"switch default", "r = 0; switch (9) { case 1: r = 1; break; default: r = 7; }", "7"},
    {"function", "Function Sq(x) { Return x * x; } r = Sq(7);", "49"},
    {"recursion", "Function Fib(n) { if (n < 2) Return n; Return Fib(n - 1) + Fib(n - 2); } r = Fib(15);",
     "610"},
    {"return without value", "Function F() { Return; } r = F();", "0"},
    {"end without return", "Function F() { x = 1; } r = F();", "0"},
    {"fifteen arguments",
     "Function F(a,b,c,d,e,f,g,h,i,j,k,l,m,n,o) { Return a + o; } "
     "r = F(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15);",
     "16"},
    {"omitted argument",
     "Function F(a, b, c) { Return Program.IsDefaultValue(b) * 100 + a + c; } r = F(1,,3);", "104"},
    {"both branches called",
     "n = 0; Function F() { n = n + 1; Return 1; } Function G() { n = n + 10; Return 2; } "
     "c = 1; x = c ? F() : G(); r = n;",
     "11"},
    {"array grows", "a[5] = 1; r = Program.GetArrayDimensionSize(a);", "6"},
    {"matrix grows and keeps",
     "m[1,2] = 7; m[3,0] = 1; r = Program.GetArrayDimensionSize(m, 0) * 100 + "
     "Program.GetArrayDimensionSize(m, 1) * 10 + m[1,2];",
     "437"},
    {"array sum", "a[0] = 0; for (i = 0; i < 10; i++) a[i] = i * i; s = 0; for (i = 0; i < 10; i++) s += a[i]; r = s;",
     "285"},
    {"local scope", "Function F() { Var x = 5; Return x; } x = 1; y = F(); r = x * 10 + y;", "15"},
    {"global made in top-level while dies with it",
     "i = 0; while (i < 1) { inner = 5; i++; } r = Program.IsDefaultValue(0) + 1;", "1"},
    {"script object", "Function Point(x) { This.x = x; This.y = 2; } p = New Point(3); r = p.x + p.y;", "5"},
    {"command line count", "r = Program.GetNArguments();", "3"},
    {"command line argument", "r = Program.GetArgument(1);", "b c"},
    {"missing argument", "r = Program.GetArgument(5);", ""},
    {"rgb", "r = Program.GetRGB(1, 2, 3);", "66051"},
    {"red", "r = Program.GetRed(66051);", "1"},
    {"get string", "r = Program.GetString(2.5) + Program.GetString(7);", "2.57"},
    {"get char", "r = Program.GetChar(65) + Program.GetAscii(\"B\");", "A66"},
    {"wait without argument", "Program.Wait(); r = 1;", "1"},
    {"function reference", "Function F() { Return 3; } g = F; r = Program.IsFunction(g);", "1"},
    {"error message", "r = Program.GetErrorMessage(19);", "Erreur #19."},
    {"many conversions with events off",
     "Program.DisableEvents(); r = 0; for (i = 0; i < 400; i++) { t = \"\" + i; if (t == \"\") r = r + 1; }",
     "0"},
};

TEST(Interpreter, ProgramsComputeTheirValues)
{
    for (const ValueCase& c : ValueCases) {
        // The command line serves the argument rows: it splits into three arguments, quotes keep
        // "b c" together, and counting from 0 makes that argument 1. Argument 5 doesn't exist and
        // reads as empty text.
        ScriptRun run = RunScript(c.script, "a \"b c\" 'd'");
        // Expectations that don't stop the test let the remaining rows run after a failure; the
        // row's name tells which one failed.
        EXPECT_EQ(run.code, 0) << c.name << ": " << run.message;
        EXPECT_EQ(run.Global("r"), c.expected) << c.name;
    }
}

// A Switch compares its selector with each label in turn, matching the two types as == does:
// integers as they are, numbers of two types as doubles, a text against a number as texts.
const ValueCase SwitchCases[] = {
    {"integer label taken", "r = 0; Switch (3) { Case 1: r = 1; Break; Case 3: r = 3; Break; }", "3"},
    {"no label, no default", "r = 9; Switch (4) { Case 1: r = 1; Break; Case 3: r = 3; }", "9"},
    {"default taken", "r = 0; Switch (7) { Case 1: r = 1; Break; Default: r = 5; }", "5"},
    {"first equal label wins", "r = 0; Switch (2) { Case 2: r = r + 1; Break; Case 2: r = r + 10; }", "1"},
    {"falls through to the next label", "r = 0; Switch (1) { Case 1: r = r + 1; Case 2: r = r + 10; Break; }",
     "11"},
    {"integer selector, double label", "r = 0; Switch (2) { Case 1.5: r = 1; Break; Case 2.0: r = 2; }", "2"},
    {"double selector, integer labels", "d = 2.0; r = 0; Switch (d) { Case 1: r = 1; Break; Case 2: r = d + 1; }",
     "3"},
    {"double selector keeps its type for later labels",
     "d = 2.5; r = 0; Switch (d) { Case 2: r = 1; Break; Case 2.5: r = d; }", "2.5"},
    {"text selector, integer label", "r = 0; Switch (\"12\") { Case 1: r = 1; Break; Case 12: r = 12; }", "12"},
    {"integer selector, text label", "r = 0; Switch (12) { Case \"1\": r = 1; Break; Case \"12\": r = 2; }", "2"},
    {"labels computed from variables",
     "a = 4; r = 0; for (i = 0; i < 6; i++) Switch (i % 3) { Case a - 4: r = r * 10 + 1; Break; "
     "Case a - 3: r = r * 10 + 2; Break; Default: r = r * 10 + 3; }",
     "123123"},
};

// Taking the array by reference lets N be deduced and keeps the range loop possible; a pointer
// would lose the length. These scripts run without a command line.
template <size_t N>
void ExpectValues(const ValueCase (&cases)[N])
{
    for (const ValueCase& c : cases) {
        ScriptRun run = RunScript(c.script);
        EXPECT_EQ(run.code, 0) << c.name << ": " << run.message;
        EXPECT_EQ(run.Global("r"), c.expected) << c.name;
    }
}

// The label that matches decides where execution enters, and it runs on until Break. The selector
// must keep its type between comparisons: 2.5 is tried against the integer 2 first and must still
// equal 2.5 afterwards. Labels are expressions worked out at run time: with a = 4 they are 0 and
// 1, so i % 3 appends 1, 2, then 3 by default, and six rounds give 123123.
TEST(Interpreter, SwitchTakesTheLabelEqualToItsSelector) { ExpectValues(SwitchCases); }

// Script objects and call scopes that end are made again from what they were: the next one must
// start as a new one would.
const ValueCase ObjectLifeCases[] = {
    {"holders of a deleted object read 0",
     "Function P(a) { This.v = a; } ob = New P(2); x = ob; Delete ob; pb = New P(3); y = pb; "
     "r = pb.v * 100 + x * 10 + y.v;",
     "303"},
    {"a method that deletes its this-object",
     "Function M(k) { Delete This; Return k; } Function O() { This.M = M; This.v = 2; } ob = New O(); "
     "r = ob.M(1); pb = New O(); qb = New O(); r = r + pb.M(3) + qb.v;",
     "6"},
    {"objects made in calls beside their scopes",
     "Function P(a) { This.v = a; } Function F(n) { if (n == 0) Return 0; o3 = New P(n); Return o3.v + F(n - 1); } "
     "r = F(20) + F(3);",
     "216"},
    {"objects made after collections",
     "Function P(a) { This.v = a; This.w = a; } s = 0; for (i = 0; i < 3000; i++) { po = New P(i); s = s + po.v - po.w; } "
     "keep = New P(4); r = s + keep.v;",
     "4"},
};

// Each row would give another number if old state leaked into a reused object. In the first, x
// held the deleted object and must read 0 even after New P(3): 3 * 100 + 0 * 10 + 3 = 303. In the
// second, k is still readable after Delete This, giving 1 + 3 + 2 = 6. The recursive row adds 20 +
// ... + 1 = 210 and 3 + 2 + 1 = 6. The last makes 3000 objects whose differences sum to 0, then
// adds 4.
TEST(Interpreter, ObjectsMadeAgainStartAsNewOnes) { ExpectValues(ObjectLifeCases); }

TEST(Interpreter, GlobalMadeInsideTopLevelLoopDiesWithIt)
{
    ScriptRun run = RunScript("before = 1; i = 0; while (i < 2) { inner = i; i++; }");
    EXPECT_EQ(run.Global("before"), "1");
    EXPECT_EQ(run.Global("inner"), "<none>");
}

struct ErrorCase {
    const char* name;
    const char* script;
    int32_t code;
    int32_t line;  // 0-based line of the error
};

const ErrorCase ErrorCases[] = {
    {"sixteen arguments",
     "Function F(a) { Return a; }\nr = F(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16);", 13, 1},
    {"unknown function", "x = 1;\ny = 2;\nz = 3;\nw = 4;\nr = Nope();", 42, 4},
    {"function overwritten", "Function F() { Return 1; }\nF = 0;\nr = F();", 128, 2},
    {"wrong index count", "m[1,2] = 1;\nr = m[1];", 66, 1},
    {"unset read", "r = y + 1;", 41, 0},
    {"missing element", "a[2] = 1;\nr = b[1];", 41, 1},
    {"division by zero", "r = 5 / 0;", 111, 0},
    {"text times", "r = \"3\" * 2;", 12, 0},
    {"break outside", "Break;", 25, 0},
    {"return at top", "Return 1;", 43, 0},
    {"new singleton", "m = New Math();", 65, 0},
    {"new of unbuilt class", "f = New File(\"x\");", 16, 0},
    {"wait in handler",
     "Function H(code) { Program.OnError = 0; Program.Wait(1); }\nProgram.OnError = H;\n"
     "x = Program.GetChar(300);\nProgram.Wait(5);",
     84, 0},
    {"handler assignment", "Program.OnError = 5;", 40, 0},
    {"getchar range", "r = Program.GetChar(256);", 14, 0},
    {"recursion without end is refused", "Function F(n) { Return F(n + 1); }\nr = F(0);", 15, 0},
    {"no member of an object collected before",
     "Function P() { This.extra = 9; }\nFunction Q() { This.v = 1; }\nfor (i = 0; i < 3000; i++) po = New P();\n"
     "qo = New Q();\nr = qo.extra;",
     41, 4},
    // The method's this-object and scope end while it runs; the next New makes its object and
    // the constructor's scope from them: the member the method gave its dead object is gone.
    {"no member given to a deleted this-object",
     "Function M() { Delete This; This.x = 1; }\nFunction O(k) { This.M = M; if (k) r = x; }\n"
     "ob = New O(0);\nob.M();\npb = New O(1);",
     41, 1},
};

TEST(Interpreter, ErrorsEndTheRunWithCodeAndLine)
{
    for (const ErrorCase& c : ErrorCases) {
        ScriptRun run = RunScript(c.script);
        // The result is checked apart from the code: 0 for a run ended by an error, whereas a
        // script ended by Program.End gives 1.
        EXPECT_EQ(run.result, 0) << c.name;
        EXPECT_EQ(run.code, c.code) << c.name << ": " << run.message;
        EXPECT_EQ(run.line, c.line) << c.name;
    }
}

TEST(Interpreter, ErrorTextsAndTitle)
{
    ScriptRun run = RunScript("a = 1;\nb = 2;\nc = 3;\nd = 4;\nr = Nope();");
    EXPECT_EQ(run.message, "Erreur #42 ligne 5.");
    EXPECT_EQ(run.title, "Demo - Main");
}

TEST(Interpreter, EndAndEmptyProgramEndNormally)
{
    EXPECT_EQ(RunScript("").code, 0);
    ScriptRun run = RunScript("x = 1; Program.End(); x = 2;");
    EXPECT_EQ(run.result, 1);
    // x still being 1 shows that nothing behind Program.End ran, and that globals can be read
    // after the end.
    EXPECT_EQ(run.Global("x"), "1");
}

}  // namespace
