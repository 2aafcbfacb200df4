/*
 * Implements the platform table through which the renderer creates its DirectDraw system, fills
 * its catalogue and learns the DirectX version. The system object makes surfaces, clippers and
 * devices and returns them as opaque objects, which later calls cast back to their COM interfaces.
 * Enumeration runs as nested callbacks, from display devices to Direct3D devices to display modes,
 * each level passing a stack context to the next, and drops entries that end up empty. The version
 * probe stands apart: it loads DirectDraw itself, tries successively newer interfaces and keeps
 * its answer in two globals.
 */
#include "render/direct3d/win32/D3DPlatformWin32.h"

#include <cstring>
#include <new>

#include "render/direct3d/LAPI_Direct3D.h"
#include "render/direct3d/win32/D3DDeviceWin32.h"

namespace {

// A surface or clipper of the DirectDraw object.
template <class T>
class Held : public LD3DObject {
public:
    explicit Held(ComRef<T> p) : ref(std::move(p)) {}
    ComRef<T> ref;
};
using SurfaceObject = Held<IDirectDrawSurface4>;
using ClipperObject = Held<IDirectDrawClipper>;

// The cast is unchecked, so the object must be one that Wrap made; a clipper object passed here
// would be undefined behaviour.
IDirectDrawSurface4* SurfaceOf(LD3DObject& o) { return static_cast<SurfaceObject&>(o).ref.Get(); }

// An empty reference becomes a null pointer, so callers need to test only the returned object and
// not what it holds.
std::unique_ptr<LD3DObject> Wrap(ComRef<IDirectDrawSurface4> s)
{
    if (!s)
        return nullptr;
    return std::make_unique<SurfaceObject>(std::move(s));
}

GUID ToGuid(const LD3DGuid& g)
{
    GUID out;
    // The portable record keeps the bytes in GUID memory order, so a plain copy is enough;
    // AddD3DDevice copies the other way.
    std::memcpy(&out, g.bytes, sizeof out);
    return out;
}

// The DirectDraw object of the default display device and its IDirect3D3.
class D3DSystemWin32 : public LD3DSystem {
public:
    D3DSystemWin32(ComRef<IDirectDraw4> dd, ComRef<IDirect3D3> d3d) : m_dd(std::move(dd)), m_d3d(std::move(d3d)) {}

    IDirectDraw4* DirectDraw() const { return m_dd.Get(); }

    int32_t SetCooperativeLevel(void* window, uint32_t flags) override
    {
        return int32_t(m_dd->SetCooperativeLevel(static_cast<HWND>(window), flags));
    }
    int32_t SetDisplayMode(uint32_t width, uint32_t height, uint32_t bits) override
    {
        return int32_t(m_dd->SetDisplayMode(width, height, bits, 0, 0));
    }
    void RestoreDisplayMode() override { m_dd->RestoreDisplayMode(); }
    // Reads the mode in force at the time of the call, so after SetDisplayMode it gives that
    // mode's depth. A failed query gives 0.
    uint32_t DesktopBits() override
    {
        DDSURFACEDESC2 desc = {};
        // DirectDraw recognises the structure version by this field and rejects the call if it is
        // not set; the same holds for the other sized structures here.
        desc.dwSize = sizeof desc;
        if (FAILED(m_dd->GetDisplayMode(&desc)))
            return 0;
        return desc.ddpfPixelFormat.dwRGBBitCount;
    }
    std::unique_ptr<LD3DObject> CreatePrimary(bool flipping) override
    {
        DDSURFACEDESC2 desc = {};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        // A flipping primary is a chain of two surfaces, the visible one and one back buffer. The
        // count, the flip flag and the complex flag belong together, and the 3D flag lets the
        // chain serve as a render target. Without flipping, a single plain primary is made.
        if (flipping) {
            desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
            desc.dwBackBufferCount = 1;
            desc.ddsCaps.dwCaps |= DDSCAPS_3DDEVICE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        }
        ComRef<IDirectDrawSurface4> s;
        if (FAILED(m_dd->CreateSurface(&desc, s.Out(), nullptr)))
            return nullptr;
        return Wrap(std::move(s));
    }
    // Succeeds only for a primary created with flipping, since otherwise no back buffer is
    // attached. The result holds its own reference to the attached surface.
    std::unique_ptr<LD3DObject> GetBackBuffer(LD3DObject& primary) override
    {
        DDSCAPS2 caps = {};
        caps.dwCaps = DDSCAPS_BACKBUFFER;
        ComRef<IDirectDrawSurface4> s;
        if (FAILED(SurfaceOf(primary)->GetAttachedSurface(&caps, s.Out())))
            return nullptr;
        return Wrap(std::move(s));
    }
    std::unique_ptr<LD3DObject> CreateRenderTarget(uint32_t width, uint32_t height) override
    {
        DDSURFACEDESC2 desc = {};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
        desc.dwWidth = width;
        desc.dwHeight = height;
        // No pixel format is given, so the surface takes the format of the current display mode.
        // The 3D flag is what allows CreateDevice to render into it.
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        ComRef<IDirectDrawSurface4> s;
        if (FAILED(m_dd->CreateSurface(&desc, s.Out(), nullptr)))
            return nullptr;
        return Wrap(std::move(s));
    }
    std::unique_ptr<LD3DObject> CreateClipper(void* window) override
    {
        ComRef<IDirectDrawClipper> c;
        // The second call runs only if the first succeeded, so c is never used while empty. If
        // attaching the window fails, the clipper is released on return.
        if (FAILED(m_dd->CreateClipper(0, c.Out(), nullptr)) || FAILED(c->SetHWnd(0, static_cast<HWND>(window))))
            return nullptr;
        return std::make_unique<ClipperObject>(std::move(c));
    }
    int32_t SetClipper(LD3DObject& primary, LD3DObject& clipper) override
    {
        return int32_t(SurfaceOf(primary)->SetClipper(static_cast<ClipperObject&>(clipper).ref.Get()));
    }
    // On failure the DirectDraw error code is returned and both descriptions stay untouched;
    // success is always reported as exactly 0.
    int32_t FindDevice(const LD3DGuid& guid, LD3DDeviceDesc& hardware, LD3DDeviceDesc& emulation) override
    {
        D3DFINDDEVICESEARCH search = {};
        search.dwSize = sizeof search;
        search.dwFlags = D3DFDS_GUID;
        search.guid = ToGuid(guid);
        D3DFINDDEVICERESULT result = {};
        result.dwSize = sizeof result;
        const HRESULT hr = m_d3d->FindDevice(&search, &result);
        if (FAILED(hr))
            return int32_t(hr);
        hardware = ToPortable(result.ddHwDesc);
        emulation = ToPortable(result.ddSwDesc);
        return 0;
    }
    void EnumZBufferFormats(const LD3DGuid& guid, int (*take)(const LD3DPixelFormat*, void*), void* context) override
    {
        // Carries the portable callback and its context through the single pointer DirectDraw
        // hands back. It can live on the stack because the enumeration finishes before this method
        // returns.
        struct Walk {
            int (*take)(const LD3DPixelFormat*, void*);
            void* context;
        } walk{take, context};
        auto each = [](DDPIXELFORMAT* f, void* c) -> HRESULT {
            auto* w = static_cast<Walk*>(c);
            // A null format is passed on to the callback, not swallowed. In both branches a zero
            // answer from the callback stops the enumeration.
            if (!f)
                return w->take(nullptr, w->context) ? D3DENUMRET_OK : D3DENUMRET_CANCEL;
            const LD3DPixelFormat p = ToPortable(*f);
            return w->take(&p, w->context) ? D3DENUMRET_OK : D3DENUMRET_CANCEL;
        };
        const GUID g = ToGuid(guid);
        m_d3d->EnumZBufferFormats(g, each, &walk);
    }
    std::unique_ptr<LD3DObject> CreateZBuffer(uint32_t width, uint32_t height, bool videoMemory,
                                              const LD3DPixelFormat& format) override
    {
        DDSURFACEDESC2 desc = {};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        desc.dwWidth = width;
        desc.dwHeight = height;
        // The memory must suit the device that will use the buffer: hardware devices need video
        // memory, software rasterizers system memory.
        desc.ddsCaps.dwCaps = (videoMemory ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY) | DDSCAPS_ZBUFFER;
        desc.ddpfPixelFormat = ToPlatform(format);
        // This field shares a union with the RGB bit count, so the assignment fixes the depth
        // whatever the conversion stored there.
        desc.ddpfPixelFormat.dwZBufferBitDepth = format.bitCount;
        ComRef<IDirectDrawSurface4> s;
        if (FAILED(m_dd->CreateSurface(&desc, s.Out(), nullptr)))
            return nullptr;
        return Wrap(std::move(s));
    }
    // Attach the buffer before CreateDevice is called on the target, because a device picks up the
    // depth buffer when it is created.
    int32_t AttachZBuffer(LD3DObject& target, LD3DObject& zBuffer) override
    {
        return int32_t(SurfaceOf(target)->AddAttachedSurface(SurfaceOf(zBuffer)));
    }
    std::unique_ptr<LD3DDevice> CreateDevice(const LD3DGuid* guid, LD3DObject& target) override
    {
        // A null identifier selects the RGB software rasterizer.
        const GUID g = guid ? ToGuid(*guid) : IID_IDirect3DRGBDevice;
        ComRef<IDirect3DDevice3> device;
        if (FAILED(m_d3d->CreateDevice(g, SurfaceOf(target), device.Out(), nullptr)))
            return nullptr;
        // The new device is moved in, but the other two references are shared, because this system
        // goes on using them.
        return std::make_unique<D3DDeviceWin32>(std::move(device), ComRef<IDirect3D3>::Share(m_d3d.Get()),
                                                ComRef<IDirectDraw4>::Share(m_dd.Get()));
    }
    bool WaitForVerticalBlank() override
    {
        return SUCCEEDED(m_dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr));
    }
    void Flip(LD3DObject& primary) override { SurfaceOf(primary)->Flip(nullptr, 0); }
    void Blt(LD3DObject& destination, int32_t x, int32_t y, LD3DObject& source, uint32_t width,
             uint32_t height) override
    {
        // Both rectangles have the same size, so nothing is stretched. A 640 by 480 source drawn
        // at (100, 50) is read from (0, 0, 640, 480) and written to (100, 50, 740, 530).
        RECT from = {0, 0, LONG(width), LONG(height)};
        RECT to = from;
        OffsetRect(&to, x, y);
        SurfaceOf(destination)->Blt(&to, SurfaceOf(source), &from, 0, nullptr);
    }
    void DrawStatistics(LD3DObject& surface, const char* text) override
    {
        HDC dc = nullptr;
        // The surface stays locked while the device context is out, so each successful GetDC must
        // reach ReleaseDC before the surface is blitted or flipped.
        if (FAILED(SurfaceOf(surface)->GetDC(&dc)))
            return;
        // Leaves the picture visible between the letters instead of filling a box behind the text.
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        TextOutA(dc, 0, 0, text, int(std::strlen(text)));
        SurfaceOf(surface)->ReleaseDC(dc);
    }
    void ClientOrigin(void* window, int32_t& x, int32_t& y) override
    {
        POINT p = {0, 0};
        ClientToScreen(static_cast<HWND>(window), &p);
        x = p.x;
        y = p.y;
    }
    int32_t GetWindowStyle(void* window) override { return int32_t(GetWindowLongA(static_cast<HWND>(window), GWL_STYLE)); }
    void SetWindowStyle(void* window, int32_t style) override
    {
        SetWindowLongA(static_cast<HWND>(window), GWL_STYLE, style);
    }

private:
    ComRef<IDirectDraw4> m_dd;
    ComRef<IDirect3D3> m_d3d;
};

// Asks for the original interface on the default display, then queries the newer ones from it. The
// queried interfaces hold their own references, so the first one may be dropped on return. Any
// failure gives null, and the references gained so far are released.
std::unique_ptr<LD3DSystem> CreateSystem()
{
    ComRef<IDirectDraw> first;
    if (FAILED(DirectDrawCreate(nullptr, first.Out(), nullptr)))
        return nullptr;
    ComRef<IDirectDraw4> dd;
    if (FAILED(first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(dd.Out()))))
        return nullptr;
    ComRef<IDirect3D3> d3d;
    if (FAILED(dd->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(d3d.Out()))))
        return nullptr;
    return std::make_unique<D3DSystemWin32>(std::move(dd), std::move(d3d));
}

// ---- The catalogue ----

struct DisplayContext {
    LAPI_Direct3D* driver;
    // Null when the driver has no system, in which case AddDisplayDevice adds nothing.
    IDirectDraw4* dd;
};

struct DeviceContext {
    LAPI_Direct3D* driver;
    IDirectDraw4* dd;
    LDisplayDriverInfo* display;
    // True for the display reported without an identifier; only there are software devices listed
    // and devices marked as windowed.
    bool defaultDisplay;
    DDCAPS hardwareCaps;
};

struct ModeContext {
    LAPI_Direct3D* driver;
    LDeviceInfo* device;
    // DDBD_ bits of the depths the device can render to, taken from the description that
    // AddD3DDevice chose.
    DWORD renderDepths;
};

HRESULT CALLBACK AddMode(DDSURFACEDESC2* desc, void* context)
{
    auto* c = static_cast<ModeContext*>(context);
    if (!desc || !c)
        return DDENUMRET_CANCEL;
    const uint32_t b = desc->ddpfPixelFormat.dwRGBBitCount;
    // Skips palettized modes and the depths the device cannot render to. With only DDBD_16 set, 24
    // and 32 bit modes are passed over and 16 bit modes are kept. Skipping returns OK so that the
    // enumeration goes on.
    if (b == 8 || (b == 32 && !(c->renderDepths & DDBD_32)) || (b == 24 && !(c->renderDepths & DDBD_24)) ||
        (b == 16 && !(c->renderDepths & DDBD_16)))
        return DDENUMRET_OK;
    // The description is DirectDraw's and valid only during this callback, while AddD3DDevice
    // reads the stored modes afterwards.
    auto* copy = new (std::nothrow) DDSURFACEDESC2(*desc);  // owned by the mode record
    if (!copy)
        return DDENUMRET_CANCEL;
    const uint32_t size[2] = {desc->dwWidth, desc->dwHeight};
    c->driver->AddDisplayMode(c->device, size, int8_t(b), reinterpret_cast<uintptr_t>(copy));
    return DDENUMRET_OK;
}

HRESULT CALLBACK AddD3DDevice(GUID* guid, char* description, char* name, D3DDEVICEDESC* hw, D3DDEVICEDESC* sw,
                              void* context)
{
    (void)description;
    auto* c = static_cast<DeviceContext*>(context);
    if (!guid || !hw || !sw || !c)
        return D3DENUMRET_CANCEL;
    if (IsEqualGUID(*guid, IID_IDirect3DNullDevice))
        return D3DENUMRET_OK;
    // Nonzero flags in the hardware description mark a hardware device; otherwise the software
    // description is the one used.
    const bool hardware = hw->dwFlags != 0;
    if (!hardware && !c->defaultDisplay)
        return D3DENUMRET_OK;
    // The nothrow form turns a failed allocation into a null that ends the enumeration, where an
    // exception would have to unwind through DirectDraw's own frames.
    auto* data = new (std::nothrow) LD3DDeviceData;  // owned by the device record
    if (!data)
        return D3DENUMRET_CANCEL;
    std::memcpy(data->guid.bytes, guid, sizeof data->guid.bytes);
    const D3DDEVICEDESC& used = hardware ? *hw : *sw;
    data->description = ToPortable(used);
    data->hardware = hardware ? 1 : 0;
    LDeviceInfo* device = c->driver->AddDevice(c->display, name, 1, reinterpret_cast<uintptr_t>(data));
    // Each hardware device overwrites the previous choice, so the last one enumerated becomes the
    // default.
    if (hardware)
        c->display->defaultDevice = device;
    ModeContext modes{c->driver, device, used.dwDeviceRenderBitDepth};
    // Fills the device's mode list before returning; the windowed test and the empty-list test
    // below both depend on it.
    c->dd->EnumDisplayModes(0, nullptr, &modes, AddMode);
    DDSURFACEDESC2 current = {};
    current.dwSize = sizeof current;
    c->dd->GetDisplayMode(&current);
    const uint32_t desktopBits = current.ddpfPixelFormat.dwRGBBitCount;
    device->windowed = 0;
    // Rendering in a window needs a mode of the desktop's depth. With a 16 bit desktop, one listed
    // 16 bit mode is enough to mark the data record; the device record is marked as well only on
    // the default display.
    if (c->hardwareCaps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED) {
        for (LDisplayModeInfo* m = device->firstMode; m; m = m->next) {
            const auto* d = reinterpret_cast<const DDSURFACEDESC2*>(m->data);
            if (d && d->ddpfPixelFormat.dwRGBBitCount == desktopBits) {
                data->windowed = 1;
                if (c->defaultDisplay)
                    device->windowed = 1;
            }
        }
    }
    if (!device->firstMode) {
        // Unlinked from the display driver, then destroyed.
        LDeviceInfo** link = &c->display->firstDevice;
        while (*link && *link != device)
            link = &(*link)->next;
        if (*link)
            *link = device->next;
        // The default falls back to the first remaining device, or to null if the list is now
        // empty, so it never points at the destroyed one.
        if (c->display->defaultDevice == device)
            c->display->defaultDevice = c->display->firstDevice;
        c->driver->DestroyDevice(device);
    }
    return D3DENUMRET_OK;
}

// TRUE moves on to the next display and is also the answer when this one is skipped; FALSE, after
// a failed allocation, ends the enumeration.
BOOL WINAPI AddDisplayDevice(GUID* guid, char* description, char* name, void* context, HMONITOR)
{
    (void)name;
    auto* c = static_cast<DisplayContext*>(context);
    if (!c || !c->dd)
        return TRUE;
    ComRef<IDirect3D3> d3d;
    if (FAILED(c->dd->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(d3d.Out()))))
        return TRUE;
    // The default display has no identifier and keeps a null key, which is why a null is an error
    // only when an identifier was given.
    auto* key = guid ? new (std::nothrow) LD3DGuid : nullptr;  // owned by the display-driver record
    if (guid && !key)
        return FALSE;
    if (key)
        std::memcpy(key->bytes, guid, sizeof key->bytes);
    DeviceContext devices{c->driver, c->dd, nullptr, guid == nullptr, {}};
    devices.hardwareCaps.dwSize = sizeof devices.hardwareCaps;
    DDCAPS emulation = {};
    emulation.dwSize = sizeof emulation;
    c->dd->GetCaps(&devices.hardwareCaps, &emulation);
    // The record must exist before the devices are enumerated, since AddD3DDevice hangs its
    // devices on it. It is removed again below if no device was left with a usable mode.
    devices.display = c->driver->AddDisplayDriver(description, reinterpret_cast<uintptr_t>(key));
    d3d->EnumDevices(AddD3DDevice, &devices);
    if (!devices.display->firstDevice)
        c->driver->RemoveDisplayDriver(devices.display);
    return TRUE;
}

// The older enumeration function reports no monitor, so this adapter supplies a null one.
BOOL WINAPI AddDisplayDeviceOld(GUID* guid, char* description, char* name, void* context)
{
    return AddDisplayDevice(guid, description, name, context, nullptr);
}

void Enumerate(LAPI_Direct3D& driver)
{
    // The cast relies on the driver's system having come from CreateSystem.
    auto* sys = static_cast<D3DSystemWin32*>(driver.system.get());
    DisplayContext context{&driver, sys ? sys->DirectDraw() : nullptr};
    // This neither loads the library nor adds a reference to it, so there is nothing to free
    // afterwards.
    HMODULE module = GetModuleHandleA("DDRAW.DLL");
    if (!module)
        return;
    using EnumerateEx = HRESULT(WINAPI*)(LPDDENUMCALLBACKEXA, void*, DWORD);
    // Looked up by name because older DirectDraw libraries do not export it; the plain enumeration
    // below covers those.
    auto ex = reinterpret_cast<EnumerateEx>(reinterpret_cast<void*>(GetProcAddress(module, "DirectDrawEnumerateExA")));
    if (ex)
        ex(AddDisplayDevice, &context, 7);
    else
        DirectDrawEnumerateA(AddDisplayDeviceOld, &context);
}

uint32_t DirectXVersion()
{
    uint32_t version = 0, platform = 0;
    GetDirectXVersion(&version, &platform);
    return version;
}

// The entries are matched to the table's fields by position, so their order must follow the
// declaration of D3DPlatform.
const D3DPlatform kPlatform = {CreateSystem, Enumerate, DirectXVersion};

// The kept answer; 0xFFFFFFFF until a probe with a known platform.
uint32_t g_version = 0xFFFFFFFF, g_platform = 0xFFFFFFFF;

}  // namespace

const D3DPlatform* Win32D3DPlatform() { return &kPlatform; }

IDirectDrawSurface4* D3DSurfaceOf(LD3DObject& object) { return SurfaceOf(object); }

void GetDirectXVersion(uint32_t* version, uint32_t* platform)
{
    // Stores the answer only for a known platform. A failure reported as (0, 0) leaves the markers
    // in place, so the next call probes again, while version 0 with a known platform is kept like
    // any other result.
    auto answer = [&](uint32_t v, uint32_t p) {
        if (p != 0) {
            g_version = v;
            g_platform = p;
        }
        *version = v;
        *platform = p;
    };
    if (g_version != 0xFFFFFFFF && g_platform != 0xFFFFFFFF) {
        answer(g_version, g_platform);
        return;
    }
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info)) {
        answer(0, 0);
        return;
    }
    const uint32_t p = info.dwPlatformId == VER_PLATFORM_WIN32_NT ? 2 : 1;
    // Takes a counted reference, so each exit from here on must free the library.
    HMODULE library = LoadLibraryA("DDRAW.DLL");
    if (!library) {
        OutputDebugStringA("Couldn't LoadLibrary DDraw\r\n");
        answer(0, 0);
        return;
    }
    using Create = HRESULT(WINAPI*)(GUID*, IDirectDraw**, IUnknown*);
    auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(library, "DirectDrawCreate")));
    ComRef<IDirectDraw> dd;
    // A missing entry point is caught before the call; in either case dd is empty, so the library
    // can be freed at once.
    if (!create || FAILED(create(nullptr, dd.Out(), nullptr))) {
        if (create)
            OutputDebugStringA("Couldn't create DDraw\r\n");
        FreeLibrary(library);
        answer(0, 0);
        return;
    }
    // The version climbs with each interface found: 0x100 for plain DirectDraw, 0x300 with
    // IDirectDraw2, 0x500 with the third surface interface and 0x600 with the fourth. A system
    // that offers surface 3 but not surface 4 ends at 0x500.
    uint32_t v = 0x100;
    ComRef<IDirectDraw2> dd2;
    if (FAILED(dd->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(dd2.Out())))) {
        OutputDebugStringA("Couldn't QI DDraw2\r\n");
    } else {
        // Only the existence of the interface mattered; the remaining steps use the original one.
        dd2.Reset();
        v = 0x300;
        // DirectDraw refuses to create surfaces until a cooperative level is set. If this step or
        // the surface creation fails, the version drops back to 0 instead of staying at 0x300.
        if (FAILED(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL))) {
            OutputDebugStringA("Couldn't Set coop level\r\n");
            v = 0;
        } else {
            DDSURFACEDESC desc = {};
            desc.dwSize = sizeof desc;
            desc.dwFlags = DDSD_CAPS;
            desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
            ComRef<IDirectDrawSurface> primary;
            if (FAILED(dd->CreateSurface(&desc, primary.Out(), nullptr))) {
                OutputDebugStringA("Couldn't CreateSurface\r\n");
                v = 0;
            } else {
                ComRef<IDirectDrawSurface3> s3;
                if (SUCCEEDED(primary->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void**>(s3.Out())))) {
                    v = 0x500;
                    ComRef<IDirectDrawSurface4> s4;
                    if (SUCCEEDED(primary->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(s4.Out()))))
                        v = 0x600;
                }
            }
        }
    }
    // Releasing runs code inside the library, so it must come before FreeLibrary. The surfaces
    // were already released when their blocks ended.
    dd.Reset();
    FreeLibrary(library);
    answer(v, p);
}
