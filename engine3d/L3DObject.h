// A thing placed in a world: a mesh of frames and a location. A frame holds its vertex pool and
// its material caches; the current frame is what lighting walks and polygons take points from.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/L3DLocation.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBasePoint.h"
#include "engine3d/LCacheMaterial.h"

class LMultiBasePoly {
public:
    // Appends a frame whose pool makes its points with the world's driver; the first frame
    // becomes the current one.
    void AddMeshFrame(L3DWorld* world)
    {
        m_frames.push_back(std::make_unique<Frame>());
        m_frames.back()->points.world = world;
        if (currentFrame < 0)
            currentFrame = 0;
    }
    // The current frame's vertex pool and caches, null without a frame.
    LBasePoint* GetPoints() const { return currentFrame >= 0 ? &m_frames[size_t(currentFrame)]->points : nullptr; }
    LCacheMaterialList* GetCaches() const
    {
        return currentFrame >= 0 ? &m_frames[size_t(currentFrame)]->caches : nullptr;
    }
    void RemoveMaterialCaches(const LMaterial* material)
    {
        for (auto& f : m_frames)
            f->caches.RemoveMaterial(material);
    }

    int32_t currentFrame = -1;

private:
    struct Frame {
        LBasePoint points;
        LCacheMaterialList caches;  // emptied before the points go
    };
    std::vector<std::unique_ptr<Frame>> m_frames;
};

class L3DObject : public LMultiBasePoly, public L3DLocation {
public:
    explicit L3DObject(L3DWorld* w)
    {
        SetWorld(w);
        if (w)
            w->objects.push_back(this);
    }
    ~L3DObject() override
    {
        if (world)
            world->objects.erase(std::remove(world->objects.begin(), world->objects.end(), this),
                                 world->objects.end());
    }
    L3DObject(const L3DObject&) = delete;
    L3DObject& operator=(const L3DObject&) = delete;
    void AddMeshFrame() { LMultiBasePoly::AddMeshFrame(world); }

    int32_t inView = 0;  // in view in the current frame
    LMatrix objectToCamera = kIdentityMatrix;
};
