/*
 * Holds what a render-API driver knows about the machine: a linked list of display drivers, each
 * with devices, each with display modes, beside the list of live renderers. AddPlatformModes fills
 * the tree from the platform table, and the mode checks and the closest-mode search then read it
 * to settle a size and depth. Teardown walks the same tree downwards and hands the data value
 * stored at each level to its free function. The platform table is one pointer shared by the whole
 * process, with a built-in fallback.
 */
#include "engine3d/LAPICLBK.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/RenderPlatform.h"

namespace {

// Cuts a name to 63 characters and a terminator; a null name becomes empty text.
void CopyName(char (&out)[64], const char* name)
{
    std::snprintf(out, sizeof out, "%s", name ? name : "");
}

// Depths 15 and 16 count as one, so a request for 15 is met by a 16-bit mode, while 24 and 32 stay
// distinct.
int32_t SameDepthClass(int32_t d) { return d == 15 ? 16 : d; }

// Stands in until a platform is set: a 16-bit desktop, no modes to list, a clock that stays at 0
// and a last entry that does nothing.
const RenderPlatform kPortablePlatform = {
    [] { return int32_t{16}; },
    [](void (*)(void*, uint32_t, uint32_t, uint32_t), void*) {},
    [] { return uint32_t{0}; },
    [](void*, cSurfaceRef&, const char*) {},
};
const RenderPlatform* g_platform = &kPortablePlatform;

}  // namespace

// Keeps the pointer and makes no copy, so the table must outlive its use. Null brings the fallback
// back, so GetRenderPlatform has a table to return.
void SetRenderPlatform(const RenderPlatform* platform) { g_platform = platform ? platform : &kPortablePlatform; }

const RenderPlatform& GetRenderPlatform() { return *g_platform; }

LAPICLBK::~LAPICLBK()
{
    RemoveAllDisplayDrivers();
    DestroyAllRenderers();
}

void LAPICLBK::DestroyRenderer(LRenderAPICLBK* renderer)
{
    if (!renderer)
        return;
    delete renderer;
    // The pointer serves only as a value to compare here; the object behind it is gone.
    auto it = std::find(renderers.begin(), renderers.end(), renderer);
    if (it != renderers.end())
        renderers.erase(it);
}

void LAPICLBK::AddPlatformModes(bool palettes)
{
    LDisplayDriverInfo* d = AddDisplayDriver("Default", 0);
    LDeviceInfo* device = AddDevice(d, "Default", 1, 0);
    struct Context {
        LAPICLBK* driver;
        LDeviceInfo* device;
        bool palettes;
    } context{this, device, palettes};
    // The callback captures nothing, so its state travels through the void pointer. The context
    // lives on this stack frame and must not be kept after the enumeration returns.
    GetRenderPlatform().enumDisplaySettings(
        [](void* c, uint32_t width, uint32_t height, uint32_t bits) {
            auto* ctx = static_cast<Context*>(c);
            // Modes of 8 bits need a palette and are skipped unless the caller supports them.
            if (bits == 8 && !ctx->palettes)
                return;
            const uint32_t size[2] = {width, height};
            ctx->driver->AddDisplayMode(ctx->device, size, int8_t(bits), 0);
        },
        &context);
}

void LAPICLBK::DestroyAllRenderers()
{
    // DestroyRenderer erases from this same list, so the loop takes the front afresh each time
    // instead of holding an iterator.
    while (!renderers.empty())
        DestroyRenderer(renderers.front());
}

void LAPICLBK::GetName(char* buffer, size_t size) const
{
    if (!buffer || size == 0)
        return;
    const char* name = GetDisplayName();
    size_t i = 0;
    for (; i + 1 < size && name[i]; ++i)
        buffer[i] = name[i];
    // The rest of the buffer is cleared too: "DIB" in a buffer of 8 gives three letters and five
    // zeros.
    for (; i + 1 < size; ++i)
        buffer[i] = 0;
    buffer[size - 1] = 0;
}

void LAPICLBK::ReleaseRenderers()
{
    // The grid's objects belong to the renderer's world: it goes before the world does.
    for (LRenderAPICLBK* r : renderers) {
        r->DetachCamera();
        // 14 is 2 + 4 + 8, the three axes, so HideGrid finds none left visible and frees the grid
        // while the world still exists.
        r->HideGrid(14);
        r->world = nullptr;
    }
}

LDisplayDriverInfo* LAPICLBK::AddDisplayDriver(const char* name, uintptr_t key)
{
    auto* d = new LDisplayDriverInfo;
    CopyName(d->name, name);
    d->key = key;
    if (!firstDisplayDriver) {
        firstDisplayDriver = lastDisplayDriver = d;
        return d;
    }
    LDisplayDriverInfo* last = firstDisplayDriver;
    while (last->next)
        last = last->next;
    last->next = d;
    d->previous = last;
    return d;
}

LDeviceInfo* LAPICLBK::AddDevice(LDisplayDriverInfo* displayDriver, const char* name, uint32_t windowed, uintptr_t data)
{
    if (!displayDriver)
        return nullptr;
    auto* device = new LDeviceInfo;
    CopyName(device->name, name);
    device->windowed = windowed;
    device->data = data;
    if (!displayDriver->firstDevice) {
        // The first device added becomes the default, so the order of adding decides where a new
        // renderer starts.
        displayDriver->firstDevice = displayDriver->defaultDevice = device;
        return device;
    }
    LDeviceInfo* last = displayDriver->firstDevice;
    while (last->next)
        last = last->next;
    last->next = device;
    return device;
}

// Takes over data whatever the outcome: it is freed at once for a null device or a duplicate, and
// otherwise kept until DestroyDevice. A duplicate returns the mode already listed.
LDisplayModeInfo* LAPICLBK::AddDisplayMode(LDeviceInfo* device, const uint32_t size[2], int8_t depth, uintptr_t data)
{
    if (!device) {
        FreeDisplayModeData(data);
        return nullptr;
    }
    if (!device->firstMode) {
        device->selectedMode = nullptr;
    } else {
        for (LDisplayModeInfo* m = device->firstMode; m; m = m->next)
            if (m->depth == depth && m->width == size[0] && m->height == size[1]) {
                // The duplicate's data would be lost: it is freed here.
                FreeDisplayModeData(data);
                return m;
            }
    }
    auto* mode = new LDisplayModeInfo;
    mode->depth = depth;
    mode->width = size[0];
    mode->height = size[1];
    std::snprintf(mode->text, sizeof mode->text, " %d x %d ( %d BPP )", int(size[0]), int(size[1]), int(depth));
    mode->data = data;
    if (!device->firstMode) {
        device->firstMode = mode;
        return mode;
    }
    LDisplayModeInfo* last = device->firstMode;
    while (last->next)
        last = last->next;
    last->next = mode;
    mode->previous = last;
    return mode;
}

// Frees the device without unlinking it from its display driver, so it suits a caller that
// discards the whole device list, as RemoveDisplayDriver does.
void LAPICLBK::DestroyDevice(LDeviceInfo* device)
{
    if (!device)
        return;
    for (LDisplayModeInfo* m = device->firstMode; m;) {
        LDisplayModeInfo* next = m->next;
        FreeDisplayModeData(m->data);
        delete m;
        m = next;
    }
    FreeDeviceData(device->data);
    delete device;
}

void LAPICLBK::RemoveDisplayDriver(LDisplayDriverInfo* d)
{
    if (!d)
        return;
    for (LDeviceInfo* device = d->firstDevice; device;) {
        LDeviceInfo* next = device->next;
        DestroyDevice(device);
        device = next;
    }
    FreeDisplayDriverData(d->key);
    // The head moves before the tail is fixed, because the tail falls back to the new head when d
    // has no predecessor. Removing the sole driver thus leaves both null.
    if (firstDisplayDriver == d)
        firstDisplayDriver = d->next;
    if (lastDisplayDriver == d)
        lastDisplayDriver = d->previous ? d->previous : firstDisplayDriver;
    if (d->previous)
        d->previous->next = d->next;
    if (d->next)
        d->next->previous = d->previous;
    delete d;
}

void LAPICLBK::RemoveAllDisplayDrivers()
{
    while (firstDisplayDriver)
        RemoveDisplayDriver(firstDisplayDriver);
    lastDisplayDriver = nullptr;
}

// Picks the mode of exactly this depth whose area is nearest; on a tie the earlier one wins. For
// 800 x 600 (480000), 640 x 480 is 172800 away and 1024 x 768 is 306432 away, so the smaller is
// taken. If no mode has the depth, the device's first mode is returned, or null if it has none.
LDisplayModeInfo* LAPICLBK::FindClosestMode(const uint32_t size[2], const LDisplayDriverInfo* displayDriver,
                                            const LDeviceInfo* device, int32_t, uint8_t depth) const
{
    if (!displayDriver || !device)
        return nullptr;
    LDisplayModeInfo* best = device->firstMode;
    uint32_t bestDifference = UINT32_MAX;
    const int64_t area = int64_t(size[0]) * size[1];
    for (LDisplayModeInfo* m = device->firstMode; m; m = m->next) {
        if (uint8_t(m->depth) != depth)
            continue;
        const int64_t d = area - int64_t(m->width) * m->height;
        const uint64_t difference = uint64_t(d < 0 ? -d : d);
        if (difference < bestDifference) {
            // The clamp keeps a 64-bit difference from wrapping when it is stored in 32 bits.
            bestDifference = uint32_t(std::min<uint64_t>(difference, UINT32_MAX - 1));
            best = m;
        }
    }
    return best;
}

// Compares areas, not sides: 800 x 600 (480000) is met by a 1024 x 480 mode (491520) of the same
// depth class.
int LAPICLBK::CheckModeSize(const LDeviceInfo* device, uint32_t width, uint32_t height, int32_t depth)
{
    if (!device)
        return kRenderBadArgument;
    const uint64_t area = uint64_t(width) * height;
    for (const LDisplayModeInfo* m = device->firstMode; m; m = m->next)
        if (SameDepthClass(m->depth) == SameDepthClass(depth) && uint64_t(m->width) * m->height >= area)
            return kRenderOk;
    return kRenderNoModeLargeEnough;
}

// Kind 4 asks for drawing in a window and needs a device whose windowed value is 1; kind 2 asks
// for full screen. Size plays no part here.
int LAPICLBK::CheckDeviceMode(const LDeviceInfo* device, int32_t kind, int32_t depth)
{
    if (!device || (kind != 2 && kind != 4))
        return kRenderBadArgument;
    if (kind == 4 && device->windowed != 1)
        return kRenderDepthNotOffered;
    for (const LDisplayModeInfo* m = device->firstMode; m; m = m->next)
        if (SameDepthClass(m->depth) == SameDepthClass(depth))
            return kRenderOk;
    return kRenderDepthNotOffered;
}
