// Fuzz target: blocks that other programs put on the clipboard. The DIB check, then the
// packed-DIB import into a surface of the header's size and depth, and the bounded text copy.
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "system/ClipboardBlocks.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        InitSurfaceLibrary();
        return true;
    }();
    (void)started;
    const std::string text(reinterpret_cast<const char*>(data), ClipboardTextLength(data, size));
    if (text.size() > size)
        __builtin_trap();
    // Clipboard blocks are aligned: so is the copy.
    std::vector<uint32_t> block(size / 4 + 1);
    std::memcpy(block.data(), data, size);
    const BitmapInfoHeader* header = CheckPackedDib(block.data(), size);
    if (!header)
        return 0;
    const int bits = header->biBitCount;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return 0;  // the Surface refuses these depths before any import
    const int32_t height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    cSurfaceRef* prototype = nullptr;
    GetPrototypeSurface(&prototype, bits, 0, 0);
    cSurfaceRef surface;
    surface.Create(header->biWidth, height, prototype);
    if (surface.IsValid())
        surface.SetFromPackedDIB(header, nullptr, 4);
    surface.Release();
    return 0;
}
