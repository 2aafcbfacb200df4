// Programs end, fail or restart in the player under Wine with every kind of media open: a
// Music, a CDAudio (no drive here), a Video in a script Window, a Video into a Surface and a
// MODPlayer, all playing. From the ending statement on, the player gets through within 2 s of
// the time it takes without them, and no temporary MIDI copy stays behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/media/AviFixture.h"
#include "tests/media/MidiFixture.h"
#include "tests/core/OwnTemporaryFolder.h"
#include "tests/media/capture/PackedPlayer.h"
#include "tests/modplug/fixture/ModFixture.h"
#include "tools/pack/ContainerWriter.h"

namespace {

// Runs the script in the player and answers its exit code, and in *ending the milliseconds
// from the moment the script made "ending.txt" to the end of the player (0: never made).
DWORD RunAndTimeTheEnding(const std::string& script, DWORD* ending) {
  DeleteFileA("ending.txt");
  std::atomic<bool> done{false};
  std::atomic<DWORD> marked{0};
  std::thread watch([&] {
    while (!done) {
      if (!marked && GetFileAttributesA("ending.txt") != INVALID_FILE_ATTRIBUTES) marked = GetTickCount();
      Sleep(2);
    }
  });
  const DWORD code = RunPlayer(script, {MakeMidi(3000)}, 4);
  const DWORD finished = GetTickCount();
  done = true;
  watch.join();
  *ending = marked ? finished - marked : 0;
  DeleteFileA("ending.txt");
  return code;
}

} // namespace

// Each way of ending is timed without the media, then with them, one run after the other. Both
// runs open the Window that holds the window Video: under Wine a player that had a window takes
// about 2 s more to end, with or without media.
TEST(EndingPlayer, EndErrorAndRestartWithEveryKindOfMediaOpen) {
  OwnTemporaryFolder temporaries;
  ASSERT_TRUE(CopyFileA(WindowsPath(MODPLUG_DLL).c_str(), "npmod32.dll", FALSE));
  Pack::WriteFileBytes("song.mod", MakeShortSong());
  Pack::WriteFileBytes("clip.avi", MakeRle8Avi(32, 16, 30, 15));
  struct Case {
    const char* name;
    const char* ending;
    bool fails;
  } cases[] = {
      {"end", "Program.End();", false},
      {"error", "x = 1 / 0;", true},
      {"restart", "Program.Restart();", false},
  };
  char clip[MAX_PATH];
  ASSERT_NE(GetFullPathNameA("clip.avi", sizeof clip, clip, nullptr), 0u);
  const std::string quotedClip = "\"" + std::string(clip) + "\"";
  const std::string media =
      "m = New Music(0); m.Play(); c = New CDAudio(); c.PlayTrack(1); w = New Video(win, " + quotedClip + ", 10, 10, 64, 32);"
      "s = New Surface(32, 16, 24); v = New Video(s, " + quotedClip + ");"
      "p = New MODPlayer(\"song.mod\"); p.Play();"
      "if (!m.IsPlaying() || c.GetLastErrorCode() != 266 || !w.IsPlaying() || !v.IsPlaying() || !p.IsPlaying()) y = 1 / 0;";
  const int before = CountTemporaryMidiFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD ending[2] = {};
    for (const bool withMedia : {false, true}) {
      // A restarted program runs again with events still disabled and ends at once.
      const std::string script = "if (Program.EventsEnabled()) { Program.DisableEvents(); "
                                 "win = New Window(\"Media\", 0, 0, 320, 240); " + std::string(withMedia ? media : "") +
                                 "Program.Wait(300); r = New File(); r.Create(\"ending.txt\"); r.Close(); " + c.ending +
                                 " }\nProgram.End();";
      const DWORD code = RunAndTimeTheEnding(script, &ending[withMedia]);
      if (c.fails)
        EXPECT_NE(code, 0u) << withMedia;
      else
        EXPECT_EQ(code, 0u) << withMedia;
      EXPECT_NE(ending[withMedia], 0u) << withMedia << ": the script did not reach its ending";
    }
    EXPECT_LT(ending[1], ending[0] + 2000) << "the media hold the ending (" << ending[0] << " ms without them)";
    EXPECT_EQ(CountTemporaryMidiFiles(), before) << "a temporary copy was left behind";
  }
  DeleteFileA("npmod32.dll");
  DeleteFileA("song.mod");
  DeleteFileA("clip.avi");
}
