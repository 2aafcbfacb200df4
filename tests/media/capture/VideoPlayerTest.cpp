// Packed programs show AVI files in the player under Wine: in MCI video windows, top-level and
// as children of a script Window, and decoded by the frame source into Surface objects and 3D
// Textures.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/media/AviFixture.h"
#include "tests/media/SoundFixture.h"
#include "tests/media/capture/PackedPlayer.h"
#include "tools/pack/ContainerWriter.h"

namespace {


// A 30-frame clip of 32 x 16 at 15 frames a second, on disk for the whole suite.
class VideoPlayer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_clip = testing::TempDir() + "clip.avi";
        Pack::WriteFileBytes(s_clip, MakeRle8Avi(32, 16, 30, 15));
    }
    static void TearDownTestSuite() { DeleteFileA(s_clip.c_str()); }
    static std::string Clip() { return "\"" + WindowsPath(s_clip) + "\""; }
    static std::string s_clip;
};

std::string VideoPlayer::s_clip;

// One statement a line, each check inline, so that a failed check names its line.
std::string Lines(const std::string& script)
{
    std::string out;
    size_t begin = 0;
    for (size_t end = script.find(';'); end != std::string::npos;
         begin = end + 1, end = script.find(';', begin)) {
        std::string statement = script.substr(begin, end - begin);
        const size_t check = statement.find("Check(");
        if (check != std::string::npos) {
            const size_t close = statement.rfind(')');
            statement = statement.substr(0, check) + "if (!(" +
                        statement.substr(check + 6, close - check - 6) + ")) x = 1 / 0";
        }
        out += statement + ";\n";
    }
    return out + script.substr(begin);
}

// The script colour (0xRRGGBB) of frame k.
std::string ScriptColor(uint32_t k)
{
    const uint32_t c = Rle8AviFrameColor(k);
    return std::to_string(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

} // namespace

TEST_F(VideoPlayer, SurfaceVideoDecodesFramesPacedByTheClock)
{
    // Frame f - 1 was the last decoded when the Video stands at f. Times map to frames as
    // t / (1000 / fps) in floating point, truncated: 1000 ms at 15 fps is frame 14.
    std::string colourCheck = "g = f - 1 - ((f - 1) / 3) * 3;";
    for (uint32_t k = 0; k < 3; ++k)
        colourCheck += "if (g == " + std::to_string(k) + ") Check(s.GetPixel(5, 5) == " +
                       ScriptColor(k) + "); ";
    EXPECT_EQ(RunPlayer(Lines(std::string() +
                            "n = New Sound(0); n.Play(); Check(n.IsPlaying());"
                            "s = New Surface(64, 32, 24); v = New Video(s, " + Clip() + ");"
                            "Check(!n.IsPlaying()); Check(!v.IsError()); Check(v.GetNFrames() == 30);"
                            "Check(v.GetDuration() == 2000); Check(v.IsPlaying()); Check(v.GetZoom() == 100);"
                            "Program.Wait(400); v.Pause(); Check(v.IsPaused()); f = v.GetFrame();"
                            "Check(f >= 4); Check(f <= 9); Check(v.GetTime() == f * 1000 / 15);" +
                            colourCheck +
                            "v.SetFrame(0); Check(v.GetFrame() == 1); v.SetTime(0); Check(v.GetFrame() == 0);"
                            "v.SetTime(1000); Check(v.GetFrame() == 14); v.Resume(); Check(v.IsPlaying());"
                            "Program.Wait(200); Check(v.GetFrame() > 15); v.Stop(); Check(v.IsStopped());"
                            "v.SetFrame(29); v.Play(); Program.Wait(300); Check(v.IsStopped());"
                            "Check(v.GetFrame() == 30); v.Rewind(); Check(v.GetFrame() == 0);"
                            "b = New Video(s, \"missing.avi\"); Check(b.IsError()); b.Play();"
                            "Check(!b.IsPlaying()); Check(b.GetNFrames() == 0);"
                            "k = New Surface(32, 16, 24); kv = New Video(k, " + Clip() + "); Delete k; Check(kv == 0);"
                            "t = New Surface(32, 16, 8); d = New Video(t, " + Clip() + ", 0xABCD0000);"
                            "Check(d.IsStopped()); d.Play(); Program.Wait(150); d.Stop();"
                            // An 8-bit target of the clip's size is decoded into straight:
                            // it holds the clip's index of frame f - 1, in its own palette.
                            "f = d.GetFrame(); Check(f > 0);"
                            "Check(t.GetPixelIndex(31, 15) == 1 + f - 1 - ((f - 1) / 3) * 3);"
                            "Program.End();"),
                        {MakeWave(1, 8000, 16, 16000)}),
              0u);
}

TEST_F(VideoPlayer, WindowVideosPlayInMciWindows)
{
    EXPECT_EQ(RunPlayer(Lines(std::string() +
                            "v = New Video(" + Clip() + "); Check(!v.IsError());"
                            "Check(v.GetNFrames() == 30); Check(v.GetDuration() >= 1990); Check(v.GetDuration() <= 2000);"
                            "Check(v.GetWidth() > 32); Check(v.GetHeight() > 16); Check(v.IsPlaying());"
                            // Wine's MCI window takes the pause on its playing thread: it may
                            // answer the old mode for a moment, and the thread, as it ends, may
                            // leave the mode at stopped rather than paused, sooner or later.
                            "v.Pause(); t = 0; While (v.IsPlaying() && t < 20) { Program.Wait(50); t = t + 1; }"
                            "Check(!v.IsPlaying()); Check(v.IsPaused() || v.IsStopped());"
                            "v.SetFrame(0); Check(v.GetFrame() == 1);"
                            "v.Rewind(); Check(v.GetFrame() == 0); v.SetZoom(0); Check(v.GetZoom() == 100);"
                            "v.SetZoom(200); Check(v.GetZoom() == 200); Check(!v.IsError());"
                            "v.Reverse(); Check(v.IsError()); v.Stop(); Check(v.IsStopped());"
                            "w = New Video(" + Clip() + ", 20, 30, 200, 120); Check(w.GetWidth() == 200);"
                            "Check(w.GetHeight() == 120); Check(w.GetX() == 20);"
                            "win = New Window(\"Video\", 0, 0, 320, 240);"
                            "c = New Video(win, " + Clip() + ", 10, 10, 64, 32, 0xABCD0000);"
                            "Check(c.GetParentWindow() == win); Check(c.IsStopped()); c.Play(); Check(c.IsPlaying());"
                            "t = 0; While (c.GetFrame() == 0 && t < 50) { Program.Wait(100); t = t + 1; }"
                            "Check(c.GetFrame() > 0); Program.End();"),
                        {}),
              0u);
}

// A Video made with a 3D Texture plays into the Texture's Surface, and each new frame reaches
// the texture: a plane mapped with it, drawn by the software renderer, shows the frame the
// Video stands at, at two times. Deleting the Texture ends the Video.
TEST_F(VideoPlayer, TextureVideoShowsItsFramesOnAPlane)
{
    const auto frameCheck = [](const char* frame) {
        std::string c = std::string("g = ") + frame + " - 1 - ((" + frame + " - 1) / 3) * 3;";
        for (uint32_t k = 0; k < 3; ++k)
            c += "if (g == " + std::to_string(k) + ") Check(win.GetPixel(80, 60) == " + ScriptColor(k) + "); ";
        return c;
    };
    EXPECT_EQ(RunPlayer(Lines(std::string() +
                            "Display.SetDisplayInterface(Display.SOFTWARE);"
                            "win = New Window('Video on a texture', 160, 120, 10, 10);"
                            "w = New World(win); c = New Camera(w, win); c.SetBackgroundColor(0xFFFFFF);"
                            "q = New Surface(32, 16, 24); t = New Texture(w, q); m = New Material(w);"
                            "m.SetTexture(t); m.SetMapped(1); p = w.CreatePlane(60, 45);"
                            "p.ReplacePolygonMaterial(m); p.SetPosition(0, 0, 150);"
                            "v = New Video(t, " + Clip() + "); Check(!v.IsError()); Check(v.IsPlaying());"
                            "Program.Wait(400); v.Pause(); Program.Wait(200); f = v.GetFrame(); Check(f > 1);" +
                            frameCheck("f") +
                            "v.Resume(); Program.Wait(300); v.Pause(); Program.Wait(200); e = v.GetFrame();"
                            "Check(e > f);" +
                            frameCheck("e") +
                            "Delete t; Check(v == 0); Program.End();"),
                        {}),
              0u);
}
