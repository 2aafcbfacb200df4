// Test aid: an application container with a picture bank (and animations) for the sprite and
// animation tests, the classes registered, the image filters installed, and scripts run
// against it.
#pragma once

#include "core/CIError.h"
#include "core/InterpretorServices.h"
#include "core/Program.h"
#include "core/MemoryOutputStream.h"
#include "surface/filters/AnmFlt.h"
#include "surface/filters/ImageFltManager.h"
#include "tests/core/ContainerFixture.h"
#include "tests/core/ScriptRun.h"
#include "tests/ui/SurfaceFixture.h"
#include "ui/CISprite.h"

#include <gtest/gtest.h>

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

class SpriteApp {
public:
    // pictures: Red 32 x 16 (hot spot 16, 8), Green 8 x 8, Corner 8 x 8 with only (0, 0) set, in
    // colours that pictures decoded at 16 bits keep exactly.
    explicit SpriteApp(std::vector<Pack::ElementModel> animations = {})
    {
        RegisterSurfaceClass();
        RegisterSpriteClass();
        EXPECT_EQ(m_filters.CreateFilters(nullptr), 0);
        m_services.deleteImageFilters = [](CImageFltManager*) {};
        SetInterpretorServices(&m_services);
        std::vector<Pack::BankModel> banks;
        banks.push_back(MakeBank(ContainerFormat::kBankPictures, "Pictures",
                                 {SolidPicture("Red", 32, 16, 0xF80000, 16, 8),
                                  SolidPicture("Green", 8, 8, 0x00FC00, 0, 0),
                                  SolidPicture("Corner", 8, 8, 0x0000F8, 0, 0, true)}));
        if (!animations.empty())
            banks.push_back(MakeBank(ContainerFormat::kBankAnimations, "Animations", std::move(animations)));
        const std::string file = std::string("sprites_") +
                                 testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
        m_path = WriteContainerFile(file, MakeApp("App", std::move(banks)));
    }
    ~SpriteApp() { SetInterpretorServices(nullptr); }

    // Runs the script as RunScript does, in an interpreter that opened the container.
    ScriptRun Run(const std::string& script, IHostPlatform* platform = nullptr)
    {
        static FakePlatform fake;
        SetHostPlatform(platform ? platform : &fake);
        RegisterProgramClass();
        ScriptRun run;
        run.interpretor = std::make_unique<CInterpretor>(nullptr);
        EXPECT_NE(run.interpretor->Init("", true, m_path.c_str()), 0);
        run.interpretor->SetImageFilters(&m_filters);
        run.program = std::make_unique<CTokenInfos>();
        run.program->Compile(script.data(), script.size(), SOURCE_Copied | SOURCE_MainCode,
                             "Demo://Sources/Main", 1);
        run.result = run.interpretor->LoadSources(run.program.get());
        if (CIError* error = run.program->GetError())
            run.code = error->GetCode();
        return run;
    }

    // Runs each case; "error N" for a run that ends with an error.
    struct Case {
        const char* script;
        const char* expected;
    };
    void Check(const Case* cases, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            ScriptRun run = Run(cases[i].script);
            const std::string actual = run.code ? "error " + std::to_string(run.code) : run.Global("x");
            EXPECT_EQ(actual, cases[i].expected) << cases[i].script;
        }
    }

private:
    StandInWindow m_window;
    CImageFltManager m_filters;
    InterpretorServices m_services = {};
    std::string m_path;
};
