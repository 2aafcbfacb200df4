// Stretching (nearest and smoothed) and rotation by whole degrees.
#include "surface/Palette.h"
#include "surface/Surface.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Unlocks the surfaces it took when it goes out of scope.
class Locks {
public:
    // Records a surface only after its lock succeeded, so the destructor never unlocks one it did
    // not lock. There is room for two surfaces, and they are released in reverse order.
    bool Take(cSurface* s)
    {
        if (!s->Lock()) return false;
        m_taken[m_count++] = s;
        return true;
    }
    ~Locks()
    {
        while (m_count > 0) m_taken[--m_count]->Unlock();
    }

private:
    cSurface* m_taken[2] = {};
    int m_count = 0;
};

// Resampling table of one pass: for each output position the first input index and its
// 16.16 weights.
struct ResampleTable {
    std::vector<int> first;
    std::vector<int> counts;
    // Record i starts at i * slots and uses its first counts[i] entries; the rest stay 0.
    std::vector<int32_t> weights;  // slots per record
    int slots = 0;
};

ResampleTable BuildResampleTable(int n, int m)
{
    const double s = static_cast<double>(n) / m;
    const double r = s < 1 ? 1 / s : 1;
    const double f = s < 1 ? s : 1;
    ResampleTable t;
    t.slots = 2 * static_cast<int>(std::ceil(r)) + 1;
    t.first.resize(n);
    t.counts.resize(n);
    t.weights.assign(static_cast<size_t>(n) * t.slots, 0);
    std::vector<double> w(static_cast<size_t>(t.slots) + 2);
    for (int i = 0; i < n; ++i) {
        const double c = i / s;
        int first = std::max(0, static_cast<int>(std::floor(c - r)));
        int last = std::min(m - 1, static_cast<int>(std::ceil(c + r)));
        // Rounding both ends outwards can make the window one too long for a record. The first
        // index was rounded down to a distance of at least r, so its weight is 0 and dropping it
        // loses nothing.
        if (last - first + 1 > t.slots) {
            if (first < m)
                ++first;
            else
                --last;
        }
        auto weightOf = [&](int j) {
            // Scaling the distance by f makes the weight reach 0 at distance r: the centre weighs
            // f, the halfway point f / 3.
            const double d = std::fabs(c - j) * f;
            return d < 1 ? f * ((1 - d) + 2 * (1 - d) * (1 - d)) / 3 : 0.0;
        };
        while (first < last && weightOf(first) == 0) ++first;
        while (last > first && weightOf(last) == 0) --last;
        double sum = 0;
        for (int j = first; j <= last; ++j) sum += w[j - first] = weightOf(j);
        t.first[i] = first;
        t.counts[i] = last - first + 1;
        // Dividing by the sum keeps brightness even where the window is cut off at a border.
        // Shares are truncated to 16.16, so 0.2 becomes 13107 and a record may total slightly
        // under 65536.
        for (int j = 0; j < t.counts[i]; ++j)
            t.weights[static_cast<size_t>(i) * t.slots + j] =
                static_cast<int32_t>((sum > 0 ? w[j] / sum : w[j]) * 65536);
    }
    return t;
}

// Adds one half in 16.16 before dropping the fraction: 12.5 is 819200 and becomes 13. The cap
// keeps a full channel from wrapping, since 255 * 65536 + 32768 would otherwise be free to exceed
// the byte range for larger sums.
inline uint8_t Channel(uint32_t acc)
{
    return static_cast<uint8_t>(std::min<uint32_t>(acc + 32768, 0xFF0000) >> 16);
}

// Horizontal pass between 24-bit surfaces: rows of sw pixels from (sx, sy) into every row of out.
void HorizontalPass(const SurfaceInfo& in, int sx, int sy, int sw, SurfaceInfo& out)
{
    // The table depends only on the widths, so one serves all rows.
    const ResampleTable t = BuildResampleTable(out.width, sw);
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* src = in.At(sx, sy + y);
        uint8_t* dst = out.Row(y);
        for (int i = 0; i < out.width; ++i) {
            const int32_t* w = &t.weights[static_cast<size_t>(i) * t.slots];
            // Table indexes count from the start of the source area, which src already points to
            // through sx.
            const uint8_t* p = src + 3 * t.first[i];
            uint32_t a0 = 0, a1 = 0, a2 = 0;
            for (int j = 0; j < t.counts[i]; ++j, p += 3) {
                a0 += w[j] * p[0];
                a1 += w[j] * p[1];
                a2 += w[j] * p[2];
            }
            dst[3 * i] = Channel(a0);
            dst[3 * i + 1] = Channel(a1);
            dst[3 * i + 2] = Channel(a2);
        }
    }
}

// Vertical pass between 24-bit surfaces: columns of sh pixels from (sx, sy) into out.
void VerticalPass(const SurfaceInfo& in, int sx, int sy, int sh, SurfaceInfo& out)
{
    const ResampleTable t = BuildResampleTable(out.height, sh);
    const int bytes = out.width * 3;
    // Sums whole rows at a time, one accumulator per output byte, so memory is read along rows
    // rather than down columns.
    std::vector<uint32_t> acc(bytes);
    for (int i = 0; i < out.height; ++i) {
        std::fill(acc.begin(), acc.end(), 0);
        const int32_t* w = &t.weights[static_cast<size_t>(i) * t.slots];
        for (int j = 0; j < t.counts[i]; ++j) {
            const uint8_t* src = in.At(sx, sy + t.first[i] + j);
            const uint32_t wj = static_cast<uint32_t>(w[j]);
            for (int k = 0; k < bytes; ++k) acc[k] += wj * src[k];
        }
        uint8_t* dst = out.Row(i);
        for (int k = 0; k < bytes; ++k) dst[k] = Channel(acc[k]);
    }
}

// The caller owns the surface. Sizes below 1 are raised to 1, and null comes back when there is no
// 24-bit prototype.
cSurface* New24(int w, int h)
{
    cSurfaceRef* proto = nullptr;
    GetPrototypeSurface(&proto, 24, 0, 0);
    return proto ? proto->Surface()->CreateCompatible(std::max(w, 1), std::max(h, 1)) : nullptr;
}

} // namespace

// Fills the whole target from the given source area. The target must have this surface's depth,
// because only the source depth decides whether the passes write to it directly.
bool cSurface::SmoothResample(cSurface* target, int sx, int sy, int sw, int sh)
{
    const int tw = target->Width(), th = target->Height();
    if (tw == sw && th == sh) return Blit(target, 0, 0, sx, sy, sw, sh, 0, 0, 0, 0);
    // The passes work on 24-bit pixels; other depths go through 24-bit copies.
    std::unique_ptr<cSurface> in24, mid24, out24;
    const SurfaceInfo* in = &m_info;
    if (m_info.depth != 24) {
        in24.reset(New24(sw, sh));
        if (!in24 || !Blit(in24.get(), 0, 0, sx, sy, sw, sh, 0, 0, 0, 0)) return false;
        in = &in24->Info();
        // The copy holds just the requested area, so reading starts at its corner from here on.
        sx = sy = 0;
    }
    SurfaceInfo* out = &target->m_info;
    if (m_info.depth != 24) {
        out24.reset(New24(tw, th));
        if (!out24) return false;
        out = &out24->Info();
    }
    // Width is changed first, so the middle surface has the new width and the old height: 100 x 80
    // to 50 x 40 goes through 50 x 80. When only one dimension changes, a single pass writes
    // straight to the output.
    if (tw != sw && th != sh) {
        mid24.reset(New24(tw, sh));
        if (!mid24) return false;
        HorizontalPass(*in, sx, sy, sw, mid24->Info());
        VerticalPass(mid24->Info(), 0, 0, sh, *out);
    } else if (tw != sw) {
        HorizontalPass(*in, sx, sy, sw, *out);
    } else {
        VerticalPass(*in, sx, sy, sh, *out);
    }
    // Converts the finished 24-bit picture back to the target's depth.
    if (out24) out24->Blit(target, 0, 0, 0, 0, tw, th, 0, 0, 0, 0);
    return true;
}

// Picks the cheapest route that can honour the arguments: a plain blit at equal size, the device
// context stretch, a direct stretch at equal or different depth, or a temporary surface for the
// remaining cases.
bool cSurface::StretchBlit(cSurface* target, int tx, int ty, int tw, int th, int sx, int sy,
                           int sw, int sh, int transparent, int effect, uint32_t param, int smooth)
{
    if (tw == sw && th == sh)
        return Blit(target, tx, ty, sx, sy, sw, sh, transparent, effect, param, 0);
    if (!target) return false;
    // A device-context target has no pixels of its own: the kinds that keep a device context
    // stretch onto it through GDI, the others cannot.
    if (target->IsScreenDC())
        return StretchBlitDC(target, tx, ty, tw, th, sx, sy, sw, sh, transparent, effect, param);
    // The source area must lie wholly on the surface; it is refused, not trimmed. The 64-bit sums
    // keep a large position plus size from wrapping past the test.
    if (sx < 0 || sw < 1 || int64_t{sx} + sw > m_info.width || sy < 0 || sh < 1 ||
        int64_t{sy} + sh > m_info.height || tw < 1 || th < 1)
        return false;
    const SurfaceInfo& ti = target->m_info;
    const int64_t left = std::max<int64_t>(tx, ti.clipLeft), top = std::max<int64_t>(ty, ti.clipTop);
    const int64_t right = std::min<int64_t>(int64_t{tx} + tw, ti.clipRight);
    const int64_t bottom = std::min<int64_t>(int64_t{ty} + th, ti.clipBottom);
    if (right <= left || bottom <= top) return false;
    // A direct stretch is used only when the whole target area lies within the clip. With clipLeft
    // 0, tx = -5 and tw = 20, left becomes 0, differs from tx and sends the work through a
    // temporary.
    const bool sticksOut = left != tx || top != ty || right != int64_t{tx} + tw ||
                           bottom != int64_t{ty} + th;
    if (ti.depth == m_info.depth && !transparent && !effect && !sticksOut) {
        Locks locks;
        if (!locks.Take(this) || !locks.Take(target)) return false;
        if (smooth) {
            // Resampling fills a surface from its corner, so the result is built apart and then
            // blitted to (tx, ty).
            std::unique_ptr<cSurface> temp(CreateCompatible(tw, th));
            if (!temp || !SmoothResample(temp.get(), sx, sy, sw, sh)) return false;
            temp->Blit(target, tx, ty, 0, 0, tw, th, 0, 0, 0, 0);
        } else {
            StretchNearest(&target->m_info, tx, ty, &m_info, sx, sy, tw, th, sw, sh);
        }
        return true;
    }
    if (!transparent && !effect && !smooth && !sticksOut) {
        // Across depths each target pixel is converted once, with no surface in between.
        if ((m_info.depth == 8 && !cPalette::BuildInverseTable(m_info.palette)) ||
            (ti.depth == 8 && !cPalette::BuildInverseTable(ti.palette)))
            return false;
        Locks locks;
        if (!locks.Take(this) || !locks.Take(target)) return false;
        StretchConvertNearest(&target->m_info, tx, ty, &m_info, sx, sy, tw, th, sw, sh);
        return true;
    }
    // Stretches into a surface of the source's own format and leaves clipping, transparency,
    // effect and depth change to the final blit. The inner call passes smooth 0, so this route
    // picks nearest pixels.
    std::unique_ptr<cSurface> temp(CreateCompatible(tw, th));
    if (!temp) return false;
    temp->FillRectRaw(0, 0, tw, th, 0);
    StretchBlit(temp.get(), 0, 0, tw, th, sx, sy, sw, sh, 0, 0, 0, 0);
    temp->Blit(target, tx, ty, 0, 0, tw, th, transparent, effect, param, 0);
    return true;
}

// Quarter turns get an exact 0 for the cosine, as the rounded angle would leave a tiny remainder
// that could shift samples across a pixel border.
void RotationCosSin(int degrees, double* cs, double* sn)
{
    if (degrees == 90 || degrees == 270) {
        *cs = 0;
        *sn = degrees == 90 ? 1 : -1;
    } else {
        *cs = std::cos(degrees * 0.01745329251993889);
        *sn = std::sin(degrees * 0.01745329251993889);
    }
}

// Walks the target and looks up the source position of each pixel, so the turned picture has no
// holes. Mode 0 copies the nearest pixel; other modes blend four neighbours. Positions off the
// source get the background.
bool cSurface::BlitTransformed(cSurface* target, int degrees, int mode, uint32_t background)
{
    if (degrees == 0 || degrees == 180) {
        const bool done = Blit(target, 0, 0, 0, 0, m_info.width, m_info.height, 0, 0, 0, 0);
        // Mirroring along both axes equals a half turn, so no sampling is needed.
        if (done && degrees == 180) {
            target->MirrorX(0, 0, m_info.width, m_info.height);
            target->MirrorY(0, 0, m_info.width, m_info.height);
        }
        return done;
    }
    // Equal depth is required because raw pixel bytes are copied between the surfaces.
    if (!target || target->IsScreenDC() || target->m_info.depth != m_info.depth) return false;
    Locks locks;
    if (!locks.Take(this) || !locks.Take(target)) return false;
    double cosine, sine;
    RotationCosSin(degrees, &cosine, &sine);
    const float cs = static_cast<float>(cosine), sn = static_cast<float>(sine);
    SurfaceInfo& t = target->m_info;
    const float W = static_cast<float>(m_info.width), H = static_cast<float>(m_info.height);
    const float Wt = static_cast<float>(t.width), Ht = static_cast<float>(t.height);
    // Chosen so that the target's centre meets the source's centre. For 100 x 50 turned by 90
    // degrees into 50 x 100, the start is u = 100, v = 0; at column 25, row 50 this gives u = 50,
    // v = 25.
    float rowU = W / 2 - Wt * cs / 2 + Ht * sn / 2;
    float rowV = H / 2 - Wt * sn / 2 - Ht * cs / 2;
    const int bpp = m_info.bytesPerPixel;
    uint32_t backRaw = t.formatIndex == 0 ? target->ColorToIndex(background)
                                          : ColorToRaw(t.formatIndex, background);
    uint8_t back[4];
    std::memcpy(back, &backRaw, 4);
    const PixelOpTable* tops = target->m_ops;
    // A step down moves the source position by (-sn, cs), a step right by (cs, sn), so no
    // multiplication is needed per pixel.
    for (int ty = 0; ty < t.height; ++ty, rowU -= sn, rowV += cs) {
        float u = rowU, v = rowV;
        uint8_t* dst = t.Row(ty);
        for (int tx = 0; tx < t.width; ++tx, u += cs, v += sn, dst += bpp) {
            if (mode == 0) {
                const long iu = std::lrint(u), iv = std::lrint(v);
                if (iu < 0 || iv < 0 || iu >= m_info.width || iv >= m_info.height)
                    std::memcpy(dst, back, bpp);
                else
                    std::memcpy(dst, m_info.At(static_cast<int>(iu), static_cast<int>(iv)), bpp);
                continue;
            }
            const int iu = static_cast<int>(u), iv = static_cast<int>(v);
            if (iu < 0 || iv < 0 || iu >= m_info.width || iv >= m_info.height) {
                std::memcpy(dst, back, bpp);
                continue;
            }
            const float fx = u - iu, fy = v - iv;
            auto colorAt = [&](int x, int y) {
                // Palette indexes cannot be blended, so they are turned into colours first.
                const uint32_t c = m_ops->GetPixel(&m_info, x, y);
                return m_info.formatIndex == 0 && m_info.palette ? m_info.palette->entries[c & 0xFF].Color()
                                                                 : c;
            };
            const uint32_t c00 = colorAt(iu, iv);
            // At the right and bottom borders a missing neighbour is replaced by c00, which avoids
            // reading outside the source.
            const bool hasRight = iu + 1 < m_info.width, hasDown = iv + 1 < m_info.height;
            const uint32_t c10 = hasRight ? colorAt(iu + 1, iv) : c00;
            const uint32_t c01 = hasDown ? colorAt(iu, iv + 1) : c00;
            const uint32_t c11 = hasRight && hasDown ? colorAt(iu + 1, iv + 1) : c00;
            uint32_t mixed = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                // With fx = 0.25 and fy = 0, channels 100 and 200 give 75 + 50 = 125; the added
                // 0.5 rounds. The clamp is needed because u = -0.5 truncates to 0, making fx
                // negative and letting the sum leave 0 to 255.
                const float value = (1 - fx) * (1 - fy) * (c00 >> shift & 0xFF) +
                                    fx * (1 - fy) * (c10 >> shift & 0xFF) +
                                    (1 - fx) * fy * (c01 >> shift & 0xFF) +
                                    fx * fy * (c11 >> shift & 0xFF) + 0.5f;
                mixed |= static_cast<uint32_t>(std::clamp(value, 0.0f, 255.0f)) << shift;
            }
            if (t.formatIndex == 0)
                *dst = static_cast<uint8_t>(target->ColorToIndex(mixed));
            else
                tops->SetPixel(&t, tx, ty, mixed);
        }
    }
    return true;
}
