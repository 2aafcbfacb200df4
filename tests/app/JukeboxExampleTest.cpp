// End to end: the jukebox example, packed from its folder, driven with X pointer events from
// xdotool: its clip plays on the screen, a sample and the tracker module are chosen in the list
// and played, paused, resumed and stopped, and the sound device recorded both.
#include "tests/app/PackedExample.h"
#include "tests/app/WindowsPath.h"
#include "tests/media/capture/CaptureFile.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <set>
#include <string>

namespace {

// Where the example shows its clip (examples/jukebox/Sources/Main.src), and the middle of the
// first bar of the clip's equaliser (examples/jukebox/MakeMedia.cpp).
constexpr int kClipX = 222, kClipY = 10, kClipHeight = 108, kFirstBarX = 12;

// The height of the first bar: the pixels of its column in the bars' colours, which are the
// only green ones.
int FirstBarHeight(HWND window)
{
    int height = 0;
    for (int y = 0; y < kClipHeight; ++y)
        height += ((ClientColor(window, kClipX + kFirstBarX, kClipY + y) >> 8) & 0xFF) > 100;
    return height;
}

int LoudFrames(const char* capture)
{
    int loud = 0;
    for (const auto& frame : ReadCapture(capture))
        loud += frame.first != 0 || frame.second != 0;
    return loud;
}

} // namespace

TEST(JukeboxExample, ClipPlaysAndTracksPlayPauseAndStop)
{
    DeleteFileA(WindowsPath(CAPTURE_FILE).c_str());
    DeleteFileA(WindowsPath(WAVEOUT_CAPTURE_FILE).c_str());
    PackedExample jukebox("jukebox");
    ASSERT_TRUE(jukebox.Player().Started());
    HWND window = jukebox.WaitForWindow("Jukebox");
    ASSERT_NE(window, nullptr) << jukebox.Player().Finish();
    // The slider, the last control the script makes, comes after the list has its lines.
    ASSERT_NE(PackedExample::WaitForChild(window, TRACKBAR_CLASSA, nullptr), nullptr);
    HWND list = FindWindowExA(window, nullptr, "ListBox", nullptr);
    HWND play = FindWindowExA(window, nullptr, "Button", "Play");
    HWND pause = FindWindowExA(window, nullptr, "Button", "Pause");
    HWND stop = FindWindowExA(window, nullptr, "Button", "Stop");
    ASSERT_TRUE(list && play && pause && stop);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);

    // The clip moves: its first bar rises and falls.
    std::set<int> heights;
    for (int i = 0; i < 6; ++i, Sleep(250))
        heights.insert(FirstBarHeight(window));
    EXPECT_GE(heights.size(), 3u) << "distinct heights of the first bar";
    EXPECT_GT(*heights.begin(), 0);

    // The chime, selected at the start; the melody on the list's second line; then the module
    // on its third line, played, paused and resumed, and stopped.
    const int lineHeight = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    const auto choose = [&](int line) {
        ClickAt(list, 20, line * lineHeight + lineHeight / 2);
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), line);
        ClickOn(play);
        Sleep(1000);
    };
    ClickOn(play);
    Sleep(700);
    choose(1);
    choose(2);
    ClickOn(pause);
    EXPECT_EQ(Text(pause), "Resume");
    Sleep(300);
    ClickOn(pause);
    EXPECT_EQ(Text(pause), "Pause");
    Sleep(700);
    ClickOn(stop);

    // Closing the window ends the program.
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(jukebox.Player().Finish(), "");
    EXPECT_EQ(jukebox.Player().ExitCode(), 0u);

    // The samples went through DirectSound, the module through the plug-in's waveOut stream.
    EXPECT_GT(LoudFrames(CAPTURE_FILE), 10000);
    EXPECT_GT(LoudFrames(WAVEOUT_CAPTURE_FILE), 10000);
}
