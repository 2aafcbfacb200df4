// The script class Sound.
#include "media/CISound.h"

#include <cstring>
#include <new>

#include "core/AppContainer.h"
#include "core/Bank.h"
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/FileInputStream.h"
#include "core/Interpretor.h"
#include "core/MemoryInputStream.h"
#include "core/Value.h"
#include "media/SoundBuffer.h"
#include "media/SoundManager.h"

namespace {

constexpr uint32_t kSoundBank = 3;

// Member ids, in the order of the member table.
enum SoundMember : uint32_t {
  S_Play = 1, S_Stop, S_Pause, S_Resume, S_GetVolume, S_GetPan, S_GetFrequency, S_SetVolume, S_SetPan,
  S_SetFrequency, S_SetLoop, S_IsLooping, S_IsPlaying, S_IsPaused, S_IsCompleted, S_GetLoopCount,
  S_StopAllSamples, S_GetDuration, S_SetPos, S_GetPos,
};

const MemberRecord SoundMembers[] = {
    {CLASS_Sound, "Sound", 0, 0},
    {S_Play, "Play", 0, 0},
    {S_Stop, "Stop", 0, 0},
    {S_Pause, "Pause", 0, 0},
    {S_Resume, "Resume", 0, 0},
    {S_GetVolume, "GetVolume", 0, 0},
    {S_GetPan, "GetPan", 0, 0},
    {S_GetFrequency, "GetFrequency", 0, 0},
    {S_SetVolume, "SetVolume", 0, 0},
    {S_SetPan, "SetPan", 0, 0},
    {S_SetFrequency, "SetFrequency", 0, 0},
    {S_SetLoop, "SetLoop", 0, 0},
    {S_IsLooping, "IsLooping", 0, 0},
    {S_IsPlaying, "IsPlaying", 0, 0},
    {S_IsPaused, "IsPaused", 0, 0},
    {S_IsCompleted, "IsCompleted", 0, 0},
    {S_GetLoopCount, "GetLoopCount", 0, 0},
    {S_StopAllSamples, "StopAllSamples", 0, 0},
    {S_GetDuration, "GetDuration", 0, 0},
    {S_SetPos, "SetPos", 0, 0},
    {S_GetPos, "GetPos", 0, 0},
    {0, nullptr, 0, 0},
};
// The class row, twenty members and the closing row make 22, which is S_GetPos (20) plus 2.
static_assert(sizeof(SoundMembers) / sizeof(SoundMembers[0]) == S_GetPos + 2);

// The argument, or the default when it is left out.
int32_t ArgOr(CInterpretor* in, int i, int32_t fallback) {
  return i < in->GetArgCount() && !in->IsArgDefault(i) ? in->GetArgInt(i) : fallback;
}

// May be null, so MakeBuffer and StopAllSamples test the result.
SoundDevice* DefaultDevice(CInterpretor* in) { return static_cast<SoundDevice*>(in->GetSoundDevice()); }

} // namespace

CISound::CISound(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Sound), true) {}

// After this body the members go in reverse order of declaration, m_stream before m_memory, so a
// memory stream never outlives its bytes. Keep that order in the class.
CISound::~CISound() {
  if (m_buffer) m_buffer->Release();
}

// The last step of every way to load a sound: m_stream must already be set and m_buffer still
// null. A missing device and a failed CreateSound both leave m_buffer null and raise error 14, so
// OnConstructed is reached only with a buffer.
void CISound::MakeBuffer() {
  if (SoundDevice* device = DefaultDevice(m_interpretor)) m_buffer = device->CreateSound(m_stream.get(), 0);
  if (!m_buffer) m_interpretor->RaiseError(14);
  OnConstructed();
}

// Takes exactly one argument, a name or the number of an element in the sound bank. Both paths
// finish in MakeBuffer, the one for names by way of LoadByName, so nothing is left to do after the
// switch.
void CISound::Construct() {
  CInterpretor* in = m_interpretor;
  if (in->GetArgCount() != 1) in->RaiseError(21);
  in->SelectProgramSection();
  CValue* source = in->GetArg(0);
  switch (source->GetType()) {
  case CValue::Text: LoadByName(source->GetString()); return;
  case CValue::Int:
  case CValue::Double: {
    AppContainerReader* container = in->GetContainer();
    CBank* bank = container ? container->FindBank(kSoundBank) : nullptr;
    // As with the element below, the pointer is used right after the check, which counts on
    // RaiseError not returning.
    if (!bank) in->RaiseError(14);
    CElement* element = bank->GetElement(static_cast<uint32_t>(source->GetInt()));
    if (!element) in->RaiseError(33);
    m_stream = element->OpenStream(true);
    if (!m_stream) in->RaiseError(14);
    MakeBuffer();
    return;
  }
  default: in->RaiseError(14);
  }
}

// Looks in three places: the sound bank by element name, then the container's own OpenStream with
// the name, and only when there is no container a plain file. Whichever is chosen, failure shows
// as a null m_stream and is raised at one place.
void CISound::LoadByName(const char* name) {
  CInterpretor* in = m_interpretor;
  in->SelectProgramSection();
  AppContainerReader* container = in->GetContainer();
  CElement* element = container ? container->FindElementByName(name, kSoundBank, false) : nullptr;
  if (element) {
    m_stream = element->OpenStream(true);
  } else if (container) {
    m_stream = container->OpenStream(name, false, true);
  } else {
    auto file = std::make_unique<FileInputStream>();
    // The stream is handed over only once it is open; otherwise m_stream stays null for the check
    // below.
    if (file->Open(name) == StreamOk) m_stream = std::move(file);
  }
  if (!m_stream) in->RaiseError(14);
  MakeBuffer();
}

// The object keeps its own copy, so the caller may free the bytes afterwards. The nothrow
// allocation turns lack of memory into error 14 instead of an exception, and a size of 0 still
// allocates one byte.
void CISound::LoadFromMemory(const void* bytes, uint32_t size) {
  m_memory.reset(new (std::nothrow) uint8_t[size ? size : 1]);
  auto stream = std::make_unique<MemoryInputStream>();
  if (m_memory && stream->SetData(m_memory.get(), size) == StreamOk) {
    // The stream is already set on this block; the bytes have to be in place before MakeBuffer
    // hands the stream to the device.
    std::memcpy(m_memory.get(), bytes, size);
    m_stream = std::move(stream);
  }
  if (!m_stream) m_interpretor->RaiseError(14);
  MakeBuffer();
}

// Works without a buffer too: commands then do nothing and queries answer 0, except the volume,
// which answers 1000. Ids not listed here go to the base class.
void CISound::Execute(int memberId) {
  CInterpretor* in = m_interpretor;
  CValue* result = in->GetResult();
  SoundBuffer* buffer = m_buffer;
  switch (memberId) {
  case S_Play:
    if (buffer) buffer->Play();
    return;
  case S_Stop:
    if (buffer) buffer->Stop(ArgOr(in, 0, 1), 1);
    return;
  case S_Pause:
    if (buffer) buffer->Pause();
    return;
  case S_Resume:
    if (buffer) buffer->Resume();
    return;
  case S_GetVolume: result->SetInt(buffer ? buffer->GetVolume() : 1000); return;
  case S_GetPan: result->SetInt(buffer ? buffer->GetPan() : 0); return;
  case S_GetFrequency: result->SetInt(buffer ? static_cast<int32_t>(buffer->GetFrequency()) : 0); return;
  case S_SetVolume:
    // An omitted volume means 1000, the same value that GetVolume answers without a buffer.
    if (buffer) buffer->SetVolume(ArgOr(in, 0, 1000));
    return;
  case S_SetPan:
    if (buffer) buffer->SetPan(ArgOr(in, 0, 0));
    return;
  case S_SetFrequency:
    if (buffer) buffer->SetFrequency(ArgOr(in, 0, 0));
    return;
  case S_SetLoop:
    // With no arguments this is SetLoop(1, 0), looping on with a count of 0.
    if (buffer) buffer->SetLoop(ArgOr(in, 0, 1), ArgOr(in, 1, 0));
    return;
  case S_IsLooping: result->SetInt(buffer ? buffer->IsLooping() : 0); return;
  case S_IsPlaying: result->SetInt(buffer ? buffer->IsPlaying() : 0); return;
  case S_IsPaused: result->SetInt(buffer ? buffer->IsPaused() : 0); return;
  case S_IsCompleted: result->SetInt(buffer ? buffer->IsCompleted() : 0); return;
  case S_GetLoopCount: result->SetInt(buffer ? buffer->GetLoopCount() : 0); return;
  // Acts on a whole sound manager, not on this object's buffer: the default device's manager, or
  // the global one when there is no device.
  case S_StopAllSamples: {
    SoundDevice* device = DefaultDevice(in);
    (device ? device->GetManager() : GetSoundManager())->StopAll();
    return;
  }
  case S_GetDuration: result->SetInt(buffer ? buffer->GetDurationMs() : 0); return;
  case S_SetPos:
    // The count is checked before the buffer, so a wrong call raises error 21 even on an object
    // without one.
    if (in->GetArgCount() != 1) in->RaiseError(21);
    if (buffer) buffer->SetPositionMs(in->GetArgInt(0));
    return;
  case S_GetPos: result->SetInt(buffer ? buffer->GetPositionMs() : 0); return;
  default: CIBaseClassImpl::Execute(memberId);
  }
}

// Table and maker are registered under the same CLASS_Sound id that the constructor uses to ask
// for its class info.
void RegisterSoundClass() {
  RegisterClassTable(SoundMembers);
  RegisterClassMakerOf<CISound>(CLASS_Sound);
}
