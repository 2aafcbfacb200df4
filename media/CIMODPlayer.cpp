// The script class MODPlayer.
#include "media/CIMODPlayer.h"

#include <cstring>

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "core/Value.h"

namespace {

// Plays music modules for scripts through the ModPlug plug-in library. All player objects share
// one binding: the first to be constructed loads the library and looks up its functions, and the
// last to be destroyed frees it. Each object owns one plug-in instance and one host window, both
// made in Construct, which must therefore run before any member. Execute then passes the script's
// calls to the shared function table together with the object's own instance.
constexpr int32_t kErrorPlugin = 106;

enum MODPlayerMember : uint32_t {
  P_LoadModule = 1, P_Play, P_Stop, P_Pause, P_Resume, P_IsPlaying, P_IsPaused, P_GetMaxPosition, P_GetPosition,
  P_GetDuration,
};

const MemberRecord MODPlayerMembers[] = {
    {CLASS_MODPlayer, "MODPlayer", 0, 0},
    {P_LoadModule, "LoadModule", 0, 0},
    {P_Play, "Play", 0, 0},
    {P_Stop, "Stop", 0, 0},
    {P_Pause, "Pause", 0, 0},
    {P_Resume, "Resume", 0, 0},
    {P_IsPlaying, "IsPlaying", 0, 0},
    {P_IsPaused, "IsPaused", 0, 0},
    {P_GetMaxPosition, "GetMaxPosition", 0, 0},
    {P_GetPosition, "GetPosition", 0, 0},
    {P_GetDuration, "GetDuration", 0, 0},
    {0, nullptr, 0, 0},
};
// The class row, 10 members and the end row make 12, the last member number plus 2.
static_assert(sizeof(MODPlayerMembers) / sizeof(MODPlayerMembers[0]) == P_GetDuration + 2);

// The process-wide binding of the plug-in.
struct ModPlugBinding {
  // Not null only when the whole function table below is filled in, so this is the one test for a
  // usable plug-in.
  void* library = nullptr;
  ModPlugEntryPoints entry = {};
  // Counts the objects that passed the start of Construct, including those whose construction then
  // failed.
  int instances = 0;
};
ModPlugBinding g_binding;

// Loads the library and looks up all 16 entry points; the library stays unloaded unless every
// one is there.
void Bind(ModPlugPlatform* platform) {
  if (!platform->RegisterHostClass()) return;
  void* library = platform->LoadLibrary();
  if (!library) return;
  ModPlugEntryPoints& e = g_binding.entry;
  // A null slot marks a function that must exist but is not called here, so its address is not
  // kept.
  const struct {
    const char* name;
    void** slot;
  } points[] = {
      {"ModPlug_Create", nullptr},
      {"ModPlug_CreateEx", reinterpret_cast<void**>(&e.CreateEx)},
      {"ModPlug_Destroy", reinterpret_cast<void**>(&e.Destroy)},
      {"ModPlug_Load", reinterpret_cast<void**>(&e.Load)},
      {"ModPlug_SetWindow", reinterpret_cast<void**>(&e.SetWindow)},
      {"ModPlug_Play", reinterpret_cast<void**>(&e.Play)},
      {"ModPlug_Stop", reinterpret_cast<void**>(&e.Stop)},
      {"ModPlug_GetVersion", nullptr},
      {"ModPlug_IsReady", nullptr},
      {"ModPlug_IsPlaying", reinterpret_cast<void**>(&e.IsPlaying)},
      {"ModPlug_GetMaxPosition", reinterpret_cast<void**>(&e.GetMaxPosition)},
      {"ModPlug_GetCurrentPosition", reinterpret_cast<void**>(&e.GetCurrentPosition)},
      {"ModPlug_SetCurrentPosition", reinterpret_cast<void**>(&e.SetCurrentPosition)},
      {"ModPlug_RegisterCallback", nullptr},
      {"ModPlug_GetSongLength", reinterpret_cast<void**>(&e.GetSongLength)},
      {"ModPlug_GetVUMeter", nullptr},
  };
  for (const auto& point : points) {
    void* address = platform->FindEntryPoint(library, point.name);
    if (!address) {
      platform->FreeLibrary(library);
      // Clears the addresses already found, which would otherwise point into the freed library.
      e = {};
      return;
    }
    if (point.slot) *point.slot = address;
  }
  g_binding.library = library;
}

// The name argument, or null when it is left out (the omitted-argument text).
const char* NameArg(CInterpretor* in, int i) {
  // Both ways of leaving an argument out, a shorter list and the default text, give null.
  if (i >= in->GetArgCount()) return nullptr;
  const char* name = in->GetArgString(i);
  return name && std::strcmp(name, CInterpretor::DefaultStringText) != 0 ? name : nullptr;
}

} // namespace

CIMODPlayer::CIMODPlayer(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_MODPlayer), true) {}

// Construct can stop at any of its errors, so each part is undone only if it was made. The window
// goes after the instance that was told to use it.
CIMODPlayer::~CIMODPlayer() {
  ModPlugPlatform* platform = GetModPlugPlatform();
  if (m_instance) {
    g_binding.entry.Stop(m_instance);
    // The instance goes before the library that holds its code.
    g_binding.entry.Destroy(m_instance);
  }
  if (m_window) platform->DestroyHostWindow(m_window);
  // Only an object that was counted may lower the count; otherwise the library could be freed
  // while another player still uses it.
  if (m_counted && --g_binding.instances == 0 && g_binding.library) {
    platform->FreeLibrary(g_binding.library);
    g_binding = {};
  }
}

void CIMODPlayer::Construct() {
  CInterpretor* in = m_interpretor;
  ModPlugPlatform* platform = GetModPlugPlatform();
  // Loading is tried only while no object is counted, so after a failure it is not tried again
  // until the count is back to 0.
  if (g_binding.instances == 0) Bind(platform);
  ++g_binding.instances;
  // Set before the first possible error, so the destructor takes back the count of a half-built
  // object too.
  m_counted = true;
  // The lines after each of these checks use what was checked, so they rely on RaiseError not
  // returning.
  if (!g_binding.library) in->RaiseError(kErrorPlugin);
  m_instance = g_binding.entry.CreateEx("");
  if (!m_instance) in->RaiseError(kErrorPlugin);
  m_window = platform->CreateHostWindow();
  if (!m_window) in->RaiseError(kErrorPlugin);
  g_binding.entry.SetWindow(m_instance, m_window);
  g_binding.entry.Stop(m_instance);
  m_paused = 0;
  // A module that cannot be loaded raises no error here; the player just starts without one.
  if (NameArg(in, 0)) LoadModule(0);
  OnConstructed();
}

void CIMODPlayer::Stop() {
  g_binding.entry.Stop(m_instance);
  m_paused = 0;
}

// Stops the current play even when no name is given. In that case the answer is 0 and the earlier
// module stays; a failed load, however, empties m_module, so that Play has nothing to start.
int32_t CIMODPlayer::LoadModule(int nameArg) {
  Stop();
  const char* name = NameArg(m_interpretor, nameArg);
  if (!name) return 0;
  int32_t loaded = g_binding.entry.Load(m_instance, name);
  m_module = loaded ? name : "";
  return loaded;
}

void CIMODPlayer::Execute(int memberId) {
  CInterpretor* in = m_interpretor;
  CValue* result = in->GetResult();
  const ModPlugEntryPoints& plugin = g_binding.entry;
  switch (memberId) {
  case P_LoadModule: result->SetInt(LoadModule(0)); return;
  case P_Play:
    Stop();
    // If this load fails, m_module is empty and the answer is 0, so the former module is not
    // played in place of the one asked for.
    if (NameArg(in, 0)) LoadModule(0);
    result->SetInt(0);
    if (!m_module.IsEmpty()) {
      // Play starts at the beginning, unlike Resume, which sets no position.
      plugin.SetCurrentPosition(m_instance, 0);
      result->SetInt(plugin.Play(m_instance));
    }
    return;
  case P_Stop: Stop(); return;
  case P_Pause:
    // Calls the plug-in directly, as the Stop method would clear the pause flag. The position is
    // not saved here, so Resume relies on where the plug-in stands.
    plugin.Stop(m_instance);
    m_paused = 1;
    return;
  case P_Resume:
    // Without a pause before it, Resume does nothing; Stop, Play and LoadModule all cancel the
    // pause.
    if (m_paused) {
      plugin.Play(m_instance);
      m_paused = 0;
    }
    return;
  case P_IsPlaying: result->SetInt(plugin.IsPlaying(m_instance)); return;
  case P_IsPaused: result->SetInt(m_paused); return;
  case P_GetMaxPosition: result->SetInt(plugin.GetMaxPosition(m_instance)); return;
  case P_GetPosition: result->SetInt(plugin.GetCurrentPosition(m_instance)); return;
  case P_GetDuration: result->SetInt(plugin.GetSongLength(m_instance)); return;
  default: CIBaseClassImpl::Execute(memberId);
  }
}

void RegisterMODPlayerClass() {
  RegisterClassTable(MODPlayerMembers);
  RegisterClassMakerOf<CIMODPlayer>(CLASS_MODPlayer);
}
