// Compile pass: jump offsets and block table of the control statements, the record layout,
// every compile error with its position, and where errors of the later phases are placed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "CompileFixture.h"
#include "TokenDump.h"
#include "core/CIError.h"
#include "core/ScriptCompiler.h"

namespace {

// Links short script texts and compares what comes out, the token stream, block table, record
// lengths or error position, with results written out by hand. Many tests go through CompileText,
// which hands back the program together with any error fields. Tests that need several sources,
// the error object itself or a program in its running phase build a CTokenInfos and link it
// through LinkError. Lines and columns count from 0 throughout, except in the message text shown
// to the user.
std::string Join(const std::string& item, int count, const char* separator)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i ? separator : "") + item;
    return out;
}

} // namespace

TEST(Compiler, ControlStatements)
{
    struct Case {
        const char* source;
        // One line per record: # gives its index, -> the record its jump leads to, B its block and
        // @ its line and column. A record without @ carries no position, as with numbers and the
        // braces that the compiler adds itself.
        const char* stream;
        // One line per block with the records where its parts begin. An If adds no block, so its
        // cases expect an empty text.
        const char* blocks;
    } cases[] = {
        // Every further Else gets its own branch.
        {"If (a) b = 1; Else c = 2; Else d;",
         "#0 If ->#7 @0:0\n#1 Name a @0:4\n#2 ) @0:5\n#3 Name b @0:7\n#4 = @0:9\n#5 Int 1\n#6 ; @0:12\n"
         "#7 Else ->#12 @0:14\n#8 Name c @0:19\n#9 = @0:21\n#10 Int 2\n#11 ; @0:24\n"
         "#12 Else ->#15 @0:26\n#13 Name d @0:31\n#14 ; @0:32\n#15 End\n",
         ""},
        {"If (a) ; x;", "#0 If ->#3 @0:0\n#1 Name a @0:4\n#2 ) @0:5\n#3 Name x @0:9\n#4 ; @0:10\n#5 End\n", ""},
        // Empty parts, a single statement inside synthetic braces without positions.
        {"For (;;) x;",
         "#0 For ->#7 B0 @0:0\n#1 ; @0:5\n#2 ; @0:6\n#3 { ->#6 B0\n#4 Name x @0:9\n#5 ; @0:10\n"
         "#6 } ->#3 B0\n#7 End\n",
         "B0 For body=#3 end=#6 cond=none step=none\n"},
        {"For (i = 0; i < 3; i++) { x; }",
         "#0 For ->#16 B0 @0:0\n#1 Name i @0:5\n#2 = @0:7\n#3 Int 0\n#4 ; @0:10\n#5 Name i @0:12\n"
         "#6 < @0:14\n#7 Int 3\n#8 ; @0:17\n#9 Name i @0:19\n#10 ++ @0:20\n#11 ) @0:22\n"
         "#12 { ->#15 B0\n#13 Name x @0:26\n#14 ; @0:27\n#15 } ->#12 B0 @0:29\n#16 End\n",
         "B0 For body=#12 end=#15 cond=#5 step=#9\n"},
        {"While (i < 3) { i++; }",
         "#0 While ->#10 B0 @0:0\n#1 Name i @0:7\n#2 < @0:9\n#3 Int 3\n#4 ) @0:12\n#5 { ->#9 B0\n"
         "#6 Name i @0:16\n#7 ++ @0:17\n#8 ; @0:19\n#9 } ->#5 B0 @0:21\n#10 End\n",
         "B0 While body=#5 end=#9 cond=#1\n"},
        // A label right behind a label, a kept Break whose ';' goes, the default offset.
        {"Switch (v) { Case 1: Case 2: x; Break; Default: y; }",
         "#0 Switch ->#4 B0\n#1 Name v @0:8\n#2 ) @0:9\n#3 { ->#16 B0 @0:11\n#4 Case ->#7 @0:13\n"
         "#5 Int 1\n#6 ;\n#7 Case ->#13 @0:21\n#8 Int 2\n#9 ;\n#10 Name x @0:29\n#11 ; @0:30\n"
         "#12 Break @0:32\n#13 Default ->none @0:39\n#14 Name y @0:48\n#15 ; @0:49\n"
         "#16 } ->#3 B0 @0:51\n#17 End\n",
         "B0 Switch body=#3 end=#16 default=#14\n"},
        {"Switch (v) { }",
         "#0 Switch ->none B0\n#1 Name v @0:8\n#2 ) @0:9\n#3 { ->#4 B0 @0:11\n#4 } ->#3 B0 @0:13\n#5 End\n",
         "B0 Switch body=#3 end=#4 default=none\n"},
        {"Function f(a, b) { Return a; }",
         "#0 Function B0 @0:0\n#1 ( @0:10\n#2 Name a @0:11\n#3 , @0:12\n#4 Name b @0:14\n#5 ) @0:15\n"
         "#6 { ->#10 B0\n#7 Return @0:19\n#8 Name a @0:26\n#9 ; @0:27\n#10 } ->#6 B0 @0:29\n#11 End\n",
         "B0 Function f body=#6 end=#10 record=#0 section=5\n"},
        {"Function g() { Return; }",
         "#0 Function B0 @0:0\n#1 { ->#4 B0\n#2 Return @0:15\n#3 ; @0:21\n#4 } ->#1 B0 @0:23\n#5 End\n",
         "B0 Function g body=#1 end=#4 record=#0 section=5\n"},
        {"{ x; { } }",
         "#0 { ->#5 B0 @0:0\n#1 Name x @0:2\n#2 ; @0:3\n#3 { ->#4 B1 @0:5\n#4 } ->#3 B1 @0:7\n"
         "#5 } ->#0 B0 @0:9\n#6 End\n",
         "B0 Braced body=#0 end=#5\nB1 Braced body=#3 end=#4\n"},
        // A loop as the single statement of a loop: the inner block comes second.
        {"While (a) For (;b;) c;",
         "#0 While ->#13 B0 @0:0\n#1 Name a @0:7\n#2 ) @0:8\n#3 { ->#12 B0\n"
         "#4 For ->#12 B1 @0:10\n#5 ; @0:15\n#6 Name b @0:16\n#7 ; @0:17\n#8 { ->#11 B1\n"
         "#9 Name c @0:20\n#10 ; @0:21\n#11 } ->#8 B1\n#12 } ->#3 B0\n#13 End\n",
         "B0 While body=#3 end=#12 cond=#1\nB1 For body=#8 end=#11 cond=#6 step=none\n"},
    };
    // Links run forward from label to label: in the Switch with two cases, the Switch points at
    // #4, that Case at #7, the next at #13, and the Default there has no further label to point
    // to.
    for (const Case& c : cases) {
        CompileResult r = CompileText(c.source);
        // Stops here on a failed compile, since the stream is filled in for a compiled program
        // alone.
        ASSERT_TRUE(r.compiled) << c.source << ": error " << r.code << " at " << r.column;
        EXPECT_EQ(r.stream, c.stream) << c.source;
        // In the counting For loop the block table names the condition at #5, the step at #9 and
        // the body at #12, which is the order they have in the source although the step runs after
        // the body.
        EXPECT_EQ(DumpBlocks(*r.program), c.blocks) << c.source;
    }
}

TEST(Compiler, RecordLayout)
{
    // Lengths by kind, with and without position word, and 4-byte alignment of every record.
    CompileResult r = CompileText("Function f(a) { Var s = \"abcd\" + 1.5 + 0x7 + f(2) + a[1].m; }\n"
                                  "For (;;) Break;");
    ASSERT_TRUE(r.compiled) << r.code << " at " << r.column;
    const uint8_t* s = r.program->GetStream();
    uint32_t length = r.program->GetStreamLength();
    std::string lengths;
    // Walks the stream by the length that each record states, so a single wrong length would put
    // all later records out of step.
    for (uint32_t at = 0; at < length;) {
        auto h = RecordAt(s, at);
        ASSERT_EQ(at % 4, 0u);
        // Also guards the loop: a length of 0 would never advance.
        ASSERT_GE(h->length, 4);
        // An entry reads kind:length, with P when the record carries a position, so 77:16P is kind
        // 77 in 16 bytes with a position.
        lengths += std::to_string(h->kind) + ":" + std::to_string(h->length) +
                   (h->flags & TokenHasPosition ? "P " : " ");
        at += h->length;
        if (h->kind == TK_End) {
            // The End record has to be the last one, finishing exactly at the stream length.
            EXPECT_EQ(at, length);
            break;
        }
    }
    // The position word adds 4 bytes: kind 104 takes 16 with a position and 12 without one.
    EXPECT_EQ(lengths, "77:16P 100:8P 65:20P 101:8P 103:12 70:8P 65:20P 108:8P 92:16P 132:8P "
                       "93:12 132:8P 90:8 132:8P 64:20P 89:8 101:8P 132:8P 66:20P 89:8 157:8P "
                       "68:20P 105:8P 104:16P 72:16P 105:8P 105:8P 103:12 74:8P 105:8P 104:12 0:4 ");
}

TEST(Compiler, AcceptedForms)
{
    // Several entries sit at a limit or well below it: 15 arguments, 10 indices and 400 nested
    // parentheses compile, while the error table shows 16, 11 and 600 failing.
    const std::string cases[] = {
        "Var a = 1;",
        "f(" + Join("1", 15, ",") + ");",
        "f(1,,2); f(,1);",
        "f(" + Join("g(" + Join("x", 15, ",") + ")", 15, ",") + ");",
        "x = " + std::string(400, '(') + "1" + std::string(400, ')') + ";",
        "a[" + Join("1", 10, ",") + "] = 2;",
        "x = New f(1); y = New Window(1, 2);",
        "a++; a--; x = !a + ~b - -c;",
        "x = a ? b : c; y = (a ? f(1) : 2);",
        "x = (a).b; y = f(1).g(2).h; z = (a + b).Len();",
        "x = a.b[1, 2].c.d(3); This.x = 1;",
        "\"text\".Print(); CurWindow.Show(); x = CurWindow;",
        "Math.Abs(1); x = Math.PI;",
        "Delete x; Return; Return x + 1; Continue; Break;",
        "Function f { } Function g() { } Function h(a) { }",
        "x = TRUE + FALSE + ON + OFF;",
    };
    for (const std::string& source : cases) {
        CompileResult r = CompileText(source);
        EXPECT_TRUE(r.compiled) << source << ": error " << r.code << " at " << r.column;
    }
}

TEST(Compiler, Errors)
{
    // The error is expected at column 503, which is the 500th parenthesis, as four columns come
    // before the first.
    std::string deep = "x = " + std::string(600, '(') + "1" + std::string(600, ')') + ";";
    std::string chain = "x = a";
    // Each turn adds four columns, and the name in the first call is at column 6. The expected
    // column 3998 is 6 + 4 * 998, the name in the 999th call.
    for (int i = 0; i < 1000; ++i)
        chain += ".b()";
    struct Case {
        std::string source;
        int32_t code;
        int32_t line;
        // For too many arguments or indices it is the comma that leads to the one too many: in the
        // call with sixteen arguments the first comma is at 3 and the fifteenth at 3 + 2 * 14 =
        // 31.
        int32_t column;
    } cases[] = {
        // 3: the sources end inside a block, placed at the last record with a position.
        {"While (x) {\n  y;", 3, 1, 3},
        {"{ x;", 3, 0, 3},
        {"Function f() {\n", 3, 0, 13},
        // 4: no '{' behind a function header.
        {"Function f() x;", 4, 0, 13},
        {"Function f", 4, 0, 0},
        // 6: ';' expected.
        {"Var a, b;", 6, 0, 5},
        {"a = 1", 6, 0, 2},
        {"Break x;", 6, 0, 6},
        {"For (i = 0, j = 0;;) x;", 6, 0, 10},
        {"For (i = 0; i < 3) x;", 6, 0, 19},
        // 13: sixteen arguments or parameters, eleven indices.
        {"f(" + Join("1", 16, ",") + ");", 13, 0, 31},
        {"Function f(" + Join("a", 16, ",") + ") {}", 13, 0, 40},
        {"a[" + Join("1", 11, ",") + "] = 2;", 13, 0, 21},
        // 15: nesting too deep for the stacks.
        {deep, 15, 0, 503},
        {chain + ";", 15, 0, 3998},
        // 16: syntax errors.
        {"New x;", 16, 0, 0},
        {"Else x;", 16, 0, 0},
        {"Case 1: x;", 16, 0, 0},
        {"++a;", 16, 0, 0},
        {"a++ b;", 16, 0, 4},
        {"x = 1; }", 16, 0, 7},
        {"Math;", 16, 0, 0},
        {"x = New Window;", 16, 0, 14},
        {"If x) y;", 16, 0, 3},
        {"If (a b) c;", 16, 0, 6},
        {"x = (1;", 16, 0, 6},
        {"f(a,);", 16, 0, 4},
        {"a = b);", 16, 0, 5},
        {"x = a ? b;", 16, 0, 9},
        {"x = a[1;", 16, 0, 7},
        {"x = [1];", 16, 0, 4},
        {"x = a.;", 16, 0, 5},
        {"Switch (v) { y; }", 16, 0, 13},
        {"Switch (v) { Case 1: Break; y; }", 16, 0, 28},
        {"Switch (v) { Case 1: Break }", 16, 0, 27},
        {"Switch (v) { Case 1 x; }", 16, 0, 20},
        {"Switch (v) { Default x; }", 16, 0, 21},
        {"Switch (v) { Case 1: x;", 16, 0, 22},
        {"Switch v { }", 16, 0, 7},
        {"Switch (v) ;", 16, 0, 11},
        {"While (a) ", 16, 0, 8},
        // 30: New without a class or a call.
        {"x = New 5;", 30, 0, 4},
        {"x = New y;", 30, 0, 8},
    };
    for (const Case& c : cases) {
        CompileResult r = CompileText(c.source);
        EXPECT_FALSE(r.compiled) << c.source;
        EXPECT_EQ(r.code, c.code) << c.source;
        EXPECT_EQ(r.line, c.line) << c.source;
        // A record without a position cannot place an error, so an earlier one does: "a = 1"
        // without its ';' reports column 2, that of the '=', because the number carries none.
        EXPECT_EQ(r.column, c.column) << c.source;
    }
}

namespace {

// Links the program, returning the error thrown (null when it compiled).
std::unique_ptr<CIError> LinkError(CTokenInfos& program)
{
    ScriptCompiler compiler(nullptr);
    // The class list is empty; the texts linked through here use no class.
    compiler.BuildClassRegistry(nullptr, 0);
    try {
        compiler.Link(program);
    } catch (CIError* error) {
        // The caught error now belongs to the caller, who may pass it on to a program.
        return std::unique_ptr<CIError>(error);
    }
    return nullptr;
}

} // namespace

TEST(Compiler, SourcesCompileTogether)
{
    CTokenInfos program;
    const char first[] = "x = 1;\n";
    const std::string second = "Function f() {\r\n  y = 2;\r\n";
    // Adds the first source without its terminating zero. Nothing is compiled until LinkError,
    // which joins both sources into one stream.
    program.Compile(first, sizeof first - 1, SOURCE_Copied | SOURCE_MainCode, "Main://Sources/a.scr", 1);
    // Length 0 makes the program take the text up to its terminator.
    program.AddSource(second.c_str(), 0, "Main://Sources/Group/b.scr", 2);
    std::unique_ptr<CIError> error = LinkError(program);
    ASSERT_TRUE(error);
    // The block opened in the second source is still open at the end of the last.
    EXPECT_EQ(error->GetCode(), 3);
    EXPECT_STREQ(error->GetText(), "Main://Sources/Group/b.scr");
    // The line counts within the second source, and the error takes the place of the last record
    // there that has a position, the ';' at column 7.
    EXPECT_EQ(error->GetLine(), 1);
    EXPECT_EQ(error->GetColumn(), 7);
    // A failed link leaves the sources with the program.
    EXPECT_EQ(program.GetSourceCount(), 2u);
    // The stream stays empty, so no half-linked program is left to run.
    EXPECT_EQ(program.GetStreamLength(), 0u);

    // Releasing the pointer hands the error over to the program, which the formatting calls below
    // read it from.
    program.SetError(error.release());
    EXPECT_EQ(program.GetLastErrorCode(), 3);
    char message[64];
    EXPECT_EQ(program.FormatLastError(message, sizeof message), 18);
    EXPECT_STREQ(message, "Erreur #3 ligne 2.");
    char title[64];
    // The title takes the section before the ':' and the name after the last '/', without its
    // extension; the group between them is dropped.
    EXPECT_EQ(program.GetErrorSourceTitle(title, sizeof title), 8);
    EXPECT_STREQ(title, "Main - b");
    // Five bytes hold "Main" and its terminator, so the element part is left out whole.
    EXPECT_EQ(program.GetErrorSourceTitle(title, 5), 4);
    EXPECT_STREQ(title, "Main");
}

// The error box's title: the section part, and " - " with the element's name only when the
// source name has a '/' and both fit whole in the buffer.
TEST(Compiler, ErrorSourceTitle)
{
    struct Case {
        const char* source;
        // Counts the terminator too: "Demo - Main" has 11 characters and fits in 12 bytes, but
        // with 11 the title falls back to "Demo". A section that is itself too long is cut, as
        // "LongSection" is to "Long" in 5 bytes.
        size_t size;
        const char* title;
    } cases[] = {
        {"Demo://Sources/Main", 64, "Demo - Main"},
        {"Main://Sources/Group/b.scr", 64, "Main - b"},
        {"InitSource", 64, "InitSource"},
        {"Plain", 64, "Plain"},
        {"Demo:Main", 64, "Demo"},
        {"", 64, ""},
        {"Demo://Sources/Main", 12, "Demo - Main"},
        {"Demo://Sources/Main", 11, "Demo"},
        {"Demo://Sources/Main", 6, "Demo"},
        {"LongSection://Sources/Main", 5, "Long"},
        {"InitSource", 5, "Init"},
        {"Demo://Sources/Main", 1, ""},
    };
    for (const Case& c : cases) {
        CTokenInfos program;
        program.SetError(new CIError(16, 0, c.source, 0, 1));
        char title[64];
        // Filled with x so that a terminator the function fails to write cannot be supplied by
        // chance.
        std::memset(title, 'x', sizeof title);
        const int length = program.GetErrorSourceTitle(title, c.size);
        EXPECT_STREQ(title, c.title) << c.source << " in " << c.size;
        // The length returned is that of the title as written after any cut, not the length it
        // would have needed.
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.title))) << c.source << " in " << c.size;
    }
    CTokenInfos clean;
    char title[8] = "xxxxxxx";
    // Without an error the buffer is still written: it becomes an empty text and the length is 0.
    EXPECT_EQ(clean.GetErrorSourceTitle(title, sizeof title), 0);
    EXPECT_STREQ(title, "");
}

TEST(Compiler, SecondSourcePositionsCarryItsIndex)
{
    CTokenInfos program;
    program.AddSource("a;", 0, "one", 0);
    program.AddSource("\n b;", 0, "two", 0);
    ASSERT_EQ(LinkError(program), nullptr);
    EXPECT_EQ(DumpTokenStream(program), "#0 Name a @0:0\n#1 ; @0:1\n#2 Name b @s1:1:1\n#3 ; @s1:1:2\n#4 End\n");
    // Both sources share one identifier table, which holds a and b.
    EXPECT_EQ(program.GetIdentifiers().GetCount(), 2u);
}

TEST(Compiler, RunningErrorsArePlacedAtTheLastPositionUpToTheReadPointer)
{
    CTokenInfos program;
    program.AddSource("x = 1;\ny = 2;", 0, "main", 0);
    ASSERT_EQ(LinkError(program), nullptr);
    // Set by hand, because nothing runs here and the read pointer is meant to place errors in this
    // phase.
    program.m_phase = PHASE_Running;
    // Records: x = 1 ; y = 2 ; End. The Int 2 record has no position: the '=' before it places it.
    const uint8_t* p = program.GetStream();
    // Skips the six records x = 1 ; y = and so leaves the pointer on the number 2.
    for (int i = 0; i < 6; ++i)
        p += RecordAt(p, 0)->length;
    program.m_readPtr = p;
    try {
        program.RaiseError(111, 7);
        // Reached just when RaiseError returns, which it must not do.
        FAIL();
    } catch (CIError* error) {
        EXPECT_EQ(error->GetCode(), 111);
        EXPECT_EQ(error->GetExtra(), 7);
        EXPECT_EQ(error->GetLine(), 1);
        EXPECT_EQ(error->GetColumn(), 2);
        EXPECT_STREQ(error->GetText(), "main");
        CQZException::Delete(error);
    }
    try {
        // Code 0 is raised from the same read pointer, yet the error carries neither a position
        // nor a source name.
        program.RaiseError(0);
        FAIL();
    } catch (CIError* error) {
        EXPECT_EQ(error->GetCode(), 0);
        EXPECT_EQ(error->GetLine(), CIError::NoPosition);
        EXPECT_STREQ(error->GetText(), "");
        EXPECT_EQ(error->IsPlainKind(), 0);
        CQZException::Delete(error);
    }
}

TEST(Compiler, SourceFile)
{
    const char* path = "compiler_test_source.scr";
    // Binary mode keeps the \r\n below as exactly two bytes; on Windows text mode would add
    // another \r.
    std::FILE* file = std::fopen(path, "wb");
    ASSERT_TRUE(file);
    std::fputs("x = 1;\r\ny z;", file);
    std::fclose(file);
    CTokenInfos program;
    EXPECT_TRUE(program.CompileFile(path));
    // The file is gone before the link, so the program has to work from the text it has already
    // read.
    std::remove(path);
    ASSERT_EQ(program.GetSourceCount(), 1u);
    // The path serves as the source name just as it was given.
    EXPECT_EQ(program.GetSource(0).name, path);
    EXPECT_EQ(program.GetSource(0).flags, SOURCE_Copied);
    std::unique_ptr<CIError> error = LinkError(program);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->GetCode(), 16);
    EXPECT_EQ(error->GetLine(), 1);
    EXPECT_EQ(error->GetColumn(), 2);
}

TEST(Compiler, MissingSourceFile)
{
    CTokenInfos program;
    try {
        // The error comes from CompileFile itself, before any link, and so has no place in a text:
        // line and column are both -1.
        program.CompileFile(PLAYER_TEST_DATA "/no such file.scr");
        FAIL();
    } catch (CIError* error) {
        EXPECT_EQ(error->GetCode(), 17);
        EXPECT_EQ(error->GetLine(), -1);
        EXPECT_EQ(error->GetColumn(), -1);
        CQZException::Delete(error);
    }
    // The failed call must not leave an empty source behind, which a later link would take in.
    EXPECT_EQ(program.GetSourceCount(), 0u);
}
