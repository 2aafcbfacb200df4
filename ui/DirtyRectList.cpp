#include "ui/DirtyRectList.h"

#include <bit>
#include <cstdint>
#include <cstdlib>

#include <emmintrin.h>

namespace {

constexpr int kGroup = 8;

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

inline int DirtyRectList::FindFirstOverlap(const Rect& r) const
{
    // A short list (often one rectangle that has taken in all the others) is searched one by
    // one.
    if (m_count < kGroup) {
        for (int i = 0; i < m_count; ++i)
            if (r.left < m_right[i] && r.right > m_left[i] && r.top < m_bottom[i] && r.bottom > m_top[i])
                return i;
        return -1;
    }
    // Eight entries at a time; the hits past the count are masked off (those lanes hold stale or
    // zeroed entries, never unwritten ones).
    const __m128i left = _mm_set1_epi32(r.left), top = _mm_set1_epi32(r.top);
    const __m128i right = _mm_set1_epi32(r.right), bottom = _mm_set1_epi32(r.bottom);
    // Bit k set where entry at + k overlaps r, strictly, as the plain rule compares.
    auto hits4 = [&](int at) {
        auto load = [at](const int32_t* column) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + at)); };
        const __m128i hits =
            _mm_and_si128(_mm_and_si128(_mm_cmplt_epi32(left, load(m_right)), _mm_cmpgt_epi32(right, load(m_left))),
                          _mm_and_si128(_mm_cmplt_epi32(top, load(m_bottom)), _mm_cmpgt_epi32(bottom, load(m_top))));
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(hits)));
    };
    for (int i = 0; i < m_count; i += kGroup) {
        unsigned hits = hits4(i) | hits4(i + 4) << 4;
        if (m_count - i < kGroup)
            hits &= (1u << (m_count - i)) - 1;
        if (hits)
            return i + std::countr_zero(hits);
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
        m_block = static_cast<int32_t*>(std::malloc(4 * kCapacity * sizeof(int32_t)));
        if (!m_block)
            return false;
        m_left = m_block;
        m_top = m_left + kCapacity;
        m_right = m_top + kCapacity;
        m_bottom = m_right + kCapacity;
    }
    // A single pixel that meets an entry lies inside it, whichever comes first: the entry that
    // took the last pixel is tried before the search.
    // Normalized, a rectangle's sides differ by their width and height, whatever they are.
    const bool pixel = uint32_t(rect.right) - uint32_t(rect.left) == 1 && uint32_t(rect.bottom) - uint32_t(rect.top) == 1;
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
            // A new group of eight starts written whole, so that the search reads no unwritten
            // entry.
            if (m_count % kGroup == 0)
                for (int i = m_count + 1; i < m_count + kGroup; ++i)
                    m_left[i] = m_top[i] = m_right[i] = m_bottom[i] = 0;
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
