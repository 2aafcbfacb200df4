// Test aid: a render-API driver registry whose interfaces are available and creatable by the
// test's flags, each driver object carrying a catalogue the test fills (in the registry's
// words: display drivers, their devices and the devices' modes).
#pragma once

#include "core/DisplayInterface.h"

#include <algorithm>
#include <string>
#include <vector>

// Stands in for real render drivers with a table of callbacks over static arrays that a test
// fills. A test calls Set first, then fills catalogue and hands out Table(). The opaque pointers
// the callbacks return are addresses inside catalogue, leading from interface to display driver to
// device, so resizing a vector afterwards can leave them dangling. The state is shared by the
// whole process and lasts from one test to the next until Set runs again.
struct FakeRenderApi {
    struct Device {
        std::string name;
        bool windowed = true;
        std::vector<DisplayScreenMode> modes;
    };
    struct DisplayDriver {
        std::string name;
        std::vector<Device> devices;
        // Returned as it stands; at -1 the device lookup answers null for it.
        int32_t defaultDevice = -1;
        bool nameless = false;  // answers no name
    };

    static inline bool available[4] = {};
    static inline bool creatable[4] = {};
    static inline int created = 0;
    static inline int destroyed = 0;
    static inline int live = 0;
    static inline std::vector<DisplayDriver> catalogue[4];
    static inline std::string names[4];

    static const RenderApiRegistry* Table()
    {
        static const RenderApiRegistry table = {
            [](int32_t i) { return available[i]; },
            [](int32_t i) -> LAPICLBK* {
                // Kept apart from available, so a test can offer an interface whose creation
                // fails. A failed creation leaves the counters alone.
                if (!creatable[i])
                    return nullptr;
                ++created;
                ++live;
                // The address of the catalogue slot serves as the driver handle: nothing is
                // allocated, and the catalogue survives the driver's destruction.
                return reinterpret_cast<LAPICLBK*>(&catalogue[i]);
            },
            [](LAPICLBK*) {
                ++destroyed;
                --live;
            },
            [](LAPICLBK* driver, int32_t index) -> void* {
                auto& list = *reinterpret_cast<std::vector<DisplayDriver>*>(driver);
                return index >= 0 && size_t(index) < list.size() ? &list[size_t(index)] : nullptr;
            },
            [](void* displayDriver, int32_t index) -> void* {
                auto& list = static_cast<DisplayDriver*>(displayDriver)->devices;
                return index >= 0 && size_t(index) < list.size() ? &list[size_t(index)] : nullptr;
            },
            [](void* displayDriver) { return static_cast<DisplayDriver*>(displayDriver)->defaultDevice; },
            [](LAPICLBK* driver, char* buffer, size_t size) {
                const auto* list = reinterpret_cast<std::vector<DisplayDriver>*>(driver);
                // The slot's distance from the start of catalogue gives back the interface number:
                // &catalogue[2] yields 2 and so names[2].
                const std::string& name = names[list - catalogue];
                // size must be at least 1, since size - 1 would wrap at 0. With size 5, "OpenGL
                // 1.1" becomes "Open" and the terminator lands in buffer[4].
                name.copy(buffer, size - 1);
                buffer[std::min(name.size(), size - 1)] = 0;
            },
            [](void* displayDriver) -> const char* {
                auto* d = static_cast<DisplayDriver*>(displayDriver);
                return d->nameless ? nullptr : d->name.c_str();
            },
            [](void* device) { return static_cast<Device*>(device)->name.c_str(); },
            [](void* device) { return static_cast<Device*>(device)->windowed; },
            [](void* device, int32_t index, int32_t mode[3]) {
                const auto& modes = static_cast<Device*>(device)->modes;
                // On failure mode keeps what the caller had in it.
                if (index < 0 || size_t(index) >= modes.size())
                    return false;
                mode[0] = modes[size_t(index)].width;
                mode[1] = modes[size_t(index)].height;
                mode[2] = modes[size_t(index)].depth;
                return true;
            },
        };
        return &table;
    }
    // Direct3D and OpenGL as given, DirectDraw off, software on unless told; empty catalogues.
    static void Set(bool d3d, bool gl, bool sw = true)
    {
        for (int i = 0; i < 4; ++i) {
            available[i] = creatable[i] = false;
            catalogue[i].clear();
        }
        available[DISPLAY_Direct3D] = creatable[DISPLAY_Direct3D] = d3d;
        available[DISPLAY_OpenGL] = creatable[DISPLAY_OpenGL] = gl;
        available[DISPLAY_Software] = creatable[DISPLAY_Software] = sw;
        names[0] = "Direct3D 6.x";
        names[1] = "DirectDraw 3";
        names[2] = "OpenGL 1.1";
        names[3] = "DIB";
        created = destroyed = live = 0;
    }
};
