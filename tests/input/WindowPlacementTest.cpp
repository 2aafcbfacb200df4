// The window placement store over a fake registry and window: when a stored placement is put
// back, and what is written.
#include "input/WindowPlacement.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Plays both the registry and the window. It ignores the root key and window handles it is given,
// so its fields are the whole state a test needs to set or check.
class FakePlatform final : public PlacementPlatform {
public:
    bool ReadValue(void*, const char* subKey, const char* name, uint32_t* value) override
    {
        ++calls;
        // Values are kept under the sub-key and the name joined by a backslash, the form the
        // expected map and the erase entries below use.
        auto it = values.find(std::string(subKey) + "\\" + name);
        if (it == values.end())
            return false;
        *value = it->second;
        return true;
    }
    bool WriteValue(void*, const char* subKey, const char* name, uint32_t value) override
    {
        ++calls;
        values[std::string(subKey) + "\\" + name] = value;
        return true;
    }
    void GetScreenSize(void*, uint16_t* w, uint16_t* h) override
    {
        *w = screenWidth;
        *h = screenHeight;
    }
    Rect GetClientRect(void*) override { return client; }
    bool GetPlacement(void*, WindowPlacementRecord& p) override
    {
        p = window;
        return true;
    }
    void SetPlacement(void*, const WindowPlacementRecord& p) override
    {
        window = p;
        ++placed;
    }

    std::map<std::string, uint32_t> values;
    // Counts registry reads and writes only; screen size and placement calls are not included.
    int calls = 0;
    int placed = 0;
    uint16_t screenWidth = 1024, screenHeight = 768;
    Rect client{0, 0, 300, 400};
    // Flags 0, show command 1, the minimized and maximized positions at -1, and a normal rectangle
    // 320 wide and 430 high.
    WindowPlacementRecord window{0, 1, -1, -1, -1, -1, {100, 50, 420, 480}};
};

// The fake never uses the key, so for these tests it only has to differ from null.
void* const Root = reinterpret_cast<void*>(0x80000001);

// A placement saved by a dialog moved to 10, 20 and grown to 500 x 600.
FakePlatform Saved()
{
    FakePlatform platform;
    cWindowPlacement store(Root, true, platform);
    // Save takes no arguments, so Restore has to come first to give the store the name and the
    // window. Nothing is stored yet, so the window stays where it is.
    store.Restore("CGameSetupDlg", &platform);
    platform.window.normal.Set(10, 20, 510, 620);
    platform.window.showCmd = 3;
    // The 7 differs from the -1 in the other position fields, so a mix-up among them would show.
    platform.window.maxX = 7;
    store.Save();
    return platform;
}

} // namespace

TEST(WindowPlacement, WithoutARootKeyNothingIsTouched)
{
    FakePlatform platform;
    cWindowPlacement store(nullptr, true, platform);
    EXPECT_EQ(store.Restore("CGameSetupDlg", &platform), 1);
    store.Save();
    // With no root key the caller's default comes back, here 77.
    EXPECT_EQ(store.ReadValue("K", "Width", 77), 77u);
    EXPECT_FALSE(store.WriteValue("K", "Width", 1));
    EXPECT_EQ(platform.calls, 0);
    EXPECT_EQ(platform.placed, 0);
}

TEST(WindowPlacement, SaveWritesEveryValue)
{
    FakePlatform platform = Saved();
    // The whole map is compared, so an extra value fails the test as well as a missing one. Width
    // and Height are differences, 510 - 10 and 620 - 20, and a position of -1 is stored as
    // 0xFFFFFFFF because the values are unsigned.
    const std::map<std::string, uint32_t> expected = {
        {"CGameSetupDlg\\ScreenWidth", 1024}, {"CGameSetupDlg\\ScreenHeight", 768},
        {"CGameSetupDlg\\InitDefaultWidth", 300}, {"CGameSetupDlg\\InitDefaultHeight", 400},
        {"CGameSetupDlg\\Width", 500}, {"CGameSetupDlg\\Height", 600}, {"CGameSetupDlg\\Left", 10},
        {"CGameSetupDlg\\Top", 20}, {"CGameSetupDlg\\Flags", 0}, {"CGameSetupDlg\\ShowCmd", 3},
        {"CGameSetupDlg\\MinX", 0xFFFFFFFF}, {"CGameSetupDlg\\MinY", 0xFFFFFFFF}, {"CGameSetupDlg\\MaxX", 7},
        {"CGameSetupDlg\\MaxY", 0xFFFFFFFF},
    };
    EXPECT_EQ(platform.values, expected);
    // Without the save flag nothing is written.
    FakePlatform quiet;
    cWindowPlacement store(Root, false, quiet);
    store.Restore("CGameSetupDlg", &quiet);
    // Restore may already have touched the registry, so the count starts again to measure Save
    // alone.
    quiet.calls = 0;
    store.Save();
    EXPECT_EQ(quiet.calls, 0);
}

TEST(WindowPlacement, RestoreDecidesFromTheStoredScreenAndSize)
{
    // A stored placement is used only if the screen size and the designed client size match the
    // stored ones and a width is present. For a stored width of 200, below the designed 300, the
    // window keeps its current width, 420 - 100 = 320, so the right edge is 10 + 320 = 330. A
    // width of 0x10000 has 0 in its low 16 bits and counts as absent.
    const struct {
        const char* name;
        uint16_t screenWidth, screenHeight;
        Rect client;
        const char* erase;
        uint32_t width;
        bool placed;
        Rect normal;
    } cases[] = {
        {"same screen", 1024, 768, {0, 0, 300, 400}, nullptr, 500, true, {10, 20, 510, 620}},
        {"other screen", 1280, 1024, {0, 0, 300, 400}, nullptr, 500, false, {100, 50, 420, 480}},
        {"other designed size", 1024, 768, {0, 0, 301, 400}, nullptr, 500, false, {100, 50, 420, 480}},
        {"no designed width", 1024, 768, {0, 0, 300, 400}, "CGameSetupDlg\\InitDefaultWidth", 500, false,
         {100, 50, 420, 480}},
        {"no width", 1024, 768, {0, 0, 300, 400}, "CGameSetupDlg\\Width", 500, false, {100, 50, 420, 480}},
        {"width below the designed one", 1024, 768, {0, 0, 300, 400}, nullptr, 200, true, {10, 20, 330, 620}},
        {"width 0 in the low 16 bits", 1024, 768, {0, 0, 300, 400}, nullptr, 0x10000, false, {100, 50, 420, 480}},
    };
    for (const auto& c : cases) {
        FakePlatform platform = Saved();
        // Written before the erase step, so that the "no width" case really ends up without the
        // value.
        platform.values["CGameSetupDlg\\Width"] = c.width;
        if (c.erase)
            platform.values.erase(c.erase);
        platform.placed = 0;
        // Saved left the window at the stored placement. Putting it back to the default makes a
        // restore visible.
        platform.window = WindowPlacementRecord{0, 1, -1, -1, -1, -1, {100, 50, 420, 480}};
        platform.screenWidth = c.screenWidth;
        platform.screenHeight = c.screenHeight;
        platform.client = c.client;
        cWindowPlacement store(Root, true, platform);
        // The result is 1 whether or not the window was moved, so it does not tell the caller that
        // a placement was applied.
        EXPECT_EQ(store.Restore("CGameSetupDlg", &platform), 1);
        EXPECT_EQ(platform.placed, c.placed ? 1 : 0) << c.name;
        EXPECT_EQ(platform.window.normal.left, c.normal.left) << c.name;
        EXPECT_EQ(platform.window.normal.top, c.normal.top) << c.name;
        EXPECT_EQ(platform.window.normal.right, c.normal.right) << c.name;
        EXPECT_EQ(platform.window.normal.bottom, c.normal.bottom) << c.name;
        if (c.placed) {
            // A restore also brings back the show state and the maximized position, not just the
            // rectangle.
            EXPECT_EQ(platform.window.showCmd, 3u) << c.name;
            EXPECT_EQ(platform.window.maxX, 7) << c.name;
        }
    }
}
