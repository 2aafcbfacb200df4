// Writes arbitrary text through the rich-text writer over the fake font and surface, and checks
// that the fast line split agrees with the plain rule.
#include "tests/ui/FakeFont.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first four bytes shape the surface: width, height, cursor and wrapping.
    if (size < 4)
        return 0;
    FakeFont font;
    font.surfaceFont = SurfaceLogFont();
    font.scriptMetrics = data[3] & 1;
    FakeSurface surface;
    surface.width = 1 + data[0] * 4;
    surface.height = 1 + data[1] * 2;
    surface.x = data[2] % surface.width;
    surface.y = data[2] % surface.height;
    surface.wrapping = (data[3] & 2) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
    const char* c = text.c_str();  // the writer reads up to the first NUL, as scripts pass it
    {
        MarkupWriter writer(surface, font, nullptr, font.surfaceFont);
        if (std::strlen(c) <= 512) {
            std::vector<std::string> fast, rule;
            writer.SplitLines(c, &fast);
            writer.SplitLinesByRule(c, &rule);
            if (fast != rule)
                std::abort();
        }
        int32_t width = 0, height = 0;
        writer.WriteText(c, &width, &height);
        writer.WriteTextAsLines(c);
    }
    if (surface.pen != 0 || font.deleted != static_cast<int>(font.made.size()))
        std::abort();
    return 0;
}
