// Fuzz target: identification of any bytes as a 3D file, with message buffers of every size;
// the stream must come back to where it stood.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/MemoryInputStream.h"
#include "scenefiles/File3DKind.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryInputStream s;
    s.SetData(data, uint32_t(size));
    const uint32_t start = size ? uint32_t(data[0]) % uint32_t(size + 1) : 0;
    s.Seek(int32_t(start), 0);
    const int32_t capacity = size > 1 ? int32_t(data[1] % 80) - 4 : 0;
    std::vector<char> message(80);
    IdentifyFile3D(s, message.data(), capacity < 80 ? capacity : 79);
    if (s.Tell() != start)
        std::abort();
    return 0;
}
