#include "ui/DirtyRectList.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kLane = 8;
typedef int32_t Lanes __attribute__((vector_size(4 * sizeof(int32_t))));

Lanes Load(const int32_t* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

Lanes Broadcast(int32_t x) { return Lanes{x, x, x, x}; }

bool Contains(int32_t l, int32_t t, int32_t r, int32_t b, const Rect& in)
{
    return l <= in.left && t <= in.top && r >= in.right && b >= in.bottom;
}

} // namespace

void DirtyRectList::Free()
{
    std::free(m_block);
    m_block = m_left = m_top = m_right = m_bottom = nullptr;
    m_count = 0;
}

int DirtyRectList::FindFirstOverlap(const Rect& r) const
{
    // Whole groups of eight are compared as two vectors of four; only a group with a hit is
    // searched one by one. Entries past the count are never part of a group that is tested in
    // full.
    const Lanes left = Broadcast(r.left), top = Broadcast(r.top);
    const Lanes right = Broadcast(r.right), bottom = Broadcast(r.bottom);
    auto hits = [&](int at) {
        return (left < Load(m_right + at)) & (right > Load(m_left + at)) & (top < Load(m_bottom + at)) &
               (bottom > Load(m_top + at));
    };
    int i = 0;
    const int whole = m_count - m_count % kLane;
    for (; i < whole; i += kLane) {
        const Lanes any = hits(i) | hits(i + 4);
        if (any[0] | any[1] | any[2] | any[3])
            break;
    }
    for (; i < m_count; ++i) {
        if (r.left < m_right[i] && r.right > m_left[i] && r.top < m_bottom[i] &&
            r.bottom > m_top[i])
            return i;
    }
    return -1;
}

void DirtyRectList::RemoveAt(int i)
{
    const int last = --m_count;
    m_left[i] = m_left[last];
    m_top[i] = m_top[last];
    m_right[i] = m_right[last];
    m_bottom[i] = m_bottom[last];
}

void DirtyRectList::Collapse()
{
    int32_t l = m_left[0], t = m_top[0], r = m_right[0], b = m_bottom[0];
    for (int i = 1; i < m_count; ++i) {
        l = m_left[i] < l ? m_left[i] : l;
        t = m_top[i] < t ? m_top[i] : t;
        r = m_right[i] > r ? m_right[i] : r;
        b = m_bottom[i] > b ? m_bottom[i] : b;
    }
    m_left[0] = l;
    m_top[0] = t;
    m_right[0] = r;
    m_bottom[0] = b;
    m_count = 1;
}

bool DirtyRectList::Add(Rect rect)
{
    rect.Normalize();
    if (!m_block) {
        m_block = static_cast<int32_t*>(std::calloc(4 * kCapacity, sizeof(int32_t)));
        if (!m_block)
            return false;
        m_left = m_block;
        m_top = m_left + kCapacity;
        m_right = m_top + kCapacity;
        m_bottom = m_right + kCapacity;
    }
    // A single pixel that meets an entry lies inside it, whichever comes first: the entry that
    // took the last pixel is tried before the search.
    const bool pixel = int64_t(rect.right) - rect.left == 1 && int64_t(rect.bottom) - rect.top == 1;
    const int h = m_lastHolder;
    if (pixel && h < m_count && Contains(m_left[h], m_top[h], m_right[h], m_bottom[h], rect))
        return true;
    for (;;) {
        const int i = FindFirstOverlap(rect);
        if (i >= 0) {
            if (Contains(m_left[i], m_top[i], m_right[i], m_bottom[i], rect)) {
                m_lastHolder = i;
                return true;
            }
            rect.left = m_left[i] < rect.left ? m_left[i] : rect.left;
            rect.top = m_top[i] < rect.top ? m_top[i] : rect.top;
            rect.right = m_right[i] > rect.right ? m_right[i] : rect.right;
            rect.bottom = m_bottom[i] > rect.bottom ? m_bottom[i] : rect.bottom;
            RemoveAt(i);
            continue;
        }
        if (m_count < kCapacity) {
            m_left[m_count] = rect.left;
            m_top[m_count] = rect.top;
            m_right[m_count] = rect.right;
            m_bottom[m_count] = rect.bottom;
            ++m_count;
            return true;
        }
        Collapse();
    }
}
