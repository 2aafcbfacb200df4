// The error box title of the runner, and the locale it sets at start.
#include "core/AppRunner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/CaseTables.h"

TEST(ErrorTitle, CaseTable)
{
    struct Case {
        const char* source;
        size_t size;
        const char* title;
    } cases[] = {
        {"Demo://Sources/Main", 150, "Demo - Main"},
        {"Demo://Sources/Main.src", 150, "Demo - Main"},
        {"InitSource", 150, "InitSource"},
        {"Demo://Sources/Group/Main.x.y", 150, "Demo - Main"},
        {"Demo://Sources/Main", 8, "Demo"},     // no room for the element part
        {"LongSectionName://B/E", 5, "Long"},  // cut to the buffer
        {"", 150, ""},
        {nullptr, 150, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source ? c.source : "(null)");
        char buffer[150];
        std::memset(buffer, 'x', sizeof buffer);
        FormatErrorTitle(buffer, c.size, c.source);
        EXPECT_STREQ(buffer, c.title);
    }
}

// The case tables follow the locale that the start-up sets, byte for byte as the C runtime's
// toupper and tolower: under Windows' "English" the Windows-1252 letters too.
TEST(StartupLocale, CaseTablesAgreeWithTheRuntime)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    SetStartupLocale();
    const CaseTables& cases = GetCaseTables();
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(cases.upper[c], std::toupper(c)) << c;
        EXPECT_EQ(cases.lower[c], std::tolower(c)) << c;
    }
    EXPECT_EQ(UpperByte('q'), 'Q');
    EXPECT_EQ(LowerByte('Q'), 'q');
#ifdef _WIN32
    EXPECT_EQ(uint8_t(UpperByte(char(0xE9))), 0xC9);  // e acute
#endif
    std::setlocale(LC_ALL, saved.c_str());
    ReloadCaseTables();
}
