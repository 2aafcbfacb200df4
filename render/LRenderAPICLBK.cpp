/*
 * Settles a renderer's size, depth and device, and keeps its viewport, grid and frame counters.
 * InitDisplay picks a depth and device that the display driver offers, calls Open, and then passes
 * the outcome to the camera and world. StepMode and SwitchFullScreen choose a new mode later and
 * hand it to SetMode. The display driver, device and mode pointers lead into the lists of the
 * LAPICLBK that made them, so that driver's lists must outlive their use here.
 */
#include "engine3d/LRenderAPICLBK.h"

#include <cstdio>

#include "engine3d/L3DGrid.h"
#include "engine3d/LAPICLBK.h"
#include "render/RenderPlatform.h"

namespace {

// The depths tried, in order, when the device does not offer the wanted one.
const int32_t* FallbackDepths(int32_t d)
{
    // Both loops in InitDisplay read exactly four entries, so a list must not be shorter. No list
    // contains 8, so that depth is used only when it was the one wanted.
    static const int32_t k8[] = {16, 15, 32, 24}, k15[] = {15, 16, 32, 24}, k16[] = {16, 15, 32, 24},
                         k24[] = {24, 16, 15, 32}, k32[] = {32, 16, 15, 24};
    switch (d) {
    case 8: return k8;
    case 15: return k15;
    case 24: return k24;
    case 32: return k32;
    default: return k16;
    }
}

}  // namespace

// Starts on the first display driver and the first mode of its default device; a driver with
// nothing listed leaves the mode unset.
LRenderAPICLBK::LRenderAPICLBK(L3DWorld* w, LAPICLBK* d) : world(w), driver(d)
{
    if (driver) {
        displayDriver = driver->firstDisplayDriver;
        if (displayDriver && displayDriver->defaultDevice)
            displayMode = displayDriver->defaultDevice->firstMode;
    }
}

LRenderAPICLBK::~LRenderAPICLBK() = default;

void LRenderAPICLBK::DrawGrid(L3DCamera* c)
{
    if (!grid || !c)
        return;
    grid->SetPositionChanged(1);
    grid->Render(c);
}

void LRenderAPICLBK::ShowGrid(uint32_t parts)
{
    parts &= 0xFF;
    // The bits 2, 4 and 8 are the axes; a value with none of them returns before a grid is
    // created.
    if (!(parts & 14))
        return;
    if (!grid && world)
        grid.reset(L3DGrid::Create(world));
    if (grid)
        grid->ShowAxes(parts);
}

void LRenderAPICLBK::HideGrid(uint32_t parts)
{
    if (!grid)
        return;
    grid->HideAxes(parts & 0xFF);
    // The grid is freed once no axis shows, and a later ShowGrid creates a new one in the world of
    // that moment.
    if (!grid->AreAxesVisible(2) && !grid->AreAxesVisible(4) && !grid->AreAxesVisible(8))
        grid.reset();
}

int32_t LRenderAPICLBK::DesktopDepth() const
{
    return desktopDepthSwitch == 1 ? GetRenderPlatform().desktopDepth() : 16;
}

int LRenderAPICLBK::InitDisplay(int32_t w, int32_t h, uint32_t flags, int32_t d, uint32_t colour, void* window)
{
    target = window;
    modeFlags = flags;
    LDeviceInfo* device = displayDriver ? displayDriver->defaultDevice : nullptr;
    int32_t wanted = d;
    // A window follows the desktop, so the depth argument is ignored here. With a 24-bit desktop
    // and a device that offers 16 alone, 24 fails, the list 24, 16, 15, 32 is tried and 16 is
    // taken. If nothing fits, the desktop depth stays.
    if (!(flags & kRenderFixedDepth) && (flags & kRenderWindowed)) {
        wanted = DesktopDepth();
        if (LAPICLBK::CheckDeviceMode(device, 4, wanted) != 0) {
            const int32_t* list = FallbackDepths(wanted);
            for (int i = 0; i < 4; ++i)
                if (LAPICLBK::CheckDeviceMode(device, 4, list[i]) == 0) {
                    wanted = list[i];
                    break;
                }
        }
    }
    depth = uint8_t(wanted);
    width = uint32_t(w);
    height = uint32_t(h);
    background = colour;
    absPitch = 0;
    pitch = 0;
    // All bits set marks features that were not chosen yet. They are cleared first so that the
    // defaults start from nothing; a later call keeps what is set.
    if (features == 0xFFFFFFFF) {
        features = 0;
        EnableFeature(2);
        EnableFeature(4);
        EnableFeature(8);
        EnableFeature(0x200);
        DisableFeature(0x20);
    }
    if (!(flags & kRenderFixedDepth)) {
        const int32_t kind = (flags & kRenderWindowed) ? 4 : 2;
        int status = LAPICLBK::CheckModeSize(device, width, height, depth);
        // Another device of the display driver that offers the size and depth, then the same
        // search with the fall-back depths.
        auto search = [&](int32_t withDepth) {
            if (!displayDriver)
                return false;
            for (LDeviceInfo* v = displayDriver->firstDevice; v; v = v->next) {
                // Size is tested for full screen only; a window accepts a device that offers the
                // depth.
                if (kind == 2 && LAPICLBK::CheckModeSize(v, width, height, withDepth) != 0)
                    continue;
                if (LAPICLBK::CheckDeviceMode(v, kind, withDepth) == 0) {
                    // The choice is written to the shared display driver, so other users of its
                    // default device see it too.
                    displayDriver->defaultDevice = v;
                    return true;
                }
            }
            return false;
        };
        // The wanted depth is tried on the other devices before it is given up. A locked device
        // rules out both searches.
        if (status != 0 && !deviceLocked && search(depth))
            status = 0;
        if (status != 0 && !deviceLocked) {
            const int32_t* list = FallbackDepths(depth);
            for (int i = 0; i < 4 && status != 0; ++i)
                if (search(list[i])) {
                    depth = uint8_t(list[i]);
                    status = 0;
                }
        }
        // Full screen stops without a fitting mode, while a window goes on to Open.
        if (kind == 2 && status != 0)
            return status;
    }
    // Open runs after size, depth and target are stored; if it fails, the camera and world are not
    // told of the new values.
    if (const int status = Open())
        return status;
    if (camera)
        camera->SetViewSize(int32_t(width), int32_t(height));
    if (world)
        world->SetTextureFormat(depth);
    SetViewport(-1, -1, -1, -1, -1);
    return kRenderOk;
}

int LRenderAPICLBK::SetDevice(LDisplayDriverInfo* driverInfo, int windowed, int switchNow)
{
    displayDriver = driverInfo;
    return switchNow ? SwitchFullScreen(windowed) : kRenderOk;
}

void LRenderAPICLBK::SetViewport(int32_t top, int32_t bottom, int32_t left, int32_t right, int32_t distance)
{
    // The stored order is top, bottom, right, left, distance, unlike the arguments. At 640 x 480,
    // five times -1 gives 0, 480, 640, 0, 65536.
    viewport[0] = top == -1 ? 0 : uint32_t(top);
    viewport[1] = bottom == -1 ? height : uint32_t(bottom);
    viewport[3] = left == -1 ? 0 : uint32_t(left);
    viewport[2] = right == -1 ? width : uint32_t(right);
    viewport[4] = distance == -1 ? 0x10000 : uint32_t(distance);
    if (camera) {
        camera->SetMaxVisibleDistance(int32_t(viewport[4]));
        camera->SetViewRect(int32_t(viewport[0]), int32_t(viewport[1]), int32_t(viewport[3]), int32_t(viewport[2]));
    }
}

void LRenderAPICLBK::FrameStatistics(char* buffer, size_t size, int detailed)
{
    if (buffer && size >= 64) {
        if (detailed)
            std::snprintf(buffer, size, "%d*%d*%d %d %d %d", int(width), int(height), int(depth), int(statistics[5]),
                          world ? int(world->CountPolygons()) : 0, world ? world->GetDriverCapability() : 0);
        else
            std::snprintf(buffer, size, "%d*%d*%d %d", int(width), int(height), int(depth), int(statistics[5]));
    }
    // The counters advance even when no text is written. The unsigned difference stays right when
    // the millisecond clock wraps.
    const uint32_t now = GetRenderPlatform().milliseconds();
    statistics[3] = now - statistics[0];
    statistics[0] = statistics[1] = now;
    statistics[2] += statistics[3];
    statistics[4] += 1;
    // Slot 5 holds the frames of the last finished period of just over ten seconds, not a rate per
    // second: at a steady 20 ms the sum passes 10000 on frame 501.
    if (statistics[2] > 10000) {
        statistics[5] = statistics[4];
        statistics[2] = statistics[4] = 0;
    }
}

int LRenderAPICLBK::StepMode(bool forward)
{
    if (modeFlags & kRenderMemory)
        return kRenderMemoryOnly;
    LDeviceInfo* device = displayDriver ? displayDriver->defaultDevice : nullptr;
    const LDisplayModeInfo* chosen = nullptr;
    // In a window the direction is ignored and the mode nearest to the current size is taken. Full
    // screen walks the list from the current mode to the next one of equal depth.
    if (modeFlags & kRenderWindowed) {
        const uint32_t size[2] = {width, height};
        chosen = driver ? driver->FindClosestMode(size, displayDriver, device, 0, depth) : nullptr;
    } else if (displayMode) {
        for (const LDisplayModeInfo* m = forward ? displayMode->next : displayMode->previous; m;
             m = forward ? m->next : m->previous)
            if (uint8_t(m->depth) == depth) {
                chosen = m;
                break;
            }
    }
    if (!chosen)
        return kRenderNoFurtherMode;
    width = chosen->width;
    height = chosen->height;
    return SetMode(modeFlags, int32_t(width), int32_t(height), kKeepMode);
}

int LRenderAPICLBK::SwitchFullScreen(int windowed)
{
    // Only the statistics, z-buffer and clear bits carry over from the old flags.
    const uint32_t flags = (windowed ? kRenderWindowed : kRenderFullScreen) |
                           (modeFlags & (kRenderStatistics | kRenderZBuffer | kRenderClear));
    if (displayMode) {
        depth = uint8_t(displayMode->depth);
        if (world)
            world->SetTextureFormat(depth);
        return SetMode(flags, int32_t(displayMode->width), int32_t(displayMode->height), kKeepMode);
    }
    // With no listed mode to follow, the current size is kept and the depth comes from the
    // desktop.
    depth = uint8_t(DesktopDepth());
    if (world)
        world->SetTextureFormat(depth);
    return SetMode(flags, int32_t(width), int32_t(height), kKeepMode);
}
