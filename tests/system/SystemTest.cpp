// The System class's constants and the rules behind GetOS and GetSysColor.
#include "system/CISystem.h"
#include "tests/system/SystemScript.h"

#include <gtest/gtest.h>

// Checks the class's constants through scripts, as text, and then calls two plain functions
// directly with tables of inputs and answers.
TEST(System, Constants)
{
    RegisterSystemClass();
    // The colour constants reach the script as signed 32-bit numbers: 0xBABC0000 reads as
    // -1162084352 and 0xBABC001B as -1162084325.
    const ExpressionCase cases[] = {
        {"System.BIG_ENDIAN", "1"},
        {"System.PDP_ENDIAN", "3"},
        {"System.GetByteOrdering()", "2"},
        {"System.OS_WINDOWS_CE", "0"},
        {"System.OS_LINUX", "5"},
        {"System.OS_WINDOWS_9X", "9"},
        {"System.OS_WINDOWS_XP", "10"},
        {"System.SYSCOLOR_3DDARKSHADOW", "-1162084352"},
        {"System.SYSCOLOR_WINDOWTEXT", "-1162084325"},
    };
    CheckExpressions(cases);
}

TEST(System, OsFromVersion)
{
    struct Case {
        uint32_t platform, major, minor;
        int32_t os;
    };
    // A row is platform, major, minor, then the answer. Platform 7 gets the same 6 as platform 0,
    // and under platform 1 the unlisted minor 3 gives 9.
    const Case cases[] = {
        {2, 4, 0, 3}, {2, 5, 0, 8}, {2, 5, 1, 10}, {2, 5, 2, 10}, {2, 6, 0, 3}, {2, 10, 0, 3},
        {1, 4, 0, 1}, {1, 4, 10, 2}, {1, 4, 90, 7}, {1, 4, 3, 9}, {3, 0, 0, 0}, {0, 5, 1, 6},
        {7, 5, 1, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OsFromVersion(c.platform, c.major, c.minor), c.os)
            << c.platform << " " << c.major << "." << c.minor;
}

TEST(System, SystemColourIndex)
{
    struct Case {
        uint32_t constant;
        int index;
    };
    // 0xBABC001B still has an index; one more, a bare 5, or the high half 0xBABD gives -1.
    const Case cases[] = {
        {0xBABC0000u, 21}, {0xBABC0008u, 1}, {0xBABC000Eu, 13}, {0xBABC0018u, 0},
        {0xBABC0019u, 5}, {0xBABC001Bu, 8}, {0xBABC001Cu, -1}, {0xBABCFFFFu, -1}, {5u, -1},
        {0xBABD0000u, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemColourIndex(c.constant), c.index) << std::hex << c.constant;
}
