// Helpers shared by every output stream kind.
#include "core/OutputStream.h"

uint32_t OutputStream::WriteU32(uint32_t value)
{
    uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                    uint8_t(value >> 24)};
    return Write(b, 4);
}
