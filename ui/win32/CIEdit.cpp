// The Edit class: the subclassed procedure, the notification filter and the members.
#include "ui/win32/CIEdit.h"

#include "core/AppContainer.h"
#include "core/FileHandle.h"
#include "core/HostPlatform.h"
#include "core/InputStream.h"
#include "core/NumberText.h"
#include "core/StreamStatus.h"
#include "core/FileInputStream.h"
#include "ui/win32/ControlTables.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

#define EDIT_MEMBERS(X)                                                                         \
    X(Copy) X(Cut) X(Paste) X(Undo) X(SetModified) X(IsModified) X(ClearUndoBuffer) X(CanUndo)  \
    X(SetMaxSize) X(GetMaxSize) X(SetSelection) X(GetStartSelection) X(GetEndSelection)        \
    X(GetSelection) X(DeleteSelection) X(ReplaceSelection) X(InsertText)                       \
    X(GetFirstVisibleLine) X(GetLineCount) X(GetLineLength) X(GetLineContent)                  \
    X(GetLineIndexFromCharIndex) X(GetCharIndexFromLineIndex) X(Scroll) X(ScrollDownOneLine)   \
    X(ScrollUpOneLine) X(ScrollDownOnePage) X(ScrollUpOnePage) X(SetReadOnly) X(SetTabStops)   \
    X(GetInt) X(GetFloat) X(LoadText) X(SaveText) X(OnTextChanged) X(OnSetFocus)               \
    X(OnKillFocus) X(OnMaxTextReached) X(OnHorizontalScroll) X(OnVerticalScroll)               \
    X(OnMouseDown) X(OnMouseUp) X(OnDblClick)
// The low digits of the 0xAAD0 constants are positions in kEditMasks: PASSWORD, 0xAAD00004, stands
// for entry 4, which is 0x20. LEFTBUTTON and INSERT_CANUNDO share the value 0x89AF0001; the mouse
// events pass it as a button, InsertText reads it as a flag.
#define EDIT_CONSTANTS(C)                                                                       \
    C(MULTILINE, 0xAAD00000) C(HAUTOSCROLL, 0xAAD00001) C(VAUTOSCROLL, 0xAAD00002)              \
    C(READONLY, 0xAAD00003) C(PASSWORD, 0xAAD00004) C(UPPERCASE, 0xAAD00005)                    \
    C(LOWERCASE, 0xAAD00006) C(NOHIDESEL, 0xAAD00007) C(ALIGNCENTER, 0xAAD00008)                \
    C(ALIGNLEFT, 0xAAD00009) C(ALIGNRIGHT, 0xAAD0000A) C(LEFTBUTTON, 0x89AF0001)                \
    C(MIDDLEBUTTON, 0x89AF0002) C(RIGHTBUTTON, 0x89AF0003) C(INSERT_CANUNDO, 0x89AF0001)
CONTROL_TABLES(CLASS_Edit, "Edit", EDIT_MEMBERS, EDIT_CONSTANTS);

// In the order of the class constants.
const uint32_t kEditMasks[] = {0x4, 0x80, 0x40, 0x800, 0x20, 0x8, 0x10, 0x100, 0x1, 0x0, 0x2,
                               WindowAttribute::kTableEnd};

// The high word a flag argument of InsertText must carry.
constexpr uint32_t kFlagFamily = 0x89AF0000;
constexpr uint32_t kInsertCanUndo = 0x89AF0001;
// The button argument of the mouse events, by message from WM_LBUTTONDOWN on.
constexpr uint32_t kButtons[] = {0x89AF0001, 0x89AF0001, 0x89AF0001, 0x89AF0003, 0x89AF0003,
                                 0x89AF0003, 0x89AF0002, 0x89AF0002, 0x89AF0002};

int32_t OrDefault(CInterpretor* in, int i, int32_t fallback)
{
    return in->IsArgDefault(i) ? fallback : in->GetArgInt(i);
}

} // namespace

void RegisterEditClass() { REGISTER_CONTROL_TABLES(CLASS_Edit, CIEdit); }

CIEdit::CIEdit(CInterpretor* interpretor) : CIControl(interpretor, CLASS_Edit, MessageFilter)
{
    SetDefaults(10, 10, 100, 30, WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER, 0);
    AddAttributeTable(kEditMasks, WindowAttribute::kClassFamily);
}

void CIEdit::OnConstructed()
{
    // The window is made first and subclassed after, so messages sent during creation still go to
    // the system's procedure. The procedure that SetWindowLongPtrA returns is kept, because
    // EditProc hands the messages on to it.
    CreateControl("EDIT");
    if (m_window)
        m_previousProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));
}

void CIEdit::Destroy(int flag)
{
    // The system's procedure goes back in before the pointer is cleared and the base class runs.
    // EditProc answers 0 to everything once m_previousProc is null, so a window left with it would
    // no longer process its messages.
    if (m_previousProc && m_window)
        SetWindowLongPtrA(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previousProc));
    m_previousProc = nullptr;
    CIControl::Destroy(flag);
}

bool CIEdit::WantsTabKey() { return (m_settings.Style() & ES_MULTILINE) && !IsFocusable(); }

// Expects a message from WM_LBUTTONDOWN to WM_MBUTTONDBLCLK; anything else would index outside
// kButtons. The messages come in threes (down, up, double click) for left, right and middle.
// WM_RBUTTONUP is 4 past WM_LBUTTONDOWN: 4 % 3 is 1, which picks m_onMouseUp, and kButtons[4] is
// RIGHTBUTTON.
void CIEdit::PostMouse(UINT message, LPARAM lParam)
{
    const int kind = static_cast<int>(message - WM_LBUTTONDOWN) % 3;
    const uint32_t function = kind == 0 ? m_onMouseDown : kind == 1 ? m_onMouseUp : m_onDblClick;
    if (!function)
        return;
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue self(static_cast<CIBaseClassImpl*>(this));
    // The coordinates are signed 16-bit values, and they can be negative while the mouse is
    // captured. The cast through int16_t turns a low word of 0xFFFB into -5 instead of 65531.
    CValue x(in, static_cast<int32_t>(static_cast<int16_t>(LOWORD(lParam))));
    CValue y(in, static_cast<int32_t>(static_cast<int16_t>(HIWORD(lParam))));
    CValue button(in, static_cast<int32_t>(kButtons[message - WM_LBUTTONDOWN]));
    in->PostEvent(function, &self, &x, &y, &button);
}

LRESULT CALLBACK CIEdit::EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* edit = static_cast<CIEdit*>(FromControl(reinterpret_cast<LPARAM>(hwnd), CLASS_Edit));
    if (!edit || !edit->m_previousProc)
        return 0;
    if (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK) {
        // An exception must not unwind through the system code that called this procedure, so it
        // is held here. The message is then not passed on to the control.
        try {
            edit->PostMouse(message, lParam);
        } catch (...) {
            // Thrown again once the dispatch is back in the pump.
            HoldCallbackException();
            return 0;
        }
    }
    return CallWindowProcA(edit->m_previousProc, hwnd, message, wParam, lParam);
}

LRESULT CIEdit::MessageFilter(CIWindow*, HWND, UINT message, WPARAM wParam, LPARAM lParam,
                              bool* handled)
{
    // lParam holds the control's window handle for the colour messages and for WM_COMMAND alike,
    // so one lookup serves both. If it finds no Edit, handled stays as it was.
    auto* edit = static_cast<CIEdit*>(FromControl(lParam, CLASS_Edit));
    if (!edit)
        return 0;
    // A read-only or disabled edit control asks for its colours with WM_CTLCOLORSTATIC, so both
    // messages are needed.
    if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC) {
        *handled = true;
        return edit->ColorDeviceContext(reinterpret_cast<HDC>(wParam));
    }
    if (message != WM_COMMAND)
        return 0;
    uint32_t function;
    switch (HIWORD(wParam)) {
    case EN_CHANGE: function = edit->m_onTextChanged; break;
    case EN_SETFOCUS: function = edit->m_onSetFocus; break;
    case EN_KILLFOCUS: function = edit->m_onKillFocus; break;
    case EN_MAXTEXT: function = edit->m_onMaxTextReached; break;
    case EN_HSCROLL: function = edit->m_onHorizontalScroll; break;
    case EN_VSCROLL: function = edit->m_onVerticalScroll; break;
    default: return 0;
    }
    // The notification counts as handled even if the script has set no handler and function is 0.
    edit->PostMerged(function);
    *handled = true;
    return 0;
}

// Most members are a single message to the control. Send answers 0 without a window, so the
// members that return its answer then give 0.
void CIEdit::ExecuteOwn(uint32_t id)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue* result = in->GetResult();
    switch (id) {
    case M_Copy: Send(WM_COPY); break;
    case M_Cut: Send(WM_CUT); break;
    case M_Paste: Send(WM_PASTE); break;
    case M_Undo: Send(WM_UNDO); break;
    case M_SetModified: Send(EM_SETMODIFY, static_cast<WPARAM>(OrDefault(in, 0, 1))); break;
    case M_IsModified: result->SetInt(Send(EM_GETMODIFY) ? 1 : 0); break;
    case M_ClearUndoBuffer: Send(EM_EMPTYUNDOBUFFER); break;
    case M_CanUndo: result->SetInt(Send(EM_CANUNDO) ? 1 : 0); break;
    case M_SetMaxSize: Send(EM_LIMITTEXT, static_cast<WPARAM>(OrDefault(in, 0, -1))); break;
    case M_GetMaxSize: result->SetInt(static_cast<int32_t>(Send(EM_GETLIMITTEXT))); break;
    // The omitted ends become -1, which EM_SETSEL treats specially: a start of -1 removes the
    // selection, and an end of -1 reaches to the end of the text. SetSelection(0) thus selects
    // everything, and SetSelection() selects nothing.
    case M_SetSelection:
        Send(EM_SETSEL, static_cast<WPARAM>(OrDefault(in, 0, -1)),
             static_cast<LPARAM>(OrDefault(in, 1, -1)));
        break;
    case M_GetStartSelection:
    case M_GetEndSelection: {
        // The positions are fetched through pointers because the return value of EM_GETSEL has
        // only 16 bits for each. Without a window both stay 0.
        DWORD start = 0, end = 0;
        Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        result->SetInt(static_cast<int32_t>(id == M_GetStartSelection ? start : end));
        break;
    }
    case M_GetSelection: GetSelection(); break;
    case M_DeleteSelection: Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("")); break;
    // The two arguments are told apart by type, not by place: a text is the replacement, anything
    // else says whether the change can be undone. ("abc", 0) and (0, "abc") do the same. With
    // nothing given, the selection is replaced by the empty text and can be restored by an undo.
    case M_ReplaceSelection: {
        const char* text = "";
        int32_t canUndo = 1;
        for (int i = 0; i < 2 && i < in->GetArgCount(); ++i) {
            if (in->IsArgDefault(i))
                continue;
            if (in->GetArg(i)->GetType() == CValue::Text)
                text = in->GetArgString(i);
            else
                canUndo = in->GetArgInt(i) != 0;
        }
        Send(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
        break;
    }
    case M_InsertText: InsertText(); break;
    case M_GetFirstVisibleLine:
        result->SetInt(static_cast<int32_t>(Send(EM_GETFIRSTVISIBLELINE)));
        break;
    case M_GetLineCount: result->SetInt(static_cast<int32_t>(Send(EM_GETLINECOUNT))); break;
    case M_GetLineLength: {
        // EM_LINELENGTH takes a character index and not a line number, so the line is first turned
        // into the index of its first character.
        const LRESULT index = Send(EM_LINEINDEX, static_cast<WPARAM>(OrDefault(in, 0, 0)));
        result->SetInt(static_cast<int32_t>(Send(EM_LINELENGTH, static_cast<WPARAM>(index))));
        break;
    }
    case M_GetLineContent: GetLineContent(); break;
    case M_GetLineIndexFromCharIndex:
        result->SetInt(static_cast<int32_t>(
            Send(EM_LINEFROMCHAR, static_cast<WPARAM>(OrDefault(in, 0, 0)))));
        break;
    case M_GetCharIndexFromLineIndex:
        result->SetInt(
            static_cast<int32_t>(Send(EM_LINEINDEX, static_cast<WPARAM>(OrDefault(in, 0, 0)))));
        break;
    case M_Scroll:
        // The first argument scrolls horizontally by characters, the second vertically by lines.
        Send(EM_LINESCROLL, static_cast<WPARAM>(OrDefault(in, 0, 0)),
             static_cast<LPARAM>(OrDefault(in, 1, 0)));
        break;
    case M_ScrollDownOneLine: Send(EM_SCROLL, SB_LINEDOWN); break;
    case M_ScrollUpOneLine: Send(EM_SCROLL, SB_LINEUP); break;
    case M_ScrollDownOnePage: Send(EM_SCROLL, SB_PAGEDOWN); break;
    case M_ScrollUpOnePage: Send(EM_SCROLL, SB_PAGEUP); break;
    case M_SetReadOnly: Send(EM_SETREADONLY, OrDefault(in, 0, 1) != 0 ? TRUE : FALSE); break;
    case M_SetTabStops: SetTabStops(); break;
    case M_GetInt: ReadNumber(false); break;
    case M_GetFloat: ReadNumber(true); break;
    case M_LoadText: result->SetInt(LoadText()); break;
    case M_SaveText: result->SetInt(SaveText()); break;
    // The handler members only store the function. MessageFilter reads the notification handlers
    // and PostMouse the three mouse handlers, so a new assignment counts from the next message on.
    case M_OnTextChanged: m_onTextChanged = in->ParseHandlerAssignment(); break;
    case M_OnSetFocus: m_onSetFocus = in->ParseHandlerAssignment(); break;
    case M_OnKillFocus: m_onKillFocus = in->ParseHandlerAssignment(); break;
    case M_OnMaxTextReached: m_onMaxTextReached = in->ParseHandlerAssignment(); break;
    case M_OnHorizontalScroll: m_onHorizontalScroll = in->ParseHandlerAssignment(); break;
    case M_OnVerticalScroll: m_onVerticalScroll = in->ParseHandlerAssignment(); break;
    case M_OnMouseDown: m_onMouseDown = in->ParseHandlerAssignment(); break;
    case M_OnMouseUp: m_onMouseUp = in->ParseHandlerAssignment(); break;
    case M_OnDblClick: m_onDblClick = in->ParseHandlerAssignment(); break;
    default: break;
    }
}

// Accepts a text and flags in any order. A second text, or a number without the high word 0x89AF,
// is error 14.
void CIEdit::InsertText()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    const char* text = nullptr;
    uint32_t flags = 0;
    for (int i = 0; i < in->GetArgCount(); ++i) {
        const CValue* arg = in->GetArg(i);
        if (arg->GetType() == CValue::Text) {
            if (text)
                in->RaiseError(14);
            text = arg->GetString();
        } else if (!arg->IsDefault()) {
            const uint32_t flag = static_cast<uint32_t>(arg->GetInt());
            if ((flag & 0xFFFF0000u) != kFlagFamily)
                in->RaiseError(14);
            flags |= flag;
        }
    }
    // Without a flag the insertion can be undone. To switch that off, a script passes a value of
    // the family with bit 0 clear: 0x89AF0002 & 0x89AF0001 is 0x89AF0000, which differs from
    // kInsertCanUndo, so EM_REPLACESEL gets FALSE.
    if (!flags)
        flags = kInsertCanUndo;
    // EM_REPLACESEL overwrites whatever is selected. The selection is therefore dropped first,
    // with a start of -1, so that the text is added and the selected characters stay.
    DWORD start = 0, end = 0;
    Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    Send(EM_SETSEL, static_cast<WPARAM>(-1), static_cast<LPARAM>(start));
    Send(EM_REPLACESEL, (flags & kInsertCanUndo) == kInsertCanUndo ? TRUE : FALSE,
         reinterpret_cast<LPARAM>(text ? text : ""));
}

// The control has no message that returns the selected text, so the whole text is read and the
// part between the two positions cut out. In "Hello world" a selection from 6 to 11 gives "world".
// An empty selection or a missing window gives the empty text.
void CIEdit::GetSelection()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue* result = in->GetResult();
    DWORD start = 0, end = 0;
    Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (!m_window || end <= start) {
        result->SetString("");
        return;
    }
    const int length = GetWindowTextLengthA(m_window);
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(m_window, text.data(), length + 1);
    // Both ends are held to the length of the text that was read, so that from <= stop <= length
    // and the copy stays inside the vector. With a length of 10, an end of 12 becomes 10.
    const DWORD stop = std::min<DWORD>(end, static_cast<DWORD>(length));
    const DWORD from = std::min<DWORD>(start, stop);
    char* selected = nullptr;
    // The result is built in a buffer from the interpreter, because the vector is gone when this
    // method returns.
    in->AllocTempBuffer(stop - from + 1, reinterpret_cast<void**>(&selected));
    std::memcpy(selected, text.data() + from, stop - from);
    selected[stop - from] = '\0';
    result->SetString(selected);
}

void CIEdit::GetLineContent()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue* result = in->GetResult();
    if (!m_window) {
        result->SetString("");
        return;
    }
    const WPARAM line = static_cast<WPARAM>(OrDefault(in, 0, 0));
    const LRESULT length = Send(EM_LINELENGTH, static_cast<WPARAM>(Send(EM_LINEINDEX, line)));
    // EM_GETLINE reads its capacity from the first 16-bit word of the buffer and writes no
    // terminator. The 3 extra bytes leave room for that word even if the line is empty, and one
    // byte for the zero. A line of 5 characters gets 8 bytes and a capacity of 7; the capacity
    // cannot exceed 65535, so a longer line is cut.
    const size_t size = static_cast<size_t>(length > 0 ? length : 0) + 3;
    char* buffer = nullptr;
    in->AllocTempBuffer(size, reinterpret_cast<void**>(&buffer));
    const uint16_t capacity = static_cast<uint16_t>(std::min<size_t>(size - 1, 0xFFFF));
    std::memcpy(buffer, &capacity, sizeof capacity);
    // Ended at what EM_GETLINE copied: a line past the last copies nothing.
    const LRESULT copied = Send(EM_GETLINE, line, reinterpret_cast<LPARAM>(buffer));
    buffer[copied > 0 ? std::min<size_t>(static_cast<size_t>(copied), size - 1) : 0] = '\0';
    result->SetString(buffer);
}

void CIEdit::SetTabStops()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    const int count = in->GetArgCount();
    if (count == 0)
        in->RaiseError(21);
    // The average character width of the system font serves as the unit if there is no window or
    // WM_GETFONT returns null, which means that the control uses the system font. Otherwise the
    // width comes from the control's own font.
    int32_t unit = LOWORD(GetDialogBaseUnits());
    if (m_window) {
        if (auto font = reinterpret_cast<HFONT>(Send(WM_GETFONT))) {
            HDC dc = GetDC(m_window);
            HGDIOBJ old = SelectObject(dc, font);
            TEXTMETRICA metrics = {};
            GetTextMetricsA(dc, &metrics);
            // The old font must be selected again before the device context is released.
            SelectObject(dc, old);
            ReleaseDC(m_window, dc);
            unit = metrics.tmAveCharWidth;
        }
    }
    std::vector<INT> stops;
    stops.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        int32_t units = 0;
        if (in->IsArgDefault(i))
            continue;
        // One value that cannot be converted ends the call before anything is sent, so the present
        // tab stops remain. Omitted arguments are merely skipped.
        if (!ControlLayout::EditTabStop(in->GetArgInt(i), unit, &units))
            return;
        stops.push_back(units);
    }
    // If every argument was omitted, the count is 0, and the control goes back to its default tab
    // stops.
    Send(EM_SETTABSTOPS, stops.size(), reinterpret_cast<LPARAM>(stops.data()));
}

void CIEdit::ReadNumber(bool asDouble)
{
    // At most 61 characters and the terminator fit, so a longer text is cut before conversion.
    // Without a window the empty text is converted.
    char text[62] = {};
    if (m_window)
        GetWindowTextA(m_window, text, sizeof text);
    CValue* result = CIBaseClassImpl::m_interpretor->GetResult();
    if (asDouble)
        result->SetDouble(TextToDouble(text));
    else
        result->SetInt(TextToInt(text));
}

int32_t CIEdit::LoadText()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    if (in->IsArgDefault(0) || !m_window)
        return 0;
    const char* name = in->GetArgString(0);
    std::unique_ptr<InputStream> stream;
    // With a container the name is looked up through it alone; a file is opened directly only if
    // there is no container.
    if (AppContainerReader* container = in->GetContainer()) {
        stream = container->OpenStream(name, false, true);
    } else {
        auto file = std::make_unique<FileInputStream>();
        if (file->Open(name) == StreamOk)
            stream = std::move(file);
    }
    if (!stream)
        return 0;
    const uint32_t size = stream->GetSize();
    // An empty stream counts as a failure and leaves the control's text alone. 0xFFFFFFFF must be
    // refused as well, since size + 1 would wrap to 0 below.
    if (size == 0 || size == 0xFFFFFFFFu)
        return 0;
    // The buffer starts out zeroed. If the stream ends early, which is accepted below, the text
    // simply ends where the data did. A failed allocation answers 0 instead of throwing.
    std::unique_ptr<char[]> text(new (std::nothrow) char[size + 1]());
    if (!text)
        return 0;
    const uint32_t status = stream->ReadBlock(text.get(), size);
    if (status != StreamOk && status != StreamEndOfData)
        return 0;
    text[size] = '\0';
    SetWindowTextA(m_window, text.get());
    return 1;
}

int32_t CIEdit::SaveText()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    if (in->IsArgDefault(0))
        return 0;
    const FileHandle file = CreateFileForWrite(in->GetArgString(0));
    if (file == kNoFile)
        return 0;
    int32_t answer = 1;
    // With an empty text or no window nothing is written, and the answer is still 1, because the
    // file could be created.
    const int length = m_window ? GetWindowTextLengthA(m_window) : 0;
    if (length > 0) {
        std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
        GetWindowTextA(m_window, text.data(), length + 1);
        // Writes length bytes, without the terminator. A failed write turns the answer to 0 but
        // still goes on to CloseFile.
        answer = WriteExact(file, text.data(), static_cast<uint32_t>(length)) == StreamOk;
    }
    CloseFile(file);
    return answer;
}
