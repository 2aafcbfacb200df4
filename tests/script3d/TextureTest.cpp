// The Texture class: made blank, from a Surface, from a missing file; tiling and offset; the
// world's finder; a textured brick drawn through the software renderer; a bank picture's mask
// and its palette.
#include <gtest/gtest.h>

#include <string>

#include "tests/core/AppModels.h"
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
    const Pack::AppModel app =
        MakeApp("Masks", {MakeBank(ContainerFormat::kBankSources, "Sources", {MakeElement("Main.src", script)}),
                          MakeBank(ContainerFormat::kBankPictures, "Pictures", {masked, plain})});
    EXPECT_TRUE(RunPacked3D(app, "texture-mask.app", 32));
}

namespace {

// The application palette, colours as 0xRRGGBB: entry i has red i, so that every colour sits at
// one index only.
uint32_t ApplicationColour(uint32_t i) { return i << 16 | (255 - i) << 8 | (i * 5 & 255); }

ContainerFormat::PaletteBytes PaletteOf(uint32_t (*colourAt)(uint32_t))
{
    ContainerFormat::PaletteBytes bytes {};
    for (uint32_t i = 0; i < ContainerFormat::kPaletteEntries; ++i) {
        const uint32_t colour = colourAt(i);
        bytes[i * 4] = uint8_t(colour >> 16);
        bytes[i * 4 + 1] = uint8_t(colour >> 8);
        bytes[i * 4 + 2] = uint8_t(colour);
    }
    return bytes;
}

// The picture's own palette: the application's colours shuffled, index k holding the colour of
// application index 77k + 40 (never index 0 for the picture's indices 0 to 15).
uint32_t ShuffledIndex(uint32_t k) { return (k * 77 + 40) & 255; }
uint32_t ShuffledColour(uint32_t k) { return ApplicationColour(ShuffledIndex(k)); }

}  // namespace

// An 8-bit Pictures bank picture in an 8-bit world's texture: its indices become those of the
// application palette's entries of the same colours, which 8-bit textures are drawn with; a
// picture that already has the application palette keeps its indices. The script lists every
// pixel of a Surface made from the texture as index=colour through the application palette.
TEST(Texture, EightBitBankPictureTakesTheApplicationPaletteIndices)
{
    const ContainerFormat::PaletteBytes application = PaletteOf(ApplicationColour);
    const struct {
        const char* name;
        ContainerFormat::PaletteBytes palette;
        uint32_t (*textureIndex)(uint32_t stored);  // the texture's index for a stored index
    } cases[] = {
        {"own palette", PaletteOf(ShuffledColour), ShuffledIndex},
        {"application palette", application, [](uint32_t stored) { return stored; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pack::ElementModel picture;
        picture.head.name = "Tile";
        picture.image.width = picture.image.height = 4;
        picture.image.depth = 8;
        picture.image.paletteIndex = 0;
        const uint32_t pitch = ContainerFormat::ImagePitch(4, 8);
        picture.data.assign(size_t(pitch) * 4, 0);
        std::string expected;
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x) {
                const uint32_t stored = x + 4 * y;
                picture.data[y * pitch + x] = uint8_t(stored);
                const uint32_t index = c.textureIndex(stored);
                expected += std::to_string(index) + "=" + std::to_string(ApplicationColour(index)) + " ";
            }
        const std::string script =
            "s = New Surface(64, 48, 8); w = New World(s); t = New Texture(w, 'Tile.bmp'); u = New Surface(t);"
            "got = ''; For (y = 0; y < 4; y++) { For (x = 0; x < 4; x++) {"
            "got = got + u.GetPixelIndex(x, y) + '=' + u.GetPixel(x, y) + ' '; } }"
            "If (got != '" + expected + "') { x = 1 / 0; }";
        Pack::BankModel pictures = MakeBank(ContainerFormat::kBankPictures, "Pictures", {picture});
        pictures.palettes.push_back(c.palette);
        Pack::AppModel app =
            MakeApp("Palettes", {MakeBank(ContainerFormat::kBankSources, "Sources", {MakeElement("Main.src", script)}),
                                 std::move(pictures)});
        app.sections[0].header.palette = application;
        EXPECT_TRUE(RunPacked3D(app, "texture-palette.app", 8));
    }
}
