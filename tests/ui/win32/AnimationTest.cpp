// The Animation class under Wine: its window at the animation's size or stretched, playing
// to the last frame, the play count stored in the file, painting over a Surface's back surface
// without a window, dying with that Surface or unreferenced, and the construction errors. The
// window's pixels are read back from its device context.
#include "core/InterpretorServices.h"
#include "surface/filters/ImageFltManager.h"
#include "tests/surface/FliBytes.h"
#include "tests/ui/SolidElements.h"
#include "tests/ui/win32/WindowRun.h"
#include "ui/win32/CIAnimation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

const uint32_t kColors[] = {0xF80000, 0x00FC00, 0x0000F8, 0xF8FC00};

// A file in the temporary folder, named with forward slashes for the scripts; removed at the
// end of the test. The name carries the process id: the tests of this program run side by side.
struct ScratchFile {
    std::string path;
    ScratchFile(const char* name, const Bytes& bytes)
        : path(TempPath((std::to_string(GetCurrentProcessId()) + "_" + name).c_str()))
    {
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        for (char& c : path)
            if (c == '\\')
                c = '/';
    }
    ~ScratchFile() { std::remove(path.c_str()); }
};

// What the test saw of the Animation's window when the script opened its "AnimReady" window.
struct Seen {
    bool ready = false;
    bool hasWindow = false;
    int32_t width = 0, height = 0;
    uint32_t topLeft = 0, bottomRight = 0;
};

uint32_t ScreenColor(HDC dc, int x, int y)
{
    const COLORREF c = GetPixel(dc, x, y);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

void Look(Seen* seen)
{
    if (seen->ready || !FindScriptWindow("AnimReady"))
        return;
    seen->ready = true;
    HWND child = FindWindowExA(FindScriptWindow("AnimMain"), nullptr, "class_PELMIRA_ANIM", nullptr);
    seen->hasWindow = child != nullptr;
    if (!child)
        return;
    RECT client;
    GetClientRect(child, &client);
    seen->width = client.right;
    seen->height = client.bottom;
    HDC dc = GetDC(child);
    seen->topLeft = ScreenColor(dc, 1, 1);
    seen->bottomRight = ScreenColor(dc, client.right - 2, client.bottom - 2);
    ReleaseDC(child, dc);
}

struct AnimationRun {
    ScriptRun run;
    Seen seen;
    bool animationsLeft = false;
};

// Runs the script with the Animation class and the image filters; F names a 4-frame FLC,
// T a 2-frame ANM of 300 ms frames stored to play three times, J a file of no known format.
AnimationRun RunAnimation(const std::string& script)
{
    static ScratchFile flc("anim_win.flc", SolidFlc({kColors, kColors + 4}));
    static ScratchFile thrice("anim_win.anm", SolidAnm(8, 8, {kColors, kColors + 2}, 300, 3));
    static ScratchFile junk("anim_win.bin", Bytes(300, 0x5A));
    static InterpretorServices services = [] {
        InterpretorServices s = {};
        s.deleteImageFilters = [](CImageFltManager* filters) { delete filters; };
        return s;
    }();
    // Installed for good: the interpreter gives its filters back when the run is deleted.
    SetInterpretorServices(&services);
    const std::string text = "F = '" + flc.path + "'; T = '" + thrice.path + "'; J = '" + junk.path +
                             "';\n" + script;
    AnimationRun result;
    result.run = RunPumpedScript(
        text, [&](int) { Look(&result.seen); }, [] { RegisterAnimationClass(); }, nullptr,
        [](CInterpretor& in) {
            auto* filters = new CImageFltManager;
            filters->CreateFilters(nullptr);
            in.SetImageFilters(filters);
        });
    result.animationsLeft = result.run.interpretor->FirstObjectOfClass(CLASS_Animation) != nullptr;
    return result;
}

#define MAIN "w = New Window('AnimMain', 200, 150, 10, 10, 0x0000F8); "
#define READY " r = New Window('AnimReady', 50, 50, 300, 10); Program.Wait(300);"
#define PLACE "x = a.GetX() + ',' + a.GetY() + ',' + a.GetWidth() + ',' + a.GetHeight() + ',' + a.GetFrame() + ',' + a.IsPlaying();"

} // namespace

TEST(Animation, WindowsAtTheirSizeStretchedAndPlayed)
{
    const struct {
        const char* script;
        const char* x;
        int32_t width, height;
        uint32_t color;
    } cases[] = {
        // A name and a parent only: the animation's size at 0, 0, frame 0, stopped.
        {MAIN "a = New Animation(w, F); " PLACE " Program.Wait(300);" READY, "0,0,8,4,0,0", 8, 4, kColors[0]},
        {MAIN "a = New Animation(w, F, 20, 30, -1, -1); " PLACE " Program.Wait(300);" READY, "20,30,8,4,0,0", 8, 4,
         kColors[0]},
        // Played once to the last frame, stretched to 40 x 40.
        {MAIN "a = New Animation(w, F, 20, 30, 40, 40); a.Play(); y = a.IsPlaying();"
              " For (n = 0; n < 300 && a.IsPlaying(); n++) { Program.Wait(10); } Program.Wait(200); " PLACE
              " x = y + ':' + x;" READY,
         "1:20,30,40,40,3,0", 40, 40, kColors[3]},
        // Back to an earlier frame after the end.
        {MAIN "a = New Animation(w, F, 20, 30, 40, 40); a.Play(); Program.Wait(600); a.SetFrame(1); Program.Wait(200); "
              PLACE READY,
         "20,30,40,40,1,0", 40, 40, kColors[1]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        AnimationRun a = RunAnimation(c.script);
        ASSERT_EQ(a.run.code, 0) << a.run.message;
        EXPECT_EQ(a.run.Global("x"), c.x);
        ASSERT_TRUE(a.seen.ready);
        ASSERT_TRUE(a.seen.hasWindow);
        EXPECT_EQ(a.seen.width, c.width);
        EXPECT_EQ(a.seen.height, c.height);
        EXPECT_EQ(a.seen.topLeft, c.color);
        EXPECT_EQ(a.seen.bottomRight, c.color);
    }
}

TEST(Animation, StoredPlayCountPlaysThreeTimes)
{
    // Two frames of 300 ms three times: one play would end at 600 ms, three at 1800 ms; the
    // wide margins keep a loaded machine's late wake-ups from mattering.
    AnimationRun a = RunAnimation(MAIN "a = New Animation(w, T); a.Play(); Program.Wait(900); x = a.IsPlaying();"
                                       " Program.Wait(1500); x = x + ',' + a.IsPlaying() + ',' + a.GetFrame();");
    ASSERT_EQ(a.run.code, 0) << a.run.message;
    EXPECT_EQ(a.run.Global("x"), "1,0,1");
}

TEST(Animation, PaintsOverASurfaceAndDiesWithIt)
{
    const struct {
        const char* script;
        const char* x;
        bool left;
    } cases[] = {
        {MAIN "s = New Surface(40, 30, 32); a = New Animation(w, F, s); Program.Wait(100); x = s.GetPixel(0, 0);"
              " a.SetFrame(2); Program.Wait(100); x = x + ',' + s.GetPixel(0, 0) + ',' + s.GetPixel(39, 29);"
              " a.SetFrame(1); Program.Wait(100); x = x + ',' + s.GetPixel(20, 15) + ',' + a.GetWidth();" READY
              " Delete s;",
         "16252928,248,248,64512,8", false},
        {MAIN "s = New Surface(40, 30, 32); a = New Animation(w, F, s); x = a.GetFrame();" READY, "0", true},
        // No value refers to it: it dies at the next release of temporaries.
        {MAIN "a = New Animation(w, F); a = 0; Program.Flush(); x = 1;" READY, "1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        AnimationRun a = RunAnimation(c.script);
        ASSERT_EQ(a.run.code, 0) << a.run.message;
        EXPECT_EQ(a.run.Global("x"), c.x);
        EXPECT_EQ(a.animationsLeft, c.left);
        // Over a Surface there is no window of its own.
        EXPECT_FALSE(a.seen.hasWindow && c.left);
    }
}

TEST(Animation, ConstructionErrors)
{
    const struct {
        const char* script;
        int32_t code;
    } cases[] = {
        {MAIN "a = New Animation(w, 'no such animation');", 14},
        {MAIN "a = New Animation(w);", 14},
        {MAIN "a = New Animation(w, F, 1, 2, 3, 4, 5);", 14},
        {MAIN "a = New Animation(w, F, 'second text');", 14},
        {MAIN "s = New Surface(8, 8, 32); a = New Animation(w, F, s, s);", 14},
        {MAIN "a = New Animation(w, J);", 81},
        {"a = New Animation(F);", 31},
    };
    for (const auto& c : cases) {
        AnimationRun a = RunAnimation(c.script);
        EXPECT_EQ(a.run.code, c.code) << c.script;
        EXPECT_FALSE(a.animationsLeft) << c.script;
    }
}
