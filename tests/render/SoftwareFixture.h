// Small fixtures of the software renderer's tests: a target of any depth with guard bytes
// around it and after every row, drawn into as the current renderer; polygons of prepared
// screen vertices with their own points and material; 4 x 4 textures in the target's format.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine3d/L3DCamera.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LTexture.h"
#include "render/software/LPolygon_Software.h"
#include "render/software/LRenderAPI_Software.h"

inline constexpr uint8_t kGuardByte = 0xA5;

class SoftwareTarget {
public:
    static constexpr int kGuard = 64;
    static constexpr int kRowSlack = 8;

    SoftwareTarget(int depth, int width = 16, int height = 16, bool negativePitch = false)
        : renderer(nullptr, nullptr), width(width), height(height), bytes((depth + 1) / 8),
          pitch(width * bytes + kRowSlack)
    {
        memory.assign(size_t(kGuard * 2 + pitch * height), kGuardByte);
        uint8_t* base = memory.data() + kGuard;
        pixels = negativePitch ? base + ptrdiff_t(height - 1) * pitch : base;
        renderer.depth = uint8_t(depth);
        renderer.width = uint32_t(width);
        renderer.height = uint32_t(height);
        renderer.SetPitch(negativePitch ? -pitch : pitch);
        renderer.modeFlags = 16;
        renderer.features = 8;
        renderer.PrepareZBuffer();
        Clear(0);
        previous = renderer.BeginDrawing(pixels);
    }
    ~SoftwareTarget() { renderer.EndDrawing(previous); }

    uint8_t* Row(int y) { return pixels + ptrdiff_t(y) * renderer.pitch; }
    uint8_t* At(int x, int y) { return Row(y) + x * bytes; }
    uint32_t Get(int x, int y)
    {
        uint32_t v = 0;
        std::memcpy(&v, At(x, y), size_t(bytes));
        return v;
    }
    void Set(int x, int y, uint32_t v) { std::memcpy(At(x, y), &v, size_t(bytes)); }
    // Every pixel (not the slack after the rows) to one value; depth buffer to 0.
    void Clear(uint32_t v)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Set(x, y, v);
        std::fill_n(renderer.zBuffer.get(), renderer.zBufferSize / 4, 0);
    }
    int32_t& Z(int x, int y) { return renderer.zBuffer[size_t(y) * renderer.zBufferRowLength + size_t(x)]; }
    // True when nothing outside the rows' pixels was written.
    bool GuardsIntact() const
    {
        const uint8_t* base = memory.data() + kGuard;
        for (int i = 0; i < kGuard; ++i)
            if (memory[size_t(i)] != kGuardByte || base[pitch * height + i] != kGuardByte)
                return false;
        for (int y = 0; y < height; ++y)
            for (int i = width * bytes; i < pitch; ++i)
                if (base[y * pitch + i] != kGuardByte)
                    return false;
        return true;
    }
    int CountOf(uint32_t v)
    {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                n += Get(x, y) == v;
        return n;
    }

    LRenderAPI_Software renderer;
    int width, height, bytes, pitch;

private:
    std::vector<uint8_t> memory;
    uint8_t* pixels;
    LRenderAPI_Software* previous = nullptr;
};

struct ScreenVertex {
    ScreenVertex(float x_, float y_, float w_, float u_ = 0, float v_ = 0) : x(x_), y(y_), w(w_), u(u_), v(v_) {}
    float x, y, w, u, v;
};

// A polygon of its own points and material; the vertices are already projected.
class TestPolygon {
public:
    TestPolygon(std::initializer_list<ScreenVertex> list, uint32_t flags = kMaterialFlat, uint32_t colour = 0x0000FF)
        : material(nullptr, "m", nullptr, colour, 0, nullptr)
    {
        material.flags = flags;
        for (const ScreenVertex& s : list) {
            points.push_back(std::make_unique<L3DPoint>());
            L3DPoint& p = *points.back();
            p.screenPos[0] = s.x;
            p.screenPos[1] = s.y;
            p.screenPos[2] = s.w ? 1.0f / s.w : 0.0f;
            p.screenPos[3] = s.w;
            polygon.AddPointRef(&p);
        }
        polygon.material = &material;
        int i = 0;
        for (const ScreenVertex& s : list)
            polygon.SetUV(i++, s.u, s.v);
    }
    void Draw(int group, int entry) { DrawRoutineTable(group, entry)(polygon, camera); }

    std::vector<std::unique_ptr<L3DPoint>> points;
    LMaterial material;
    LPolygon_Software polygon{nullptr, 0, nullptr};
    L3DCamera camera;
};

// A texture of size x size texels in the depth's format, texel (x, y) = Texel(x, y) from the
// caller; the pixels belong to the fixture.
class TestTexture {
public:
    TestTexture(int depth, int w, int h, uint32_t (*texel)(int x, int y))
        : texture(nullptr, "t", nullptr), bytes((depth + 1) / 8)
    {
        data.assign(size_t(w * h * bytes), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t v = texel(x, y);
                std::memcpy(&data[size_t((y * w + x) * bytes)], &v, size_t(bytes));
            }
        texture.pixels = data.data();
        texture.ownsPixels = 0;
        texture.width = w;
        texture.height = h;
        texture.imagePitch = w * bytes;
        texture.bitsPerPixel = uint32_t(depth);
    }
    ~TestTexture() { texture.pixels = nullptr; }

    std::vector<uint8_t> data;
    LTexture texture;
    int bytes;
};
