// Sprites of a surface with a camera show as 3D sprites drawn by the renderer over the frame:
// placed at their hot spot, hidden and shown by the commit, drawn in list order, each with its
// own texture in the World; a World that goes takes them without harm.
#include <gtest/gtest.h>

#include "tests/script3d/Script3DRun.h"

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
