// The locator marker and offset word, kept in writable data so that the compiler neither
// folds the word nor drops the marker, which the packer searches for in the executable.
#include "core/ContainerLocator.h"

#include "core/ContainerFormat.h"

namespace {
volatile uint8_t g_locator[10] = {0x77, 0x77, 0x12, 0x57, 0x08, 0x04, 0, 0, 0, 0};
static_assert(ContainerFormat::kLocatorMarker[0] == 0x77 && ContainerFormat::kLocatorMarker[5] == 0x04);
} // namespace

uint32_t GetContainerLocatorWord()
{
    return g_locator[6] | g_locator[7] << 8 | g_locator[8] << 16 | uint32_t(g_locator[9]) << 24;
}

void SetContainerLocatorWord(uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        g_locator[6 + i] = static_cast<uint8_t>(word >> (8 * i));
}
