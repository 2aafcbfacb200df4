// The filter prototypes in probing order. A file format without a signature is probed after
// those that have one.
#include "surface/filters/ImageFltManager.h"

#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "surface/filters/AnmFlt.h"
#include "surface/filters/BmpFlt.h"
#include "surface/filters/FliFlt.h"
#include "surface/filters/JpegFlt.h"
#include "surface/filters/PcxFlt.h"
#include "surface/filters/PngFlt.h"
#include "surface/filters/TgaFlt.h"

#include <new>

// Holds one prototype per format and hands out fresh instances of them, so the prototypes
// themselves are never given to a caller for reading. CreateFilters must run before
// FindFilterByProbe can find anything. Probing follows the order of the list and the first filter
// to accept wins.
CImageFltManager::CImageFltManager() = default;

CImageFltManager::~CImageFltManager() { FreeFilters(); }

int32_t CImageFltManager::CreateFilters(void* instance)
{
    FreeFilters();
    instance_ = instance;
    CImageFlt* made[] = {new (std::nothrow) CBmpFlt, new (std::nothrow) CJpegFlt,
                         new (std::nothrow) CPngFlt, new (std::nothrow) CTgaFlt,
                         new (std::nothrow) CAnmFlt, new (std::nothrow) CFliFlt,
                         new (std::nothrow) CPcxFlt};
    bool complete = true;
    for (CImageFlt* f : made) {
        if (!f) complete = false;
        // Null pointers are stored too, so that on failure FreeFilters can release every filter
        // that was made.
        filters_.emplace_back(f);
    }
    if (!complete) {
        FreeFilters();
        return ImgOutOfMemory;
    }
    return ImgOk;
}

void CImageFltManager::FreeFilters() { filters_.clear(); }

CImageFlt* CImageFltManager::FindFilterByProbe(InputStream* stream) const
{
    const int64_t start = stream->Tell();
    uint32_t first4 = 0;
    // A stream too short for four bytes is not probed at all and yields null.
    const bool readable = stream->ReadU32LE(&first4) == 0;
    CImageFlt* found = nullptr;
    if (readable) {
        for (const auto& f : filters_) {
            // Each probe may move the stream, so the next one must start from the original
            // position.
            stream->Seek(int32_t(start), 0);
            if (f->Probe(stream, first4)) {
                found = f->CreateInstance();
                break;
            }
        }
    }
    stream->Seek(int32_t(start), 0);
    return found;
}
