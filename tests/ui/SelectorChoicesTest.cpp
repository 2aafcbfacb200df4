// What the Selector reads and writes around the common dialogs: filter lists, the file buffer
// of single and multiple selections, initial names, page ranges and the starting font.
#include "ui/SelectorChoices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace SelectorChoices;

// Each | becomes a NUL and two NULs close the list, so the 31 characters of the second filter give
// 33. A null filter gives the default name with *.*, an empty one just the closing pair. The
// expected strings carry a length because a std::string built from a plain literal stops at the
// first NUL.
TEST(SelectorChoices, FilterListsEndWithAnEmptyEntry)
{
    const struct {
        const char* given;
        std::string expected;
    } cases[] = {
        {nullptr, std::string("Tous fichiers\0*.*\0\0\0\0", 21)},
        {"Text|*.txt|Pictures|*.bmp;*.png", std::string("Text\0*.txt\0Pictures\0*.bmp;*.png\0\0", 33)},
        {"", std::string("\0\0", 2)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilterList(c.given, "Tous fichiers"), c.expected) << (c.given ? c.given : "null");
}

// A lone entry is a full path; with a second entry the first is the folder and the others are
// names joined to it, without doubling the backslash of a drive root. In these literals a name
// after \0 must not begin with an octal digit, which would become part of the escape.
TEST(SelectorChoices, TheFileBufferGivesOneOrManyPaths)
{
    const struct {
        std::string buffer;
        const char* files; // joined by ';'
        // True as soon as an entry follows the folder, even if it is the only name, as in the last
        // case.
        bool many;
    } cases[] = {
        {std::string("\0", 1), "", false},
        {std::string("C:\\data\\a.txt\0", 14), "C:\\data\\a.txt", false},
        {std::string("C:\\data\0a.txt\0b.txt\0c.txt\0\0", 28),
         "C:\\data\\a.txt;C:\\data\\b.txt;C:\\data\\c.txt", true},
        {std::string("C:\\\0a.txt\0b.txt\0\0", 18), "C:\\a.txt;C:\\b.txt", true},
        // A buffer without its last terminator ends at its size.
        {std::string("C:\\d\0abc", 8), "C:\\d\\abc", true},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& path : ChosenFiles(c.buffer.data(), c.buffer.size()))
            joined += (joined.empty() ? "" : ";") + path;
        EXPECT_EQ(joined, c.files) << c.files;
        EXPECT_EQ(HasManyFiles(c.buffer.data(), c.buffer.size()), c.many) << c.files;
    }
}

TEST(SelectorChoices, AnInitialNameIsCopiedOnlyWhenItFits)
{
    char buffer[8];
    // The filler makes sure that the zeros checked below were written by the call.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_TRUE(PutInitialName(buffer, sizeof buffer, "abcdefg"));
    EXPECT_EQ(std::string(buffer, 8), std::string("abcdefg\0", 8));
    // Eight letters leave no room for the terminator. The buffer still holds the name from the
    // call above, so the zeros expected next show that a refused name clears it.
    EXPECT_FALSE(PutInitialName(buffer, sizeof buffer, "abcdefgh"));
    EXPECT_EQ(std::string(buffer, 8), std::string(8, '\0'));
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_TRUE(PutInitialName(buffer, sizeof buffer, nullptr));
    EXPECT_EQ(std::string(buffer, 8), std::string(8, '\0'));
}

// Values are cut to 16 bits, and a minimum of 0 becomes 1. The start and the maximum are raised to
// the minimum, and the end is then lowered to the maximum: 1, 20, 5, 0 gives 5 throughout. The end
// is not raised, so 0, 3, 4, 2 keeps an end of 3 before its start of 4.
TEST(SelectorChoices, PageRanges)
{
    const struct {
        int32_t from, to, minPage, maxPage, copies;
        uint16_t eFrom, eTo, eMin, eMax, eCopies;
    } cases[] = {
        {0, 0, 0, 0, 0, 1, 0, 1, 1, 0},
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
        {2, 9, 1, 5, 3, 2, 5, 1, 5, 3},
        {0, 3, 4, 2, 1, 4, 3, 4, 4, 1},
        {1, 20, 5, 0, 0, 5, 5, 5, 5, 0},
        {0x10003, 0x20004, 0x30001, 0x40009, 0x50002, 3, 4, 1, 9, 2},
        {-1, -1, 0, -1, -1, 0xFFFF, 0xFFFF, 1, 0xFFFF, 0xFFFF},
    };
    for (const auto& c : cases) {
        const PageRange r = ComputePages(c.from, c.to, c.minPage, c.maxPage, c.copies);
        EXPECT_EQ(r.from, c.eFrom) << c.from;
        EXPECT_EQ(r.to, c.eTo) << c.to;
        EXPECT_EQ(r.minPage, c.eMin) << c.minPage;
        EXPECT_EQ(r.maxPage, c.eMax) << c.maxPage;
        EXPECT_EQ(r.copies, c.eCopies) << c.copies;
    }
}

TEST(SelectorChoices, TheStartingFontFromArguments)
{
    const LogFont plain = FontFromArguments(nullptr, 400, 16, 0, 0, 0);
    EXPECT_STREQ(plain.faceName, "Arial");
    EXPECT_EQ(plain.weight, 400);
    // A negative height asks Windows for a character height rather than a cell height, so the
    // given 16 is negated.
    EXPECT_EQ(plain.height, -16);
    EXPECT_EQ(plain.pitchAndFamily, 0x22);
    EXPECT_EQ(plain.outPrecision, 3);
    EXPECT_EQ(plain.clipPrecision, 2);
    EXPECT_EQ(plain.quality, 1);
    EXPECT_EQ(plain.charSet, 0);
    // A weight constant loses its bit 31; flags keep their low byte.
    const LogFont bold = FontFromArguments("Courier New", static_cast<int32_t>(0x800002BCu), 10,
                                           0x101, 1, 2);
    EXPECT_STREQ(bold.faceName, "Courier New");
    // 0x800002BC without its top bit is 0x2BC, which is 700.
    EXPECT_EQ(bold.weight, 700);
    EXPECT_EQ(bold.height, -10);
    EXPECT_EQ(bold.italic, 1);
    EXPECT_EQ(bold.underline, 1);
    // The 2 is kept as it is, not turned into 1.
    EXPECT_EQ(bold.strikeOut, 2);
}
