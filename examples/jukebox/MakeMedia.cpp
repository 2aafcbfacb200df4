// Build-host tool of make-media: writes the jukebox's tracker module and its video clip with
// the project's own module and AVI writers. Usage: MakeMedia MODULE.mod CLIP.avi
#include "tests/media/AviFixture.h"
#include "tests/modplug/fixture/TrackerFixture.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int32_t kWidth = 192, kHeight = 108, kBars = 8;
constexpr uint32_t kFramesPerSecond = 15, kFrames = 90;

// Palette: 1 to 64 the background, dark blue at the top to purple at the bottom; 65 to 128 the
// bars, green at their foot to red at the height of the picture.
void MakePalette(uint32_t* palette)
{
    for (uint32_t i = 0; i < 64; ++i) {
        palette[1 + i] = (20 + i) | (10 << 8) | (60 + i) << 16;
        const uint32_t red = i < 32 ? i * 8 : 255, green = i < 32 ? 220 : 220 - (i - 32) * 6;
        palette[65 + i] = red | green << 8 | 40 << 16;
    }
}

// Frame k: the background bands and eight bars of an equaliser, each rising and falling at its
// own pace; the clip loops without a jump (every pace is a whole number of turns).
std::vector<uint8_t> Picture(uint32_t k)
{
    std::vector<uint8_t> picture(static_cast<size_t>(kWidth * kHeight));
    const double turn = 2 * 3.14159265358979 * k / kFrames;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            picture[static_cast<size_t>(y * kWidth + x)] = static_cast<uint8_t>(1 + y * 64 / kHeight);
    const int32_t slot = kWidth / kBars;
    for (int32_t b = 0; b < kBars; ++b) {
        const double level = 0.5 + 0.3 * std::sin(turn * (1 + b % 3) + b) + 0.15 * std::sin(turn * (4 + b % 2) - b);
        const int32_t height = static_cast<int32_t>(level * (kHeight - 12)) + 6;
        for (int32_t y = kHeight - height; y < kHeight - 4; ++y)
            for (int32_t x = b * slot + 4; x < (b + 1) * slot - 4; ++x)
                picture[static_cast<size_t>(y * kWidth + x)] = static_cast<uint8_t>(65 + (kHeight - y) * 63 / kHeight);
    }
    return picture;
}

bool Write(const char* path, const std::vector<uint8_t>& bytes)
{
    std::FILE* out = std::fopen(path, "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) {
        std::remove(path);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MODULE.mod CLIP.avi\n", argv[0]);
        return 2;
    }
    uint32_t palette[256] = {};
    MakePalette(palette);
    std::vector<std::vector<uint8_t>> pictures;
    for (uint32_t k = 0; k < kFrames; ++k)
        pictures.push_back(Picture(k));
    // Four times the chord song's two patterns: 12.8 s.
    if (!Write(argv[1], WriteTrackerModule(TrackerFormat::Mod, MakeChordSong(4)))
        || !Write(argv[2], WriteRle8Avi(kWidth, kHeight, kFramesPerSecond, palette, pictures))) {
        std::perror("MakeMedia");
        return 1;
    }
    return 0;
}
