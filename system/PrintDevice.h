// The GDI side of the Printer class: printer and screen contexts, the document and page calls,
// and the sources a page image is stretched from. The Windows part fills it in; tests fake it.
#pragma once

#include <cstdint>

class CIBaseClassImpl;

enum class PrintCap { DotsPerInchX, DotsPerInchY, Width, Height };

// A context a page image is copied from, with its size and dots per inch.
struct PrintSource {
    void* context = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t dotsPerInchX = 0;
    int32_t dotsPerInchY = 0;
    void* owner = nullptr;  // what gives the context back, of the device's kind
    int kind = 0;
};

class IPrintDevice {
public:
    virtual ~IPrintDevice() = default;
    // The context of the default printer, from the "device" entry of the "windows" section;
    // null when an entry is missing.
    virtual void* CreateDefaultContext() = 0;
    virtual void DeleteContext(void* context) = 0;
    // The context a Selector holds from its print dialog, null when none, with the output file
    // when the dialog asked for printing to a file (else null); and its giving back.
    virtual void* GetSelectorContext(CIBaseClassImpl* selector, const char** output) = 0;
    virtual void ReleaseSelectorContext(CIBaseClassImpl* selector) = 0;
    virtual void StartDocument(void* context, const char* title, const char* output) = 0;
    virtual void EndDocument(void* context) = 0;
    virtual void AbortDocument(void* context) = 0;
    virtual void StartPage(void* context) = 0;
    virtual void EndPage(void* context) = 0;
    // A capability of a context (0 for none, as GDI answers), and of the screen.
    virtual int32_t GetCaps(void* context, PrintCap cap) = 0;
    virtual int32_t GetScreenCaps(PrintCap cap) = 0;
    // The text word-wrapped into (0, 0, width, height) in the context's default font.
    virtual void DrawPageText(void* context, const char* text, int32_t width, int32_t height) = 0;
    // The source's picture stretched onto (0, 0, width, height) of the page, messages pumped
    // first and the aspect ratio kept.
    virtual void Stretch(void* page, const PrintSource& source, int32_t width, int32_t height) = 0;
    // The whole screen, a Window's whole window or a Surface's back buffer; false when nothing
    // can be had. Every source opened is closed.
    virtual bool OpenScreen(PrintSource* source) = 0;
    virtual bool OpenContent(CIBaseClassImpl* content, PrintSource* source) = 0;
    virtual void CloseSource(const PrintSource& source) = 0;
};

// The device in use: the system's, until a test installs another (null restores it). Answers
// the previous one.
IPrintDevice* SetPrintDevice(IPrintDevice* device);
IPrintDevice& GetPrintDevice();
// The GDI device; off Windows, one without printer or screen.
IPrintDevice& GetSystemPrintDevice();
