// The Animation class: construction with its window or its target Surface, the window class
// and its painting, the refresh pass and the member table.
#include "ui/win32/CIAnimation.h"

#include "core/AppRunner.h"
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/HostPlatform.h"
#include "core/Interpretor.h"
#include "surface/SurfaceRef.h"
#include "ui/CISurface.h"
#include "ui/ChildWindowMembers.h"
#include "ui/TextureSurfaceLookup.h"
#include "ui/WindowPaint.h"
#include "ui/win32/CIWindow.h"

namespace {

#define ANIMATION_CONSTANTS(C)                                                                  \
    CHILD_WINDOW_CONSTANTS(C) C(REVERSE, kReverseConstant) C(LOOP_INFINITE, kLoopInfinite)

// The shared members (1 to 0x25), the playing members, then the constants.
enum AnimationMember : uint32_t {
    // Starting from the count of shared members makes the first playing member follow the last
    // shared one without a gap.
    AN_BeforeOwn = static_cast<uint32_t>(CW_Count),
#define ANIMATION_OWN_ID(name) AN_##name,
    PLAYING_MEMBERS(ANIMATION_OWN_ID)
#undef ANIMATION_OWN_ID
#define ANIMATION_CONSTANT_ID(name, value) AN_##name,
    ANIMATION_CONSTANTS(ANIMATION_CONSTANT_ID)
#undef ANIMATION_CONSTANT_ID
    AN_End
};
// Pins the numbering that Execute relies on for its range checks: playing members fill 0x26 to
// 0x32 and the constants begin at 0x33.
static_assert(AN_Play == 0x26 && AN_GetSpeedFactor == 0x32 && AN_NOBORDER == 0x33);

const MemberRecord AnimationMembers[] = {
    {CLASS_Animation, "Animation", 0, 0},
#define ANIMATION_COMMON_RECORD(name) {1 + static_cast<uint32_t>(CW_##name), #name, 0, 0},
    CHILD_WINDOW_MEMBERS(ANIMATION_COMMON_RECORD)
#undef ANIMATION_COMMON_RECORD
#define ANIMATION_OWN_RECORD(name) {AN_##name, #name, 0, 0},
    PLAYING_MEMBERS(ANIMATION_OWN_RECORD)
#undef ANIMATION_OWN_RECORD
#define ANIMATION_CONSTANT_RECORD(name, value) {AN_##name, #name, 0, MemberIsConstant},
    ANIMATION_CONSTANTS(ANIMATION_CONSTANT_RECORD)
#undef ANIMATION_CONSTANT_RECORD
    {0, nullptr, 0, 0},
};

// In the order of the constants in the member table.
const ConstantGetter AnimationConstants[] = {
#define ANIMATION_CONSTANT_GETTER(name, value)                                                  \
    [](CInterpretor* in) { in->GetResult()->SetInt(static_cast<int32_t>(value)); },
    ANIMATION_CONSTANTS(ANIMATION_CONSTANT_GETTER)
#undef ANIMATION_CONSTANT_GETTER
};
// The getters carry no ids and are matched by position alone, so there must be exactly one for
// each constant id.
static_assert(sizeof(AnimationConstants) / sizeof(AnimationConstants[0]) == AN_End - AN_NOBORDER);

constexpr char kWindowClassName[] = "class_PELMIRA_ANIM";

LRESULT CALLBACK AnimationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        // The object is found through the window's property and its class id is checked before the
        // downcast, because the property yields only a base pointer.
        auto* object = static_cast<CIBaseClassImpl*>(GetWindowProperty(window));
        if (object && object->GetClassId() == CLASS_Animation) {
            PAINTSTRUCT paint;
            if (HDC dc = BeginPaint(window, &paint)) {
                static_cast<CIAnimation*>(object)->Paint(dc);
                EndPaint(window, &paint);
            }
        }
    }
    // Also reached after painting. EndPaint has already validated the window by then, so the
    // default handling finds nothing left to draw; when no object was found, it validates the
    // window and stops WM_PAINT from repeating.
    return DefWindowProcA(window, message, wParam, lParam);
}

// Registers the window class once per process; a class that exists already counts.
bool RegisterAnimationWindowClass()
{
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = AnimationWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = kWindowClassName;
    // A failure leaves the flag false, so the next construction tries again.
    registered = RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

// Relies on the PlayingMember enumeration having the same order as the ids: AN_Play gives 0, and
// AN_GetSpeedFactor, at 0x32, gives 12.
PlayingMember PlayingMemberOf(uint32_t id) { return static_cast<PlayingMember>(id - AN_Play); }

} // namespace

void RegisterAnimationClass()
{
    RegisterClassTable(AnimationMembers);
    RegisterConstantGetters(CLASS_Animation, AnimationConstants);
    RegisterClassMakerOf<CIAnimation>(CLASS_Animation);
}

CIAnimation::CIAnimation(CInterpretor* interpretor)
    : CIChildWindow(interpretor, interpretor->GetClassInfo(CLASS_Animation)),
      CAnimationPlayer(interpretor)
{
}

CIAnimation::~CIAnimation() = default;

// Parses the arguments, picks the drawing target, loads the animation, settles the place and only
// then creates a window, if one is needed. Loading has to come before placement because missing
// sizes are read from the loaded frame, and the window has to come after it because it is created
// with those sizes.
void CIAnimation::Construct()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    constexpr int32_t kNotSet = WindowSettings::kNotSet;
    // All four start as not set, in place of the 640 by 480 of WindowSettings, so that
    // TakeAnimationPlace can tell which ones the script gave.
    SetDefaults(kNotSet, kNotSet, kNotSet, kNotSet, WS_CHILD, 0);
    const CValue* further[WindowSettings::kFurtherArguments + 1];
    ParseWindowArguments(ArgX | ArgY | ArgWidth | ArgHeight | ArgText | ArgParent |
                             ArgParentRequired | ArgStyles | ArgWordA | ArgWordB,
                         further, 0, in->GetArgCount());
    m_sequencer.m_flags = 0;
    for (int i = 0; further[i]; ++i) {
        // Several Textures may be given and the last one counts, but once a Surface is held any
        // further argument is error 14. A Texture followed by a Surface keeps both, and Refresh
        // then prefers the Surface.
        if (!m_target && further[i]->IsObjectOfClass(CLASS_Texture))
            m_targetTexture = further[i]->GetObject();  // a later one replaces it
        else if (m_target || !further[i]->IsObjectOfClass(CLASS_Surface))
            in->RaiseError(14);
        else
            m_target = static_cast<CISurface*>(further[i]->GetObject());
    }
    // With a target the animation draws into it and gets no window of its own, so the window class
    // isn't registered.
    if (m_target || m_targetTexture) {
        if (const int32_t error = Load(in, m_settings.text))
            in->RaiseError(error);
        TakeAnimationPlace();
    } else if (RegisterAnimationWindowClass()) {
        if (const int32_t error = Load(in, m_settings.text))
            in->RaiseError(error);
        TakeAnimationPlace();
        CreateChildWindow(kWindowClassName, nullptr, nullptr, nullptr, 0x3);
    } else {
        TakeAnimationPlace();
    }
    Rewind(GetHostPlatform().Now());
    // The first frame is painted by the next refresh pass.
    MarkDirty();
    CIChildWindow::OnConstructed();
}

void CIAnimation::TakeAnimationPlace()
{
    const cSurfaceRef* frame = FrameSurface();
    // A script may pass -1 as well as leave the argument out. With a 64 by 48 frame, the arguments
    // 10, 20, -1 give x 10, y 20, width 64 and height 48.
    auto unset = [](int32_t value) { return value == WindowSettings::kNotSet || value == -1; };
    if (unset(m_settings.x))
        m_settings.x = 0;
    if (unset(m_settings.y))
        m_settings.y = 0;
    if (unset(m_settings.width))
        m_settings.width = frame ? frame->Width() : 0;
    if (unset(m_settings.height))
        m_settings.height = frame ? frame->Height() : 0;
}

// Shared by WM_PAINT, which passes the device context from BeginPaint, and by Refresh, which
// passes null so that Begin takes one from the window. End must follow each successful Begin, as
// it gives back what Begin took.
void CIAnimation::PaintOnWindow(HDC dc)
{
    cSurfaceRef* frame = FrameSurface();
    IWindowPaint& paint = GetWindowPaint();
    if (cSurfaceRef* target = paint.Begin(m_window, dc, frame)) {
        PaintFrame(target, 0, 0, m_settings.width, m_settings.height);
        paint.End(m_window, target);
    }
}

void CIAnimation::Paint(HDC dc)
{
    if (FrameSurface())
        PaintOnWindow(dc);
}

// Draws the current frame to the window when there is one, otherwise over the full back surface of
// the target, stretched to that surface's size rather than to the animation's settings.
void CIAnimation::Refresh()
{
    cSurfaceRef* frame = FrameSurface();
    // There is nothing to draw, so the request is cleared instead of staying pending.
    if (!frame) {
        m_needsRefresh = false;
        return;
    }
    if (m_window) {
        PaintOnWindow(nullptr);
        CIChildWindow::Refresh();
        return;
    }
    // A Texture's Surface is marked too, so that the texture follows each frame.
    CISurface* target = m_target ? m_target : SurfaceOfTexture(m_targetTexture);
    // The Texture's Surface is looked up on each refresh instead of being kept, and a target
    // without a back surface is simply skipped.
    if (target && target->BackSurface()) {
        cSurfaceRef* back = target->BackSurface();
        PaintFrame(back, 0, 0, back->Width(), back->Height());
        target->InvalidateAll();
        target->Invalidate();
    }
    m_needsRefresh = false;
}

// Playback stops and the frames are unloaded before the base class tears down the window. The
// targets are only forgotten, not released, because Construct took no reference on them.
void CIAnimation::Destroy(int flag)
{
    Stop();
    UnloadAnimation();
    m_target = nullptr;
    m_targetTexture = nullptr;
    CIChildWindow::Destroy(flag);
}

// Answers 1 when the dying object is the Surface or Texture being drawn into, and leaves any other
// object to the base class.
int CIAnimation::OnObjectDying(CIBaseClassImpl* dying)
{
    if ((m_target && dying == static_cast<CIBaseClassImpl*>(m_target)) || (m_targetTexture && dying == m_targetTexture))
        return 1;
    return CIChildWindow::OnObjectDying(dying);
}

void CIAnimation::Execute(int memberId)
{
    const uint32_t id = static_cast<uint32_t>(memberId);
    // Shared ids start at 1 while ExecuteCommon counts from 0, hence the subtraction. Constant ids
    // match neither range and do nothing here.
    if (id >= 1 && id <= static_cast<uint32_t>(CW_Count))
        ExecuteCommon(static_cast<int>(id - 1));
    else if (id >= AN_Play && id <= AN_GetSpeedFactor)
        ExecutePlaying(PlayingMemberOf(id));
}
