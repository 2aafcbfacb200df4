/*
 * Makes the Direct3D driver from the installed platform table, and through it renderers, polygons
 * and textures. The table has to be installed before Create or IsAvailable can succeed. Renderers
 * share one primary surface by count: the first one handed over starts at one user, and the last
 * release frees it.
 */
#include "render/direct3d/LAPI_Direct3D.h"

#include "render/RenderPlatform.h"
#include "render/direct3d/LPolygon_Direct3D.h"
#include "render/direct3d/LRenderAPI_Direct3D.h"
#include "render/direct3d/LTexture_Direct3D.h"

namespace {
const D3DPlatform* g_platform = nullptr;
}

void SetD3DPlatform(const D3DPlatform* platform) { g_platform = platform; }
const D3DPlatform* GetD3DPlatform() { return g_platform; }

LAPICLBK* LAPI_Direct3D::Create()
{
    if (!g_platform)
        return nullptr;
    auto* d = new LAPI_Direct3D(g_platform->createSystem());  // owned by the registry's live list
    // Without a system the platform is not asked for its catalogue, yet the driver is still
    // returned and marked enumerated.
    if (d->system)
        g_platform->enumerate(*d);
    d->enumerated = 1;
    return d;
}

int LAPI_Direct3D::IsAvailable()
{
    // A desktop depth of 0, meaning it could not be read, fails this test too.
    return g_platform && g_platform->directXVersion() >= 0x600 && GetRenderPlatform().desktopDepth() >= 15;
}

LAPI_Direct3D::LAPI_Direct3D(std::unique_ptr<LD3DSystem> s) : system(std::move(s)) {}

LAPI_Direct3D::~LAPI_Direct3D()
{
    // Done here because the base destructor runs only after this class's members and overrides are
    // gone.
    RemoveAllDisplayDrivers();
    DestroyAllRenderers();
    primary.reset();
    primaryUsers = 0;
}

LRenderAPICLBK* LAPI_Direct3D::CreateRenderer(L3DWorld* world)
{
    auto* r = new LRenderAPI_Direct3D(world, this);  // owned by the renderer list
    AddRenderer(r);
    return r;
}

LPolygon* LAPI_Direct3D::CreatePolygon(L3DObject* owner, int32_t kind, void* companion)
{
    return new LPolygon_Direct3D(owner, kind, companion);
}

LTexture* LAPI_Direct3D::CreateTexture(L3DWorld* world, const char* name, LCLBKObject* callback)
{
    return new LTexture_Direct3D(world, name, callback);
}

void LAPI_Direct3D::SharePrimarySurface(std::unique_ptr<LD3DObject> surface)
{
    // A surface offered while one is shared is destroyed on return, and the count stays as it was.
    if (!surface || primary)
        return;
    primary = std::move(surface);
    primaryUsers = 1;
}

void LAPI_Direct3D::SharePrimarySurface(LD3DObject* shared)
{
    if (shared && shared == primary.get())
        ++primaryUsers;
}

void LAPI_Direct3D::ReleasePrimarySurface()
{
    if (!primary)
        return;
    if (--primaryUsers == 0)
        primary.reset();
}
