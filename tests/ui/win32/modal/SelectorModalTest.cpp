// The common dialogs under Wine, read and answered by a driver thread: the file dialog's
// filter, title and typed names (one and several), a cancelled dialog, the colour and font
// dialogs confirmed as they start, the print dialog without a printer, the folder browser and
// the resource texts, and the list of installed font faces.
#include "core/ScriptArray.h"
#include "tests/ui/win32/WindowRun.h"
#include "tests/ui/win32/modal/ModalDriver.h"
#include "ui/CIFont.h"
#include "ui/win32/CISelector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kFilterCombo = 0x470;   // cmb1: the file types, or the font faces
// The file name: cmb13 in the platform's explorer template, edt1 in Wine's.
HWND FileNameField(HWND dialog)
{
    // Null when neither field exists, for instance while the dialog is still being built; TypeName
    // then answers false and is tried again.
    HWND field = GetDlgItem(dialog, 0x47C);
    return field ? field : GetDlgItem(dialog, 0x480);
}

// The Font class is needed too: the scripts use Font.BOLD and call methods on the font that
// GetSelectedFont returns.
void RegisterSelector()
{
    RegisterSelectorClass();
    RegisterFontClass();
}

// A folder with three empty files, as the script writes paths (forward slashes allowed).
struct Folder {
    // Has no backslash at its end, so the tests add one before a file name.
    std::string path;
    Folder()
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // GetTempPathA ends its text with a backslash, so the name can follow directly. The
        // process id keeps test processes that run side by side out of each other's folder.
        path = std::string(temp) + "selector_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(path.c_str(), nullptr);
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            // CREATE_ALWAYS empties a file left from an earlier run. The handle is closed at once,
            // because with share mode 0 nobody else could open or delete the file while it is
            // held.
            HANDLE f = CreateFileA((path + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_ALWAYS, 0, nullptr);
            CloseHandle(f);
        }
    }
    ~Folder()
    {
        // The files go first, since RemoveDirectoryA takes only an empty folder.
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            DeleteFileA((path + "\\" + name).c_str());
        RemoveDirectoryA(path.c_str());
    }
    // The path as a script text literal.
    std::string Literal() const
    {
        // Doubles each backslash, so C:\Temp becomes C:\\Temp in the script's source and is read
        // back as C:\Temp. Quotes need no care, as Windows allows none in a path.
        std::string out;
        for (char c : path)
            out += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return out;
    }
};

// Runs a script while the driver's steps answer the dialogs one after another: each step
// sees the first visible dialog of the script thread and answers true when it acted.
ScriptRun RunDialogs(const std::string& script, std::vector<std::function<bool(HWND)>> steps,
                     bool* timedOut)
{
    // Both variables are declared before the driver because its thread uses them by reference; the
    // driver is destroyed first and joins that thread.
    size_t next = 0;
    ModalDriver* self = nullptr;
    ModalDriver driver(GetCurrentThreadId(), [&] {
        // The thread starts inside the driver's constructor, before self is set, so early rounds
        // have nothing to ask yet.
        if (!self)
            return false;
        std::vector<HWND> dialogs = self->ThreadWindows("#32770");
        // With no dialog up the work counts as done only if no step is left; otherwise the driver
        // looks again 50 ms later.
        if (dialogs.empty() || next >= steps.size())
            return next >= steps.size();
        // A step that answers false stays current and gets the dialog again in the next round,
        // which lets it wait for controls that do not exist yet.
        if (steps[next](dialogs[0])) {
            ++next;
            Sleep(300);  // the dialog closes before the next step looks
        }
        return next >= steps.size();
    }, 15000);
    self = &driver;
    // Blocks this thread in the script and its dialogs until the script ends, which is why they
    // are answered from another thread.
    ScriptRun run = RunPumpedScript(script, {}, RegisterSelector);
    *timedOut = driver.TimedOut();
    return run;
}

bool Click(HWND dialog, int id)
{
    // Posted, not sent, so the driver does not wait while the dialog handles the button. The
    // message is the one a real click gives, and the result is true so that a step can return it
    // directly.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    return true;
}

// Types a name into the file dialog and confirms it.
std::function<bool(HWND)> TypeName(const std::string& name, std::string* title = nullptr)
{
    // The name is copied because the step runs after TypeName has returned. title is kept as a
    // pointer and must outlive the run.
    return [name, title](HWND dialog) {
        HWND field = FileNameField(dialog);
        if (!field)
            return false;
        if (title)
            *title = ModalDriver::Text(dialog);
        // Sent, so the text is in the field before the posted OK is handled; the name's buffer
        // also has to stay valid only until this returns.
        SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
        return Click(dialog, IDOK);
    };
}

std::string ComboItems(HWND dialog, int id)
{
    HWND combo = GetDlgItem(dialog, id);
    std::string out;
    // A missing combo box gives 0 and a failure gives -1; both leave the loop unentered and the
    // result empty.
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[256] = {};
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        out += std::string(text) + ";";
    }
    return out;
}

} // namespace

TEST(SelectorModal, TheResourceTextsKeepTheirAccents)
{
    char text[64] = {};
    // A null module name means the test program itself, so the texts must be linked into it as
    // resources.
    ASSERT_GT(LoadStringA(GetModuleHandleA(nullptr), 43470, text, sizeof text), 0);
    // The accented letter must arrive as the single byte E9. The escape ends before the p, which
    // is no hexadecimal digit.
    EXPECT_STREQ(text, "Choisissez un r\xe9pertoire");
    ASSERT_GT(LoadStringA(GetModuleHandleA(nullptr), 43471, text, sizeof text), 0);
    EXPECT_STREQ(text, "Tous fichiers");
}

TEST(SelectorModal, FileDialogsGiveOneOrManyFilesAndACancelKeepsTheChoice)
{
    Folder folder;
    std::string filters, title;
    bool timedOut = true;
    // Three dialogs, three steps in the same order: one name confirmed, a cancel, then several
    // names. The results are copied into globals after each dialog, before the next one can change
    // the Selector.
    ScriptRun run = RunDialogs(
        "s = New Selector(); before = s.GetFiles();"
        " r1 = s.OpenFileDialog(, \"Titre\", , , , \"" + folder.Literal() + "\");"
        " one = s.GetOneFile(); many1 = s.HasManyFiles(); files1 = s.GetFiles();"
        " r2 = s.OpenFileDialog(); after = s.GetOneFile();"
        " r3 = s.OpenFileDialog(, , , , , \"" + folder.Literal() + "\", , s.ALLOWMULTISELECT);"
        " many = s.HasManyFiles(); f = s.GetFiles(); x = f[0] + \"|\" + f[1] + \"|\" + f[2] + \"|\" + f[3] + \"|\";"
        " first = s.GetOneFile();",
        {TypeName("b.txt", &title),
         [&](HWND dialog) {
             if (!GetDlgItem(dialog, kFilterCombo))
                 return false;
             // The second dialog is opened without arguments, so this is the default filter list,
             // read before the cancel closes it.
             filters = ComboItems(dialog, kFilterCombo);
             return Click(dialog, IDCANCEL);
         },
         TypeName("\"a.txt\" \"b.txt\" \"c.txt\"")},
        &timedOut);
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_FALSE(timedOut);
    const std::string b = folder.path + "\\b.txt";
    EXPECT_EQ(run.Global("before"), "1");
    EXPECT_EQ(title, "Titre");
    EXPECT_EQ(run.Global("r1"), "1");
    EXPECT_EQ(run.Global("one"), b);
    EXPECT_EQ(run.Global("files1"), b);
    EXPECT_EQ(run.Global("many1"), "0");
    EXPECT_EQ(filters, "Tous fichiers;");
    EXPECT_EQ(run.Global("r2"), "0");
    // The cancelled dialog returned 0 and the file chosen in the first one is still there.
    EXPECT_EQ(run.Global("after"), b);
    EXPECT_EQ(run.Global("r3"), "1");
    EXPECT_EQ(run.Global("many"), "1");
    const std::string d = folder.path + "\\";
    // f[3] lies past the three files and adds an empty text, hence the two bars at the end. The
    // files carry their full path, in the order typed.
    EXPECT_EQ(run.Global("x"), d + "a.txt|" + d + "b.txt|" + d + "c.txt||");
    EXPECT_EQ(run.Global("first"), d + "a.txt");
}

TEST(SelectorModal, ColourAndFontDialogsConfirmedAsTheyStart)
{
    bool timedOut = true;
    // Nothing is changed in either dialog, so what comes back must be what the script passed in.
    // Pure red and pure blue are used because a swap of the two channels in one direction would
    // show. The font step waits for the face list before it confirms.
    ScriptRun run = RunDialogs(
        "s = New Selector(); d = s.GetSelectedFont(); dflt = d.GetFaceName() + \" \" + d.GetHeight();"
        " rc = s.ChooseColorDialog(0xFF0000); colour = s.GetChosenColor();"
        " rf = s.ChooseFontDialog(\"Arial\", Font.BOLD, 12, , , , 0x0000FF);"
        " fc = s.GetSelectedFontColor(); f = s.GetSelectedFont();"
        " same = (f == s.GetSelectedFont());",
        {[](HWND dialog) { return Click(dialog, IDOK); },
         [](HWND dialog) { return GetDlgItem(dialog, kFilterCombo) && Click(dialog, IDOK); }},
        &timedOut);
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_FALSE(timedOut);
    // Read before any dialog, so these are the Selector's own starting values.
    EXPECT_EQ(run.Global("dflt"), "Arial 16");
    EXPECT_EQ(run.Global("rc"), "1");
    EXPECT_EQ(run.Global("colour"), std::to_string(0xFF0000));
    EXPECT_EQ(run.Global("rf"), "1");
    EXPECT_EQ(run.Global("fc"), std::to_string(0x0000FF));
    EXPECT_EQ(run.Global("same"), "1");
}

TEST(SelectorModal, APrintDialogWithoutAPrinterStoresNothing)
{
    int boxes = 0;
    bool timedOut = true;
    // Wine warns that there is no printer in a box of its own, then fails.
    ScriptRun run = RunDialogs(
        "s = New Selector(); r = s.PrintDialog(); x = r + \" \" + s.GetFromPage() + \" \" + s.GetToPage();",
        {[&](HWND dialog) {
            // The step answers true at once and is not called again, so this counts one box at
            // most. A box without an OK button is cancelled.
            ++boxes;
            if (HWND ok = ModalDriver::Button(dialog, "OK"))
                PostMessageA(ok, BM_CLICK, 0, 0);
            else
                Click(dialog, IDCANCEL);
            return true;
        }},
        &timedOut);
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("x"), "0 0 0");
    EXPECT_GE(boxes, 1);
    (void)timedOut;
}

TEST(SelectorModal, TheFolderBrowserStartsInAnExistingFolder)
{
    Folder folder;
    char before[MAX_PATH] = {};
    // The dialog leaves the process in another current directory, which would reach later tests,
    // so the old one is kept here.
    GetCurrentDirectoryA(MAX_PATH, before);
    std::string texts;
    bool timedOut = true;
    // The escapes add one backslash to the path the script sees, so a folder given with a
    // separator at its end is what gets tested.
    ScriptRun run = RunDialogs(
        "s = New Selector(); x = s.ChooseDirectory(\"" + folder.Literal() + "\\\\\");",
        {[&](HWND dialog) {
            HWND child = nullptr;
            while ((child = FindWindowExA(dialog, child, "Static", nullptr)) != nullptr)
                texts += ModalDriver::Text(child) + ";";
            return Click(dialog, IDOK);
        }},
        &timedOut);
    char during[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, during);
    // Restored before the assertions, since a failed ASSERT leaves the test at once. Folder's
    // destructor also could not remove a directory that is still the current one.
    SetCurrentDirectoryA(before);
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_FALSE(timedOut);
    EXPECT_NE(texts.find("Choisissez un r\xe9pertoire"), std::string::npos) << texts;
    // Wine's browser takes no preselection: OK answers the folder it shows, a real one.
    EXPECT_FALSE(run.Global("x").empty());
    // Compared without regard to case, as Windows does with paths, and without the trailing
    // backslash given to the script.
    EXPECT_EQ(lstrcmpiA(during, folder.path.c_str()), 0) << during;
}

TEST(SelectorModal, TheFontListHoldsAsManyFacesAsItsCount)
{
    // No dialog opens here, so the script runs without a driver.
    ScriptRun run = RunPumpedScript(
        "s = New Selector(); list = s.GetFontList(); n = s.GetNFonts();", {}, RegisterSelector);
    ASSERT_EQ(run.code, 0) << run.message;
    const int n = std::stoi(run.Global("n"));
    EXPECT_GT(n, 0);
    uint32_t symbol = 0;
    // Global gives a value as text, which is not enough for an array. The name is turned into its
    // symbol, and the symbol leads to the variable's record in the interpreter.
    ASSERT_TRUE(run.program->GetIdentifiers().Find("list", symbol));
    VariableRecord* record = run.interpretor->FindVariable(symbol);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->value.GetType(), CValue::Array);
    ScriptArray* list = record->value.GetArray();
    ASSERT_EQ(list->GetDimensionCount(), 1);
    EXPECT_EQ(list->GetSize(0), static_cast<uint32_t>(n));
    for (uint32_t i = 0; i < list->GetSize(0); ++i) {
        const CValue* face = list->GetAt(i);
        // Stops before face is used in the next checks; an element never filled would otherwise
        // end the test program.
        ASSERT_NE(face, nullptr) << i;
        EXPECT_EQ(face->GetType(), CValue::Text) << i;
        EXPECT_STRNE(face->GetString(), "") << i;
    }
}
