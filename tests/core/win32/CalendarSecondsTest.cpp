// The Windows platform's calendar time, read from the system clock, is the C runtime's time.
#include "core/HostPlatform.h"
#include "core/win32/Win32Platform.h"

#include <gtest/gtest.h>

#include <ctime>

TEST(CalendarSeconds, IsTheRuntimesTime)
{
    InstallWin32Platform();
    const auto before = static_cast<int64_t>(std::time(nullptr));
    const int64_t seconds = GetHostPlatform().CalendarSeconds();
    const auto after = static_cast<int64_t>(std::time(nullptr));
    EXPECT_LE(before, seconds);
    EXPECT_LE(seconds, after);
}
