/*
 * Sets up the DirectDraw driver, lists its display modes, and makes the renderers and polygons
 * that draw through it. Create obtains the IDirectDraw2 interface first, because the mode list and
 * the vertical-blank wait depend on it. Without the interface the driver still has its display and
 * device, only without modes.
 */
#include "render/software/win32/LAPI_DirectX.h"

#include "render/software/LPolygon_Software.h"
#include "render/software/win32/LRenderAPI_DirectX.h"

LAPICLBK* LAPI_DirectX::Create()
{
    auto* d = new LAPI_DirectX;  // owned by the registry's live list
    ComRef<IDirectDraw> first;
    if (SUCCEEDED(DirectDrawCreate(nullptr, first.Out(), nullptr)))
        first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(d->directDraw.Out()));
    if (!d->enumerated)
        d->EnumerateModes();
    d->enumerated = 1;
    return d;
}

LAPI_DirectX::~LAPI_DirectX()
{
    RemoveAllDisplayDrivers();
    DestroyAllRenderers();
}

LRenderAPICLBK* LAPI_DirectX::CreateRenderer(L3DWorld* world)
{
    auto* r = new LRenderAPI_DirectX(world, this);  // owned by the renderer list
    AddRenderer(r);
    return r;
}

LPolygon* LAPI_DirectX::CreatePolygon(L3DObject* owner, int32_t kind, void* companion)
{
    return new LPolygon_Software(owner, kind, companion);
}

int LAPI_DirectX::WaitForVerticalBlank()
{
    // Returns 0 at once when waiting is switched off or there is no interface.
    return verticalBlank && directDraw && SUCCEEDED(directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr)) ? 1
                                                                                                                 : 0;
}

void LAPI_DirectX::EnumerateModes()
{
    LDisplayDriverInfo* display = AddDisplayDriver("Default", 0);
    LDeviceInfo* device = AddDevice(display, "Default", 1, 0);
    if (!directDraw)
        return;
    // The callback cannot capture, so it gets its data through one pointer. EnumDisplayModes
    // returns only after the last callback, so a local is enough.
    struct Context {
        LAPICLBK* driver;
        LDeviceInfo* device;
    } context{this, device};
    // Every reported mode, all bit counts kept.
    auto add = [](DDSURFACEDESC* desc, void* c) -> HRESULT {
        if (desc) {
            auto* x = static_cast<Context*>(c);
            const uint32_t size[2] = {desc->dwWidth, desc->dwHeight};
            x->driver->AddDisplayMode(x->device, size, int8_t(desc->ddpfPixelFormat.dwRGBBitCount), 0);
        }
        return DDENUMRET_OK;
    };
    directDraw->EnumDisplayModes(0, nullptr, &context, add);
}
