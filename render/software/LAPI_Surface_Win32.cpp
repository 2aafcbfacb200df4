/*
 * Makes the software driver and the objects that belong to it: the mode catalogue is filled before
 * Create hands the driver out, and the factory methods pair its renderers with software polygons.
 */
#include "render/software/LAPI_Surface_Win32.h"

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
    // A software renderer's destructor gives its sprite polygon back through the driver, so
    // renderers must go first.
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

void LAPI_Surface_Win32::EnumerateModes() { AddPlatformModes(true); }
