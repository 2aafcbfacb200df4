// The File class on real files: line ends, separated and quoted fields, positions, writing,
// opening modes and the recorded disk error.
#include "system/CIDisk.h"
#include "system/CIFile.h"
#include "tests/system/SystemScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A fresh folder under the temporary folder, removed with its files.
class TempFolder {
public:
    explicit TempFolder(const char* tag)
    {
        static int counter = 0;
        // The counter separates folders within one run, and the low 24 bits of the object's
        // address make a clash with another run unlikely.
        m_path = std::filesystem::temp_directory_path() /
                 ("file_" + std::string(tag) + "_" + std::to_string(++counter) + "_" +
                  std::to_string(reinterpret_cast<uintptr_t>(this) & 0xFFFFFF));
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not end the test program from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // The script-ready path of a file in the folder (forward slashes need no escaping).
    std::string Path(const char* name) const { return (m_path / name).generic_string(); }
    std::string Write(const char* name, const std::string& bytes) const
    {
        // Binary mode keeps the line ends byte for byte. The temporary stream closes at the end of
        // the statement, so the bytes are on disk before a script opens the file.
        std::ofstream(m_path / name, std::ios::binary) << bytes;
        return Path(name);
    }
    std::string Read(const char* name) const
    {
        std::ifstream in(m_path / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path m_path;
};

ScriptRun RunFileScript(const std::string& text)
{
    // Both classes are registered before each script, so a test can run alone or in any order.
    RegisterDiskClass();
    RegisterFileClass();
    return RunSystemScript(text);
}

} // namespace

// Two line-end characters in a row, equal or mixed, count as one line end. In "ab\n\n\ncd" the
// first two end "ab", the third ends an empty line, and "cd" follows. Reads past the end give
// empty strings.
TEST(File, ReadLnLineEnds)
{
    TempFolder folder("lines");
    struct Case {
        const char* name;
        std::string bytes;
        const char* expected;  // the results joined by '|'
    };
    const Case cases[] = {
        {"crlf, lf lf", "ab\r\ncd\n\nef", "ab|cd|ef||"},
        {"lf cr, cr cr", "ab\n\rcd\r\ref", "ab|cd|ef||"},
        {"three line ends keep one empty line", "ab\n\n\ncd", "ab||cd||"},
        {"zero byte ends a line", std::string("ab\0cd", 5), "ab|cd|||"},
        {"long line across pieces", std::string(600, 'x') + "\r\ny",
         nullptr},
    };
    for (const Case& c : cases) {
        std::string path = folder.Write("l.txt", c.bytes);
        // Five reads in all. The final position must equal the file size, so reading on at the end
        // does not move past it.
        ScriptRun run = RunFileScript("f = New File('" + path +
                                      "', File.READONLY); x = f.ReadLn(); r = x;"
                                      "for (i = 0; i < 4; i++) { r = r + '|' + f.ReadLn(); }"
                                      "n = f.GetPosition();");
        ASSERT_EQ(run.code, 0) << c.name << ": " << run.message;
        if (c.expected) {
            std::string expected = c.expected;
            EXPECT_EQ(run.Global("r").substr(0, expected.size()), expected) << c.name;
        } else {
            EXPECT_EQ(run.Global("x"), std::string(600, 'x')) << c.name;
        }
        EXPECT_EQ(run.Global("n"), std::to_string(c.bytes.size())) << c.name;
    }
}

TEST(File, ReadFields)
{
    TempFolder folder("fields");
    struct Case {
        const char* name;
        std::string bytes;
        const char* arguments;
        const char* expected;  // three reads joined by '|'; '#' for a read that set no result
    };
    // After a closing quote the separator still ends a field, hence the empty one between x,y and
    // z. Own separators replace the comma, so "c,d" stays whole. Unlike in ReadLn, "\n\n" counts
    // as two line ends here and yields an empty field, while "\r\n" is one.
    const Case cases[] = {
        {"commas, then the end", "a,b,c", "", "a|b|c|#"},
        {"quoted with a separator inside", "\"x,y\",z", "File.HANDLEQUOTES", "x,y||z|#"},
        {"quotes returned", "\"x,y\",z", "File.HANDLEQUOTES, File.RETURNQUOTES",
         "\"x,y\"||z|#"},
        {"text before the quote dropped", "ab\"cd\"", "File.HANDLEQUOTES", "cd|#|#|#"},
        {"quote cut by a line end", "\"ab\ncd", "File.HANDLEQUOTES", "ab|cd|#|#"},
        {"spaces skipped", "  abc\t,d", "File.SKIPSPACES", "abc|d|#|#"},
        {"own separators", "a;b\tc,d", "';\t'", "a|b|c,d|#"},
        {"line ends end fields", "a\r\nb\n\nc", "", "a|b||c"},
    };
    for (const Case& c : cases) {
        std::string path = folder.Write("f.txt", c.bytes);
        // x is set to '#' before the read, so a read that yields no result leaves the mark
        // visible.
        std::string read = std::string("x = '#'; x = f.Read(") + c.arguments + ");";
        std::string script = "f = New File('" + path + "', File.READONLY); r = '';";
        // Four reads are joined, so an expectation needs four parts.
        for (int i = 0; i < 4; ++i)
            script += read + (i ? "r = r + '|' + x;" : "r = x;");
        ScriptRun run = RunFileScript(script);
        ASSERT_EQ(run.code, 0) << c.name << ": " << run.message;
        EXPECT_EQ(run.Global("r"), c.expected) << c.name;
    }
}

// Open on a missing file answers 0 and creates nothing. New File with the path of an existing file
// keeps its 11 bytes, whereas Create on the same path empties it, so "k" is all that remains.
TEST(File, WritePositionsAndModes)
{
    TempFolder folder("write");
    std::string path = folder.Path("w.txt");
    ScriptRun run = RunFileScript(
        "f = New File(); opened = f.Open('" + path + "'); isOpen = f.IsOpened();"
        "created = f.Create('" + path + "'); a = f.WriteLn('ab', 12); b = f.WriteLn();"
        "c = f.Write('xyz', ''); len = f.GetLength(); f.SetPosition(100); pos = f.GetPosition();"
        "f.SetPosition(1); f.Write('Q'); len2 = f.GetLength(); p = f.GetFilePath(); f.Close();"
        "stillOpen = f.IsOpened(); g = New File('" + path + "'); glen0 = g.GetLength(); g.Create('" + path + "');"
        "glen = g.GetLength();"
        "g.Write('k'); g.Close();");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("opened"), "0");
    EXPECT_EQ(run.Global("isOpen"), "0");
    EXPECT_EQ(run.Global("created"), "1");
    EXPECT_EQ(run.Global("a"), "1");
    EXPECT_EQ(run.Global("b"), "1");
    EXPECT_EQ(run.Global("c"), "1");
    // "ab12" with a two-byte line end is 6, the empty line adds 2 and "xyz" adds 3: 11 in total.
    EXPECT_EQ(run.Global("len"), "11");
    // A position past the end, 100, is cut to the length.
    EXPECT_EQ(run.Global("pos"), "11");
    // Writing at position 1 overwrites a byte instead of inserting one.
    EXPECT_EQ(run.Global("len2"), "11");
    EXPECT_EQ(run.Global("p"), path);
    EXPECT_EQ(run.Global("stillOpen"), "0");
    EXPECT_EQ(run.Global("glen0"), "11");
    EXPECT_EQ(run.Global("glen"), "0");
    EXPECT_EQ(folder.Read("w.txt"), "k");
}

// With a path to a missing file the constructor creates it, ready for writing.
TEST(File, ConstructorCreatesAndErrors)
{
    TempFolder folder("ctor");
    std::string path = folder.Path("new.txt");
    ScriptRun created =
        RunFileScript("f = New File('" + path + "'); f.Write('hi'); n = f.GetLength(); f.Close();");
    ASSERT_EQ(created.code, 0) << created.message;
    EXPECT_EQ(created.Global("n"), "2");
    EXPECT_EQ(folder.Read("new.txt"), "hi");

    struct Case {
        const char* script;
        int32_t code;
    };
    // A member used without an open file gives error 48, an empty name 29, and an unknown mode 14.
    const Case cases[] = {
        {"f = New File(); x = f.ReadLn();", 48},
        {"f = New File(); x = f.Open('');", 29},
        {"f = New File(); x = f.Open('a', 7);", 14},
        {"f = New File(); x = f.GetPosition();", 48},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunFileScript(c.script).code, c.code) << c.script;

    // A negative position is an argument error, unlike one past the end, which is clamped.
    std::string bad = "f = New File('" + path + "'); f.SetPosition(-1);";
    EXPECT_EQ(RunFileScript(bad).code, 14);
    // The parent folder does not exist, so the open fails. The script learns this from the result
    // 0.
    std::string missing = "f = New File(); x = f.Open('" + folder.Path("none/x.txt") +
                          "');";
    ScriptRun failed = RunFileScript(missing);
    EXPECT_EQ(failed.Global("x"), "0");
}
