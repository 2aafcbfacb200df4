/*
 * Checks how IdentifyFile3D tells file kinds apart by content, and what it writes into the
 * caller's message buffer. Small helpers build file images in memory, several of them in pairs on
 * either side of a limit, such as one byte too short or one version too new. The stream tests also
 * require the position to be put back and the buffer's capacity to be respected. The last test
 * goes through IdentifyFile3DByName with real paths, where a missing file and a folder come into
 * play.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "SceneBytes.h"
#include "scenefiles/File3DKind.h"

namespace {

// Takes the bytes by value and grows its own copy with zeros. A size smaller than the content
// would cut it instead.
std::vector<uint8_t> Padded(SceneBytes b, size_t size)
{
    b.bytes.resize(size, 0);
    return b.bytes;
}

// The size is a parameter because the length decides too: 68 bytes are accepted and 67 are refused
// with the same version.
std::vector<uint8_t> Md2Header(uint32_t version, size_t size)
{
    SceneBytes b;
    b.Raw("IDP2", 4).U32(version);
    return Padded(b, size);
}

// Twelve bytes: the tag, a chunk size of 4 that covers the version alone, and the version.
std::vector<uint8_t> QsbHeader(uint32_t version)
{
    SceneBytes b;
    b.Raw("HQSB", 4).U32(4).U32(version);
    return b.bytes;
}

// The terminating zero is left out, as a text file would not contain one.
std::vector<uint8_t> Text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

std::vector<uint8_t> ThreeDsBytes(uint8_t at28, size_t size)
{
    // Both bytes of the 16-bit value are 4D, so the start reads the same in either byte order.
    std::vector<uint8_t> v = Padded(SceneBytes().U16(0x4D4D), size);
    // Byte 28 exists only from a size of 29 on. The 20-byte case therefore keeps its zeros and
    // ignores at28.
    if (size > 28)
        v[28] = at28;
    return v;
}

// Turns a kind into its four characters, high byte first, so a failed comparison prints letters
// instead of a number: 0x41424344 becomes "ABCD".
std::string KindText(uint32_t k)
{
    return std::string{char(k >> 24), char(k >> 16), char(k >> 8), char(k)};
}

}  // namespace

TEST(Identify, KindsFromFirstBytes)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t kind;
    };
    // The newest accepted version is the same number in both formats: 0x3FB33337 in the binary
    // header is 1068708663 in the text, and one more is refused in each.
    const Case cases[] = {
        {"3DS", ThreeDsBytes(3, 64), kFile3DS},
        {"3DS byte 28 is 2", ThreeDsBytes(2, 64), kFileUnsupported},
        {"under 30 bytes starting 4D 4D", ThreeDsBytes(3, 20), kFileUnsupported},
        {"MD2", Md2Header(8, 68), kFileMD2},
        {"MD2 version 7", Md2Header(7, 68), kFileUnsupported},
        {"67-byte IDP2", Md2Header(8, 67), kFileUnsupported},
        {"QSB newest", QsbHeader(0x3FB33337), kFileQSB},
        {"QSB too new", QsbHeader(0x3FB33338), kFileUnsupported},
        {"QSB version 0", QsbHeader(0), kFileQSB},
        {"QSP smallest", Text("[SCRIPT_INFORMATION]\r\nSCR_Version = 1068708663\r\n"), kFileQSP},
        {"QSP too new", Text("[SCRIPT_INFORMATION]\r\nSCR_Version = 1068708664\r\n"), kFileUnsupported},
        {"QSP without version", Text("[SCRIPT_INFORMATION]\r\nOTHER = 1\r\n"), kFileQSP},
        {"text without the section", Text("[OTHER]\r\nSCR_Version = 1\r\n"), kFileUnsupported},
        {"empty", {}, kFileUnsupported},
    };
    for (const Case& c : cases) {
        auto s = StreamOver(c.bytes);
        EXPECT_EQ(KindText(IdentifyFile3D(*s, nullptr, 0)), KindText(c.kind)) << c.name;
    }
}

TEST(Identify, PositionRestoredAndMessageCapacity)
{
    std::vector<uint8_t> bytes = Md2Header(8, 200);
    auto s = StreamOver(bytes);
    // Starts away from the beginning, so the call has to look at the first bytes and then return
    // to 100.
    s->Seek(100, 0);
    const char* full = "This is a valid <MD2> Quake File.";
    struct Case {
        int32_t capacity;
        std::string expected;  // what the buffer holds up to its first zero
        size_t written;        // bytes the call may touch
    };
    // A capacity of 5 holds "This" and its zero. At 64 the 33-character message ends early, yet
    // the last byte, index 63, must be zero as well.
    const Case cases[] = {{0, "", 0}, {1, "", 1}, {5, "This", 5}, {64, full, 64}};
    for (const Case& c : cases) {
        // Larger than the biggest capacity tried, so there is still a byte at index 64 to show a
        // write past the end.
        char buffer[80];
        std::memset(buffer, 0x5A, sizeof buffer);
        EXPECT_EQ(IdentifyFile3D(*s, buffer, c.capacity), kFileMD2) << c.capacity;
        EXPECT_EQ(s->Tell(), 100u) << c.capacity;
        if (c.written) {
            EXPECT_EQ(std::string(buffer), c.expected) << c.capacity;
            EXPECT_EQ(buffer[c.written - 1], 0) << c.capacity;
        }
        EXPECT_EQ(uint8_t(buffer[c.written]), 0x5A) << "byte after the buffer, capacity " << c.capacity;
    }
    // A null buffer must be accepted even when the capacity is not 0.
    EXPECT_EQ(IdentifyFile3D(*s, nullptr, 64), kFileMD2);
}

TEST(Identify, FilesOnDisk)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "scenefiles_identify";
    // Clears what an interrupted earlier run may have left, so that missing.qsb really is missing.
    fs::remove_all(root);
    fs::create_directories(root / "folder");
    const std::string empty = (root / "empty.bin").string();
    // Opening for writing and closing at once leaves a file of zero length.
    std::fclose(std::fopen(empty.c_str(), "wb"));
    const std::string sub = (root / "folder").string();
    struct Case {
        std::string path;
        uint32_t kind;
        const char* message;  // null: no message written
    };
    const Case cases[] = {
        {(root / "missing.qsb").string(), kFileMissing, "The file cannot be found by the 3D Engine."},
        {empty, kFileUnsupported, "This file is not supported by the 3D Engine."},
        {sub, kFileUnsupported, nullptr},
    };
    for (const Case& c : cases) {
        char buffer[100] = "untouched";
        EXPECT_EQ(KindText(IdentifyFile3DByName(c.path.c_str(), buffer, sizeof buffer)), KindText(c.kind)) << c.path;
        if (c.message) {
            EXPECT_STREQ(buffer, c.message) << c.path;
        }
    }
    fs::remove_all(root);
}
