// The print device in use, and the stand-in off Windows.
#include "system/PrintDevice.h"

namespace {

// Chooses the print device that callers of GetPrintDevice draw on: the installed one, or the
// system's while the pointer is null. The pointer is not owned, so an installed device must stay
// alive until another replaces it, and a caller that swaps it can put back the previous one that
// SetPrintDevice returned.
IPrintDevice* installedDevice = nullptr;

} // namespace

IPrintDevice* SetPrintDevice(IPrintDevice* device)
{
    IPrintDevice* previous = installedDevice;
    installedDevice = device;
    return previous;
}

IPrintDevice& GetPrintDevice()
{
    return installedDevice ? *installedDevice : GetSystemPrintDevice();
}

#if !defined(_WIN32)
IPrintDevice& GetSystemPrintDevice()
{
    // No printer and no screen: documents open without context and print nothing.
    struct NoPrinter final : IPrintDevice {
        void* CreateDefaultContext() override { return nullptr; }
        void DeleteContext(void*) override {}
        void* GetSelectorContext(CIBaseClassImpl*, const char**) override { return nullptr; }
        void ReleaseSelectorContext(CIBaseClassImpl*) override {}
        void StartDocument(void*, const char*, const char*) override {}
        void EndDocument(void*) override {}
        void AbortDocument(void*) override {}
        void StartPage(void*) override {}
        void EndPage(void*) override {}
        // Capabilities are 0 here, so a caller must check them before dividing by a size or
        // resolution.
        int32_t GetCaps(void*, PrintCap) override { return 0; }
        int32_t GetScreenCaps(PrintCap) override { return 0; }
        void DrawPageText(void*, const char*, int32_t, int32_t) override {}
        void Stretch(void*, const PrintSource&, int32_t, int32_t) override {}
        // The source is left unfilled, and false tells the caller not to use it.
        bool OpenScreen(PrintSource*) override { return false; }
        bool OpenContent(CIBaseClassImpl*, PrintSource*) override { return false; }
        void CloseSource(const PrintSource&) override {}
    };
    static NoPrinter none;
    return none;
}
#endif
