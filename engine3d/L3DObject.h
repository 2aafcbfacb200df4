// A thing placed in a world: a mesh of frames and a location. So far a frame holds its vertex
// pool only; the current frame's pool is what lighting walks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/L3DLocation.h"
#include "engine3d/LBasePoint.h"

class LMultiBasePoly {
public:
    // Appends a frame whose pool makes its points with the world's driver; the first frame
    // becomes the current one.
    void AddMeshFrame(L3DWorld* world)
    {
        m_frames.push_back(std::make_unique<LBasePoint>());
        m_frames.back()->world = world;
        if (currentFrame < 0)
            currentFrame = 0;
    }
    // The current frame's vertex pool, null without a frame.
    LBasePoint* GetPoints() const { return currentFrame >= 0 ? m_frames[size_t(currentFrame)].get() : nullptr; }

    int32_t currentFrame = -1;

private:
    std::vector<std::unique_ptr<LBasePoint>> m_frames;
};

class L3DObject : public LMultiBasePoly, public L3DLocation {
public:
    explicit L3DObject(L3DWorld* w) { SetWorld(w); }
    void AddMeshFrame() { LMultiBasePoly::AddMeshFrame(world); }
};
