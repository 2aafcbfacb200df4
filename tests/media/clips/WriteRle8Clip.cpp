// Build-host tool: writes the RLE8 picture clip of the frame source's decode tests, which
// the build then decodes with the reference decoder. Usage: WriteRle8Clip FILE
#include "tests/media/AviFixture.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    // 162 pixels: DIB rows of 164 bytes, padded.
    const std::vector<uint8_t> file = MakeRle8PictureAvi(162, 90, 60, 30);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out)
        return 1;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (std::fclose(out) != 0 || !written) {
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
