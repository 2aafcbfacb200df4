// The Printer over GDI with a page that is a DIB-section memory context (Wine has no printer):
// the document calls in their order, and what the pages show.
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "surface/SurfaceLibrary.h"
#include "system/CIPrinter.h"
#include "system/PrintDevice.h"
#include "tests/core/ScriptRun.h"
#include "ui/CISurface.h"
#include "ui/win32/CISelector.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

constexpr int PageWidth = 400;
constexpr int PageHeight = 500;

// A white 32-bit top-down section of the page's size.
HBITMAP MakePageBitmap(uint32_t** pixels)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = PageWidth;
    info.bmiHeader.biHeight = -PageHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    *pixels = static_cast<uint32_t*>(bits);
    for (int i = 0; bits && i < PageWidth * PageHeight; ++i)
        (*pixels)[i] = 0xFFFFFF;
    return bitmap;
}

// The GDI device, except that the default printer is a white 400 x 500 memory page at 192 dpi;
// the document calls are logged. With chosen set, the Selector that the Printer asks for its
// context is first given that one as its print dialog's choice (Wine has no printer for the
// dialog to choose).
class MemoryPage final : public IPrintDevice {
public:
    IPrintDevice& gdi = GetSystemPrintDevice();
    std::string log;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* pixels = nullptr;
    HDC chosen = nullptr;
    const char* chosenOutput = nullptr;

    MemoryPage()
    {
        bitmap = MakePageBitmap(&pixels);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        Clear();
    }
    ~MemoryPage() override
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    void Clear()
    {
        GdiFlush();
        for (int i = 0; i < PageWidth * PageHeight; ++i)
            pixels[i] = 0xFFFFFF;
    }
    uint32_t Pixel(int x, int y)
    {
        GdiFlush();
        return pixels[y * PageWidth + x] & 0xFFFFFF;
    }
    // Pixels of the rectangle that are not white.
    int Marked(int left, int top, int right, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += Pixel(x, y) != 0xFFFFFF;
        return n;
    }
    void Add(const std::string& call) { log += (log.empty() ? "" : "|") + call; }

    void* CreateDefaultContext() override
    {
        Add("CreateDC");
        return dc;
    }
    void DeleteContext(void*) override { Add("DeleteDC"); }
    void* GetSelectorContext(CIBaseClassImpl* s, const char** output) override
    {
        if (chosen)
            static_cast<CISelector*>(s)->TakePrinterDC(chosen, chosenOutput);
        void* context = gdi.GetSelectorContext(s, output);
        Add(context == chosen && context ? "Selector" : "no Selector");
        return context;
    }
    void ReleaseSelectorContext(CIBaseClassImpl* s) override
    {
        Add("ReleaseSelector");
        gdi.ReleaseSelectorContext(s);
    }
    void StartDocument(void* context, const char* title, const char* output) override
    {
        Add(std::string("StartDocA ") + title + (output ? std::string(" to ") + output : ""));
        gdi.StartDocument(context, title, output);  // refused by a memory context
    }
    void EndDocument(void* context) override
    {
        Add("EndDoc");
        gdi.EndDocument(context);
    }
    void AbortDocument(void* context) override
    {
        Add("AbortDoc");
        gdi.AbortDocument(context);
    }
    void StartPage(void* context) override
    {
        Add("StartPage");
        gdi.StartPage(context);
    }
    void EndPage(void* context) override
    {
        Add("EndPage");
        gdi.EndPage(context);
    }
    int32_t GetCaps(void* context, PrintCap cap) override
    {
        const int32_t values[] = {192, 192, PageWidth, PageHeight};
        return context && (context == dc || context == chosen) ? values[int(cap)] : gdi.GetCaps(context, cap);
    }
    int32_t GetScreenCaps(PrintCap cap) override { return gdi.GetScreenCaps(cap); }
    void DrawPageText(void* context, const char* text, int32_t width, int32_t height) override
    {
        Add("DrawTextExA");
        gdi.DrawPageText(context, text, width, height);
    }
    void Stretch(void* page, const PrintSource& source, int32_t width, int32_t height) override
    {
        Add("StretchDCViaDIB " + std::to_string(width) + "x" + std::to_string(height));
        gdi.Stretch(page, source, width, height);
    }
    bool OpenScreen(PrintSource* source) override { return gdi.OpenScreen(source); }
    bool OpenContent(CIBaseClassImpl* content, PrintSource* source) override { return gdi.OpenContent(content, source); }
    void CloseSource(const PrintSource& source) override { gdi.CloseSource(source); }
};

class PrinterGdi : public testing::Test {
protected:
    MemoryPage page;
    IPrintDevice* previous = nullptr;
    void SetUp() override
    {
        InitSurfaceLibrary();
        RegisterPrinterClass();
        RegisterSurfaceClass();
        previous = SetPrintDevice(&page);
    }
    void TearDown() override
    {
        SetPrintDevice(previous);
        ExitSurfaceLibrary();
    }
};

TEST(PrinterDevice, WineHasNoDefaultPrinter)
{
    char entry[128] = {};
    GetProfileStringA("windows", "device", "", entry, sizeof entry);
    if (entry[0])
        GTEST_SKIP() << "a printer is set up: " << entry;
    EXPECT_EQ(GetSystemPrintDevice().CreateDefaultContext(), nullptr);
}

TEST_F(PrinterGdi, ATextPageInOneCall)
{
    ScriptRun run = RunScript("p = New Printer(); p.Print('Letter', 'Hello printer');");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(page.log, "CreateDC|StartDocA Letter|StartPage|DrawTextExA|EndPage|EndDoc|DeleteDC");
    EXPECT_GT(page.Marked(0, 0, 200, 40), 0) << "the text at the top left";
    EXPECT_EQ(page.Marked(0, 100, PageWidth, PageHeight), 0) << "nothing below it";
}

TEST_F(PrinterGdi, ASurfaceStretchedOntoThePage)
{
    struct Case {
        const char* mode;
        const char* stretch;
        int redX, redY;      // inside the picture
        int whiteX, whiteY;  // outside it
    } cases[] = {
        // 96 dpi on a 192 dpi page: twice the size.
        {"0", "StretchDCViaDIB 400x200", 390, 190, 200, 300},
        // The whole page, the aspect ratio kept: 400 x 200 at the top.
        {"1", "StretchDCViaDIB 400x500", 390, 190, 200, 300},
    };
    for (const Case& c : cases) {
        page.Clear();
        page.log.clear();
        ScriptRun run = RunScript(std::string("s = New Surface(200, 100, 32); s.SetFillColor(0xFF0000);"
                                              "s.Rectangle(0, 0, 200, 100); p = New Printer(); p.Print('P', s, ") +
                                  c.mode + ");");
        ASSERT_EQ(run.code, 0) << run.message;
        EXPECT_EQ(page.log, std::string("CreateDC|StartDocA P|StartPage|") + c.stretch + "|EndPage|EndDoc|DeleteDC")
            << c.mode;
        EXPECT_EQ(page.Pixel(c.redX, c.redY), 0xFF0000u) << c.mode;
        EXPECT_EQ(page.Pixel(c.whiteX, c.whiteY), 0xFFFFFFu) << c.mode;
    }
}

TEST_F(PrinterGdi, PagesOfTheSurfaceInADocument)
{
    ScriptRun run = RunScript(
        "p = New Printer(); p.InitDocument('Pages'); a = p.GetPrinterSurface(); a.SetFillColor(0xFF);"
        "a.Rectangle(0, 0, 400, 250); p.NewPage(); p.EndPage(); p.NewPage(); p.AbortDocument(); p.EndPage();"
        "p.AbortDocument();");
    ASSERT_EQ(run.code, 0) << run.message;
    // Aborting ends the open page with the document.
    EXPECT_EQ(page.log, "CreateDC|StartDocA Pages|StartPage|StretchDCViaDIB 400x500|EndPage|StartPage|"
                        "AbortDoc|DeleteDC");
    EXPECT_EQ(page.Pixel(200, 100), 0x0000FFu);
}

// A page of its own for the Selector's printer: a memory context over a 32-bit section.
struct ChosenPage {
    HBITMAP bitmap = nullptr;
    uint32_t* pixels = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    ChosenPage()
    {
        bitmap = MakePageBitmap(&pixels);
        SelectObject(dc, bitmap);
    }
    // The bitmap outlives the context, which the Selector deletes.
    ~ChosenPage()
    {
        if (GetObjectType(dc))
            DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

// A Selector holding a printer from its print dialog prints there (to its output file when it
// chose one), and the Printer gives the context back to it; one that holds none leaves the
// Printer the default printer.
TEST_F(PrinterGdi, TheSelectorsPrinterTakesTheDocument)
{
    const struct {
        bool chosen;
        const char* output;
        const char* log;
    } cases[] = {
        {true, nullptr, "Selector|StartDocA Chosen|StartPage|StretchDCViaDIB 400x500|EndPage|EndDoc|ReleaseSelector"},
        {true, "C:\\out.prn",
         "Selector|StartDocA Chosen to C:\\out.prn|StartPage|StretchDCViaDIB 400x500|EndPage|EndDoc|ReleaseSelector"},
        {false, nullptr, "no Selector|CreateDC|StartDocA Chosen|StartPage|StretchDCViaDIB 400x500|EndPage|EndDoc|DeleteDC"},
    };
    RegisterSelectorClass();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        ChosenPage chosen;
        page.Clear();
        page.log.clear();
        page.chosen = c.chosen ? chosen.dc : nullptr;
        page.chosenOutput = c.output;
        ScriptRun run = RunScript("c = New Selector(); p = New Printer(); p.InitDocument(c, 'Chosen');"
                                  "a = p.GetPrinterSurface(); a.SetFillColor(0xFF); a.Rectangle(0, 0, 400, 250);"
                                  "p.NewPage(); p.EndPage(); p.SendDocument();");
        ASSERT_EQ(run.code, 0) << run.message;
        EXPECT_EQ(page.log, c.log);
        auto* selector = static_cast<CISelector*>(run.interpretor->FirstObjectOfClass(CLASS_Selector));
        ASSERT_NE(selector, nullptr);
        EXPECT_EQ(selector->GetPrinterDC(), nullptr) << "given back";
        GdiFlush();
        const uint32_t* shown = c.chosen ? chosen.pixels : page.pixels;
        const uint32_t* other = c.chosen ? page.pixels : chosen.pixels;
        EXPECT_EQ(shown[100 * PageWidth + 200] & 0xFFFFFF, 0x0000FFu);
        EXPECT_EQ(other[100 * PageWidth + 200] & 0xFFFFFF, 0xFFFFFFu);
        // The Selector deleted the context it held.
        EXPECT_EQ(GetObjectType(chosen.dc) == 0, c.chosen);
    }
}

}  // namespace
