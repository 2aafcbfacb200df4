// The script class Speaker.
#include "script3d/CISpeaker.h"

#include "core/AppContainer.h"
#include "core/Bank.h"
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/FileInputStream.h"
#include "core/Interpretor.h"
#include "engine3d/L3DSound.h"
#include "engine3d/L3DWorld.h"
#include "media/SoundBuffer.h"
#include "media/SoundManager.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/LBaseCamera.h"
#include "script3d/CICamera.h"
#include "script3d/CIWorld.h"
#include "script3d/Clock3D.h"

#include <algorithm>
#include <array>
#include <new>

namespace {

// The ids continue after the location members and must keep the order of SpeakerMemberNames, since
// MakeSpeakerTable computes them as 0x42 plus the index. PlaySound, at index 2, is 0x44.
enum SpeakerMember : int {
    SP_SetDistanceMax = 0x42, SP_GetDistanceMax, SP_PlaySound, SP_StopSound, SP_PauseSound,
    SP_ResumeSound, SP_GetVolume, SP_SetLoop, SP_IsSoundLooping, SP_IsSoundPlaying,
    SP_IsSoundPaused, SP_IsSoundCompleted, SP_GetLoopCount, SP_GetFrequency, SP_SetFrequency,
    SP_SetSpeakerConeAngle, SP_SetConeOutsideVolume, SP_GetDuration, SP_SetPos, SP_GetPos,
};
// The twenty own members take 0x42 to 0x55. The constants start above them, and further members
// must not grow into their ids.
constexpr uint32_t kFirstSpeakerConstant = 0x57;
constexpr uint32_t kSoundBank = 3;
// The hearing range every new speaker gives its world.
constexpr float kSpeakerDistance = 100.0f;

const char* const SpeakerMemberNames[] = {
    "SetDistanceMax", "GetDistanceMax", "PlaySound", "StopSound", "PauseSound", "ResumeSound",
    "GetVolume", "SetLoop", "IsSoundLooping", "IsSoundPlaying", "IsSoundPaused", "IsSoundCompleted",
    "GetLoopCount", "GetFrequency", "SetFrequency", "SetSpeakerConeAngle", "SetConeOutsideVolume",
    "GetDuration", "SetPos", "GetPos",
};
constexpr size_t kOwnMembers = std::size(SpeakerMemberNames);

using SpeakerTable = std::array<MemberRecord, 1 + kLocationMemberCount + kOwnMembers + 3 + 1>;
// Splices the speaker's own members into the table shared by located classes: class record and
// location members first, then the own ones, then the three constants and the end record.
SpeakerTable MakeSpeakerTable()
{
    const LocatedTable located = MakeLocatedTable(CLASS_Speaker, "Speaker", kFirstSpeakerConstant);
    SpeakerTable table{};
    size_t k = 0;
    // Runs up to and including kLocationMemberCount because record 0 is the class record, with the
    // location members behind it.
    for (size_t i = 0; i <= size_t(kLocationMemberCount); ++i)
        table[k++] = located[i];
    for (size_t i = 0; i < kOwnMembers; ++i)
        table[k++] = {uint32_t(SP_SetDistanceMax + i), SpeakerMemberNames[i], 0, 0};
    // In the located table the three constants follow directly on the location members, hence the
    // offset of the count plus one.
    for (size_t i = 0; i < 3; ++i)
        table[k++] = located[size_t(kLocationMemberCount) + 1 + i];
    table[k] = {0, nullptr, 0, 0};
    return table;
}
const SpeakerTable SpeakerMembers = MakeSpeakerTable();

// Treats an argument beyond the end and one left at its default alike. The count is tested first,
// so a missing argument is never read.
int32_t ArgOr(CInterpretor* in, int i, int32_t fallback)
{
    return i < in->GetArgCount() && !in->IsArgDefault(i) ? in->GetArgInt(i) : fallback;
}

SoundDevice* DefaultDevice(CInterpretor* in) { return static_cast<SoundDevice*>(in->GetSoundDevice()); }

// A cone angle in degrees: unsigned, at most 360 (so a negative one is 360).
uint32_t ConeAngle(CInterpretor* in, int i)
{
    return std::min(uint32_t(ArgOr(in, i, 360)), 360u);
}

// A buffer that plays in 3D: asked for so, on a device that has 3D sound.
bool Plays3D(SoundBuffer* buffer)
{
    return buffer && buffer->Wants3D() && buffer->GetDevice()->Uses3D();
}

}  // namespace

void RegisterSpeakerClass()
{
    RegisterClassTable(SpeakerMembers.data());
    RegisterConstantGetters(CLASS_Speaker, CollisionTypeConstants);
    RegisterClassMakerOf<CISpeaker>(CLASS_Speaker);
}

CISpeaker::CISpeaker(CInterpretor* interpretor) : CILocation(interpretor, CLASS_Speaker) {}

CISpeaker::~CISpeaker() = default;

L3DSound* CISpeaker::Engine() const { return static_cast<L3DSound*>(m_object); }

CICamera* CISpeaker::FirstCamera(CInterpretor* interpretor, CIWorld* world)
{
    // The engine world's first camera, given a script Camera when it has none.
    LDataLinkNode* first = world->Engine() ? world->Engine()->cameras->head : nullptr;
    if (!first)
        interpretor->RaiseError(80);
    return CICamera::WrapEngineCamera(interpretor, world, static_cast<L3DCamera*>(first->data));
}

void CISpeaker::JoinCamera(CICamera* camera)
{
    m_camera = camera;
    if (!camera->AcquireSoundDevice() || !camera->GetSoundDevice()) {
        // The use counted by a failed acquisition goes back at once.
        camera->ReleaseSoundDevice();
        // Reset before the error is raised. Otherwise a later Destroy would go through
        // ForgetCamera and give back a device use that has already been returned.
        m_camera = nullptr;
        m_interpretor->RaiseError(77);
    }
    // The speaker registers only once it holds a device use, so the removal and the release in
    // ForgetCamera each have their counterpart here.
    camera->AddSpeaker(this);
}

// Settles the camera first, then the sound, and creates the engine sound last. A bank sound needs
// the camera's device for its buffer, and a sound that fails to load leaves no engine object
// behind in the world.
void CISpeaker::Construct()
{
    CInterpretor* in = m_interpretor;
    L3DLocation start;
    start.SetPosition(0, 0, 0);
    CICamera* camera = nullptr;
    CIWorld* world = nullptr;
    // Class ids are compared before the casts. An argument that is neither Camera nor World leaves
    // both pointers null and ends in error 75.
    if (CValue* listener = in->GetArg(1); listener->GetType() == CValue::Object && listener->GetObject()) {
        if (listener->GetObject()->GetClassId() == CLASS_Camera)
            camera = static_cast<CICamera*>(listener->GetObject());
        else if (listener->GetObject()->GetClassId() == CLASS_World)
            world = static_cast<CIWorld*>(listener->GetObject());
    }
    if (in->GetArgCount() > 2)
        ReadPositionArgs(in, start, 2);
    if (!camera) {
        if (!world)
            in->RaiseError(75);
        camera = FirstCamera(in, world);
    }
    JoinCamera(camera);
    CValue* sound = in->GetArg(0);
    if (sound->GetType() == CValue::Text)
        LoadByName(sound->GetString());
    else if (sound->GetType() == CValue::Int)
        LoadByIndex(sound->GetInt());
    else
        in->RaiseError(14);
    // The world is taken from the camera even when the script passed a World, so speaker and
    // listener belong to the same one.
    m_world = camera->World();
    if (!m_world || !m_world->Engine())
        in->RaiseError(15);
    LBaseSound* list = m_world->Engine()->sounds.get();
    L3DSound* engine = list->CreateSound(sound->GetType() == CValue::Text ? sound->GetString() : "");
    if (!engine)
        in->RaiseError(15);
    engine->SetFrom(start);
    Link(engine, true);
    list->hearingRange = kSpeakerDistance;
    float minimum = 0, maximum = 0;
    // The setter takes both distances, so the minimum is read first and handed back unchanged
    // while the maximum becomes the speaker's range.
    if (Plays3D(m_buffer) && m_buffer->GetMinMaxDistance(&minimum, &maximum))
        m_buffer->SetMinMaxDistance(minimum, kSpeakerDistance);
}

// Ties the engine sound to this speaker and sets the baseline for Update3D. m_world must be set
// before the call, since the sound list is reached through it.
void CISpeaker::Link(L3DSound* sound, bool createdHere)
{
    LBaseSound* list = m_world->Engine()->sounds.get();
    // The 2D computation in the scales of the buffers' volume and pan.
    list->listenerVolume = 1000.0f;
    list->edgeVolume = 0.0f;
    list->rightPan = 1000.0f;
    list->leftPan = -1000.0f;
    sound->callback = this;
    NotifyChanged();
    AttachEngineObject(sound, sound, createdHere);
    // Time and place start at the present values, so that the first update measures movement from
    // here and not from the origin at time 0.
    m_lastUpdate = Now3D();
    std::copy(sound->position, sound->position + 3, m_lastPosition);
}

// Follows the same order as Construct: camera, buffer, world, link. The sound already exists in
// the engine, so its name is read back to find the data to play, and Link is told that it was not
// created here.
CISpeaker* CISpeaker::WrapEngineSound(CInterpretor* interpretor, CIWorld* world, L3DSound* sound)
{
    if (!sound)
        return nullptr;
    // A sound linked to an object of another class gives null, and its callback is left as it is.
    if (sound->callback)
        return dynamic_cast<CISpeaker*>(sound->callback);
    auto* script = new (std::nothrow) CISpeaker(interpretor);
    if (!script)
        interpretor->RaiseError(15);
    script->JoinCamera(FirstCamera(interpretor, world));
    char name[260] = {};
    sound->GetSoundName(name, sizeof name);
    script->LoadByName(name);
    script->m_world = world;
    script->Link(sound, false);
    return script;
}

// Looks for the name in the sound bank first. Failing that, the container opens it as a stream, or
// without a container it is opened as a file.
void CISpeaker::LoadByName(const char* name)
{
    CInterpretor* in = m_interpretor;
    in->SelectProgramSection();
    AppContainerReader* container = in->GetContainer();
    if (CElement* element = container ? container->FindElementByName(name, kSoundBank, false) : nullptr) {
        LoadBankElement(element);
        return;
    }
    // Any other sound plays on the default device, without 3D.
    if (container) {
        m_stream = container->OpenStream(name, false, true);
    } else {
        auto file = std::make_unique<FileInputStream>();
        if (file->Open(name) == StreamOk)
            m_stream = std::move(file);
    }
    SoundDevice* device = DefaultDevice(in);
    // A missing stream and a missing device both leave m_buffer null, so one check below covers
    // them together with a failed creation.
    if (m_stream && device)
        m_buffer = device->CreateSound(m_stream.get(), 0);
    if (!m_buffer)
        in->RaiseError(14);
}

void CISpeaker::LoadByIndex(int32_t index)
{
    CInterpretor* in = m_interpretor;
    in->SelectProgramSection();
    AppContainerReader* container = in->GetContainer();
    CBank* bank = container ? container->FindBank(kSoundBank) : nullptr;
    if (!bank)
        in->RaiseError(14);
    // The cast turns a negative index into a very large one, -1 into 4294967295, so GetElement has
    // to turn down what lies outside the bank.
    CElement* element = bank->GetElement(uint32_t(index));
    if (!element)
        in->RaiseError(33);
    LoadBankElement(element);
}

void CISpeaker::LoadBankElement(CElement* element)
{
    // A bank sound plays on the camera's device, in 3D when the device has it.
    m_stream = element->OpenStream(true);
    if (!m_stream)
        m_interpretor->RaiseError(14);
    // Needs m_camera, which is why JoinCamera runs before any loading. The 1 asks for a 3D buffer,
    // where LoadByName passes 0 for the default device.
    m_buffer = m_camera->GetSoundDevice()->CreateSound(m_stream.get(), 1);
    if (!m_buffer)
        m_interpretor->RaiseError(14);
}

// Harmless before m_world is set and after the World has died, as it then does nothing.
void CISpeaker::NotifyChanged()
{
    if (m_world)
        m_world->RefreshViews();
}

// Undoes JoinCamera. The buffer goes before the device use, because it is released through that
// device. A second call returns at once, since m_camera is null by then.
void CISpeaker::ForgetCamera()
{
    if (!m_camera)
        return;
    m_camera->RemoveSpeaker(this);
    // Cleared at once, so that Destroy does not release it again.
    if (m_buffer)
        m_buffer->Release();
    m_buffer = nullptr;
    m_camera->ReleaseSoundDevice();
    m_camera = nullptr;
}

// Cuts the engine link, then gives up camera and buffer, then the stream. With a nonzero flag the
// engine sound stays in the world's list.
void CISpeaker::Destroy(int flag)
{
    if (L3DSound* sound = Engine()) {
        sound->callback = nullptr;
        // The links go before RemoveSound, so the speaker no longer points to the sound when the
        // list removes it. The local variable keeps it reachable for that call.
        DropEngineLinks();
        if (!flag && m_world && m_world->Engine()) {
            m_world->Engine()->sounds->RemoveSound(sound, 1);
            m_world->RefreshViews();
        }
    }
    if (m_camera) {
        ForgetCamera();
    } else if (m_buffer) {
        m_buffer->Release();
        m_buffer = nullptr;
    }
    // The stream is freed after the buffer, which was created from a plain pointer to it.
    m_stream.reset();
    CILocation::Destroy(flag);
}

// Handles the Camera and the World here and leaves other objects to CILocation. When the World
// dies, camera and buffer are kept, and Destroy gives them back.
int CISpeaker::OnObjectDying(CIBaseClassImpl* dying)
{
    if (dying != m_camera && dying != m_world)
        return CILocation::OnObjectDying(dying);
    if (L3DSound* sound = Engine())
        sound->callback = nullptr;
    DropEngineLinks();
    if (dying == m_camera)
        ForgetCamera();
    else
        m_world = nullptr;
    return 1;
}

void CISpeaker::Update3D(uint32_t now)
{
    L3DSound* sound = Engine();
    if (!m_buffer || !sound)
        return;
    // Without 3D, volume and pan are all that is passed on. They need no conversion, because Link
    // set the list to the buffer's scales.
    if (!Plays3D(m_buffer)) {
        m_buffer->SetVolume(int32_t(sound->volume));
        m_buffer->SetPan(int32_t(sound->pan));
        return;
    }
    // Unsigned subtraction gives the right interval even when the clock wraps: from 0xFFFFFFF0 to
    // 0x10 is 32 milliseconds.
    const uint32_t elapsed = now - m_lastUpdate;
    float moved = 0;
    for (int k = 0; k < 3; ++k) {
        const float delta = sound->position[k] - m_lastPosition[k];
        // Works as a flag: a change on one axis sets it to 1, and an unchanged axis after it keeps
        // that value.
        moved = delta != 0 ? 1 : moved;
        // Converts to units per second: a step of 2 in 40 milliseconds gives 2 * 1000 / 40 = 50.
        if (elapsed)
            m_velocity[k] = delta * 1000.0f / float(elapsed);
        m_lastPosition[k] = sound->position[k];
    }
    m_lastUpdate = now;
    m_buffer->SetVelocity(m_velocity[0], m_velocity[1], m_velocity[2]);
    m_buffer->SetPosition(sound->position[0], sound->position[1], sound->position[2]);
    float front[4];
    sound->GetDirectionVector(&sound->orientationMatrix, front);
    m_buffer->SetConeOrientation(front[0], front[1], front[2]);
    // A sound at rest asks for no repaint, although this runs on every update.
    if (moved != 0)
        NotifyChanged();
}

// Brings the listener and the speakers up to date with one common time before the buffer starts,
// so that it does not begin with an old place or volume. A missing or inactive camera raises 76.
void CISpeaker::PlayOrResume(bool resume)
{
    if (!m_camera || !m_camera->IsActive())
        m_interpretor->RaiseError(76);
    const uint32_t now = Now3D();
    m_camera->UpdateListener(now);
    // The speakers that share this buffer (all of them without a buffer) catch up first.
    for (CIBaseClassImpl* o = m_interpretor->FirstObjectOfClass(CLASS_Speaker); o; o = o->m_liveNext) {
        auto* speaker = static_cast<CISpeaker*>(o);
        if (!m_buffer || speaker->m_buffer == m_buffer)
            speaker->Update3D(now);
    }
    if (!m_buffer)
        return;
    if (resume)
        m_buffer->Resume();
    else
        m_buffer->Play();
}

// Location members are tried first. The first switch holds the members that do something or have
// an answer of their own without a buffer, the second those that need one.
void CISpeaker::Execute(int memberId)
{
    if (ExecuteLocation(memberId))
        return;
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    SoundBuffer* buffer = m_buffer;
    LBaseSound* list = m_world && m_world->Engine() ? m_world->Engine()->sounds.get() : nullptr;
    switch (memberId) {
    case SP_SetDistanceMax: {
        if (in->IsArgDefault(0))
            return;
        const float distance = float(in->GetArgDouble(0));
        if (list)
            list->hearingRange = distance;
        float minimum = 0, maximum = 0;
        if (Plays3D(buffer) && buffer->GetMinMaxDistance(&minimum, &maximum))
            buffer->SetMinMaxDistance(minimum, distance);
        return;
    }
    // A 3D buffer answers with its own maximum. Otherwise the range of the world's list is
    // reported, or 0 without a world.
    case SP_GetDistanceMax: {
        float minimum = 0, maximum = 0;
        if (Plays3D(buffer) && buffer->GetMinMaxDistance(&minimum, &maximum))
            result->SetDouble(maximum);
        else
            result->SetDouble(list ? list->hearingRange : 0.0);
        return;
    }
    case SP_PlaySound: PlayOrResume(false); return;
    case SP_ResumeSound: PlayOrResume(true); return;
    case SP_GetVolume: result->SetInt(buffer ? buffer->GetVolume() : 1000); return;
    case SP_SetPos:
        if (in->GetArgCount() != 1)
            in->RaiseError(21);
        if (buffer)
            buffer->SetPositionMs(in->GetArgInt(0));
        return;
    default: break;
    }
    // Set in advance, so that members without a value, and all those below when there is no
    // buffer, answer 0. The getters overwrite it.
    result->SetInt(0);
    if (!buffer)
        return;
    switch (memberId) {
    case SP_StopSound: buffer->Stop(ArgOr(in, 0, 1), 1); break;
    case SP_PauseSound: buffer->Pause(); break;
    case SP_SetLoop: buffer->SetLoop(ArgOr(in, 0, 1), ArgOr(in, 1, 0)); break;
    case SP_IsSoundLooping: result->SetInt(buffer->IsLooping()); break;
    case SP_IsSoundPlaying: result->SetInt(buffer->IsPlaying()); break;
    case SP_IsSoundPaused: result->SetInt(buffer->IsPaused()); break;
    case SP_IsSoundCompleted: result->SetInt(buffer->IsCompleted()); break;
    case SP_GetLoopCount: result->SetInt(buffer->GetLoopCount()); break;
    case SP_GetFrequency: result->SetInt(int32_t(buffer->GetFrequency())); break;
    case SP_SetFrequency: buffer->SetFrequency(ArgOr(in, 0, 0)); break;
    case SP_SetSpeakerConeAngle: {
        // The angles may come in either order: 90 and 30 are passed as 30 and 90. An omitted one
        // counts as 360, so a single 60 gives 60 and 360.
        const uint32_t a = ConeAngle(in, 0), b = ConeAngle(in, 1);
        buffer->SetConeAngles(std::min(a, b), std::max(a, b));
        break;
    }
    case SP_SetConeOutsideVolume: buffer->SetConeOutsideVolume(ArgOr(in, 0, 1000)); break;
    case SP_GetDuration: result->SetInt(buffer->GetDurationMs()); break;
    case SP_GetPos: result->SetInt(buffer->GetPositionMs()); break;
    default: break;
    }
}
