// Test aid: bank elements of one colour each, for the sprite and animation tests: pictures
// and ANM animations whose every frame is one colour, so that one pixel tells the frame.
#pragma once

#include "core/ContainerFormat.h"
#include "core/MemoryOutputStream.h"
#include "surface/filters/AnmFlt.h"
#include "tools/pack/AppModel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// A w x h picture stored at 32 bits, every pixel of colour 0xRRGGBB, or only pixel (0, 0)
// when corner is set.
inline Pack::ElementModel SolidPicture(const std::string& name, uint16_t w, uint16_t h,
                                       uint32_t color, int16_t hotX, int16_t hotY, bool corner = false)
{
    Pack::ElementModel e;
    e.head.name = name;
    e.image.width = w;
    e.image.height = h;
    e.image.depth = 32;
    e.image.hotSpotX = hotX;
    e.image.hotSpotY = hotY;
    const uint32_t pitch = ContainerFormat::ImagePitch(w, 32);
    e.data.assign(size_t(pitch) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (corner && (x || y))
                continue;
            uint8_t* p = e.data.data() + size_t(y) * pitch + x * 4;
            p[0] = uint8_t(color);
            p[1] = uint8_t(color >> 8);
            p[2] = uint8_t(color >> 16);
        }
    return e;
}

// An ANM file of w x h frames at 32 bits, each of one colour 0xRRGGBB, shown for delay ms;
// param1 is the stored play count.
inline std::vector<uint8_t> SolidAnm(int32_t w, int32_t h, const std::vector<uint32_t>& colors,
                                     uint32_t delay, int32_t param1 = 1)
{
    CAnmFlt filter;
    MemoryOutputStream out;
    std::vector<std::vector<uint8_t>> frames;
    for (uint32_t color : colors) {
        std::vector<uint8_t> pixels(size_t(w) * h * 4, 0);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = uint8_t(color);
            pixels[i + 1] = uint8_t(color >> 8);
            pixels[i + 2] = uint8_t(color >> 16);
        }
        frames.push_back(std::move(pixels));
    }
    int32_t r = filter.BeginWriteAnimation(&out, w, h, 32, int32_t(frames.size()), 25, param1, 0, nullptr, 0);
    for (size_t i = 0; r == 0 && i < frames.size(); ++i)
        r = filter.WriteFrame(&out, i ? frames[i - 1].data() : nullptr, frames[i].data(), w, h, w * 4, 0,
                              nullptr, delay, 0);
    filter.EndWrite(&out);
    EXPECT_EQ(r, 0);
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
}

// An animation element of the given file bytes.
inline Pack::ElementModel AnimationElement(const std::string& name, const std::vector<uint8_t>& bytes)
{
    Pack::ElementModel e;
    e.head.name = name;
    e.data = bytes;
    return e;
}
