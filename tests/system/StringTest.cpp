// The String class: members on text values and on String objects, with their edge cases.
#include "tests/system/SystemScript.h"

#include "core/Interpretor.h"

#include <gtest/gtest.h>

TEST(String, Members)
{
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
    };
    RegisterSystemClasses();
    auto general = [](CInterpretor& interpretor) { interpretor.SetShortWays(false); };
    for (const Case& c : cases) {
        ScriptRun quick = RunScript(c.script);
        ScriptRun slow = RunScript(c.script, "", nullptr, general);
        EXPECT_EQ(quick.Global("r"), c.expected) << c.name << ": " << quick.message;
        EXPECT_EQ(quick.code, slow.code) << c.name;
        EXPECT_EQ(quick.line, slow.line) << c.name;
        EXPECT_EQ(quick.Globals(), slow.Globals()) << c.name;
    }
}
