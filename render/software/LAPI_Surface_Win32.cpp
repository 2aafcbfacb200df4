#include "render/software/LAPI_Surface_Win32.h"

#include "render/RenderPlatform.h"
#include "render/software/LPolygon_Software.h"
#include "render/software/LRenderAPI_Surface_Win32.h"

LAPICLBK* LAPI_Surface_Win32::Create()
{
    auto* d = new LAPI_Surface_Win32;  // owned by the registry's live list
    if (!d->enumerated) {
        d->EnumerateModes();
        d->enumerated = 1;
    }
    return d;
}

LAPI_Surface_Win32::~LAPI_Surface_Win32()
{
    RemoveAllDisplayDrivers();
    DestroyAllRenderers();
}

LRenderAPICLBK* LAPI_Surface_Win32::CreateRenderer(L3DWorld* world)
{
    auto* r = new LRenderAPI_Surface_Win32(world, this);  // owned by the renderer list
    AddRenderer(r);
    return r;
}

LPolygon* LAPI_Surface_Win32::CreatePolygon(L3DObject* owner, int32_t kind, void* companion)
{
    return new LPolygon_Software(owner, kind, companion);
}

void LAPI_Surface_Win32::EnumerateModes()
{
    LDisplayDriverInfo* d = AddDisplayDriver("Default", 0);
    LDeviceInfo* device = AddDevice(d, "Default", 1, 0);
    struct Context {
        LAPI_Surface_Win32* driver;
        LDeviceInfo* device;
    } context{this, device};
    GetRenderPlatform().enumDisplaySettings(
        [](void* c, uint32_t width, uint32_t height, uint32_t bits) {
            auto* ctx = static_cast<Context*>(c);
            const uint32_t size[2] = {width, height};
            ctx->driver->AddDisplayMode(ctx->device, size, int8_t(bits), 0);
        },
        &context);
}
