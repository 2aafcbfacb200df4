// The error box title of the runner.
#include "core/AppRunner.h"

#include <gtest/gtest.h>

#include <cstring>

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
