// The Sprite class and the Surface's sprite lists on memory surfaces: placement and the
// bounding box, scale and angle, visibility, collision, drawing effects, the refresh passes
// with and without AutoBack, the erase copies, reordering and the errors.
#include "tests/ui/SpriteFixture.h"

namespace {

#define S "s = New Surface(320, 240, 32); "
#define BOX " x = p.GetLeft() + \",\" + p.GetTop() + \",\" + p.GetRight() + \",\" + p.GetBottom();"
// Draws the sprites now (AutoRefresh off), then reads pixels with AutoBack off, so that they
// show the sprites.
#define REFRESH " s.SetAutoRefresh(0); s.Refresh(); s.SetAutoBack(0); "

} // namespace

TEST(Sprite, PlacementBoxesScaleAndAngle)
{
    SpriteApp app;
    const SpriteApp::Case cases[] = {
        {"p = New Sprite(); x = p.GetWidth() + \",\" + p.GetLeft();", "0,0"},
        // Without a window a sprite made without arguments has no surface to be placed on.
        {S "p = New Sprite(); p.Set(100, 100, \"Red\");", "error 39"},
        {S "p = New Sprite(s, 100, 100, \"Red\");" BOX, "84,92,116,108"},
        {S "p = New Sprite(s, 100, 100, \"Red\"); p.SetAngle(90);" BOX, "92,84,109,117"},
        {S "p = New Sprite(s, 100, 100, \"Red\"); p.SetScale(2);" BOX, "68,84,132,116"},
        {S "p = New Sprite(s, 100, 100, \"Red\"); p.SetScale(2, 0.5);" BOX, "68,96,132,104"},
        {S "p = New Sprite(s, 100, 100, \"Red\"); p.SetScale(-1);" BOX " x = x + \",\" + p.GetScaleX();",
         "100,100,100,100,0"},
        {S "p = New Sprite(s, 100, 100, \"Red\"); p.SetAngle(-90); x = p.GetAngle(); p.SetAngle(720); x = x + \",\" + p.GetAngle();",
         "270,0"},
        {S "p = New Sprite(s, 1, 2, \"Green\"); p.SetHotSpot(4); x = p.GetHotSpotX() + \",\" + p.GetHotSpotY();" BOX,
         "-3,2,5,10"},
        {S "p = New Sprite(s, 1, 2, \"Green\"); p.Set(, 7);" BOX, "1,7,9,15"},
        {S "p = New Sprite(s, 10, 10, \"Green\"); x = p.IsIn() + \",\" + p.IsOut() + \",\" + p.IsOut(18, 0, 30, 30);",
         "1,0,1"},
        {S "p = New Sprite(s, 10, 10, \"Green\"); x = p.IsVisible(); p.Hide(); x = x + \",\" + p.IsVisible(); p.Show();"
           " x = x + \",\" + p.IsVisible();",
         "1,0,1"},
        {S "p = New Sprite(s, 10, 10, \"Green\"); p.SetPrivateData(\"abc\"); x = p.GetPrivateData();", "abc"},
        {"x = Sprite.CMFINE + Sprite.DEADD + Sprite.LOOP_INFINITE;", "12"},
        // Leaving the surface answers 1 until the next sprite update.
        {S "p = New Sprite(s, 10, 10, \"Green\"); s.SetAutoRefresh(0); s.Refresh(); p.Set(400, 10);"
           " x = p.IsLeaving() + \",\" + p.IsEntering(); s.Refresh(); x = x + \",\" + p.IsLeaving();",
         "1,0,0"},
    };
    app.Check(cases, sizeof cases / sizeof cases[0]);
}

TEST(Sprite, Errors)
{
    SpriteApp app;
    const SpriteApp::Case cases[] = {
        {"q = New Sprite(); p = New Sprite(q, 1, 2);", "error 47"},
        {"p = New Sprite(1, 2, \"Red\");", "error 39"},
        {S "p = New Sprite(s, 1);", "error 21"},
        {S "p = New Sprite(s, 1, 2, \"Red\", 4);", "error 21"},
        {S "p = New Sprite(1, 2, \"Red\", 4);", "error 39"},
        {S "p = New Sprite(s, 1, 2, 5.5);", "error 34"},
        {S "p = New Sprite(s, 1, 2, \"Nothing\");", "error 34"},
        {S "p = New Sprite(s, 1, 2, \"Red\"); p.Set(1, 2, p);", "error 14"},
        {S "p = New Sprite(s, 1, 2, \"Red\"); x = p.IsPointIn(3);", "error 14"},
        {S "p = New Sprite(s, 1, 2, \"Red\"); x = p.IsColliding(s);", "error 14"},
        {S "p = New Sprite(s, 1, 2, \"Red\"); p.MoveBefore(3);", "error 14"},
        {S "p = New Sprite(s, 1, 2, \"Red\"); p.Play(1, 0, 5);", "error 14"},
        {S "x = s.GetNextSprite(s);", "error 47"},
        {S "s.ClearSprites();", "error 36"},
        {S "s.UpdateSprites();", "error 36"},
        {S "s.DrawSprites();", "error 36"},
    };
    app.Check(cases, sizeof cases / sizeof cases[0]);
}

TEST(Sprite, Collision)
{
    SpriteApp app;
    const SpriteApp::Case cases[] = {
        {S "a = New Sprite(s, 100, 100, \"Red\"); b = New Sprite(s, 120, 100, \"Red\"); x = a.IsColliding(b);", "0"},
        {S "a = New Sprite(s, 100, 100, \"Red\"); b = New Sprite(s, 120, 100, \"Red\"); a.SetCollision(Sprite.CMBOX);"
           " b.SetCollision(Sprite.CMBOX); x = a.IsColliding(b);",
         "1"},
        // Boxes that only touch do not collide.
        {S "a = New Sprite(s, 100, 100, \"Red\"); b = New Sprite(s, 132, 100, \"Red\"); a.SetCollision(Sprite.CMBOX);"
           " b.SetCollision(Sprite.CMBOX); x = a.IsColliding(b);",
         "0"},
        {S "a = New Sprite(s, 100, 100, \"Red\"); b = New Sprite(s, 120, 100, \"Red\"); a.SetCollision(Sprite.CMBOX);"
           " b.SetCollision(Sprite.CMNONE); x = a.IsColliding(b);",
         "0"},
        {S "a = New Sprite(s, 0, 0, \"Corner\"); b = New Sprite(s, 4, 4, \"Corner\"); a.SetCollision(Sprite.CMFINE);"
           " b.SetCollision(Sprite.CMFINE); x = a.IsColliding(b);",
         "0"},
        {S "a = New Sprite(s, 0, 0, \"Corner\"); b = New Sprite(s, 4, 4, \"Corner\"); a.SetCollision(Sprite.CMBOX);"
           " b.SetCollision(Sprite.CMFINE); x = a.IsColliding(b);",
         "1"},
        {S "a = New Sprite(s, 0, 0, \"Corner\"); b = New Sprite(s, 0, 0, \"Green\"); a.SetCollision(Sprite.CMFINE);"
           " b.SetCollision(Sprite.CMFINE); x = a.IsColliding(b);",
         "1"},
        {S "a = New Sprite(s, 0, 0, \"Corner\"); x = a.IsPointIn(0, 0) + \",\" + a.IsPointIn(1, 1);"
           " a.SetTransparent(0); x = x + \",\" + a.IsPointIn(1, 1) + \",\" + a.IsPointIn(8, 1);",
         "1,0,1,0"},
        // The search skips the sprite itself and goes on after the start sprite; a hidden
        // sprite with collision on is found.
        {S "a = New Sprite(s, 0, 0, \"Green\"); b = New Sprite(s, 2, 2, \"Green\"); c = New Sprite(s, 4, 4, \"Green\");"
           " d = New Sprite(s, 100, 100, \"Green\"); a.SetCollision(1); b.SetCollision(1); c.SetCollision(1);"
           " d.SetCollision(1); c.Hide(); x = (b.GetFirstCollidingSprite() == a) + \",\" +"
           " (b.GetNextCollidingSprite(a) == c) + \",\" + b.GetNextCollidingSprite(c) + \",\" +"
           " d.GetFirstCollidingSprite() + \",\" + (b.GetFirstCollidingSprite() == a);",
         "1,1,0,0,1"},
    };
    app.Check(cases, sizeof cases / sizeof cases[0]);
}

TEST(Sprite, DrawingWithAndWithoutAutoBack)
{
    SpriteApp app;
    const SpriteApp::Case cases[] = {
        {S "p = New Sprite(s, 100, 100, \"Red\");" REFRESH "x = s.GetPixel(100, 100) + \",\" + s.GetPixel(116, 100);",
         "16252928,16777215"},
        // With AutoBack on, reading a pixel puts the background back first.
        {S "p = New Sprite(s, 100, 100, \"Red\"); s.SetAutoRefresh(0); s.Refresh(); x = s.GetPixel(100, 100);",
         "16777215"},
        // The second sprite of a layer is drawn over the first; layer -1 goes behind both.
        {S "a = New Sprite(s, 10, 10, \"Red\"); b = New Sprite(s, 10, 10, \"Green\");" REFRESH
           "x = s.GetPixel(12, 12);",
         "64512"},
        {S "a = New Sprite(s, 10, 10, \"Red\"); b = New Sprite(s, 10, 10, \"Green\"); b.SetLayer(-1);" REFRESH
           "x = s.GetPixel(12, 12) + \",\" + (s.GetFirstSprite() == b);",
         "16252928,1"},
        // A move leaves the background at the old place and redraws a sprite it crossed.
        {S "a = New Sprite(s, 100, 100, \"Red\"); b = New Sprite(s, 40, 40, \"Green\"); s.SetAutoRefresh(0); s.Refresh();"
           " b.Set(100, 100); s.Refresh(); b.Set(200, 200); s.Refresh(); s.SetAutoBack(0);"
           " x = s.GetPixel(42, 42) + \",\" + s.GetPixel(102, 102) + \",\" + s.GetPixel(202, 202);",
         "16777215,16252928,64512"},
        // A line drawn across a sprite ends under it after the refresh.
        {S "p = New Sprite(s, 100, 100, \"Red\"); s.SetAutoRefresh(0); s.Refresh(); s.SetPenColor(0xFF);"
           " s.Line(0, 100, 320, 100); s.Refresh(); s.SetAutoBack(0);"
           " x = s.GetPixel(100, 100) + \",\" + s.GetPixel(50, 100) + \",\" + s.GetPixel(100, 95);",
         "16252928,255,16252928"},
        // A sprite hidden when a drawing puts the background back under it stays off.
        {S "p = New Sprite(s, 100, 100, \"Red\"); s.SetAutoRefresh(0); s.Refresh(); p.Hide();"
           " s.Line(0, 100, 320, 100); s.Refresh(); s.Refresh(); s.SetAutoBack(0); x = s.GetPixel(100, 95);",
         "16777215"},
        // With AutoBack off the refresh leaves the sprites alone until the script runs the
        // three passes.
        {S "p = New Sprite(s, 10, 10, \"Green\"); s.SetAutoRefresh(0); s.SetAutoBack(0); s.Refresh();"
           " x = s.GetPixel(12, 12); s.ClearSprites(); s.UpdateSprites(); s.DrawSprites(); x = x + \",\" + s.GetPixel(12, 12);"
           " p.Set(50, 50); s.ClearSprites(); s.UpdateSprites(); s.DrawSprites();"
           " x = x + \",\" + s.GetPixel(12, 12) + \",\" + s.GetPixel(52, 52);",
         "16777215,64512,16777215,64512"},
        // A new picture, then the three passes, with AutoBack off.
        {S "p = New Sprite(s, 10, 10, \"Green\"); s.SetAutoRefresh(0); s.SetAutoBack(0); s.ClearSprites();"
           " s.UpdateSprites(); s.DrawSprites(); p.Set(10, 10, \"Corner\"); s.ClearSprites(); s.UpdateSprites();"
           " s.DrawSprites(); x = s.GetPixel(10, 10) + \",\" + s.GetPixel(12, 12);",
         "248,16777215"},
        {S "p = New Sprite(s, 100, 100, \"Red\"); p.SetDrawEffect(Sprite.DESEMITRANSP, 300);" REFRESH "x = s.GetPixel(100, 100);",
         "16777215"},
        {S "p = New Sprite(s, 100, 100, \"Red\"); p.SetDrawEffect(Sprite.DESEMITRANSP, 0);" REFRESH "x = s.GetPixel(100, 100);",
         "16252928"},
        {S "p = New Sprite(s, 100, 100, \"Red\"); p.SetDrawEffect(Sprite.DESEMITRANSP);" REFRESH "x = s.GetPixel(100, 100);",
         "16252928"},
        {S "p = New Sprite(s, 100, 100, \"Red\"); p.SetScale(-1);" REFRESH "x = s.GetPixel(100, 100);", "16777215"},
        {S "p = New Sprite(s, 100, 100, \"Red\"); p.SetClipRect(100, 0, 320, 240);" REFRESH
           "x = s.GetPixel(99, 100) + \",\" + s.GetPixel(100, 100);",
         "16777215,16252928"},
        {S "p = New Sprite(s, 4, 4, \"Green\"); q = New Sprite(s, 30, 4, \"Green\"); q.SetLayer(1);"
           " s.ScrollSprites(5, 0, 1); x = p.GetX() + \",\" + q.GetX(); s.ScrollSprites(0, 2); x = x + \",\" + p.GetY() + q.GetY();",
         "4,35,66"},
    };
    app.Check(cases, sizeof cases / sizeof cases[0]);
}

TEST(Sprite, ListsErasingAndDeath)
{
    SpriteApp app;
    const SpriteApp::Case cases[] = {
        // DeleteSprites erases the images at the next refresh; the sprites can be placed again.
        {S "p = New Sprite(s, 10, 10, \"Green\"); s.SetAutoRefresh(0); s.Refresh(); s.DeleteSprites();"
           " x = s.GetFirstSprite(); s.Refresh(); s.SetAutoBack(0); x = x + \",\" + s.GetPixel(12, 12);"
           " p.Set(50, 50); s.SetAutoBack(1); s.Refresh(); s.SetAutoBack(0); x = x + \",\" + s.GetPixel(52, 52) +"
           " \",\" + (s.GetFirstSprite() == p);",
         "0,16777215,64512,1"},
        // A sprite deleted leaves its erase copy until the refresh erases its image.
        {S "p = New Sprite(s, 10, 10, \"Green\"); s.SetAutoRefresh(0); s.Refresh(); Delete p; x = s.GetLastSprite();"
           " s.Refresh(); s.SetAutoBack(0); x = x + \",\" + s.GetPixel(12, 12);",
         "0,16777215"},
        {S "t = New Surface(10, 10, 32); p = New Sprite(t, 1, 1, \"Green\"); x = s.GetNextSprite(p);", "0"},
        {S "p = New Sprite(s, 10, 10, \"Green\"); Delete s; x = p;", "0"},
        // A Surface shown by a sprite: its death clears only the image.
        {S "t = New Surface(6, 6, 32); t.Clear(0xFF); p = New Sprite(s, 10, 10, t); x = p.GetWidth(); Delete t;"
           " x = x + \",\" + p.GetWidth() + \",\" + (p != 0);",
         "6,0,1"},
        {S "t = New Surface(6, 6, 32); t.Clear(0xFF); p = New Sprite(s, 10, 10, t); t.SetPixel(0, 0, 0);"
           " p.SetCollision(Sprite.CMFINE); q = New Sprite(s, 10, 10, \"Green\"); q.SetCollision(Sprite.CMFINE); x = p.IsColliding(q);",
         "1"},
    };
    app.Check(cases, sizeof cases / sizeof cases[0]);
}

// A Surface made from a bank picture is a copy of it; a name that is no picture, file or
// element cannot be opened.
TEST(Sprite, SurfacesMadeFromBankPictures)
{
    SpriteApp app;
    const SpriteApp::Case cases[] = {
        {"s = New Surface(\"Red\"); x = s.GetPixelWidth() + \",\" + s.GetPixelHeight() + \",\" + s.GetPixel(3, 3);",
         "32,16,16252928"},
        {"s = New Surface(\"Corner\"); s.SetPixel(1, 1, 0xFF); t = New Surface(\"Corner\"); x = s.GetPixel(0, 0) + \",\" + t.GetPixel(1, 1);",
         "248,0"},
        {"s = New Surface(\"Nothing\");", "error 9"},
    };
    app.Check(cases, sizeof cases / sizeof cases[0]);
}

// A sprite whose picture is another Surface shows that surface's new pixels once it has been
// refreshed, scaled or not, and a locked surface keeps its drawn sprites when a pixel is read.
TEST(Sprite, PictureSurfaceChangesAndLockedReads)
{
    SpriteApp app;
#define PICTURE "t = New Surface(8, 8, 32); t.Clear(0xFF0000); "
#define CHANGE " s.SetAutoRefresh(0); s.Refresh(); t.Clear(0x00FF00); t.SetAutoRefresh(0); t.Refresh(); s.Refresh();" \
               " s.SetAutoBack(0); "
    const SpriteApp::Case cases[] = {
        {S PICTURE "p = New Sprite(s, 10, 10, t);" CHANGE "x = s.GetPixel(12, 12);", "65280"},
        {S PICTURE "p = New Sprite(s, 10, 10, t); p.SetScale(2);" CHANGE "x = s.GetPixel(20, 20);", "65280"},
        // Refreshed by the refresh pass, as a script's waits run it.
        {S PICTURE "p = New Sprite(s, 10, 10, t); Program.Wait(120); t.Clear(0x00FF00); Program.Wait(120);"
           " s.SetAutoBack(0); x = s.GetPixel(12, 12);",
         "65280"},
        // A hidden sprite stays off.
        {S PICTURE "p = New Sprite(s, 10, 10, t); p.Hide();" CHANGE "x = s.GetPixel(12, 12);", "16777215"},
        {S "p = New Sprite(s, 100, 100, \"Red\"); s.SetAutoRefresh(0); s.Refresh(); s.Lock(0, 0, 10, 10);"
           " x = s.GetPixel(100, 100) + \",\" + s.GetPixel(5, 5); s.Unlock(); x = x + \",\" + s.GetPixel(100, 100);",
         "16252928,16777215,16777215"},
    };
#undef PICTURE
#undef CHANGE
    app.Check(cases, sizeof cases / sizeof cases[0]);
}

TEST(Sprite, PlaysBankAnimations)
{
    // Four 100 ms frames: red, green, blue, yellow; the second animation plays three times.
    SpriteApp app({AnimationElement("Anim", SolidAnm(8, 8, {0xF80000, 0x00FC00, 0x0000F8, 0xF8FC00}, 100)),
                   AnimationElement("Thrice", SolidAnm(8, 8, {0xF80000, 0x00FC00}, 100, 3))});
    const SpriteApp::Case cases[] = {
        {S "p = New Sprite(s, 10, 10, \"Anim\"); x = p.GetNFrames() + \",\" + p.GetFrame() + \",\" + p.GetWidth();"
           REFRESH "x = x + \",\" + s.GetPixel(12, 12);",
         "4,0,8,16252928"},
        {S "p = New Sprite(s, 10, 10, \"Anim\"); p.SetFrame(2);" REFRESH "x = p.GetFrame() + \",\" + s.GetPixel(12, 12);"
           " p.SetFrame(1); s.SetAutoBack(1); s.Refresh(); s.SetAutoBack(0); x = x + \",\" + s.GetPixel(12, 12);",
         "2,248,64512"},
        {S "p = New Sprite(s, 10, 10, \"Anim\"); p.Play(); Program.Wait(150); x = p.GetFrame() + \",\" + p.IsPlaying();"
           " Program.Wait(300); x = x + \",\" + p.GetFrame() + \",\" + p.IsPlaying();" REFRESH
           "x = x + \",\" + s.GetPixel(12, 12);",
         "1,1,3,0,16317440"},
        {S "p = New Sprite(s, 10, 10, \"Anim\"); p.Play(Sprite.LOOP_INFINITE); Program.Wait(1000); x = p.IsPlaying(); p.Stop();"
           " x = x + \",\" + p.IsPlaying();",
         "1,0"},
        {S "p = New Sprite(s, 10, 10, \"Anim\"); p.Play(0, 0, Sprite.REVERSE); x = p.GetFrame(); Program.Wait(450);"
           " x = x + \",\" + p.GetFrame() + \",\" + p.IsPlaying(); p.Play(); x = x + \",\" + p.GetFrame();",
         "3,0,0,3"},
        {S "p = New Sprite(s, 10, 10, \"Anim\"); p.Play(); p.Pause(); Program.Wait(5000); p.Resume();"
           " x = p.GetFrame() + \",\" + p.IsPaused(); Program.Wait(120); x = x + \",\" + p.GetFrame();",
         "0,0,1"},
        {S "p = New Sprite(s, 10, 10, \"Anim\"); p.SetFrame(20); x = p.GetFrame(); p.NextFrame(); p.NextFrame();"
           " x = x + \",\" + p.GetFrame(); p.PrevFrame(); x = x + \",\" + p.GetFrame();",
         "0,2,1"},
        {S "p = New Sprite(s, 10, 10, \"Anim\"); p.SetSpeedFactor(0); x = p.GetSpeedFactor(); p.SetSpeedFactor();"
           " x = x + \",\" + p.GetSpeedFactor(); p.SetSpeedFactor(200); p.Play(); Program.Wait(120);"
           " x = x + \",\" + p.GetFrame();",
         "1,100,2"},
        {S "p = New Sprite(s, 10, 10, \"Thrice\"); p.Play(); Program.Wait(550); x = p.IsPlaying(); Program.Wait(100);"
           " x = x + \",\" + p.IsPlaying();",
         "1,0"},
        // A picture given to an animated sprite leaves the animation playing.
        {S "p = New Sprite(s, 10, 10, \"Anim\"); p.Play(); p.Set(10, 10, \"Green\"); x = p.IsPlaying() + \",\" + p.GetNFrames();",
         "1,4"},
        // A new animation, then the three passes with AutoBack off: the old frame surface is
        // kept until the commit.
        {S "p = New Sprite(s, 10, 10, \"Anim\"); s.SetAutoRefresh(0); s.SetAutoBack(0); s.ClearSprites(); s.UpdateSprites();"
           " s.DrawSprites(); p.Set(10, 10, \"Thrice\"); s.ClearSprites(); s.DrawSprites(); s.UpdateSprites(); s.DrawSprites();"
           " x = s.GetPixel(12, 12) + \",\" + p.GetNFrames();",
         "16252928,2"},
    };
    app.Check(cases, sizeof cases / sizeof cases[0]);
}
