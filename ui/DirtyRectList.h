// The rectangles of a surface's picture that still have to be copied to its window: overlapping
// changes are merged so that each pixel is copied once, and at most 1024 rectangles are kept
// before the list collapses into their bounding rectangle.
#pragma once

#include "core/Rect.h"

#include <cstdint>

class DirtyRectList {
public:
    static constexpr int kCapacity = 1024;

    DirtyRectList() = default;
    ~DirtyRectList() { Free(); }
    DirtyRectList(const DirtyRectList&) = delete;
    DirtyRectList& operator=(const DirtyRectList&) = delete;

    // Records a change; false when the buffer cannot be had (nothing is recorded then).
    bool Add(Rect rect);
    int Count() const { return m_count; }
    Rect At(int i) const
    {
        Rect r;
        r.Set(m_left[i], m_top[i], m_right[i], m_bottom[i]);
        return r;
    }
    // Forgets the rectangles and frees the buffer.
    void Free();
    bool HasBuffer() const { return m_block != nullptr; }

private:
    // The first stored rectangle that overlaps r, in list order; -1 when none does.
    int FindFirstOverlap(const Rect& r) const;
    void RemoveAt(int i);
    void Collapse();

    // One 16384-byte block (the size of 1024 RECTs), held as four columns so that the overlap
    // search reads each coordinate of eight rectangles at a time.
    int32_t* m_block = nullptr;
    int32_t* m_left = nullptr;
    int32_t* m_top = nullptr;
    int32_t* m_right = nullptr;
    int32_t* m_bottom = nullptr;
    int m_count = 0;
    int m_lastHolder = 0;  // the entry that held the last change found inside one
};
