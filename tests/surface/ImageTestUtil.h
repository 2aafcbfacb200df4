// Helpers of the image filter tests: in-memory decoding through the loader, and PNG, MNG and
// JPEG fixtures made with the image libraries themselves.
#pragma once

#include "core/MemoryInputStream.h"
#include "core/MemoryOutputStream.h"
#include "surface/filters/ImageLoader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void PutLe16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void PutLe32(Bytes& b, uint32_t v)
{
    PutLe16(b, v);
    PutLe16(b, v >> 16);
}
inline void PutBe32(Bytes& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
inline uint32_t GetLe32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

struct ImageFixtureManager {
    CImageFltManager manager;
    ImageFixtureManager() { manager.CreateFilters(nullptr); }
};

// One loader shared by the tests of a program.
inline const CImageFltManager* TestManager()
{
    static ImageFixtureManager m;
    return &m.manager;
}

struct Decoded {
    int32_t identify = -1;  // AttachStream's result
    int32_t read = -1;      // ReadImage's result
    int32_t width = 0, height = 0, depth = 0;
    int32_t pitch = 0;
    Bytes pixels;           // top-down rows of pitch bytes
    LogPalette palette{};
    bool hasPalette = false;
};

// Identifies and decodes bytes at outDepth (0: the image's own) into top-down rows. fill is
// the byte the output buffer holds before decoding; alpha, when given, receives the alpha mask
// of an image that has one (width x height bytes, 255 where the file gives none).
inline Decoded DecodeBytes(const Bytes& data, int32_t outDepth = 0,
                           const LogPalette* outPalette = nullptr, uint8_t fill = 0xEE,
                           Bytes* alpha = nullptr)
{
    Decoded d;
    MemoryInputStream in;
    in.SetData(data.data(), uint32_t(data.size()));
    CImageLoader loader(TestManager());
    d.identify = loader.AttachStream(&in);
    if (d.identify != ImgOk) return d;
    d.width = loader.GetWidth();
    d.height = loader.GetHeight();
    d.depth = loader.GetDepth();
    if (const LogPalette* p = loader.GetPaletteEntries()) {
        d.palette = *p;
        d.hasPalette = true;
    }
    const int32_t depth = outDepth ? outDepth : d.depth;
    d.pitch = ((d.width * ((depth + 1) / 8)) + 3) & ~3;
    const int32_t rows = d.height > 0 ? d.height : 0;
    d.pixels.assign(size_t(d.pitch) * size_t(rows), fill);
    if (alpha) alpha->assign(loader.HasAlpha() ? size_t(d.width) * size_t(rows) : 0, 255);
    d.read = loader.ReadImage(d.pixels.data(), d.width, d.height, d.pitch, outDepth, outPalette,
                              alpha && !alpha->empty() ? alpha->data() : nullptr);
    loader.Close();
    return d;
}

// Writes through the filter with the tag into memory; result is WriteImage's code.
inline int32_t EncodeBytes(uint32_t tag, const uint8_t* pixels, int32_t width, int32_t height,
                           int32_t depth, int32_t pitch, const LogPalette* palette, Bytes* out)
{
    for (int32_t i = 0; i < TestManager()->GetFilterCount(); ++i) {
        const CImageFlt* proto = TestManager()->GetFilter(i);
        if (proto->GetTag() != tag) continue;
        CImageFlt* f = proto->CreateInstance();
        MemoryOutputStream stream;
        int32_t r = f->WriteImage(&stream, pixels, width, height, depth, pitch, palette, nullptr);
        delete f;
        out->assign(stream.GetData(), stream.GetData() + stream.GetSize());
        return r;
    }
    return -1;
}

// A write target that accepts limit bytes and then fails, as a full disk does.
class FullAfterStream : public OutputStream {
public:
    explicit FullAfterStream(uint32_t limit) : limit_(limit) {}
    uint32_t Write(const void*, uint32_t n) override
    {
        if (size_ + n > limit_) return StreamDiskFull;
        size_ += n;
        return StreamOk;
    }
    uint32_t Flush() override { return StreamOk; }
    uint32_t GetSize() override { return size_; }
    uint32_t Tell() override { return size_; }
    uint32_t Seek(int32_t, int) override { return size_; }

private:
    uint32_t limit_;
    uint32_t size_ = 0;
};

inline LogPalette GreyPalette(int count)
{
    LogPalette p;
    p.count = uint16_t(count);
    for (int i = 0; i < 256; ++i) p.entries[i] = PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return p;
}

inline std::string TempPath(const char* name)
{
    return std::string(::testing::TempDir()) + name;
}
