// Sprites of a surface with a camera show as 3D sprites drawn by the renderer over the frame:
// placed at their hot spot, hidden and shown by the commit, drawn in list order, each with its
// own texture in the World, which a renderer's reload fills again; a World that goes takes
// them without harm. Their turned images are left to the renderer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LTexture.h"
#include "script3d/CIWorld.h"
#include "tests/script3d/Script3DRun.h"
#include "ui/CISprite.h"

#define SCENE "s = New Surface(64, 48, 32); w = New World(s); c = New Camera(w, s); c.SetBackgroundColor(0x00FF00);" \
              "r = New Surface(8, 8, 32); r.Clear(0xFF0000); b = New Surface(8, 8, 32); b.Clear(0x0000FF); "

TEST(Sprite3D, ShowsOverTheFrame)
{
    const ScriptCase cases[] = {
        {SCENE "p = New Sprite(s, 20, 10, r); c.Render(); x = s.GetPixel(24, 14) + \",\" + s.GetPixel(40, 30);",
         "16711680,65280"},
        // Made before the camera: the camera gives it its 3D sprite.
        {"s = New Surface(64, 48, 32); r = New Surface(8, 8, 32); r.Clear(0xFF0000); p = New Sprite(s, 20, 10, r);"
         "w = New World(s); c = New Camera(w, s); c.SetBackgroundColor(0x00FF00); c.Render(); x = s.GetPixel(24, 14);",
         "16711680"},
        {SCENE "p = New Sprite(s, 20, 10, r); p.Hide(); c.Render(); a = s.GetPixel(24, 14); p.Show(); c.Render();"
               "x = a + \",\" + s.GetPixel(24, 14);", "65280,16711680"},
        {SCENE "p = New Sprite(s, 20, 10, r); c.Render(); p.Set(40, 30); c.Render(); x = s.GetPixel(24, 14) + \",\" + s.GetPixel(44, 34);",
         "65280,16711680"},
        // The later sprite of the list is drawn over the earlier one; moving it first turns that round.
        {SCENE "p = New Sprite(s, 20, 10, r); q = New Sprite(s, 24, 14, b); c.Render(); a = s.GetPixel(26, 16);"
               "q.MoveToBack(); c.Render(); x = a + \",\" + s.GetPixel(26, 16);", "255,16711680"},
        {SCENE "p = New Sprite(s, 20, 10, r); c.Render(); Delete p; c.Render(); x = s.GetPixel(24, 14);", "65280"},
        {SCENE "p = New Sprite(s, 20, 10, r); c.Render(); t = w.GetTexture(0); x = t.GetName();", "Texture 0"},
        {SCENE "p = New Sprite(s, 20, 10, r); c.Render(); Delete w; x = s.GetPixel(24, 14);", "16711680"},
    };
    CheckScripts(cases);
}

// A renderer that loses its textures reloads them: the 3D sprite's texture takes its picture
// again from the sprite's image.
TEST(Sprite3D, TextureRestoredFromTheImage)
{
    ScriptRun run = Run3D(SCENE "p = New Sprite(s, 20, 10, r); c.Render();");
    ASSERT_EQ(run.code, 0) << run.message;
    auto* world = static_cast<CIWorld*>(run.interpretor->FirstObjectOfClass(CLASS_World));
    ASSERT_NE(world, nullptr);
    LTexture* texture = world->Engine()->textures->FindTextureByName("Texture 0");
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->pixels, nullptr);
    const size_t bytes = size_t(texture->imagePitch) * size_t(texture->height);
    const std::vector<uint8_t> picture(texture->pixels, texture->pixels + bytes);
    std::memset(texture->pixels, 0x5A, bytes);
    world->Engine()->textures->ReloadAll();
    ASSERT_NE(texture->pixels, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(texture->pixels, texture->pixels + bytes), picture);
}

// A turned sprite of a surface with a 3D view gets no turned copy of its image: the renderer
// turns it. Without a 3D view the copy is made.
TEST(Sprite3D, TurnedImageCopiedOnlyWithoutAView)
{
    struct Case {
        const char* script;
        bool copied;
    };
    const Case cases[] = {
        {SCENE "p = New Sprite(s, 20, 10, r); p.SetAngle(45); c.Render();", false},
        {"s = New Surface(64, 48, 32); r = New Surface(8, 8, 32); r.Clear(0xFF0000); p = New Sprite(s, 20, 10, r);"
         "p.SetAngle(45); s.SetAutoBack(0); s.UpdateSprites();", true},
    };
    for (const Case& c : cases) {
        ScriptRun run = Run3D(c.script);
        ASSERT_EQ(run.code, 0) << run.message;
        auto* sprite = static_cast<CISprite*>(run.interpretor->FirstObjectOfClass(CLASS_Sprite));
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->DrawnImage() != sprite->CurrentImage(), c.copied) << c.script;
    }
}
