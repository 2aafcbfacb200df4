// Test aid: application models for the packer's writer: elements, pictures, banks and a
// one-section application.
#pragma once

#include "core/ContainerFormat.h"
#include "tools/pack/AppModel.h"
#include "tools/pack/ContainerWriter.h"

#include <cstdint>
#include <string>
#include <vector>

// Builds packer models in memory from names, texts and colour functions, so that a test can
// describe a container in one nested expression. Elements go into banks, banks into one section,
// and that section into an application model ready for a writer. The helpers return their models
// by value and the outer ones take their vectors by value, so ownership passes outward from call
// to call and nothing is shared between two models.
inline Pack::ElementModel MakeElement(const std::string& name, const std::string& data, bool compress = true,
                                      const std::string& group = "")
{
    Pack::ElementModel e;
    e.head.name = name;
    e.head.group = group;
    e.data.assign(data.begin(), data.end());
    e.compress = compress;
    return e;
}

// A square picture at 32 bits, each pixel's colour (0xRRGGBB) given by colourAt(x, y).
template <class ColourAt>
Pack::ElementModel MakePicture(const std::string& name, uint32_t side, ColourAt colourAt)
{
    Pack::ElementModel e;
    e.head.name = name;
    e.image.width = side;
    e.image.height = side;
    e.image.depth = 32;
    // Rows start at multiples of the pitch, and offsets are computed in size_t so that a large
    // side does not wrap in 32 bits.
    const uint32_t pitch = ContainerFormat::ImagePitch(side, 32);
    e.data.assign(size_t(pitch) * side, 0);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const uint32_t colour = colourAt(x, y);
            uint8_t* p = e.data.data() + size_t(y) * pitch + size_t(x) * 4;
            // The lowest byte goes first: 0x112233 is stored as 33 22 11, and the fourth byte
            // keeps the 0 from assign.
            p[0] = uint8_t(colour);
            p[1] = uint8_t(colour >> 8);
            p[2] = uint8_t(colour >> 16);
        }
    return e;
}

inline Pack::BankModel MakeBank(uint32_t type, const std::string& name, std::vector<Pack::ElementModel> elements)
{
    Pack::BankModel b;
    b.head.type = type;
    b.head.name = name;
    // Pictures and animations are written as version 2, any other type as version 1.
    b.head.version = type == ContainerFormat::kBankPictures || type == ContainerFormat::kBankAnimations
        ? ContainerFormat::kBankVersion2
        : ContainerFormat::kBankVersion1;
    for (auto& e : elements)
        b.elements.emplace_back(std::move(e));
    return b;
}

inline Pack::AppModel MakeApp(const std::string& name, std::vector<Pack::BankModel> banks)
{
    Pack::AppModel app;
    app.classNames = Pack::CurrentClassNames();
    Pack::SectionModel s;
    s.header.name = name;
    s.banks = std::move(banks);
    app.sections.push_back(std::move(s));
    return app;
}
