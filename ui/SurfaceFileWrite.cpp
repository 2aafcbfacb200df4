// Surface image files: the surface locked and handed to the filter, or first copied into a
// new surface of the depth the filter takes.
#include "ui/SurfaceFileWrite.h"

#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "surface/filters/ImageLoader.h"

namespace {

// Writes a surface through an image filter, either directly or by way of a copy at another depth.
// WriteRows needs the surface locked while the filter reads its rows, and returns 1 only when the
// filter reports success.
int WriteRows(CImageLoader& loader, const char* path, cSurfaceRef* surface)
{
    cSurface* s = surface->Surface();
    if (!s->Lock())
        return 0;
    LogPalette palette;
    // Only depth 8 passes a palette; one without entries is passed as null.
    const LogPalette* lp = s->Depth() == 8 && s->GetLogPalette(&palette) > 0 ? &palette : nullptr;
    const SurfaceInfo& info = s->Info();
    const int32_t answer = loader.WriteFile(path, info.row0, info.width, info.height, info.depth,
                                            info.rowStep, lp, nullptr);
    s->Unlock();
    return answer == ImgOk ? 1 : 0;
}

}  // namespace

// Each accepted depth has a bit of its own, so 24 gives 32.
uint32_t WritableDepthBit(int depth)
{
    switch (depth) {
    case 8: return 4;
    case 15: return 8;
    case 16: return 16;
    case 24: return 32;
    case 32: return 64;
    default: return 0;
    }
}

int WriteSurfaceFile(CImageLoader& loader, const char* path, cSurfaceRef* surface, int copyDepth)
{
    if (!copyDepth)
        return WriteRows(loader, path, surface);
    cSurfaceRef* prototype = nullptr;
    GetPrototypeSurface(&prototype, copyDepth, 0, 0);
    if (!prototype)
        return 0;
    cSurfaceRef copy;
    copy.Create(surface->Width(), surface->Height(), prototype);
    int answer = 0;
    // A failed creation or conversion answers 0, and the copy is released either way.
    if (copy.IsValid() && surface->CopyTo(&copy))
        answer = WriteRows(loader, path, &copy);
    copy.Release();
    return answer;
}
