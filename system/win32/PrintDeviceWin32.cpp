// The print device over GDI: the default printer from the "device" entry of the "windows"
// section, documents and pages, and pictures stretched through a DIB.
#include "system/PrintDevice.h"

#include "core/ClassRegistry.h"
#include "surface/SurfaceRef.h"
#include "surface/win32/StretchDC.h"
#include "ui/CISurface.h"
#include "ui/win32/CISelector.h"
#include "ui/win32/CIWindow.h"

#include <windows.h>

#include <cstring>

namespace {

// Prints through GDI device contexts that callers hold as plain pointers. A context comes from the
// default printer or from a Selector's dialog, and each origin has its own way of being given
// back. Pictures take a second path: OpenScreen or OpenContent fills a PrintSource, Stretch draws
// it on the page, and CloseSource releases it according to the kind recorded here. The device
// itself holds no state between calls.
enum SourceKind { kScreen, kWindow, kSurface };

HDC Dc(void* context) { return static_cast<HDC>(context); }

int CapIndex(PrintCap cap)
{
    switch (cap) {
    case PrintCap::DotsPerInchX: return LOGPIXELSX;
    case PrintCap::DotsPerInchY: return LOGPIXELSY;
    case PrintCap::Width: return HORZRES;
    case PrintCap::Height: return VERTRES;
    }
    return HORZRES;
}

// The context must be in the source already, since both values are read from it.
void FillDotsPerInch(PrintSource* source)
{
    source->dotsPerInchX = GetDeviceCaps(Dc(source->context), LOGPIXELSX);
    source->dotsPerInchY = GetDeviceCaps(Dc(source->context), LOGPIXELSY);
}

class GdiPrintDevice final : public IPrintDevice {
public:
    void* CreateDefaultContext() override
    {
        // "device,driver,port"; a missing part makes no context.
        char entry[128] = {};
        // An entry "Office,winspool,Ne00:" is cut at its commas in place, giving device "Office",
        // driver "winspool" and port "Ne00:".
        GetProfileStringA("windows", "device", "", entry, sizeof entry);
        char* device = entry;
        char* driver = std::strchr(device, ',');
        char* port = driver ? std::strchr(driver + 1, ',') : nullptr;
        if (!driver || !port || !*device)
            return nullptr;
        *driver++ = 0;
        *port++ = 0;
        return CreateDCA(driver, device, port, nullptr);
    }
    // For contexts made by CreateDCA; one from the Selector goes back through
    // ReleaseSelectorContext.
    void DeleteContext(void* context) override { DeleteDC(Dc(context)); }
    // The printer of the Selector's last confirmed print dialog, with its output file when the
    // dialog chose printing to a file.
    void* GetSelectorContext(CIBaseClassImpl* selector, const char** output) override
    {
        // The cast is unchecked, so the caller must pass a Selector.
        auto* chosen = static_cast<CISelector*>(selector);
        HDC dc = chosen->GetPrinterDC();
        // Without a printer context, output keeps what the caller had in it.
        if (dc && output)
            *output = chosen->GetOutputName();
        return dc;
    }
    void ReleaseSelectorContext(CIBaseClassImpl* selector) override
    {
        static_cast<CISelector*>(selector)->ReleasePrinterDC();
    }
    void StartDocument(void* context, const char* title, const char* output) override
    {
        DOCINFOA info{};
        info.cbSize = sizeof info;  // the platform's size: 20 bytes on 32-bit Windows only
        info.lpszDocName = title;
        // A null output prints to the device itself; a name sends the job to that file.
        info.lpszOutput = output;
        StartDocA(Dc(context), &info);
    }
    void EndDocument(void* context) override { EndDoc(Dc(context)); }
    void AbortDocument(void* context) override { AbortDoc(Dc(context)); }
    // The leading :: reaches the GDI function; without it the name would find this method.
    void StartPage(void* context) override { ::StartPage(Dc(context)); }
    void EndPage(void* context) override { ::EndPage(Dc(context)); }
    int32_t GetCaps(void* context, PrintCap cap) override
    {
        return context ? GetDeviceCaps(Dc(context), CapIndex(cap)) : 0;
    }
    int32_t GetScreenCaps(PrintCap cap) override
    {
        HDC screen = GetDC(nullptr);
        const int32_t value = GetDeviceCaps(screen, CapIndex(cap));
        ReleaseDC(nullptr, screen);
        return value;
    }
    void DrawPageText(void* context, const char* text, int32_t width, int32_t height) override
    {
        // Text wraps at width, and what passes height is clipped.
        RECT rect{0, 0, width, height};
        DRAWTEXTPARAMS params{};
        params.cbSize = sizeof params;
        params.iTabLength = 8;
        // The const_cast holds because DrawTextExA changes the text only under DT_MODIFYSTRING,
        // which is not passed. The -1 means the text ends at its null; DT_TABSTOP makes iTabLength
        // count, and DT_EDITCONTROL leaves out a last line that would show only in part.
        DrawTextExA(Dc(context), const_cast<char*>(text), -1, &rect,
                    DT_WORDBREAK | DT_EXPANDTABS | DT_TABSTOP | DT_EDITCONTROL, &params);
    }
    void Stretch(void* page, const PrintSource& source, int32_t width, int32_t height) override
    {
        StretchDCViaDIB(Dc(source.context), Dc(page), 0, 0, 0, 0, source.width, source.height, width,
                        height, 1, 1);
    }
    bool OpenScreen(PrintSource* source) override
    {
        HDC screen = GetDC(nullptr);
        if (!screen)
            return false;
        // The screen context stays open until CloseSource; owner is left unset, as the kScreen
        // release does not use it.
        source->context = screen;
        source->width = GetDeviceCaps(screen, HORZRES);
        source->height = GetDeviceCaps(screen, VERTRES);
        FillDotsPerInch(source);
        source->kind = kScreen;
        return true;
    }
    bool OpenContent(CIBaseClassImpl* content, PrintSource* source) override
    {
        // Content that is not a Window is taken to be a Surface, without a further check.
        if (content->GetClassId() == CLASS_Window) {
            HWND window = static_cast<CIWindow*>(content)->GetHandle();
            // GetWindowDC covers the frame and title as well as the client area, which matches the
            // size taken from GetWindowRect.
            HDC dc = window ? GetWindowDC(window) : nullptr;
            if (!dc)
                return false;
            RECT rect{};
            GetWindowRect(window, &rect);
            *source = PrintSource{dc, rect.right - rect.left, rect.bottom - rect.top, 0, 0, window, kWindow};
            // Must follow the assignment above, which sets both resolutions to 0.
            FillDotsPerInch(source);
            return true;
        }
        cSurfaceRef* back = static_cast<CISurface*>(content)->BackSurface();
        HDC dc = back ? static_cast<HDC>(back->GetDC()) : nullptr;
        if (!dc)
            return false;
        *source = PrintSource{dc, back->Width(), back->Height(), 0, 0, back, kSurface};
        FillDotsPerInch(source);
        return true;
    }
    void CloseSource(const PrintSource& source) override
    {
        // Each context returns to whoever lent it: the screen, the window or the surface, so owner
        // must still exist here.
        switch (source.kind) {
        case kScreen: ReleaseDC(nullptr, Dc(source.context)); return;
        case kWindow: ReleaseDC(static_cast<HWND>(source.owner), Dc(source.context)); return;
        default: static_cast<cSurfaceRef*>(source.owner)->ReleaseDC(source.context);
        }
    }
};

} // namespace

IPrintDevice& GetSystemPrintDevice()
{
    static GdiPrintDevice device;
    return device;
}
