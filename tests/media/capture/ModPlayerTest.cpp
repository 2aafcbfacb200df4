// Packed programs play modules of every format through MODPlayer in the player under Wine, with
// the plug-in beside the program or without it; the ALSA file plug-in records what the plug-in
// plays, which must be libopenmpt's own rendering of the module, sample for sample.
#include <windows.h>

#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.h>

#include <cstdio>
#include <string>
#include <vector>

#include "modplug/ModSong.h"
#include "tests/media/capture/PackedPlayer.h"
#include "tests/modplug/fixture/TrackerFixture.h"
#include "tools/pack/ContainerWriter.h"

namespace {

// A song of 12.8 s: the pause falls well inside it.
constexpr int kRepeats = 4;

std::string SongFile(TrackerFormat format) { return std::string("song.") + TrackerExtension(format); }
std::string BadFile(TrackerFormat format) { return std::string("bad.") + TrackerExtension(format); }

std::vector<uint8_t> Song(TrackerFormat format) { return WriteTrackerModule(format, MakeChordSong(kRepeats)); }

// The plug-in, and in every format a song and a copy of it cut inside its header, beside the
// packed program for the time of a test.
class PluginBeside {
public:
  PluginBeside() {
    EXPECT_TRUE(CopyFileA(WindowsPath(MODPLUG_DLL).c_str(), "npmod32.dll", FALSE));
    for (const TrackerFormat format : kTrackerFormats) {
      const std::vector<uint8_t> song = Song(format);
      Pack::WriteFileBytes(SongFile(format), song);
      Pack::WriteFileBytes(BadFile(format), std::vector<uint8_t>(song.begin(), song.begin() + 48));
    }
  }
  ~PluginBeside() {
    DeleteFileA("npmod32.dll");
    for (const TrackerFormat format : kTrackerFormats) {
      DeleteFileA(SongFile(format).c_str());
      DeleteFileA(BadFile(format).c_str());
    }
  }
};

// libopenmpt alone, with the plug-in's settings (48 kHz, no dither, reads of the plug-in's
// blocks), from start to end.
std::vector<int16_t> HostRendering(TrackerFormat format) {
  const std::vector<uint8_t> bytes = Song(format);
  const openmpt_module_initial_ctl settings[] = {{"dither", "0"}, {nullptr, nullptr}};
  openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                                              openmpt_error_func_ignore, nullptr, nullptr, nullptr, settings);
  EXPECT_NE(module, nullptr);
  std::vector<int16_t> pcm;
  for (size_t frames = 1; module && frames;) {
    const size_t at = pcm.size();
    pcm.resize(at + 2 * ModSong::kBlockFrames);
    frames = openmpt_module_read_interleaved_stereo(module, ModSong::kRate, ModSong::kBlockFrames, &pcm[at]);
    pcm.resize(at + 2 * frames);
  }
  openmpt_module_destroy(module);
  return pcm;
}

bool Same(const std::pair<float, float>& captured, const int16_t* frame) {
  return captured.first == frame[0] && captured.second == frame[1];
}

bool Silent(const std::pair<float, float>& captured) { return captured.first == 0 && captured.second == 0; }

// Wine's sound driver drops what the device held unwritten when a stream stops: at most this
// many frames of the rendering go missing at a pause.
constexpr size_t kMaxFramesLostAtAPause = 2048;
// A resumed part is recognised by this many frames that equal the rendering.
constexpr size_t kResyncFrames = 256;

// The capture is the rendering in order, each frame once: silence may come between any two
// frames (the device's own silence while the output waits: the pause, or a refill that comes
// after the device, which drains the null sink several times faster than real time, ran dry),
// and at one place at most, the pause, up to kMaxFramesLostAtAPause frames may be missing; after
// the song, only silence.
void ExpectRenderingAcrossAPause(TrackerFormat format) {
  const std::vector<int16_t> pcm = HostRendering(format);
  const size_t frames = pcm.size() / 2;
  const std::vector<std::pair<float, float>> capture = ReadCapture(WAVEOUT_CAPTURE_FILE);
  ASSERT_GT(frames, kMaxFramesLostAtAPause + kResyncFrames);
  size_t k = 0, gaps = 0, losses = 0, i = 0;
  bool inGap = false;
  for (; i < capture.size() && k < frames; ++i) {
    if (Same(capture[i], &pcm[2 * k])) {
      ++k;
      inGap = false;
      continue;
    }
    if (Silent(capture[i])) {
      gaps += !inGap;
      inGap = true;
      continue;
    }
    // Frames went missing: the capture goes on further in the rendering.
    size_t lost = 1;
    for (; lost <= kMaxFramesLostAtAPause && k + lost + kResyncFrames <= frames; ++lost) {
      size_t n = 0;
      while (n < kResyncFrames && i + n < capture.size() && Same(capture[i + n], &pcm[2 * (k + lost + n)])) ++n;
      if (n == kResyncFrames) break;
    }
    ASSERT_TRUE(lost <= kMaxFramesLostAtAPause && k + lost + kResyncFrames <= frames)
        << "the capture leaves the rendering at frame " << k << " of " << frames << " (capture frame " << i << ")";
    ASSERT_EQ(losses, 0u) << "frames lost a second time, at frame " << k;
    ++losses;
    k += lost;
    --i;
  }
  EXPECT_EQ(k, frames) << "the song was heard to its end";
  size_t loud = 0;
  for (; i < capture.size(); ++i) loud += !Silent(capture[i]);
  EXPECT_EQ(loud, 0u) << "silence after the song";
  std::printf("capture: %zu frames of the rendering, %zu gaps of silence, %zu place(s) with frames lost\n", frames, gaps,
              losses);
}

} // namespace

TEST(ModPlayerPlayer, WithoutThePluginConstructionRaises106) {
  EXPECT_EQ(RunPlayer("if (Program.IsModPlugInstalled()) x = 1 / 0; p = New MODPlayer(\"a.mod\");", {}), 106u);
}

// The pause is asked once the plug-in has rendered a quarter of the song (the queue holds
// less than a sixth of it), whatever pace the device drains at; with every core busy too, the
// output keeps up (for MOD: the load is the output's, not the format's). The song of 8 orders
// lasts 12.8 s.
class ModPlayerFormat : public testing::TestWithParam<TrackerFormat> {};

TEST_P(ModPlayerFormat, CaptureIsTheLibrarysRenderingAcrossAPause) {
  PluginBeside plugin;
  const TrackerFormat format = GetParam();
  std::vector<unsigned> loads = {0u};
  if (format == TrackerFormat::Mod) loads.push_back(BusyCores::All());
  for (const unsigned busy : loads) {
    SCOPED_TRACE(busy ? "every core busy" : "idle");
    DWORD code = 0;
    {
      BusyCores load(busy);
      code = RunPlayer("if (!Program.IsModPlugInstalled()) x = 1 / 0;"
                       // The last player unloads the library and the next loads it again.
                       "a = New MODPlayer(); Delete a;"
                       "p = New MODPlayer(\"" + SongFile(format) + "\");"
                       "if (p.GetDuration() != 12 || p.GetMaxPosition() != 512) x = 1 / 0;"
                       "if (p.Play() != 1 || !p.IsPlaying()) x = 1 / 0;"
                       "while (p.IsPlaying() && p.GetPosition() < 128) Program.Wait(5);"
                       "p.Pause(); at = p.GetPosition(); if (at >= 384) x = 1 / 0; Program.Wait(600);"
                       "if (p.IsPlaying() || !p.IsPaused() || p.GetPosition() != at) x = 1 / 0;"
                       "p.Resume(); while (p.IsPlaying()) Program.Wait(20); Program.Wait(300); Program.End();",
                       {});
    }
    ASSERT_EQ(code, 0u);
    ExpectRenderingAcrossAPause(format);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ModPlayerFormat, testing::ValuesIn(kTrackerFormats),
                         [](const testing::TestParamInfo<TrackerFormat>& info) { return std::string(TrackerExtension(info.param)); });

TEST(ModPlayerPlayer, ModulesThatFailPlayNothing) {
  PluginBeside plugin;
  DeleteFileA(WindowsPath(WAVEOUT_CAPTURE_FILE).c_str());
  // A truncated module of every format, each after a good one.
  std::string script = "p = New MODPlayer(\"song.mod\"); if (p.Play(\"missing.mod\") != 0 || p.IsPlaying()) x = 1 / 0;";
  for (const TrackerFormat format : kTrackerFormats)
    script += "p.LoadModule(\"" + SongFile(format) + "\"); if (p.Play(\"" + BadFile(format) +
              "\") != 0 || p.Play() != 0 || p.IsPlaying() || p.GetDuration() != 0 || p.GetMaxPosition() != 0) x = 1 / 0;";
  script += "p.LoadModule(\"song.mod\"); p.Resume(); Program.Wait(300); if (p.IsPlaying()) x = 1 / 0; Program.End();";
  ASSERT_EQ(RunPlayer(script, {}), 0u);
  size_t loud = 0;
  // No file: the device recorded nothing.
  if (GetFileAttributesA(WindowsPath(WAVEOUT_CAPTURE_FILE).c_str()) != INVALID_FILE_ATTRIBUTES)
    for (const auto& frame : ReadCapture(WAVEOUT_CAPTURE_FILE)) loud += !Silent(frame);
  EXPECT_EQ(loud, 0u);
}
