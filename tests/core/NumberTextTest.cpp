// Number and text conversions: the exact texts and numbers scripts see.
#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Checks the returned length against the terminated text in each case, so the count must leave out
// the terminator.
std::string Text(double d)
{
    char buf[DoubleTextSize];
    int n = DoubleToText(d, buf);
    EXPECT_EQ(n, static_cast<int>(std::string(buf).size()));
    return buf;
}

std::string Text(int32_t i)
{
    char buf[IntTextSize];
    IntToText(i, buf);
    return buf;
}

TEST(NumberText, IntegerTexts)
{
    struct Case { int32_t value; const char* text; } cases[] = {
        {0, "0"}, {7, "7"}, {-7, "-7"}, {100, "100"},
        {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.value), c.text) << c.value;
}

TEST(NumberText, DoubleTextsFollowPercentGWithThreeDigitExponent)
{
    // Six significant digits decide the form. 123456 has exponent 5 and stays plain, while 1234567
    // has exponent 6 and becomes 1.23457e+006. 999999.5 first rounds up to a seventh digit, so it
    // too changes to 1e+006. At the small end 0.0001 stays plain and 0.00001 does not.
    struct Case { double value; const char* text; } cases[] = {
        {0.5, "0.5"}, {100.0, "100"}, {1234567.0, "1.23457e+006"}, {0.00001, "1e-005"},
        {1.0 / 3, "0.333333"}, {1e6, "1e+006"}, {123456.0, "123456"}, {999999.0, "999999"},
        {999999.5, "1e+006"}, {0.0001, "0.0001"}, {0.00012345678, "0.000123457"},
        {0.0, "0"}, {-0.0, "-0"}, {-2.5, "-2.5"}, {21.5, "21.5"}, {1e100, "1e+100"},
        {1.5e-300, "1.5e-300"}, {1.7976931348623157e308, "1.79769e+308"},
        {4.9406564584124654e-324, "4.94066e-324"}, {3.0, "3"}, {1e15, "1e+015"},
        {9.9999949999999995, "10"}, {-123.456789, "-123.457"},
        // An exact tie rounds away from zero on the digit string.
        {1234565.0, "1.23457e+006"}, {0.125, "0.125"},
        // Rounded first to 17 digits (0.12345650000000000), then to six.
        {0.1234565, "0.123457"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.value), c.text) << c.text;
}

TEST(NumberText, SpecialDoubleTexts)
{
    EXPECT_EQ(Text(std::numeric_limits<double>::infinity()), "1.#INF");
    EXPECT_EQ(Text(-std::numeric_limits<double>::infinity()), "-1.#INF");
    EXPECT_EQ(Text(std::numeric_limits<double>::quiet_NaN()), "1.#QNAN");
    // Negating a NaN flips only its sign bit, and that bit alone selects the other text.
    EXPECT_EQ(Text(-std::numeric_limits<double>::quiet_NaN()), "-1.#IND");
}

TEST(NumberText, TextToIntIsAtolThatWraps)
{
    // Reading stops at the first character that cannot continue the number, and a sign must touch
    // its digits. Values past the range keep their low 32 bits: 4294967297 is 2^32 + 1 and gives
    // 1.
    struct Case { const char* text; int32_t value; } cases[] = {
        {"12abc", 12}, {" -7", -7}, {"0x10", 0}, {"1e3", 1}, {"  42xyz", 42}, {"+5", 5},
        {"", 0}, {"abc", 0}, {"-", 0}, {"\t\n\v\f\r 9", 9}, {"2147483647", 2147483647},
        {"2147483648", INT32_MIN}, {"4294967297", 1}, {"-2147483648", INT32_MIN}, {"- 3", 0},
        {nullptr, 0},
    };
    // A null char pointer must not be streamed, so the null case gets a printable label.
    for (const Case& c : cases)
        EXPECT_EQ(TextToInt(c.text), c.value) << (c.text ? c.text : "(null)");
}

TEST(NumberText, TextToDoubleIsAtofWithDExponent)
{
    // An exponent letter without digits is ignored, so "1e" is 1, and "1e1e1" stops at the second
    // e with 10. Words such as "inf" hold no digits and give 0.
    struct Case { const char* text; double value; } cases[] = {
        {"1.5e2", 150.0}, {"1.5d2", 150.0}, {"2D-1", 0.2}, {" -0.5", -0.5}, {"+.5", 0.5},
        {"5.", 5.0}, {".", 0.0}, {"e5", 0.0}, {"1e", 1.0}, {"1e+", 1.0}, {"1d", 1.0},
        {"0x10", 0.0}, {"12abc", 12.0}, {"3.25.5", 3.25}, {"inf", 0.0}, {"nan", 0.0},
        {"", 0.0}, {nullptr, 0.0}, {"1e-400", 0.0}, {"0.1", 0.1}, {"1e1e1", 10.0},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"1.000000000000000000000000000000000000000000000000000000000000000001d1", 10.0},
    };
    // The comparison is exact, so a result one bit off fails.
    for (const Case& c : cases)
        EXPECT_EQ(TextToDouble(c.text), c.value) << (c.text ? c.text : "(null)");
    EXPECT_EQ(TextToDouble("1e400"), std::numeric_limits<double>::infinity());
    // The exponent itself does not fit in 32 bits; it must still overflow to infinity instead of
    // wrapping to a small power.
    EXPECT_EQ(TextToDouble("-1d999999999999"), -std::numeric_limits<double>::infinity());
}

TEST(NumberText, DoubleToIntTruncatesThroughSixtyFourBits)
{
    // The value is cut to a 64-bit integer and its low 32 bits are kept: 3000000000 - 2^32 =
    // -1294967296. 1e19 is beyond 2^63 and gives 0, like NaN and the infinities.
    struct Case { double value; int32_t result; } cases[] = {
        {2.9, 2}, {-2.9, -2}, {-2.7, -2}, {3000000000.0, -1294967296}, {4294967296.0, 0},
        {4294967297.5, 1}, {-2147483648.0, INT32_MIN}, {1e19, 0}, {-1e19, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DoubleToInt(c.value), c.result) << c.value;
}

} // namespace
