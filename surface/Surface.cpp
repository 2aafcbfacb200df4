// The surface base class and its generic operations: checks, clipping and locking around the
// per-format routines.
#include "surface/Surface.h"

#include "surface/IndexTranslation.h"
#include "surface/Palette.h"
#include "surface/SurfaceLibrary.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Carries out the generic side of the surface operations: arguments are checked, rectangles
// clipped, the surfaces locked, and the pixels then handled by the format's routine table m_ops or
// by a shared helper. Blit is the central path. Differing depths go through ConvertBlit, directly
// or by way of a temporary surface, equal depths go to one of four copy routines, and a smooth
// blit ends in FilterBlit. m_info and m_ops must describe the same format, so SetFormat and
// InitFromPrototype set both. Operations that need a device context or a display only give a fixed
// answer here, for derived kinds to override.
struct BlitRect {
    int tx, ty, sx, sy, w, h;
};

// Clips the source rectangle to the source's bounds, then the target rectangle to the target's
// clip rectangle, each clip moving the other rectangle with it. In 64 bits: positions and sizes
// may come from anywhere in the int range.
bool ClipBlit(const SurfaceInfo& s, const SurfaceInfo& t, BlitRect& r)
{
    // Handles one axis, so x and y share the code. With source size 10, clip range 0 to 12, tp 5,
    // sp -3 and len 20, the negative start moves tp to 8 and cuts len to 17, the source size cuts
    // it to 10 and the clip edge to 4.
    auto clipAxis = [](int& tp, int& sp, int& len, int sourceSize, int clipLo, int clipHi) {
        int64_t to = tp, from = sp, n = len;
        if (from < 0) {
            to -= from;
            n += from;
            from = 0;
        }
        if (from + n > sourceSize) n = sourceSize - from;
        if (to < clipLo) {
            // The source start moves forward as far as the length shrinks, so the source end stays
            // put and the bound checked above still holds.
            const int64_t d = clipLo - to;
            from += d;
            n -= d;
            to = clipLo;
        }
        if (to + n > clipHi) n = clipHi - to;
        // Tested after all the cuts, because each may push n below zero. A length of 0 tells the
        // caller that nothing is left.
        if (n < 1) {
            len = 0;
            return;
        }
        // Something is left: both positions lie inside their surfaces.
        tp = static_cast<int>(to);
        sp = static_cast<int>(from);
        len = static_cast<int>(n);
    };
    clipAxis(r.tx, r.sx, r.w, s.width, t.clipLeft, t.clipRight);
    clipAxis(r.ty, r.sy, r.h, s.height, t.clipTop, t.clipBottom);
    return r.w >= 1 && r.h >= 1;
}

// Unlocks a surface at the end of a scope.
struct LockGuard {
    // Stays null until Take succeeds, so the destructor unlocks only what was really locked. With
    // two guards in a scope, a failure of the second still releases the first.
    cSurface* surface = nullptr;
    bool Take(cSurface* s)
    {
        if (!s->Lock()) return false;
        surface = s;
        return true;
    }
    ~LockGuard()
    {
        if (surface) surface->Unlock();
    }
};

// Format 0 stores palette indices, which are looked up here; the value of any other format is
// returned as its routine gives it. An indexed surface without a palette reads as 0.
uint32_t ColorOfPixel(const SurfaceInfo& info, const PixelOpTable* ops, int x, int y)
{
    const uint32_t v = ops->GetPixel(&info, x, y);
    if (info.formatIndex != 0) return v;
    return info.palette ? info.palette->entries[v & 0xFF].Color() : 0;
}

// Mixes one 8-bit channel, picked by shift, over a 3 by 3 window. With a centre of 200, one
// covered side at 80 and the rest at 200, the result is (22 * 200 + 2 * 80) / 24 = 190.
uint32_t ChannelMix(const uint32_t* t, const uint32_t* s, int shift)
{
    // Weights: centre 12, sides 2, corners 1; an uncovered place counts as the centre.
    static constexpr int kWeights[9] = {1, 2, 1, 2, 12, 2, 1, 2, 1};
    const uint32_t centre = t[4] >> shift & 0xFF;
    uint32_t sum = 0;
    for (int i = 0; i < 9; ++i) {
        const uint32_t v = (i == 4 || s[i] == 0) ? centre : (t[i] >> shift & 0xFF);
        sum += kWeights[i] * v;
    }
    // The weights add up to 24, so an even window gives back its own value and no result exceeds
    // 255. That lets the caller join the channels with OR.
    return (sum / 24) << shift;
}

// Cells 1 and 7 lie above and below the centre, 3 and 5 left and right of it. Mixing happens only
// where the source is empty at the centre but covered both vertically and horizontally, as in the
// notch of a staircase; along a straight edge the target stays as it is.
uint32_t EdgeMix(const uint32_t* t, const uint32_t* s)
{
    if (s[4] != 0 || (s[1] == 0 && s[7] == 0) || (s[3] == 0 && s[5] == 0)) return t[4];
    return ChannelMix(t, s, 0) | ChannelMix(t, s, 8) | ChannelMix(t, s, 16);
}

} // namespace

// The unused third parameter is there to match FilterFunc, so that Blit can choose between this
// and TintedEdgeFilter.
uint32_t EdgeFilter(const uint32_t* targetWindow, const uint32_t* sourceWindow, uint32_t)
{
    return EdgeMix(targetWindow, sourceWindow);
}

// Cells that are 0 in the target take the low 24 bits of param before mixing. The window is copied
// first because the caller's array is const.
uint32_t TintedEdgeFilter(const uint32_t* targetWindow, const uint32_t* sourceWindow,
                          uint32_t param)
{
    uint32_t t[9];
    for (int i = 0; i < 9; ++i) t[i] = targetWindow[i] ? targetWindow[i] : param & 0xFFFFFF;
    return EdgeMix(t, sourceWindow);
}

cSurface::cSurface() : m_ops(GetPixelOpTable(0))
{
    // Bit 0 of flags records that the library reports MMX.
    if (SurfaceLibraryHasMMX()) m_info.flags |= 1;
}

// The surface holds one reference to its palette, taken in Init, SetPalette or InitFromPrototype,
// and gives it back here.
cSurface::~cSurface() { cPalette::Release(m_info.palette); }

// Copies the format but no pixels. The clip rectangle is opened to the full new size instead of
// being taken from the prototype.
void cSurface::InitFromPrototype(const cSurface* p, int width, int height, int pitch)
{
    m_info.width = width;
    m_info.height = height;
    m_info.clipLeft = m_info.clipTop = 0;
    m_info.clipRight = width;
    m_info.clipBottom = height;
    m_info.depth = p->m_info.depth;
    m_info.formatIndex = p->m_info.formatIndex;
    m_info.bytesPerPixel = p->m_info.bytesPerPixel;
    m_info.bottomUp = p->m_info.bottomUp;
    m_ops = p->m_ops;
    // The new reference is taken before the old one is dropped; in the other order, a palette both
    // surfaces share could be destroyed in between.
    cPalette::AddRef(p->m_info.palette);
    cPalette::Release(m_info.palette);
    m_info.palette = p->m_info.palette;
    // The base Lock fails until storage is attached. Any earlier block is only forgotten here, not
    // freed, so its owner must deal with it.
    m_info.pixelBlock = m_info.row0 = nullptr;
    m_info.pitch = pitch;
    // Bottom-up storage steps backwards through memory as y grows: a pitch of 32 gives a row step
    // of -32.
    m_info.rowStep = m_info.bottomUp ? -pitch : pitch;
}

cSurface* cSurface::CreatePrimary() { return nullptr; }
bool cSurface::IsPrimary() { return false; }
void cSurface::EnumDisplayModes(DisplayModeCallback, void*) {}
bool cSurface::SetDisplayMode(WindowHandle, int, int, int) { return false; }
int cSurface::RestoreDisplayMode(WindowHandle) { return 0; }
void cSurface::TakeDisplayState(cSurface*) {}
bool cSurface::WaitForVerticalBlank() { return false; }
bool cSurface::AllocateBits(int, int) { return false; }

void cSurface::SetFormat(int depth)
{
    m_info.depth = depth;
    m_info.formatIndex = FormatIndexOfDepth(depth);
    // Rounds up to whole bytes: depth 15 gives 22 / 8 = 2, and depth 24 gives 3.
    m_info.bytesPerPixel = (depth + 7) / 8;
    m_ops = GetPixelOpTable(m_info.formatIndex);
}

bool cSurface::Init(int depth)
{
    SetFormat(depth);
    m_info.bottomUp = 0;
    if (depth != 8) return true;
    // The reference from FindOrCreate becomes the surface's own. The old palette is released only
    // once the new one is in hand, so a failure leaves it in place.
    cPalette* p = cPalette::FindOrCreate(&GetDefaultPalette256());
    if (!p) return false;
    cPalette::Release(m_info.palette);
    m_info.palette = p;
    return true;
}

int cSurface::GetKind() { return kKindMemory; }
void cSurface::SetOrigin(int, int) {}
uint32_t cSurface::GetOrigin() { return 0; }
bool cSurface::HasDC() { return false; }
bool cSurface::IsFormatSupported(int formatIndex) { return formatIndex >= 0 && formatIndex <= 5; }
// Locking here only reports whether there is storage, which is why Unlock has nothing to undo. An
// override that acquires something needs a matching Unlock, since the code here calls them in
// pairs.
bool cSurface::Lock() { return m_info.pixelBlock != nullptr; }
void cSurface::Unlock() {}
bool cSurface::IsScreenDC() { return false; }
DCHandle cSurface::GetDC() { return nullptr; }
void cSurface::ReleaseDC(DCHandle) {}

void cSurface::GetClipRect(int* x, int* y, int* w, int* h)
{
    *x = m_info.clipLeft;
    *y = m_info.clipTop;
    *w = m_info.clipRight - m_info.clipLeft;
    *h = m_info.clipBottom - m_info.clipTop;
}

// The corner and size become edges, with right and bottom cut to the surface: x 10 and w 100 on a
// width of 64 give a right edge of 64. The sums are made in 64 bits so that large sizes cannot
// overflow.
void cSurface::SetClipRect(int x, int y, int w, int h)
{
    m_info.clipLeft = x;
    m_info.clipTop = y;
    m_info.clipRight = static_cast<int>(std::min<int64_t>(int64_t{x} + w, m_info.width));
    m_info.clipBottom = static_cast<int>(std::min<int64_t>(int64_t{y} + h, m_info.height));
}

void cSurface::ResetClipRect() { SetClipRect(0, 0, m_info.width, m_info.height); }

// Writes one byte at byte offset x, which is a whole pixel only in an 8-bit format. Places outside
// the clip rectangle are ignored.
void cSurface::SetPixelIndex(int x, int y, uint32_t value)
{
    if (x < m_info.clipLeft || x >= m_info.clipRight || y < m_info.clipTop || y >= m_info.clipBottom)
        return;
    // A surface whose storage is already present is written without a lock, which keeps single
    // pixels cheap; otherwise the lock lasts for this one write.
    if (m_info.pixelBlock) {
        m_info.Row(y)[x] = static_cast<uint8_t>(value);
    } else if (Lock()) {
        m_info.Row(y)[x] = static_cast<uint8_t>(value);
        Unlock();
    }
}

// Unlike SetPixelIndex, this passes the colour to the format's routine. A clipped place and a
// failed lock both go unreported.
void cSurface::SetPixel(int x, int y, uint32_t color)
{
    if (x < m_info.clipLeft || x >= m_info.clipRight || y < m_info.clipTop || y >= m_info.clipBottom)
        return;
    if (m_info.pixelBlock) {
        m_ops->SetPixel(&m_info, x, y, color);
    } else if (Lock()) {
        m_ops->SetPixel(&m_info, x, y, color);
        Unlock();
    }
}

// Gives the stored value without a palette lookup; for a colour use GetPixel. On failure the
// output is left untouched.
bool cSurface::GetPixelIndex(int x, int y, uint32_t* value)
{
    if (x < m_info.clipLeft || x >= m_info.clipRight || y < m_info.clipTop || y >= m_info.clipBottom)
        return false;
    LockGuard lock;
    if (!lock.Take(this)) return false;
    *value = m_ops->GetPixel(&m_info, x, y);
    return true;
}

bool cSurface::GetPixel(int x, int y, uint32_t* color)
{
    if (x < m_info.clipLeft || x >= m_info.clipRight || y < m_info.clipTop || y >= m_info.clipBottom)
        return false;
    LockGuard lock;
    if (!lock.Take(this)) return false;
    *color = ColorOfPixel(m_info, m_ops, x, y);
    return true;
}

bool cSurface::BlitFromDC(int, int, DCHandle, int, int, int, int, int, int, uint32_t)
{
    return false;
}

bool cSurface::ConvertBlit(cSurface* target, int tx, int ty, int sx, int sy, int w, int h)
{
    // An 8-bit surface on either side needs the inverse table of its palette before Convert runs.
    // Both are built before locking, so a failure touches no pixels.
    if (m_info.depth == 8 && !cPalette::BuildInverseTable(m_info.palette)) return false;
    if (target->m_info.depth == 8 && !cPalette::BuildInverseTable(target->m_info.palette))
        return false;
    LockGuard ls, lt;
    if (!ls.Take(this) || !lt.Take(target)) return false;
    m_ops->Convert(&target->m_info, tx, ty, &m_info, sx, sy, w, h);
    return true;
}

bool cSurface::Blit(cSurface* target, int tx, int ty, int sx, int sy, int w, int h,
                    int transparent, int effect, uint32_t param, int smooth)
{
    if (transparent < 0 || transparent >= 2 || effect < 0 || effect >= 10 || !target ||
        target->IsScreenDC())
        return false;
    // ClipBlit changes r, but the smoothing pass at the end starts from the position as it was
    // asked for.
    const int unclippedX = tx, unclippedY = ty;
    BlitRect r{tx, ty, sx, sy, w, h};
    if (!ClipBlit(m_info, target->m_info, r)) return false;
    // A plain copy converts straight into the target. Anything else first converts the clipped
    // part into a temporary surface compatible with the target, then blits that, so the
    // transparency and effect routines only ever see one format.
    if (m_info.depth != target->m_info.depth) {
        if (!transparent && effect == 0 && !smooth)
            return ConvertBlit(target, r.tx, r.ty, r.sx, r.sy, r.w, r.h);
        std::unique_ptr<cSurface> temp(target->CreateCompatible(r.w, r.h));
        if (!temp) return false;
        ConvertBlit(temp.get(), 0, 0, r.sx, r.sy, r.w, r.h);
        temp->Blit(target, r.tx, r.ty, 0, 0, r.w, r.h, transparent, effect, param, smooth);
        return true;
    }
    // No pixel routine performs a GDI raster operation.
    if (effect == 7) return false;
    // For 8-bit pixels these effects need the inverse table of the target's palette, so it is
    // built before anything is drawn.
    if (m_info.depth == 8 && (effect == 1 || effect == 6 || effect == 9) &&
        !cPalette::BuildInverseTable(target->m_info.palette))
        return false;
    {
        // The inner scope ends both locks before the smoothing pass, which takes its own.
        LockGuard ls, lt;
        if (!ls.Take(this) || !lt.Take(target)) return false;
        SurfaceInfo* t = &target->m_info;
        if (transparent && effect)
            m_ops->TransparentEffectCopy(t, r.tx, r.ty, &m_info, r.sx, r.sy, r.w, r.h, effect, param);
        else if (transparent)
            m_ops->TransparentCopy(t, r.tx, r.ty, &m_info, r.sx, r.sy, r.w, r.h);
        else if (effect)
            m_ops->EffectCopy(t, r.tx, r.ty, &m_info, r.sx, r.sy, r.w, r.h, effect, param);
        else
            m_ops->Copy(t, r.tx, r.ty, &m_info, r.sx, r.sy, r.w, r.h);
    }
    if (smooth) {
        // Only effect 6 with a non-zero colour in param uses the tinting filter.
        const bool tinted = effect == 6 && (param & 0xFFFFFF) != 0;
        // The window is 3 by 3 with its anchor at the centre, and the margin of 1 also visits the
        // pixels just outside the rectangle. The answer does not depend on this pass.
        FilterBlit(target, unclippedX, unclippedY, 0, 0, m_info.width, m_info.height, 3, 3, 1, 1, 1,
                   1, tinted ? TintedEdgeFilter : EdgeFilter, param & 0xFFFFFF);
    }
    return true;
}

// Refuses a rectangle that leaves the surface instead of clipping it, and pays no heed to the clip
// rectangle.
bool cSurface::ScrollRect(int tx, int ty, int sx, int sy, int w, int h)
{
    // Sums in 64 bits, so a huge w cannot wrap round and pass. On a width of 100, x 90 with w 20
    // is refused.
    auto inside = [&](int x, int y) {
        return x >= 0 && y >= 0 && w >= 0 && h >= 0 && int64_t{x} + w <= m_info.width &&
               int64_t{y} + h <= m_info.height;
    };
    if (!inside(tx, ty) || !inside(sx, sy)) return false;
    LockGuard lock;
    if (!lock.Take(this)) return false;
    MoveRect(&m_info, tx, ty, sx, sy, w, h);
    return true;
}

// Both surfaces must have the same depth, as nothing is converted here; func combines the pixels.
bool cSurface::BlitCustom(cSurface* target, int tx, int ty, int sx, int sy, int w, int h,
                          int transparent, CombineFunc func, uint32_t param)
{
    if (!target || !func || target->IsScreenDC() || target->m_info.depth != m_info.depth)
        return false;
    if (m_info.depth == 8 && !cPalette::BuildInverseTable(target->m_info.palette)) return false;
    BlitRect r{tx, ty, sx, sy, w, h};
    if (!ClipBlit(m_info, target->m_info, r)) return false;
    LockGuard ls, lt;
    if (!ls.Take(this) || !lt.Take(target)) return false;
    const PixelOpTable* ops = target->m_ops;
    (transparent ? ops->TransparentCustomCopy : ops->CustomCopy)(
        &target->m_info, r.tx, r.ty, &m_info, r.sx, r.sy, r.w, r.h, func, param);
    return true;
}

// For each pixel of the clipped rectangle, widened by mx and my, func gets a kw by kh window of
// target colours and one of source colours, and its result is stored. (ax, ay) is the window cell
// that lies on the pixel itself.
bool cSurface::FilterBlit(cSurface* target, int tx, int ty, int sx, int sy, int w, int h, int kw,
                          int kh, int ax, int ay, int mx, int my, FilterFunc func, uint32_t param)
{
    if (!target || !func || target->IsScreenDC() || target->m_info.depth != m_info.depth)
        return false;
    if (m_info.depth == 8) {
        // The windows hold colours, so both palettes are needed for reading, and the inverse table
        // for turning results back into indices.
        if (!m_info.palette || !target->m_info.palette ||
            !cPalette::BuildInverseTable(target->m_info.palette))
            return false;
    }
    BlitRect r{tx, ty, sx, sy, w, h};
    if (!ClipBlit(m_info, target->m_info, r) || kw < 1 || kh < 1 || mx < 0 || my < 0)
        return false;
    LockGuard ls, lt;
    if (!ls.Take(this) || !lt.Take(target)) return false;
    // The target as it was before the call, with margins, read by every window.
    std::unique_ptr<cSurface> copy(
        target->CreateCompatible(r.w + 2 * mx + kw, r.h + 2 * my + kh));
    LockGuard lu;  // released before the copy is deleted
    if (!copy || !lu.Take(copy.get())) return false;
    const SurfaceInfo& ci = copy->m_info;
    // Must come before the blit: parts of the margins beyond the target are clipped away there and
    // would otherwise hold leftover values.
    FillRaw(&copy->m_info, 0, 0, ci.width, ci.height, 0);
    // Copy column 0 stands for target column r.tx - ax - mx. With r.tx 10 and ax and mx both 1
    // that is column 8, so pixel x 0 with window column 1 reads copy column 2, which is target
    // column 10. Both surfaces are already locked and Blit locks them again, so an overriding Lock
    // must allow nesting.
    target->Blit(copy.get(), 0, 0, r.tx - ax - mx, r.ty - ay - my, ci.width, ci.height, 0, 0, 0, 0);
    const size_t cells = static_cast<size_t>(kw) * kh;
    std::unique_ptr<uint32_t[]> targetWindow(new (std::nothrow) uint32_t[cells]);
    std::unique_ptr<uint32_t[]> sourceWindow(new (std::nothrow) uint32_t[cells]);
    if (!targetWindow || !sourceWindow) return false;
    for (int y = -my; y < r.h + my; ++y) {
        for (int x = -mx; x < r.w + mx; ++x) {
            size_t k = 0;
            for (int j = 0; j < kh; ++j) {
                const int cy = std::clamp(y + my + j, ci.clipTop, ci.clipBottom - 1);
                const int syy = r.sy + y - ay + j;
                // Source cells outside the source's clip rectangle count as 0, which the edge
                // filters take as uncovered.
                const bool rowInside = syy >= m_info.clipTop && syy < m_info.clipBottom;
                for (int i = 0; i < kw; ++i, ++k) {
                    const int cx = std::clamp(x + mx + i, ci.clipLeft, ci.clipRight - 1);
                    targetWindow[k] = ColorOfPixel(ci, copy->m_ops, cx, cy);
                    const int sxx = r.sx + x - ax + i;
                    sourceWindow[k] = rowInside && sxx >= m_info.clipLeft && sxx < m_info.clipRight
                                          ? ColorOfPixel(m_info, m_ops, sxx, syy)
                                          : 0;
                }
            }
            // SetPixel drops margin pixels outside the target's clip rectangle. Since the target
            // windows come from the copy, results already stored do not feed into later ones.
            target->SetPixel(r.tx + x, r.ty + y, func(targetWindow.get(), sourceWindow.get(), param));
        }
    }
    return true;
}

bool cSurface::StretchFromDC(int, int, int, int, DCHandle, int, int, int, int, int, int, uint32_t)
{
    return false;
}

namespace {
// Clips a rectangle to the clip rectangle; false when nothing is left.
bool ClipFill(const SurfaceInfo& info, int& x, int& y, int& w, int& h)
{
    const int left = std::max(x, info.clipLeft), top = std::max(y, info.clipTop);
    const int right = static_cast<int>(std::min<int64_t>(int64_t{x} + w, info.clipRight));
    const int bottom = static_cast<int>(std::min<int64_t>(int64_t{y} + h, info.clipBottom));
    x = left;
    y = top;
    // Either size may come out negative when the rectangles do not meet, hence the test below. The
    // arguments are changed even when the answer is false.
    w = right - left;
    h = bottom - top;
    return w > 0 && h > 0;
}
} // namespace

// Mirrors about the middle of the clipped part, not of the rectangle asked for: x -4 with w 10 on
// an unrestricted surface swaps columns 0 to 5.
bool cSurface::MirrorX(int x, int y, int w, int h)
{
    if (x >= m_info.width || int64_t{x} + w < 1 || y >= m_info.height || int64_t{y} + h < 1 ||
        !ClipFill(m_info, x, y, w, h))
        return false;
    // A single column is its own mirror image, so this succeeds without locking.
    if (w < 2) return true;
    LockGuard lock;
    if (!lock.Take(this)) return false;
    m_ops->MirrorRows(&m_info, x, y, w, h);
    return true;
}

// Works like MirrorX, with the clipped part again setting the axis, but exchanges rows through a
// shared helper instead of a format routine.
bool cSurface::MirrorY(int x, int y, int w, int h)
{
    if (x >= m_info.width || int64_t{x} + w < 1 || y >= m_info.height || int64_t{y} + h < 1 ||
        !ClipFill(m_info, x, y, w, h))
        return false;
    if (h < 2) return true;
    LockGuard lock;
    if (!lock.Take(this)) return false;
    SwapRows(&m_info, x, y, w, h);
    return true;
}

bool cSurface::GetContentBounds(SurfaceRect* out)
{
    // Refused only when neither side exceeds 2 pixels; a surface of 2 by 3 is still examined.
    if (m_info.width <= 2 && m_info.height <= 2) return false;
    LockGuard lock;
    if (!lock.Take(this)) return false;
    return ContentBounds(&m_info, out);
}

// Stores raw as it is, with no palette matching. When clipping leaves nothing, the guard still
// undoes the lock.
bool cSurface::FillRectRaw(int x, int y, int w, int h, uint32_t raw)
{
    LockGuard lock;
    if (!lock.Take(this) || !ClipFill(m_info, x, y, w, h)) return false;
    FillRaw(&m_info, x, y, w, h, raw);
    return true;
}

bool cSurface::FillRect(int x, int y, int w, int h, uint32_t color)
{
    LockGuard lock;
    if (!lock.Take(this) || !ClipFill(m_info, x, y, w, h)) return false;
    // On 8-bit surfaces the colour is matched to an index once, and that index then fills the
    // rectangle.
    if (m_info.depth == 8)
        FillRaw(&m_info, x, y, w, h, cPalette::MatchColor(m_info.palette, color));
    else
        m_ops->Fill(&m_info, x, y, w, h, color);
    return true;
}

// A failed lock also answers false, so false alone does not prove that there is content.
bool cSurface::IsBlank()
{
    LockGuard lock;
    if (!lock.Take(this)) return false;
    return IsAllZero(&m_info);
}

bool cSurface::ReplaceColor(uint32_t newColor, uint32_t oldColor)
{
    LockGuard lock;
    if (!lock.Take(this)) return false;
    // Pixels hold indices here, so both colours are matched first and the comparison is made
    // between indices. The whole surface is covered, whatever the clip rectangle.
    if (m_info.depth == 8) {
        newColor = cPalette::MatchColor(m_info.palette, newColor);
        oldColor = cPalette::MatchColor(m_info.palette, oldColor);
    }
    m_ops->Replace(&m_info, 0, 0, m_info.width, m_info.height, newColor, oldColor);
    return true;
}

// Changes only the pixels; the surface keeps its present palette. Without two different palettes
// there is nothing to do.
void cSurface::RemapToPalette(cPalette* palette)
{
    if (m_info.depth != 8 || !m_info.palette || !palette || palette == m_info.palette) return;
    uint8_t table[256] = {};
    if (BuildTranslation(table, m_info.palette, palette, false)) TranslateIndices(table);
}

// Works in place, the surface being both source and target. The callers here pass 256 entries, one
// for each byte value.
void cSurface::TranslateIndices(const uint8_t* table)
{
    if (m_info.depth != 8 || !table) return;
    LockGuard lock;
    if (lock.Take(this)) TranslateBytes(&m_info, &m_info, m_info.width, m_info.height, table);
}

bool cSurface::TranslateIndicesFrom(cSurface* source, const IndexTranslation& translation)
{
    if (!source || m_info.depth != 8 || source->m_info.depth != 8) return false;
    LockGuard ls, lt;
    // When source is this surface, the single lock taken through lt serves both sides.
    if ((source != this && !ls.Take(source)) || !lt.Take(this)) return false;
    const int w = std::min(m_info.width, source->m_info.width);
    const int h = std::min(m_info.height, source->m_info.height);
    const SurfaceInfo& from = source->m_info;
    // Equal steps of exactly w or -w mean that the rows touch in memory and run the same way in
    // both surfaces.
    if (h > 0 && m_info.rowStep == from.rowStep && (m_info.rowStep == w || m_info.rowStep == -w)) {
        // Rows without padding, laid out alike: one run over all of them.
        const int last = m_info.rowStep > 0 ? 0 : h - 1;
        // The run starts at the row lowest in memory: row 0 for a positive step, row h - 1 for a
        // negative one. With h 4 and a negative step that is row 3.
        translation.TranslateRow(m_info.Row(last), from.Row(last), w * h);
        return true;
    }
    for (int y = 0; y < h; ++y) translation.TranslateRow(m_info.Row(y), from.Row(y), w);
    return true;
}

bool cSurface::SetPalette(cPalette* palette, int remap)
{
    if (palette == m_info.palette) return true;
    if (m_info.depth > 8) return false;
    // Only a remap of exactly 1 on a surface that has pixels translates them. It needs both
    // palettes, and failing here leaves the surface unchanged.
    if (remap == 1 && m_info.width > 0 && m_info.height > 0) {
        if (!m_info.palette || !palette) return false;
        uint8_t table[256] = {};
        // Has to run before the exchange below, while m_info.palette is still the old one.
        if (BuildTranslation(table, palette, m_info.palette, false)) TranslateIndices(table);
    }
    cPalette::AddRef(palette);
    cPalette::Release(m_info.palette);
    m_info.palette = palette;
    return true;
}

bool cSurface::SetPaletteEntries(const LogPalette* lp, int remap)
{
    cPalette* p = cPalette::FindOrCreate(lp);
    if (!p) return false;
    const bool done = SetPalette(p, remap);
    // SetPalette took its own reference if it kept p, so the one from FindOrCreate is given back
    // whether it succeeded or not.
    cPalette::Release(p);
    return done;
}

// The two surfaces then share one palette object through its reference count.
bool cSurface::SetPaletteFrom(cSurface* other, int remap)
{
    if (!other || other->m_info.depth != 8 || !other->m_info.palette) return false;
    return SetPalette(other->m_info.palette, remap);
}

int cSurface::GetPaletteEntries(PaletteEntry* out, int first, int count)
{
    const cPalette* p = m_info.palette;
    if (m_info.depth > 8 || !p) return 0;
    const int entries = std::min<int>(p->count, 256);
    // A null out is a query for the number of entries, so first and count are not looked at.
    if (!out) return entries;
    if (first < 0 || count < 0 || first >= entries) return 0;
    // The copy stops at the last entry: of 256 entries, first 250 with count 10 copies 6.
    std::memcpy(out, p->entries + first, sizeof(PaletteEntry) * std::min(count, entries - first));
    return count;
}

cPalette* cSurface::GetPalette() { return m_info.palette; }

// lp needs room for as many entries as the palette holds, up to 256.
int cSurface::GetLogPalette(LogPalette* lp)
{
    if (m_info.depth != 8 || !m_info.palette || !lp) return 0;
    lp->count = m_info.palette->count;
    lp->version = m_info.palette->version;
    return GetPaletteEntries(lp->entries, 0, std::min<int>(lp->count, 256));
}

uint32_t cSurface::ColorToIndex(uint32_t color) { return cPalette::MatchColor(m_info.palette, color); }

uint32_t cSurface::IndexToColor(uint32_t index)
{
    const cPalette* p = m_info.palette;
    // An index past the palette's count or past 255 reads as colour 0.
    if (!p || index >= p->count || index >= 256) return 0;
    return p->entries[index].Color();
}

uint32_t cSurface::GetBlackIndex() { return m_info.palette ? m_info.palette->darkestIndex : 4; }
bool cSurface::AttachWindow(WindowHandle) { return true; }
bool cSurface::WriteBits(OutputStream*) { return false; }
bool cSurface::ReadBits(InputStream*) { return false; }
int cSurface::Flip() { return 0; }

bool cSurface::StretchBlitDC(cSurface*, int, int, int, int, int, int, int, int, int, int, uint32_t)
{
    return false;
}

bool cSurface::PixelsOverlap(cSurface* other, int ox, int oy, int x, int y, int w, int h)
{
    // Whatever cannot be compared counts as overlapping, so false is given only after every pair
    // of pixels has been looked at.
    if (!other || other->m_info.bytesPerPixel != m_info.bytesPerPixel) return true;
    LockGuard la, lb;
    if (!la.Take(this) || !lb.Take(other)) return true;
    const int bpp = m_info.bytesPerPixel;
    for (int r = 0; r < h; ++r) {
        // Nothing is clipped here; the caller must keep the rectangle inside both surfaces.
        const uint8_t* a = m_info.At(x, y + r);
        const uint8_t* b = other->m_info.At(ox, oy + r);
        for (int i = 0; i < w; ++i, a += bpp, b += bpp) {
            bool nonZeroA = false, nonZeroB = false;
            // A pixel counts as non-zero when any of its bytes is, so the test works for every
            // pixel size.
            for (int k = 0; k < bpp; ++k) {
                nonZeroA |= a[k] != 0;
                nonZeroB |= b[k] != 0;
            }
            if (nonZeroA && nonZeroB) return true;
        }
    }
    return false;
}
