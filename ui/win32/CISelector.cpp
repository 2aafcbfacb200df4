// The Selector class: each member fills the platform's dialog structure, runs the dialog on the
// script thread and stores what was confirmed.
#include "ui/win32/CISelector.h"

#include "core/ClassTables.h"
#include "core/RefString.h"
#include "ui/CIFont.h"
#include "ui/CISurface.h"
#include "ui/SurfacePlatform.h"
#include "ui/win32/FolderBrowser.h"

#include <commdlg.h>

#include <cstring>
#include <string>

// The GDI macro, not the value's member.
#undef GetObject

namespace {

// Execute has one case for each of these names. The getters only read what the last confirmed
// dialog stored, so they can be called in any order and repeatedly.
#define SELECTOR_MEMBERS(X)                                                                     \
    X(ChooseColorDialog) X(GetChosenColor) X(OpenFileDialog) X(SaveFileDialog) X(GetOneFile)    \
    X(GetFiles) X(HasManyFiles) X(ChooseFontDialog) X(GetSelectedFont) X(GetSelectedFontColor)  \
    X(PrintDialog) X(PrintSetupDialog) X(GetFromPage) X(GetToPage) X(GetCopyCount)              \
    X(GetFontList) X(GetNFonts) X(ChooseDirectory)
// These are the platform's own OFN_ and PD_ bits, passed on unchanged by FlagArgs. A value has
// meaning only for its dialog: 4 is HIDEREADONLY for files and NOSELECTION for printing.
#define SELECTOR_CONSTANTS(C)                                                                   \
    C(ALLOWMULTISELECT, 0x200) C(CREATEPROMPT, 0x2000) C(FILEMUSTEXIST, 0x1000)                 \
    C(HIDEREADONLY, 4) C(NOCHANGEDIR, 8) C(NODEREFERENCELINKS, 0x100000)                        \
    C(NONETWORKBUTTON, 0x20000) C(OVERWRITEPROMPT, 2) C(PATHMUSTEXIST, 0x800) C(ALLPAGES, 0)    \
    C(SELECTION, 1) C(PAGENUMS, 2) C(NOSELECTION, 4) C(NOPAGENUMS, 8) C(PRINTTOFILE, 0x20)      \
    C(NOWARNING, 0x80) C(DISABLEPRINTTOFILE, 0x80000) C(HIDEPRINTTOFILE, 0x100000)

CLASS_TABLES(CLASS_Selector, "Selector", SELECTOR_MEMBERS, SELECTOR_CONSTANTS);

constexpr uint32_t kChooseDirectoryTitle = 43470;
constexpr uint32_t kAllFilesName = 43471;
// The platform documents OFN_ENABLEHOOK without a hook procedure as an error: the explorer
// style alone.
constexpr DWORD kFileDialogFlags = OFN_EXPLORER;

// The count is tested first, so IsArgDefault is asked only about an argument that was passed.
bool Given(CInterpretor* in, int i) { return i < in->GetArgCount() && !in->IsArgDefault(i); }
int32_t IntArg(CInterpretor* in, int i, int32_t fallback)
{
    return Given(in, i) ? in->GetArgInt(i) : fallback;
}
// A text argument given and not empty, copied; empty otherwise.
std::string TextArg(CInterpretor* in, int i)
{
    return Given(in, i) ? std::string(in->GetArgString(i)) : std::string();
}
// The pointer is valid only while text lives and is unchanged. FileDialog therefore keeps its
// strings in named locals until the dialog has returned.
const char* OrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// The OR of every given argument from first on.
DWORD FlagArgs(CInterpretor* in, int first)
{
    // Flags may be given as separate arguments: 0x1000 and 0x800 give 0x1800. Omitted ones are
    // skipped, and none at all gives 0.
    DWORD flags = 0;
    for (int i = first; i < in->GetArgCount(); ++i)
        if (!in->IsArgDefault(i))
            flags |= static_cast<DWORD>(in->GetArgInt(i));
    return flags;
}

// Called by the platform for each font found. The data value is the address of FontList's vector,
// and a result other than 0 continues the enumeration.
int CALLBACK EnumFontNameCallback(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM data)
{
    auto* list = reinterpret_cast<std::vector<std::string>*>(data);
    list->emplace_back(font->lfFaceName);
    return 1;
}

} // namespace

void RegisterSelectorClass() { REGISTER_CLASS_TABLES(CLASS_Selector, CISelector); }

CISelector::CISelector(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Selector), true),
      m_font(interpretor)
{
}

// The printer context and the counted Font reference are given up before the base class ends the
// object.
void CISelector::Destroy(int flag)
{
    ReleasePrinterDC();
    m_font.SetInt(0);
    CIBaseClassImpl::Destroy(flag);
}

// Can be called repeatedly: the cleared pointer keeps the same context from being deleted twice.
void CISelector::ReleasePrinterDC()
{
    if (m_printerDC)
        DeleteDC(m_printerDC);
    m_printerDC = nullptr;
    m_print = false;
}

// Takes ownership of dc. The output name is copied, so the caller's text need not outlive the
// call. An empty name still counts as printing to a file; only null means that it does not.
void CISelector::TakePrinterDC(HDC dc, const char* output)
{
    ReleasePrinterDC();
    m_print = true;
    m_printerDC = dc;
    m_printToFile = output != nullptr;
    m_outputName = output ? output : "";
}

// Lets scripts leave out the owner. With a Window first, *first is 1 and the dialog's own
// arguments start there. With ChooseColorDialog(0xFF0000) it is 0, so the number is read as the
// colour.
HWND CISelector::DialogOwner(bool omittedIsWindow, int* first)
{
    CInterpretor* in = m_interpretor;
    CIBaseClassImpl* window = nullptr;
    *first = 0;
    if (in->GetArgCount() > 0) {
        const CValue* arg = in->GetArg(0);
        if (arg->IsObjectOfClass(CLASS_Window)) {
            // An omitted first argument takes the owner's place only for the file dialogs. For the
            // others it is the omitted first argument of the dialog itself.
            window = arg->GetObject();
            *first = 1;
        } else if (omittedIsWindow && arg->IsDefault()) {
            *first = 1;
        }
    }
    HWND handle = window ? static_cast<HWND>(SurfacePlatform::HandleOfWindow(window)) : nullptr;
    // Also used when the given Window has no handle; its argument still counts as taken. If there
    // is no current window either, the dialog opens without an owner.
    if (!handle && in->m_currentWindow)
        handle = static_cast<HWND>(SurfacePlatform::HandleOfWindow(in->m_currentWindow));
    return handle;
}

int CISelector::ChooseColorDialog()
{
    CInterpretor* in = m_interpretor;
    int first = 0;
    CHOOSECOLORA choose = {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = DialogOwner(false, &first);
    // Scripts write red in the high byte and the platform keeps it in the low one, so 0xFF8000
    // becomes 0x0080FF. CC_RGBINIT makes the dialog start from this colour.
    choose.rgbResult = SwapRedBlue(static_cast<uint32_t>(IntArg(in, first, 0))) & 0xFFFFFF;
    // The dialog reads and writes this array. As a member it keeps the user's custom colours from
    // one call to the next.
    choose.lpCustColors = m_customColors;
    choose.Flags = CC_RGBINIT;
    // Cancelling and failing both answer 0 and keep the colour chosen earlier.
    if (!ChooseColorA(&choose))
        return 0;
    m_chosenColor = choose.rgbResult;
    m_colorChosen = true;
    return 1;
}

// After the optional owner come title, filter, filter index, name, directory and default
// extension, then any number of flags. The same structure serves opening and saving.
int CISelector::FileDialog(bool save)
{
    CInterpretor* in = m_interpretor;
    int first = 0;
    HWND owner = DialogOwner(true, &first);
    const std::string title = TextArg(in, first);
    const std::string filter = SelectorChoices::FilterList(
        Given(in, first + 1) ? in->GetArgString(first + 1) : nullptr,
        RefString::FromResource(kAllFilesName).c_str());
    const int32_t filterIndex = IntArg(in, first + 2, 0);
    const std::string name = TextArg(in, first + 3);
    const std::string directory = TextArg(in, first + 4);
    const std::string extension = TextArg(in, first + 5);
    const DWORD flags = kFileDialogFlags | FlagArgs(in, first + 6);

    // The dialog works directly in m_files, which also holds the last choice for the getters. The
    // whole buffer is saved, since a multiple choice holds several texts separated by zero bytes
    // and a string copy would stop at the first.
    std::memcpy(m_filesBefore, m_files, sizeof m_files);
    // A name too long for the buffer is left out: the dialog starts without one.
    SelectorChoices::PutInitialName(m_files, sizeof m_files, OrNull(name));
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(filterIndex);
    dialog.lpstrFile = m_files;
    dialog.nMaxFile = sizeof m_files;
    dialog.lpstrInitialDir = OrNull(directory);
    dialog.lpstrTitle = OrNull(title);
    dialog.Flags = flags;
    dialog.lpstrDefExt = OrNull(extension);
    const BOOL done = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
    // Cancelling and failing look the same here. Both restore the earlier choice, so GetOneFile
    // and GetFiles answer as they did before the call.
    if (!done) {
        std::memcpy(m_files, m_filesBefore, sizeof m_files);
        return 0;
    }
    m_fileChosen = true;
    return 1;
}

int CISelector::ChooseFontDialog()
{
    CInterpretor* in = m_interpretor;
    int first = 0;
    HWND owner = DialogOwner(false, &first);
    LogFont start;
    COLORREF colour = 0;
    // There are two argument forms. A Font object is followed by the colour; otherwise six values
    // describe the font and the colour is the seventh.
    if (Given(in, first) && in->GetArg(first)->IsObjectOfClass(CLASS_Font)) {
        start = static_cast<CIFont*>(in->GetArg(first)->GetObject())->GetLogFont();
        colour = static_cast<uint32_t>(IntArg(in, first + 1, 0));
    } else {
        start = SelectorChoices::FontFromArguments(
            Given(in, first) ? in->GetArgString(first) : nullptr, IntArg(in, first + 1, 400),
            IntArg(in, first + 2, 16), IntArg(in, first + 3, 0), IntArg(in, first + 4, 0),
            IntArg(in, first + 5, 0));
        colour = static_cast<uint32_t>(IntArg(in, first + 6, 0));
    }
    LOGFONTA logFont;
    // The two structures are copied byte for byte, so their sizes must agree. The copy back into
    // m_logFont below relies on this too.
    static_assert(sizeof logFont == sizeof start);
    std::memcpy(&logFont, &start, sizeof logFont);
    CHOOSEFONTA choose = {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = owner;
    choose.lpLogFont = &logFont;
    // CF_INITTOLOGFONTSTRUCT makes the dialog start from logFont, and CF_EFFECTS offers the colour
    // choice and uses rgbColors.
    choose.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
    choose.rgbColors = SwapRedBlue(colour) & 0xFFFFFF;
    if (!ChooseFontA(&choose))
        return 0;
    m_fontColor = choose.rgbColors;
    std::memcpy(static_cast<void*>(&m_logFont), &logFont, sizeof logFont);
    // Drops the Font made from the previous choice. Without this SelectedFont would go on
    // returning it in place of the new one.
    m_font.SetInt(0);
    m_fontChosen = true;
    return 1;
}

int CISelector::PrintDialog(bool setup)
{
    CInterpretor* in = m_interpretor;
    int first = 0;
    HWND owner = DialogOwner(false, &first);
    const SelectorChoices::PageRange pages = SelectorChoices::ComputePages(
        IntArg(in, first, 0), IntArg(in, first + 1, 0), IntArg(in, first + 2, 0),
        IntArg(in, first + 3, 0), IntArg(in, first + 4, 0));
    PRINTDLGA print = {};
    print.lStructSize = sizeof print;
    print.hwndOwner = owner;
    // Only the print dialog asks for a device context. Print setup changes neither the stored page
    // range and copies nor the printer held for printing.
    print.Flags = FlagArgs(in, first + 5) | (setup ? PD_PRINTSETUP : PD_RETURNDC);
    print.nFromPage = pages.from;
    print.nToPage = pages.to;
    print.nMinPage = pages.minPage;
    print.nMaxPage = pages.maxPage;
    print.nCopies = pages.copies;
    // The old context goes before the dialog opens, so a cancelled PrintDialog leaves no chosen
    // printer.
    if (!setup)
        ReleasePrinterDC();
    const BOOL done = PrintDlgA(&print);
    if (done && !setup) {
        // The from and to fields count only when the user chose a page range. With limits 1 to 20,
        // choosing pages 3 to 5 stores 3 and 5; without a range 1 and 20 are stored.
        const bool byPages = (print.Flags & PD_PAGENUMS) != 0;
        m_fromPage = byPages ? print.nFromPage : print.nMinPage;
        m_toPage = byPages ? print.nToPage : print.nMaxPage;
        m_copies = print.nCopies;
        bool toFile = false;
        std::string output;
        if ((print.Flags & PD_PRINTTOFILE) && print.hDevNames) {
            // hDevNames is a memory handle and must be locked to be read. The output name lies at
            // an offset from the start of the block, and both the offset and the text length are
            // kept within the block's size.
            if (auto* names = static_cast<const DEVNAMES*>(GlobalLock(print.hDevNames))) {
                const char* base = reinterpret_cast<const char*>(names);
                const size_t size = GlobalSize(print.hDevNames);
                if (names->wOutputOffset < size)
                    output.assign(base + names->wOutputOffset,
                                  strnlen(base + names->wOutputOffset, size - names->wOutputOffset));
                toFile = true;
                GlobalUnlock(print.hDevNames);
            }
        }
        // Ownership of the context passes to this object, which deletes it at the next
        // PrintDialog, on release or in Destroy.
        TakePrinterDC(print.hDC, toFile ? output.c_str() : nullptr);
    } else if (done && print.hDC) {
        DeleteDC(print.hDC);
    }
    // The blocks the dialog handed back are read: free them.
    if (print.hDevMode)
        GlobalFree(print.hDevMode);
    if (print.hDevNames)
        GlobalFree(print.hDevNames);
    return done ? 1 : 0;
}

void CISelector::SelectedFont()
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    // Before any font is confirmed the answer is the interpretor's default font, made on first
    // need and then shared.
    if (!m_fontChosen) {
        if (!in->GetDefaultFont())
            in->SetDefaultFont(CIFont::MakeDefaultFont(in));
        result->SetObject(in->GetDefaultFont());
        return;
    }
    // Made once; again only when the script deleted it, which clears the value.
    if (m_font.GetType() != CValue::Object) {
        auto* font = new CIFont(in);
        font->SetLogFont(m_logFont);
        m_font.SetObject(font);
    }
    result->SetObject(m_font.GetObject());
}

// The type of the result varies: the number 1 before any file dialog was confirmed, a string for
// one file, an array for several.
void CISelector::Files()
{
    CValue* result = m_interpretor->GetResult();
    if (!m_fileChosen) {
        result->SetInt(1);
        return;
    }
    const std::vector<std::string> files = SelectorChoices::ChosenFiles(m_files, sizeof m_files);
    if (!SelectorChoices::HasManyFiles(m_files, sizeof m_files)) {
        result->SetString(files.empty() ? "" : files[0].c_str());
        return;
    }
    result->MakeArray();
    int32_t i = 0;
    for (const std::string& path : files)
        result->SetArrayString(i++, path.c_str());
    // An empty string ends the array, so a script can loop without knowing the count. Two files
    // fill places 0 and 1, and place 2 is the end mark.
    result->SetArrayString(i, "");
}

// Both members enumerate the fonts anew. With store the names go to an array from 0, so 3 fonts
// fill places 0 to 2 with no end mark; otherwise only their number is returned.
void CISelector::FontList(bool store)
{
    std::vector<std::string> names;
    LOGFONTA wanted = {};
    wanted.lfCharSet = ANSI_CHARSET;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExA(screen, &wanted, EnumFontNameCallback, reinterpret_cast<LPARAM>(&names), 0);
    ReleaseDC(nullptr, screen);
    CValue* result = m_interpretor->GetResult();
    if (!store) {
        result->SetInt(static_cast<int32_t>(names.size()));
        return;
    }
    result->MakeArray();
    for (size_t i = 0; i < names.size(); ++i)
        result->SetArrayString(static_cast<int32_t>(i), names[i].c_str());
}

void CISelector::ChooseDirectory()
{
    CInterpretor* in = m_interpretor;
    std::string start = TextArg(in, 0);
    // An omitted and an empty start both mean the current directory.
    if (start.empty()) {
        char current[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof current, current);
        start = current;
    }
    std::string title = TextArg(in, 1);
    if (title.empty())
        title = RefString::FromResource(kChooseDirectoryTitle).c_str();
    // This member takes no owner argument: its first two are the start directory and the title.
    // The owner is the current window, if there is one.
    HWND owner = in->m_currentWindow
                     ? static_cast<HWND>(SurfacePlatform::HandleOfWindow(in->m_currentWindow))
                     : nullptr;
    cFolderBrowser browser(start.c_str());
    in->GetResult()->SetString(browser.Browse(owner, title.c_str()) ? browser.Path() : "");
}

void CISelector::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    switch (memberId) {
    case M_ChooseColorDialog: result->SetInt(ChooseColorDialog()); break;
    // Turns the colour back to the script's order with the top byte clear. It is 0 until a colour
    // is confirmed.
    case M_GetChosenColor: result->SetInt(static_cast<int32_t>(SwapRedBlue(m_chosenColor) & 0xFFFFFF)); break;
    case M_OpenFileDialog: result->SetInt(FileDialog(false)); break;
    case M_SaveFileDialog: result->SetInt(FileDialog(true)); break;
    // After a multiple choice this gives the first file, and an empty string when there is none.
    // Unlike GetFiles it returns a string in each case.
    case M_GetOneFile: {
        const std::vector<std::string> files = SelectorChoices::ChosenFiles(m_files, sizeof m_files);
        result->SetString(files.empty() ? "" : files[0].c_str());
        break;
    }
    case M_GetFiles: Files(); break;
    case M_HasManyFiles: result->SetInt(SelectorChoices::HasManyFiles(m_files, sizeof m_files) ? 1 : 0); break;
    case M_ChooseFontDialog: result->SetInt(ChooseFontDialog()); break;
    case M_GetSelectedFont: SelectedFont(); break;
    case M_GetSelectedFontColor: result->SetInt(static_cast<int32_t>(SwapRedBlue(m_fontColor) & 0xFFFFFF)); break;
    case M_PrintDialog: result->SetInt(PrintDialog(false)); break;
    case M_PrintSetupDialog: result->SetInt(PrintDialog(true)); break;
    case M_GetFromPage: result->SetInt(m_fromPage); break;
    case M_GetToPage: result->SetInt(m_toPage); break;
    case M_GetCopyCount: result->SetInt(m_copies); break;
    case M_GetFontList: FontList(true); break;
    case M_GetNFonts: FontList(false); break;
    case M_ChooseDirectory: ChooseDirectory(); break;
    default: break;
    }
}
