// The Slider class: its members, each one trackbar message, and its filter.
#include "ui/win32/CISlider.h"

#include "ui/win32/ControlTables.h"

#include <commctrl.h>

#include <utility>

namespace {

// Each name gives an M_ id for ExecuteOwn. Apart from OnScroll, which stores a handler, the
// members are carried out by sending messages to the control, so the trackbar itself holds the
// values.
#define SLIDER_MEMBERS(X)                                                                       \
    X(GetPos) X(SetPos) X(GetRangeMin) X(GetRangeMax) X(SetRange) X(SetTick) X(GetTick)         \
    X(GetTickPos) X(GetNumTicks) X(ClearTick) X(SetSelection) X(GetSelectionStart)             \
    X(GetSelectionEnd) X(ClearSelection) X(SetTickFrequency) X(SetPageSize) X(GetPageSize)     \
    X(SetLineSize) X(GetLineSize) X(SetThumbLength) X(GetThumbLength) X(OnScroll)
// The SCRCODE_ values are the trackbar's own notification codes, which MessageFilter passes to the
// handler unchanged.
#define SLIDER_CONSTANTS(C)                                                                     \
    C(AUTOTICKS, 0xAAD00000) C(VERT, 0xAAD00001) C(HORZ, 0xAAD00002) C(TOP, 0xAAD00003)         \
    C(BOTTOM, 0xAAD00004) C(LEFT, 0xAAD00005) C(RIGHT, 0xAAD00006) C(BOTH, 0xAAD00007)          \
    C(NOTICKS, 0xAAD00008) C(ENABLESELRANGE, 0xAAD00009) C(FIXEDLENGTH, 0xAAD0000A)             \
    C(NOTHUMB, 0xAAD0000B) C(TOOLTIPS, 0xAAD0000C) C(SCRCODE_LINEUP, 0) C(SCRCODE_LINEDOWN, 1)  \
    C(SCRCODE_PAGEUP, 2) C(SCRCODE_PAGEDOWN, 3) C(SCRCODE_THUMBPOSITION, 4)                     \
    C(SCRCODE_THUMBTRACK, 5) C(SCRCODE_TOP, 6) C(SCRCODE_BOTTOM, 7) C(SCRCODE_ENDTRACK, 8)
CONTROL_TABLES(CLASS_Slider, "Slider", SLIDER_MEMBERS, SLIDER_CONSTANTS);

// The entries stand in the order of the constants that begin with 0xAAD0000: VERT ends in 1, and
// entry 1 is 0x2, TBS_VERT. HORZ, BOTTOM and RIGHT are 0 because they are the trackbar's defaults
// and have no bit. Keep both lists in step.
const uint32_t kSliderMasks[] = {0x1,  0x2,  0x0,  0x4,  0x0,   0x4, 0x0,
                                 0x8,  0x10, 0x20, 0x40, 0x80, 0x100, WindowAttribute::kTableEnd};

// The trackbar class, registered once for the process.
void InitTrackbarClass()
{
    // The static local runs the lambda at the first call only, so creating more sliders costs
    // nothing here.
    static const bool done = [] {
        INITCOMMONCONTROLSEX init = {sizeof init, ICC_BAR_CLASSES};
        return InitCommonControlsEx(&init) != FALSE;
    }();
    (void)done;
}

} // namespace

void RegisterSliderClass() { REGISTER_CONTROL_TABLES(CLASS_Slider, CISlider); }

CISlider::CISlider(CInterpretor* interpretor) : CIControl(interpretor, CLASS_Slider, MessageFilter)
{
    SetDefaults(10, 10, WindowSettings::kNotSet, WindowSettings::kNotSet,
                WS_CHILD | WS_CLIPSIBLINGS, 0);
    AddAttributeTable(kSliderMasks, WindowAttribute::kClassFamily);
}

void CISlider::Construct()
{
    ParseWindowArguments(0x4000058F, nullptr, 0, CIBaseClassImpl::m_interpretor->GetArgCount());
    // Needs the parsed style to know the orientation, and must come before OnConstructed, which
    // creates the control from these settings.
    ControlLayout::BarSize(m_settings, (m_settings.Style() & TBS_VERT) != 0,
                           GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
    OnConstructed();
}

void CISlider::OnConstructed()
{
    // The trackbar class must be registered before a control of that class can be created.
    InitTrackbarClass();
    CreateControl(TRACKBAR_CLASSA);
}

// An omitted end keeps the trackbar's current value, and the two are then put in order. With a
// range of 0 to 100, SetRange with only the second argument, -5, gives 0 and -5, which becomes -5
// to 0.
void CISlider::OrderedPair(UINT lowMessage, UINT highMessage, int32_t* low, int32_t* high)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    *low = in->IsArgDefault(0) ? static_cast<int32_t>(Send(lowMessage)) : in->GetArgInt(0);
    *high = in->IsArgDefault(1) ? static_cast<int32_t>(Send(highMessage)) : in->GetArgInt(1);
    // Signed: the trackbar keeps signed 16-bit halves, so -10 to 10 stays one range.
    if (*low > *high)
        std::swap(*low, *high);
}

int32_t CISlider::TickPosition(int32_t index)
{
    const int32_t count = static_cast<int32_t>(Send(TBM_GETNUMTICS));
    using ControlLayout::TickPosSource;
    const TickPosSource source = ControlLayout::TickPositionSource(index, count);
    // The script counts from 1 here and the message from 0, so index 3 asks for tick 2.
    if (source == TickPosSource::Tick)
        return static_cast<int32_t>(Send(TBM_GETTICPOS, static_cast<WPARAM>(index - 1)));
    // The end positions are taken from the channel's rectangle, since TBM_GETTICPOS does not cover
    // the first and last ticks.
    RECT channel = {};
    Send(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    const bool vertical = (m_settings.Style() & TBS_VERT) != 0;
    if (source == TickPosSource::ChannelStart)
        return vertical ? channel.top : channel.left;
    return vertical ? channel.bottom : channel.right;
}

void CISlider::ExecuteOwn(uint32_t id)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue* result = in->GetResult();
    // Read once for the members with a single argument. The setters test omitted and leave the
    // trackbar as it is, while GetTick and GetTickPos go on with 0.
    const bool omitted = in->IsArgDefault(0);
    const int32_t arg = omitted ? 0 : in->GetArgInt(0);
    auto answer = [&](LRESULT value) { result->SetInt(static_cast<int32_t>(value)); };
    switch (id) {
    case M_GetPos: answer(Send(TBM_GETPOS)); break;
    case M_SetPos:
        if (!omitted)
            Send(TBM_SETPOS, TRUE, arg);
        break;
    case M_GetRangeMin: answer(Send(TBM_GETRANGEMIN)); break;
    case M_GetRangeMax: answer(Send(TBM_GETRANGEMAX)); break;
    case M_SetRange: {
        int32_t min = 0, max = 0;
        OrderedPair(TBM_GETRANGEMIN, TBM_GETRANGEMAX, &min, &max);
        // Both ends travel in one value, the minimum in the low half. The masks keep a negative
        // minimum out of the high half: -10 and 10 become 0xFFF6 and 0x000A, packed as 0x000AFFF6.
        // Bits above the lower 16 are lost.
        Send(TBM_SETRANGE, TRUE, MAKELPARAM(min & 0xFFFF, max & 0xFFFF));
        break;
    }
    case M_SetTick:
        if (!omitted)
            Send(TBM_SETTIC, 0, arg);
        break;
    case M_GetTick: {
        using ControlLayout::TickSource;
        // The message knows only the ticks between the ends, counted from 0. The ends are
        // therefore answered from the range, and the others with arg - 1.
        switch (ControlLayout::TickValueSource(arg, static_cast<int32_t>(Send(TBM_GETNUMTICS)))) {
        case TickSource::RangeMin: answer(Send(TBM_GETRANGEMIN)); break;
        case TickSource::Tick: answer(Send(TBM_GETTIC, static_cast<WPARAM>(arg - 1))); break;
        case TickSource::RangeMax: answer(Send(TBM_GETRANGEMAX)); break;
        }
        break;
    }
    case M_GetTickPos: answer(TickPosition(arg)); break;
    case M_GetNumTicks: answer(Send(TBM_GETNUMTICS)); break;
    case M_ClearTick: Send(TBM_CLEARTICS, TRUE); break;
    // The trackbar ignores a selection unless it was created with ENABLESELRANGE. The ends are
    // packed as in SetRange, and an omitted one keeps its current value.
    case M_SetSelection: {
        int32_t start = 0, end = 0;
        OrderedPair(TBM_GETSELSTART, TBM_GETSELEND, &start, &end);
        Send(TBM_SETSEL, TRUE, MAKELPARAM(start & 0xFFFF, end & 0xFFFF));
        break;
    }
    case M_GetSelectionStart: answer(Send(TBM_GETSELSTART)); break;
    case M_GetSelectionEnd: answer(Send(TBM_GETSELEND)); break;
    case M_ClearSelection: Send(TBM_CLEARSEL, TRUE); break;
    // Takes effect only on a trackbar with the AUTOTICKS style, which places its ticks itself.
    case M_SetTickFrequency:
        if (!omitted)
            Send(TBM_SETTICFREQ, static_cast<WPARAM>(arg));
        break;
    case M_SetPageSize:
        if (!omitted)
            Send(TBM_SETPAGESIZE, 0, arg);
        break;
    case M_GetPageSize: answer(Send(TBM_GETPAGESIZE)); break;
    case M_SetLineSize:
        if (!omitted)
            Send(TBM_SETLINESIZE, 0, arg);
        break;
    case M_GetLineSize: answer(Send(TBM_GETLINESIZE)); break;
    case M_SetThumbLength:
        if (!omitted)
            Send(TBM_SETTHUMBLENGTH, static_cast<WPARAM>(arg));
        break;
    case M_GetThumbLength: answer(Send(TBM_GETTHUMBLENGTH)); break;
    // Keeps the handler that MessageFilter posts to; nothing is sent to the trackbar.
    case M_OnScroll: m_onScroll = in->ParseHandlerAssignment(); break;
    default: break;
    }
}

LRESULT CISlider::MessageFilter(CIWindow*, HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                bool* handled)
{
    if (message != WM_HSCROLL && message != WM_VSCROLL)
        return 0;
    // Scroll bars send the same two messages. A sender of another class gives null, and the
    // message stays unhandled for the other filters.
    auto* slider = static_cast<CISlider*>(FromControl(lParam, CLASS_Slider));
    if (!slider)
        return 0;
    // The position is asked from the trackbar, because wParam carries one only for the thumb
    // codes. The handler gets the position first and the scroll code second.
    slider->PostMerged(slider->m_onScroll, 2, static_cast<int32_t>(slider->Send(TBM_GETPOS)),
                       LOWORD(wParam));
    *handled = true;
    return 0;
}
