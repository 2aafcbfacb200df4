// The Binary class: byte orders, typed getters and setters with their range and type checks,
// moves, copies, searches, and loading and saving files.
#include "tests/system/SystemScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Every case starts with `b`, a 4-byte Binary.
constexpr const char* FourBytes = "b = New Binary(); b.AllocateData(4);";

// A folder of its own for each test, removed at the end.
class BinaryFiles : public testing::Test {
protected:
    // The folder name joins the run's random seed and the test's name, which keeps tests apart.
    // Removing it first clears what an interrupted run may have left under the same name.
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("system_tests_binary_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Forward slashes let the path be pasted into a script's string literal without backslashes
    // being read as escapes.
    std::string Path(const char* name) const { return (folder / name).generic_string(); }
    void Write(const char* name, const std::string& bytes) const
    {
        // Binary mode keeps line-end bytes unchanged. The unnamed stream closes at the end of the
        // statement, so the bytes are in the file before a script opens it.
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Read(const char* name) const
    {
        // A file that cannot be opened reads as an empty string, which then fails the comparison
        // in the test.
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path folder;
};

}  // namespace

TEST(Binary, ByteOrders)
{
    // The bytes of 0x11223344 are 17, 34, 51 and 68 from the high end. Order 1 stores them so,
    // order 2 reversed, and order 3 puts the high word first with each word's low byte first: 34
    // 17 68 51. A single word in order 3 therefore looks little-endian. Longs read back signed and
    // words unsigned. The float 1.5 is 0x3FC00000, so its first big-endian byte is 63. Order 2 is
    // the default, restored by a call without an argument.
    const ExpressionCase cases[] = {
        {"b.SetLong(0, 0x11223344); b.GetByte(0) + ' ' + b.GetByte(1) + ' ' + b.GetByte(2) + ' ' + b.GetByte(3)",
         "68 51 34 17"},
        {"b.SetByteOrdering(Binary.BIG_ENDIAN); b.SetLong(0, 0x11223344);"
         "b.GetByte(0) + ' ' + b.GetByte(1) + ' ' + b.GetByte(2) + ' ' + b.GetByte(3)",
         "17 34 51 68"},
        {"b.SetByteOrdering(Binary.PDP_ENDIAN); b.SetLong(0, 0x11223344);"
         "b.GetByte(0) + ' ' + b.GetByte(1) + ' ' + b.GetByte(2) + ' ' + b.GetByte(3)",
         "34 17 68 51"},
        {"b.SetByteOrdering(3); b.SetWord(0, 0x1122); b.GetByte(0) + ' ' + b.GetByte(1)", "34 17"},
        {"b.SetByteOrdering(1); b.SetWord(0, 0x1122); b.GetByte(0) + ' ' + b.GetByte(1)", "17 34"},
        {"b.SetByteOrdering(1); b.SetLong(0, -2); b.GetLong(0)", "-2"},
        {"b.SetByteOrdering(1); b.SetWord(2, 0xFFFE); b.GetWord(2)", "65534"},
        {"b.SetByteOrdering(3); b.SetFloat(0, 1.5); b.GetFloat(0)", "1.5"},
        {"b.SetByteOrdering(1); b.SetFloat(0, 1.5); b.GetByte(0)", "63"},
        {"Binary.LITTLE_ENDIAN + ' ' + Binary.BIG_ENDIAN + ' ' + Binary.PDP_ENDIAN", "2 1 3"},
        {"b.GetByteOrdering()", "2"},
        {"b.SetByteOrdering(1); b.SetByteOrdering(); b.GetByteOrdering()", "2"},
        {"b.SetByteOrdering(4)", "error 14"},
    };
    CheckExpressions(cases, FourBytes);
}

TEST(Binary, GettersAndSetters)
{
    // Getters forgive a bad offset, but setters raise error 14; a missing argument is error 21.
    // GetLong(1) needs bytes 1 to 4 of a buffer that ends at 3, so it answers 0. Numbers are cut
    // down: offset 1.9 becomes 1 and value 300 becomes 300 - 256 = 44. SetString keeps room for
    // the closing zero, so 'abcdef' is stored as 'abc'. SetFloat and SetDouble refuse integers. A
    // negative ReSizeData keeps the old data, while a negative AllocateData leaves the Binary
    // empty.
    const ExpressionCase cases[] = {
        // Getters answer the integer 0 outside the buffer, negative offsets included.
        {"c = New Binary(); c.GetDataSize() + ' ' + c.GetByte(0) + ' ' + c.GetByteOrdering()", "0 0 2"},
        {"Program.IsInteger(b.GetChar(4)) && b.GetChar(4) == 0", "1"},
        {"Program.IsInteger(b.GetDouble(0)) && b.GetDouble(0) == 0", "1"},
        {"b.GetLong(1)", "0"},
        {"b.GetByte(-1)", "0"},
        {"b.GetWord(-2147483646 - 2)", "0"},
        {"b.GetString(4)", ""},
        {"b.GetString(-1)", ""},
        {"b.GetByte()", "error 21"},
        {"b.GetByte('1')", "error 14"},
        {"b.SetByte(1.9, 300); b.GetByte(1)", "44"},
        {"b.SetLong(1, 5)", "error 14"},
        {"b.SetByte(-1, 5)", "error 14"},
        {"b.SetByte(0)", "error 21"},
        {"b.SetByte(0, 'x')", "error 14"},
        {"b.SetChar(0, 'xy'); b.SetChar(1, ''); b.SetByte(1, 0); b.GetString(0)", "x"},
        {"b.SetChar(4, 'x')", "error 14"},
        {"b.SetChar(0, 65)", "error 14"},
        {"b.SetString(0, 'abcdef'); b.GetString(0) + b.GetByte(3)", "abc0"},
        {"b.SetString(0, 'ab'); b.GetString(0)", "ab"},
        {"b.SetString(0, 'abcd'); b.SetString(3, 'z'); b.GetString(0)", "abc"},
        {"b.SetString(4, 'a')", "error 14"},
        {"b.SetString(0, 1)", "error 14"},
        {"c = New Binary(); c.SetString(0, 'a')", "error 14"},
        {"b.SetLong(0, 0x41424344); b.GetString(0)", "DCBA"},
        {"b.SetByte(0, 0); b.GetChar(0)", ""},
        {"b.SetFloat(0, 1)", "error 14"},
        {"c = New Binary(); c.AllocateData(8); c.SetDouble(0, 1)", "error 14"},
        {"c = New Binary(); c.AllocateData(8); c.SetByteOrdering(3); c.SetDouble(0, 1.0); c.GetDouble(0)", "1"},
        {"c = New Binary(); c.AllocateData(8); c.SetDouble(1, 1.0)", "error 14"},
        {"b.GetStringSize('abc') + ' ' + b.GetStringSize()", "4 1"},
        {"b.GetByteSize() + b.GetWordSize() + b.GetLongSize() + b.GetCharSize() + b.GetDoubleSize() + b.GetFloatSize()",
         "20"},
        {"b.ReSizeData(2); b.GetDataSize()", "2"},
        {"b.ReSizeData(-1) + ' ' + b.GetDataSize()", "0 4"},
        {"b.AllocateData(-1) + ' ' + b.GetDataSize()", "0 0"},
        {"b.AllocateData()", "error 21"},
        {"b.FreeData(); b.GetDataSize()", "0"},
    };
    CheckExpressions(cases, FourBytes);
}

TEST(Binary, MoveCopyCompareFind)
{
    // MoveData takes source, target and count, and must cope with overlap: 17 34 51 68 becomes 17
    // 17 34 51. CopyData shortens the count to what the source holds and grows the target: from
    // offset 1 only 3 bytes remain, so the size is 10 + 3 = 13. Copying a Binary into itself must
    // keep the source bytes while the buffer grows to 6. Find answers -1 for an empty pattern, a
    // negative start, or a match that would run past the end.
    const ExpressionCase cases[] = {
        {"b.SetLong(0, 0x44332211); b.MoveData(0, 1, 3) + ' ' + b.GetByte(1) + ' ' + b.GetByte(3)", "1 17 51"},
        {"b.MoveData(0, 2, 3)", "0"},
        {"b.MoveData(4, 0, 0)", "0"},
        {"b.MoveData(-1, 0, 1)", "0"},
        {"b.MoveData(0, 1, -1)", "0"},
        {"b.MoveData(0, 1)", "error 21"},
        {"c = New Binary(); c.MoveData(0, 1)", "0"},
        {"c = New Binary(); b.SetLong(0, 0x44332211); b.CopyData(c, 1, 10, 4) + ' ' + c.GetDataSize() + ' ' + c.GetByte(10) + ' ' + c.GetByte(12)",
         "1 13 34 68"},
        {"c = New Binary(); b.CopyData(c, 4, 0, 1)", "0"},
        {"c = New Binary(); b.CopyData(c, -1, 0, 1)", "0"},
        {"c = New Binary(); b.CopyData(c, 0, -1, 1)", "0"},
        {"c = New Binary(); b.CopyData(c, 0, 0)", "error 14"},
        {"b.CopyData(1, 0, 0, 1)", "error 14"},
        {"b.SetLong(0, 0x44332211); b.CopyData(b, 0, 2, 4) + ' ' + b.GetDataSize() + ' ' + b.GetByte(5)", "1 6 68"},
        {"c = New Binary(); d = New Binary(); c.IsEqual(d)", "1"},
        {"c = New Binary(); c.IsEqual(b)", "0"},
        {"c = New Binary(); b.SetLong(0, 7); b.CopyData(c, 0, 0, 4); c.IsEqual(b)", "1"},
        {"b.IsEqual(3)", "error 14"},
        {"p = New Binary(); p.AllocateData(2); p.SetWord(0, 0x2211); b.SetLong(0, 0x22112211); b.Find(p) + ' ' + b.Find(p, 1)",
         "0 2"},
        {"p = New Binary(); p.AllocateData(2); p.SetWord(0, 0x2211); b.SetLong(0, 0x11000000); b.Find(p)", "-1"},
        {"p = New Binary(); p.AllocateData(2); p.SetWord(0, 0x2211); b.SetLong(0, 0x22112211); b.Find(p, 3)", "-1"},
        {"p = New Binary(); b.Find(p)", "-1"},
        {"p = New Binary(); p.AllocateData(1); p.SetByte(0, 9); b.SetLong(0, 9); b.Find(p, -1)", "-1"},
    };
    CheckExpressions(cases, FourBytes);
}

TEST_F(BinaryFiles, LoadAndSave)
{
    Write("in.bin", std::string("\x01\x02\x03\x04\x05", 5));
    Write("long.bin", "0123456789");
    std::string in = Path("in.bin");
    // LoadData takes a file offset and a count; an offset past the end succeeds with no data. In
    // SaveData the values after the path are a flag, the data offset, the file offset and the
    // count. So 0, 1, 4 writes 'BC' over bytes 4 and 5 of the existing file and leaves the rest,
    // while 1, 0, 0, 2 leaves a file holding just 'AB'.
    std::string script =
        "b = New Binary('" + in + "'); whole = b.GetDataSize() + ' ' + b.GetByte(4);"
        "part = b.LoadData('" + in + "', 1, 2) + ' ' + b.GetDataSize() + ' ' + b.GetByte(0);"
        "past = b.LoadData('" + in + "', 9) + ' ' + b.GetDataSize();"
        "missing = b.LoadData('" + Path("none.bin") + "');"
        "negative = b.LoadData('" + in + "', -1);"
        "b.AllocateData(3); b.SetByte(0, 65); b.SetByte(1, 66); b.SetByte(2, 67);"
        "inPlace = b.SaveData('" + Path("long.bin") + "', 0, 1, 4);"
        "fresh = b.SaveData('" + Path("new.bin") + "');"
        "emptied = b.SaveData('" + Path("long2.bin") + "', 1, 0, 0, 2);"
        "noFolder = b.SaveData('" + Path("no/such/folder.bin") + "');";
    ScriptRun run = RunSystemScript(script);
    // File failures come back as 0 in the script's variables, so the script itself must still end
    // without an error.
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("whole"), "5 5");
    EXPECT_EQ(run.Global("part"), "1 2 2");
    EXPECT_EQ(run.Global("past"), "1 0");
    EXPECT_EQ(run.Global("missing"), "0");
    EXPECT_EQ(run.Global("negative"), "0");
    EXPECT_EQ(run.Global("inPlace"), "1");
    EXPECT_EQ(Read("long.bin"), "0123BC6789");
    EXPECT_EQ(run.Global("fresh"), "1");
    EXPECT_EQ(Read("new.bin"), "ABC");
    EXPECT_EQ(run.Global("emptied"), "1");
    EXPECT_EQ(Read("long2.bin"), "AB");
    EXPECT_EQ(run.Global("noFolder"), "0");
}

TEST_F(BinaryFiles, SaveErrors)
{
    // Wrong calls raise script errors, unlike file failures, which are answered with 0. Saving a
    // Binary that holds no data counts as a wrong call and has an error number of its own.
    const ExpressionCase cases[] = {
        {"b.SaveData()", "error 21"},
        {"b.SaveData(1)", "error 14"},
        {"c = New Binary(); c.SaveData('x.bin')", "error 87"},
        {"b.LoadData()", "error 21"},
        {"b.LoadData(3)", "error 14"},
    };
    CheckExpressions(cases, FourBytes);
}

#ifndef _WIN32
// A write that fails is reported, not answered as success.
TEST(Binary, SaveDataReportsAFailedWrite)
{
    // This Linux device opens normally but fails writes as if the disk were full. With so few
    // bytes a buffered write may fail only when flushed, so the result must take that step into
    // account. Without the device the test would exercise some other case.
    ASSERT_TRUE(std::filesystem::exists("/dev/full"));
    ScriptRun run = RunSystemScript("b = New Binary(); b.AllocateData(4); x = b.SaveData('/dev/full');");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("x"), "0");
}
#endif
