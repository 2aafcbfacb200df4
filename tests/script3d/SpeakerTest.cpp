// The Speaker class and the Camera's sound device and listener, in packed applications with a
// sound bank, over the fake sound platform; every Surface is shown in a stand-in window, which
// the camera's device needs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "core/InterpretorServices.h"
#include "core/Program.h"
#include "core/RunProgram.h"
#include "render/RenderPlatform.h"
#include "script3d/CISpeaker.h"
#include "script3d/Clock3D.h"
#include "tests/core/ScriptRun.h"
#include "tests/media/SoundApp.h"
#include "tests/media/SoundFixture.h"
#include "tests/script3d/Register3D.h"
#include "tests/ui/BareSurfaceOwner.h"
#include "tools/pack/ContainerWriter.h"

namespace {

SoundManager* g_manager = nullptr;
FakePlatform* g_host = nullptr;

// The window of every Surface of 16 pixels or wider.
BareSurfaceOwner g_window;

class ShownSurface final : public CISurface {
public:
    using CISurface::CISurface;
    void Construct() override
    {
        CISurface::Construct();
        if (Width() >= 16)
            SetWindow(&g_window);
    }
};

const RenderPlatform kDesktop32 = {
    [] { return int32_t(32); },
    [](void (*add)(void*, uint32_t, uint32_t, uint32_t), void* context) { add(context, 640, 480, 32); },
    [] { return g_host->now; },
    [](void*, cSurfaceRef&, const char*) {},
};

InterpretorServices SoundServices()
{
    InterpretorServices services{};
    services.createDefaultSoundDevice = []() -> CSoundDeviceObject* { return g_manager->CreateDevice(0, nullptr); };
    return services;
}
const InterpretorServices kServices = SoundServices();

// A camera at the origin looking along +z on a shown Surface, drawn only when asked.
#define SCENE "s = New Surface(64, 48, 32); s.SetAutoRefresh(0); w = New World(s); c = New Camera(w, s); "
#define DS3D "Program.EnableDirectSound3D(); "

// Runs the checked script with a bank of a 0.5 s sound and a 3 s one; the exit code. Time moves
// only with the script's waits. The desktop reports
// DirectX 6, so that DirectSound 3D is used when the script asks for it.
// onWait runs at each look at the message queue (the script's waits).
int RunSpeakerScript(FakeSoundPlatform& platform, const std::string& script,
                     const std::function<void()>& onWait = {})
{
    FakePlatform host;
    host.step = 0;
    if (onWait)
        host.onPeek = [&](FakePlatform&) { onWait(); };
    g_host = &host;
    SetHostPlatform(&host);
    SoundManager_DirectSound manager(&platform);
    g_manager = &manager;
    SetInterpretorServices(&kServices);
    SetDirectXVersionProbe([] { return uint32_t(0x600); });
    Register3DScriptClasses();
    RegisterProgramClass();
    RegisterClassMaker(CLASS_Surface, [](CInterpretor* in) -> CIBaseClassImpl* {
        return new ShownSurface(in);
    });
    SetRenderPlatform(&kDesktop32);
    SetClock3D([] { return g_host->now; });
    std::string path = testing::TempDir() + "speaker-" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".app";
    Pack::WriteFileBytes(path, Pack::WriteContainer(SoundApp(WithChecks(script), {MakeWave(1, 8000, 16, 4000), MakeWave(2, 8000, 16, 24000)})));
    const int code = RunInterpreter(nullptr, "", path.c_str());
    std::remove(path.c_str());
    SetClock3D(nullptr);
    RegisterSurfaceClass();
    SetDirectXVersionProbe(nullptr);
    SetInterpretorServices(nullptr);
    SetHostPlatform(nullptr);
    manager.StopTimer();
    return code;
}

// Whether the log has a call "prefix x y z" within a tenth of the values given (the script's
// waits take a millisecond or so more than asked).
bool HasNear(FakeSoundPlatform& platform, const std::string& prefix, float x, float y, float z)
{
    auto near = [](float got, float wanted) { return std::fabs(got - wanted) <= std::fabs(wanted) * 0.1f; };
    for (const std::string& call : platform.Log.Calls) {
        float v[3];
        if (call.rfind(prefix, 0) == 0 && std::sscanf(call.c_str() + prefix.size(), "%f %f %f", &v[0], &v[1], &v[2]) == 3 &&
            near(v[0], x) && near(v[1], y) && near(v[2], z))
            return true;
    }
    return false;
}

struct Case {
    const char* name;
    const char* script;
    int exitCode;
};

}  // namespace

TEST(Speaker, ConstructionAndMembers)
{
    const Case cases[] = {
        {"bank index", SCENE "sp = New Speaker(0, c); Check(sp.GetDuration() == 500);", 0},
        {"bank name", SCENE "sp = New Speaker(\"Sound1\", c); Check(sp.GetFrequency() == 8000);", 0},
        {"world gives its camera", SCENE "sp = New Speaker(0, w); Check(sp.GetDistanceMax() == 100);", 0},
        {"place from numbers", SCENE "sp = New Speaker(0, c, 10, 20, 30); Check(sp.GetX() + sp.GetY() + sp.GetZ() == 60);", 0},
        {"place from an object", SCENE "p = New Position(w, 1, 2, 3); sp = New Speaker(0, c, p); Check(sp.GetZ() == 3);", 0},
        {"maximum distance 100, then set", SCENE DS3D "sp = New Speaker(0, c); Check(sp.GetDistanceMax() == 100);"
                                                  "sp.SetDistanceMax(300); Check(sp.GetDistanceMax() == 300);", 0},
        {"one speaker sets the world's range", "Program.DisableDirectSound3D();" SCENE "a = New Speaker(0, c); a.SetDistanceMax(250); b = New Speaker(0, c);"
                                               "Check(a.GetDistanceMax() == 100);", 0},
        {"fresh buffer", SCENE "sp = New Speaker(0, c); Check(sp.GetVolume() == 1000 && sp.IsSoundPlaying() == 0);", 0},
        {"SetPos needs one argument", SCENE "sp = New Speaker(0, c); sp.SetPos(1, 2);", 21},
        {"SetPos and GetPos", SCENE "sp = New Speaker(1, c); sp.SetPos(1500); Check(sp.GetPos() == 1500);", 0},
        {"loop members", SCENE "sp = New Speaker(0, c); sp.SetLoop(1, 3); Check(sp.IsSoundLooping() && sp.GetLoopCount() == 3);", 0},
        {"no listener", SCENE "sp = New Speaker(0, 5);", 75},
        {"world without camera", "s = New Surface(64, 48, 32); w = New World(s); sp = New Speaker(0, w);", 80},
        {"index past the bank", SCENE "sp = New Speaker(2, c);", 33},
        {"unknown name", SCENE "sp = New Speaker(\"Nowhere.wav\", c);", 14},
        {"sound of another type", SCENE "sp = New Speaker(1.5, c);", 14},
        {"inactive camera", SCENE "sp = New Speaker(0, c); d = New Camera(w, s); sp.PlaySound();", 76},
        {"plays", SCENE "sp = New Speaker(0, c); sp.PlaySound(); Check(sp.IsSoundPlaying());"
                        "sp.PauseSound(); Check(sp.IsSoundPaused()); sp.ResumeSound(); sp.StopSound(); Check(!sp.IsSoundPlaying());", 0},
        {"camera deleted", SCENE "sp = New Speaker(0, c); Delete c; Check(sp == 0);", 0},
        {"world deleted", SCENE "sp = New Speaker(0, c); Delete w; Check(sp == 0);", 0},
        {"speaker deleted, other kept", SCENE "a = New Speaker(0, c); b = New Speaker(0, c); Delete a;"
                                        "Check(w.GetNSpeakers() == 1 && w.GetSpeaker(0) == b); b.PlaySound(); Check(b.IsSoundPlaying());", 0},
        {"world finders", SCENE "a = New Speaker(\"Sound1\", c); b = New Speaker(\"Sound1\", c);"
                          "Check(w.GetNSpeakers() == 2 && w.GetSpeaker(\"sound1\") != 0 && w.GetSpeaker(5) == 0);"
                          "f = w.GetSpeaker(\"Sound1\"); g = w.GetSpeaker(f); Check(g != 0 && g != f && w.GetSpeaker(g) == 0);", 0},
        {"picked through the camera", SCENE "sp = New Speaker(0, c, 0, 0, 300); Check(c.GetVisibility(sp) == 1);", 0},
        {"switch after speakers", SCENE "sp = New Speaker(0, c); Program.EnableDirectSound3D();", 78},
    };
    for (const Case& c : cases) {
        FakeSoundPlatform platform;
        EXPECT_EQ(RunSpeakerScript(platform, c.script), c.exitCode) << c.name;
    }
}

// A camera without a window cannot give a device: error 77.
TEST(Speaker, NeedsTheCamerasWindow)
{
    FakeSoundPlatform platform;
    EXPECT_EQ(RunSpeakerScript(platform, "t = New Surface(8, 8, 32); w = New World(t); c = New Camera(w, t);"
                                         "sp = New Speaker(0, c);"),
              77);
    EXPECT_EQ(platform.LiveBuffers, 0);
}

// On a DirectSound 3D device the speaker hands its place, velocity and cone to its buffer and
// the camera moves the listener; within the same millisecond the last velocity is kept.
TEST(Speaker, PlaysInThreeDimensions)
{
    FakeSoundPlatform platform;
    ASSERT_EQ(RunSpeakerScript(platform, SCENE DS3D
                               "sp = New Speaker(0, c, 100, 0, 0); sp.SetSpeakerConeAngle(200, 90); sp.PlaySound();"
                               "sp.SetPosition(200, 0, 0); Program.Wait(100); sp.PlaySound();"
                               "sp.SetSpeakerConeAngle(400); c.SetPosition(0, 0, 10); Program.Wait(50); c.Render();"
                               "c.SetSpeakerRollOffFactor(2); Check(c.GetSpeakerRollOffFactor() == 2);"
                               "c.SetSpeakerDopplerFactor(0.5); Check(c.GetSpeakerDopplerFactor() == 0.5);"
                               "c.SetSpeakerDistanceFactor(3); Check(c.GetSpeakerDistanceFactor() == 3);"),
              0);
    EXPECT_TRUE(platform.Log.Has("3d cone angles 90 200"));
    EXPECT_TRUE(platform.Log.Has("3d cone angles 360 360"));
    EXPECT_TRUE(platform.Log.Has("3d max distance 100"));
    EXPECT_TRUE(platform.Log.Has("3d position 100 0 0"));
    EXPECT_TRUE(platform.Log.Has("3d velocity 0 0 0"));
    EXPECT_TRUE(platform.Log.Has("3d position 200 0 0"));
    EXPECT_TRUE(HasNear(platform, "3d velocity ", 1000, 0, 0));
    EXPECT_TRUE(platform.Log.Has("listener position 0 0 0"));
    EXPECT_TRUE(platform.Log.Has("listener velocity 0 0 0"));
    EXPECT_TRUE(platform.Log.Has("listener position 0 0 10"));
    EXPECT_TRUE(HasNear(platform, "listener velocity ", 0, 0, 200));
    EXPECT_TRUE(platform.Log.Has("rolloff 2"));
    EXPECT_TRUE(platform.Log.Has("doppler 0.5"));
    EXPECT_TRUE(platform.Log.Has("distance 3"));
}

// Without DirectSound 3D the factors stay 0 and a bank sound follows the camera's view in
// volume and pan after every frame.
TEST(Speaker, FollowsTheCameraWithoutThreeDimensions)
{
    FakeSoundPlatform platform;
    std::vector<int32_t> pans;
    auto readPans = [&] {
        pans.clear();
        for (FakeHardwareBuffer* buffer : platform.Buffers)
            if (!(buffer->Flags & kBufferPrimary))
                pans.push_back(buffer->Pan);
    };
    ASSERT_EQ(RunSpeakerScript(platform, "Program.DisableDirectSound3D();" SCENE
                               "c.SetSpeakerRollOffFactor(2); Check(c.GetSpeakerDopplerFactor() == 0);"
                               "a = New Speaker(0, c, 50, 0, 0); b = New Speaker(0, c, 0, 0, 50); a.PlaySound(); b.PlaySound();"
                               "c.Render(); Check(a.GetVolume() == 500 && b.GetVolume() == 500); Program.Wait(1);"
                               "c.SetPosition(0, 0, 50); c.Render(); Check(b.GetVolume() == 1000);",
                               readPans),
              0);
    ASSERT_EQ(pans.size(), 2u);
    EXPECT_GT(pans[0], 0);  // a, to the right
    EXPECT_EQ(pans[1], 0);  // b, straight ahead
    EXPECT_FALSE(platform.Log.Has("rolloff 2"));
}

// A file sound plays on the interpreter's default device, without 3D.
TEST(Speaker, FileSoundPlaysOnTheDefaultDevice)
{
    const std::string wave = testing::TempDir() + "spk:wave.wav";
    Pack::WriteFileBytes(wave, MakeWave(1, 22050, 16, 2205));
    FakeSoundPlatform platform;
    ASSERT_EQ(RunSpeakerScript(platform, SCENE DS3D "sp = New Speaker(\"" + wave +
                                             "\", c, 100, 0, 0); Check(sp.GetFrequency() == 22050); sp.PlaySound();"
                                             "Check(sp.IsSoundPlaying()); c.Render();"),
              0);
    EXPECT_FALSE(platform.Log.Has("3d position 100 0 0"));
    std::remove(wave.c_str());
}
