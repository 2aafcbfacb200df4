// The Printer class over a print device that logs its calls: document depth, pages, the
// natural size of printed pictures, the Selector's printer and the errors.
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "system/CIPrinter.h"
#include "system/PrintDevice.h"
#include "tests/system/SystemScript.h"
#include "ui/CISurface.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A printer of 2000 x 2500 pixels at 600 dpi on a 1024 x 768 screen at 96 dpi. Surfaces one
// pixel wide have no context to print from.
class LoggedPrinter final : public IPrintDevice {
public:
    // Entries are joined by "|" in call order, so one string comparison checks both the calls and
    // their sequence. The questions about sizes and contexts and the opening and closing of
    // sources leave no entry.
    std::string log;
    bool selectorsHoldContexts = false;
    // Only the addresses of these two members matter: they give two distinct, non-null contexts,
    // so StartDocument can tell the default printer's context from the one a Selector holds.
    int printerContext = 0;
    int selectorContext = 0;

    void Add(const std::string& call) { log += (log.empty() ? "" : "|") + call; }
    void* CreateDefaultContext() override
    {
        Add("create");
        return &printerContext;
    }
    void DeleteContext(void*) override { Add("delete"); }
    // A null answer sends the Printer to CreateDefaultContext, which is why the log of a Selector
    // without a context begins with "create".
    void* GetSelectorContext(CIBaseClassImpl*, const char** output) override
    {
        *output = nullptr;
        return selectorsHoldContexts ? &selectorContext : nullptr;
    }
    // A Selector's context is given back through this call, while one from CreateDefaultContext
    // goes to DeleteContext. The logs therefore end in "release selector" or in "delete",
    // depending on where the context came from.
    void ReleaseSelectorContext(CIBaseClassImpl*) override { Add("release selector"); }
    void StartDocument(void* context, const char* title, const char*) override
    {
        Add(std::string("start ") + title + (context == &selectorContext ? " on selector" : ""));
    }
    void EndDocument(void*) override { Add("end"); }
    void AbortDocument(void*) override { Add("abort"); }
    void StartPage(void*) override { Add("page"); }
    void EndPage(void*) override { Add("endpage"); }
    int32_t GetCaps(void* context, PrintCap cap) override
    {
        if (!context)
            return 0;
        const int32_t values[] = {600, 600, 2000, 2500};
        // The capability's numeric value is the index, so the order of PrintCap must match this
        // array and the one in GetScreenCaps: dots per inch across and down, then width and
        // height.
        return values[int(cap)];
    }
    int32_t GetScreenCaps(PrintCap cap) override
    {
        const int32_t values[] = {96, 96, 1024, 768};
        return values[int(cap)];
    }
    void DrawPageText(void*, const char* text, int32_t width, int32_t height) override
    {
        Add(std::string("text ") + text + " " + std::to_string(width) + "x" + std::to_string(height));
    }
    void Stretch(void*, const PrintSource& source, int32_t width, int32_t height) override
    {
        Add("stretch " + std::to_string(source.width) + "x" + std::to_string(source.height) + " to " +
            std::to_string(width) + "x" + std::to_string(height));
    }
    bool OpenScreen(PrintSource* source) override
    {
        *source = PrintSource{this, 1024, 768, 96, 96, nullptr, 0};
        return true;
    }
    // The cast is unchecked, so content must be a CISurface. A false answer means there is nothing
    // to print from, and the Printer then opens neither a document nor a page for it.
    bool OpenContent(CIBaseClassImpl* content, PrintSource* source) override
    {
        cSurfaceRef* back = static_cast<CISurface*>(content)->BackSurface();
        if (!back || back->Width() == 1)
            return false;
        *source = PrintSource{back, back->Width(), back->Height(), 96, 96, nullptr, 0};
        return true;
    }
    void CloseSource(const PrintSource&) override {}
};

// A Selector that only exists: the device decides whether it holds a printer context.
class PlainSelector : public CIBaseClassImpl {
public:
    explicit PlainSelector(CInterpretor* in) : CIBaseClassImpl(in, in->GetClassInfo(CLASS_Selector), true) {}
};

class PrinterScript : public testing::Test {
protected:
    LoggedPrinter device;
    IPrintDevice* previous = nullptr;

    void SetUp() override
    {
        InitSurfaceLibrary();
        RegisterPrinterClass();
        RegisterSurfaceClass();
        // Lets a script write New Selector() without any dialog being run; the object has no
        // behaviour beyond its class identity, and the context comes from the device.
        RegisterClassMakerOf<PlainSelector>(CLASS_Selector);
        previous = SetPrintDevice(&device);
    }
    void TearDown() override
    {
        // The device is a member of the fixture, so the earlier one goes back in place before the
        // fixture is destroyed.
        SetPrintDevice(previous);
        ExitSurfaceLibrary();
    }
};

TEST_F(PrinterScript, DocumentsPagesAndErrors)
{
    struct Case {
        const char* script;  // after p = New Printer(); s = New Surface(300, 200, 32); x = 0;
        // Pictures keep their natural size by the ratio of the resolutions: 300 x 200 pixels at 96
        // dpi become 300 * 600 / 96 = 1875 by 200 * 600 / 96 = 1250 at 600 dpi. With 1 as the
        // third argument of Print the picture fills the page of 2000 x 2500 instead, as
        // PrintScreen does.
        const char* log;
        const char* x;       // x as text, or "error N"
        bool selectorsHoldContexts;
    } cases[] = {
        {"p.Print('Title', 'hello'); x = p.GetPrinterWidth();",
         "create|start Title|page|text hello 2000x2500|endpage|end|delete", "0", false},
        {"p.Print(, s);", "create|start Document|page|stretch 300x200 to 1875x1250|endpage|end|delete", "0", false},
        {"p.Print('T', s, 1);", "create|start T|page|stretch 300x200 to 2000x2500|endpage|end|delete", "0", false},
        {"p.PrintScreen();", "create|start |page|stretch 1024x768 to 2000x2500|endpage|end|delete", "0", false},
        {"x = p.GetPrinterWidth() + p.GetPrinterDotPerInchX() + p.GetPrinterHeight();", "", "0", false},
        {"x = p.GetScreenDotPerInchX() + p.GetScreenDotPerInchY();", "", "192", false},
        {"p.InitDocument('T'); x = p.GetPrinterWidth() + p.GetPrinterDotPerInchY(); p.AbortDocument();",
         "create|start T|abort|delete", "2600", false},
        // A Selector whose dialog did not run gives no context: the default printer.
        {"c = New Selector(); p.InitDocument(c, 'T'); p.SendDocument();", "create|start T|end|delete", "0", false},
        {"c = New Selector(); p.InitDocument('T', c); p.SendDocument();",
         "start T on selector|end|release selector", "0", true},
        // Nested openings end the document at the outermost level only.
        {"p.InitDocument('T'); p.Print('U', 'a'); p.NewPage(); p.EndPage(); p.SendDocument();",
         "create|start T|page|text a 2000x2500|endpage|page|endpage|end|delete", "0", false},
        // A document sent while a page is open stays open at depth 0 until a print ends it.
        {"p.InitDocument('T'); p.NewPage(); p.SendDocument(); p.InitDocument('U'); p.SendDocument();"
         "p.AbortDocument(); p.EndPage(); p.Print('V', 'w');",
         "create|start T|page|endpage|page|text w 2000x2500|endpage|end|delete", "0", false},
        {"p.InitDocument('T'); p.NewPage(); p.Print('V', 'w'); p.EndPage(); p.SendDocument();",
         "create|start T|page|endpage|end|delete", "0", false},
        // Nothing to print: no document is opened, the open one keeps its depth.
        {"t = New Surface(1, 5, 32); p.InitDocument('T'); p.Print('U', t); p.SendDocument();",
         "create|start T|end|delete", "0", false},
        {"p.InitDocument('T'); Delete p;", "create|start T|abort|delete", "0", false},
        {"c = New Selector(); p.InitDocument(c); Delete c;",
         "start  on selector|abort|release selector", "0", true},
        {"c = New Selector(); p.InitDocument(c, c);", "", "error 14", false},
        {"p.InitDocument('a', 'b');", "", "error 14", false},
        {"p.Print(5, 'x');", "", "error 14", false},
        {"p.Print('t', 5);", "", "error 14", false},
        {"p.Print('t');", "", "error 14", false},
        {"x = p.GetPrinterSurface();", "", "0", false},
    };
    for (const Case& c : cases) {
        // One device serves the whole table, so the log of the previous case must go before the
        // next script runs.
        device.log.clear();
        device.selectorsHoldContexts = c.selectorsHoldContexts;
        ScriptRun run = RunSystemScript(std::string("p = New Printer(); s = New Surface(300, 200, 32); x = 0;") + c.script);
        // A run that failed is turned into "error N", so a single column holds either the error or
        // the value of x.
        EXPECT_EQ(run.code ? "error " + std::to_string(run.code) : run.Global("x"), c.x) << c.script;
        // The log of a run that ended in an error is not compared; the empty log strings in those
        // rows carry no expectation.
        if (!run.code) {
            EXPECT_EQ(device.log, c.log) << c.script;
        }
    }
}

TEST_F(PrinterScript, OnePrinterSurfaceServesEveryPage)
{
    // The pixel is set before the first page and read during the second. The three parts of x say
    // that both calls gave the same surface, that it has the size of the page, and that pixel (1,
    // 1) still differs from the untouched (2, 2).
    ScriptRun run = RunSystemScript(
        "p = New Printer(); p.InitDocument('T'); a = p.GetPrinterSurface(); a.SetPixel(1, 1, 0xFF);"
        "p.NewPage(); p.EndPage(); p.NewPage(); b = p.GetPrinterSurface(); x = (a == b) + ' ' +"
        "b.GetPixelWidth() + 'x' + b.GetPixelHeight() + ' ' + (b.GetPixel(1, 1) != b.GetPixel(2, 2));"
        "p.EndPage(); p.SendDocument();"
        "y = p.GetPrinterSurface();");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("x"), "1 2000x2500 1");  // not cleared between pages
    // Once the document is sent there is no printer surface left to hand out.
    EXPECT_EQ(run.Global("y"), "0");
    // Each EndPage copies the surface just before the page closes. It has the page's own size, so
    // the stretch is one to one, and it takes place on the second page too, where the script draws
    // nothing.
    EXPECT_EQ(device.log, "create|start T|page|stretch 2000x2500 to 2000x2500|endpage|page|"
                          "stretch 2000x2500 to 2000x2500|endpage|end|delete");
}

}  // namespace
