// Programs end, fail or restart in the player under Wine while a Music, a window Video, a
// surface Video and a MODPlayer all play: the player gets through as fast as without them,
// and no temporary MIDI copy stays behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/media/AviFixture.h"
#include "tests/media/MidiFixture.h"
#include "tests/media/capture/PackedPlayer.h"
#include "tests/modplug/fixture/ModFixture.h"
#include "tools/pack/ContainerWriter.h"

TEST(EndingPlayer, EndErrorAndRestartWhileEveryKindOfMediaPlays) {
  ASSERT_TRUE(CopyFileA(WindowsPath(MODPLUG_DLL).c_str(), "npmod32.dll", FALSE));
  Pack::WriteFileBytes("song.mod", MakeShortSong());
  Pack::WriteFileBytes("clip.avi", MakeRle8Avi(32, 16, 30, 15));
  struct Case {
    const char* name;
    const char* ending;
    bool media;
    bool fails;
  } cases[] = {
      {"baseline", "Program.Restart();", false, false},
      {"end", "Program.End();", true, false},
      {"error", "x = 1 / 0;", true, true},
      {"restart", "Program.Restart();", true, false},
  };
  char clip[MAX_PATH];
  ASSERT_NE(GetFullPathNameA("clip.avi", sizeof clip, clip, nullptr), 0u);
  const std::string quotedClip = "\"" + std::string(clip) + "\"";
  const int before = CountTemporaryMidiFiles();
  DWORD baseline = 0;
  for (const Case& c : cases) {
    const std::string media = c.media ? "m = New Music(0); m.Play(); w = New Video(" + quotedClip + ");"
                                        "s = New Surface(32, 16, 24); v = New Video(s, " + quotedClip + ");"
                                        "p = New MODPlayer(\"song.mod\"); p.Play();"
                                        "if (!m.IsPlaying() || !w.IsPlaying() || !v.IsPlaying() || !p.IsPlaying()) y = 1 / 0;"
                                      : std::string();
    // After a restart the program runs again with events enabled and ends at once.
    const std::string script = "if (Program.EventsEnabled()) { Program.DisableEvents(); " + media + "Program.Wait(300); " +
                               c.ending + " }\nProgram.End();";
    const DWORD start = GetTickCount();
    const DWORD code = RunPlayer(script, {MakeMidi(3000)}, 4);
    const DWORD elapsed = GetTickCount() - start;
    if (c.fails)
      EXPECT_NE(code, 0u) << c.name;
    else
      EXPECT_EQ(code, 0u) << c.name;
    if (!c.media)
      baseline = elapsed;
    else
      EXPECT_LT(elapsed, baseline + 2000) << c.name << ": the media hold the ending (" << baseline << " ms without)";
    EXPECT_EQ(CountTemporaryMidiFiles(), before) << c.name << ": a temporary copy was left behind";
  }
  DeleteFileA("npmod32.dll");
  DeleteFileA("song.mod");
  DeleteFileA("clip.avi");
}
