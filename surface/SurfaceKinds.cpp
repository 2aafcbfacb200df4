// Memory surfaces (owned heap rows, top-down) and views over a caller's packed-DIB pixels.
#include "surface/SurfaceKinds.h"

#include "core/InputStream.h"
#include "core/Memory.h"
#include "core/OutputStream.h"
#include "surface/Palette.h"

#include <cstring>
#include <utility>
#include <new>

namespace {

// Upper bound on a pixel block, checked in 64-bit arithmetic. Staying below 2^31 keeps the 32-bit
// product of pitch and height in WriteBits and ReadBits from wrapping.
constexpr int64_t kMaxPixelBytes = 0x7FFFFFF0;

// Rounds up to a multiple of 8: 0x1003 becomes 0x1008, while 0x1008 stays. The skipped bytes, at
// most 7, are why both allocations ask for 7 extra.
uint8_t* AlignTo8(void* block)
{
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block) + 7) & ~uintptr_t{7});
}

} // namespace

int cMemSurface::PitchOf(int depth, int width)
{
    return GetDIBRowBytes(width, depth == 15 ? 16 : depth);
}

cMemSurface::~cMemSurface() { FreeMem(&m_block); }

// The row size follows this surface's depth, and the result belongs to the caller. Null means a
// negative size, too many bytes or a failed allocation.
cSurface* cMemSurface::CreateCompatible(int width, int height)
{
    if (width < 0 || height < 0) return nullptr;
    const int pitch = PitchOf(m_info.depth, width);
    const int64_t bytes = int64_t{pitch} * height + 7;
    if (bytes > kMaxPixelBytes) return nullptr;
    cMemSurface* s = new (std::nothrow) cMemSurface;
    if (!s) return nullptr;
    s->InitFromPrototype(this, width, height, pitch);
    if (!AllocMem(static_cast<size_t>(bytes), &s->m_block)) {
        delete s;
        return nullptr;
    }
    s->m_info.row0 = s->m_info.pixelBlock = AlignTo8(s->m_block);
    return s;
}

// Nothing in the surface changes until the new block is in hand, so a failure leaves the old
// pixels and size intact. The old pixels are not copied over.
bool cMemSurface::AllocateBits(int width, int height)
{
    if (width < 0 || height < 0) return false;
    const int pitch = PitchOf(m_info.depth, width);
    const int64_t bytes = int64_t{pitch} * height + 7;
    if (bytes > kMaxPixelBytes) return false;
    void* block = nullptr;
    if (!AllocMem(static_cast<size_t>(bytes), &block)) return false;
    m_info.pitch = m_info.rowStep = pitch;
    m_info.width = width;
    m_info.height = height;
    ResetClipRect();
    FreeMem(&m_block);
    m_block = block;
    m_info.row0 = m_info.pixelBlock = AlignTo8(block);
    return true;
}

bool cMemSurface::ExchangePixels(cMemSurface* other)
{
    if (!other || other->m_info.width != m_info.width || other->m_info.height != m_info.height ||
        other->m_info.depth != m_info.depth || other->m_info.pitch != m_info.pitch)
        return false;
    // The owning pointer and the two pointers into its block must move together, or a surface
    // would free one block while drawing into the other.
    std::swap(m_block, other->m_block);
    std::swap(m_info.pixelBlock, other->m_info.pixelBlock);
    std::swap(m_info.row0, other->m_info.row0);
    return true;
}

bool cMemSurface::WriteBits(OutputStream* stream)
{
    if (!stream || !m_info.row0) return false;
    // Whole stored rows go out, padding included and without size or depth, so ReadBits needs a
    // surface already set up with the same pitch and height.
    return stream->Write(m_info.row0, static_cast<uint32_t>(m_info.pitch) * m_info.height) == StreamOk;
}

bool cMemSurface::ReadBits(InputStream* stream)
{
    if (!stream || !m_info.row0) return false;
    return stream->ReadBlock(m_info.row0, static_cast<uint32_t>(m_info.pitch) * m_info.height) ==
           StreamOk;
}

cViewSurface::cViewSurface(const BitmapInfoHeader* header, uint8_t* pixels, bool makePalette)
{
    // INT32_MIN is refused because the top-down case below negates the height, which would
    // overflow.
    if (!header || header->biWidth <= 0 || header->biHeight == 0 || header->biHeight == INT32_MIN)
        return;
    if (header->biCompression != kBiRgb && header->biCompression != kBiBitfields) return;
    const int bits = header->biBitCount;
    // The pixel routines know 8, 16, 24 and 32 bits per pixel only.
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(header);
    // Without masks, 16-bit pixels count as 5-5-5, depth 15; the bit-field masks below can make
    // that 5-6-5, depth 16.
    int depth = bits == 16 ? 15 : bits;
    uint8_t* defaultPixels = const_cast<uint8_t*>(base) + 40;
    if (header->biCompression == kBiBitfields) {
        uint32_t m[3];
        std::memcpy(m, base + 40, sizeof m);
        if (bits == 16 && m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F)
            depth = 15;
        else if (bits == 16 && m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F)
            depth = 16;
        else if (!(bits == 32 && m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF))
            return;
        defaultPixels += 12;
    }
    if (depth == 8) {
        int entries = 256;
        if (makePalette) {
            if (header->biClrUsed != 0 && header->biClrUsed < 256)
                entries = static_cast<int>(header->biClrUsed);
            LogPalette lp;
            RGBQuadsToPaletteEntries(lp.entries, base + 40, entries);
            m_info.palette = cPalette::FindOrCreate(&lp);
        }
        // Each colour table entry takes 4 bytes, so 16 entries put the pixels at 40 + 64 = 104.
        defaultPixels += 4 * entries;
    }
    const int width = header->biWidth;
    const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    const int pitch = GetDIBRowBytes(width, bits);
    if (height < 0 || int64_t{pitch} * height > kMaxPixelBytes) return;
    uint8_t* p = pixels ? pixels : defaultPixels;
    SetFormat(depth);
    m_info.width = width;
    m_info.height = height;
    m_info.pitch = pitch;
    m_info.pixelBlock = p;
    // A positive height means bottom-up rows: with height 3 and pitch 8 the top row starts at p +
    // 16, and a step of -8 reaches row 2 at p.
    if (header->biHeight > 0) {
        m_info.bottomUp = 1;
        m_info.rowStep = -pitch;
        m_info.row0 = p + static_cast<intptr_t>(height - 1) * pitch;
    } else {
        m_info.rowStep = pitch;
        m_info.row0 = p;
    }
    ResetClipRect();
}

// The pixels belong to the caller, so both pointers are dropped before the base destructor runs.
cViewSurface::~cViewSurface() { m_info.pixelBlock = m_info.row0 = nullptr; }
