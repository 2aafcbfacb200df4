/*
 * Plays a video in one of two modes, chosen by the script arguments in Construct. A Surface or
 * Texture argument leads to a frame source that draws into the surface's buffer and advances on
 * each Refresh; otherwise an MCI window opens the file and is steered by messages. The member
 * calls test for the frame source to pick the mode. Both modes share the option bits, the
 * direction flag, the last error, and the frame count and duration read once at opening, which
 * later bound the seeks.
 */
#include "media/win32/CIVideo.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "media/SoundManager.h"
#include "media/VideoFrameSource.h"
#include "surface/Palette.h"
#include "ui/CISurface.h"
#include "ui/ChildWindowMembers.h"
#include "ui/TextureSurfaceLookup.h"
#include "ui/win32/CIWindow.h"

#include <windows.h>
#include <vfw.h>
#undef GetObject

#include <algorithm>
#include <new>

namespace {

#define VIDEO_OWN_MEMBERS(X)                                                                    \
    X(Play) X(Stop) X(Pause) X(Reverse) X(SetTime) X(SetFrame) X(Rewind) X(SetZoom) X(GetTime)  \
    X(GetFrame) X(Resume) X(GetZoom) X(IsPlaying) X(IsPaused) X(IsStopped) X(GetNFrames)        \
    X(GetDuration) X(IsError)

// The shared members (1 to 0x25), the own members (0x26 to 0x37), then the constants from
// 0x39.
enum VideoMember : uint32_t {
    // Starting from CW_Count (0x25) gives Play 0x26. V_BeforeConstants takes 0x38, so the first
    // constant lands on 0x39.
    V_BeforeOwn = static_cast<uint32_t>(CW_Count),
#define VIDEO_OWN_ID(name) V_##name,
    VIDEO_OWN_MEMBERS(VIDEO_OWN_ID)
#undef VIDEO_OWN_ID
    V_BeforeConstants,
#define VIDEO_CONSTANT_ID(name, value) V_##name,
    CHILD_WINDOW_CONSTANTS(VIDEO_CONSTANT_ID)
#undef VIDEO_CONSTANT_ID
    V_End
};
// The ids come from the order of the macro lists, so inserting or dropping a member shifts the
// later ones and stops the build here.
static_assert(V_Play == 0x26 && V_IsError == 0x37 && V_NOBORDER == 0x39 && V_OKF_ALT == 0x42);

// The shared members get 1 + CW_name, the same offset that CIVideo::Execute takes off again.
const MemberRecord VideoMembers[] = {
    {CLASS_Video, "Video", 0, 0},
#define VIDEO_COMMON_RECORD(name) {1 + static_cast<uint32_t>(CW_##name), #name, 0, 0},
    CHILD_WINDOW_MEMBERS(VIDEO_COMMON_RECORD)
#undef VIDEO_COMMON_RECORD
#define VIDEO_OWN_RECORD(name) {V_##name, #name, 0, 0},
    VIDEO_OWN_MEMBERS(VIDEO_OWN_RECORD)
#undef VIDEO_OWN_RECORD
#define VIDEO_CONSTANT_RECORD(name, value) {V_##name, #name, 0, MemberIsConstant},
    CHILD_WINDOW_CONSTANTS(VIDEO_CONSTANT_RECORD)
#undef VIDEO_CONSTANT_RECORD
    {0, nullptr, 0, 0},
};

// In the order of the constants in the member table.
const ConstantGetter VideoConstants[] = {
#define VIDEO_CONSTANT_GETTER(name, value)                                                      \
    [](CInterpretor* in) { in->GetResult()->SetInt(static_cast<int32_t>(value)); },
    CHILD_WINDOW_CONSTANTS(VIDEO_CONSTANT_GETTER)
#undef VIDEO_CONSTANT_GETTER
};
// One getter for each constant: V_End is 0x43, and 0x43 - 0x39 makes 10.
static_assert(sizeof(VideoConstants) / sizeof(VideoConstants[0]) == V_End - V_NOBORDER);

// Mark in the high word of a number that carries options; the low word holds the bits. 0xABCD0006
// asks for 2 + 4, playing at once in natural size.
constexpr uint32_t kOptionFamily = 0xABCD;
// Lies above the 16 bits an argument can set, so "no options given" stays distinct from an
// explicit 0xABCD0000, which means no option at all.
constexpr uint32_t kOptionsUnset = 0x80000000u;
enum : uint32_t {
    // OptFrames is the 16 that IsFramesMode tests in the header; the two must change together.
    OptPlayAtOnce = 2, OptNaturalSize = 4, OptZoomAtOpening = 8, OptFrames = 16, OptPalette = 32,
};
// MCI mode numbers, compared with the result of GetMode.
constexpr int32_t kModePlay = 526, kModePause = 529, kModeStop = 525;

void StopAllSounds()
{
    if (SoundManager* manager = GetSoundManager())
        manager->StopAll();
}

} // namespace

void RegisterVideoClass()
{
    RegisterClassTable(VideoMembers);
    RegisterConstantGetters(CLASS_Video, VideoConstants);
    RegisterClassMakerOf<CIVideo>(CLASS_Video);
}

CMCIWnd::CMCIWnd(CInterpretor* interpretor, ClassInfo* info) : CIChildWindow(interpretor, info)
{
    m_settings.optionFamily = kOptionFamily;
}

// Defined here because the header only declares VideoFrameSource, and the unique_ptr needs the
// full type to delete it.
CMCIWnd::~CMCIWnd() = default;

void CMCIWnd::Construct()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    // Width and height start as not set, which lets OnConstructed tell a size given by the script
    // from one to be read off the window.
    SetDefaults(10, 10, WindowSettings::kNotSet, WindowSettings::kNotSet, WS_VISIBLE, 0);
    // One slot more than the arguments need, for the null that ends the loop below.
    const CValue* further[WindowSettings::kFurtherArguments + 1];
    ParseWindowArguments(ArgX | ArgY | ArgWidth | ArgHeight | ArgText | ArgParent | ArgStyles |
                             ArgWordA | ArgWordB,
                         further, 0, in->GetArgCount());
    CISurface* surface = nullptr;
    for (int i = 0; further[i]; ++i) {
        const CValue* value = further[i];
        if (value->GetType() == CValue::Object && value->IsObjectOfClass(CLASS_Surface)) {
            // The first target wins; a later Surface or Texture is passed over without an error.
            if (!surface)
                surface = static_cast<CISurface*>(value->GetObject());
            continue;
        }
        // A Texture plays into the Surface that holds its pixels; one without is no target.
        if (value->GetType() == CValue::Object && value->IsObjectOfClass(CLASS_Texture)) {
            if (!surface) {
                surface = SurfaceOfTexture(value->GetObject());
                if (!surface)
                    in->RaiseError(14);
                // Set only when the Texture supplied the surface, since Refresh then notifies the
                // Texture instead of redrawing the Surface.
                m_textureTarget = value->GetObject();
            }
            continue;
        }
        if (value->GetType() != CValue::Object && value->GetType() != CValue::Text) {
            const uint32_t number = static_cast<uint32_t>(value->GetInt());
            // Several option arguments add up: the first clears the unset mark, then each is or-ed
            // in. 0xABCD0002 and 0xABCD0010 together give 18, play at once and count in frames.
            if ((number >> 16) == kOptionFamily) {
                if (m_options == kOptionsUnset)
                    m_options = 0;
                m_options |= number & 0xFFFF;
                continue;
            }
        }
        // Reached by objects of other classes, by further texts and by numbers without the option
        // mark.
        in->RaiseError(14);
    }
    m_fileName = m_settings.text ? m_settings.text : "";
    if (surface)
        OpenInSurface(surface, m_fileName.c_str());
    else
        OnConstructed();
}

// Runs for window mode only; OpenInSurface calls the base version directly, so no MCI window is
// made there.
void CMCIWnd::OnConstructed()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    m_zoom = 100;
    uint32_t& style = m_settings.Style();
    HWND parent = m_parent ? m_parent->GetHandle() : nullptr;
    // Both defaults contain 2 + 4, playing at once in natural size.
    const uint32_t defaults = parent ? 6 : 7;
    if (parent)
        style |= WS_CHILD | MCIWNDF_NOERRORDLG;
    else
        style |= WS_OVERLAPPEDWINDOW | MCIWNDF_NOERRORDLG | MCIWNDF_NOMENU;
    if (m_options == kOptionsUnset)
        m_options = defaults;
    // A full size from the script overrides natural size, even one asked for: options 6 become 2.
    // With only one of the two given, natural size stays and SetUpMedia measures the window
    // instead.
    const bool sized = m_settings.width != WindowSettings::kNotSet &&
                       m_settings.height != WindowSettings::kNotSet;
    if (sized)
        m_options &= ~static_cast<uint32_t>(OptNaturalSize);
    if (m_settings.WordA() & WindowAttribute::WordAHidden)
        style &= ~static_cast<uint32_t>(WS_VISIBLE);
    else
        style |= WS_VISIBLE;
    // The window is created hidden, so that it does not appear before it has been placed and
    // sized. The settings keep the visible bit.
    const DWORD createStyle = (style & ~static_cast<uint32_t>(WS_VISIBLE)) |
                              (parent ? MCIWNDF_NOPLAYBAR : 0);
    HWND window = MCIWndCreateA(parent, GetModuleHandleA(nullptr), createStyle,
                                m_fileName.empty() ? nullptr : m_fileName.c_str());
    if (!window)
        in->RaiseError(14);
    RECT rect = {};
    GetWindowRect(window, &rect);
    // GetWindowRect answers in screen coordinates, while a child is positioned relative to its
    // parent's client area. The two points are the corners of the rectangle.
    if (parent)
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    if (m_settings.x == WindowSettings::kNotSet)
        m_settings.x = rect.left;
    if (m_settings.y == WindowSettings::kNotSet)
        m_settings.y = rect.top;
    if (m_settings.width == WindowSettings::kNotSet)
        m_settings.width = rect.right - rect.left + 1;
    if (m_settings.height == WindowSettings::kNotSet)
        m_settings.height = rect.bottom - rect.top + 1;
    // Send and Command do nothing without m_window, so it is lent to SetUpMedia and cleared again
    // before CreateChildWindow receives the handle.
    m_window = window;
    SetUpMedia();
    m_window = nullptr;
    CreateChildWindow("MCIWndClass", nullptr, nullptr, window, 0x3);
    CIChildWindow::OnConstructed();
}

// Answers 0 when there is no window, which a caller cannot tell from a real 0 such as the start
// position.
int32_t CMCIWnd::Send(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (!m_window)
        return 0;
    return static_cast<int32_t>(SendMessageA(m_window, message, wParam, lParam));
}

// Each command replaces the last error, so a later success clears an earlier failure. Without a
// window the earlier value stands.
void CMCIWnd::Command(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    m_lastError = m_window ? Send(message, wParam, lParam) : m_lastError;
}

void CMCIWnd::SetTimeFormat(bool frames)
{
    Command(MCIWNDM_SETTIMEFORMATA, 0,
            reinterpret_cast<intptr_t>(frames ? "frames" : "ms"));
}

// The message answers with the mode number; the mode's name, which it also writes to the buffer,
// is not used.
int32_t CMCIWnd::GetMode()
{
    char mode[64] = {};
    return Send(MCIWNDM_GETMODEA, sizeof mode, reinterpret_cast<intptr_t>(mode));
}

// The window reports positions in its current time format, so the format is switched for the
// reading and then put back. In milliseconds mode, GetFrame sends "frames", reads, and sends "ms".
int32_t CMCIWnd::PositionIn(bool frames)
{
    const bool switched = IsFramesMode() != frames;
    if (switched)
        SetTimeFormat(frames);
    const int32_t position = Send(MCIWNDM_GETPOSITION, 0, 0);
    if (switched)
        SetTimeFormat(!frames);
    return position;
}

// Expects m_window and the position settings to be filled in. When either time format is refused
// it returns early, leaving the error for IsError and skipping sizing and playback.
void CMCIWnd::SetUpMedia()
{
    SetWindowLongA(m_window, GWL_STYLE, GetWindowLongA(m_window, GWL_STYLE) & ~WS_BORDER);
    m_backwards = false;
    SetTimeFormat(true);
    if (m_lastError)
        return;
    // Start plus length is the end position, the upper limit SetFrame clamps to: start 0 and
    // length 250 give 250. The unit is that of the format set just before, so the order of these
    // steps matters.
    m_frameCount = Send(MCIWNDM_GETLENGTH, 0, 0) + Send(MCIWNDM_GETSTART, 0, 0);
    SetTimeFormat(false);
    if (m_lastError)
        return;
    m_duration = Send(MCIWNDM_GETLENGTH, 0, 0) + Send(MCIWNDM_GETSTART, 0, 0);
    if (m_options & OptPalette) {
        cPalette* palette = GetThreadDefaultPalette();
        Send(MCIWNDM_SETPALETTE, reinterpret_cast<uintptr_t>(palette ? cPalette::GetHPalette(palette) : nullptr), 0);
    }
    // Leaves the window in the unit the options chose. PositionIn, SetTime and SetFrame judge the
    // current format by the option alone and depend on this.
    SetTimeFormat(IsFramesMode());
    if (m_options & OptNaturalSize) {
        SetWindowPos(m_window, nullptr, m_settings.x, m_settings.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Zooming comes before the measuring, so the stored width and height are those of the
        // zoomed picture.
        if (m_options & OptZoomAtOpening)
            Command(MCIWNDM_SETZOOM, 0, m_zoom);
        RECT rect = {};
        GetWindowRect(m_window, &rect);
        m_settings.width = rect.right - rect.left + 1;
        m_settings.height = rect.bottom - rect.top + 1;
    } else {
        SetWindowPos(m_window, nullptr, m_settings.x, m_settings.y, m_settings.width,
                     m_settings.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (m_options & OptPlayAtOnce) {
        StopAllSounds();
        Command(MCI_PLAY, 0, 0);
        if (!m_lastError)
            m_backwards = false;
    } else {
        Command(MCI_STOP, 0, 0);
    }
}

// A file that fails to open still yields a constructed object: the source is closed, the error
// becomes -1, and the script learns of it through IsError.
void CMCIWnd::OpenInSurface(CISurface* surface, const char* fileName)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    // With nothrow, running out of memory for the source turns into script error 15 instead of a
    // C++ exception.
    m_frameSource.reset(new (std::nothrow) VideoFrameSource(surface->BackSurface()));
    if (!m_frameSource)
        in->RaiseError(15);
    m_surfaceTarget = surface;
    if (m_options == kOptionsUnset)
        m_options = 6;
    StopAllSounds();
    if (m_frameSource->Open(fileName) != 0) {
        m_lastError = -1;
        m_frameSource->Close();
    }
    m_frameCount = m_frameSource->GetFrameCount();
    m_duration = m_frameSource->FrameToTime(m_frameCount);
    m_backwards = false;
    if (m_frameSource->GetState() != VideoFrameSource::Closed) {
        if (m_options & OptPlayAtOnce) {
            StopAllSounds();
            m_frameSource->SetState(VideoFrameSource::Playing);
        } else {
            m_frameSource->SetState(VideoFrameSource::Stopped);
        }
    }
    // The base version is named explicitly, because the override in this class would create an MCI
    // window.
    CIChildWindow::OnConstructed();
}

bool CMCIWnd::IsPlayingInSurface() const
{
    if (!m_frameSource)
        return false;
    const int state = m_frameSource->GetState();
    return state == VideoFrameSource::Playing || state == VideoFrameSource::PlayingBackwards;
}

void CMCIWnd::Refresh()
{
    if (!m_frameSource) {
        CIChildWindow::Refresh();
        return;
    }
    m_needsRefresh = false;
    if (!m_surfaceTarget)
        return;
    // The Surface can replace its drawing buffer (a resize, a rotation): the medium is opened
    // again on the new one, at the same frame and in the same state.
    cSurfaceRef* back = m_surfaceTarget->BackSurface();
    if (back && back != m_frameSource->GetTarget() &&
        m_frameSource->GetState() != VideoFrameSource::Closed) {
        // State, frame and name are copied out first, since the assignment below destroys the old
        // source.
        const int state = m_frameSource->GetState();
        const int32_t frame = m_frameSource->GetCurrentFrame();
        const std::string name = m_frameSource->GetFileName();
        std::unique_ptr<VideoFrameSource> fresh(new (std::nothrow) VideoFrameSource(back));
        // The old source stays in place when memory is short, so the next Refresh tries again.
        if (!fresh)
            return;
        m_frameSource = std::move(fresh);
        if (m_frameSource->Open(name.c_str()) != 0) {
            m_lastError = -1;
            return;
        }
        // The seek comes before the state, so that playback carries on from the saved frame.
        m_frameSource->SeekToFrame(frame);
        m_frameSource->SetState(state);
    }
    // Only a result of 1 causes a redraw; other passes leave the target alone.
    if (m_frameSource->Step() == 1) {
        if (m_textureTarget) {
            NotifyTextureChanged(m_textureTarget);
        } else {
            m_surfaceTarget->Refresh();
            m_surfaceTarget->InvalidateAll();
        }
    }
}

void CMCIWnd::Destroy(int flag)
{
    // The source goes first because it draws into a buffer belonging to the surface.
    m_frameSource.reset();
    m_surfaceTarget = nullptr;
    m_textureTarget = nullptr;
    CIChildWindow::Destroy(flag);
}

// Losing either target ends playback at once, so no later Refresh draws into a buffer that is
// gone. Other objects are left to the base class.
int CMCIWnd::OnObjectDying(CIBaseClassImpl* dying)
{
    if ((m_surfaceTarget && dying == static_cast<CIBaseClassImpl*>(m_surfaceTarget)) ||
        (m_textureTarget && dying == m_textureTarget)) {
        m_frameSource.reset();
        m_surfaceTarget = nullptr;
        m_textureTarget = nullptr;
        return 1;
    }
    return CIChildWindow::OnObjectDying(dying);
}

// A frame source, even a closed one, selects surface mode. State changes go through setState,
// which ignores a closed source, while window mode sends the matching MCI message.
void CMCIWnd::ExecuteVideo(int memberId)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue* result = in->GetResult();
    VideoFrameSource* source = m_frameSource.get();
    const bool open = source && source->GetState() != VideoFrameSource::Closed;
    auto setState = [&](int state) {
        if (open)
            source->SetState(state);
    };
    switch (static_cast<uint32_t>(memberId)) {
    case V_Play:
        StopAllSounds();
        if (source) {
            // From stopped the clock starts again at the current frame.
            if (open && source->GetState() == VideoFrameSource::Stopped)
                source->SeekToFrame(source->GetCurrentFrame());
            setState(VideoFrameSource::Playing);
            m_backwards = false;
        } else {
            Command(MCI_PLAY, 0, 0);
            // The direction flag changes only after a successful command, because Resume later
            // uses it to choose the direction.
            if (!m_lastError)
                m_backwards = false;
        }
        break;
    case V_Stop:
        if (source)
            setState(VideoFrameSource::Stopped);
        else
            Command(MCI_STOP, 0, 0);
        break;
    case V_Pause:
        if (source) {
            // Pausing works only while playing. Otherwise a stopped video would become paused, and
            // Resume would start it.
            if (IsPlayingInSurface())
                source->SetState(VideoFrameSource::Paused);
        } else {
            Command(MCI_PAUSE, 0, 0);
        }
        break;
    case V_Reverse:
        StopAllSounds();
        if (source) {
            if (open && source->GetState() == VideoFrameSource::Stopped)
                source->SeekToFrame(source->GetCurrentFrame());
            setState(VideoFrameSource::PlayingBackwards);
            m_backwards = true;
        } else {
            Command(MCIWNDM_PLAYREVERSE, 0, 0);
            if (!m_lastError)
                m_backwards = true;
        }
        break;
    case V_SetTime: {
        // The upper limit is applied first and the lower last, so the result is at least 1 even
        // with a duration of 0. With 5000, an argument of 9000 gives 5000 and 0 gives 1.
        const int32_t t = std::max(1, std::min(in->IsArgDefault(0) ? 1 : in->GetArgInt(0),
                                               m_duration));
        if (source) {
            source->SeekToFrame(source->TimeToFrame(t));
        } else {
            // A seek is read in the window's current format, so frames mode is left for the seek
            // and entered again after it.
            if (IsFramesMode())
                SetTimeFormat(false);
            Command(MCI_SEEK, 0, t);
            if (IsFramesMode())
                SetTimeFormat(true);
        }
        break;
    }
    case V_SetFrame: {
        const int32_t f = std::max(1, std::min(in->IsArgDefault(0) ? 1 : in->GetArgInt(0),
                                               m_frameCount));
        if (source) {
            source->SeekToFrame(f);
        } else {
            // The mirror image of SetTime: here milliseconds mode is the one left for a moment.
            if (!IsFramesMode())
                SetTimeFormat(true);
            Command(MCI_SEEK, 0, f);
            if (!IsFramesMode())
                SetTimeFormat(false);
        }
        break;
    }
    // Goes to position 0, below the 1 that SetTime and SetFrame accept as their lowest.
    case V_Rewind:
        if (source)
            source->SeekToFrame(0);
        else
            Command(MCI_SEEK, 0, 0);
        break;
    case V_SetZoom: {
        int32_t zoom = in->IsArgDefault(0) ? 100 : in->GetArgInt(0);
        // Zero and negative zooms count as 100, like a missing argument.
        if (zoom < 1)
            zoom = 100;
        m_zoom = zoom;
        if (!source)
            Command(MCIWNDM_SETZOOM, 0, zoom);
        break;
    }
    case V_GetTime:
        result->SetInt(source ? source->FrameToTime(source->GetCurrentFrame()) : PositionIn(false));
        break;
    case V_GetFrame:
        result->SetInt(source ? source->GetCurrentFrame() : PositionIn(true));
        break;
    case V_Resume:
        StopAllSounds();
        if (source) {
            // Backwards playback restarts from whatever state an open source is in; forwards only
            // a paused one goes on, so a stopped video stays stopped.
            if (m_backwards)
                setState(VideoFrameSource::PlayingBackwards);
            else if (source->GetState() == VideoFrameSource::Paused)
                source->SetState(VideoFrameSource::Playing);
        } else {
            Command(m_backwards ? MCIWNDM_PLAYREVERSE : MCI_RESUME, 0, 0);
        }
        break;
    case V_GetZoom: result->SetInt(source ? 100 : Send(MCIWNDM_GETZOOM, 0, 0)); break;
    case V_IsPlaying: result->SetInt(source ? IsPlayingInSurface() : GetMode() == kModePlay); break;
    case V_IsPaused:
        result->SetInt(source ? source->GetState() == VideoFrameSource::Paused
                              : GetMode() == kModePause);
        break;
    case V_IsStopped:
        result->SetInt(source ? source->GetState() == VideoFrameSource::Stopped
                              : GetMode() == kModeStop);
        break;
    case V_GetNFrames: result->SetInt(m_frameCount); break;
    case V_GetDuration: result->SetInt(m_duration); break;
    case V_IsError: result->SetInt(m_lastError != 0); break;
    default: break;
    }
}

CIVideo::CIVideo(CInterpretor* interpretor)
    : CMCIWnd(interpretor, interpretor->GetClassInfo(CLASS_Video))
{
}

// Shared ids are passed on counted from 0: 1 becomes 0 and 0x25 becomes 0x24, while 0x26 goes to
// ExecuteVideo. A negative id turns into a large unsigned number and ends in the default case
// there.
void CIVideo::Execute(int memberId)
{
    const uint32_t id = static_cast<uint32_t>(memberId);
    if (id >= 1 && id <= static_cast<uint32_t>(CW_Count))
        ExecuteCommon(static_cast<int>(id - 1));
    else
        ExecuteVideo(memberId);
}

void CIVideo::RefreshAllOpen(CInterpretor* interpretor)
{
    CIBaseClassImpl* next = nullptr;
    for (CIBaseClassImpl* object = interpretor->FirstObjectOfClass(CLASS_Video); object;
         object = next) {
        // Read before the refresh, so the walk does not need the object afterwards.
        next = object->m_liveNext;
        auto* video = static_cast<CIVideo*>(object);
        if (video->HasFrameSource())
            video->Refresh();
    }
}

// Videos in an MCI window do not count, as they have no frame source.
bool CIVideo::IsAnyPlayingInSurface(CInterpretor* interpretor)
{
    for (CIBaseClassImpl* object = interpretor->FirstObjectOfClass(CLASS_Video); object;
         object = object->m_liveNext)
        if (static_cast<CIVideo*>(object)->IsPlayingInSurface())
            return true;
    return false;
}
