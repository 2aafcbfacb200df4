#include "tests/media/AviFixture.h"

#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(Bytes& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

void Append(Bytes& out, const Bytes& more)
{
    const size_t at = out.size();
    out.resize(at + more.size());
    if (!more.empty())
        std::memcpy(out.data() + at, more.data(), more.size());
}

void Chunk(Bytes& out, const char* tag, const Bytes& body)
{
    PutTag(out, tag);
    Put32(out, static_cast<uint32_t>(body.size()));
    Append(out, body);
    if (body.size() & 1)
        out.push_back(0);
}

Bytes List(const char* kind, const Bytes& body)
{
    Bytes list;
    PutTag(list, kind);
    Append(list, body);
    return list;
}

const uint32_t kColors[3] = {0x0000FF, 0x00FF00, 0xFF0000};

// Rows of runs of one index (of 4 pixels of it and other in turn when striped), each row
// ended, the last by the end of the bitmap.
Bytes EncodeFrame(int32_t width, int32_t height, uint8_t index, uint8_t other, bool striped)
{
    const int32_t run = striped ? 4 : 255;
    Bytes out;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t left = width, n = 0; left > 0; left -= run, ++n) {
            out.push_back(static_cast<uint8_t>(left > run ? run : left));
            out.push_back(n % 2 ? other : index);
        }
        out.push_back(0);
        out.push_back(y + 1 == height ? 1 : 0);
    }
    return out;
}

} // namespace

uint32_t Rle8AviFrameColor(uint32_t frame) { return kColors[frame % 3]; }

std::vector<uint8_t> MakeRle8Avi(int32_t width, int32_t height, uint32_t frames,
                                 uint32_t framesPerSecond, bool striped)
{
    std::vector<Bytes> encoded;
    uint32_t largest = 0;
    for (uint32_t k = 0; k < frames; ++k) {
        encoded.push_back(EncodeFrame(width, height, static_cast<uint8_t>(1 + k % 3),
                                      static_cast<uint8_t>(1 + (k + 1) % 3), striped));
        if (encoded.back().size() > largest)
            largest = static_cast<uint32_t>(encoded.back().size());
    }
    Bytes avih;
    Put32(avih, 1000000 / framesPerSecond);
    Put32(avih, largest * framesPerSecond);
    Put32(avih, 0);
    Put32(avih, 0x10);  // has an index
    Put32(avih, frames);
    Put32(avih, 0);
    Put32(avih, 1);
    Put32(avih, largest);
    Put32(avih, static_cast<uint32_t>(width));
    Put32(avih, static_cast<uint32_t>(height));
    for (int i = 0; i < 4; ++i)
        Put32(avih, 0);

    Bytes strh;
    PutTag(strh, "vids");
    PutTag(strh, "mrle");
    Put32(strh, 0);
    Put16(strh, 0);
    Put16(strh, 0);
    Put32(strh, 0);
    Put32(strh, 1);                // scale
    Put32(strh, framesPerSecond);  // rate
    Put32(strh, 0);
    Put32(strh, frames);
    Put32(strh, largest);
    Put32(strh, 0xFFFFFFFF);
    Put32(strh, 0);
    Put16(strh, 0);
    Put16(strh, 0);
    Put16(strh, static_cast<uint16_t>(width));
    Put16(strh, static_cast<uint16_t>(height));

    Bytes strf;
    Put32(strf, 40);
    Put32(strf, static_cast<uint32_t>(width));
    Put32(strf, static_cast<uint32_t>(height));
    Put16(strf, 1);
    Put16(strf, 8);
    Put32(strf, 1);  // BI_RLE8
    Put32(strf, static_cast<uint32_t>(width * height));
    Put32(strf, 0);
    Put32(strf, 0);
    Put32(strf, 256);
    Put32(strf, 0);
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t c = i >= 1 && i <= 3 ? kColors[i - 1] : 0;
        strf.push_back(static_cast<uint8_t>(c >> 16));  // blue
        strf.push_back(static_cast<uint8_t>(c >> 8));
        strf.push_back(static_cast<uint8_t>(c));
        strf.push_back(0);
    }

    Bytes strl;
    Chunk(strl, "strh", strh);
    Chunk(strl, "strf", strf);
    Bytes hdrl;
    Chunk(hdrl, "avih", avih);
    Chunk(hdrl, "LIST", List("strl", strl));

    Bytes movi;
    Bytes idx1;
    for (const Bytes& frame : encoded) {
        // Offsets count from the "movi" tag.
        const uint32_t offset = static_cast<uint32_t>(movi.size()) + 4;
        Chunk(movi, "00dc", frame);
        PutTag(idx1, "00dc");
        Put32(idx1, 0x10);  // key frame
        Put32(idx1, offset);
        Put32(idx1, static_cast<uint32_t>(frame.size()));
    }

    Bytes body;
    PutTag(body, "AVI ");
    Chunk(body, "LIST", List("hdrl", hdrl));
    Chunk(body, "LIST", List("movi", movi));
    Chunk(body, "idx1", idx1);
    Bytes file;
    PutTag(file, "RIFF");
    Put32(file, static_cast<uint32_t>(body.size()));
    Append(file, body);
    return file;
}
