// End to end: the breakout example, packed from its folder, played with X keys and pointer
// events from xdotool: the test reads the wall, the paddle and the bricks back from the screen,
// answers the game-over box, and finds the hits in what the sound device recorded.
#include "tests/app/PackedExample.h"
#include "tests/app/WindowsPath.h"
#include "tests/media/capture/CaptureFile.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// The example's layout and colours (examples/breakout/Sources/Main.src).
constexpr int kColumns = 8, kRows = 5;
constexpr int kBrickWidth = 44, kBrickHeight = 14, kBrickLeft = 10, kBrickTop = 40;
constexpr int kPaddleWidth = 64, kPaddleY = 330;
constexpr uint32_t kBackground = 0x102040, kPaddle = 0xC8C8D0;
const uint32_t kRowColours[kRows] = {0xE04040, 0xE09030, 0xE0D040, 0x40C060, 0x4080E0};

// Screen colours as the window's surface gives them, at any display depth of 16 bits or more.
bool Near(uint32_t a, uint32_t b) { return NearColor(a, b, 8); }

uint32_t BrickColour(HWND window, int row, int column)
{
    return ClientColor(window, kBrickLeft + column * (kBrickWidth + 4) + kBrickWidth / 2,
                       kBrickTop + row * (kBrickHeight + 4) + kBrickHeight / 2);
}

// The bricks that show their colour, and the first one gone (-1 while none is).
struct Wall {
    int standing = 0;
    int firstGone = -1;
};

Wall ReadWall(HWND window)
{
    Wall wall;
    for (int i = 0; i < kRows * kColumns; ++i) {
        if (Near(BrickColour(window, i / kColumns, i % kColumns), kRowColours[i / kColumns]))
            ++wall.standing;
        else if (wall.firstGone < 0)
            wall.firstGone = i;
    }
    return wall;
}

// The left edge of the paddle along its middle row, -1 when it is not seen.
int PaddleLeft(HWND window)
{
    for (int x = 0; x < 400; ++x)
        if (Near(ClientColor(window, x, kPaddleY + 5), kPaddle))
            return x;
    return -1;
}

} // namespace

TEST(BreakoutExample, PaddleBricksGameOverAndRestart)
{
    DeleteFileA(WindowsPath(CAPTURE_FILE).c_str());
    // The paddle follows the pointer over the window: it starts away from it.
    Xdotool("mousemove 1000 740");
    PackedExample game("breakout");
    ASSERT_TRUE(game.Player().Started());
    HWND window = game.WaitForWindow("Breakout");
    ASSERT_NE(window, nullptr) << game.Player().Finish();

    // The whole wall, and the paddle in the middle with the ball on it.
    Wall wall;
    for (int i = 0; i < 100 && wall.standing < kRows * kColumns; ++i, Sleep(50))
        wall = ReadWall(window);
    EXPECT_EQ(wall.standing, kRows * kColumns);
    EXPECT_EQ(PaddleLeft(window), (400 - kPaddleWidth) / 2);
    EXPECT_TRUE(Near(ClientColor(window, 200, kPaddleY - 5), 0xFFFFFF)) << "the ball on the paddle";

    // A click over the paddle launches the ball; then the Left key, held, moves the paddle
    // left. Without a window manager the X keyboard focus does not follow the activation.
    ClickAt(window, 200, 250);
    ASSERT_TRUE(WaitForForeground("Breakout"));
    Xdotool("search --sync --name \"^Breakout$\" windowfocus --sync");
    Xdotool("keydown Left");
    Xdotool("keyup Left");
    const int left = PaddleLeft(window);
    EXPECT_GE(left, 0);
    EXPECT_LT(left, (400 - kPaddleWidth) / 2) << "the paddle moved left";
    EXPECT_TRUE(Near(ClientColor(window, 200 + kPaddleWidth / 2 - 2, kPaddleY + 5), kBackground));

    // The ball breaks a brick of the lowest row on its way up.
    for (int i = 0; i < 100 && wall.firstGone < 0; ++i, Sleep(50))
        wall = ReadWall(window);
    EXPECT_EQ(wall.standing, kRows * kColumns - 1);
    EXPECT_EQ(wall.firstGone / kColumns, kRows - 1);
    const int gone = wall.firstGone;

    // The paddle is far from where the ball comes down: the game-over box asks to play again,
    // and Return answers its default button, Yes.
    ASSERT_TRUE(WaitForForeground("Game over"));
    Xdotool("key Return");
    for (int i = 0; i < 100 && wall.standing < kRows * kColumns; ++i, Sleep(50))
        wall = ReadWall(window);
    EXPECT_EQ(wall.standing, kRows * kColumns) << "brick " << gone << " back in the new game";
    EXPECT_EQ(PaddleLeft(window), (400 - kPaddleWidth) / 2);

    // Closing the window ends the program.
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(game.Player().Finish(), "");
    EXPECT_EQ(game.Player().ExitCode(), 0u);

    // The bounces and the brick were heard.
    int loud = 0;
    for (const auto& frame : ReadCapture())
        loud += frame.first != 0 || frame.second != 0;
    EXPECT_GT(loud, 1000) << "frames of sound recorded";
}
