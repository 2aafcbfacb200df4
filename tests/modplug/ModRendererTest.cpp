// Rendering modules: the timing of rows and the flow commands, levels and pitches, effects
// tick by tick, positions and the song's length.
#include <gtest/gtest.h>

#include <vector>

#include "modplug/ModModule.h"
#include "modplug/ModRenderer.h"
#include "tests/modplug/fixture/ModFixture.h"

namespace {

// Renders small generated modules to 16-bit stereo at 48000 frames a second and measures the
// output: its length for row timing and flow, single frames for levels, rising zero crossings for
// pitch. ModWriter builds the file, Load parses it and RenderAll drains a renderer in blocks until
// the song ends or a limit is reached. Samples are interleaved, so frame n has its left level at
// 2n and its right at 2n + 1.
constexpr uint32_t kTick = 960;  // frames of a tick at tempo 125
// A tick lasts 2.5 / tempo seconds, so 48000 x 2.5 / 125 = 960 frames at the starting tempo; a row
// at the starting speed has 6 ticks.
constexpr uint32_t kRow = 6 * kTick;

// The whole rendering of a module, with a frame limit against songs that never end.
std::vector<int16_t> RenderAll(const ModModule& module, uint32_t limit = 48000 * 600) {
  ModRenderer renderer(module);
  std::vector<int16_t> out;
  std::vector<int16_t> block(2 * 1000);
  // The limit is tested between blocks of 1000, so the result can run past it: a limit of one row,
  // 5760 frames, gives 6000.
  while (out.size() / 2 < limit) {
    const uint32_t got = renderer.Render(block.data(), 1000);
    if (!got) break;
    out.insert(out.end(), block.begin(), block.begin() + 2 * got);
  }
  if (out.size() / 2 < limit) {
    EXPECT_TRUE(renderer.IsFinished());
  }
  return out;
}

ModModule Load(const ModWriter& writer) {
  ModModule module;
  const std::vector<uint8_t> bytes = writer.Bytes();
  // An ASSERT cannot be used in a function that returns a value, so after a failure the module is
  // still returned.
  EXPECT_EQ(module.Load(bytes.data(), bytes.size()), ModLoadResult::Ok);
  return module;
}

// One note of a constant sample at full volume in channel 0 (panned left), then effects.
ModWriter ConstantNote(uint8_t effect = 0, uint8_t param = 0, uint8_t volume = 64) {
  ModWriter writer;
  writer.SetSample(1, std::vector<int8_t>(64, 64), 0, 64, volume);
  writer.SetNote(0, 0, 0, 428, 1, effect, param);
  return writer;
}

} // namespace

TEST(ModRenderer, RowsAndFlowCommandsTakeTheirFrames) {
  struct Edit {
    int order, row, channel;
    // A break's parameter is read as two decimal digits: 0x10 is row 10, leaving 54 rows, while
    // 0x70 is row 70 and falls back to row 0.
    uint8_t effect, param;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> orders;
    std::vector<Edit> edits;
    // Rows x ticks a row x frames a tick. Tempo 33 gives 3636.36 frames a tick; dropping the
    // fraction would lose 139 of the 1396363 frames over the pattern's 384 ticks. In the last case
    // speed 1 makes a row one tick, so 1024 ticks are 1024 rows.
    uint64_t frames;
  } cases[] = {
      {"plain pattern", {0}, {}, 64 * kRow},
      {"speed 3", {0}, {{0, 0, 1, 0x0F, 3}}, 64 * 3 * kTick},
      {"tempo 250", {0}, {{0, 0, 1, 0x0F, 250}}, 64 * 6 * 480},
      {"tempo 33 keeps the remainders", {0}, {{0, 0, 1, 0x0F, 33}}, 64 * 6 * 240000ull / 66},
      {"speed 0 does nothing", {0}, {{0, 0, 1, 0x0F, 0}}, 64 * kRow},
      {"break to a decimal row", {0, 1}, {{0, 5, 1, 0x0D, 0x10}}, (6 + 54) * kRow},
      {"break past the pattern goes to row 0", {0, 1}, {{0, 5, 1, 0x0D, 0x70}}, (6 + 64) * kRow},
      {"jump back ends the song", {0, 1}, {{1, 9, 2, 0x0B, 0}}, (64 + 10) * kRow},
      {"jump forward", {0, 1, 2}, {{0, 0, 2, 0x0B, 2}}, (1 + 64) * kRow},
      {"jump past the list ends the song", {0, 1}, {{0, 3, 2, 0x0B, 9}}, 4 * kRow},
      {"jump with a break", {0, 1, 2}, {{0, 0, 2, 0x0B, 2}, {0, 0, 3, 0x0D, 0x60}}, (1 + 4) * kRow},
      {"pattern loop", {0}, {{0, 0, 1, 0x0E, 0x60}, {0, 3, 1, 0x0E, 0x62}}, (3 * 4 + 60) * kRow},
      {"loop from the pattern start", {0}, {{0, 1, 1, 0x0E, 0x61}}, (2 * 2 + 62) * kRow},
      {"pattern delay", {0}, {{0, 0, 1, 0x0E, 0xE2}}, (3 + 63) * kRow},
      // Two channels re-arming each other's loops would play forever: the order is left.
      {"loops against each other",
       {0},
       {{0, 0, 1, 0x0E, 0x60}, {0, 63, 1, 0x0E, 0x6F}, {0, 0, 2, 0x0E, 0x60}, {0, 62, 2, 0x0E, 0x6F}, {0, 0, 3, 0x0F, 1}},
       1024 * kTick},
  };
  for (const Case& c : cases) {
    ModWriter writer;
    writer.SetSample(1, std::vector<int8_t>(64, 64), 0, 64);
    writer.SetNote(0, 0, 0, 428, 1);
    writer.SetOrders(c.orders);
    for (uint8_t pattern : c.orders) writer.SetEffect(pattern, 63, 3, 0x0C, 64);  // stores the pattern
    // The order lists name pattern n at order n, so an edit's order serves as its pattern number.
    for (const Edit& e : c.edits) writer.SetEffect(e.order, e.row, e.channel, e.effect, e.param);
    const ModModule module = Load(writer);
    EXPECT_EQ(RenderAll(module).size() / 2, c.frames) << c.name;
    // Whole seconds, rounded down: the plain pattern's 368640 frames are 7.68 s and give 7.
    EXPECT_EQ(ModRenderer::GetSongSeconds(module), c.frames / 48000) << c.name;
  }
}

TEST(ModRenderer, LevelsFollowVolumePanAndChannelCount) {
  struct Case {
    const char* name;
    ModWriter writer;
    int channel;
    // The sample value 64 is 16384 in 16 bits, and with four channels the two sides share half of
    // it, 8192. Channel 0 splits that 3 to 1 into 6144 and 2048. Each of the 64 volume steps is
    // worth 96 on the left, so 32 + 8 gives 40 x 96 = 3840. Eight channels halve the levels again.
    int16_t left, right;
  } cases[] = {
      {"full volume, left channel", ConstantNote(), 0, 6144, 2048},
      {"sample volume 32", ConstantNote(0, 0, 32), 0, 3072, 1024},
      {"set volume 32", ConstantNote(0x0C, 32), 0, 3072, 1024},
      {"set volume above 64", ConstantNote(0x0C, 99), 0, 6144, 2048},
      {"fine volume up", ConstantNote(0x0E, 0xA8, 32), 0, 3840, 1280},
      {"fine volume down", ConstantNote(0x0E, 0xB8), 0, 5376, 1792},
      {"pan far right", ConstantNote(0x08, 0xFF), 0, 32, 8160},
      {"right channel", ConstantNote(), 1, 2048, 6144},
      {"eight channels", ConstantNote(), 0, 3072, 1024},
  };
  cases[7].writer.SetNote(0, 0, 0, 0, 0);
  cases[7].writer.SetNote(0, 0, 1, 428, 1);
  cases[8].writer = ModWriter(8, "8CHN");
  cases[8].writer.SetSample(1, std::vector<int8_t>(64, 64), 0, 64);
  cases[8].writer.SetNote(0, 0, 0, 428, 1);
  for (const Case& c : cases) {
    const std::vector<int16_t> out = RenderAll(Load(c.writer), kRow);
    ASSERT_GE(out.size(), 2 * kRow) << c.name;
    EXPECT_EQ(out[2 * 100], c.left) << c.name;
    EXPECT_EQ(out[2 * 100 + 1], c.right) << c.name;
  }
}

TEST(ModRenderer, EffectsActTickByTick) {
  // The left level at the middle of each of the row's six ticks.
  struct Case {
    const char* name;
    uint8_t effect, param;
    // The first tick plays the volume as set and the slide acts from the second on: 4 volume steps
    // are 4 x 96 = 384 less each tick.
    int16_t levels[6];
  } cases[] = {
      {"volume slide down", 0x0A, 0x04, {6144, 5760, 5376, 4992, 4608, 4224}},
      {"volume slide up is capped", 0x0A, 0x40, {6144, 6144, 6144, 6144, 6144, 6144}},
      {"note cut", 0x0E, 0xC3, {6144, 6144, 6144, 0, 0, 0}},
      {"note cut at once", 0x0E, 0xC0, {0, 0, 0, 0, 0, 0}},
      {"note delay", 0x0E, 0xD2, {0, 0, 6144, 6144, 6144, 6144}},
  };
  for (const Case& c : cases) {
    const std::vector<int16_t> out = RenderAll(Load(ConstantNote(c.effect, c.param)), kRow);
    for (int tick = 0; tick < 6; ++tick) EXPECT_EQ(out[2 * (tick * kTick + kTick / 2)], c.levels[tick]) << c.name << " tick " << tick;
  }
}

TEST(ModRenderer, PitchFollowsPeriodFinetuneAndEffects) {
  // Rising edges in one second of a 32-sample square wave: the sample rate is 3546895 / period.
  struct Case {
    const char* name;
    uint16_t period;
    int finetune;
    uint8_t effect, param;
    // A finetune step is an eighth of a semitone: 428 x 2^(-7/96) is about 407. Period 428 gives
    // about 259 cycles and 407 about 272, well apart for a tolerance of 2.
    double cycles;
  } cases[] = {
      {"C-2", 428, 0, 0, 0, 3546895.0 / 428 / 32},
      {"C-3", 214, 0, 0, 0, 3546895.0 / 214 / 32},
      {"finetune +7", 428, 7, 0, 0, 3546895.0 / 407 / 32},
      {"finetune -8", 428, -8, 0, 0, 3546895.0 / 453 / 32},
      {"set finetune", 428, 0, 0x0E, 0x57, 3546895.0 / 407 / 32},
      {"vibrato averages out", 428, 0, 0x04, 0x4F, 3546895.0 / 428 / 32},
  };
  for (const Case& c : cases) {
    ModWriter writer;
    writer.SetSample(1, SquareSample(16, 100), 0, 32, 64, c.finetune);
    writer.SetNote(0, 0, 0, c.period, 1, c.effect, c.param);
    // A zero parameter carries on with the earlier speed and depth; without these rows the vibrato
    // would not cover the measured second.
    for (int row = 1; row < 64; ++row)
      if (c.effect == 0x04) writer.SetEffect(0, row, 0, 0x04, 0);
    const std::vector<int16_t> out = RenderAll(Load(writer), 48000);
    int edges = 0;
    for (size_t i = 2; i < 2 * 48000; i += 2) edges += out[i - 2] <= 0 && out[i] > 0;
    EXPECT_NEAR(edges, c.cycles, 2.0) << c.name;
  }
}

TEST(ModRenderer, SlidesAndArpeggioChangeThePitch) {
  // The period heard in the row's last tick, from the mean length of a 16-sample wave's cycles.
  struct Case {
    const char* name;
    uint8_t effect, param;
    // A slide acts on ticks 1 to 5, so 0x10 moves the period by 5 x 16 = 80; a fine slide acts
    // once. The arpeggio cycles through the note, the first and the second offset, and 5 mod 3 = 2
    // picks the second.
    int period;
  } cases[] = {
      {"none", 0, 0, 428},
      {"slide up", 0x01, 0x10, 428 - 5 * 16},
      {"slide down", 0x02, 0x10, 428 + 5 * 16},
      {"fine slide up", 0x0E, 0x1F, 428 - 15},
      {"fine slide down", 0x0E, 0x2F, 428 + 15},
      {"arpeggio: tick 5 plays the second offset", 0x00, 0x07, 285},
      {"arpeggio: a zero offset plays the note", 0x00, 0x70, 428},
  };
  for (const Case& c : cases) {
    ModWriter writer;
    writer.SetSample(1, SquareSample(8, 100), 0, 16);
    writer.SetNote(0, 0, 0, 428, 1, c.effect, c.param);
    const std::vector<int16_t> out = RenderAll(Load(writer), kRow);
    uint32_t first = 0, last = 0, cycles = 0;
    // Starting one frame into the tick keeps both i - 1 and i within it.
    for (uint32_t i = 5 * kTick + 1; i < 6 * kTick; ++i)
      if (out[2 * (i - 1)] <= 0 && out[2 * i] > 0) {
        // The first edge only opens the measurement. Zero can mark that none was found yet because
        // i starts at 4801.
        if (first) ++cycles;
        else first = i;
        last = i;
      }
    ASSERT_GT(cycles, 4u) << c.name;
    const double frames = static_cast<double>(last - first) / cycles;
    // A cycle of 16 samples lasts 16 x period / 3546895 seconds, solved here for the period: 92.7
    // frames give 428.
    EXPECT_NEAR(frames * 3546895 / (16.0 * 48000), c.period, 3.0) << c.name;
  }
}

TEST(ModRenderer, PositionsSeekWithTheSpeedInForce) {
  ModModule song;
  const std::vector<uint8_t> bytes = MakeShortSong();
  ASSERT_EQ(song.Load(bytes.data(), bytes.size()), ModLoadResult::Ok);
  const std::vector<int16_t> reference = RenderAll(song);
  // Row 0 lasts 2880 frames and the 63 rows after it 2400 each: 154080 frames or 3.21 s, hence 3
  // whole seconds.
  EXPECT_EQ(reference.size() / 2, 2880u + 63u * 2400u);
  EXPECT_EQ(ModRenderer::GetSongSeconds(song), 3u);

  ModRenderer renderer(song);
  // A position is order x 64 + row, so two orders give 128, counting rows that a break skips.
  EXPECT_EQ(renderer.GetMaxPosition(), 128);
  std::vector<int16_t> block(2 * 30000);
  renderer.Render(block.data(), 30000);
  EXPECT_EQ(renderer.GetPosition(), 12);  // frame 30000 lies in row 1 + (30000 - 2880) / 2400
  renderer.SetPosition(0);
  EXPECT_EQ(renderer.GetPosition(), 0);
  std::vector<int16_t> again(reference.size());
  EXPECT_EQ(renderer.Render(again.data(), static_cast<uint32_t>(reference.size() / 2)), reference.size() / 2);
  EXPECT_EQ(again, reference) << "position 0 renders as a new renderer";

  struct Case {
    const char* name;
    int32_t position, expected;
    // The frames left to the end. From row 10 of order 1 there are 22 rows of 2400 frames: the
    // seek brings in the timing that holds after row 0, not the starting one.
    uint32_t frames;
  } cases[] = {
      {"second order", 64 + 10, 64 + 10, 22 * 2400},
      // Row 63 of order 1 lies after its break: never reached, so the song starts again.
      {"past the end", 999, 0, 2880 + 63 * 2400},
      {"before the start", -5, 0, 2880 + 63 * 2400},
      {"a row after the break", 40, 0, 2880 + 63 * 2400},
  };
  for (const Case& c : cases) {
    // The renderer has already played to its end here, so each seek must also make it play again.
    renderer.SetPosition(c.position);
    EXPECT_EQ(renderer.GetPosition(), c.expected) << c.name;
    uint32_t frames = 0;
    while (uint32_t got = renderer.Render(block.data(), 30000)) frames += got;
    EXPECT_EQ(frames, c.frames) << c.name;
  }
}

TEST(ModRenderer, EmptyModuleRendersNothing) {
  ModModule empty;
  ModRenderer renderer(empty);
  int16_t out[8];
  // With nothing loaded the song is over before the first Render, and a seek stays at 0.
  EXPECT_TRUE(renderer.IsFinished());
  EXPECT_EQ(renderer.Render(out, 4), 0u);
  EXPECT_EQ(renderer.GetMaxPosition(), 0);
  renderer.SetPosition(10);
  EXPECT_EQ(renderer.GetPosition(), 0);
  EXPECT_EQ(ModRenderer::GetSongSeconds(empty), 0u);
}
