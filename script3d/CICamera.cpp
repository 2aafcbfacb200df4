// The script class Camera.
#include "script3d/CICamera.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DSound.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBaseCamera.h"
#include "engine3d/LAPICLBK.h"
#include "media/SoundManager.h"
#include "engine3d/LRenderAPICLBK.h"
#include "script3d/CIPoint3D.h"
#include "script3d/CIPolygon.h"
#include "script3d/CISpeaker.h"
#include "script3d/CIWorld.h"
#include "script3d/Clock3D.h"
#include "script3d/WorldView.h"
#include "ui/CISurface.h"
#include "ui/SurfacePlatform.h"

#include <algorithm>
#include <array>
#include <new>

namespace {

// The ids from 0x42 to 0x62 follow the order of CameraMemberNames. No assertion ties the two lists
// together, so a member must be added at the same place in both, and the ids must stay below
// C_FirstConstant.
enum CameraMember : uint32_t {
    C_SetFocus = 0x42, C_GetFocus, C_GetNPolygons, C_SetBackgroundColor, C_GetSpeed, C_Render,
    C_SetRender, C_ActivateRender, C_FindPolygonAt, C_EnableFog, C_IsFogEnabled, C_GetFogColor,
    C_SetFogColor, C_SetFogMaxZPosition, C_SetFogMinZPosition, C_GetFogMaxZPosition,
    C_GetFogMinZPosition, C_GetMaxVisibleDistance, C_SetMaxVisibleDistance, C_FindObjectAt,
    C_SetSpeakerRollOffFactor, C_GetSpeakerRollOffFactor, C_SetSpeakerDopplerFactor,
    C_GetSpeakerDopplerFactor, C_SetSpeakerDistanceFactor, C_GetSpeakerDistanceFactor,
    C_ShowGrid, C_HideGrid, C_GetScreenX, C_GetScreenY, C_GetVisibility, C_GetMinVisibleDistance,
    C_SetMinVisibleDistance,
    C_FirstConstant = 0x64,
};

const char* const CameraMemberNames[] = {
    "SetFocus", "GetFocus", "GetNPolygons", "SetBackgroundColor", "GetSpeed", "Render", "SetRender",
    "ActivateRender", "FindPolygonAt", "EnableFog", "IsFogEnabled", "GetFogColor", "SetFogColor",
    "SetFogMaxZPosition", "SetFogMinZPosition", "GetFogMaxZPosition", "GetFogMinZPosition",
    "GetMaxVisibleDistance", "SetMaxVisibleDistance", "FindObjectAt", "SetSpeakerRollOffFactor",
    "GetSpeakerRollOffFactor", "SetSpeakerDopplerFactor", "GetSpeakerDopplerFactor",
    "SetSpeakerDistanceFactor", "GetSpeakerDistanceFactor", "ShowGrid", "HideGrid", "GetScreenX",
    "GetScreenY", "GetVisibility", "GetMinVisibleDistance", "SetMinVisibleDistance",
};
constexpr size_t kOwnMembers = std::size(CameraMemberNames);

// Name and value stand in one row because the member table and the getters are both built from
// this array by index; a new row reaches both.
struct CameraConstant {
    const char* name;
    int32_t value;
};
// The value 126 has the bits 2 to 64 set. The five single FIND_2D types add up to 122, so the bit
// 4 is in the whole mask without a name of its own.
const CameraConstant CameraConstantValues[] = {
    {"COLLISION_TYPE_NONE", 0}, {"COLLISION_TYPE_STOP", 1}, {"COLLISION_TYPE_SLIDE", 2},
    {"FIND_2D_TYPE_ALL", 126}, {"FIND_2D_TYPE_OBJECT", 2}, {"FIND_2D_TYPE_LIGHT", 64},
    {"FIND_2D_TYPE_SPEAKER", 32}, {"FIND_2D_TYPE_ZONE", 16}, {"FIND_2D_TYPE_BLOB", 8},
    {"X_AXIS", 2}, {"Y_AXIS", 4}, {"Z_AXIS", 8}, {"OBJ_VISIBLE", 1}, {"OBJ_VISIBLE_CLIPPED", 2},
    {"OBJ_INVISIBLE", 3}, {"OBJ_UNKNOWN_VISIBILITY", 4},
};
constexpr size_t kConstants = std::size(CameraConstantValues);

using CameraTable = std::array<MemberRecord, 1 + kLocationMemberCount + kOwnMembers + kConstants + 1>;
// The order is the class record, the located members, the Camera's own, the constants from 0x64 to
// 0x73, and a zero record that ends the table. The array's size is summed from the same parts, so
// it has no spare slot.
CameraTable MakeCameraTable()
{
    CameraTable table{};
    size_t n = 0;
    table[n++] = {CLASS_Camera, "Camera", 0, 0};
    for (int i = 0; i < kLocationMemberCount; ++i)
        table[n++] = LocationMemberRecords[i];
    for (size_t i = 0; i < kOwnMembers; ++i)
        table[n++] = {uint32_t(C_SetFocus + i), CameraMemberNames[i], 0, 0};
    for (size_t i = 0; i < kConstants; ++i)
        table[n++] = {uint32_t(C_FirstConstant + i), CameraConstantValues[i].name, 0, MemberIsConstant};
    table[n] = {0, nullptr, 0, 0};
    return table;
}
const CameraTable CameraMembers = MakeCameraTable();

// A getter receives only the interpreter and cannot be told which constant is wanted, so each
// index gets its own lambda with the index fixed at compile time.
template <size_t... I>
constexpr std::array<ConstantGetter, sizeof...(I)> MakeGetters(std::index_sequence<I...>)
{
    return {[](CInterpretor* in) { in->GetResult()->SetInt(CameraConstantValues[I].value); }...};
}
const auto CameraConstants = MakeGetters(std::make_index_sequence<kConstants>());

// 0 or 1, 1 when omitted; error 115 otherwise.
bool FlagArg(CInterpretor* in, int i)
{
    if (in->IsArgDefault(i))
        return true;
    const int32_t flag = in->GetArgInt(i);
    if (flag != 0 && flag != 1)
        in->RaiseError(115);
    return flag == 1;
}

}  // namespace

// Takes a Surface as it is and a Window through its surface. Null stands for anything else, and
// the caller decides what that means: Construct falls back to the current window, SetRender raises
// 10.
CISurface* RenderTargetArg(CInterpretor* interpretor, int i)
{
    CValue* value = interpretor->GetArg(i);
    if (value->GetType() != CValue::Object)
        return nullptr;
    CIBaseClassImpl* object = value->GetObject();
    if (object && object->GetClassId() == CLASS_Surface)
        return static_cast<CISurface*>(object);
    if (object && object->GetClassId() == CLASS_Window)
        return SurfacePlatform::SurfaceOfWindow(object);
    return nullptr;
}

void RegisterCameraClass()
{
    RegisterClassTable(CameraMembers.data());
    RegisterConstantGetters(CLASS_Camera, CameraConstants.data());
    RegisterClassMakerOf<CICamera>(CLASS_Camera);
}

CICamera::CICamera(CInterpretor* interpretor) : CILocation(interpretor, CLASS_Camera) {}

CICamera::~CICamera() = default;

// Raises 50 without a World, 55 when the World has no engine, and 10 when neither the argument nor
// the current window gives a surface. These tests come before the engine camera is made.
void CICamera::Construct()
{
    CInterpretor* in = m_interpretor;
    CIWorld* world = in->GetArgCount() > 0 ? WorldArg(in, 0) : nullptr;
    if (!world)
        in->RaiseError(50);
    CISurface* target = RenderTargetArg(in, 1);
    if (!target && in->m_currentWindow)
        target = SurfacePlatform::SurfaceOfWindow(in->m_currentWindow);
    if (!world->Engine())
        in->RaiseError(55);
    // Must be set before SetRenderTarget, which attaches the target to m_world and lists the
    // camera there.
    m_world = world;
    if (!target)
        in->RaiseError(10);
    m_camera.reset(L3DCamera::Create(world->Engine(), this));
    m_lastFrame = Now3D();
    SetRenderTarget(target);
    AttachEngineObject(m_camera.get(), m_camera.get(), true);
    // The listener starts where the camera is, so the first update does not take the distance from
    // the origin for a movement.
    m_listenerTime = Now3D();
    std::copy(m_camera->position, m_camera->position + 3, m_listenerPosition);
}

// Returns the Camera already linked through callback, or makes one that takes over the engine
// camera: from then on m_camera releases it through CameraRelease. A null engine camera gives
// null.
CICamera* CICamera::WrapEngineCamera(CInterpretor* interpretor, CIWorld* world, L3DCamera* camera)
{
    if (!camera)
        return nullptr;
    if (auto* linked = dynamic_cast<CICamera*>(camera->callback))
        return linked;
    auto* script = new (std::nothrow) CICamera(interpretor);
    if (!script)
        interpretor->RaiseError(15);
    script->m_world = world;
    script->m_lastFrame = Now3D();
    script->m_camera.reset(camera);
    camera->callback = script;
    // Without a target it has no renderer: the World lists it at its first SetRender.
    if (world)
        world->AttachCamera(script);
    script->AttachEngineObject(camera, camera, false);
    script->m_listenerTime = script->m_lastFrame;
    std::copy(camera->position, camera->position + 3, script->m_listenerPosition);
    return script;
}

// The deleter of m_camera. The callback is cleared first, so that the removal cannot call into a
// script object that is itself going. The camera is deleted here only when it has no world or when
// the list's RemoveCamera returns something other than 0.
void CICamera::CameraRelease::operator()(L3DCamera* camera) const
{
    camera->callback = nullptr;
    if (!camera->world || camera->world->cameras->RemoveCamera(camera) != 0)
        delete camera;
}

// The engine is deleting the camera itself, so the pointer is released without running
// CameraRelease, which would remove and delete it a second time.
void CICamera::OnEngineDelete()
{
    (void)m_camera.release();
    CILocation::OnEngineDelete();
}

void CICamera::SetRenderTarget(CISurface* target)
{
    m_target = target;
    m_targetAttached = true;
    // On failure both target fields are put back before the error, so a later DetachTarget does
    // not touch a surface that was never attached.
    if (!AttachWorld(target, m_world)) {
        m_target = nullptr;
        m_targetAttached = false;
        m_interpretor->RaiseError(15);
    }
    SetCamera(target, this);
    m_world->AttachCamera(this);
    NotifyChanged();
}

void CICamera::DetachTarget()
{
    // The surface is told to drop its camera only while the attachment holds; calling this again
    // does nothing.
    if (m_targetAttached && m_target)
        SetCamera(m_target, nullptr);
    m_targetAttached = false;
    m_target = nullptr;
}

// The engine camera goes before the speakers and the sound device. The speaker loop ends only when
// m_speakers is empty, so it relies on ForgetCamera taking the speaker off that list. The sound
// device must come last, as the speakers' buffers belong to it.
void CICamera::Destroy(int flag)
{
    // Objects destroyed wholesale go in class order: the target and the world may be gone.
    if (!flag) {
        DetachTarget();
        if (m_world)
            m_world->DetachCamera(this);
    }
    m_camera.reset();
    DropEngineLinks();
    // Speakers left (objects destroyed wholesale) give their buffers back before the device goes.
    while (!m_speakers.empty())
        m_speakers.back()->ForgetCamera();
    DestroySoundDevice();
    CILocation::Destroy(flag);
}

namespace {

// The manager of the interpreter's default device, else the program's own.
SoundManager* SoundManagerOf(CInterpretor* in)
{
    auto* device = static_cast<SoundDevice*>(in->GetSoundDevice());
    return device ? device->GetManager() : GetSoundManager();
}

}  // namespace

// Counts one more user and opens the sound device on first need, in the window that owns the
// target surface. The count rises even when false is returned, so every call needs its
// ReleaseSoundDevice. A failed opening leaves no device, and the next call tries again.
bool CICamera::AcquireSoundDevice()
{
    ++m_soundUsers;
    if (m_soundDevice)
        return true;
    void* window = m_target && m_target->Owner() ? m_target->Owner()->OwnerWindowHandle() : nullptr;
    if (!window)
        return false;
    SoundManager* manager = SoundManagerOf(m_interpretor);
    m_soundDevice = manager->CreateDevice(m_interpretor->m_ds3dUsed, window);
    if (m_soundDevice && !m_soundDevice->Open(window))
        DestroySoundDevice();
    return m_soundDevice != nullptr;
}

void CICamera::ReleaseSoundDevice()
{
    // The test for 0 keeps the unsigned count from wrapping when there are more releases than
    // acquisitions.
    if (m_soundUsers && --m_soundUsers == 0)
        DestroySoundDevice();
}

void CICamera::DestroySoundDevice()
{
    if (SoundDevice* device = m_soundDevice) {
        // The member is cleared before the device is destroyed, so m_soundDevice does not point at
        // a device on its way out.
        m_soundDevice = nullptr;
        device->GetManager()->DestroyDevice(device);
    }
}

void CICamera::AddSpeaker(CISpeaker* speaker)
{
    // A speaker is listed once, however often it is added. The pointers are not owned.
    if (std::find(m_speakers.begin(), m_speakers.end(), speaker) == m_speakers.end())
        m_speakers.push_back(speaker);
}

void CICamera::RemoveSpeaker(CISpeaker* speaker)
{
    m_speakers.erase(std::remove(m_speakers.begin(), m_speakers.end(), speaker), m_speakers.end());
}

// Moves the sound listener to the camera and derives its velocity from the way covered since the
// last update. Without a sound device or an engine camera nothing is recorded, so the next
// successful update measures over the whole gap.
void CICamera::UpdateListener(uint32_t now)
{
    SoundDevice* device = m_soundDevice;
    if (!device || !m_camera)
        return;
    // Unsigned subtraction stays right when the millisecond clock wraps past its largest value.
    const uint32_t elapsed = now - m_listenerTime;
    const float* position = m_camera->position;
    bool moved = false;
    float previous[3];
    std::copy(m_listenerPosition, m_listenerPosition + 3, previous);
    // Time and position are stored before the branch on 3D sound, after the old position was
    // copied to previous. Storing them later would leave them stale on the path without 3D.
    m_listenerTime = now;
    std::copy(position, position + 3, m_listenerPosition);
    if (!device->Uses3D()) {
        if (m_world && m_world->Engine())
            m_world->Engine()->sounds->UpdateFromListener(*m_camera);
        return;
    }
    for (int k = 0; k < 3; ++k) {
        moved = moved || position[k] != previous[k];
        // The velocity is in units per second: 5 units in 20 ms give 5 * 1000 / 20 = 250. With no
        // time elapsed the last velocity is kept, which also avoids dividing by 0.
        if (elapsed)
            m_listenerVelocity[k] = (position[k] - previous[k]) * 1000.0f / float(elapsed);
    }
    device->SetListenerVelocity(m_listenerVelocity[0], m_listenerVelocity[1], m_listenerVelocity[2]);
    device->SetListenerPosition(position[0], position[1], position[2]);
    // The engine's frame is the sound device's: an unturned camera has x to its right, y up and
    // z ahead (left-handed). Its up vector is the orientation's second column, its front the third.
    const float* m = m_camera->orientationMatrix.m;
    float front[4];
    m_camera->GetDirectionVector(&m_camera->orientationMatrix, front);
    device->SetListenerOrientation(front[0], front[1], front[2], m[1], m[5], m[9]);
    if (moved)
        NotifyChanged();
}

// The listener is brought up to date first, so that the speakers are placed against the present
// camera. The walk covers every Speaker of the interpreter, not just those in m_speakers; a filter
// narrows it to the speakers that use that buffer.
void CICamera::Update3DSounds(uint32_t now, SoundBuffer* filter)
{
    UpdateListener(now);
    for (CIBaseClassImpl* o = m_interpretor->FirstObjectOfClass(CLASS_Speaker); o; o = o->m_liveNext) {
        auto* speaker = static_cast<CISpeaker*>(o);
        if (!filter || speaker->Buffer() == filter)
            speaker->Update3D(now);
    }
}

// Sets one of the three factors of the sound device; an omitted argument means 0. A wrong type
// raises 115 even without a device, but a good value is dropped when there is no device with 3D
// sound, and is not kept for a later one.
void CICamera::SpeakerFactorMember(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* arg = in->GetArg(0);
    float factor = 0.0f;
    if (!arg->IsDefault()) {
        if (arg->GetType() != CValue::Int && arg->GetType() != CValue::Double)
            in->RaiseError(115);
        factor = float(arg->GetDouble());
    }
    SoundDevice* device = m_soundDevice;
    if (!device || !device->Uses3D())
        return;
    if (memberId == C_SetSpeakerRollOffFactor)
        device->SetRolloffFactor(factor);
    else if (memberId == C_SetSpeakerDopplerFactor)
        device->SetDopplerFactor(factor);
    else
        device->SetDistanceFactor(factor);
}

int CICamera::OnObjectDying(CIBaseClassImpl* dying)
{
    // A camera dies with its World, before the World's engine camera list goes.
    if (dying == m_world)
        return 1;
    // The target is forgotten at once, so that a DetachTarget during the camera's own end does not
    // call into the dying surface.
    if (dying == m_target) {
        m_target = nullptr;
        m_targetAttached = false;
        return 1;
    }
    return CILocation::OnObjectDying(dying);
}

void CICamera::NotifyChanged()
{
    if (m_target)
        m_target->Invalidate();
}

LRenderAPICLBK* CICamera::GetRenderer() const
{
    // Null while no target is attached; the callers test for that before drawing or changing the
    // renderer.
    return m_targetAttached && m_target ? ViewRenderer(m_target) : nullptr;
}

void CICamera::SetActive(bool on)
{
    if (on == m_active)
        return;
    m_active = on;
    // Switching on makes this the target's camera again and asks for a redraw. Switching off only
    // changes the flag, which RenderFrame tests first.
    if (on) {
        if (m_target)
            SetCamera(m_target, this);
        NotifyChanged();
    }
}

// Draws one frame when there is a renderer, then updates the speed history and the sounds. These
// last steps also run for an active camera without a target; an inactive one does nothing at all.
void CICamera::RenderFrame()
{
    if (!m_active)
        return;
    if (m_world && m_camera)
        if (LRenderAPICLBK* renderer = GetRenderer()) {
            CInterpretor* in = m_interpretor;
            // The driver waits for the vertical blank only if the wait is still due and
            // synchronisation is on. A driver that handles the wait has it marked as done in the
            // interpreter after the frame.
            renderer->driver->verticalBlank = in->IsVerticalBlankWaitDue() && in->IsVerticalSync();
            renderer->RenderFrame();
            if (renderer->driver->HandlesVerticalBlank())
                in->MarkVerticalBlankWaited();
            m_world->FlushCollisions();
        }
    const uint32_t now = Now3D();
    // Two frames in the same millisecond would divide by 0, so the second leaves no entry.
    // Otherwise the rate is a whole number: 16 ms give 1000 / 16 = 62. The history is a ring of
    // ten entries.
    if (now != m_lastFrame) {
        m_history[m_historyIndex] = 1000u / (now - m_lastFrame);
        m_historyIndex = (m_historyIndex + 1) % 10;
    }
    Update3DSounds(now, nullptr);
    m_lastFrame = now;
}

double CICamera::GetSpeed() const
{
    uint32_t sum = 0, count = 0;
    // Averages the entries that are not 0, so unfilled slots do not lower the result: 62 and 50
    // give 56. A frame longer than a second is stored as 0 and is left out too.
    for (uint32_t rate : m_history)
        if (rate) {
            sum += rate;
            ++count;
        }
    return count ? double(sum) / count : 0.0;
}

// Collects the axis values 2, 4 and 8 from the arguments into one mask and ignores other numbers:
// 2 and 8 give 10. Showing needs at least one valid part. Hiding with arguments of which none is
// valid hides nothing, unlike hiding without arguments.
void CICamera::ShowOrHideGrid(bool show)
{
    LRenderAPICLBK* renderer = GetRenderer();
    if (!renderer)
        return;
    CInterpretor* in = m_interpretor;
    uint32_t mask = 0;
    for (int i = 0; i < in->GetArgCount(); ++i)
        if (!in->IsArgDefault(i)) {
            const int32_t part = in->GetArgInt(i);
            if (part == 2 || part == 4 || part == 8)
                mask |= uint32_t(part);
        }
    if (show) {
        if (!mask)
            return;
        renderer->ShowGrid(mask);
    } else {
        // Without arguments every part goes.
        if (!in->GetArgCount())
            renderer->HideGrid(14);
        else if (mask)
            renderer->HideGrid(mask);
    }
    NotifyChanged();
}

// The two screen coordinates are required and may not be text, or 115 is raised. The third
// argument chooses the kinds to look for, all of them when omitted.
void CICamera::FindObjectAtMember()
{
    CInterpretor* in = m_interpretor;
    for (int i = 0; i < 2; ++i)
        if (in->IsArgDefault(i) || in->GetArg(i)->GetType() == CValue::Text)
            in->RaiseError(115);
    const int32_t mask = in->IsArgDefault(2) ? 126 : in->GetArgInt(2);
    // A mask without any bit from 2 to 64, such as 1 or 128, could find nothing and raises 109.
    if (!(mask & 126))
        in->RaiseError(109);
    L3DObject* found = nullptr;
    if (m_world && m_world->Engine() && m_camera)
        found = m_world->Engine()->FindObjectAt(m_camera.get(), in->GetArgInt(0), in->GetArgInt(1), uint8_t(mask));
    StoreEngineObjectResult(in, m_world, found);
}

namespace {

// The engine point of a Point3D argument, null for any other value.
L3DPoint* Point3DArg(CInterpretor* in, int i)
{
    CValue* arg = in->GetArg(i);
    return arg->IsObjectOfClass(CLASS_Point3D) ? static_cast<CIPoint3D*>(arg->GetObject())->Engine() : nullptr;
}

}  // namespace

void CICamera::FindPolygonAtMember()
{
    CInterpretor* in = m_interpretor;
    if (in->IsArgDefault(0) || in->IsArgDefault(1))
        in->RaiseError(21);
    // Stays null when the World, its engine or the camera is gone; the script then gets 0 like for
    // a miss.
    LPolygon* found = nullptr;
    if (m_world && m_world->Engine() && m_camera)
        found = m_world->Engine()->FindPolygonAt(m_camera.get(), in->GetArgInt(0), in->GetArgInt(1));
    // A polygon of the static geometry has no Object, and so no Polygon object.
    CIPolygon* polygon = CIPolygon::FromEnginePolygon(in, m_world, found);
    if (polygon)
        in->GetResult()->SetObject(polygon);
    else
        in->GetResult()->SetInt(0);
}

// Answers with the values of the OBJ_ constants for a Point3D or a located object, and 0 without
// an engine camera. A point is either visible or not; an engine object is tested by its bounding
// sphere, which can also be clipped. Any other argument raises 109.
void CICamera::GetVisibilityMember()
{
    CInterpretor* in = m_interpretor;
    CValue* arg = in->GetArg(0);
    CIBaseClassImpl* object = arg->GetType() == CValue::Object ? arg->GetObject() : nullptr;
    L3DPoint* point = Point3DArg(in, 0);
    if (!point && (!IsLocationSource(object) || !static_cast<CILocation*>(object)->EngineLocation()))
        in->RaiseError(109);
    if (!m_camera) {
        in->GetResult()->SetInt(0);
        return;
    }
    L3DPoint centre;
    const float* at = point ? point->worldPos : static_cast<CILocation*>(object)->EngineLocation()->position;
    // Null for a point and for a located object without an engine object; both are then judged by
    // their position alone.
    L3DObject* engine = point ? nullptr : static_cast<CILocation*>(object)->EngineObject();
    // A hidden object is invisible wherever it stands, so its sphere is not tested.
    if (engine && !engine->IsVisible()) {
        in->GetResult()->SetInt(3);
        return;
    }
    // The position goes into a local point, which Project then fills in for this camera. The
    // sphere below needs the camera-space centre from that step, so Project must come first.
    std::copy(at, at + 3, centre.worldPos);
    centre.Project(*m_camera);
    if (!engine) {
        in->GetResult()->SetInt(m_camera->IsPointVisible(centre) ? 1 : 3);
        return;
    }
    const float sphere[4] = {centre.cameraPos[0], centre.cameraPos[1], centre.cameraPos[2], engine->GetRadius()};
    switch (m_camera->ClassifySphere(sphere)) {
    case kSphereInside: in->GetResult()->SetInt(1); break;
    case kSphereCrossing: in->GetResult()->SetInt(2); break;
    case kSphereOutside: in->GetResult()->SetInt(3); break;
    default: in->GetResult()->SetInt(4); break;
    }
}

// Projects a Point3D, or three numbers x, y and z, and returns one screen coordinate cut to a
// whole number, so 100.7 gives 100. A missing number or another object raises 14.
void CICamera::ScreenPointMember(bool x)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    result->SetInt(0);
    if (!m_camera)
        return;
    L3DPoint point;
    if (const L3DPoint* given = Point3DArg(in, 0)) {
        // The coordinates are copied so that projecting does not change the script's own Point3D.
        std::copy(given->worldPos, given->worldPos + 3, point.worldPos);
    } else {
        for (int i = 0; i < 3; ++i) {
            CValue* v = in->GetArg(i);
            if (v->IsDefault() || v->GetType() == CValue::Object)
                in->RaiseError(14);
            point.worldPos[i] = float(v->GetDouble());
        }
    }
    point.Project(*m_camera);
    result->SetInt(int32_t(point.screenPos[x ? 0 : 1]));
}

// Members are handled in three stages: the located ones by the base class, then those that test
// for the engine camera themselves or do not need it, then those that use it without a test. A new
// member that uses c unchecked belongs in the last switch.
void CICamera::Execute(int memberId)
{
    if (ExecuteLocation(memberId))
        return;
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    L3DCamera* c = m_camera.get();
    switch (memberId) {
    case C_SetRender: {
        // The old target is let go whatever the argument is. An argument that is no object
        // therefore leaves the camera without a target, and an unsuitable object raises 10 with
        // the old one already detached.
        DetachTarget();
        if (in->GetArg(0)->GetType() == CValue::Object) {
            CISurface* target = RenderTargetArg(in, 0);
            if (!target || !m_world)
                in->RaiseError(10);
            SetRenderTarget(target);
        }
        return;
    }
    case C_ActivateRender: {
        const bool on = FlagArg(in, 0);
        if (m_world)
            m_world->SetActiveCamera(this);
        else
            SetActive(on);
        return;
    }
    case C_GetSpeed: result->SetDouble(GetSpeed()); return;
    case C_Render:
        // The drawing is left to the surface: this asks the target to refresh and does not call
        // RenderFrame itself.
        if (m_active && m_target)
            m_target->Refresh();
        return;
    case C_EnableFog: {
        const bool on = FlagArg(in, 0);
        if (c)
            c->EnableFog(on ? kFogLinear : kFogOff);
        NotifyChanged();
        return;
    }
    case C_ShowGrid: ShowOrHideGrid(true); return;
    case C_HideGrid: ShowOrHideGrid(false); return;
    case C_FindObjectAt: FindObjectAtMember(); return;
    case C_GetVisibility: GetVisibilityMember(); return;
    case C_GetScreenX: ScreenPointMember(true); return;
    case C_GetScreenY: ScreenPointMember(false); return;
    case C_FindPolygonAt:
        FindPolygonAtMember();
        return;
    default: break;
    }
    // Past this point c is never null; the members below return 0 when the engine camera is gone.
    if (!c) {
        result->SetInt(0);
        return;
    }
    float fogStart = 0, fogEnd = 1;
    // Both ends are read in advance because SetFogRange takes the pair, and a member that changes
    // one end must pass the other unchanged.
    c->GetFogRange(&fogStart, &fogEnd);
    switch (memberId) {
    case C_SetFocus: {
        const float focus = float(in->GetArgDouble(0));
        // Setting the same focus again causes no redraw.
        if (focus != c->GetFocus()) {
            c->SetFocus(focus);
            NotifyChanged();
        }
        break;
    }
    case C_GetFocus: result->SetDouble(c->GetFocus()); break;
    case C_GetNPolygons: result->SetInt(c->drawnPolygons); break;
    case C_SetBackgroundColor:
        // The colour belongs to the target's renderer and not to the camera, so it is lost when no
        // target is attached.
        if (!in->IsArgDefault(0))
            if (LRenderAPICLBK* renderer = GetRenderer())
                renderer->background = SwapRedBlue(uint32_t(in->GetArgInt(0))) & 0xFFFFFF;
        NotifyChanged();
        break;
    case C_IsFogEnabled: result->SetInt(c->fogMode != kFogOff); break;
    case C_GetFogColor:
        // The first component lands in bits 16 to 23 and the third in the lowest byte: 1, 2, 3
        // give 0x010203.
        result->SetInt(int32_t(c->fogColour[0]) << 16 | int32_t(c->fogColour[1]) << 8 | c->fogColour[2]);
        break;
    case C_SetFogColor:
        c->SetFogColor(SwapRedBlue(in->IsArgDefault(0) ? 0 : uint32_t(in->GetArgInt(0))) & 0xFFFFFF);
        c->SetPositionChanged(1);
        NotifyChanged();
        break;
    case C_SetFogMaxZPosition: case C_SetFogMinZPosition: {
        // The engine takes the fog range as fractions of farDistance while scripts give distances:
        // 500 with a farDistance of 1000 becomes 0.5, and the getters multiply it back to 500. An
        // omitted argument means the far distance itself, for either end.
        const float fraction = in->IsArgDefault(0) ? 1.0f : float(in->GetArgDouble(0) / c->farDistance);
        if (memberId == C_SetFogMaxZPosition)
            c->SetFogRange(fogStart, fraction);
        else
            c->SetFogRange(fraction, fogEnd);
        c->SetPositionChanged(1);
        NotifyChanged();
        break;
    }
    case C_GetFogMaxZPosition: result->SetDouble(double(c->farDistance) * fogEnd); break;
    case C_GetFogMinZPosition: result->SetDouble(double(c->farDistance) * fogStart); break;
    case C_GetMaxVisibleDistance: result->SetInt(c->farDistance); break;
    case C_SetMaxVisibleDistance:
        // Fractions of a given distance are cut off, and an omitted argument sets 65536.
        c->SetMaxVisibleDistance(in->IsArgDefault(0) ? 65536 : int32_t(in->GetArgDouble(0)));
        NotifyChanged();
        break;
    case C_GetMinVisibleDistance: result->SetInt(c->nearDistance); break;
    case C_SetMinVisibleDistance:
        c->SetMinVisibleDistance(in->IsArgDefault(0) ? 20 : int32_t(in->GetArgDouble(0)));
        NotifyChanged();
        break;
    case C_SetSpeakerRollOffFactor: case C_SetSpeakerDopplerFactor: case C_SetSpeakerDistanceFactor:
        SpeakerFactorMember(memberId);
        break;
    case C_GetSpeakerRollOffFactor:
        result->SetDouble(m_soundDevice ? m_soundDevice->GetRolloffFactor() : 0.0);
        break;
    case C_GetSpeakerDopplerFactor: case C_GetSpeakerDistanceFactor: {
        // These two factors read as 0 unless the device has 3D sound, whereas the roll-off factor
        // above is read from any device.
        SoundDevice* device = m_soundDevice && m_soundDevice->Uses3D() ? m_soundDevice : nullptr;
        if (!device)
            result->SetDouble(0.0);
        else
            result->SetDouble(memberId == C_GetSpeakerDopplerFactor ? device->GetDopplerFactor() : device->GetDistanceFactor());
        break;
    }
    default: break;
    }
}
