// Row conversion and output-format set-up shared by every image filter.
#include "surface/filters/ImageFlt.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Decoded pixels pass through here on their way to the caller's depth and palette. SetOutputFormat
// stores the target and calls BuildConversion, which compares it with depth_ and palette_, so both
// must already describe the image. BuildConversion sets convert_ and prepares a lookup table for
// 8-bit output: indexMap_ for 8-bit sources, colourCache_ for deeper ones. ConvertRow then picks a
// loop by output depth and source depth, filling gaps in colourCache_ as new colours turn up.
// Changing palette_ after SetOutputFormat leaves indexMap_ out of step until SetOutputFormat runs
// again.
constexpr uint8_t kUnknownColour = 0xFD;

inline uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void Store16(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
}
inline uint32_t Pack15(uint32_t r, uint32_t g, uint32_t b)
{
    // Keeps the top five bits of each channel, so inputs must lie in 0 to 255. Red 255, green 128,
    // blue 8 give 0x7C00 | 0x0200 | 0x0001 = 0x7E01.
    return ((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3);
}
inline uint32_t Pack16(uint32_t r, uint32_t g, uint32_t b)
{
    // Green keeps six bits here. Red 255, green 128, blue 8 give 0xF800 | 0x0400 | 0x0001 =
    // 0xFC01.
    return ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3);
}
// 15-bit word widened to 5-6-5 (bit 15 ignored).
inline uint32_t Widen15(uint32_t w) { return ((w & 0x7FE0) << 1) | (w & 0x1F); }

// Writes blue, green, red (and a zero fourth byte when out is 4 bytes per pixel).
template <int OutBpp>
inline void PutBgr(uint8_t* d, uint32_t b, uint32_t g, uint32_t r)
{
    d[0] = uint8_t(b);
    d[1] = uint8_t(g);
    d[2] = uint8_t(r);
    if constexpr (OutBpp == 4) d[3] = 0;
}

template <int OutBpp>
void FromPalette(uint8_t* d, const uint8_t* s, int32_t n, const PaletteEntry* pal)
{
    for (int32_t i = 0; i < n; ++i, d += OutBpp) {
        const PaletteEntry& e = pal[s[i]];
        PutBgr<OutBpp>(d, e.blue, e.green, e.red);
    }
}

template <int OutBpp>
void From15(uint8_t* d, const uint8_t* s, int32_t n)
{
    for (int32_t i = 0; i < n; ++i, s += 2, d += OutBpp) {
        uint32_t w = Load16(s);
        // Each five-bit channel moves to the top of its byte and the low three bits stay zero, so
        // white 0x7FFF becomes 248, 248, 248 and not 255.
        PutBgr<OutBpp>(d, (w << 3) & 0xFF, (w >> 2) & 0xF8, (w >> 7) & 0xF8);
    }
}

template <int OutBpp>
void From16(uint8_t* d, const uint8_t* s, int32_t n)
{
    for (int32_t i = 0; i < n; ++i, s += 2, d += OutBpp) {
        uint32_t w = Load16(s);
        PutBgr<OutBpp>(d, (w << 3) & 0xFF, (w >> 3) & 0xFC, (w >> 8) & 0xF8);
    }
}

// 24 <-> 32 bits: the first three bytes, and a zero fourth byte towards 32 bits.
template <int InBpp, int OutBpp>
void FromTrueColour(uint8_t* d, const uint8_t* s, int32_t n)
{
    for (int32_t i = 0; i < n; ++i, s += InBpp, d += OutBpp) PutBgr<OutBpp>(d, s[0], s[1], s[2]);
}

// Source pixels are stored blue first, hence s[2] is passed as red. With four-byte input the
// fourth byte is skipped.
template <int InBpp, bool To16>
void TrueColourToWord(uint8_t* d, const uint8_t* s, int32_t n)
{
    for (int32_t i = 0; i < n; ++i, s += InBpp, d += 2)
        Store16(d, To16 ? Pack16(s[2], s[1], s[0]) : Pack15(s[2], s[1], s[0]));
}

} // namespace

uint32_t DepthMaskBit(int32_t depth)
{
    switch (depth) {
    case 8: return 0x04;
    case 15: return 0x08;
    case 16: return 0x10;
    case 24: return 0x20;
    case 32: return 0x40;
    default: return 0;
    }
}

CImageFlt::CImageFlt(uint32_t id1, uint32_t id2, uint32_t id3) : stringIds_{id1, id2, id3} {}

CImageFlt::~CImageFlt() = default;

// A filter that does not override this refuses at write time, after CImageLoader::WriteFile has
// created the file; the error result makes WriteFile remove it again.
int32_t CImageFlt::WriteImage(OutputStream*, const uint8_t*, int32_t, int32_t, int32_t, int32_t,
                              const LogPalette*, void*)
{
    return ImgNotSupported;
}

void CImageFlt::GetFrameRect(ImageRect* rect) const
{
    *rect = ImageRect{0, 0, width_, height_};
}

void CImageFlt::ComputeRowBytes()
{
    // Adding 1 lets 15 bits count as two bytes: (15 + 1) / 8 = 2, while 24 still gives 25 / 8 = 3.
    // Depths 1 and 4 give 0, so this value cannot be used to step through their pixels.
    bytesPerPixel_ = (depth_ + 1) / 8;
    switch (depth_) {
    // Rows of 1-bit pixels are rounded up to 16 pixels, so a width of 10 takes 2 bytes. The 4-bit
    // case rounds up to an even width: 5 pixels take 3 bytes. Deeper rows get no padding.
    case 1: rowBytes_ = ((width_ + 15) & ~15) / 8; break;
    case 4: rowBytes_ = ((width_ + 1) & ~1) / 2; break;
    case 8: rowBytes_ = width_; break;
    case 15:
    case 16: rowBytes_ = 2 * width_; break;
    case 24: rowBytes_ = 3 * width_; break;
    case 32: rowBytes_ = 4 * width_; break;
    default: break;
    }
}

bool CImageFlt::SetPaletteCount(int n)
{
    if (!palette_) {
        palette_.reset(new (std::nothrow) LogPalette);
        if (!palette_) return false;
    } else {
        // A reused palette is wiped so that colours of an earlier image cannot show through in
        // entries the new one leaves unset.
        std::memset(palette_->entries, 0, sizeof palette_->entries);
    }
    palette_->version = 0x300;
    palette_->count = uint16_t(n);
    return true;
}

// The search stops early on an exact match. An empty palette yields 0, which callers cannot tell
// from a real match at index 0.
int CImageFlt::NearestIndex(const LogPalette* palette, int red, int green, int blue)
{
    int best = 0;
    int bestDistance = 0x7FFFFFFF;
    int count = palette->count > 256 ? 256 : palette->count;
    for (int i = 0; i < count; ++i) {
        const PaletteEntry& e = palette->entries[i];
        int d = std::abs(e.red - red) + std::abs(e.green - green) + std::abs(e.blue - blue);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

// Compares only the red, green and blue of the entries in use, unlike the memcmp in
// SetOutputFormat, which sees every byte of the structure.
bool CImageFlt::SameColours(const LogPalette* a, const LogPalette* b)
{
    if (a->count != b->count) return false;
    int count = a->count > 256 ? 256 : a->count;
    for (int i = 0; i < count; ++i) {
        const PaletteEntry& x = a->entries[i];
        const PaletteEntry& y = b->entries[i];
        if (x.red != y.red || x.green != y.green || x.blue != y.blue) return false;
    }
    return true;
}

int32_t CImageFlt::SetOutputFormat(int32_t depth, const LogPalette* palette)
{
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return ImgBadArgument;
    if (depth != 8) {
        outDepth_ = depth;
        outBytesPerPixel_ = (depth + 1) / 8;
        // Dropping the palette means a later switch back to 8 bits allocates a new one and marks
        // it as changed, which forces the lookup tables to be rebuilt.
        outPalette_.reset();
    } else {
        outBytesPerPixel_ = 1;
        if (!palette || palette->count > 256) return ImgBadArgument;
        outDepth_ = 8;
        // The test is on the pointer: passing the image's own palette means the indices are
        // already right. The tables are freed and rows are copied as they are.
        if (depth_ == 8 && palette == palette_.get()) {
            paletteCopy_.reset();
            indexMap_.reset();
            colourCache_.reset();
            convert_ = false;
            return ImgOk;
        }
        if (!outPalette_) {
            outPalette_.reset(new (std::nothrow) LogPalette);
            if (!outPalette_) return ImgOutOfMemory;
            outPaletteChanged_ = true;
        } else {
            // This flag decides whether existing tables may be kept, so it has to be worked out
            // before the copy below overwrites the old palette.
            outPaletteChanged_ = std::memcmp(outPalette_.get(), palette, sizeof(LogPalette)) != 0;
        }
        std::memcpy(outPalette_.get(), palette, sizeof(LogPalette));
    }
    return BuildConversion() ? ImgOk : ImgOutOfMemory;
}

bool CImageFlt::BuildConversion()
{
    // For 8 bits to 8 bits this gives false, and the branches below set it again once the palettes
    // have been compared.
    convert_ = outDepth_ != depth_;
    if (outDepth_ != 8) return true;
    if (depth_ == 8) {
        if (!palette_ || !outPalette_) return true;
        // The existing map is still valid only if neither side has changed: the output palette by
        // the flag, the image palette by comparison with the copy taken when the map was built.
        if (paletteCopy_ && indexMap_ && !outPaletteChanged_ &&
            SameColours(paletteCopy_.get(), palette_.get())) {
            convert_ = true;
            return true;
        }
        if (SameColours(palette_.get(), outPalette_.get())) {
            paletteCopy_.reset();
            indexMap_.reset();
            convert_ = false;
            return true;
        }
        if (!paletteCopy_) paletteCopy_.reset(new (std::nothrow) LogPalette);
        if (!indexMap_) indexMap_.reset(new (std::nothrow) uint8_t[256]);
        if (!paletteCopy_ || !indexMap_) return false;
        std::memcpy(paletteCopy_.get(), palette_.get(), sizeof(LogPalette));
        // Indices beyond the image palette's count map to output index 0.
        std::memset(indexMap_.get(), 0, 256);
        int count = palette_->count > 256 ? 256 : palette_->count;
        for (int i = 0; i < count; ++i) {
            const PaletteEntry& e = palette_->entries[i];
            indexMap_[i] = uint8_t(NearestIndex(outPalette_.get(), e.red, e.green, e.blue));
        }
        convert_ = true;
        return true;
    }
    if (!colourCache_) {
        colourCache_.reset(new (std::nothrow) uint8_t[65536]);
        if (!colourCache_) return false;
        // A newly allocated cache holds no usable values, so it must be filled below even when the
        // output palette is the same as before.
        outPaletteChanged_ = true;
    }
    if (outPaletteChanged_) {
        std::memset(colourCache_.get(), kUnknownColour, 65536);
        int count = outPalette_->count > 256 ? 256 : outPalette_->count;
        for (int i = 0; i < count; ++i) {
            const PaletteEntry& e = outPalette_->entries[i];
            // Palette colours are entered up front under their 5-6-5 key. When two entries share a
            // key, the one with the higher index stays.
            colourCache_[Pack16(e.red, e.green, e.blue)] = uint8_t(i);
        }
    }
    return true;
}

void CImageFlt::ConvertRow(uint8_t* dst, const uint8_t* src, int32_t count)
{
    // Also keeps a negative count from turning into a huge size_t in the memcpy calls.
    if (count < 1) return;
    static const LogPalette kBlack{};
    // An 8-bit image without a palette comes out black at the deeper output depths.
    const PaletteEntry* pal = (palette_ ? palette_.get() : &kBlack)->entries;
    switch (outDepth_) {
    case 8:
        if (depth_ == 8) {
            if (!indexMap_) {
                std::memcpy(dst, src, size_t(count));
                return;
            }
            for (int32_t i = 0; i < count; ++i) dst[i] = indexMap_[src[i]];
            return;
        }
        if (!colourCache_ || !outPalette_) return;
        if (depth_ == 15 || depth_ == 16) {
            for (int32_t i = 0; i < count; ++i, src += 2) {
                uint32_t key = Load16(src);
                // Widening lets 15-bit and 16-bit sources use the same 5-6-5 cache layout. The
                // largest widened key is 0xFFDF, within the 65536 entries.
                if (depth_ == 15) key = Widen15(key);
                uint8_t v = colourCache_[key];
                if (v == kUnknownColour) {
                    // The colour is rebuilt from the key itself: 0x07E0 gives red 0, green 252,
                    // blue 0. Each distinct key is normally searched once, then served from the
                    // cache.
                    v = uint8_t(NearestIndex(outPalette_.get(), (key >> 8) & 0xF8,
                                             (key >> 3) & 0xFC, (key << 3) & 0xF8));
                    colourCache_[key] = v;
                }
                dst[i] = v;
            }
        } else if (depth_ == 24 || depth_ == 32) {
            int32_t step = depth_ / 8;
            for (int32_t i = 0; i < count; ++i, src += step) {
                // The key drops low bits, so near colours share one result: red 200 and red 207
                // both keep 200. Whichever colour fills the slot first decides the index for the
                // others.
                uint32_t key = Pack16(src[2], src[1], src[0]);
                uint8_t v = colourCache_[key];
                if (v == kUnknownColour) {
                    v = uint8_t(NearestIndex(outPalette_.get(), src[2], src[1], src[0]));
                    colourCache_[key] = v;
                }
                dst[i] = v;
            }
        }
        return;
    case 15:
        switch (depth_) {
        case 8:
            for (int32_t i = 0; i < count; ++i)
                Store16(dst + 2 * i, Pack15(pal[src[i]].red, pal[src[i]].green, pal[src[i]].blue));
            return;
        case 15: std::memcpy(dst, src, size_t(count) * 2); return;
        case 16:
            for (int32_t i = 0; i < count; ++i) {
                uint32_t w = Load16(src + 2 * i);
                // Shifting right by one drops the lowest green bit and brings red and green into
                // their 15-bit places; blue stays where it is.
                Store16(dst + 2 * i, ((w >> 1) & 0x7FE0) | (w & 0x1F));
            }
            return;
        case 24: TrueColourToWord<3, false>(dst, src, count); return;
        case 32: TrueColourToWord<4, false>(dst, src, count); return;
        default: return;
        }
    case 16:
        switch (depth_) {
        case 8:
            for (int32_t i = 0; i < count; ++i)
                Store16(dst + 2 * i, Pack16(pal[src[i]].red, pal[src[i]].green, pal[src[i]].blue));
            return;
        case 15:
            for (int32_t i = 0; i < count; ++i) {
                uint32_t w = Load16(src + 2 * i);
                // Bit 15 of the source moves to bit 16 and is cut off by Store16. The new lowest
                // green bit is zero.
                Store16(dst + 2 * i, ((w & 0xFFE0) << 1) | (w & 0x1F));
            }
            return;
        case 16: std::memcpy(dst, src, size_t(count) * 2); return;
        case 24: TrueColourToWord<3, true>(dst, src, count); return;
        case 32: TrueColourToWord<4, true>(dst, src, count); return;
        default: return;
        }
    case 24:
        switch (depth_) {
        case 8: FromPalette<3>(dst, src, count, pal); return;
        case 15: From15<3>(dst, src, count); return;
        case 16: From16<3>(dst, src, count); return;
        case 24: std::memcpy(dst, src, size_t(count) * 3); return;
        case 32: FromTrueColour<4, 3>(dst, src, count); return;
        default: return;
        }
    case 32:
        switch (depth_) {
        case 8: FromPalette<4>(dst, src, count, pal); return;
        case 15: From15<4>(dst, src, count); return;
        case 16: From16<4>(dst, src, count); return;
        case 24: FromTrueColour<3, 4>(dst, src, count); return;
        case 32: std::memcpy(dst, src, size_t(count) * 4); return;
        default: return;
        }
    default: return;
    }
}
