// Test aid: an application container with a picture bank (and animations) for the sprite and
// animation tests, the classes registered, the image filters installed, and scripts run
// against it.
#pragma once

#include "core/CIError.h"
#include "core/InterpretorServices.h"
#include "core/Program.h"
#include "core/MemoryOutputStream.h"
#include "surface/filters/ImageFltManager.h"
#include "tests/core/ContainerFixture.h"
#include "tests/core/ScriptRun.h"
#include "tests/ui/SolidElements.h"
#include "tests/ui/SurfaceFixture.h"
#include "ui/CISprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
