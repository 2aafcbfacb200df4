// Owner of one prototype of every image file filter; finds the filter that reads a stream.
#pragma once

#include "surface/filters/ImageFlt.h"

#include <memory>
#include <vector>

class CImageFltManager {
public:
    CImageFltManager();
    ~CImageFltManager();
    CImageFltManager(const CImageFltManager&) = delete;
    CImageFltManager& operator=(const CImageFltManager&) = delete;

    // Creates the filters in probing order; 1 when memory runs out, else 0. instance: the
    // module whose string resources the filters name.
    int32_t CreateFilters(void* instance);
    void FreeFilters();
    // A new instance of the first filter that accepts the stream, or null. The stream is left
    // at the position it had.
    CImageFlt* FindFilterByProbe(InputStream* stream) const;

    int32_t GetFilterCount() const { return int32_t(filters_.size()); }
    const CImageFlt* GetFilter(int32_t i) const { return filters_[size_t(i)].get(); }
    void* GetInstance() const { return instance_; }

private:
    void* instance_ = nullptr;
    std::vector<std::unique_ptr<CImageFlt>> filters_;
};
