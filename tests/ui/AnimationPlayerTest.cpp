// The Animation's playing side on memory surfaces: animations found in the banks or as image
// files (ANM, FLC, a still image), the wanted frame stretched over a destination, going back,
// the stored play count, and the loading errors.
#include "tests/surface/FliBytes.h"
#include "tests/ui/SpriteFixture.h"
#include "ui/AnimationPlayer.h"

#include <cstdio>

namespace {

// Counts what the player asks of its owner; a wanted frame is decoded at once, as the
// owner's refresh would.
class TestPlayer final : public CAnimationPlayer {
public:
    using CAnimationPlayer::CAnimationPlayer;
    // The numbers of the frames asked for, in order and with repeats, separated by commas.
    std::string wanted;
    int32_t LoopCount() const { return m_loopCount; }
    // Hands the sequencer a time chosen by the test, so play needs neither a timer nor real
    // waiting.
    void Advance(uint32_t now) { m_sequencer.Advance(now); }

private:
    // Notes the number before decoding, so a frame is listed even if its decoding fails.
    void OnFrameWanted() override
    {
        wanted += (wanted.empty() ? "" : ",") + std::to_string(WantedFrame());
        DecodeWantedFrame();
    }
    void OnFrameShown() override {}
};

// Each red and blue value has its low three bits clear and each green one its low two, so the
// colours lose nothing in a 5-6-5 surface.
const uint32_t kColors[] = {0xF80000, 0x00FC00, 0x0000F8, 0xF8FC00};

// A 24-bit BMP of w x h pixels of one colour.
Bytes SolidBmp(int32_t w, int32_t h, uint32_t color)
{
    // Rounds the row up to a multiple of 4 bytes: a width of 2 gives 6 + 3 = 9, cut to 8; a width
    // of 4 stays at 12.
    const uint32_t pitch = (uint32_t(w) * 3 + 3) & ~3u;
    Bytes b = {'B', 'M'};
    // The whole file's size: 54 bytes of headers and the rows, so 54 + 12 * 2 = 78 for the 4 x 2
    // picture.
    PutLe32(b, 54 + pitch * uint32_t(h));
    PutLe32(b, 0);
    PutLe32(b, 54);
    PutLe32(b, 40);
    PutLe32(b, uint32_t(w));
    PutLe32(b, uint32_t(h));
    PutLe16(b, 1);
    PutLe16(b, 24);
    // These 24 zero bytes complete the 40 of the info header, so that the pixels start at offset
    // 54 as stated above.
    for (int i = 0; i < 6; ++i) PutLe32(b, 0);
    for (int32_t y = 0; y < h; ++y) {
        // A BMP stores blue first, which is the low byte of 0xRRGGBB.
        for (int32_t x = 0; x < w; ++x) b.insert(b.end(), {uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16)});
        // Fills the row with zeros up to its pitch. The size is counted from the start of the
        // file, so the headers must be exactly 54 bytes.
        b.resize(54 + pitch * uint32_t(y + 1), 0);
    }
    return b;
}

// Returns the path even if the file could not be written; the failure then shows when the test
// loads it. The caller removes the file.
std::string WriteFile(const char* name, const Bytes& bytes)
{
    const std::string path = TempPath(name);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

struct Target {
    cSurfaceRef surface;
    explicit Target(int size = 16)
    {
        cSurfaceRef* prototype = nullptr;
        GetPrototypeSurface(&prototype, 32, 0, 0);
        surface.Create(size, size, prototype);
        // 0x123456 is not a colour of the frames, so a pixel that still has it was not painted.
        // The surface wants red and blue swapped, and Pixel swaps them back.
        surface.Clear(SwapRedBlue(0x123456));
    }
    ~Target() { surface.Release(); }
    // As a script colour, 0xRRGGBB.
    uint32_t Pixel(int x, int y)
    {
        // Stays in place if GetPixel writes nothing, and matches no colour the tests expect.
        uint32_t color = 0xdeadbeef;
        surface.GetPixel(x, y, &color);
        return SwapRedBlue(color);
    }
};

std::vector<Pack::ElementModel> Animations()
{
    // Anim has four frames and no play count given; Thrice has two frames and a play count of 3.
    return {AnimationElement("Anim", SolidAnm(8, 8, {kColors, kColors + 4}, 100)),
            AnimationElement("Thrice", SolidAnm(8, 8, {kColors, kColors + 2}, 100, 3))};
}

} // namespace

TEST(AnimationPlayer, LoadsFromBanksAndFiles)
{
    SpriteApp app(Animations());
    const std::string flc = WriteFile("anim_solid.flc", SolidFlc({kColors, kColors + 3}));
    const std::string anm = WriteFile("anim_solid.anm", SolidAnm(6, 6, {kColors, kColors + 2}, 50));
    const std::string bmp = WriteFile("anim_still.bmp", SolidBmp(4, 2, 0x00FC00));
    // A file that exists but is no known format: it must give 81, where a name found nowhere gives
    // 14.
    const std::string junk = WriteFile("anim_junk.bin", Bytes(300, 0x5A));
    struct Case {
        std::string name;
        int32_t error;
        // loops counts the repeats after the first play, so the stored count of 3 in Thrice is
        // expected as 2.
        int32_t frames, width, height, loops;
        uint32_t first;
    } cases[] = {
        {"Anim", 0, 4, 8, 8, 0, 0xF80000},
        {"Thrice", 0, 2, 8, 8, 2, 0xF80000},
        {flc, 0, 3, 8, 4, 0, 0xF80000},
        {anm, 0, 2, 6, 6, 0, 0xF80000},
        {bmp, 0, 1, 4, 2, 0, 0x00FC00},
        {"NoSuchAnimation", 14, 0, 0, 0, 0, 0},
        {"", 14, 0, 0, 0, 0, 0},
        {junk, 81, 0, 0, 0, 0, 0},
        // A picture is not an animation, and no file has its name.
        {"Red", 14, 0, 0, 0, 0, 0},
    };
    // The script itself does nothing; the run supplies the interpreter the players load through,
    // and so must outlive them.
    ScriptRun run = app.Run("x = 1;");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPlayer player(run.interpretor.get());
        ASSERT_EQ(player.Load(run.interpretor.get(), c.name.c_str()), c.error);
        if (c.error) {
            EXPECT_FALSE(player.HasAnimation());
            EXPECT_EQ(player.FrameSurface(), nullptr);
            continue;
        }
        EXPECT_EQ(player.GetLastFrame(0) + 1, c.frames);
        EXPECT_EQ(player.FrameSurface()->Width(), c.width);
        EXPECT_EQ(player.FrameSurface()->Height(), c.height);
        EXPECT_EQ(player.LoopCount(), c.loops);
        Target target;
        // Paints straight after loading, with no frame chosen, so frame 0 is expected. Equal
        // colours in opposite corners show that even the 4 x 2 still fills the 16 x 16
        // destination.
        ASSERT_TRUE(player.PaintFrame(&target.surface, 0, 0, 16, 16));
        EXPECT_EQ(target.Pixel(0, 0), c.first);
        EXPECT_EQ(target.Pixel(15, 15), c.first);
    }
    std::remove(flc.c_str());
    std::remove(anm.c_str());
    std::remove(bmp.c_str());
    std::remove(junk.c_str());
}

TEST(AnimationPlayer, NoFiltersIsError81)
{
    SpriteApp app(Animations());
    ScriptRun run = app.Run("x = 1;");
    // Removed after the script has run, so it is the loading that meets the missing filters; even
    // an animation from the banks then fails.
    run.interpretor->SetImageFilters(nullptr);
    TestPlayer player(run.interpretor.get());
    EXPECT_EQ(player.Load(run.interpretor.get(), "Anim"), 81);
    Target target;
    EXPECT_FALSE(player.PaintFrame(&target.surface, 0, 0, 16, 16));
    EXPECT_EQ(target.Pixel(3, 3), 0x123456u);
}

TEST(AnimationPlayer, PaintsTheWantedFrameForwardsAndBack)
{
    SpriteApp app(Animations());
    const std::string flc = WriteFile("anim_frames.flc", SolidFlc({kColors, kColors + 4}));
    ScriptRun run = app.Run("x = 1;");
    for (const std::string& name : {std::string("Anim"), flc}) {
        SCOPED_TRACE(name);
        TestPlayer player(run.interpretor.get());
        ASSERT_EQ(player.Load(run.interpretor.get(), name.c_str()), 0);
        // Frames wanted in turn, going back and beyond the last (held at the last).
        const int32_t frames[] = {2, 1, 3, 0, 9, -4};
        // The frames expected after holding to the range 0 to 3: 9 shows frame 3 and -4 shows
        // frame 0. Steps back, such as 2 to 1, matter for FLC, where a frame can be stored as
        // changes to the one before.
        const uint32_t shown[] = {kColors[2], kColors[1], kColors[3], kColors[0], kColors[3], kColors[0]};
        for (size_t i = 0; i < sizeof frames / sizeof frames[0]; ++i) {
            player.SetCurrentFrame(frames[i], 0);
            // A fresh surface for each frame, so a paint that does nothing cannot pass on the
            // previous frame's pixels.
            Target target;
            ASSERT_TRUE(player.PaintFrame(&target.surface, 4, 4, 6, 6));
            // The rectangle starts at 4 and is 6 wide, so 4 and 9 are its first and last pixels,
            // and 3 and 10 lie just outside.
            EXPECT_EQ(target.Pixel(4, 4), shown[i]) << frames[i];
            EXPECT_EQ(target.Pixel(9, 9), shown[i]) << frames[i];
            // Outside the rectangle the destination is untouched.
            EXPECT_EQ(target.Pixel(3, 3), 0x123456u);
            EXPECT_EQ(target.Pixel(10, 10), 0x123456u);
        }
    }
    std::remove(flc.c_str());
}

TEST(AnimationPlayer, StoredPlayCountRepeatsTheSequence)
{
    SpriteApp app(Animations());
    ScriptRun run = app.Run("x = 1;");
    const struct {
        const char* name;
        const char* frames;
    } cases[] = {
        {"Anim", "1,2,3"},
        {"Thrice", "1,0,1,0,1"},
    };
    for (const auto& c : cases) {
        TestPlayer player(run.interpretor.get());
        ASSERT_EQ(player.Load(run.interpretor.get(), c.name), 0);
        player.Rewind(1000);
        // Frame 0 is decoded by hand and does not appear in wanted, so the expected lists begin
        // with 1.
        player.DecodeWantedFrame();
        // Runs well past the end of both sequences, so a frame wanted after the end would show in
        // the list. Thrice plays 0 1 three times, which without the first 0 reads 1,0,1,0,1.
        for (uint32_t t = 1000; t <= 3000; t += 10)
            player.Advance(t);
        EXPECT_EQ(player.wanted, c.frames) << c.name;
    }
}
