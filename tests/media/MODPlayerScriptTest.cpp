// The MODPlayer class in packed applications run by the interpreter, over a fake plug-in whose
// entry points log their calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/Program.h"
#include "core/RunProgram.h"
#include "media/CIMODPlayer.h"
#include "media/ModPlugPlatform.h"
#include "tests/core/ScriptRun.h"
#include "tests/media/SoundApp.h"
#include "tools/pack/ContainerWriter.h"

namespace {

// The plug-in's entry points are plain functions with no context argument, so the fake keeps its
// state in globals. RunModScript resets the log, the playing flag and the instance counter before
// a run, but not g_refuseInstance: a test that sets that flag has to clear it again.
std::vector<std::string> g_calls;
int g_playing = 0;
int g_nextInstance = 1;
bool g_refuseInstance = false;

// Handles are made-up numbers that are not dereferenced. Instance 1 becomes 0x100, which is not
// null, and Number divides by 0x100 to get 1 back for the log.
ModPlugInstance Instance(int n) { return reinterpret_cast<ModPlugInstance>(static_cast<uintptr_t>(0x100 * n)); }
int Number(ModPlugInstance instance) { return static_cast<int>(reinterpret_cast<uintptr_t>(instance) / 0x100); }

// Entries read like "load 1 a.mod": call, instance number, then the argument if there is one. The
// tests compare these strings exactly, so a change of format breaks every expected list.
void Log(const char* what, ModPlugInstance instance, const char* extra = nullptr) {
  g_calls.push_back(std::string(what) + " " + std::to_string(Number(instance)) + (extra ? std::string(" ") + extra : ""));
}

// A refusal returns before an instance is numbered or logged, so a refused creation leaves g_calls
// empty.
ModPlugInstance MODPLUG_CALL FakeCreateEx(const char* settings) {
  EXPECT_STREQ(settings, "");
  if (g_refuseInstance) return nullptr;
  ModPlugInstance instance = Instance(g_nextInstance++);
  Log("create", instance);
  return instance;
}
int32_t MODPLUG_CALL FakeDestroy(ModPlugInstance i) { return Log("destroy", i), 1; }
// The call is logged before its outcome is decided, so a failed load shows in the list as well.
// "a.mod" loads; "b.xm" has no ".mod" in it and gives 0.
int32_t MODPLUG_CALL FakeLoad(ModPlugInstance i, const char* file) {
  Log("load", i, file);
  return std::strstr(file, ".mod") ? 1 : 0;
}
int32_t MODPLUG_CALL FakeSetWindow(ModPlugInstance i, void* window) {
  EXPECT_NE(window, nullptr);
  return Log("window", i), 1;
}
// The comma operator logs, sets the flag and then yields 7. A value other than 1 lets a script
// check that Play hands back the plug-in's own result and not just a truth value.
int32_t MODPLUG_CALL FakePlay(ModPlugInstance i) { return Log("play", i), g_playing = 1, 7; }
int32_t MODPLUG_CALL FakeStop(ModPlugInstance i) { return Log("stop", i), g_playing = 0, 1; }
// The queries leave no entry in the log, so the expected lists don't depend on how often the
// player asks for the state.
int32_t MODPLUG_CALL FakeIsPlaying(ModPlugInstance) { return g_playing; }
int32_t MODPLUG_CALL FakeGetMaxPosition(ModPlugInstance) { return 4000; }
int32_t MODPLUG_CALL FakeGetCurrentPosition(ModPlugInstance) { return 1234; }
int32_t MODPLUG_CALL FakeSetCurrentPosition(ModPlugInstance i, int32_t position) {
  return Log("seek", i, std::to_string(position).c_str()), 1;
}
int32_t MODPLUG_CALL FakeGetSongLength(ModPlugInstance) { return 65; }
// Stands in for entry points that must be found but not used; a call fails the test at once.
int32_t MODPLUG_CALL FakeUncalled() {
  ADD_FAILURE() << "an entry point that is never called";
  return 0;
}

class FakeModPlug final : public ModPlugPlatform {
public:
  std::string missing;  // an entry point the library lacks
  bool noLibrary = false;
  int loads = 0, frees = 0, windows = 0;

  bool RegisterHostClass() override { return true; }
  // Counts a load only when it succeeds. The fake itself serves as the library handle, which lets
  // FreeLibrary check that it gets the same handle back.
  void* LoadLibrary() override { return noLibrary ? nullptr : (++loads, this); }
  void FreeLibrary(void* library) override {
    EXPECT_EQ(library, this);
    ++frees;
  }
  // The missing name is tested first, so entry points from either list below can be taken away.
  void* FindEntryPoint(void*, const char* name) override {
    if (name == missing) return nullptr;
    const struct {
      const char* name;
      void* address;
    } table[] = {
        {"ModPlug_CreateEx", reinterpret_cast<void*>(FakeCreateEx)},
        {"ModPlug_Destroy", reinterpret_cast<void*>(FakeDestroy)},
        {"ModPlug_Load", reinterpret_cast<void*>(FakeLoad)},
        {"ModPlug_SetWindow", reinterpret_cast<void*>(FakeSetWindow)},
        {"ModPlug_Play", reinterpret_cast<void*>(FakePlay)},
        {"ModPlug_Stop", reinterpret_cast<void*>(FakeStop)},
        {"ModPlug_IsPlaying", reinterpret_cast<void*>(FakeIsPlaying)},
        {"ModPlug_GetMaxPosition", reinterpret_cast<void*>(FakeGetMaxPosition)},
        {"ModPlug_GetCurrentPosition", reinterpret_cast<void*>(FakeGetCurrentPosition)},
        {"ModPlug_SetCurrentPosition", reinterpret_cast<void*>(FakeSetCurrentPosition)},
        {"ModPlug_GetSongLength", reinterpret_cast<void*>(FakeGetSongLength)},
    };
    for (const auto& entry : table)
      if (std::strcmp(entry.name, name) == 0) return entry.address;
    // A name outside both lists fails the test and is printed, yet still resolves, so the run
    // continues to its end.
    const std::set<std::string> uncalled = {"ModPlug_Create", "ModPlug_GetVersion", "ModPlug_IsReady",
                                            "ModPlug_RegisterCallback", "ModPlug_GetVUMeter"};
    EXPECT_TRUE(uncalled.count(name)) << name;
    return reinterpret_cast<void*>(FakeUncalled);
  }
  // Creation counts up and destruction down, so zero after a run means that no host window is left
  // over.
  void* CreateHostWindow() override { return ++windows, this; }
  void DestroyHostWindow(void*) override { --windows; }
};

// Runs one script as a packed application and returns its exit code: 0 when it ends normally, 106
// when the player cannot be made. Both platforms must be set before the script runs, and are unset
// afterwards because host lives on this function's stack and plugin belongs to the caller.
int RunModScript(FakeModPlug& plugin, const std::string& script) {
  g_calls.clear();
  g_playing = 0;
  g_nextInstance = 1;
  FakePlatform host;
  SetHostPlatform(&host);
  SetModPlugPlatform(&plugin);
  RegisterProgramClass();
  RegisterMODPlayerClass();
  int code = RunPackedApp(SoundApp(WithChecks(script), {}));
  SetModPlugPlatform(nullptr);
  SetHostPlatform(nullptr);
  return code;
}

} // namespace

// The lists pin the order of the plug-in calls. Playing a loaded module gives stop, seek to 0,
// play. Play with a name gives two stops, one from Play and one from the loading, then load, seek
// and play. A failed load also drops the earlier module, so the next Play only stops and returns
// 0.
TEST(MODPlayerScript, MembersDriveThePlugin) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::string> calls;  // after the construction's create, window and stop
  } cases[] = {
      {"construction with a module", "p = New MODPlayer(\"a.mod\");", {"stop 1", "load 1 a.mod"}},
      {"Play with a name", "p = New MODPlayer(); Check(p.Play(\"a.mod\") == 7); Check(p.IsPlaying());",
       {"stop 1", "stop 1", "load 1 a.mod", "seek 1 0", "play 1"}},
      {"Play without a module", "p = New MODPlayer(); Check(p.Play() == 0);", {"stop 1"}},
      {"Play with a name that fails", "p = New MODPlayer(\"a.mod\"); Check(p.Play(\"b.xm\") == 0); Check(!p.IsPlaying());"
                                      "Check(p.Play() == 0);",
       {"stop 1", "load 1 a.mod", "stop 1", "stop 1", "load 1 b.xm", "stop 1"}},
      {"LoadModule", "p = New MODPlayer(); Check(p.LoadModule(\"a.mod\") == 1); Check(p.LoadModule() == 0);"
                     "Check(p.Play() == 7);",
       {"stop 1", "load 1 a.mod", "stop 1", "stop 1", "seek 1 0", "play 1"}},
      {"Pause and Resume", "p = New MODPlayer(\"a.mod\"); p.Play(); p.Pause(); Check(p.IsPaused()); Check(!p.IsPlaying());"
                           "p.Resume(); Check(!p.IsPaused()); Check(p.IsPlaying()); p.Resume();",
       {"stop 1", "load 1 a.mod", "stop 1", "seek 1 0", "play 1", "stop 1", "play 1"}},
      {"Resume without Pause", "p = New MODPlayer(\"a.mod\"); p.Resume(); Check(!p.IsPlaying());", {"stop 1", "load 1 a.mod"}},
      {"Stop clears the pause", "p = New MODPlayer(\"a.mod\"); p.Play(); p.Pause(); p.Stop(); Check(!p.IsPaused()); p.Resume();",
       {"stop 1", "load 1 a.mod", "stop 1", "seek 1 0", "play 1", "stop 1", "stop 1"}},
      {"queries", "p = New MODPlayer(); Check(p.GetMaxPosition() == 4000); Check(p.GetPosition() == 1234);"
                  "Check(p.GetDuration() == 65);", {}},
  };
  for (const Case& c : cases) {
    // A fresh fake for each case starts the load, free and window counts at zero.
    FakeModPlug plugin;
    EXPECT_EQ(RunModScript(plugin, c.script), 0) << c.name;
    // Every case is framed by the same calls: create, window and stop from the constructor, and
    // stop and destroy from the player's end. The scripts don't delete p, so the last two also
    // show that the end of the program destroys it.
    std::vector<std::string> expected = {"create 1", "window 1", "stop 1"};
    expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    expected.insert(expected.end(), {"stop 1", "destroy 1"});
    EXPECT_EQ(g_calls, expected) << c.name;
    EXPECT_EQ(plugin.loads, 1) << c.name;
    EXPECT_EQ(plugin.frees, 1) << c.name;
    EXPECT_EQ(plugin.windows, 0) << c.name;
  }
}

// Players share one loaded library. a and b need one load, deleting both frees it, and c loads it
// again; c is released when the program ends, which makes two loads and two frees.
TEST(MODPlayerScript, TheLastPlayerReleasesTheLibraryAndTheNextLoadsItAgain) {
  FakeModPlug plugin;
  ASSERT_EQ(RunModScript(plugin, "a = New MODPlayer(); b = New MODPlayer(); Delete a; Delete b; c = New MODPlayer();"), 0);
  EXPECT_EQ(plugin.loads, 2);
  EXPECT_EQ(plugin.frees, 2);
  EXPECT_EQ(plugin.windows, 0);
}

// Even an entry point that is never called must be present. The library has been loaded by the
// time a name is found missing, so it has to be freed once on this path.
TEST(MODPlayerScript, AMissingOrIncompletePluginRaises106AndCallsNothing) {
  const char* missing[] = {"ModPlug_Create", "ModPlug_GetVUMeter", "ModPlug_Stop"};
  for (const char* name : missing) {
    FakeModPlug plugin;
    plugin.missing = name;
    EXPECT_EQ(RunModScript(plugin, "p = New MODPlayer(\"a.mod\");"), 106) << name;
    EXPECT_TRUE(g_calls.empty()) << name;
    EXPECT_EQ(plugin.frees, 1) << name;
  }
  FakeModPlug none;
  none.noLibrary = true;
  EXPECT_EQ(RunModScript(none, "p = New MODPlayer();"), 106);
  FakeModPlug refusing;
  // Here the library is complete but gives no instance. The check that follows is an EXPECT, not
  // an ASSERT, so that a failure still reaches the line that clears this global flag for later
  // tests.
  g_refuseInstance = true;
  EXPECT_EQ(RunModScript(refusing, "p = New MODPlayer();"), 106);
  g_refuseInstance = false;
  // The log holds the last run only, since RunModScript clears it first. Empty means that no stop
  // or destroy was sent for the null instance.
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(refusing.frees, 1);
}
