// The Texture class: made blank, from a Surface, from a missing file; tiling and offset; the
// world's finder; a textured brick drawn through the software renderer; a bank picture's mask.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/InterpretorServices.h"
#include "core/RunProgram.h"
#include "render/RenderPlatform.h"
#include "surface/filters/ImageFltManager.h"
#include "tests/core/AppModels.h"
#include "tests/script3d/Register3D.h"
#include "tests/script3d/Script3DRun.h"

#define WORLD "s = New Surface(64, 48, 32); w = New World(s); "

TEST(Texture, MakingAndMembers)
{
    const ScriptCase cases[] = {
        {WORLD "t = New Texture(w); g = t.GetSurface(); x = g.GetPixelWidth() * 1000 + g.GetPixelHeight();", "640480"},
        {WORLD "t = New Texture(w, 16, 8, \"Paper\"); x = t.GetName() + t.GetSurface().GetPixelWidth();", "Paper16"},
        {"t = New Texture(); x = 1;", "error 50"},
        {WORLD "t = New Texture(w, 3.5, New Vector()); x = 1;", "error 14"},
        {WORLD "t = New Texture(w, \"missing.png\"); x = 1;", "error 58"},
        {WORLD "p = New Surface(8, 8, 32); t = New Texture(w, p); x = t.GetName() + (t.GetSurface() == p);", "Texture 01"},
        {WORLD "t = New Texture(w, 4, 4); t.SetTiling(3); x = t.GetTilingX() * 10 + t.GetTilingY();", "31"},
        {WORLD "t = New Texture(w, 4, 4); t.SetOffset(, 2); x = t.GetOffsetX() * 10 + t.GetOffsetY();", "2"},
        {WORLD "t = New Texture(w, 4, 4, \"A\"); x = (w.GetTexture(\"a\") == t) + w.GetNTextures() * 10;", "11"},
        {WORLD "t = New Texture(w, 4, 4); x = t.Load();", "error 14"},
        // A deleted Surface takes its Texture; the engine texture stays in the world.
        {WORLD "p = New Surface(8, 8, 32); t = New Texture(w, p); Delete p; x = w.GetNTextures() * 10 + (w.GetTexture(0) != 0);", "11"},
        {WORLD "m = New Material(w); t = New Texture(w, 4, 4); m.SetTexture(t); x = m.GetTexture() == t;", "1"},
        {WORLD "m = New Material(w); x = m.GetTexture(2);", "0"},
    };
    CheckScripts(cases);
}

// A brick whose default material shows a red texture made from a Surface: its front face
// reads the texture colour (lit at the material's neutral level).
TEST(Texture, TexturedBrickShowsTheTexture)
{
    ScriptRun run = Run3D(WORLD
                          "c = New Camera(w, s); c.SetBackgroundColor(0x00FF00); b = w.CreateBrick(100, 100, 100);"
                          "b.SetPosition(0, 0, 400); p = New Surface(16, 16, 32); p.Clear(0xFF0000);"
                          "t = New Texture(w, p); m = w.GetMaterial(0); m.SetTexture(t); m.SetMapped(1);"
                          "c.Render(); centre = s.GetPixel(32, 24); corner = s.GetPixel(0, 0);");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("corner"), "65280");
    EXPECT_EQ(run.Global("centre"), "16711680");
}

// A texture made from a Surface follows it: drawing on the surface reaches the brick at the
// surface's next refresh; a deleted texture leaves the surface working.
TEST(Texture, FollowsItsSurface)
{
    ScriptRun run = Run3D(WORLD
                          "c = New Camera(w, s); c.SetBackgroundColor(0x00FF00); b = w.CreateBrick(100, 100, 100);"
                          "b.SetPosition(0, 0, 400); p = New Surface(16, 16, 32); p.Clear(0xFF0000);"
                          "t = New Texture(w, p); m = w.GetMaterial(0); m.SetTexture(t); m.SetMapped(1);"
                          "c.Render(); before = s.GetPixel(32, 24); p.Clear(0x0000FF); Program.Wait(200);"
                          "c.Render(); after = s.GetPixel(32, 24); Delete t; p.Clear(0xFFFFFF); Program.Wait(200);"
                          "free = p.GetPixel(3, 3);");
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("before"), "16711680");
    EXPECT_EQ(run.Global("after"), "255");
    EXPECT_EQ(run.Global("free"), "16777215");
}

// A Surface made from a Texture starts as a copy of its pixels and then feeds it: after the
// surface's refresh the texture holds what was drawn; the surface outlives the texture.
TEST(Texture, SurfaceFromTexture)
{
#define RED_TEXTURE "s = New Surface(64, 48, 32); w = New World(s); r = New Surface(8, 4, 32); r.Clear(0xFF0000); t = New Texture(w, r); "
    const ScriptCase cases[] = {
        {RED_TEXTURE "u = New Surface(t); x = u.GetPixelWidth() + \",\" + u.GetPixelHeight() + \",\" + u.GetPixel(7, 3);", "8,4,16711680"},
        {RED_TEXTURE "u = New Surface(t); u.Clear(0x0000FF); Program.Wait(200); v = New Surface(t); x = v.GetPixel(2, 2);", "255"},
        {RED_TEXTURE "u = New Surface(t); Delete t; u.Clear(0x00FF00); Program.Wait(200); x = u.GetPixel(0, 0);", "65280"},
    };
#undef RED_TEXTURE
    CheckScripts(cases);
}

namespace {

const RenderPlatform kMaskDesktop = {
    [] { return int32_t(32); },
    [](void (*add)(void*, uint32_t, uint32_t, uint32_t), void* context) { add(context, 640, 480, 32); },
    [] { return 0u; },
    [](void*, cSurfaceRef&, const char*) {},
};

}  // namespace

// A Pictures bank picture with a mask gives its texture the mask as alpha plane, so that the
// material is transparent; a picture without one stays opaque. The program stops with an error
// when either answer is wrong.
TEST(Texture, BankPictureMaskBecomesTheAlphaPlane)
{
    Pack::ElementModel masked = MakePicture("Masked", 4, [](uint32_t x, uint32_t) { return x < 2 ? 0xFF0000u : 0x0000FFu; });
    masked.image.flags = ContainerFormat::kImageFlagMask;
    for (int i = 0; i < 16; ++i)
        masked.mask.push_back(uint8_t(i * 17));
    Pack::ElementModel plain = MakePicture("Plain", 4, [](uint32_t, uint32_t) { return 0x00FF00u; });
    const std::string script = WORLD "t = New Texture(w, 'Masked.bmp'); m = New Material(w); m.SetTexture(t);"
                                     "u = New Texture(w, 'Plain.bmp'); n = New Material(w); n.SetTexture(u);"
                                     "If (m.IsTransparent() != 1 || n.IsTransparent() != 0) { x = 1 / 0; }";
    static CImageFltManager filters;
    ASSERT_EQ(filters.CreateFilters(nullptr), 0);
    InterpretorServices services = {};
    services.createImageFilters = [] { return &filters; };
    services.deleteImageFilters = [](CImageFltManager*) {};
    SetInterpretorServices(&services);
    FakePlatform host;
    SetHostPlatform(&host);
    Register3DScriptClasses();
    SetRenderPlatform(&kMaskDesktop);
    const Pack::AppModel app =
        MakeApp("Masks", {MakeBank(ContainerFormat::kBankSources, "Sources", {MakeElement("Main.src", script)}),
                          MakeBank(ContainerFormat::kBankPictures, "Pictures", {masked, plain})});
    const std::string path = testing::TempDir() + "texture-mask.app";
    Pack::WriteFileBytes(path, Pack::WriteContainer(app));
    EXPECT_EQ(RunInterpreter(nullptr, "", path.c_str()), 0) << (host.log.empty() ? "" : host.log.back());
    EXPECT_TRUE(host.log.empty()) << host.log.back();
    std::remove(path.c_str());
    SetHostPlatform(nullptr);
    SetInterpretorServices(nullptr);
}
