// The runner's run on Windows, the window-property services and the screen depth probe.
#include "core/AppRunner.h"

#include "core/AppContainer.h"
#include "core/ContainerFormat.h"
#include "core/win32/Desktop.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

ATOM g_windowPropertyAtom = 0;

// Text for whoever started the player (a console, a test, the play command); GUI programs
// have no console, so this writes to the standard error handle they were given, if any.
void Report(const std::string& text)
{
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (err && err != INVALID_HANDLE_VALUE)
        WriteFile(err, text.data(), DWORD(text.size()), &written, nullptr);
}

} // namespace

int CAppRunner::RunApplication()
{
    SetStartupLocale();
    StartMemoryDiagnostics();
    ModuleStartup();
    g_windowPropertyAtom = GlobalAddAtomA("iobj");
    RunProgram();
    if (g_windowPropertyAtom)
        GlobalDeleteAtom(g_windowPropertyAtom);
    g_windowPropertyAtom = 0;
    ModuleShutdown();
    StopMemoryDiagnostics();
    return 0;
}

void CAppRunner::RunProgram()
{
    // Until the interpreter runs them, the sources are loaded in the order in which it will
    // compile them: every section's source bank, element by element.
    AppContainerReader reader(nullptr);
    const uint32_t status = reader.Open(nullptr, nullptr, m_screenSaverSettings && m_screenSaverWindow);
    if (status != 0) {
        char text[96];
        std::snprintf(text, sizeof text, "player: no application (status 0x%X)\n", unsigned(status));
        Report(text);
        return;
    }
    int sources = 0;
    size_t bytes = 0;
    for (const auto& section : reader.GetSections()) {
        CBank* bank = section->FindBank(ContainerFormat::kBankSources);
        for (uint32_t i = 0; bank && i < bank->GetCount(); ++i) {
            if (!bank->GetElement(i))
                continue;
            if (!bank->LoadElement(i, 0)) {
                Report("player: cannot load " + bank->GetElement(i)->FullName() + "\n");
                continue;
            }
            auto* element = static_cast<CBinaryElement*>(bank->GetElement(i));
            Report("player: source " + element->FullName() + "\n");
            ++sources;
            bytes += element->GetSize();
            bank->UnloadElement(i);
        }
    }
    char text[160];
    std::snprintf(text, sizeof text, "player: %s: loaded %d sources (%zu bytes) from %zu sections\n",
                  reader.GetCurrentSection() ? reader.GetCurrentSection()->GetName().c_str() : "",
                  sources, bytes, reader.GetSections().size());
    Report(text);
}

int GetScreenColourDepth()
{
    HDC dc = GetDC(nullptr);
    if (!dc)
        return 8;
    int depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    if (depth == 16) {
        const COLORREF first = GetPixel(dc, 0, 0);
        SetPixel(dc, 0, 0, RGB(0, 4, 0));
        if (GetPixel(dc, 0, 0) == 0)
            depth = 15;
        SetPixel(dc, 0, 0, first);
    }
    ReleaseDC(nullptr, dc);
    return depth;
}

void SetWindowProperty(void* window, void* object)
{
    SetPropA(static_cast<HWND>(window), MAKEINTATOM(g_windowPropertyAtom), object);
}

void* GetWindowProperty(void* window)
{
    return GetPropA(static_cast<HWND>(window), MAKEINTATOM(g_windowPropertyAtom));
}

void RemoveWindowProperty(void* window)
{
    RemovePropA(static_cast<HWND>(window), MAKEINTATOM(g_windowPropertyAtom));
}
