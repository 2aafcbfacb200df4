// Process-wide start-up and shutdown of the libraries the player is made of: the 2D library's
// shared palettes behind the container's palettes, and the services of the other libraries
// that the interpreter reaches.
#include "core/AppRunner.h"
#include "core/ContainerPalette.h"
#include "core/InterpretorServices.h"
#include "input/CIGameInput.h"
#include "media/SoundManager.h"
#include "media/win32/CIVideo.h"
#include "media/win32/MciCallbackWindow.h"
#include "net/LorNetLibrary.h"
#include "surface/Palette.h"
#include "surface/SurfaceLibrary.h"
#include "surface/filters/ImageFltManager.h"
#include "ui/CIFontContainer.h"
#include "ui/win32/CIWindow.h"
#include "ui/win32/MainWindowClass.h"

#include <windows.h>

#include <cstring>
#include <new>

// Plugs the player's concrete libraries into the core through two function tables and one hook.
// ModuleStartup registers the window class and starts the surface library before it hands out the
// tables; ModuleShutdown takes hook and tables back before it ends that library. Between the two
// calls, palette requests go through kPaletteFunctions and the interpreter's requests through
// kServices, where what one entry allocates with new another entry deletes.
extern HINSTANCE g_moduleInstance;

namespace {

cPalette* FromEntries(const uint8_t* entries, bool systemColours)
{
    // The entries are copied first, so the caller's array stays unchanged when ReserveSystemColors
    // writes its result over its own input.
    LogPalette palette;
    std::memcpy(palette.entries, entries, sizeof palette.entries);
    if (systemColours)
        ReserveSystemColors(palette.entries, palette.entries);
    return cPalette::FindOrCreate(&palette);
}

const PaletteFunctions kPaletteFunctions = {
    [] { return GetThreadDefaultPalette(); },
    [](const uint8_t* entries) { return FromEntries(entries, true); },
    [](const uint8_t* entries) { return FromEntries(entries, false); },
    cPalette::AddRef,
    cPalette::Release,
};

CImageFltManager* CreateImageFilters()
{
    auto* filters = new (std::nothrow) CImageFltManager;
    // A manager whose filters cannot be created is deleted here, so the caller gets either a ready
    // manager or null and has one case to test.
    if (filters && filters->CreateFilters(g_moduleInstance) != ImgOk) {
        delete filters;
        return nullptr;
    }
    return filters;
}

const InterpretorServices kServices = {
    [] { return static_cast<CSoundDeviceObject*>(GetSoundManager()->CreateDevice(0, nullptr)); },
    CreateMciCallbackWindow,
    DestroyMciCallbackWindow,
    CIVideo::RefreshAllOpen,
    CIVideo::IsAnyPlayingInSurface,
    CreateImageFilters,
    [](CImageFltManager* filters) { delete filters; },
    [](CInterpretor* interpretor) { return new (std::nothrow) LorNetLibrary(interpretor); },
    [](LorNetLibrary* library) { delete library; },
    ServiceNetworking,
    NetworkingNeedsPasses,
    [](CInterpretor* interpretor) { return new (std::nothrow) CIFontContainer(interpretor); },
    [](CIFontContainer* container) { delete container; },
    [](CIBaseClassImpl* window) -> void* { return static_cast<CIWindow*>(window)->GetHandle(); },
};

} // namespace

int ModuleStartup()
{
    RegisterMainWindowClass();
    InitSurfaceLibrary();
    SetPaletteFunctions(&kPaletteFunctions);
    SetInterpretorServices(&kServices);
    SetWindowActivationHook([](CIWindow* window) {
        OnScriptWindowActivated(window->CIBaseClassImpl::GetInterpretor(), window->GetHandle());
    });
    return 0;
}

void ModuleShutdown()
{
    // Withdrawn in the reverse order of start-up, so that no palette call through the table
    // reaches the surface library after it has ended.
    SetWindowActivationHook(nullptr);
    SetInterpretorServices(nullptr);
    SetPaletteFunctions(nullptr);
    ExitSurfaceLibrary();
}
