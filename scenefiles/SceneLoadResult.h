// What a scene load made: for each kind of item, how many the load handled and the world-list
// node of the first of them. Every scene reader fills one; the World script class reads it.
#pragma once

#include <cstdint>

#include "engine3d/LDataLink.h"

struct SceneLoadCount {
    uint32_t count = 0;
    LDataLinkNode* first = nullptr;  // null while the count is 0, or when the first item was none

    // Counts one item; the first one counted leaves its node in the list (null for no item).
    void Add(const LDataLink& list, const void* item)
    {
        if (++count == 1)
            first = item ? list.FindNode(item) : nullptr;
    }
};

// Nine pairs in this order; Clear sets every field to 0.
struct SceneLoadResult {
    SceneLoadCount cameras;
    SceneLoadCount staticLights;
    SceneLoadCount dynamicLights;
    SceneLoadCount staticObjects;
    SceneLoadCount dynamicObjects;
    SceneLoadCount materials;
    SceneLoadCount sounds;
    SceneLoadCount zones;
    SceneLoadCount blobs;

    void Clear() { *this = SceneLoadResult(); }
};
