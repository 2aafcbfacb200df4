// Lexer: literals and their limits, names, punctuation, comments, line counting and
// ParseNumber. Sources are compiled and read back through the token dump.
#include <gtest/gtest.h>

#include <string>

#include "CompileFixture.h"
#include "core/CIError.h"
#include "core/ScriptCompiler.h"

namespace {

// The records that "x = <literal>;" gives for the literal, between the '=' and the ';'.
std::string LiteralRecord(const std::string& literal)
{
    // The fixed prefix puts the name in record 0 and '=' in record 1, so the literal starts at
    // record 2 and at column 4 of the source.
    CompileResult r = CompileText("x = " + literal + ";");
    // This must come before the searches, which rely on the records of a complete statement.
    if (!r.compiled)
        return "error " + std::to_string(r.code) + " at " + std::to_string(r.column);
    size_t start = r.stream.find("#2 ");
    size_t end = r.stream.find(" ; @");
    // The search back from the semicolon finds the line break before its record, so a literal
    // giving several records is returned whole. For 1e5-3 that is records 2 to 4, without a
    // closing line break.
    std::string records = r.stream.substr(start, r.stream.rfind('\n', end) - start);
    return records;
}

} // namespace

// The largest Int is 2147483646; one more already becomes a Double. A leading 0 doesn't mean
// octal, and d works as an exponent letter like e: 25d-1 is 2.5. Binary literals give Hex records
// too, so 0b101 shows as 0x5, and a bare 0x counts as 0.
TEST(Lexer, NumericLiterals)
{
    struct Case {
        const char* literal;
        const char* record;
    } cases[] = {
        {"0", "#2 Int 0"},
        {"2147483646", "#2 Int 2147483646"},
        {"02147483646", "#2 Int 2147483646"},
        {"2147483647", "#2 Double 2147483647"},
        {"99999999999", "#2 Double 99999999999"},
        {"1.0", "#2 Double 1"},
        {"1.", "#2 Double 1"},
        {"1e3", "#2 Double 1000"},
        {"1E+3", "#2 Double 1000"},
        {"25d-1", "#2 Double 2.5"},
        {"1D2", "#2 Double 100"},
        {"0x10", "#2 Hex 0x10"},
        {"0XfF", "#2 Hex 0xFF"},
        {"0xFFFFFFFF", "#2 Hex 0xFFFFFFFF"},
        {"0b101", "#2 Hex 0x5"},
        {"0B11111111111111111111111111111111", "#2 Hex 0xFFFFFFFF"},
        {"0x", "#2 Hex 0x0"},
        // An overflowing digit is not taken; it starts a second number, which no operator joins.
        // Numbers carry no position: the error is placed at the '=' before them.
        {"0x100000000", "error 16 at 2"},
        {"0b100000000000000000000000000000000", "error 16 at 2"},
        // A sign is part of a number only right behind its exponent letter.
        {"1e5-3", "#2 Double 100000\n#3 - @0:7\n#4 Int 3"},
        {"1.2.3", "error 16 at 4"},
        {"1e2e3", "error 16 at 4"},
        {"1e2.5", "error 16 at 4"},
        // 1x is the number 1 and then the name x.
        {"1x", "error 16 at 5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LiteralRecord(c.literal), c.record) << c.literal;
}

// A backslash is an ordinary character, and the other kind of quote may stand inside a literal. A
// member access can follow directly; the opening parenthesis has no record of its own but turns
// Member into CallMember.
TEST(Lexer, StringLiterals)
{
    struct Case {
        const char* literal;
        const char* record;
    } cases[] = {
        {"\"a\\b\"", "#2 String \"a\\b\" @0:4"},
        {"'it\"s'", "#2 String \"it\"s\" @0:4"},
        {"\"\"", "#2 String \"\" @0:4"},
        // The end of the line ends a literal without error.
        {"\"open\n", "#2 String \"open\" @0:4"},
        {"\"a\".Len()", "#2 String \"a\" @0:4\n#3 CallMember Len @0:8\n#4 ) @0:12"},
        {"\"a\".Len", "#2 String \"a\" @0:4\n#3 Member Len @0:8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LiteralRecord(c.literal), c.record) << c.literal;
}

TEST(Lexer, StringLiteralLengthLimit)
{
    std::string longest(243, 's');
    CompileResult fits = CompileText("x = \"" + longest + "\";");
    ASSERT_TRUE(fits.compiled);
    EXPECT_NE(fits.stream.find("String \"" + longest + "\" @0:4"), std::string::npos);
    // The offset is counted in bytes, so it must change if the size of the Name or '=' record
    // does.
    const uint8_t* record = fits.program->GetStream() + 28; // behind Name x and '='
    EXPECT_EQ(RecordAt(record, 0)->kind, TK_String);
    // The record is 9 bytes longer than its 243 characters of text.
    EXPECT_EQ(RecordAt(record, 0)->length, 252);

    CompileResult tooLong = CompileText("y = 1;\n  x = '" + longest + "s';");
    EXPECT_FALSE(tooLong.compiled);
    EXPECT_EQ(tooLong.code, 16);
    EXPECT_EQ(tooLong.line, 1);
    EXPECT_EQ(tooLong.column, 6);
}

TEST(Lexer, TokensHoldAtMost255Characters)
{
    std::string name255(255, 'n');
    CompileResult one = CompileText(name255 + " = 1;");
    ASSERT_TRUE(one.compiled);
    // The 10 covers the 8 characters of "#0 Name " and the 2 of " @"; the 255 is the name itself.
    EXPECT_EQ(one.stream.substr(0, 10 + 255), "#0 Name " + name255 + " @");
    // A 256th letter starts a second name.
    CompileResult two = CompileText(name255 + "n = 1;");
    // The cut itself is no error. What fails is a name directly behind another name, at column
    // 255.
    EXPECT_EQ(two.code, 16);
    EXPECT_EQ(two.column, 255);
}

TEST(Lexer, NamesAndPunctuation)
{
    struct Case {
        const char* source;
        const char* stream;
    } cases[] = {
        {"a+=b;", "#0 Name a @0:0\n#1 += @0:1\n#2 Name b @0:3\n#3 ; @0:4\n#4 End\n"},
        {"a=-b;", "#0 Name a @0:0\n#1 = @0:1\n#2 - @0:2\n#3 Name b @0:3\n#4 ; @0:4\n#5 End\n"},
        {"x1y2 <<= 3;", "#0 Name x1y2 @0:0\n#1 <<= @0:5\n#2 Int 3\n#3 ; @0:10\n#4 End\n"},
        {"X1Y2 = x1y2;", "#0 Name X1Y2 @0:0\n#1 = @0:5\n#2 Name X1Y2 @0:7\n#3 ; @0:11\n#4 End\n"},
        {"f (1) ;", "#0 CallName f @0:0\n#1 Int 1\n#2 ) @0:4\n#3 ; @0:6\n#4 End\n"},
        {"a[1]=TRUE;", "#0 IndexName a @0:0\n#1 Int 1\n#2 ] @0:3\n#3 = @0:4\n#4 TRUE @0:5\n#5 ; @0:9\n#6 End\n"},
        {"IF (x) y; if (x) y; If (x) y;",
         "#0 If ->#5 @0:0\n#1 Name x @0:4\n#2 ) @0:5\n#3 Name y @0:7\n#4 ; @0:8\n"
         "#5 If ->#10 @0:10\n#6 Name x @0:14\n#7 ) @0:15\n#8 Name y @0:17\n#9 ; @0:18\n"
         "#10 If ->#15 @0:20\n#11 Name x @0:24\n#12 ) @0:25\n#13 Name y @0:27\n#14 ; @0:28\n#15 End\n"},
        {"x = 1; // comment\ny = 2; // last line without a line break",
         "#0 Name x @0:0\n#1 = @0:2\n#2 Int 1\n#3 ; @0:5\n#4 Name y @1:0\n#5 = @1:2\n#6 Int 2\n#7 ; @1:5\n#8 End\n"},
        {"\xA0x\t=\x01y;", "#0 Name x @0:1\n#1 = @0:3\n#2 Name y @0:5\n#3 ; @0:6\n#4 End\n"},
        {"\xE9t\xE9 = \xC9T\xC9;", "#0 Name \xE9t\xE9 @0:0\n#1 = @0:4\n#2 Name \xE9t\xE9 @0:6\n#3 ; @0:9\n#4 End\n"},
    };
    for (const Case& c : cases) {
        CompileResult r = CompileText(c.source);
        // On failure this shows the error code, which the stream comparison below wouldn't.
        EXPECT_TRUE(r.compiled) << c.source << ": error " << r.code;
        EXPECT_EQ(r.stream, c.stream) << c.source;
    }
}

TEST(Lexer, Errors)
{
    struct Case {
        const char* source;
        int32_t code;
        int32_t line;
        int32_t column;
    } cases[] = {
        {"x = 1 @ 2;", 16, 0, 6},
        {"x = a. 5;", 16, 0, 5},       // '.' with no name behind it
        {"x = /* y */ 1;", 16, 0, 4},  // "/*" is no comment
        {"Function (a) {}", 40, 0, 9},
        {"Function\nf() {}", 40, 0, 8},
        {"x = 1;\n\nFunction", 40, 2, 8},
    };
    for (const Case& c : cases) {
        CompileResult r = CompileText(c.source);
        EXPECT_EQ(r.code, c.code) << c.source;
        EXPECT_EQ(r.line, c.line) << c.source;
        EXPECT_EQ(r.column, c.column) << c.source;
        EXPECT_EQ(r.sourceName, "test") << c.source;
    }
}

// CR LF and LF CR each count as one break, while a repeated character counts twice. LF CR LF is
// therefore a pair and a single LF, two breaks. The column is 2 in each row, which shows that it
// restarts at every break.
TEST(Lexer, LineBreaksCountOnceEach)
{
    // The error is the name "c" behind "b", on the third line when two breaks precede it.
    struct Case {
        const char* name;
        const char* source;
        int32_t line;
    } cases[] = {
        {"two LF", "a = 1;\n\nb c;", 2},
        {"two CR LF", "a = 1;\r\n\r\nb c;", 2},
        {"two CR", "a = 1;\r\rb c;", 2},
        {"LF CR is one break", "a = 1;\n\rb c;", 1},
        {"LF CR LF", "a = 1;\n\r\nb c;", 2},
    };
    for (const Case& c : cases) {
        CompileResult r = CompileText(c.source);
        EXPECT_EQ(r.code, 16) << c.name;
        EXPECT_EQ(r.line, c.line) << c.name;
        EXPECT_EQ(r.column, 2) << c.name;
    }
}

// The added records shift the numbering, so x is record 2 here, but source positions stay those of
// the text itself: x is still at 0:0.
TEST(Lexer, MainCodeIsWrappedInSectionRecords)
{
    CompileResult r = CompileText("x = 1;", SOURCE_MainCode);
    ASSERT_TRUE(r.compiled);
    EXPECT_EQ(r.stream, "#0 Section 5\n#1 ;\n#2 Name x @0:0\n#3 = @0:2\n#4 Int 1\n#5 ; @0:5\n"
                        "#6 EndOfMain\n#7 ;\n#8 End\n");
}

// The line feed after the first statement is a control character and ends the text in this mode,
// so the unfinished "y = ;" is never compiled.
TEST(Lexer, ControlCharactersCanEndTheText)
{
    CompileResult r = CompileText("x = 1;\ny = ;", SOURCE_ControlEndsText);
    ASSERT_TRUE(r.compiled);
    EXPECT_EQ(r.stream, "#0 Name x @0:0\n#1 = @0:2\n#2 Int 1\n#3 ; @0:5\n#4 End\n");
}

// A 0x or 0b prefix counts only at the very start: behind a blank, 0x10 is read as decimal and
// stops at x with 0, although blanks before a decimal number are skipped. Hex values are taken as
// signed 32-bit numbers, so 0xFFFFFFFF is -1. Reading stops at the first unusable character: 12abc
// gives 12, and 1e without exponent digits gives 1.
TEST(Lexer, ParseNumber)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"0x10", 16.0}, {" 0x10", 0.0},   {"0b101", 5.0},       {"0B2", 0.0},
        {"0xFFFFFFFF", -1.0}, {"0x7fffffff", 2147483647.0}, {"1.5d2", 150.0},
        {"  -2.5e1", -25.0}, {"+7", 7.0}, {"12abc", 12.0}, {"abc", 0.0}, {"", 0.0}, {"1e", 1.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(Lexer, DigitRunsStopBeforeOverflow)
{
    const char* text = "FFFFFFFF0";
    const char* p = text;
    // The parser takes the pointer by reference and leaves it on the first character it didn't
    // use, here the ninth digit.
    EXPECT_EQ(ParseHexDigits(p), 0xFFFFFFFFu);
    EXPECT_EQ(p, text + 8);
    text = "1111111111111111111111111111111111"; // all ones never fall below the value before
    p = text;
    // In 32 bits, doubling 0xFFFFFFFF and adding 1 gives 0xFFFFFFFF again. The value doesn't drop,
    // so the whole run is consumed and p ends on the terminator.
    EXPECT_EQ(ParseBinaryDigits(p), 0xFFFFFFFFu);
    EXPECT_EQ(*p, 0);
    text = "12z";
    p = text;
    EXPECT_EQ(ParseHexDigits(p), 0x12u);
    EXPECT_EQ(*p, 'z');
}

// 0xA0 is a blank although its neighbours from 0x80 up to 0xFF are tested as letters. Character 1
// shares the class of CR and LF, but only those two are seen to raise the line count.
TEST(Lexer, CharacterClasses)
{
    struct Case {
        int c;
        CharClass cls;
    } cases[] = {
        {9, CHAR_Blank},     {32, CHAR_Blank},     {0xA0, CHAR_Blank},  {'a', CHAR_Letter},
        {'Z', CHAR_Letter},  {'_', CHAR_Letter},   {0x80, CHAR_Letter}, {0xFF, CHAR_Letter},
        {'0', CHAR_Digit},   {'9', CHAR_Digit},    {0, CHAR_End},       {13, CHAR_LineBreak},
        {10, CHAR_LineBreak}, {1, CHAR_LineBreak}, {'"', CHAR_Other},   {0x7F, CHAR_Other},
    };
    // c is an int, so a failure prints the character's number; the cast brings it into the range 0
    // to 255.
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyChar(static_cast<uint8_t>(c.c)), c.cls) << c.c;
}
