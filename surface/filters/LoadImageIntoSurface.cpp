// Loading an image file into a surface. A failed load leaves the surface (and the window or
// clipper it may belong to) as it was: the image is decoded into a new surface that replaces the
// old one on success, into a new pixel block that a memory surface of the right size exchanges
// for its own, or, for the other kinds, into a block of its own copied over the rows.
#include "surface/filters/ImageLoader.h"

#include "surface/SurfaceKinds.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Decodes into the locked rows of a surface.
int32_t ReadIntoSurface(CImageLoader* loader, cSurface* target, const LogPalette* palette,
                        uint8_t* alpha)
{
    if (!target->Lock()) return ImgDataError;
    const SurfaceInfo& info = target->Info();
    const int32_t result = loader->ReadImage(info.row0, info.width, info.height, info.rowStep,
                                             info.depth, palette, alpha);
    target->Unlock();
    return result;
}

} // namespace

int32_t LoadImageIntoSurface(const CImageFltManager* manager, cSurfaceRef* surface,
                             InputStream* stream, uint32_t flags, uint8_t** mask)
{
    if (mask) *mask = nullptr;
    if (!surface) return 0;
    CImageLoader loader(manager);
    if (loader.AttachStream(stream) != ImgOk) return 0;
    const int32_t width = loader.GetWidth();
    const int32_t height = loader.GetHeight();
    const int32_t depth = loader.GetDepth();
    if (width < 1 || height < 1) return 0;

    // The surface that will hold the image: the current one, or one re-created at the image's
    // depth (unless the caller keeps the depth) or at its size.
    cSurfaceRef* prototype = nullptr;
    const bool newDepth = surface->Depth() != depth && !(flags & LoadKeepDepth);
    if (newDepth && !GetPrototypeSurface(&prototype, std::max(depth, 8), surface->GetKindClass(),
                                         surface->GetDeviceClass()) &&
        !prototype)
        return 0;
    const int32_t outDepth = newDepth ? prototype->Depth() : surface->Depth();
    LogPalette surfacePalette;
    const LogPalette* outPalette = nullptr;
    if (!newDepth && outDepth == 8 && (flags & LoadKeepPalette) &&
        surface->Surface()->GetLogPalette(&surfacePalette) > 0)
        outPalette = &surfacePalette;

    const int32_t bytesPerPixel = (outDepth + 1) / 8;
    const uint64_t rowBytes = uint64_t(width) * uint64_t(bytesPerPixel);
    const uint64_t total = rowBytes * uint64_t(height);
    if (rowBytes > 0x7FFFFFFF || total > (uint64_t(1) << 32)) return 0;
    std::unique_ptr<uint8_t, decltype(&std::free)> alpha(nullptr, &std::free);
    if (mask && loader.HasAlpha()) {
        alpha.reset(static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(height))));
        if (!alpha) return 0;
        std::memset(alpha.get(), 255, size_t(width) * size_t(height));
    }

    cSurface* current = surface->Surface();
    const bool recreate = newDepth || surface->Width() != width || surface->Height() != height;
    auto* memory = recreate ? nullptr : dynamic_cast<cMemSurface*>(current);
    if (recreate || memory) {
        std::unique_ptr<cSurface> made(
            (newDepth ? prototype->Surface() : current)->CreateCompatible(width, height));
        if (!made || made->Depth() != outDepth ||
            ReadIntoSurface(&loader, made.get(), outPalette, alpha.get()) != ImgOk)
            return 0;
        if (recreate) {
            cSurfaceRef::TakeSurface(surface, made.release());
            surface->SetStatus(kSurfaceOk);
        } else if (!memory->ExchangePixels(dynamic_cast<cMemSurface*>(made.get()))) {
            return 0;
        }
    } else {
        std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[size_t(total)]);
        if (!pixels || loader.ReadImage(pixels.get(), width, height, int32_t(rowBytes), outDepth,
                                        outPalette, alpha.get()) != ImgOk)
            return 0;
        if (current->Lock()) {
            const SurfaceInfo& info = current->Info();
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(info.Row(y), pixels.get() + size_t(y) * rowBytes, size_t(rowBytes));
            current->Unlock();
        }
    }
    const LogPalette* imagePalette = loader.GetPaletteEntries();
    if (surface->Depth() <= 8 && !(flags & LoadKeepPalette) && imagePalette)
        surface->SetPaletteEntries(imagePalette, 0);
    loader.Close();
    if (mask) *mask = alpha.release();
    return 1;
}
