// Byte orders, rectangles, path-name helpers and the exception base.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/ByteOrder.h"
#include "core/PathNames.h"
#include "core/QZException.h"
#include "core/Rect.h"

// Runs small helpers on fixed inputs and compares their exact results, return values as well as
// written buffers. Where a test has a table, its loop prints the failing case, so covering another
// input means adding a row. The path helpers write into buffers the caller owns, and some tests
// pass one buffer through several calls to check that each call copes with what the last one left.
// No state is shared between the tests, so they can run in any order.
TEST(ByteOrder, Convert32And16)
{
    struct Case {
        uint32_t value;
        int32_t from, to;
        uint32_t result;
    };
    // Between 1 and 2 all four bytes are reversed, between 1 and 3 the bytes within each half are
    // swapped, and between 2 and 3 the halves are swapped. Each holds in both directions. An order
    // outside 1 to 3 gives 0.
    const Case cases32[] = {
        {0x0A0B0C0D, 1, 2, 0x0D0C0B0A}, {0x0A0B0C0D, 2, 1, 0x0D0C0B0A},
        {0x0A0B0C0D, 1, 3, 0x0B0A0D0C}, {0x0A0B0C0D, 3, 1, 0x0B0A0D0C},
        {0x0A0B0C0D, 2, 3, 0x0C0D0A0B}, {0x0A0B0C0D, 3, 2, 0x0C0D0A0B},
        {0x0A0B0C0D, 3, 3, 0x0A0B0C0D}, {0x0A0B0C0D, 0, 2, 0},
        {0x0A0B0C0D, 2, 4, 0},
    };
    for (const Case& c : cases32)
        EXPECT_EQ(ConvertByteOrder32(c.value, c.from, c.to), c.result)
            << c.from << " to " << c.to;
    // Orders 2 and 3 agree within 16 bits, so only a change to or from 1 swaps. Unknown orders
    // return the value unchanged, unlike the 32-bit form.
    const Case cases16[] = {
        {0x0102, 2, 3, 0x0102}, {0x0102, 1, 3, 0x0201}, {0x0102, 3, 1, 0x0201},
        {0x0102, 1, 2, 0x0201}, {0x0102, 2, 2, 0x0102}, {0x0102, 0, 9, 0x0102},
    };
    for (const Case& c : cases16) {
        EXPECT_EQ(ConvertByteOrder16(uint16_t(c.value), c.from, c.to), c.result)
            << c.from << " to " << c.to;
        EXPECT_EQ(ConvertByteOrder16Wide(c.value, c.from, c.to), c.result)
            << c.from << " to " << c.to;
    }
    EXPECT_EQ(GetHostByteOrder(), 2);
}

// Converted doubles are compared by their bits, because a reordered pattern may be a NaN, which
// equals nothing.
static uint64_t Bits(double d)
{
    uint64_t v;
    std::memcpy(&v, &d, 8);
    return v;
}

static double FromBits(uint64_t v)
{
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

TEST(ByteOrder, ConvertDoubleAndFloat)
{
    const double value = FromBits(0x1111222233334444ull);
    // Each 16-bit word here has two equal bytes, so only the order of the words shows, and 2 to 3
    // looks the same as 1 to 2. The mixed value below tells them apart.
    EXPECT_EQ(Bits(ConvertByteOrderDouble(value, 2, 3)), 0x4444333322221111ull);
    EXPECT_EQ(Bits(ConvertByteOrderDouble(value, 1, 2)), 0x4444333322221111ull);
    const double mixed = FromBits(0x0102030405060708ull);
    EXPECT_EQ(Bits(ConvertByteOrderDouble(mixed, 1, 2)), 0x0807060504030201ull);
    EXPECT_EQ(Bits(ConvertByteOrderDouble(mixed, 1, 3)), 0x0201040306050807ull);
    EXPECT_EQ(Bits(ConvertByteOrderDouble(mixed, 2, 3)), 0x0708050603040102ull);
    // Converting there and back must restore the bits for all nine pairs, equal orders included.
    for (int from = 1; from <= 3; ++from)
        for (int to = 1; to <= 3; ++to)
            EXPECT_EQ(Bits(ConvertByteOrderDouble(ConvertByteOrderDouble(mixed, from, to), to, from)),
                      Bits(mixed))
                << from << " to " << to;
    EXPECT_EQ(ConvertByteOrderDouble(1.5, 0, 2), 0.0);
    // 1.0f is 0x3F800000, so the reversed bytes read 0x0000803F.
    float f = ConvertByteOrderFloat(1.0f, 1, 2);
    uint32_t fb;
    std::memcpy(&fb, &f, 4);
    EXPECT_EQ(fb, 0x0000803Fu);
}

TEST(Rect, SizeAndNormalize)
{
    Rect r;
    // Both pairs are given the wrong way round, so Normalize has to swap left with right and top
    // with bottom.
    r.Set(10, 20, 0, 5);
    r.Normalize();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 20);
    Rect s;
    // The last two arguments are a size: right is 3 + 30 and bottom is 4 + 40. The copied edges
    // are replaced.
    s.CopyFrom(r).SetFromSize(3, 4, 30, 40);
    EXPECT_EQ(s.right, 33);
    EXPECT_EQ(s.bottom, 44);
    EXPECT_EQ(s.Width(), 30);
    EXPECT_EQ(s.Height(), 40);
}

TEST(PathNames, FileNameAndTitle)
{
    struct Case {
        const char* path;
        const char* name;
        int nameResult;
        const char* title;
        int titleResult;
    };
    // For a path with a backslash or slash the results count the terminating 0: "file.txt" gives
    // 9. Without one, the name is empty with result 0 and the title's result is the whole path's
    // length. The title loses ".txt" but keeps ".c" and ".jpeg".
    const Case cases[] = {
        {"C:\\dir\\file.txt", "file.txt", 9, "file", 5},
        {"file.txt", "", 0, "file", 8},
        {"a/b.c", "b.c", 4, "b.c", 4},
        {"C:\\dir\\file.jpeg", "file.jpeg", 10, "file.jpeg", 10},
        {"abc", "", 0, "abc", 3},
        {"C:\\dir\\", "", 1, "", 1},
        {"C:\\dir\\.txt", ".txt", 5, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char out[kMaxPath];
        EXPECT_EQ(GetFileNameFromPath(c.path, out), c.nameResult);
        EXPECT_STREQ(out, c.name);
        EXPECT_EQ(GetFileTitleFromPath(c.path, out), c.titleResult);
        EXPECT_STREQ(out, c.title);
    }
    // The 400-character name must be cut to the buffer size less one, leaving room for the
    // terminating 0.
    std::string longPath = "C:\\" + std::string(400, 'x');
    char out[kMaxPath];
    GetFileNameFromPath(longPath.c_str(), out);
    EXPECT_EQ(std::strlen(out), kMaxPath - 1);
}

TEST(PathNames, IsPathRoot)
{
    struct Case {
        const char* path;
        int result;
        int flag;
    };
    // The empty path and paths ending in a backslash or colon count as roots, even "dir\\". The
    // flag is 1 for those longer than two characters.
    const Case cases[] = {
        {"", 1, 0},  {"C:", 1, 0},    {"\\", 1, 0},        {"C:\\", 1, 1},
        {"x:", 1, 0}, {"dir\\", 1, 1}, {"C:\\dir", 0, 0}, {"name", 0, 0},
        {"ab:", 1, 1},
    };
    for (const Case& c : cases) {
        // Starts at neither 0 nor 1, so a call that leaves the flag unwritten fails.
        int flag = 7;
        EXPECT_EQ(IsPathRoot(c.path, &flag), c.result) << c.path;
        EXPECT_EQ(flag, c.flag) << c.path;
    }
}

TEST(PathNames, Extensions)
{
    struct Case {
        const char* path;
        const char* extension;
        const char* result;
    };
    // An existing extension is replaced, from its last dot on. A dot in a directory name does not
    // count, and the new extension may come with or without its own.
    const Case append[] = {
        {"C:\\a.b\\file", "txt", "C:\\a.b\\file.txt"},
        {"file.old", "txt", "file.txt"},
        {"file.old", ".txt", "file.txt"},
        {"file", "txt", "file.txt"},
        {"a.b.c", "d", "a.b.d"},
    };
    for (const Case& c : append) {
        char buffer[kMaxPath];
        std::strcpy(buffer, c.path);
        AppendExtension(buffer, sizeof buffer, c.extension);
        EXPECT_STREQ(buffer, c.result) << c.path;
    }
    // "file.text" needs ten bytes with its 0 and the buffer has nine, so the path must stay as it
    // was.
    char tight[9] = "file.old";
    AppendExtension(tight, sizeof tight, "text");
    EXPECT_STREQ(tight, "file.old");

    const Case replace[] = {
        {"C:\\a.b\\file", "txt", "C:\\a.b\\file.txt"},
        {"C:\\dir\\file.old", ".txt", "C:\\dir\\file.txt"},
        {"C:file.x", "y", "C:file.y"},
        {"", "txt", ""},
    };
    for (const Case& c : replace) {
        RefString path(c.path);
        ReplaceExtension(path, c.extension);
        EXPECT_EQ(path, c.result) << c.path;
    }
}

TEST(PathNames, TrailingBackslash)
{
    char a[kMaxPath] = "C:\\dir";
    EnsureTrailingBackslash(a, sizeof a);
    EXPECT_STREQ(a, "C:\\dir\\");
    EnsureTrailingBackslash(a, sizeof a);
    EXPECT_STREQ(a, "C:\\dir\\");
    StripTrailingBackslash(a);
    EXPECT_STREQ(a, "C:\\dir");
    // A drive root keeps its backslash, since "C:" alone means the current directory of that
    // drive.
    char root[kMaxPath] = "C:\\";
    StripTrailingBackslash(root);
    EXPECT_STREQ(root, "C:\\");
    char empty[kMaxPath] = "";
    EnsureTrailingBackslash(empty, sizeof empty);
    EXPECT_STREQ(empty, "");
}

TEST(QZException, ThrownAndDeletedByPointer)
{
    try {
        // Thrown as a pointer, so the handler for the base pointer catches it and has to release
        // the object through Delete.
        throw new CQZIntException(-42);
    } catch (CQZException* e) {
        EXPECT_EQ(e->IsPlainKind(), 1);
        auto* coded = dynamic_cast<CQZIntException*>(e);
        ASSERT_NE(coded, nullptr);
        EXPECT_EQ(coded->GetCode(), -42);
        CQZException::Delete(e);
    }
    CQZException::Delete(nullptr);
}
