// The script class Surface: construction, the back surface, dirty rectangles and flushing, the
// refresh step and the drawing state.
#include "ui/CISurface.h"

#include "core/AppContainer.h"
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "core/Value.h"
#include "surface/FillStyle.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "ui/CISprite.h"
#include "ui/SurfaceImageBank.h"
#include "ui/SurfaceMembers.h"
#include "ui/SurfacePlatform.h"
#include "ui/WindowPaint.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace {

// Stands for a size or depth the script left out. It is the lowest 32-bit value, so Construct can
// fill its slots with it beforehand and CreateBuffer can tell an omitted size from a given one.
constexpr int32_t kOmitted = static_cast<int32_t>(0x80000000);
// The 3D view's mode requests: full screen, windowed, and a value kept as it is.
constexpr uint32_t kFullScreenMode3D = 0x92;
constexpr uint32_t kWindowedMode3D = 0x94;
constexpr int32_t kKeepValue3D = -99999;

// The class row comes first, then the drawing members, then the constants, and a null name ends
// the table.
const MemberRecord SurfaceMembers[] = {
    {CLASS_Surface, "Surface", 0, 0},
#define SURFACE_RECORD(name) {S_##name, #name, 0, 0},
    SURFACE_DRAWING_MEMBERS(SURFACE_RECORD)
#undef SURFACE_RECORD
#define SURFACE_CONSTANT_RECORD(name, value, scope) {S_##name, #name, scope, MemberIsConstant},
    SURFACE_CONSTANTS(SURFACE_CONSTANT_RECORD)
#undef SURFACE_CONSTANT_RECORD
    {0, nullptr, 0, 0},
};
// Two rows carry no member id of their own, the class row and the end row. The others must number
// exactly S_ADD, so an entry in the lists that does not match the ids stops the build.
static_assert(sizeof(SurfaceMembers) / sizeof(SurfaceMembers[0]) == S_ADD + 2);

// In the order of the constants in the member table.
const ConstantGetter SurfaceConstants[] = {
#define SURFACE_CONSTANT_GETTER(name, value, scope)                                             \
    [](CInterpretor* in) { in->GetResult()->SetInt(static_cast<int32_t>(value)); },
    SURFACE_CONSTANTS(SURFACE_CONSTANT_GETTER)
#undef SURFACE_CONSTANT_GETTER
};
// The getters are found by position, so there must be one for each id after the drawing members.
static_assert(sizeof(SurfaceConstants) / sizeof(SurfaceConstants[0]) ==
              S_ADD - kSurfaceDrawingMembers);

// Depth 0 fails this test, so a caller that accepts 0 as "default" has to replace it first, as
// CreateBuffer does.
bool IsValidDepth(int32_t depth)
{
    return depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

// A colour argument as COLORREF; omitted gives the default (0x80000000 converts to black).
uint32_t ColorArg(CInterpretor* in, int i, uint32_t omittedScript)
{
    // omittedScript is in script order too, because both choices pass through the swap. Script
    // orange 0xFF8000 becomes 0x0080FF: FF moves to the lowest byte, 80 stays, 00 moves up.
    const uint32_t color = in->IsArgDefault(i) ? omittedScript : static_cast<uint32_t>(in->GetArgInt(i));
    return SwapRedBlue(color) & 0x00FFFFFF;
}

bool FlagArg(CInterpretor* in, int i) { return in->GetArgInt(i) != 0; }

// Callers use this for 8-bit surfaces only. Without a container or a palette the surface is left
// as it was created.
void GiveApplicationPalette(CInterpretor* in, cSurfaceRef* surface)
{
    AppContainerReader* container = in->GetContainer();
    if (container && container->GetPalette())
        surface->SetPalette(container->GetPalette().Get(), 0);
}

} // namespace

void RegisterSurfaceClass()
{
    RegisterClassTable(SurfaceMembers);
    RegisterConstantGetters(CLASS_Surface, SurfaceConstants);
    RegisterClassMakerOf<CISurface>(CLASS_Surface);
    RegisterSurfaceImageBank();
}

// No back surface exists yet: Construct makes it, which is why so many methods test m_back first.
CISurface::CISurface(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Surface), true),
      CIFontContainer(interpretor), CIRefresh(interpretor, false)
{
    m_needsRefresh = false;
    if (CIFontContainer* defaults = interpretor->GetDefaultFontContainer())
        SetFont(defaults->GetFont());
}

// Frees only what is held by plain pointers. Letting go of the window, the sprites and the 3D view
// is the work of Destroy.
CISurface::~CISurface()
{
    delete m_fillStyle;
    delete m_penStyle;
    ReleaseBack();
}

// The pointer is nulled after the delete, so a second call does nothing. The surface has no
// picture until the caller sets a new one.
void CISurface::ReleaseBack()
{
    if (m_back) {
        m_back->Release();
        delete m_back;
        m_back = nullptr;
    }
}

void CISurface::Destroy(int flag)
{
    // The display mode goes back first, while both the back surface that switched it and the
    // window handle can still be reached.
    if (m_fullScreen && m_back)
        m_back->RestoreDisplayMode(m_owner ? m_owner->OwnerWindowHandle() : nullptr);
    m_fullScreen = false;
    if (m_owner) {
        ISurfaceOwner* owner = m_owner;
        // Cleared before the call, so that whatever the window does to this surface meanwhile
        // finds no owner.
        m_owner = nullptr;
        owner->OwnerSurfaceGone();
    }
    Drop3DSprites();
    DropAllSprites();
    // The renderer draws into the back surface: it goes first.
    m_view3D.reset();
    m_textureLink = nullptr;
    m_dirtyRects.Free();
    Unregister();
    CIBaseClassImpl::Destroy(flag);
}

int CISurface::OnObjectDying(CIBaseClassImpl* dying)
{
    // A dying sprite may be showing this surface as its picture. It must leave the user list, or
    // RefreshImageUsers would reach a dead object.
    if (dying->GetClassId() == CLASS_Sprite)
        RemoveImageUser(static_cast<CISprite*>(dying));
    // The link is not owned and is called at each refresh, so it must not outlast the texture.
    if (m_textureLink && m_textureLink->LinkObject() == dying)
        m_textureLink = nullptr;
    // When the view reports that it cannot go on without the dying object, it is dropped after its
    // sprites, and the whole 2D picture is marked for copying to the window.
    if (m_view3D && m_view3D->ObjectDying(dying)) {
        Drop3DSprites();
        m_view3D.reset();
        InvalidateAll();
        Invalidate();
    }
    // A window's surface cannot outlive its window; Destroy unlinks them.
    return m_owner && m_owner->OwnerObject() == dying ? 1 : 0;
}

void CISurface::Construct()
{
    // Arguments are sorted by type, not by position: a texture wins over a picture name, and a
    // name wins over plain sizes.
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    const char* picture = nullptr;
    uint32_t flags = 0;
    int32_t sizes[3] = {kOmitted, kOmitted, kOmitted};
    int sizeCount = 0;
    SurfaceTextureLink* texture = nullptr;
    for (int i = 0; i < in->GetArgCount(); ++i) {
        CValue* value = in->GetArg(i);
        if (value->IsDefault())
            continue;
        if (value->IsObjectOfClass(CLASS_Texture)) {
            texture = dynamic_cast<SurfaceTextureLink*>(value->GetObject());
            continue;
        }
        if (value->GetType() == CValue::Text) {
            picture = value->GetString();
            continue;
        }
        const uint32_t number = static_cast<uint32_t>(value->GetInt());
        // A number with 0xABCD in its high word is a flag constant and takes no size slot; several
        // are combined. With 320, 0xABCD0008, 200 the sizes are 320 and 200, the depth stays
        // omitted and flags is 8.
        if ((number >> 16) == 0xABCD) {
            flags |= number & 0xFFFF;
            continue;
        }
        // A fourth plain number is an error. The store below relies on RaiseError not returning,
        // since the array has three slots.
        if (sizeCount == 3)
            in->RaiseError(13);
        sizes[sizeCount++] = static_cast<int32_t>(number);
    }
    if (texture) {
        CreateFromTexture(texture);
        return;
    }
    if (picture) {
        CreateFromImage(picture, flags);
        return;
    }
    CreateBuffer(sizes[0], sizes[1], sizes[2], flags);
}

void CISurface::CreateFromTexture(SurfaceTextureLink* texture)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    int32_t width = 0, height = 0, depth = 0;
    if (!texture->TextureSize(&width, &height, &depth))
        in->RaiseError(104);
    // A texture depth of 0 falls back to the screen's depth here, like any other omitted depth.
    CreateBuffer(width, height, depth, 0);
    // The row address is used only between lock and unlock. The unlock comes before the result is
    // tested, so a failed copy does not leave the surface locked.
    m_back->LockBits();
    const SurfaceInfo& info = m_back->Surface()->Info();
    // Row 0 first, whichever way the back surface stores its rows.
    const auto pitch = int32_t(info.rowStep);
    const int copied = texture->CopyTexturePixels(info.Row(0), pitch, height);
    m_back->UnlockBits(nullptr);
    if (copied != 0)
        in->RaiseError(104);
    // Linked last: from here each refresh hands the surface's pixels back to the texture, which
    // must not happen after a failed copy.
    m_textureLink = texture;
}

void CISurface::CreateBuffer(int32_t width, int32_t height, int32_t depth, uint32_t flags)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    if (depth == kOmitted || depth == 0)
        depth = in->GetScreenDepth();
    if (!IsValidDepth(depth))
        in->RaiseError(23);
    // An omitted flags argument arrives as this value and means no flags.
    if (flags == 0x80000000u)
        flags = 0;
    cSurfaceRef* prototype = nullptr;
    GetPrototypeSurface(&prototype, depth, (flags & 8) ? 2 : 1, (flags & 1) ? 2 : 0);
    if (!prototype)
        in->RaiseError(9);
    auto* back = new (std::nothrow) cSurfaceRef;
    if (!back)
        in->RaiseError(15);
    back->Create(width == kOmitted ? 640 : width, height == kOmitted ? 480 : height, prototype);
    // The new surface is not yet a member, so it has to be freed here before the error leaves the
    // method.
    if (!back->IsValid()) {
        back->Release();
        delete back;
        in->RaiseError(9);
    }
    if (back->Depth() == 8)
        GiveApplicationPalette(in, back);
    // The old back surface is kept until the new one is known to be valid, so an error raised
    // above leaves the existing picture in place.
    ReleaseBack();
    m_back = back;
    // Size and depth are read back from the surface instead of being taken from the arguments,
    // which may have been omitted.
    m_width = back->Width();
    m_height = back->Height();
    m_depth = back->Depth();
    if (m_owner && m_owner->OwnerWindowHandle())
        m_back->AttachWindow(m_owner->OwnerWindowHandle());
    // Needs m_back and the new size, because it fills the whole picture: white background, black
    // pen.
    ResetDrawingState(true, 0xFFFFFF, 0);
    // Guarded because the buffer can be made anew on a surface that is already constructed.
    if (!IsConstructed())
        OnConstructed();
}

// The window handle may not exist yet. Attaching happens here if it does, otherwise when a back
// surface is next taken with the handle present.
void CISurface::SetWindow(ISurfaceOwner* owner)
{
    m_owner = owner;
    if (m_back && owner && owner->OwnerWindowHandle())
        m_back->AttachWindow(owner->OwnerWindowHandle());
}

int CISurface::Invalidate()
{
    // Set even without automatic refresh: the script's own Refresh call draws only when this flag
    // is on.
    m_dirty = true;
    if (m_autoRefresh) {
        m_needsRefresh = true;
        CIBaseClassImpl::m_interpretor->ScheduleRefresh();
    }
    return 1;
}

// Only records the rectangle. Callers follow it with Invalidate, without which no refresh is asked
// for.
void CISurface::InvalidateAll()
{
    if (m_back) {
        Rect whole;
        whole.Set(0, 0, m_width, m_height);
        AddDirtyRect(whole);
    }
}

void CISurface::AddDirtyRect(Rect rect)
{
    if (!m_owner)
        return;
    // Without the buffer the change reaches the window by a full repaint instead.
    if (!m_dirtyRects.Add(rect) && m_owner->OwnerWindowHandle())
        GetWindowPaint().InvalidateClient(m_owner->OwnerWindowHandle());
}

// To be called before the pixels change: with AutoBack on, it first lifts the sprites off the
// area, so that the drawing lands on the background and not on their images.
void CISurface::TouchRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (m_owner) {
        Rect r;
        r.Set(left, top, right, bottom);
        AddDirtyRect(r);
    }
    if (m_autoBack) {
        Rect r;
        r.Set(left, top, right, bottom);
        RestoreUnderSprites(r);
    }
    Invalidate();
}

void CISurface::FlushDirtyRects(bool freeAfter)
{
    void* window = m_owner ? m_owner->OwnerWindowHandle() : nullptr;
    if (!m_dirtyRects.Count() || !window)
        return;
    if (m_back) {
        IWindowPaint& paint = GetWindowPaint();
        // A window that cannot be drawn on now keeps its rectangles for the next pass.
        cSurfaceRef* target = paint.Begin(window, nullptr, m_back);
        if (!target)
            return;
        // Rectangles may reach far outside the picture (saturated script coordinates): each
        // is cut to it first.
        for (int i = 0; i < m_dirtyRects.Count(); ++i) {
            const Rect r = m_dirtyRects.At(i);
            // On a 640 x 480 picture, a rectangle from (-50, 10) to (100, 700) is cut to (0, 10)
            // to (100, 480), a copy of 100 x 470 pixels. One lying wholly outside ends with left
            // >= right or top >= bottom and is skipped.
            const int32_t left = std::max(r.left, 0), top = std::max(r.top, 0);
            const int32_t right = std::min(r.right, m_back->Width()), bottom = std::min(r.bottom, m_back->Height());
            if (left < right && top < bottom)
                m_back->Blit(target, left, top, left, top, right - left, bottom - top, 0, 0, 0, 0);
        }
        paint.End(window, target);
    }
    if (freeAfter)
        m_dirtyRects.Free();
}

void CISurface::PaintWindow(void* dc, const Rect* rect)
{
    void* window = m_owner ? m_owner->OwnerWindowHandle() : nullptr;
    if (!window || !m_back)
        return;
    // A camera's frame is shown by the renderer itself.
    if (m_view3D && m_view3D->HasCamera()) {
        m_view3D->RenderFrame();
        return;
    }
    IWindowPaint& paint = GetWindowPaint();
    Rect client;
    if (!paint.GetClientRect(window, &client))
        return;
    // The requested part is cut to the client area, and nothing is drawn if that leaves it empty.
    // The recorded dirty rectangles are not touched; they wait for the next refresh.
    Rect area = client;
    if (rect) {
        area.left = rect->left > client.left ? rect->left : client.left;
        area.top = rect->top > client.top ? rect->top : client.top;
        area.right = rect->right < client.right ? rect->right : client.right;
        area.bottom = rect->bottom < client.bottom ? rect->bottom : client.bottom;
        if (area.left >= area.right || area.top >= area.bottom)
            return;
    }
    cSurfaceRef* target = paint.Begin(window, dc, m_back);
    if (!target)
        return;
    m_back->Blit(target, area.left, area.top, area.left, area.top, area.Width(), area.Height(), 0,
                 0, 0, 0);
    paint.End(window, target);
}

// The caller must have checked that there is a view. The sprites are brought up to date before the
// frame that shows them.
void CISurface::RefreshView3D()
{
    Update3DSprites();
    m_view3D->RenderFrame();
    // The frame has replaced the 2D picture in the window, so the recorded rectangles are dropped
    // without being copied.
    m_dirtyRects.Free();
    if (m_textureLink && m_back)
        m_textureLink->SurfacePixelsChanged(m_back);
    RefreshImageUsers();
    m_dirty = false;
    m_needsRefresh = false;
}

void CISurface::Refresh()
{
    if (m_view3D && m_view3D->HasCamera()) {
        RefreshView3D();
        return;
    }
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    // The wait comes before any drawing, and it is noted as done only when it succeeded.
    if (m_back && in->IsVerticalBlankWaitDue() && m_back->WaitForVerticalBlank())
        in->MarkVerticalBlankWaited();
    // The passes run before the flush, because they record the rectangles they change. With
    // AutoBack off the flag stays set, so the work is done at the first refresh after it is turned
    // on.
    if (m_spritesChanged && m_autoBack) {
        RunSpritePasses();
        m_spritesChanged = false;
    }
    if (m_owner)
        FlushDirtyRects(true);
    if (m_textureLink && m_back)
        m_textureLink->SurfacePixelsChanged(m_back);
    RefreshImageUsers();
    // Cleared last, so that an Invalidate made by the steps above does not leave the surface
    // dirty.
    m_dirty = false;
    m_needsRefresh = false;
}

// Marks nothing for the window; callers follow it with InvalidateAll and Invalidate.
int CISurface::Resize(int32_t width, int32_t height, int32_t depth)
{
    if (!m_back)
        return 0;
    cSurfaceRef* prototype = nullptr;
    GetPrototypeSurface(&prototype, depth, m_back->GetKindClass(), m_back->GetDeviceClass());
    // An unusable depth does not prevent a change of size: asking a 640 x 480 surface of 16 bits
    // for 800 x 600 at 12 gives 800 x 600 at 16. With the size unchanged too, there is nothing to
    // do.
    if (!prototype || !IsValidDepth(depth)) {
        if (width == m_width && height == m_height)
            return 0;
        prototype = nullptr;
        GetPrototypeSurface(&prototype, m_depth, m_back->GetKindClass(), m_back->GetDeviceClass());
        if (!prototype)
            return 0;
    }
    // The sprites leave the old pixels, and their backgrounds go with the old size: the next
    // passes draw them again.
    Rect whole;
    whole.Set(0, 0, m_width, m_height);
    RestoreUnderSprites(whole);
    cSurfaceRef* fresh = NewSurfaceLike(prototype, m_back, width, height);
    if (!fresh)
        return 0;
    TakeBack(fresh);
    m_spriteBackground.reset();
    return 1;
}

cSurfaceRef* CISurface::NewSurfaceLike(cSurfaceRef* prototype, cSurfaceRef* like, int32_t width,
                                       int32_t height)
{
    // Failure gives null instead of a script error, so callers can go on with the surface they
    // have.
    auto* fresh = new (std::nothrow) cSurfaceRef;
    if (!fresh)
        return nullptr;
    fresh->Create(width, height, prototype);
    if (!fresh->IsValid()) {
        fresh->Release();
        delete fresh;
        return nullptr;
    }
    if (fresh->Depth() == 8)
        GiveApplicationPalette(CIBaseClassImpl::m_interpretor, fresh);
    // Cleared before the copy, so that new area gets the background colour. Growing from 640 x 480
    // to 800 x 600 leaves 160 columns on the right and 120 rows below in it.
    fresh->Clear(m_backgroundColor);
    like->CopyToAt(fresh, 0, 0, 0, 0, 0, 0);
    return fresh;
}

// Frees the old back surface, so anything needed from it must be copied beforehand. Unlike
// CreateBuffer it keeps the pen, the fill and the sprites.
void CISurface::TakeBack(cSurfaceRef* fresh)
{
    ReleaseBack();
    m_back = fresh;
    if (m_owner && m_owner->OwnerWindowHandle())
        m_back->AttachWindow(m_owner->OwnerWindowHandle());
    m_width = m_back->Width();
    m_height = m_back->Height();
    m_depth = m_back->Depth();
    if (m_view3D)
        m_view3D->BackSurfaceReplaced(m_back);
}

int CISurface::EnterFullScreen(int32_t width, int32_t height, int32_t depth)
{
    void* window = m_owner ? m_owner->OwnerWindowHandle() : nullptr;
    // Saved only on the way in from a window. A second switch while in full screen would otherwise
    // overwrite the place to return to.
    if (!m_fullScreen && !(m_view3D && m_view3D->IsFullScreen()) && window && !m_hasSavedWindowRect)
        m_hasSavedWindowRect = SurfacePlatform::WindowRect(window, &m_savedWindowRect);
    if (m_view3D)
        return EnterFullScreen3D(width, height, depth);
    if (!m_back)
        return 0;
    if (depth == 0)
        depth = m_depth;
    if (depth == 15)
        depth = 16;
    // Nothing of the surface has changed before this succeeds, so a refused mode can simply return
    // 0.
    if (!m_back->SetDisplayMode(window, width, height, depth))
        return 0;
    m_fullScreen = true;
    cSurfaceRef* prototype = nullptr;
    // Depth 15 was raised to 16 above, so a 15-bit surface is replaced even when its size already
    // fits.
    if (width != m_width || height != m_height || depth != m_depth) {
        GetPrototypeSurface(&prototype, depth, m_back->GetKindClass(), m_back->GetDeviceClass());
        // Without a new back surface the old one stays.
        if (cSurfaceRef* fresh = prototype ? NewSurfaceLike(prototype, m_back, width, height) : nullptr) {
            // The display state moves to the new surface before TakeBack frees the one that made
            // the switch.
            fresh->TakeDisplayState(m_back);
            TakeBack(fresh);
        }
    }
    // The saved background has to match the back surface in size and depth. It is copied rather
    // than dropped, because sprites may still be drawn and need the pixels beneath them.
    cSurfaceRef* background = m_spriteBackground.get();
    if (background && (background->Width() != m_width || background->Height() != m_height ||
                       background->Depth() != m_depth)) {
        prototype = nullptr;
        GetPrototypeSurface(&prototype, m_depth, background->GetKindClass(), background->GetDeviceClass());
        if (cSurfaceRef* fresh = prototype ? NewSurfaceLike(prototype, background, m_width, m_height) : nullptr)
            m_spriteBackground.reset(fresh);
    }
    InvalidateAll();
    Invalidate();
    return 1;
}

// The renderer switches the display; the back surface follows its size and depth.
int CISurface::EnterFullScreen3D(int32_t width, int32_t height, int32_t depth)
{
    // Only one of the two may hold the display, so the 2D mode is left first; false leaves the
    // renderer alone.
    if (m_fullScreen)
        LeaveFullScreen(false);
    if (depth == 0 || depth == m_view3D->RendererDepth())
        depth = kKeepValue3D;
    // Zero means success here.
    if (m_view3D->SetMode(kFullScreenMode3D, width, height, depth) != 0)
        return 0;
    // The depth is asked for again, since the renderer may have kept its own instead of taking the
    // argument.
    const int32_t rendererDepth = m_view3D->RendererDepth();
    if (width != m_width || height != m_height || rendererDepth != m_depth)
        Resize(width, height, rendererDepth);
    // The software renderer draws into the back surface again, resized or not.
    m_view3D->BackSurfaceReplaced(m_back);
    InvalidateAll();
    Invalidate();
    return 1;
}

void CISurface::LeaveFullScreen(bool restoreRenderer)
{
    void* window = m_owner ? m_owner->OwnerWindowHandle() : nullptr;
    if (m_fullScreen) {
        if (m_back)
            m_back->RestoreDisplayMode(window);
        // Must be off before OnWindowSized below, which does not resize the back surface in 2D
        // full screen.
        m_fullScreen = false;
    }
    if (restoreRenderer && m_view3D && m_view3D->IsFullScreen()) {
        m_view3D->SetMode(kWindowedMode3D, kKeepValue3D, kKeepValue3D, kKeepValue3D);
        m_view3D->BackSurfaceReplaced(m_back);
    }
    // The window is placed after the display mode is back, and the saved rectangle is used only
    // once.
    if (m_hasSavedWindowRect) {
        m_hasSavedWindowRect = false;
        SurfacePlatform::PlaceWindow(window, m_savedWindowRect);
    }
    if (m_owner) {
        int32_t width = 0, height = 0;
        m_owner->OwnerClientSize(&width, &height);
        OnWindowSized(width, height);
    }
}

void CISurface::OnWindowSized(int32_t width, int32_t height)
{
    // Empty sizes are ignored, so the picture survives a window that has no client area.
    if (width <= 0 || height <= 0 || (width == m_width && height == m_height))
        return;
    if (m_view3D) {
        // A renderer in full screen keeps its own size; a windowed one takes the window's.
        if (m_view3D->IsFullScreen()) {
            m_view3D->RendererSize(&width, &height);
        } else {
            m_view3D->SetMode(kWindowedMode3D, width, height, kKeepValue3D);
            m_view3D->BackSurfaceReplaced(m_back);
        }
    }
    // In full screen the window's size is the display's: the back surface keeps its own.
    if (!m_fullScreen && (width != m_width || height != m_height))
        Resize(width, height, m_depth);
    InvalidateAll();
    Invalidate();
}

// The shape mode is 0 with neither style, 1 with a pen style, 2 with a fill and 3 with both. Fill
// kind 4 alone gives mode 2 and keeps the simple pen; adding a pen style gives mode 3 and ends it.
// Must run after any change to the kinds, the draw mode or anti-aliasing.
void CISurface::RecomputeShapeMode()
{
    m_simplePen = true;
    m_shapeMode = 0;
    if (m_drawMode != 0 || m_antiAlias)
        m_simplePen = false;
    if (m_fillKind != 0) {
        m_shapeMode = 2;
        if (m_fillKind != 4)
            m_simplePen = false;
    }
    if (m_penKind != 0) {
        m_simplePen = false;
        m_shapeMode = m_shapeMode == 2 ? 3 : 1;
    }
}

void CISurface::SetPenColorDirect(uint32_t colorref)
{
    m_penColor = colorref;
    // A plain colour replaces a styled pen. The style and its kind go together, or the shape mode
    // would point to a style that no longer exists.
    delete m_penStyle;
    m_penStyle = nullptr;
    m_penKind = 0;
    RecomputeShapeMode();
}

void CISurface::ResetDrawingState(bool fill, uint32_t background, uint32_t pen)
{
    m_autoBack = true;
    m_autoRefresh = true;
    // Unlocked before the fill at the end, which records no change while locked.
    m_locked = false;
    InvalidateAll();
    if (CIFontContainer* defaults = CIBaseClassImpl::m_interpretor->GetDefaultFontContainer())
        SetFont(defaults->GetFont());
    m_backgroundColor = background;
    m_penColor = pen;
    m_transparentMode = false;
    m_drawMode = m_drawModeParam = 0;
    m_antiAlias = false;
    m_cursorX = m_cursorY = 0;
    m_penSize = 1;
    m_fillKind = m_penKind = 0;
    delete m_fillStyle;
    delete m_penStyle;
    m_fillStyle = m_penStyle = nullptr;
    m_simplePen = true;
    m_shapeMode = 0;
    if (m_back)
        m_back->SetOrigin(0, 0);
    // The sprites go before the fill, so none is left to be drawn over the cleared picture.
    DeleteSprites();
    m_spritesChanged = true;
    Invalidate();
    if (fill)
        FillBackgroundRect(0, 0, m_width, m_height, true);
}

void CISurface::FillBackgroundRect(int32_t x, int32_t y, int32_t width, int32_t height, bool mark)
{
    if (!m_back)
        return;
    // Comes before the fill, because it puts the background back under the sprites. When locked or
    // unmarked, only the pixels change.
    if (mark && !m_locked)
        TouchRect(x, y, x + width, y + height);
    m_back->FillRect(x, y, width, height, m_backgroundColor);
}

void CISurface::Execute(int memberId)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue* result = in->GetResult();
    switch (memberId) {
    case S_Write: {
        // The arguments are joined into one text, so they are written as a single run; the extent
        // is not needed here.
        std::string text;
        for (int i = 0; i < in->GetArgCount(); ++i)
            if (!in->IsArgDefault(i))
                text += in->GetArgString(i);
        int32_t width = 0, height = 0;
        WriteText(text.c_str(), &width, &height);
        break;
    }
    case S_WriteLn: {
        std::vector<std::string> texts(static_cast<size_t>(in->GetArgCount()));
        std::vector<const char*> pointers(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            if (!in->IsArgDefault(static_cast<int>(i)))
                texts[i] = in->GetArgString(static_cast<int>(i));
            // Taken after the text is set. The vector never changes size afterwards, so the
            // pointers hold until WriteLines returns. An omitted argument stays as an empty text.
            pointers[i] = texts[i].c_str();
        }
        WriteLines(pointers.data(), static_cast<int>(pointers.size()));
        break;
    }
    case S_MoveTo:
        // An omitted coordinate keeps its current value.
        if (!in->IsArgDefault(0))
            m_cursorX = in->GetArgInt(0);
        if (!in->IsArgDefault(1))
            m_cursorY = in->GetArgInt(1);
        break;
    case S_SetPenColor: {
        const uint32_t color = ColorArg(in, 0, 0x80000000u);
        // With a window the colour goes through it, so that window and surface agree; only a
        // surface without one sets it directly.
        if (m_owner)
            m_owner->OwnerSetTextColor(color);
        else
            SetPenColorDirect(color);
        break;
    }
    case S_SetBackgroundColor: {
        const uint32_t color = ColorArg(in, 0, 0xFFFFFF);
        if (m_owner)
            m_owner->OwnerSetBackColor(color);
        else
            m_backgroundColor = color;
        break;
    }
    case S_GetBackgroundColor:
        // Kept in the 2D library's byte order, so it is swapped back for the script.
        result->SetInt(static_cast<int32_t>(SwapRedBlue(m_backgroundColor)));
        break;
    case S_SetWrapping: m_wrapping = FlagArg(in, 0); break;
    case S_IsWrapping: result->SetInt(m_wrapping); break;
    case S_SetAutoBack: m_autoBack = FlagArg(in, 0); break;
    case S_IsAutoBack: result->SetInt(m_autoBack); break;
    case S_SetAutoRefresh: m_autoRefresh = FlagArg(in, 0); break;
    case S_IsAutoRefresh: result->SetInt(m_autoRefresh); break;
    case S_Refresh:
        // The member is for manual refreshing only and raises an error while automatic refresh is
        // on.
        if (m_autoRefresh)
            in->RaiseError(37);
        if (m_dirty)
            Refresh();
        break;
    case S_Clear:
        // More than a fill: it also deletes the sprites, turns AutoBack and AutoRefresh on again
        // and resets the pen, the fill and the cursor. The default is a black pen on white.
        ResetDrawingState(true, ColorArg(in, 0, 0xFFFFFF), ColorArg(in, 1, 0));
        break;
    case S_GetDepth: result->SetInt(m_depth); break;
    case S_GetPixelWidth: result->SetInt(m_width); break;
    case S_GetPixelHeight: result->SetInt(m_height); break;
    case S_GetXPos: result->SetInt(m_cursorX); break;
    case S_GetYPos: result->SetInt(m_cursorY); break;
    default:
        // The groups are tried in turn, each answering false for a member that is not its own; the
        // picture members come last.
        if (!ExecuteSprites(memberId) && !ExecuteDrawing(memberId))
            ExecutePicture(memberId);
        break;
    }
}
