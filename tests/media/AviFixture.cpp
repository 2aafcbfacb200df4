/*
 * Builds AVI files with one 8-bit RLE video stream in memory. Pixel rows become RLE8 bytes in
 * EncodeFrame or EncodePicture, and WriteAvi wraps the encoded frames in headers, a palette and an
 * index. The helpers append little-endian values to a byte vector, so nested chunks are built
 * innermost first and their sizes are known when the enclosing header is written. MakeRle8Avi
 * stores only key frames, while WriteRle8Avi encodes the frames between key frames against the
 * picture before them.
 */
#include "tests/media/AviFixture.h"

#include <algorithm>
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
    // data() of an empty vector may be null, which memcpy must not be given even for a length of
    // 0.
    if (!more.empty())
        std::memcpy(out.data() + at, more.data(), more.size());
}

// RIFF chunks start on even offsets, so an odd body gets a zero byte that its size does not count:
// a body of 5 bytes takes 4 + 4 + 5 + 1 = 14.
void Chunk(Bytes& out, const char* tag, const Bytes& body)
{
    PutTag(out, tag);
    Put32(out, static_cast<uint32_t>(body.size()));
    Append(out, body);
    if (body.size() & 1)
        out.push_back(0);
}

// The kind is the start of a LIST chunk's body, so it must be in the bytes given to Chunk to be
// counted in the size.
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
    // 255 is the most one count byte holds: a solid row of 600 pixels becomes runs of 255, 255 and
    // 90.
    const int32_t run = striped ? 4 : 255;
    Bytes out;
    for (int32_t y = 0; y < height; ++y) {
        // n restarts on each row, so stripes line up vertically. A striped row of 10 pixels is 4
        // of index, 4 of other and 2 of index.
        for (int32_t left = width, n = 0; left > 0; left -= run, ++n) {
            out.push_back(static_cast<uint8_t>(left > run ? run : left));
            out.push_back(n % 2 ? other : index);
        }
        // A count of 0 introduces an escape: 0 0 ends a row and 0 1 ends the bitmap.
        out.push_back(0);
        out.push_back(y + 1 == height ? 1 : 0);
    }
    return out;
}

// The picture of MakeRle8PictureAvi's frame k, top row first: bands of runs of 7 pixels
// under a box of varied indices that moves across them.
void DrawPicture(std::vector<uint8_t>* picture, int32_t width, int32_t height, uint32_t k)
{
    const int32_t boxWidth = width / 4, boxHeight = height / 3;
    // The modulus keeps the box wholly inside the picture and needs a width and height of at least
    // 1. At width 64 the box is 16 wide and boxX goes 0, 3, up to 45, then back to 0 at k = 16.
    const int32_t boxX = static_cast<int32_t>(k * 3 % static_cast<uint32_t>(width - boxWidth));
    const int32_t boxY = static_cast<int32_t>(k * 2 % static_cast<uint32_t>(height - boxHeight));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The box takes indices 101 to 255 and the bands 1 to 100, so they never share one.
            // With k in the sum, a pixel that stays inside the box still changes from one frame to
            // the next.
            const bool inBox = x >= boxX && x < boxX + boxWidth && y >= boxY && y < boxY + boxHeight;
            (*picture)[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(
                inBox ? 101 + (x * x + 3 * y + static_cast<int32_t>(k)) % 155 : 1 + (x / 7 + y / 5) % 100);
        }
}

// The pixels of one stretch of a row, as runs of 3 or more of one index and absolute runs
// (of 3 or more, padded to an even length) or single pixels between them.
void EncodePixels(Bytes& out, const uint8_t* pixels, int32_t count)
{
    const auto runAt = [&](int32_t at) {
        int32_t n = 1;
        while (at + n < count && n < 255 && pixels[at + n] == pixels[at])
            ++n;
        return n;
    };
    for (int32_t i = 0; i < count;) {
        const int32_t run = runAt(i);
        if (run >= 3) {
            out.push_back(static_cast<uint8_t>(run));
            out.push_back(pixels[i]);
            i += run;
            continue;
        }
        int32_t end = i;
        // The literal stretch stops where a run of 3 or more begins. In 5 6 7 7 7 7 it ends at
        // position 2, where runAt gives 4. It holds at least one pixel, since runAt(i) was under
        // 3, so the outer loop always advances.
        while (end < count && end - i < 255 && runAt(end) < 3)
            ++end;
        const int32_t literal = end - i;
        // After a 0, the values 0, 1 and 2 are escapes, so an absolute run cannot have a length
        // below 3; one or two pixels go out as runs of 1.
        if (literal >= 3) {
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(literal));
            out.insert(out.end(), pixels + i, pixels + end);
            if (literal & 1)
                out.push_back(0);
        } else {
            for (int32_t j = i; j < end; ++j) {
                out.push_back(1);
                out.push_back(pixels[j]);
            }
        }
        i = end;
    }
}

// A frame of the picture, bottom row first; against the previous picture (a delta frame),
// only the stretches that changed, reached by delta escapes, with gaps of under 4 unchanged
// pixels written over.
Bytes EncodePicture(const std::vector<uint8_t>& picture, const std::vector<uint8_t>* previous,
                    int32_t width, int32_t height)
{
    Bytes out;
    int32_t atX = 0, atRow = 0;  // where the decoder stands, rows counted from the bottom
    for (int32_t row = 0; row < height; ++row) {
        // The picture has its top row first, so row 0 reads its last line.
        const size_t line = static_cast<size_t>((height - 1 - row) * width);
        // Without a previous picture every pixel counts as changed, and each row becomes one
        // stretch of the full width.
        const auto changed = [&](int32_t x) {
            return !previous || (*previous)[line + static_cast<size_t>(x)] != picture[line + static_cast<size_t>(x)];
        };
        for (int32_t x = 0; x < width;) {
            if (!changed(x)) {
                ++x;
                continue;
            }
            int32_t end = x + 1;
            // end stays one past the last changed pixel. With changes at 2 and 6 the gap is 3 and
            // the stretch becomes 2 to 6; with changes at 2 and 7 the gap reaches 4 and the
            // stretch is pixel 2 alone.
            for (int32_t gap = 0; end + gap < width && gap < 4;)
                if (changed(end + gap)) {
                    end += gap + 1;
                    gap = 0;
                } else {
                    ++gap;
                }
            // Delta offsets are unsigned and cannot move left, so an end of line first returns to
            // column 0. From column 40 of row 2 to column 10 of row 5, it leads to row 3, and a
            // delta of 10, 2 does the rest.
            if (atRow < row && atX > x) {
                out.push_back(0);
                out.push_back(0);  // end of line
                atX = 0;
                ++atRow;
            }
            // Each offset is one byte, so a skip of 300 columns takes two escapes, 255 and 45.
            while (atRow < row || atX < x) {
                const int32_t dx = std::min(x - atX, 255), dy = std::min(row - atRow, 255);
                out.push_back(0);
                out.push_back(2);
                out.push_back(static_cast<uint8_t>(dx));
                out.push_back(static_cast<uint8_t>(dy));
                atX += dx;
                atRow += dy;
            }
            EncodePixels(out, picture.data() + line + static_cast<size_t>(x), end - x);
            atX = end;
            x = end;
        }
    }
    // A picture equal to the previous one encodes to just these two bytes.
    out.push_back(0);
    out.push_back(1);  // end of bitmap
    return out;
}

// An AVI file of one RLE8 stream of these frames and palette (0x00BBGGRR colours).
Bytes WriteAvi(int32_t width, int32_t height, uint32_t framesPerSecond, const uint32_t* palette,
               const std::vector<Bytes>& encoded, const std::vector<bool>& keyFrames)
{
    const uint32_t frames = static_cast<uint32_t>(encoded.size());
    uint32_t largest = 0;
    for (const Bytes& frame : encoded)
        largest = std::max(largest, static_cast<uint32_t>(frame.size()));
    Bytes avih;
    // Microseconds per frame, rounded down: 15 frames a second gives 66666. framesPerSecond must
    // not be 0.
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
    // A positive height means a bottom-up bitmap, matching the row order of EncodePicture.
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
        const uint32_t c = palette[i];
        // File entries are blue, green, red, zero, while the colours here hold red in the low
        // byte: 0x0000FF is written as 00 00 FF 00.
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
    for (uint32_t k = 0; k < frames; ++k) {
        // Offsets count from the "movi" tag.
        const uint32_t offset = static_cast<uint32_t>(movi.size()) + 4;
        // The first frame has offset 4; if its body is 10 bytes, the second has 4 + 8 + 10 = 22. A
        // pad byte moves later offsets but is not in the size stored in the index.
        Chunk(movi, "00dc", encoded[k]);
        PutTag(idx1, "00dc");
        // 0x10 marks a frame that decodes without the one before it.
        Put32(idx1, keyFrames[k] ? 0x10 : 0);
        Put32(idx1, offset);
        Put32(idx1, static_cast<uint32_t>(encoded[k].size()));
    }

    Bytes body;
    PutTag(body, "AVI ");
    Chunk(body, "LIST", List("hdrl", hdrl));
    Chunk(body, "LIST", List("movi", movi));
    Chunk(body, "idx1", idx1);
    Bytes file;
    PutTag(file, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 bytes less than the file.
    Put32(file, static_cast<uint32_t>(body.size()));
    Append(file, body);
    return file;
}

} // namespace

uint32_t Rle8AviFrameColor(uint32_t frame) { return kColors[frame % 3]; }

std::vector<uint8_t> MakeRle8Avi(int32_t width, int32_t height, uint32_t frames,
                                 uint32_t framesPerSecond, bool striped)
{
    uint32_t palette[256] = {};
    std::copy(kColors, kColors + 3, palette + 1);
    std::vector<Bytes> encoded;
    for (uint32_t k = 0; k < frames; ++k)
        encoded.push_back(EncodeFrame(width, height, static_cast<uint8_t>(1 + k % 3),
                                      static_cast<uint8_t>(1 + (k + 1) % 3), striped));
    return WriteAvi(width, height, framesPerSecond, palette, encoded, std::vector<bool>(frames, true));
}

// Red carries the low 5 bits of the index and green the top 3, so no two indices share a colour.
// Index 37 gives red 44, green 48 and blue 185, or 0xB9302C.
uint32_t Rle8PictureColor(uint8_t index)
{
    // Distinct in their top 5 bits of red and green, none black.
    const uint32_t red = (index & 31u) * 8 + 4, green = (index >> 5) * 32 + 16, blue = index * 5u & 255;
    return red | green << 8 | blue << 16;
}

std::vector<uint8_t> MakeRle8PictureAvi(int32_t width, int32_t height, uint32_t frames,
                                        uint32_t framesPerSecond)
{
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = Rle8PictureColor(static_cast<uint8_t>(i));
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<uint8_t> picture(static_cast<size_t>(width * height));
    for (uint32_t k = 0; k < frames; ++k) {
        DrawPicture(&picture, width, height, k);
        pictures.push_back(picture);
    }
    return WriteRle8Avi(width, height, framesPerSecond, palette, pictures);
}

std::vector<uint8_t> WriteRle8Avi(int32_t width, int32_t height, uint32_t framesPerSecond,
                                  const uint32_t* palette, const std::vector<std::vector<uint8_t>>& pictures)
{
    std::vector<Bytes> encoded;
    std::vector<bool> keyFrames;
    for (size_t k = 0; k < pictures.size(); ++k) {
        // Frame 0 is always a key frame, which keeps pictures[k - 1] below from reaching before
        // the first picture.
        keyFrames.push_back(k % 10 == 0);
        encoded.push_back(EncodePicture(pictures[k], keyFrames.back() ? nullptr : &pictures[k - 1], width, height));
    }
    return WriteAvi(width, height, framesPerSecond, palette, encoded, keyFrames);
}
