// The surface handle: ownership, origin shifts and the status word around cSurface.
#include "surface/SurfaceRef.h"

#include "surface/Palette.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfacePlatform.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Brings an angle into 0 to 359. The remainder of a negative number is negative in C++, hence the
// added turn: -90 gives -90 + 360 = 270, and 450 gives 90.
int NormaliseDegrees(int d) { return ((d % 360) + 360) % 360; }

} // namespace

cSurfaceRef* NewSurfaceRef() { return new (std::nothrow) cSurfaceRef; }

// An empty handle points at the shared null surface instead of a null pointer, so the methods
// below forward calls without checking m_surface first.
cSurfaceRef::cSurfaceRef() : m_surface(GetNullSurface()) {}

cSurfaceRef::~cSurfaceRef() { Release(); }

// Deletes the owned surface but spares the shared null one, then falls back to it. A second call
// therefore does nothing. The status word and the origin are kept.
void cSurfaceRef::Release()
{
    if (m_surface != GetNullSurface()) delete m_surface;
    m_surface = GetNullSurface();
}

// Sizes below 1 are raised to 1. On failure, which includes a missing prototype, the old surface
// is gone all the same: the handle is empty and the status says so. The returned pointer stays
// owned by the handle.
cSurface* cSurfaceRef::Create(int width, int height, const cSurfaceRef* prototype)
{
    // The new surface is made before the old one goes, so a handle can be its own prototype.
    cSurface* made = prototype ? prototype->m_surface->CreateCompatible(std::max(width, 1),
                                                                        std::max(height, 1))
                               : nullptr;
    Release();
    if (!made) {
        m_status = kSurfaceCreateFailed;
        return nullptr;
    }
    m_surface = made;
    m_status = kSurfaceOk;
    return made;
}

// Unlike Create, this lets the old surface go before the new one is made. The status is set to OK
// first and overwritten if no window surface can be made.
cSurface* cSurfaceRef::CreateForWindow(DCHandle dc)
{
    Release();
    m_status = kSurfaceOk;
    cSurface* made = SurfacePlatform::NewWindowSurface(dc);
    if (!made) {
        m_status = kSurfaceCreateFailed;
        return nullptr;
    }
    m_surface = made;
    return made;
}

// The handle becomes the owner of surface; null just empties it. The surface must not be the one
// the handle already holds, since Release deletes that first. The status word is not touched.
void cSurfaceRef::TakeSurface(cSurfaceRef* ref, cSurface* surface)
{
    ref->Release();
    if (surface) ref->m_surface = surface;
}

// Gives this handle a copy of the source's surface, stretched to the new size. An empty source
// empties this handle too, without setting a failure status.
void cSurfaceRef::Resize(cSurfaceRef* source, int width, int height)
{
    cSurface* s = source->m_surface;
    if (s == GetNullSurface()) {
        Release();
        return;
    }
    cSurface* made;
    // A width of -1 asks for a plain copy at the source's own size; height is then ignored.
    if (width == -1) {
        made = s->CreateCompatible(s->Width(), s->Height());
        if (made) s->Blit(made, 0, 0, 0, 0, s->Width(), s->Height(), 0, 0, 0, 0);
    } else {
        made = s->CreateCompatible(width, height);
        if (made)
            s->StretchBlit(made, 0, 0, width, height, 0, 0, s->Width(), s->Height(), 0, 0, 0, 0);
    }
    if (!made) m_status = kSurfaceCreateFailed;
    // Released only after the copy is finished, so source may be this handle. If the new surface
    // could not be made, the handle ends up empty.
    Release();
    if (made) m_surface = made;
}

bool cSurfaceRef::IsValid() const { return m_surface != GetNullSurface(); }

// The answers match the kind argument of GetPrototypeSurface, as those of GetDeviceClass match its
// device argument. A DIB gives 1 and 0, a DirectDraw surface 1 and 2, so only the pair tells them
// apart.
int cSurfaceRef::GetKindClass() const
{
    switch (m_surface->GetKind()) {
    case kKindDIB:
    case kKindDirectDraw: return 1;
    case kKindDisplay: return 2;
    default: return 0;
    }
}

int cSurfaceRef::GetDeviceClass() const { return m_surface->GetKind() == kKindDirectDraw ? 2 : 0; }

// Callers' coordinates are relative to this point: with origin (10, 20) the caller's (15, 25) is
// the surface's (5, 5). A surface that has a device context is told as well; the handle keeps its
// own copy in either case.
void cSurfaceRef::SetOrigin(int x, int y)
{
    if (m_surface->HasDC()) m_surface->SetOrigin(x, y);
    m_originX = x;
    m_originY = y;
}

void cSurfaceRef::GetOrigin(SurfacePoint* out) const { *out = SurfacePoint{m_originX, m_originY}; }

// The surface reports the clip in its own coordinates, so the origin is added here and subtracted
// again in SetClipRect. Width and height need no shift.
void cSurfaceRef::GetClipRect(int* x, int* y, int* w, int* h)
{
    m_surface->GetClipRect(x, y, w, h);
    *x += m_originX;
    *y += m_originY;
}

void cSurfaceRef::SetClipRect(int x, int y, int w, int h)
{
    m_surface->SetClipRect(x - m_originX, y - m_originY, w, h);
}

// Returns the top row, which in a bottom-up surface is the last one in memory. Go down by the
// surface's rowStep, which is negative there, not by its pitch. Pair each call with UnlockBits,
// which ignores its argument.
uint8_t* cSurfaceRef::LockBits()
{
    m_surface->Lock();
    return m_surface->Info().row0;
}

void cSurfaceRef::UnlockBits(void*) { m_surface->Unlock(); }

DCHandle cSurfaceRef::GetDC()
{
    // The status only records that this build has no GDI; the call still goes to the surface,
    // which gives the answer. Nothing here sets the status back to OK, so it stays until a later
    // Create or CreateForWindow succeeds.
    if (!kSurfaceHasGdi) m_status = kSurfaceNotPossible;
    return m_surface->GetDC();
}

void cSurfaceRef::ReleaseDC(DCHandle dc) { m_surface->ReleaseDC(dc); }
bool cSurfaceRef::AttachWindow(WindowHandle window) { return m_surface->AttachWindow(window); }
bool cSurfaceRef::IsFormatSupported(int formatIndex) { return m_surface->IsFormatSupported(formatIndex); }

bool cSurfaceRef::GetPixel(int x, int y, uint32_t* color)
{
    return m_surface->GetPixel(x - m_originX, y - m_originY, color);
}

bool cSurfaceRef::GetPixelIndex(int x, int y, uint32_t* value)
{
    return m_surface->GetPixelIndex(x - m_originX, y - m_originY, value);
}

void cSurfaceRef::SetPixel(int x, int y, uint32_t color)
{
    m_surface->SetPixel(x - m_originX, y - m_originY, color);
}

// This handle is the source and target receives the pixels. Each pair of coordinates is shifted by
// the origin of its own handle, so the two origins may differ.
bool cSurfaceRef::Blit(cSurfaceRef* target, int tx, int ty, int sx, int sy, int w, int h,
                       int transparent, int effect, uint32_t param, int smooth)
{
    if (!target) return false;
    return m_surface->Blit(target->m_surface, tx - target->m_originX, ty - target->m_originY,
                           sx - m_originX, sy - m_originY, w, h, transparent, effect, param, smooth);
}

// Copies the whole source: the target position respects the target's origin, but the source starts
// at the surface's real corner whatever this handle's origin is.
bool cSurfaceRef::CopyToAt(cSurfaceRef* target, int tx, int ty, int transparent, int effect,
                           uint32_t param, int smooth)
{
    if (!target) return false;
    return m_surface->Blit(target->m_surface, tx - target->m_originX, ty - target->m_originY, 0, 0,
                           Width(), Height(), transparent, effect, param, smooth);
}

// Corner to corner in surface coordinates, so neither origin counts, and without transparency,
// effect or smoothing.
bool cSurfaceRef::CopyTo(cSurfaceRef* target)
{
    if (!target) return false;
    return m_surface->Blit(target->m_surface, 0, 0, 0, 0, Width(), Height(), 0, 0, 0, 0);
}

bool cSurfaceRef::StretchBlit(cSurfaceRef* target, int tx, int ty, int tw, int th, int sx, int sy,
                              int sw, int sh, int transparent, int effect, uint32_t param,
                              int smooth)
{
    if (!target) return false;
    return m_surface->StretchBlit(target->m_surface, tx - target->m_originX,
                                  ty - target->m_originY, tw, th, sx - m_originX, sy - m_originY,
                                  sw, sh, transparent, effect, param, smooth);
}

// The whole source goes into the given rectangle; as in CopyToAt, only the target's origin is
// applied.
bool cSurfaceRef::StretchToRect(cSurfaceRef* target, int tx, int ty, int tw, int th,
                                int transparent, int effect, uint32_t param, int smooth)
{
    if (!target) return false;
    return m_surface->StretchBlit(target->m_surface, tx - target->m_originX,
                                  ty - target->m_originY, tw, th, 0, 0, Width(), Height(),
                                  transparent, effect, param, smooth);
}

// Fills the target completely and does not keep the proportions: 100 x 50 into 80 x 80 is squeezed
// and stretched. Both origins are ignored.
bool cSurfaceRef::StretchTo(cSurfaceRef* target, int smooth)
{
    if (!target) return false;
    return m_surface->StretchBlit(target->m_surface, 0, 0, target->Width(), target->Height(), 0, 0,
                                  Width(), Height(), 0, 0, 0, smooth);
}

bool cSurfaceRef::ScrollRect(int tx, int ty, int sx, int sy, int w, int h)
{
    return m_surface->ScrollRect(tx, ty, sx, sy, w, h);
}

bool cSurfaceRef::MirrorXRect(int x, int y, int w, int h)
{
    return m_surface->MirrorX(x - m_originX, y - m_originY, w, h);
}

bool cSurfaceRef::MirrorYRect(int x, int y, int w, int h)
{
    return m_surface->MirrorY(x - m_originX, y - m_originY, w, h);
}

// The whole-surface forms start at the real corner, so unlike the Rect forms they do not subtract
// the origin.
bool cSurfaceRef::MirrorX() { return m_surface->MirrorX(0, 0, Width(), Height()); }
bool cSurfaceRef::MirrorY() { return m_surface->MirrorY(0, 0, Width(), Height()); }

bool cSurfaceRef::FillRect(int x, int y, int w, int h, uint32_t color)
{
    return m_surface->FillRect(x - m_originX, y - m_originY, w, h, color);
}

// Starts at the surface's corner regardless of the origin, so moving the origin does not shift the
// cleared area.
bool cSurfaceRef::Clear(uint32_t color) { return m_surface->FillRect(0, 0, Width(), Height(), color); }

bool cSurfaceRef::ReplaceColor(uint32_t newColor, uint32_t oldColor)
{
    return m_surface->ReplaceColor(newColor, oldColor);
}

// A missing other surface counts as an overlap. Coordinates are passed on as the surfaces' own,
// without either origin.
bool cSurfaceRef::PixelsOverlap(cSurfaceRef* other, int ox, int oy, int x, int y, int w, int h)
{
    return !other || m_surface->PixelsOverlap(other->m_surface, ox, oy, x, y, w, h);
}

bool cSurfaceRef::BlitRotated(cSurfaceRef* target, int degrees, int mode, uint32_t background)
{
    // Format index 4 stands for depths above 24, so rotation depends on the surface supporting
    // 32-bit pixels. An empty handle stops here too, because the null surface supports no format.
    if (!m_surface->IsFormatSupported(4)) {
        m_status = kSurfaceNotPossible;
        return false;
    }
    if (!target) return false;
    return m_surface->BlitTransformed(target->m_surface, NormaliseDegrees(degrees), mode, background);
}

// Rotates the four corners around (0, 0) and measures the box they span. With w 100, h 50, cosine
// 0 and sine 1, x runs from 0 to 49 and y from -99 to 0, which gives 50 x 100.
void GetRotatedSize(int w, int h, int degrees, int* outW, int* outH)
{
    double cs, sn;
    RotationCosSin(degrees, &cs, &sn);
    // Distances between the outermost pixels, one less than the pixel counts; the 1 is added back
    // when the result is stored.
    const double a = w - 1, b = h - 1;
    // Narrowing to float rounds off tiny errors of the cosine and sine, so 48.99999999999999
    // becomes 49 before the casts below cut off the fraction.
    const float aCos = static_cast<float>(a * cs), bSin = static_cast<float>(b * sn);
    const float bCos = static_cast<float>(b * cs);
    const double minusASin = -a * sn;
    const float x4 = static_cast<float>(aCos + bSin);
    const float y4 = static_cast<float>(minusASin + bCos);
    const double xs[4] = {0, aCos, bSin, x4};
    const double ys[4] = {0, minusASin, bCos, y4};
    const double minX = *std::min_element(xs, xs + 4), minY = *std::min_element(ys, ys + 4);
    int64_t maxW = 0, maxH = 0;
    for (int i = 0; i < 4; ++i) {
        maxW = std::max<int64_t>(maxW, static_cast<int64_t>(xs[i] - minX));
        maxH = std::max<int64_t>(maxH, static_cast<int64_t>(ys[i] - minY));
    }
    *outW = static_cast<int>(std::min<int64_t>(1 + maxW, INT32_MAX));
    *outH = static_cast<int>(std::min<int64_t>(1 + maxH, INT32_MAX));
}

// Sizes the target for the rotated picture, fills it with the background and then draws. The
// target's old surface is replaced even when BlitRotated then refuses the format, and that refusal
// is recorded in this handle's status, not the target's.
bool cSurfaceRef::RotateDegrees(cSurfaceRef* target, int degrees, int mode, uint32_t background)
{
    // The target is made anew first, so it cannot be the source.
    if (!target || target == this) return false;
    degrees = NormaliseDegrees(degrees);
    int w, h;
    GetRotatedSize(Width(), Height(), degrees, &w, &h);
    if (w < 1 || h < 1) return false;
    target->Create(w, h, this);
    target->Clear(background);
    return BlitRotated(target, degrees, mode, background);
}

bool cSurfaceRef::RotateRadians(cSurfaceRef* target, double angle, int mode, uint32_t background)
{
    // Whole degrees only, cut towards zero: 1 radian gives 57. The factor is a hair above 180 /
    // pi, so a quarter turn comes out just over 90 and is not cut to 89.
    const double degrees = std::trunc(angle * 57.29577951309679);
    // Written as a negated comparison so that NaN is refused as well; the bound keeps the cast to
    // int in range.
    if (!(std::fabs(degrees) < 2147483647.0)) return false;
    return RotateDegrees(target, static_cast<int>(degrees), mode, background);
}

int cSurfaceRef::DrawText(const char* text, int length, int x, int y, uint32_t align,
                          const SurfaceRect* clip, uint32_t color, FontHandle font, int flag,
                          int effect, uint32_t param, int smooth)
{
    // As in GetDC, the status is set but the call goes on; an empty handle returns 0.
    if (!kSurfaceHasGdi) m_status = kSurfaceNotPossible;
    return m_surface->DrawText(text, length, x, y, align, clip, color, font, flag, effect, param,
                               smooth);
}

int cSurfaceRef::DrawTextBox(const char* text, int length, SurfaceRect* rect, uint32_t format,
                             uint32_t color, FontHandle font, int flag, int effect, uint32_t param,
                             int smooth, int leftMargin, int rightMargin, int tabLength)
{
    if (!kSurfaceHasGdi) m_status = kSurfaceNotPossible;
    return m_surface->DrawTextBox(text, length, rect, format, color, font, flag, effect, param,
                                  smooth, leftMargin, rightMargin, tabLength);
}

bool cSurfaceRef::IsPaletted() const { return m_surface->Depth() <= 8; }

bool cSurfaceRef::SetPaletteEntries(const LogPalette* lp, int remap)
{
    // A surface deeper than 8 bits is refused without being asked. Both reasons for failure end in
    // the same status.
    if (!IsPaletted() || !m_surface->SetPaletteEntries(lp, remap)) {
        m_status = kSurfaceNotPossible;
        return false;
    }
    return true;
}

bool cSurfaceRef::SetPalette(cPalette* palette, int remap)
{
    if (!IsPaletted() || !m_surface->SetPalette(palette, remap)) {
        m_status = kSurfaceNotPossible;
        return false;
    }
    return true;
}

// Builds a 256-entry index table from the two palettes and runs this surface's pixels through it.
// Does nothing unless both handles are paletted and have a palette; no palette is set here.
void cSurfaceRef::RemapToPaletteOf(cSurfaceRef* other)
{
    if (!other || !IsPaletted() || !other->IsPaletted()) return;
    cPalette* mine = m_surface->GetPalette();
    cPalette* theirs = other->m_surface->GetPalette();
    if (!mine || !theirs) return;
    uint8_t table[256] = {};
    // The table is used only if BuildTranslation answers true; otherwise the pixels stay as they
    // are.
    if (BuildTranslation(table, mine, theirs, true)) m_surface->TranslateIndices(table);
}

cPalette* cSurfaceRef::GetPalette() { return m_surface->GetPalette(); }

int cSurfaceRef::GetPaletteEntries(PaletteEntry* out, int first, int count)
{
    return m_surface->GetPaletteEntries(out, first, count);
}

uint32_t cSurfaceRef::ColorToIndex(uint32_t color) { return m_surface->ColorToIndex(color); }
uint32_t cSurfaceRef::IndexToColor(uint32_t index) { return m_surface->IndexToColor(index); }

void cSurfaceRef::EnumDisplayModes(DisplayModeCallback callback, void* context)
{
    m_surface->EnumDisplayModes(callback, context);
}

bool cSurfaceRef::SetDisplayMode(WindowHandle window, int width, int height, int depth)
{
    return m_surface->SetDisplayMode(window, width, height, depth);
}

int cSurfaceRef::RestoreDisplayMode(WindowHandle window) { return m_surface->RestoreDisplayMode(window); }

// Passes the state on only between surfaces of the same kind and device class. Both tests are
// needed, because a DIB and a DirectDraw surface share kind class 1.
void cSurfaceRef::TakeDisplayState(cSurfaceRef* other)
{
    if (other && GetKindClass() == other->GetKindClass() &&
        GetDeviceClass() == other->GetDeviceClass())
        m_surface->TakeDisplayState(other->m_surface);
}

bool cSurfaceRef::WaitForVerticalBlank() { return m_surface->WaitForVerticalBlank(); }
