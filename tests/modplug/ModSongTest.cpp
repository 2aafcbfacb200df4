// Modules of every format the tests write, through the plug-in's glue to libopenmpt: they load and
// play the library's own rendering, positions, seeks and the song's length are the library's in
// the plug-in's units, and broken or truncated files are refused and play nothing.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "modplug/ModSong.h"
#include "tests/modplug/fixture/TrackerFixture.h"

namespace {

// Frames of a row of the chord song: 3 ticks of 2.5 / 150 s at 48 kHz.
constexpr uint32_t kRowFrames = 3 * 800;

struct Library {
  struct Destroy {
    void operator()(openmpt_module* module) const { openmpt_module_destroy(module); }
  };
  std::unique_ptr<openmpt_module, Destroy> module;

  // The library alone, with the plug-in's settings: no dither.
  explicit Library(const std::vector<uint8_t>& bytes) {
    const openmpt_module_initial_ctl settings[] = {{"dither", "0"}, {nullptr, nullptr}};
    module.reset(openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                                    openmpt_error_func_ignore, nullptr, nullptr, nullptr, settings));
  }
  // Up to that many frames, in reads of `block` frames as the plug-in's.
  std::vector<int16_t> Render(size_t frames, size_t block) {
    std::vector<int16_t> pcm(2 * frames);
    size_t done = 0;
    while (done < frames) {
      const size_t got = openmpt_module_read_interleaved_stereo(module.get(), ModSong::kRate, std::min(block, frames - done), &pcm[2 * done]);
      done += got;
      if (!got) break;
    }
    pcm.resize(2 * done);
    return pcm;
  }
  // The position of the row the library is at, in the plug-in's units.
  int32_t Position() {
    const int32_t order = openmpt_module_get_current_order(module.get());
    const int32_t rows = openmpt_module_get_pattern_num_rows(module.get(), openmpt_module_get_order_pattern(module.get(), order));
    return order * 64 + openmpt_module_get_current_row(module.get()) * 64 / rows;
  }
};

std::vector<int16_t> RenderAll(ModSong& song, uint32_t block) {
  std::vector<int16_t> pcm;
  std::vector<int16_t> buffer(2 * block);
  while (const uint32_t got = song.Render(buffer.data(), block)) pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + 2 * got);
  EXPECT_TRUE(song.IsFinished());
  return pcm;
}

std::vector<uint8_t> ChordModule(TrackerFormat format, int repeats = 1, int rows = 32) {
  TrackerSong song = MakeChordSong(repeats);
  song.rows = rows;
  return WriteTrackerModule(format, song);
}

} // namespace

TEST(ModSong, EveryFormatPlaysTheLibrarysRendering) {
  for (const TrackerFormat format : kTrackerFormats) {
    SCOPED_TRACE(TrackerExtension(format));
    const std::vector<uint8_t> bytes = ChordModule(format);
    ModSong song;
    ASSERT_TRUE(song.Load(bytes.data(), bytes.size()));
    EXPECT_EQ(song.GetLevel(), 0);
    Library library(bytes);
    ASSERT_TRUE(library.module);
    // The header's speed and tempo and every row were read: two patterns of 32 rows.
    EXPECT_NEAR(openmpt_module_get_duration_seconds(library.module.get()), 3.2, 0.001);
    EXPECT_EQ(song.GetSongSeconds(), 3);
    EXPECT_EQ(song.GetMaxPosition(), 2 * 64);
    const std::vector<int16_t> pcm = RenderAll(song, ModSong::kBlockFrames);
    const std::vector<int16_t> reference = library.Render(48000 * 10, ModSong::kBlockFrames);
    ASSERT_GE(pcm.size(), 2u * 64 * kRowFrames);
    EXPECT_TRUE(pcm == reference) << pcm.size() / 2 << " frames against " << reference.size() / 2;
    // The looped samples sound from the first row to the last: no tenth of a second is silent.
    for (size_t at = 0; at + 4800 <= 64 * kRowFrames; at += 4800) {
      const auto first = pcm.begin() + static_cast<ptrdiff_t>(2 * at);
      EXPECT_TRUE(std::any_of(first, first + 2 * 4800, [](int16_t s) { return std::abs(s) > 1000; })) << "silent at frame " << at;
    }
    std::vector<int16_t> again(2 * ModSong::kBlockFrames);
    EXPECT_EQ(song.Render(again.data(), ModSong::kBlockFrames), 0u);
    // The level is the peak of the last block: three notes at once reach a fifth of full scale.
    song.SetPosition(0);
    EXPECT_EQ(song.GetLevel(), 0);
    ASSERT_EQ(song.Render(again.data(), ModSong::kBlockFrames), ModSong::kBlockFrames);
    const int peak = std::abs(*std::max_element(again.begin(), again.end(), [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); }));
    EXPECT_EQ(song.GetLevel(), peak * 100 / 32768);
    EXPECT_GT(song.GetLevel(), 20);
  }
}

TEST(ModSong, PositionsFollowTheLibraryInSixtyFourthsOfAPattern) {
  struct Case {
    TrackerFormat format;
    int rows;
  } cases[] = {{TrackerFormat::Mod, 32}, {TrackerFormat::S3m, 64}, {TrackerFormat::Xm, 128},
               {TrackerFormat::It, 48},  {TrackerFormat::It, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << TrackerExtension(c.format) << ", " << c.rows << " rows");
    const std::vector<uint8_t> bytes = ChordModule(c.format, 2, c.rows);
    ModSong song;
    ASSERT_TRUE(song.Load(bytes.data(), bytes.size()));
    Library library(bytes);
    EXPECT_EQ(song.GetMaxPosition(), 4 * 64);
    EXPECT_EQ(song.GetSongSeconds(), static_cast<int32_t>(openmpt_module_get_duration_seconds(library.module.get())));
    // Side by side a tenth of a row at a time, and at the middle of each row the row it is.
    // MOD and S3M patterns hold 64 rows, of which a break plays the first ones.
    const int stored = c.format == TrackerFormat::Mod || c.format == TrackerFormat::S3m ? 64 : c.rows;
    int16_t block[2 * kRowFrames / 10];
    for (uint32_t frames = 0; frames < 4 * 32 * kRowFrames; frames += kRowFrames / 10) {
      ASSERT_EQ(song.Render(block, kRowFrames / 10), kRowFrames / 10);
      library.Render(kRowFrames / 10, kRowFrames / 10);
      ASSERT_EQ(song.GetPosition(), library.Position()) << "at frame " << frames;
      if ((frames + kRowFrames / 10) % kRowFrames == kRowFrames / 2) {
        const int32_t row = static_cast<int32_t>(frames / kRowFrames);
        ASSERT_EQ(song.GetPosition(), row / c.rows * 64 + row % c.rows * 64 / stored) << "at frame " << frames;
      }
    }
  }
}

TEST(ModSong, SeeksGoToTheLibrarysRowAndPlayOnFromThere) {
  struct Case {
    TrackerFormat format;
    int rows;
    int32_t position;
    int32_t order, row;  // where the library goes
    int32_t answered;    // the position right after
  } cases[] = {
      {TrackerFormat::Mod, 32, 74, 1, 10, 74},    {TrackerFormat::S3m, 32, 128 + 6, 2, 6, 134},
      {TrackerFormat::Xm, 32, 75, 1, 6, 76},      {TrackerFormat::Xm, 128, 64 + 5, 1, 10, 69},
      {TrackerFormat::It, 48, 3 * 64 + 1, 3, 1, 3 * 64 + 1},
      {TrackerFormat::It, 32, -5, 0, 0, 0},       {TrackerFormat::It, 32, 9999, 3, 31, 4 * 64 - 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << TrackerExtension(c.format) << ", " << c.rows << " rows, position " << c.position);
    const std::vector<uint8_t> bytes = ChordModule(c.format, 2, c.rows);
    ModSong song;
    ASSERT_TRUE(song.Load(bytes.data(), bytes.size()));
    // From the middle of the song and from its end alike, against the library doing the same.
    for (const bool ended : {false, true}) {
      Library library(bytes);
      if (ended) {
        RenderAll(song, ModSong::kBlockFrames);
        library.Render(48000 * 20, ModSong::kBlockFrames);
      } else {
        std::vector<int16_t> skipped(2 * 20000);
        song.Render(skipped.data(), 20000);
        library.Render(20000, 20000);
      }
      song.SetPosition(c.position);
      EXPECT_FALSE(song.IsFinished());
      EXPECT_EQ(song.GetPosition(), c.answered) << ended;
      openmpt_module_set_position_order_row(library.module.get(), c.order, c.row);
      std::vector<int16_t> pcm(2 * kRowFrames);
      pcm.resize(2 * song.Render(pcm.data(), kRowFrames));
      EXPECT_EQ(pcm.size(), 2 * kRowFrames) << ended;
      EXPECT_TRUE(pcm == library.Render(kRowFrames, kRowFrames)) << ended;
    }
  }
}

TEST(ModSong, BrokenAndTruncatedModulesAreRefusedAndPlayNothing) {
  for (const TrackerFormat format : kTrackerFormats) {
    SCOPED_TRACE(TrackerExtension(format));
    const std::vector<uint8_t> good = ChordModule(format);
    // The place of the format's signature, and a cut inside its header (the library plays a
    // file cut in its patterns or samples as far as it goes).
    size_t signature = 0, cut = 0;
    switch (format) {
      case TrackerFormat::Mod: signature = 1080, cut = 1083; break;
      case TrackerFormat::S3m: signature = 44, cut = 96; break;
      case TrackerFormat::Xm: signature = 0, cut = 80; break;
      case TrackerFormat::It: signature = 0, cut = 192; break;
    }
    std::vector<uint8_t> broken = good;
    broken[signature] ^= 0x20;
    struct Case {
      const char* name;
      std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"signature broken", broken},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut))},
        {"bytes of one value", std::vector<uint8_t>(2000, 7)},
    };
    for (const Case& c : cases) {
      ModSong song;
      ASSERT_TRUE(song.Load(good.data(), good.size()));
      EXPECT_FALSE(song.Load(c.bytes.data(), c.bytes.size())) << c.name;
      EXPECT_FALSE(song.IsLoaded()) << c.name;
      int16_t block[2 * 64] = {};
      EXPECT_EQ(song.Render(block, 64), 0u) << c.name;
      song.SetPosition(10);
      EXPECT_EQ(song.GetPosition(), 0) << c.name;
      EXPECT_EQ(song.GetMaxPosition(), 0) << c.name;
      EXPECT_EQ(song.GetSongSeconds(), 0) << c.name;
      EXPECT_EQ(song.GetLevel(), 0) << c.name;
    }
  }
}
