// Icons and cursors from surfaces, and DC-to-DC stretching through a DIB.
#include "surface/win32/StretchDC.h"

#include "surface/DibHeader.h"
#include "surface/SurfaceIcon.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#undef DrawText

void* cSurfaceRef::CreateIcon(int width, int height, uint32_t transparent, const SurfacePoint* hotSpot)
{
    const int W = width ? width : GetSystemMetrics(SM_CXICON);
    const int H = height ? height : GetSystemMetrics(SM_CYICON);
    if (W <= 0 || H <= 0) return nullptr;
    cSurfaceRef t;
    cSurfaceRef* proto = nullptr;
    GetPrototypeSurface(&proto, 24, 0, 0);
    t.Create(W, H, proto);
    t.Clear(transparent);
    const int w = Width(), h = Height();
    if (t.IsValid() && w > 0 && h > 0) {
        const SurfaceRect r = FitIconRect(w, h, W, H);
        if (w <= W && h <= H)
            m_surface->Blit(t.Surface(), r.left, r.top, 0, 0, w, h, 0, 0, 0, 0);
        else
            m_surface->StretchBlit(t.Surface(), r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, w, h,
                                   0, 0, 0, 0);
    }
    // A temporary surface that could not be made leaves an icon of the transparent colour.
    const int rowBytes = GetDIBRowBytes(W, 24);
    std::vector<uint8_t> dib;
    std::vector<uint8_t> mask;
    try {
        dib.assign(static_cast<size_t>(GetPackedDIBBytes(W, H, 24)), 0);
        mask.assign(static_cast<size_t>(IconMaskRowBytes(W)) * H, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (t.IsValid()) {
        t.CopyToPackedDIB(dib.data(), nullptr, 0);
    } else {
        BitmapInfoHeader header{40, W, H, 1, 24, kBiRgb, static_cast<uint32_t>(rowBytes * H), 0, 0, 0, 0};
        std::memcpy(dib.data(), &header, sizeof header);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint8_t* p = dib.data() + 40 + static_cast<size_t>(y) * rowBytes + 3 * x;
                p[0] = static_cast<uint8_t>(ColorB(transparent));
                p[1] = static_cast<uint8_t>(ColorG(transparent));
                p[2] = static_cast<uint8_t>(ColorR(transparent));
            }
    }
    BuildIconMask(dib.data() + 40, W, H, transparent, mask.data());
    HBITMAP maskBitmap = CreateBitmap(W, H, 1, 1, mask.data());
    if (!maskBitmap) return nullptr;
    HDC screen = ::GetDC(nullptr);
    HBITMAP colorBitmap = CreateCompatibleBitmap(screen, W, H);
    if (colorBitmap)
        SetDIBits(screen, colorBitmap, 0, static_cast<UINT>(H), dib.data() + 40,
                  reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    ICONINFO info{};
    info.fIcon = hotSpot ? FALSE : TRUE;
    info.xHotspot = hotSpot ? static_cast<DWORD>(hotSpot->x) : 0;
    info.yHotspot = hotSpot ? static_cast<DWORD>(hotSpot->y) : 0;
    info.hbmMask = maskBitmap;
    info.hbmColor = colorBitmap;
    HICON icon = colorBitmap ? CreateIconIndirect(&info) : nullptr;
    DeleteObject(maskBitmap);
    if (colorBitmap) DeleteObject(colorBitmap);
    return icon;
}

namespace {

struct DibWithColors {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};

} // namespace

int StretchDCViaDIB(HDC source, HDC dest, int sx, int sy, int dx, int dy, int sw, int sh, int dw,
                    int dh, int pump, int keepAspect)
{
    if (pump) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if (!source || !dest || sw <= 0 || sh <= 0) return 0;
    int tw = dw, th = dh;
    if (keepAspect) KeepAspectSize(sw, sh, dw, dh, &tw, &th);
    HDC memory = CreateCompatibleDC(source);
    if (!memory) return 0;
    HBITMAP bitmap = CreateCompatibleBitmap(source, sw, sh);
    if (!bitmap) {
        DeleteDC(memory);
        return 0;
    }
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    int result = 0;
    auto info = std::make_unique<DibWithColors>();
    *info = DibWithColors{};
    info->header.biSize = sizeof(BITMAPINFOHEADER);
    info->header.biWidth = sw;
    info->header.biHeight = sh;
    info->header.biPlanes = static_cast<WORD>(GetDeviceCaps(source, PLANES));
    info->header.biBitCount = static_cast<WORD>(GetDeviceCaps(source, BITSPIXEL));
    info->header.biCompression = BI_RGB;
    BITMAPINFO* bi = reinterpret_cast<BITMAPINFO*>(info.get());
    std::vector<uint8_t> bits;
    if (BitBlt(memory, 0, 0, sw, sh, source, 0, 0, SRCCOPY) &&
        GetDIBits(memory, bitmap, 0, static_cast<UINT>(sh), nullptr, bi, DIB_RGB_COLORS)) {
        // The first call gives the image size, or leaves it 0 for uncompressed rows.
        DWORD size = info->header.biSizeImage;
        if (size == 0)
            size = static_cast<DWORD>(GetDIBRowBytes(sw, info->header.biBitCount) * sh);
        bits.assign(size, 0);
        // The first call may have set biCompression to BI_BITFIELDS; read plain rows.
        info->header.biCompression = BI_RGB;
        if (GetDIBits(memory, bitmap, 0, static_cast<UINT>(sh), bits.data(), bi, DIB_RGB_COLORS)) {
            HPALETTE palette = nullptr, oldPalette = nullptr;
            const int depth = info->header.biBitCount;
            if (depth <= 8) {
                const int count = 1 << depth;
                std::vector<uint8_t> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * count);
                LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(block.data());
                lp->palVersion = 0x300;
                lp->palNumEntries = static_cast<WORD>(count);
                for (int i = 0; i < count; ++i) {
                    const RGBQUAD& q = info->colors[i];
                    lp->palPalEntry[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
                }
                palette = CreatePalette(lp);
                if (palette) {
                    oldPalette = SelectPalette(dest, palette, TRUE);
                    RealizePalette(dest);
                }
            }
            result = StretchDIBits(dest, dx, dy, tw, th, sx, -sy, sw, sh, bits.data(), bi,
                                   DIB_RGB_COLORS, SRCCOPY) != 0 ? 1 : 0;
            // The destination gets its own palette back; ours is deleted.
            if (palette) {
                SelectPalette(dest, oldPalette, TRUE);
                DeleteObject(palette);
            }
        }
    }
    SelectObject(memory, oldBitmap);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return result;
}
