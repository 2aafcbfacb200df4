// A smaller load run under Windows Sockets: 64 clients for 3 s through the library and through
// a plain socket loop; the figures are printed, with no goal.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/net/NetLoad.h"

TEST(NetLoad, SixtyFourClientsThroughTheLibraryAndRawSockets)
{
    netload::Result library = netload::RunLibrary(64, 3, 100000000);
    netload::Result raw = netload::RunRaw(64, 3, 100000000);
    ASSERT_FALSE(library.stalled);
    ASSERT_FALSE(raw.stalled);
    std::printf("library: %.0f msgs/s, p50 %.0f us, p99 %.0f us\n", library.PerSecond(),
                library.p50, library.p99);
    std::printf("raw:     %.0f msgs/s, p50 %.0f us, p99 %.0f us\n", raw.PerSecond(), raw.p50,
                raw.p99);
    EXPECT_GT(library.messages, 64);
}
