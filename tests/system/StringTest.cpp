// The String class: members on text values and on String objects, with their edge cases.
#include "tests/system/SystemScript.h"

#include "core/Interpretor.h"

#include <gtest/gtest.h>

// Checks the members of String from single calls up to chains of calls. The first test compares
// expressions with their expected text; the others run whole scripts and read the globals these
// leave behind. Two of them run each script twice, with the interpreter's short ways on and off,
// and require the same error code, line and globals. The errors are tested both as the end of a
// run and as calls to Program.OnError, after which the script goes on.
TEST(String, Members)
{
    // Positions outside the text give -1 or an empty text instead of an error. The third argument
    // of Replace ignores case when it is 0 and respects it when it is 1 or left out; replaced text
    // is not searched again, so 'aaaa' with 'aa' to 'a' gives 'aa'. FontColor keeps the low 24
    // bits, which turns 0x12345678 into 345678. 'A' and the 'b' of 'ab' add up to 65 + 98 = 163,
    // and a byte above 0x7F reads as a positive number.
    const ExpressionCase cases[] = {
        {"'aaa'.LastIndexOf('aa')", "0"},
        {"'aaa'.LastIndexOf('a')", "2"},
        {"'aaa'.LastIndexOf('')", "-1"},
        {"''.LastIndexOf('a')", "-1"},
        {"'abcb'.IndexOf('b', 2)", "3"},
        {"'abcb'.IndexOf('b', 4)", "-1"},
        {"'abcb'.IndexOf('b', -1)", "-1"},
        {"'abcb'.IndexOf('b')", "1"},
        {"'abcb'.IndexOf('', 2)", "2"},
        {"'abcdef'.SubString(2, 10)", "cdef"},
        {"'abcdef'.SubString(6)", ""},
        {"'abcdef'.SubString(-1, 2)", ""},
        {"'abcdef'.SubString(1, 0)", ""},
        {"'abcdef'.SubString(1, 2)", "bc"},
        {"'abcdef'.SubString()", "abcdef"},
        {"'abc'.CharAt(3)", ""},
        {"'abc'.CharAt(-1)", ""},
        {"'abc'.CharAt(1)", "b"},
        {"'aBcab'.Replace('AB', 'x', 0)", "xcx"},
        {"'aBcab'.Replace('AB', 'x', 1)", "aBcab"},
        {"'aBcab'.Replace('ab', 'XY')", "aBcXY"},
        {"'aaaa'.Replace('aa', 'a')", "aa"},
        {"'abc'.Replace('', 'x')", "abc"},
        {"'abc'.Replace('a')", "error 115"},
        {"'abc'.Replace('a', 'b', 2)", "error 115"},
        {"'abc'.Replace('Default string', 'b')", "error 115"},
        {"'0x1F'.GetInt()", "31"},
        {"'-2.7'.GetInt()", "-2"},
        {"'0b101'.GetInt()", "5"},
        {"'2.5'.GetFloat() == 2.5", "1"},
        {"'go'.FontColor(0x00FF00)", "<FONT COLOR=#00FF00>go</FONT>"},
        {"'go'.FontColor(0x12345678)", "<FONT COLOR=#345678>go</FONT>"},
        {"'go'.FontColor()", "<FONT COLOR=#000000>go</FONT>"},
        {"'go'.FontSize(3)", "<FONT SIZE=3>go</FONT>"},
        {"'go'.Bold()", "<B>go</B>"},
        {"'go'.Big() + 'go'.Italics() + 'go'.Small()", "<BIG>go</BIG><I>go</I><SMALL>go</SMALL>"},
        {"'go'.Strike() + 'go'.Sub() + 'go'.Sup()", "<STRIKE>go</STRIKE><SUB>go</SUB><SUP>go</SUP>"},
        {"'abc'.CompareNoCase('ABD')", "-1"},
        {"'abc'.CompareNoCase('ABC')", "0"},
        {"'abd'.CompareNoCase('ABC')", "1"},
        {"'abc'.CompareNoCase()", "error 115"},
        {"'MiXed 1'.ToLowerCase() + 'MiXed 1'.ToUpperCase()", "mixed 1MIXED 1"},
        {"'abc'.Length()", "3"},
        {"''.Length()", "0"},
        {"'A'.GetAscii() + 'ab'.GetAscii(1)", "163"},
        {"'abc'.GetAscii(3)", "0"},
        {"'\xE9'.GetAscii()", "233"},
    };
    CheckExpressions(cases);
}

TEST(String, ObjectsKeepTheirText)
{
    // ToUpperCase answers with a new text, so t must still be 'Hello' afterwards. A String made
    // without arguments reads as an empty text.
    ScriptRun run = RunSystemScript(
        "s = New String(); empty = s; t = 'Hello'; u = t.ToUpperCase(); kept = t;"
        "n = t.Length();");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("empty"), "");
    EXPECT_EQ(run.Global("u"), "HELLO");
    EXPECT_EQ(run.Global("kept"), "Hello");
    EXPECT_EQ(run.Global("n"), "5");
}

// Copies of a text share its characters until one changes: members read each copy's own text.
TEST(String, MembersReadTheirCopyOfASharedText)
{
    // c grows to 'abxy' without touching t, t doubles to 'abab', and d loses every 'a' and becomes
    // 'bb'. The lengths give 4 * 100 + 4 * 10 + 2 = 442, and the two tails 'bab' and 'xy' join to
    // 'babxy'.
    ScriptRun run = RunSystemScript(
        "t = 'ab'; c = t; c += 'xy'; u = c.ToUpperCase(); t = t + t; d = t; d -= 'a';"
        "n = t.Length() * 100 + c.Length() * 10 + d.Length(); s = t.SubString(1) + c.SubString(2);");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("u"), "ABXY");
    EXPECT_EQ(run.Global("c"), "abxy");
    EXPECT_EQ(run.Global("t"), "abab");
    EXPECT_EQ(run.Global("d"), "bb");
    EXPECT_EQ(run.Global("n"), "442");
    EXPECT_EQ(run.Global("s"), "babxy");
}

TEST(String, NewWithoutAStringBankIsError79)
{
    // The same call with number 0 yields a text when a packed application supplies the bank.
    ScriptRun run = RunSystemScript("s = New String(0);");
    EXPECT_EQ(run.code, 79);
}

// Member calls on texts, nested in each other's arguments and in the calls they make, with
// literal arguments and after an error in one: the same with the interpreter's short ways
// (which keep the String objects of ended calls for the next ones) as without them.
TEST(String, MemberCallsOnTextsComputeTheSameWithAndWithoutTheShortWays)
{
    struct Case {
        const char* name;
        const char* script;  // sets r
        const char* expected;
    };
    // In the loop, ten texts of length 2 and twenty of length 3 make 20 + 60 = 80. In the nested
    // call F('ab') is 1, u.SubString(1, 1) is 'y' and its index is 1, so t.SubString(1, 2) gives
    // 'bc'. After the error the handler has stored 115, hence 115 * 10 + 3 = 1153. Where an error
    // ends the run, r keeps the value of the last finished assignment.
    const Case cases[] = {
        {"one after the other", "t = 'abc'; r = t.Length() * 10 + t.IndexOf('c');", "32"},
        {"literal arguments", "t = 'abcb'; r = t.IndexOf('b') * 10 + t.LastIndexOf('b');", "13"},
        {"nested in an argument", "t = 'abcb'; u = 'xb'; r = t.IndexOf(u.SubString(1, 1));", "1"},
        {"nested through a call", "Function F(s) { Return s.Length() - 1; } t = 'abcd'; u = 'xyz'; "
         "r = t.SubString(u.IndexOf(u.SubString(F('ab'), 1)), 2);", "bc"},
        {"on literals", "r = 'abc'.Length() + 'de'.Length();", "5"},
        {"in a loop", "r = 0; for (i = 0; i < 30; i++) { t = 'k' + i; r += t.Length(); }", "80"},
        {"after an error in one", "Function E(code) { e = code; } Program.OnError = E; t = 'abc'; e = 0; "
         "u = t.Replace('a'); r = e * 10 + t.Length();", "1153"},
        {"after a missing member", "t = 'ab'; r = t.Length(); r = r + t.Nothing();", "2"},
        {"the text replaced by its member's answer", "t = 'ab'; r = ''; for (i = 0; i < 3; i++) { t = t.ToUpperCase() + 'c'; r = r + t.Length(); }",
         "345"},
        {"a variable that holds a text, then a number (error 35)",
         "a[0] = 'abc'; a[1] = 5; r = 0; for (i = 0; i < 2; i++) { t = a[i]; r = r * 10 + t.Length(); }", "3"},
    };
    RegisterSystemClasses();
    // RunScript takes this as its last argument and applies it to the interpreter of the slow run.
    auto general = [](CInterpretor& interpretor) { interpretor.SetShortWays(false); };
    for (const Case& c : cases) {
        ScriptRun quick = RunScript(c.script);
        ScriptRun slow = RunScript(c.script, "", nullptr, general);
        // Only the quick run is held against the expected value; the slow one is tied to it by the
        // comparison of all globals below.
        EXPECT_EQ(quick.Global("r"), c.expected) << c.name << ": " << quick.message;
        EXPECT_EQ(quick.code, slow.code) << c.name;
        EXPECT_EQ(quick.line, slow.line) << c.name;
        EXPECT_EQ(quick.Globals(), slow.Globals()) << c.name;
    }
}

// A member behind the answer of a call or the value of a bracket, and chains of them: a text
// receives it through a temporary String, an object (built-in or script-made) receives it, any
// other value is error 35; the same with the interpreter's short ways as without them.
TEST(String, MembersOfTheAnswerOfACallOrABracket)
{
    struct Case {
        const char* name;
        const char* script;  // sets r
        const char* expected;
        int32_t code;  // the error that ends the run, on the second line
    };
    // Script-made objects get their members by assigning functions to This in Node. Follow answers
    // with another object, Self with the object itself, and Twice calls a chain on This, so a
    // wrong receiver anywhere in a chain changes the result.
    const char* const node = "Function Get() { Return This.n; } Function Follow() { Return This.link; } "
                             "Function Self() { Return This; } Function Twice() { Return This.Self().Get() * 2; } "
                             "Function Set(n) { This.n = n; } Function Node(n, link) { This.n = n; This.link = link; "
                             "This.Get = Get; This.Follow = Follow; This.Self = Self; This.Twice = Twice; This.Set = Set; } "
                             "Function Id(x) { Return x; } ";
    // The table below keeps pointers into these strings, so they must be complete before it and
    // live as long as it does.
    const std::string withNode[] = {
        std::string(node) + "a = New Node('abcdef', 0); r = Id(a).Get();",
        std::string(node) + "a = New Node(3, 0); b = New Node(2, a); c = New Node(1, b); r = c.Follow().Follow().Get();",
        std::string(node) + "a = New Node(4, 0); r = a.Twice();",
        std::string(node) + "a = New Node('abcdef', 0); r = Id(a).Get().SubString(1, 4).SubString(1, 2).CharAt(1);",
        std::string(node) + "a = New Node(1, 0); b = New Node(2, a); Id(b).Follow().Set(9); r = a.n;",
        std::string(node) + "a = New Node(1, 0); r = (a).Get();",
    };
    // Traced for "objects then texts": 'abcdef' becomes 'bcde', then 'cd', and character 1 of that
    // is 'd'. In "a chain as a statement", Follow leads from b to a, so Set(9) shows up in a.n
    // although the answer itself is dropped.
    const Case cases[] = {
        {"text of a member call", "s = 'abcdef'; r = s.SubString(1, 3).IndexOf('c');", "1", 0},
        {"text of a function", "Function Id(x) { Return x; } s = 'abc'; r = Id(s).Length();", "3", 0},
        {"text of a bracket", "c = 'cd'; r = ('ab' + c).Length();", "4", 0},
        {"text of a literal's member", "r = 'abcdef'.SubString(2).SubString(1, 2);", "de", 0},
        {"text of a singleton's member", "r = Program.GetString(250).Length();", "3", 0},
        {"a chain of texts", "s = 'abcdef'; r = s.SubString(1).SubString(1).SubString(1).SubString(1).Length();", "2", 0},
        {"built-in object of a function",
         "Function Id(x) { Return x; } b = New Binary(); b.AllocateData(6); r = Id(b).GetDataSize();", "6", 0},
        {"script object of a function", withNode[0].c_str(), "abcdef", 0},
        {"a chain of script objects", withNode[1].c_str(), "3", 0},
        {"on the answer of This's member", withNode[2].c_str(), "8", 0},
        {"objects then texts", withNode[3].c_str(), "d", 0},
        {"a chain as a statement", withNode[4].c_str(), "9", 0},
        {"script object of a bracket", withNode[5].c_str(), "1", 0},
        {"number of a function", "Function F() { Return 5; }\nr = F().Length();", "", 35},
        {"number of a bracket", "x = 1;\nr = (x + 2).Length();", "", 35},
        {"number of a member call", "s = 'abc';\nr = s.Length().Length();", "", 35},
        {"number of a function as a statement", "Function F() { Return 5; }\nF().Length();", "", 35},
    };
    RegisterSystemClasses();
    auto general = [](CInterpretor& interpretor) { interpretor.SetShortWays(false); };
    for (const Case& c : cases) {
        ScriptRun quick = RunScript(c.script);
        ScriptRun slow = RunScript(c.script, "", nullptr, general);
        EXPECT_EQ(quick.code, c.code) << c.name << ": " << quick.message;
        if (c.code) {
            EXPECT_EQ(quick.line, 1) << c.name;
        } else {
            EXPECT_EQ(quick.Global("r"), c.expected) << c.name;
        }
        EXPECT_EQ(quick.code, slow.code) << c.name;
        EXPECT_EQ(quick.line, slow.line) << c.name;
        EXPECT_EQ(quick.Globals(), slow.Globals()) << c.name;
    }
}

// An error inside a member call behind the answer of another reaches Program.OnError with the
// line of the call (counted from 0), and the run goes on.
TEST(String, ErrorInAChainedMemberReachesOnError)
{
    RegisterSystemClasses();
    // The handler stores code and line, and both failing calls pass through it. Clearing e in
    // between proves that the second error was reported anew.
    ScriptRun run = RunScript("Function E(code, message, source, column, line) { e = code; el = line; }\n"
                              "Program.OnError = E; t = 'abc'; e = 0; el = 0;\n"
                              "u = t.SubString(0, 2).Replace('a');\n"
                              "Function Id(x) { Return x; }\n"
                              "r = e * 100 + el; e = 0; v = Id(t).Replace('a');\n"
                              "r = r * 1000 + e * 100 + el;");
    EXPECT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("r"), "11513504");
}

