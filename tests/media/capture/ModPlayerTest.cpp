// Packed programs play modules through MODPlayer in the player under Wine, with the plug-in
// beside the program or without it; the ALSA file plug-in records what the plug-in plays,
// which must be the portable renderer's own output, sample for sample.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modplug/ModModule.h"
#include "modplug/ModRenderer.h"
#include "tests/media/capture/PackedPlayer.h"
#include "tests/modplug/fixture/ModFixture.h"
#include "tools/pack/ContainerWriter.h"

namespace {

// Under Wine the device drains faster than real time: a song of about 13 s makes sure that
// the pause falls inside it.
constexpr int kRepeats = 4;

// The plug-in and a module file beside the packed program for the time of a test.
class PluginBeside {
public:
  PluginBeside() {
    EXPECT_TRUE(CopyFileA(WindowsPath(MODPLUG_DLL).c_str(), "npmod32.dll", FALSE));
    Pack::WriteFileBytes("song.mod", MakeShortSong(kRepeats));
    Pack::WriteFileBytes("bad.mod", std::vector<uint8_t>(2000, 7));
  }
  ~PluginBeside() {
    DeleteFileA("npmod32.dll");
    DeleteFileA("song.mod");
    DeleteFileA("bad.mod");
  }
};

std::vector<int16_t> HostRendering() {
  const std::vector<uint8_t> bytes = MakeShortSong(kRepeats);
  ModModule module;
  EXPECT_EQ(module.Load(bytes.data(), bytes.size()), ModLoadResult::Ok);
  ModRenderer renderer(module);
  std::vector<int16_t> pcm(2 * 48000 * 10);
  pcm.resize(2 * renderer.Render(pcm.data(), 48000 * 10));
  return pcm;
}

bool Same(const std::pair<float, float>& captured, const int16_t* frame) {
  return captured.first == frame[0] && captured.second == frame[1];
}

bool Silent(const std::pair<float, float>& captured) { return captured.first == 0 && captured.second == 0; }

// Wine's sound driver drops what the device held unwritten when a stream stops: at most this
// many frames of the rendering go missing at a pause.
constexpr size_t kMaxFramesLostAtAPause = 2048;

// The capture is the rendering, split once where the pause held the output: every frame
// before the split, then, after silence, every frame from the split or a little after it (what
// the driver dropped), in order, with only silence after the song.
void ExpectRenderingAcrossAPause() {
  const std::vector<int16_t> pcm = HostRendering();
  const size_t frames = pcm.size() / 2;
  const std::vector<std::pair<float, float>> capture = ReadCapture(WAVEOUT_CAPTURE_FILE);
  size_t start = 0;
  while (start < capture.size() && Silent(capture[start])) ++start;
  size_t split = 0;
  while (split < frames && start + split < capture.size() && Same(capture[start + split], &pcm[2 * split])) ++split;
  ASSERT_GT(split, 0u) << "the first part";
  ASSERT_LT(split, frames) << "the pause fell after the song";
  size_t at = start + split;
  while (at < capture.size() && Silent(capture[at])) ++at;
  // The rendering may itself be silent where the split fell, so the resumed part is sought from
  // the first silent frame on.
  size_t resumed = 0, matched = 0;
  for (size_t lost = 0; lost <= kMaxFramesLostAtAPause && split + lost < frames && !matched; ++lost)
    for (size_t from = start + split; from <= at && !matched; ++from) {
      size_t n = 0;
      while (split + lost + n < frames && from + n < capture.size() && Same(capture[from + n], &pcm[2 * (split + lost + n)])) ++n;
      if (split + lost + n == frames) matched = n, resumed = from;
    }
  ASSERT_GT(matched, 0u) << "the second part, after " << split << " frames";
  size_t loud = 0;
  for (size_t i = resumed + matched; i < capture.size(); ++i) loud += !Silent(capture[i]);
  EXPECT_EQ(loud, 0u) << "silence after the song";
}

} // namespace

TEST(ModPlayerPlayer, WithoutThePluginConstructionRaises106) {
  EXPECT_EQ(RunPlayer("if (Program.IsModPlugInstalled()) x = 1 / 0; p = New MODPlayer(\"a.mod\");", {}), 106u);
}

// Disabled: the null sound device drains waveOut faster than real time by a varying factor, so
// the pause can fall after the end of the song.
TEST(ModPlayerPlayer, DISABLED_CaptureIsTheRenderingAcrossAPause) {
  PluginBeside plugin;
  ASSERT_EQ(RunPlayer("if (!Program.IsModPlugInstalled()) x = 1 / 0;"
                      // The last player unloads the library and the next loads it again.
                      "a = New MODPlayer(); Delete a;"
                      "p = New MODPlayer(\"song.mod\"); if (p.GetDuration() != 12 || p.GetMaxPosition() != 512) x = 1 / 0;"
                      "if (p.Play() != 1 || !p.IsPlaying()) x = 1 / 0; Program.Wait(300);"
                      "p.Pause(); at = p.GetPosition(); Program.Wait(600);"
                      "if (p.IsPlaying() || !p.IsPaused() || p.GetPosition() != at) x = 1 / 0;"
                      "p.Resume(); while (p.IsPlaying()) Program.Wait(20); Program.Wait(300); Program.End();",
                      {}),
            0u);
  ExpectRenderingAcrossAPause();
}

TEST(ModPlayerPlayer, ModulesThatFailPlayNothing) {
  PluginBeside plugin;
  DeleteFileA(WindowsPath(WAVEOUT_CAPTURE_FILE).c_str());
  ASSERT_EQ(RunPlayer("p = New MODPlayer(\"song.mod\");"
                      "if (p.Play(\"missing.mod\") != 0 || p.IsPlaying()) x = 1 / 0;"
                      "if (p.Play(\"bad.mod\") != 0 || p.Play() != 0 || p.IsPlaying() || p.GetDuration() != 0) x = 1 / 0;"
                      "p.LoadModule(\"song.mod\"); p.Resume(); Program.Wait(300);"
                      "if (p.IsPlaying()) x = 1 / 0; Program.End();",
                      {}),
            0u);
  size_t loud = 0;
  // No file: the device recorded nothing.
  if (GetFileAttributesA(WindowsPath(WAVEOUT_CAPTURE_FILE).c_str()) != INVALID_FILE_ATTRIBUTES)
    for (const auto& frame : ReadCapture(WAVEOUT_CAPTURE_FILE)) loud += !Silent(frame);
  EXPECT_EQ(loud, 0u);
}
