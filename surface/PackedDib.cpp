// Surfaces to and from packed DIBs: a BITMAPINFOHEADER, the colour table or bit masks, the rows.
#include "surface/DibHeader.h"

#include "surface/Palette.h"
#include "surface/SurfaceKinds.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// The red, green and blue masks of a 5-6-5 pixel, in the order in which they follow the header of
// a 16-bit DIB.
constexpr uint32_t kMask565[3] = {0xF800, 0x07E0, 0x001F};
// Largest pixel block a rewritten DIB may take.
constexpr int64_t kMaxDibPixelBytes = int64_t{1} << 30;

// A 15-bit surface has no bit count of its own in a DIB: it is stored as 16 bits, and the
// compression field tells the two apart.
int DibBitCount(int depth) { return depth == 15 ? 16 : depth; }

} // namespace

// The offset of the rows in a packed DIB: 40 + 4 * 256 = 1064 at 8 bits, 40 plus three 4-byte
// masks = 52 at 16 bits, and a bare 40 at 15, 24 and 32 bits.
int GetDIBHeaderSize(int depth)
{
    if (depth <= 8) return 40 + 4 * (1 << depth);
    return depth == 16 ? 52 : 40;
}

int GetPackedDIBBytes(int width, int height, int depth)
{
    return GetDIBHeaderSize(depth) + GetDIBRowBytes(width, DibBitCount(depth)) * height;
}

int cSurfaceRef::GetPackedDIBSize() const { return GetPackedDIBBytes(Width(), Height(), Depth()); }

// Writes the header, then the colour table or masks, then lets a view over that fresh header
// receive the rows by a blit. The buffer must hold GetDIBHeaderSize(Depth()) bytes even when bit 0
// of flags leaves the rows out.
bool cSurfaceRef::CopyToPackedDIB(void* buffer, void* pixels, uint32_t flags)
{
    if (!buffer) {
        m_status = kSurfaceMissingArgument;
        return false;
    }
    if (m_surface->IsScreenDC()) {
        m_status = kSurfaceNotPossible;
        return false;
    }
    const int depth = Depth();
    BitmapInfoHeader h{};
    h.biSize = 40;
    h.biWidth = Width();
    h.biHeight = Height();
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(DibBitCount(depth));
    // Both 15 and 16 bits have a bit count of 16; a reader takes plain RGB as 5-5-5, so 5-6-5 has
    // to be marked by bit fields and its masks.
    h.biCompression = depth == 16 ? kBiBitfields : kBiRgb;
    h.biSizeImage = static_cast<uint32_t>(GetDIBRowBytes(h.biWidth, h.biBitCount) * h.biHeight);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    std::memcpy(out, &h, sizeof h);
    if (depth <= 8) {
        const int count = 1 << depth;
        // Cleared first, so that entries the surface does not supply are written as black and not
        // as stray memory.
        PaletteEntry entries[256] = {};
        m_surface->GetPaletteEntries(entries, 0, count);
        PaletteEntriesToRGBQuads(out + 40, entries, count);
    } else if (depth == 16) {
        std::memcpy(out + 40, kMask565, sizeof kMask565);
    }
    if (!(flags & 1)) {
        // The view reads its size and format from the bytes at out, so header and table must be
        // complete before this line.
        cViewSurface view(reinterpret_cast<const BitmapInfoHeader*>(out), static_cast<uint8_t*>(pixels),
                          false);
        m_surface->Blit(&view, 0, 0, 0, 0, Width(), Height(), 0, 0, 0, 0);
    }
    return true;
}

namespace {

// A 1- or 4-bit DIB as an 8-bit one: the 256-entry table comes from palette, the DIB's own
// colours overwrite it from entry 10 on, and every pixel value moves up by 10.
std::unique_ptr<uint8_t[]> WidenDib(const BitmapInfoHeader* info, const uint8_t* pixels,
                                    const PaletteEntry* palette)
{
    const int bits = info->biBitCount;
    const int width = info->biWidth;
    // A negative height marks rows stored from the top down. Only the row count drops the sign;
    // the copied header keeps it, and the rows are widened in their stored order.
    const int height = info->biHeight < 0 ? -info->biHeight : info->biHeight;
    const int own = 1 << bits;
    // A colour count of 0 stands for the full table, and a count above 2 or 16 is held to that
    // size, so the copy at entry 10 takes at most 16 colours.
    const int tableEntries =
        info->biClrUsed != 0 && info->biClrUsed < static_cast<uint32_t>(own) ? static_cast<int>(info->biClrUsed) : own;
    const int srcRow = GetDIBRowBytes(width, bits);
    const int dstRow = GetDIBRowBytes(width, 8);
    const size_t headerPart = 40 + 4 * 256;
    std::unique_ptr<uint8_t[]> dib(new (std::nothrow) uint8_t[headerPart + size_t(dstRow) * height]);
    if (!dib) return nullptr;
    BitmapInfoHeader h = *info;
    h.biBitCount = 8;
    // The new table has 256 entries, which a count of 0 says at 8 bits; the old count would
    // describe a shorter table.
    h.biClrUsed = 0;
    h.biSizeImage = static_cast<uint32_t>(dstRow * height);
    std::memcpy(dib.get(), &h, sizeof h);
    PaletteEntriesToRGBQuads(dib.get() + 40, palette, 256);
    const uint8_t* table = reinterpret_cast<const uint8_t*>(info) + 40;
    std::memcpy(dib.get() + 40 + 4 * 10, table, 4 * size_t(tableEntries));
    // Without separate pixels the rows begin right after the colours that are really there, which
    // can be fewer than the full table.
    const uint8_t* src = pixels ? pixels : table + 4 * tableEntries;
    uint8_t* dst = dib.get() + headerPart;
    for (int y = 0; y < height; ++y, src += srcRow, dst += dstRow) {
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel sits in the highest bits. At 4 bits a byte of 0x5A gives 5 for
            // even x and 10 for odd x, stored as 15 and 20.
            const int v = bits == 1 ? (src[x >> 3] >> (7 - (x & 7))) & 1
                                    : (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
            dst[x] = static_cast<uint8_t>(v + 10);
        }
    }
    return dib;
}

} // namespace

// Narrow DIBs are widened to 8 bits first; then a view over the DIB settles the palette question,
// the rows are blitted, and indices are translated last if the palettes still differ.
bool cSurfaceRef::SetFromPackedDIB(const BitmapInfoHeader* info, const void* pixels,
                                   uint32_t flags)
{
    if (!info) {
        m_status = kSurfaceMissingArgument;
        return false;
    }
    if (m_surface->IsScreenDC() ||
        (info->biCompression != kBiRgb && info->biCompression != kBiBitfields)) {
        m_status = kSurfaceNotPossible;
        return false;
    }
    const uint8_t* pix = static_cast<const uint8_t*>(pixels);
    std::unique_ptr<uint8_t[]> widened;
    if (info->biBitCount < 8) {
        const int height = info->biHeight < 0 ? -int64_t{info->biHeight} : info->biHeight;
        // The lowest 32-bit height has no positive counterpart, so it is refused before WidenDib
        // negates it.
        if ((info->biBitCount != 1 && info->biBitCount != 4) || info->biWidth <= 0 ||
            info->biHeight == INT32_MIN) {
            m_status = kSurfaceNotPossible;
            return false;
        }
        // Multiplied in 64 bits, so the limit is tested on the true size before WidenDib computes
        // row sizes in int.
        if (int64_t{GetDIBRowBytes(info->biWidth, 8)} * height > kMaxDibPixelBytes) {
            m_status = kSurfaceCreateFailed;
            return false;
        }
        PaletteEntry base[256];
        const PaletteEntry* src = GetDefaultPalette256().entries;
        // An 8-bit surface lends its own palette as the base, so the entries the DIB does not
        // overwrite agree with the surface.
        if (Depth() == 8 && m_surface->GetPaletteEntries(base, 0, 256) == 256) src = base;
        widened = WidenDib(info, pix, src);
        if (!widened) {
            m_status = kSurfaceCreateFailed;
            return false;
        }
        info = reinterpret_cast<const BitmapInfoHeader*>(widened.get());
        // The widened rows follow their table in the same block. That block is owned by widened,
        // which is declared before the view and so outlives it.
        pix = nullptr;
    }
    cViewSurface view(info, const_cast<uint8_t*>(pix), true);
    if (view.Depth() == 0) {
        m_status = kSurfaceMissingArgument;
        return false;
    }
    // Bit 0 keeps this surface's palette and translates the pixels; otherwise the DIB's palette is
    // taken, unchanged with bit 2 and with the static colours reserved without it.
    bool remap = (flags & 1) != 0;
    const bool paletted = Depth() <= 8 && view.Depth() <= 8;
    cPalette* viewPalette = view.GetPalette();
    if (!remap && paletted && viewPalette) {
        if (flags & 4) {
            m_surface->SetPalette(viewPalette, 0);
        } else {
            cPalette* system = MakeSystemPalette(viewPalette);
            m_surface->SetPalette(system, 0);
            cPalette::Release(system);
            // Reserving the static colours moved or replaced entries, so the DIB's indices no
            // longer name the same colours and need translating.
            if (system != viewPalette) remap = true;
        }
    }
    cSurface* target = m_surface;
    std::unique_ptr<cSurface> made;
    // A new size is built in a separate surface that replaces the old one only after the blit, so
    // a failed creation leaves the old pixels in place.
    if (view.Width() != Width() || view.Height() != Height()) {
        made.reset(m_surface->CreateCompatible(view.Width(), view.Height()));
        if (!made) {
            m_status = kSurfaceCreateFailed;
            return false;
        }
        target = made.get();
    }
    view.Blit(target, 0, 0, 0, 0, view.Width(), view.Height(), 0, 0, 0, 0);
    if (paletted && remap) {
        // The rows hold the view's indices: take its palette, translate into our own.
        cPalette* own = target->GetPalette();
        if (own && viewPalette && own != viewPalette) {
            // Held over the swap, since the target gives up its palette while the view's is set
            // and needs it back afterwards.
            cPalette::AddRef(own);
            target->SetPalette(viewPalette, 0);
            target->RemapToPalette(own);
            target->SetPalette(own, 0);
            cPalette::Release(own);
        }
    }
    if (made) TakeSurface(this, made.release());
    return true;
}
