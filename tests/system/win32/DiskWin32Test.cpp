// The Disk members that reach the file system, in a folder of their own.
#include "system/CIDisk.h"
#include "system/CIFile.h"
#include "tests/core/win32/TempFolder.h"
#include "tests/system/SystemScript.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A test folder whose paths a script can name: as a text with forward slashes.
class DiskFolder : public TempFolder {
public:
    explicit DiskFolder(const char* tag) : TempFolder(std::string("disk_") + tag) {}
    // The path as a script text, its backslashes written as forward slashes.
    std::string Script(const std::string& name = "") const
    {
        std::string s = Path(name);
        for (char& c : s)
            if (c == '\\')
                c = '/';
        // The quotes are part of the result, so callers paste it straight into a script as an
        // argument.
        return "'" + s + "'";
    }
};

ScriptRun RunDiskScript(const std::string& text)
{
    // Both classes are registered for every run, since some steps create a File beside their Disk
    // calls.
    RegisterDiskClass();
    RegisterFileClass();
    return RunSystemScript(text);
}

} // namespace

TEST(DiskWin32, ListFilesOptions)
{
    DiskFolder folder("list");
    // b.txt is created before A.txt, so the order of creation differs from the sorted order
    // expected below. The folder s must exist before the file inside it.
    folder.File("b.txt");
    folder.File("A.txt");
    folder.Folder("s");
    folder.File("s\\c.txt");
    struct Case {
        const char* options;
        const char* expected;  // entries without the folder, joined by '|', then the count
    };
    // A folder is listed with a closing backslash. The cases without Disk.SORT expect at most one
    // entry, so none depends on the order in which the file system lists names.
    const Case cases[] = {
        {"Disk.SORT", "A.txt|b.txt|s\\|#3"},
        {"Disk.SORT, Disk.SUBDIRS", "A.txt|b.txt|s\\|s\\c.txt|#4"},
        {"Disk.SORT, Disk.SUBDIRS, Disk.NODIRS", "A.txt|b.txt|s\\c.txt|#3"},
        {"Disk.SUBDIRS, Disk.NOFILES", "s\\|#1"},
        {"Disk.NOFILES, Disk.NODIRS", "#0"},
        // Bare names are sorted as they are stored.
        {"Disk.SORT, Disk.SHORTNAMES, Disk.SUBDIRS", "A.txt|b.txt|c.txt|s\\|#4"},
    };
    std::string base = folder.Path();
    for (const Case& c : cases) {
        // The script walks the array up to its first empty entry, while GetNFilenames gives the
        // count on its own; the two are checked together.
        ScriptRun run = RunDiskScript(std::string("a = Disk.ListFiles(") + c.options + ", " +
                                      folder.Script() + "); r = ''; i = 0;"
                                      "while (a[i] != '') { r = r + a[i] + '|'; i++; }"
                                      "n = Disk.GetNFilenames();");
        ASSERT_EQ(run.code, 0) << c.options << ": " << run.message;
        std::string listed = run.Global("r");
        // Cuts the folder's path out of every entry, wherever it stands in the joined text. Each
        // erase shortens the text, so the search ends, provided base is not empty. With
        // Disk.SHORTNAMES there is nothing to cut.
        for (size_t at; (at = listed.find(base)) != std::string::npos;)
            listed.erase(at, base.size());
        EXPECT_EQ(listed + "#" + run.Global("n"), c.expected) << c.options;
    }
    // Here the folder comes first and the option last. A.txt and b.txt both match '*.txt', so
    // accepting either pattern would count 2; only b.txt matches both.
    ScriptRun patterns = RunDiskScript("a = Disk.ListFiles(" + folder.Script() +
                                       ", '*.txt', 'b*', Disk.NODIRS); n = Disk.GetNFilenames();");
    EXPECT_EQ(patterns.Global("n"), "1");
}

TEST(DiskWin32, FileOperationsAndErrors)
{
    DiskFolder folder("ops");
    // These sizes feed the table: appending the 5 bytes of "hello" to the 2 of "ab" gives the 7
    // expected of dst.txt, which the failed append to no.txt must leave unchanged.
    folder.File("src.txt", "hello");
    folder.File("dst.txt", "ab");
    auto f = [&](const char* name) { return folder.Script(name); };
    // The expected text is either the value of the expression or "error " with the code that ended
    // the script.
    struct Step {
        std::string expression;
        const char* expected;
    };
    // In order: each step sees the files of the steps before it.
    const Step steps[] = {
        {"Disk.CopyFile(" + f("src.txt") + ", " + f("copy.txt") + ")", "1"},
        {"Disk.AppendFile(" + f("src.txt") + ", " + f("dst.txt") + ")", "1"},
        {"Disk.AppendFile(" + f("src.txt") + ", " + f("no.txt") + ")", "0"},
        {"Disk.GetFileSize(" + f("dst.txt") + ")", "7"},
        {"Disk.GetFileSize(" + f("") + ")", "0"},
        {"Disk.MakeDirectory(" + f("d") + ")", "1"},
        {"Disk.IsDirectory(" + f("d") + ")", "1"},
        {"Disk.Exist(" + f("copy.txt") + ")", "1"},
        {"Disk.Rename(" + f("copy.txt") + ", " + f("moved.txt") + ")", "1"},
        {"Disk.Exist(" + f("copy.txt") + ")", "0"},
        {"Disk.Delete(" + f("moved.txt") + ")", "1"},
        {"Disk.SetCurrentDirectory(" + f("missing") + ")", "0"},
        {"first = Disk.SetCurrentDirectory(" + f("missing") + "); Disk.GetLastDiskErrorCode()",
         "2"},
        {"g = New File(); first = g.Open(" + f("none.txt") + "); Disk.GetLastDiskErrorCode() != 0",
         "1"},
        {"first = Disk.GetFileSize(" + f("missing") + "); Disk.GetLastDiskErrorCode()", "0"},
        {"Disk.Delete()", "error 29"},
        {"Disk.CreateTemporaryFile(3)", "error 14"},
    };
    for (const Step& step : steps) {
        std::string text = step.expression;
        // Only the part after the last semicolon is assigned to x; what precedes it runs first in
        // the same script. So "first = Disk.SetCurrentDirectory(...); Disk.GetLastDiskErrorCode()"
        // makes the failing call, then puts its code, 2, in x. Without a semicolon the setup is
        // empty.
        size_t last = text.rfind(';');
        std::string setup = last == std::string::npos ? "" : text.substr(0, last + 1);
        std::string expression = last == std::string::npos ? text : text.substr(last + 1);
        ScriptRun run = RunDiskScript(setup + " x = " + expression + ";");
        // A script that fails has no useful x, so its code takes the place of the value and both
        // outcomes fit one comparison.
        std::string actual = run.code ? "error " + std::to_string(run.code) : run.Global("x");
        EXPECT_EQ(actual, step.expected) << step.expression;
    }
}

TEST(DiskWin32, TemporaryFilesAndErrorText)
{
    // The extension is given once with its dot and once without. The last call names a missing
    // folder, so that there is an error for the message to describe.
    ScriptRun run = RunDiskScript(
        "a = Disk.CreateTemporaryFile('.dat'); b = Disk.CreateTemporaryFile('dat');"
        "ea = Disk.Exist(a); sb = Disk.GetFileSize(b); first = Disk.SetCurrentDirectory('Q:/none');"
        "msg = Disk.GetLastDiskErrorString();");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_NE(run.Global("a"), run.Global("b"));
    EXPECT_NE(run.Global("a").find(".dat"), std::string::npos);
    // The dot passed in '.dat' must not be doubled by one that the member adds itself.
    EXPECT_EQ(run.Global("a").find("..dat"), std::string::npos);
    EXPECT_EQ(run.Global("ea"), "1");
    EXPECT_EQ(run.Global("sb"), "0");
    EXPECT_NE(run.Global("msg"), "");
    // Windows' own error texts usually end in a period and a line break; the script must get the
    // text without that period.
    EXPECT_NE(run.Global("msg").back(), '.');
}
