// End to end: the scene3d example, packed from its folder as ./play packs it, runs in the
// player; the test reads its window back from the screen and drives it with the arrow keys.
// It knows the example's layout: a camera at the origin looking along +z with a 60-degree
// field, the brick at (-170, -60, 600), the pyramid at (190, -20, 750), the gem at
// (0, 20, 1000), the grass ground 120 below the eye, fog from 300 to 2600 in the colour of
// the background.
#include "tests/app/PackedPlayer.h"
#include "tests/render/win32/WindowPixels.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMist = 0x8898A8;

int Red(uint32_t c) { return int(c >> 16) & 0xFF; }
int Green(uint32_t c) { return int(c >> 8) & 0xFF; }
int Blue(uint32_t c) { return int(c) & 0xFF; }

std::string Hex(uint32_t c)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", unsigned(c));
    return text;
}

// One copy of a window's client area from the screen, as 0xRRGGBB pixels.
class ClientShot {
public:
    explicit ClientShot(HWND window)
    {
        RECT r;
        GetClientRect(window, &r);
        width = r.right;
        height = r.bottom;
        m_pixels = ReadScreenPixels(window, width, height);
    }

    // The mean of the 3 x 3 pixels about the point: a pixel off an edge by one still reads
    // the surface it belongs to.
    uint32_t At(int x, int y) const
    {
        int sum[3] = {};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const uint32_t c = m_pixels[size_t(y + dy) * size_t(width) + size_t(x + dx)];
                sum[0] += Red(c);
                sum[1] += Green(c);
                sum[2] += Blue(c);
            }
        return uint32_t(sum[0] / 9) << 16 | uint32_t(sum[1] / 9) << 8 | uint32_t(sum[2] / 9);
    }

    // How many pixels of the box about the centre show the gem's green, a colour nothing else
    // in the scene has.
    int GemPixels(int halfWidth, int halfHeight) const
    {
        int n = 0;
        for (int y = height / 2 - halfHeight; y < height / 2 + halfHeight; ++y)
            for (int x = width / 2 - halfWidth; x < width / 2 + halfWidth; ++x) {
                const uint32_t c = m_pixels[size_t(y) * size_t(width) + size_t(x)];
                n += Green(c) > Red(c) + 40 && Blue(c) > Red(c) + 20;
            }
        return n;
    }

    int width = 0, height = 0;

private:
    std::vector<uint32_t> m_pixels;
};

// Where a point before the camera falls in the view.
struct Place {
    int x, y;
};
Place Project(const ClientShot& shot, double x, double y, double z)
{
    const double scale = shot.width / 2.0 / std::tan(30.0 * 3.14159265358979 / 180.0) / z;
    return {int(std::lround(shot.width / 2.0 + x * scale)), int(std::lround(shot.height / 2.0 - y * scale))};
}

// Holds a key down, as a user does, until the view shows what was wanted (at most 4 s: the
// walk and the turn go by the time held, however slowly the frames come), then lets it go.
// Two shots in a row must show it, as one read while a frame is drawn may not.
template <typename F> bool HoldUntil(const char* key, F seen)
{
    Xdotool(std::string("keydown ") + key);
    bool done = false;
    for (int i = 0, inRow = 0; i < 40 && !done; ++i, Sleep(100)) {
        inRow = seen() ? inRow + 1 : 0;
        done = inRow == 2;
    }
    Xdotool(std::string("keyup ") + key);
    return done;
}

} // namespace

TEST(Scene3DExample, ShowsTheLitFoggySceneAndWalksWithTheArrowKeys)
{
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    const std::string exe = "scene3d-example.exe";
    PackExample("scene3d", exe);
    RunningPlayer player(exe);
    ASSERT_TRUE(player.Started());
    HWND window = nullptr;
    for (int i = 0; i < 500 && !window; ++i, Sleep(20))
        window = FindWindowA("3DVMainClass", "Scene 3D");
    if (!window)
        FAIL() << "no window: " << player.Finish();
    ASSERT_TRUE(WaitForForeground("Scene 3D"));
    // The program builds its scene after opening the window: the gem shows in the frames
    // that follow (within 20 s on a loaded machine).
    bool shown = false;
    for (int i = 0; i < 200 && !shown; ++i, Sleep(100))
        shown = ClientShot(window).GemPixels(120, 100) > 500;
    ASSERT_TRUE(shown) << "the scene never showed";
    Sleep(500);

    const ClientShot first(window);
    ASSERT_GE(first.width, 400);
    ASSERT_GE(first.height, 300);
    // The sky is the fog's colour; the grass is green at the feet and gone into the fog
    // towards the horizon (beyond the fog's end).
    const uint32_t sky = first.At(first.width / 2, 8);
    EXPECT_TRUE(NearColor(sky, kMist, 12)) << Hex(sky);
    const Place nearGrass = Project(first, 20, -120, 320), farGrass = Project(first, 180, -120, 3200);
    const uint32_t grass = first.At(nearGrass.x, nearGrass.y), horizon = first.At(farGrass.x, farGrass.y);
    EXPECT_TRUE(Green(grass) > Red(grass) + 15 && Green(grass) > Blue(grass) + 15) << Hex(grass);
    EXPECT_TRUE(NearColor(horizon, kMist, 24)) << Hex(horizon);
    // The brick's red, the pyramid's sand and the gem's green, each under the lamp's light.
    const Place brickAt = Project(first, -170, -60, 600), pyramidAt = Project(first, 190, -40, 750),
                gemAt = Project(first, 0, 20, 1000);
    const uint32_t brick = first.At(brickAt.x, brickAt.y), sand = first.At(pyramidAt.x, pyramidAt.y),
                   gem = first.At(gemAt.x, gemAt.y);
    EXPECT_TRUE(Red(brick) > Green(brick) + 30 && Red(brick) > Blue(brick) + 20) << Hex(brick);
    EXPECT_TRUE(Red(sand) > Blue(sand) + 40 && Green(sand) > Blue(sand) + 20) << Hex(sand);
    EXPECT_TRUE(Green(gem) > Red(gem) + 40) << Hex(gem);

    // The lamp changes colour: the still pyramid's colour moves with it.
    int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    std::ostringstream seen;
    for (int i = 0; i < 8; ++i, Sleep(300)) {
        const uint32_t c = ClientShot(window).At(pyramidAt.x, pyramidAt.y);
        seen << Hex(c) << " ";
        const int channel[3] = {Red(c), Green(c), Blue(c)};
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], channel[k]);
            high[k] = std::max(high[k], channel[k]);
        }
    }
    EXPECT_GE(std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]}), 16) << seen.str();

    // Up walks towards the gem, which grows; Left then turns it out of the middle of the view,
    // and it stays out once the key is up.
    const int gemBefore = first.GemPixels(120, 100);
    int gemNearer = 0, gemTurned = 0;
    EXPECT_TRUE(HoldUntil("Up", [&] { return (gemNearer = ClientShot(window).GemPixels(120, 100)) > gemBefore * 3 / 2; }))
        << gemBefore << " " << gemNearer;
    EXPECT_TRUE(HoldUntil("Left", [&] { return (gemTurned = ClientShot(window).GemPixels(120, 100)) < gemBefore / 5; }))
        << gemBefore << " " << gemTurned;
    Sleep(500);
    EXPECT_LT(ClientShot(window).GemPixels(120, 100), gemBefore / 5);

    // Escape ends the program.
    Xdotool("key Escape");
    EXPECT_EQ(player.Finish(), "");
    EXPECT_EQ(player.ExitCode(), 0u);
    DeleteFileA(exe.c_str());
}
