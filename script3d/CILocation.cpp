// The located-object base and the members every located class shares.
#include "script3d/CILocation.h"

#include "core/ClassRegistry.h"
#include "core/NameFolding.h"
#include "core/Interpretor.h"
#include "engine3d/L3DLight.h"
#include "engine3d/L3DLocation.h"
#include "engine3d/L3DBlob.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DSound.h"
#include "engine3d/LPolygon.h"
#include "engine3d/L3DZone.h"
#include "script3d/CIBlob.h"
#include "script3d/CICamera.h"
#include "script3d/CILight.h"
#include "script3d/CIObject.h"
#include "script3d/CIPolygon.h"
#include "script3d/CIPosition.h"
#include "script3d/CISpeaker.h"
#include "script3d/GravityStep.h"
#include "script3d/CIWorld.h"
#include "script3d/Clock3D.h"
#include "script3d/TargetMovements.h"
#include "script3d/CIZone.h"
#include "script3d/TimedMovement.h"
#include "script3d/WalkMovement.h"
#include "system/CIVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

namespace {

// Implements what the located script classes share: ExecuteLocation takes a member id, the
// argument readers turn an object or plain numbers into a temporary L3DLocation, and the result is
// applied at once or handed to a movement that spreads it over time. An object has at most one
// movement controller, m_movement, which MovementOf reuses or replaces. Engine objects met on the
// way, such as children, parents and collision partners, get their script objects through
// WrapEngineObject. Immediate changes to place or angles end in NotifyChanged.
constexpr float kKeep = -99999.0f;
// Angles are in radians; this is the amount of a turn or roll called without a number.
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kFullTurn = float(2 * std::numbers::pi);

// The end angles of a timed turn from the location's angles: each difference taken in
// [0, 2pi) forward, else in [-pi, pi], the shorter way.
void TurnEnds(const L3DLocation& l, float end[3], bool forward)
{
    // The differences are taken from the present angles, so the location must not have been turned
    // yet.
    const float from[3] = {l.GetXAngle(), l.GetYAngle(), l.GetZAngle()};
    for (int i = 0; i < 3; ++i) {
        float d = end[i] - from[i];
        if (forward) {
            // fmod keeps the sign of its first operand, so a negative rest is lifted by one turn:
            // -pi/2 becomes 3pi/2.
            d = std::fmod(d, kFullTurn);
            if (d < 0)
                d += kFullTurn;
        } else {
            // remainder rounds to the nearest whole turn, so 3pi/2 becomes -pi/2.
            d = std::remainder(d, kFullTurn);
        }
        // The end is written relative to the start and may lie beyond a full turn; wrapping it
        // would lose the chosen direction.
        end[i] = from[i] + d;
    }
}

// Number of WholesaleRemoval objects alive. A count instead of a flag lets such scopes nest.
int g_wholesale = 0;

bool IsNumber(const CValue* v)
{
    return !v->IsDefault() && (v->GetType() == CValue::Int || v->GetType() == CValue::Double);
}

// Left-out arguments and values that are neither Int nor Double both give the omitted value.
float NumberOr(CInterpretor* in, int i, float omitted)
{
    CValue* v = in->GetArg(i);
    return IsNumber(v) ? float(v->GetDouble()) : omitted;
}

}  // namespace

// These rows are copied into the table of each class built by MakeLocatedTable or MakeLightTable,
// so a shared member has the same id in them. ExecuteLocation claims the ids from 1 to
// kLocationMemberCount.
const MemberRecord LocationMemberRecords[kLocationMemberCount] = {
    {LM_SetPosition, "SetPosition", 0, 0}, {LM_GetPosition, "GetPosition", 0, 0},
    {LM_SetAngle, "SetAngle", 0, 0}, {LM_Set, "Set", 0, 0}, {LM_AddAngle, "AddAngle", 0, 0},
    {LM_Move, "Move", 0, 0}, {LM_GetX, "GetX", 0, 0}, {LM_GetY, "GetY", 0, 0}, {LM_GetZ, "GetZ", 0, 0},
    {LM_GetXAngle, "GetXAngle", 0, 0}, {LM_GetYAngle, "GetYAngle", 0, 0},
    {LM_GetZAngle, "GetZAngle", 0, 0}, {LM_TurnUp, "TurnUp", 0, 0}, {LM_TurnDown, "TurnDown", 0, 0},
    {LM_TurnRight, "TurnRight", 0, 0}, {LM_TurnLeft, "TurnLeft", 0, 0},
    {LM_TurnBack, "TurnBack", 0, 0}, {LM_MoveRight, "MoveRight", 0, 0},
    {LM_MoveLeft, "MoveLeft", 0, 0}, {LM_MoveUp, "MoveUp", 0, 0}, {LM_MoveDown, "MoveDown", 0, 0},
    {LM_MoveBack, "MoveBack", 0, 0}, {LM_Follow, "Follow", 0, 0}, {LM_LookAt, "LookAt", 0, 0},
    {LM_RollRight, "RollRight", 0, 0}, {LM_RollLeft, "RollLeft", 0, 0}, {LM_Stop, "Stop", 0, 0},
    {LM_Pause, "Pause", 0, 0}, {LM_Resume, "Resume", 0, 0}, {LM_MoveAround, "MoveAround", 0, 0},
    {LM_TurnTo, "TurnTo", 0, 0}, {LM_SubAngle, "SubAngle", 0, 0},
    {LM_AddPosition, "AddPosition", 0, 0}, {LM_SubPosition, "SubPosition", 0, 0},
    {LM_Walk, "Walk", 0, 0}, {LM_SetGravity, "SetGravity", 0, 0},
    {LM_SetCollision, "SetCollision", 0, 0}, {LM_SetCollisionType, "SetCollisionType", 0, 0},
    {LM_FindChild, "FindChild", 0, 0}, {LM_SetParent, "SetParent", 0, 0},
    {LM_GetParent, "GetParent", 0, 0}, {LM_GetChild, "GetChild", 0, 0}, {LM_Show, "Show", 0, 0},
    {LM_Hide, "Hide", 0, 0}, {LM_IsVisible, "IsVisible", 0, 0},
    {LM_GetNChildren, "GetNChildren", 0, 0}, {LM_GetName, "GetName", 0, 0},
    {LM_SetName, "SetName", 0, 0}, {LM_Recalc, "Recalc", 0, 0},
    {LM_OnStopMovement, "OnStopMovement", 0, 0}, {LM_GetDistance, "GetDistance", 0, 0},
    {LM_SetRelativeAngle, "SetRelativeAngle", 0, 0}, {LM_SetPrivateData, "SetPrivateData", 0, 0},
    {LM_GetPrivateData, "GetPrivateData", 0, 0}, {LM_GetLookAtAngleX, "GetLookAtAngleX", 0, 0},
    {LM_GetLookAtAngleY, "GetLookAtAngleY", 0, 0}, {LM_GetLookAtAngleZ, "GetLookAtAngleZ", 0, 0},
    {LM_GetDirectionVector, "GetDirectionVector", 0, 0},
    {LM_InvertDirectionVector, "InvertDirectionVector", 0, 0}, {LM_SetHotSpot, "SetHotSpot", 0, 0},
    {LM_GetHotSpotX, "GetHotSpotX", 0, 0}, {LM_GetHotSpotY, "GetHotSpotY", 0, 0},
    {LM_GetHotSpotZ, "GetHotSpotZ", 0, 0}, {LM_SetCollisionRadius, "SetCollisionRadius", 0, 0},
    {LM_GetCollisionRadius, "GetCollisionRadius", 0, 0},
};

// Row 0 is the class, then come the shared members, the three collision constants and the zero
// terminator at kLocationMemberCount + 4. The caller picks firstConstant, because the constants
// must not meet the ids of the class's own members.
LocatedTable MakeLocatedTable(uint32_t classId, const char* name, uint32_t firstConstant)
{
    LocatedTable table{};
    table[0] = {classId, name, 0, 0};
    for (int i = 0; i < kLocationMemberCount; ++i)
        table[size_t(i + 1)] = LocationMemberRecords[i];
    const char* const names[3] = {"COLLISION_TYPE_NONE", "COLLISION_TYPE_STOP", "COLLISION_TYPE_SLIDE"};
    for (uint32_t k = 0; k < 3; ++k)
        table[size_t(kLocationMemberCount + 1 + k)] = {firstConstant + k, names[k], 0, MemberIsConstant};
    table[kLocationMemberCount + 4] = {0, nullptr, 0, 0};
    return table;
}

// Indexed in the order of the names in MakeLocatedTable; the Light class takes these three as the
// start of its own list.
const ConstantGetter CollisionTypeConstants[3] = {
    [](CInterpretor* in) { in->GetResult()->SetInt(COLLISION_TYPE_NONE); },
    [](CInterpretor* in) { in->GetResult()->SetInt(COLLISION_TYPE_STOP); },
    [](CInterpretor* in) { in->GetResult()->SetInt(COLLISION_TYPE_SLIDE); },
};

// While an object of this type lives, the engine deleting its objects does not destroy their
// script objects through OnEngineDelete.
WholesaleRemoval::WholesaleRemoval() { ++g_wholesale; }
WholesaleRemoval::~WholesaleRemoval() { --g_wholesale; }

bool EngineDeletesDestroy(CInterpretor* interpretor) { return g_wholesale == 0 && !interpretor->IsShuttingDown(); }

// A yes here is what allows the static_cast to CILocation in the callers, so a class id added to
// the list must belong to a class derived from CILocation. Null is no source.
bool IsLocationSource(const CIBaseClassImpl* object)
{
    switch (object ? object->GetClassId() : 0) {
    case CLASS_Camera: case CLASS_Object: case CLASS_Light: case CLASS_Position: case CLASS_Speaker: case CLASS_Blob:
        return true;
    default:
        return false;
    }
}

// Null means that the argument is no object at all; an object of an unsuitable class, or a null
// one, raises 47. Callers that use the result directly must check the argument type first, as
// TargetArg does.
CILocation* LocationArg(CInterpretor* interpretor, int i)
{
    CValue* value = interpretor->GetArg(i);
    if (value->GetType() != CValue::Object)
        return nullptr;
    CIBaseClassImpl* object = value->GetObject();
    if (!IsLocationSource(object))
        interpretor->RaiseError(47);
    return static_cast<CILocation*>(object);
}

// The engine type tag decides both the script class and the downcast. Null comes back for a null
// object and for types without a script class, so callers have to test the result.
CIBaseClassImpl* WrapEngineObject(CInterpretor* interpretor, CIWorld* world, L3DObject* object)
{
    if (!object)
        return nullptr;
    switch (object->type) {
    case kTypePlain: case kTypeAnimated: case kTypeClone: case kTypeAnimatedClone: case kTypePlaceholder:
        return CIObject::FromEngineObject(interpretor, world, object);
    case kTypeLight: case 0x1004:
        return CILight::WrapEngineLight(interpretor, world, static_cast<L3DLight*>(object));
    case kTypeZone: return CIZone::GetZoneObject(interpretor, world, static_cast<L3DZone*>(object));
    case kTypeBlob: return CIBlob::WrapEngineBlob(interpretor, world, static_cast<L3DBlob*>(object));
    case kTypeSound: return CISpeaker::WrapEngineSound(interpretor, world, static_cast<L3DSound*>(object));
    case kTypeCamera: return CICamera::WrapEngineCamera(interpretor, world, static_cast<L3DCamera*>(object));
    default: return nullptr;
    }
}

// Scripts receive 0, not an empty object, when there is nothing to return.
void StoreEngineObjectResult(CInterpretor* interpretor, CIWorld* world, L3DObject* object)
{
    CIBaseClassImpl* script = WrapEngineObject(interpretor, world, object);
    if (script)
        interpretor->GetResult()->SetObject(script);
    else
        interpretor->GetResult()->SetInt(0);
}

namespace {

// The object form of the readers: -1 when the argument is no object; otherwise the next
// index, or 0 for an object that is no location source, with take applied to its location.
template <class Take>
int ReadObjectArg(CInterpretor* interpretor, int index, Take&& take)
{
    // The three answers stay distinct because a next index is at least 1: -1 sends the caller on
    // to the number form, 0 is left for the caller to report.
    CValue* value = interpretor->GetArg(index);
    if (value->GetType() != CValue::Object)
        return -1;
    CIBaseClassImpl* object = value->GetObject();
    if (!IsLocationSource(object))
        return 0;
    // A source without an engine location still counts as read; the caller's location then stays
    // as it was.
    if (L3DLocation* source = static_cast<CILocation*>(object)->EngineLocation())
        take(*source);
    return index + 1;
}

}  // namespace

// A factor that is left out or no number becomes 1, so that multiplying by it changes nothing.
float ScaleFactorArg(CInterpretor* interpretor, int i)
{
    const CValue* v = interpretor->GetArg(i);
    const bool number = !v->IsDefault() && (v->GetType() == CValue::Int || v->GetType() == CValue::Double);
    return number ? float(interpretor->GetArgDouble(i)) : 1.0f;
}

// Returns the index after what it used: one further for an object, three further for numbers, 0
// for an unsuitable object.
int ReadPositionArgs(CInterpretor* interpretor, L3DLocation& location, int index)
{
    const int read = ReadObjectArg(interpretor, index, [&](const L3DLocation& l) { location.SetPositionFrom(l); });
    if (read >= 0)
        return read;
    // Omitted coordinates are passed on as the marker kKeep. AbsoluteOrRelative and TurnTo set
    // their temporary location to 0, 0, 0 beforehand so that it starts from known values.
    location.SetPosition(NumberOr(interpretor, index, kKeep), NumberOr(interpretor, index + 1, kKeep),
                         NumberOr(interpretor, index + 2, kKeep));
    return index + 3;
}

int ReadAngleArgs(CInterpretor* interpretor, L3DLocation& location, int index)
{
    const int read = ReadObjectArg(interpretor, index, [&](const L3DLocation& l) { location.SetAnglesFrom(l, 0); });
    if (read >= 0)
        return read;
    // Each angle is set on its own, so an omitted one leaves that angle of the location alone.
    if (IsNumber(interpretor->GetArg(index)))
        location.SetXAngle(float(interpretor->GetArgDouble(index)), 0);
    if (IsNumber(interpretor->GetArg(index + 1)))
        location.SetYAngle(float(interpretor->GetArgDouble(index + 1)), 0);
    if (IsNumber(interpretor->GetArg(index + 2)))
        location.SetZAngle(float(interpretor->GetArgDouble(index + 2)), 0);
    return index + 3;
}

// An object supplies position and angles together and uses one argument. The number form takes six
// places, position first: with index 0 the angles are read from arguments 3 to 5.
int ReadLocationArgs(CInterpretor* interpretor, L3DLocation& location, int index)
{
    const int read = ReadObjectArg(interpretor, index, [&](const L3DLocation& l) { location.SetFrom(l); });
    if (read >= 0)
        return read;
    ReadPositionArgs(interpretor, location, index);
    ReadAngleArgs(interpretor, location, index + 3);
    return index + 6;
}

// Searches the direct children first and goes deeper only when none fits. The name needs to match
// just the start of a child's name, compared through FoldNameChar: Wheel finds Wheel_02. An empty
// name therefore matches the first child.
L3DObject* FindChildByName(L3DObject* object, const char* name)
{
    if (!object || !object->children)
        return nullptr;
    const size_t n = std::strlen(name);
    L3DObject* found = nullptr;
    object->ForEachChild([&](L3DObject* child) {
        // ForEachChild is not stopped by a hit, so this test keeps the first match from being
        // overwritten by a later one.
        if (found)
            return;
        const char* childName = child->StoredName() ? child->StoredName() : "";
        size_t k = 0;
        // Stopping at the end of the child's name keeps the comparison inside its string; a child
        // name shorter than the wanted one leaves k below n and does not match.
        while (k < n && childName[k] && FoldNameChar(childName[k]) == FoldNameChar(name[k]))
            ++k;
        if (k == n)
            found = child;
    });
    // Each child's whole subtree is searched before the next child's, so a deep match under the
    // first child wins over a shallower one under the second.
    if (!found)
        object->ForEachChild([&](L3DObject* child) {
            if (!found)
                found = FindChildByName(child, name);
        });
    return found;
}

namespace {

// The engine met something: OnCollide and OnCollisions of the World (the hook's user value)
// hear of it, and the collision types decide the answer (0 pass, 2 stop, 4 slide). A child
// part met first gets its script object here. A partner without script object counts as NONE.
int OnEngineCollision(int kind, L3DObject* object, L3DObject* other, LPolygon* polygon, const float relative[4],
                      const float*, uintptr_t user)
{
    auto* world = reinterpret_cast<CIWorld*>(user);
    // Without a World there is nobody to tell and no script object to ask: kind 0 passes and the
    // other kinds slide.
    if (!world)
        return kind == 0 ? 0 : 4;
    CInterpretor* in = world->GetInterpretor();
    CIBaseClassImpl* first = WrapEngineObject(in, world, object);
    CIBaseClassImpl* partner = other ? WrapEngineObject(in, world, other) : nullptr;
    // The event values start as the integer 0 and become objects only where there is one, so a
    // handler sees 0 for a missing partner, polygon or vector.
    if (world->OnCollideHandler()) {
        CValue vWorld(in), vFirst(in, 0), vSecond(in, 0), vPolygon(in, 0), vVector(in, 0);
        CValue vFlags(in, int32_t(polygon ? polygon->axisFlags : 0));
        vWorld.SetObject(world);
        if (first)
            vFirst.SetObject(first);
        if (partner)
            vSecond.SetObject(partner);
        if (CIPolygon* script = CIPolygon::FromContactPolygon(in, world, polygon))
            vPolygon.SetObject(script);
        if (relative)
            if (CIVector* vector = CIVector::CreateFromEngineVector(in, relative))
                vVector.SetObject(vector);
        in->PostEvent(world->OnCollideHandler(), &vWorld, &vFirst, &vSecond, &vPolygon, &vVector, &vFlags);
    }
    // Pairs are recorded only while a handler for them is set; the partner may be null.
    if (world->OnCollisionsHandler() && first)
        world->AddCollisionPair(first, partner);
    // Collision types are consulted for kind 0 alone; contacts of other kinds slide whatever the
    // type.
    if (kind != 0)
        return 4;
    // WrapEngineObject can also return classes that are no location source, such as a zone. Those
    // have no collision type to ask and let the object pass.
    const auto* self = first && IsLocationSource(first) ? static_cast<CILocation*>(first) : nullptr;
    const auto* otherLocated = partner && IsLocationSource(partner) ? static_cast<CILocation*>(partner) : nullptr;
    if (!self || self->CollisionType() == COLLISION_TYPE_NONE || !otherLocated ||
        otherLocated->CollisionType() == COLLISION_TYPE_NONE)
        return 0;
    // Once both sides take part, the type of the first object alone decides: SLIDE meeting a STOP
    // partner still answers 4.
    return self->CollisionType() == COLLISION_TYPE_STOP ? 2 : 4;
}

// After the engine's answer: a ground polygon (collision-axis bit 2) lands a falling object.
void OnEngineCollisionDone(int, int kind, L3DObject* object, LPolygon* polygon, uintptr_t user)
{
    auto* world = reinterpret_cast<CIWorld*>(user);
    if (kind != 2 || !polygon || !(polygon->axisFlags & 2) || !world)
        return;
    // dynamic_cast covers a null result as well as a script class without the located base.
    // Landing matters only to an object that SetGravity gave a step.
    auto* self = dynamic_cast<CILocation*>(WrapEngineObject(world->GetInterpretor(), world, object));
    if (GravityStep* gravity = self ? self->Gravity() : nullptr)
        gravity->Land();
}

}  // namespace

// Both hooks and the engine's own collision switch are changed together, so no hook stays behind
// when collisions go off. Objects without an engine object are left alone.
void CILocation::EnableCollisionHooks(bool on)
{
    if (!m_object)
        return;
    // Every child part carries the World, so that its contacts raise events too.
    const auto world = reinterpret_cast<uintptr_t>(m_world);
    m_object->SetFrameHook(nullptr, 0);
    // The World travels as the hook's user value and is cast back in OnEngineCollision, so m_world
    // must be set before the hooks are.
    m_object->SetCollisionHook(on ? OnEngineCollision : nullptr, 1, world);
    m_object->SetCollisionDoneHook(on ? OnEngineCollisionDone : nullptr, 1, world);
    m_object->SetCollision(on);
}

// The object starts without an engine part. Until AttachEngineObject supplies one, ExecuteLocation
// answers 0 for nearly all shared members.
CILocation::CILocation(CInterpretor* interpretor, int classId)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(classId), true), m_privateData(interpretor)
{
}

// For a light both pointers are the same engine object. OnConstructed comes last, so it runs with
// the links in place.
void CILocation::AttachEngineObject(L3DLocation* location, L3DObject* object, bool createdHere)
{
    m_location = location;
    m_object = object;
    m_createdHere = createdHere;
    OnConstructed();
}

CILocation::~CILocation() = default;

void CILocation::Destroy(int flag)
{
    // Gravity, the movement and the references held by other controllers go before the base
    // Destroy, while this object is still complete.
    m_gravity.reset();
    delete m_movement;
    m_interpretor->RemoveMovementsOf(this);
    // Controllers of other objects may follow, look at or circle this one; they must not keep a
    // pointer to it.
    LocatedMovement::DropTargetsOf(this);
    m_privateData.ReleaseToZero();
    CIBaseClassImpl::Destroy(flag);
}

int CILocation::OnObjectDying(CIBaseClassImpl* dying)
{
    // A controller whose target goes goes too, without an event.
    if (m_movement && m_movement->IsTarget(dying))
        delete m_movement;
    // 0 means this object does not go with the dying one; a derived class such as CILight answers
    // 1 for its World.
    return 0;
}

void CILocation::OnEngineDelete()
{
    // Decided first, because m_object is part of the links dropped on the next line.
    const bool destroy = EngineDeletesDestroy(m_interpretor) && m_object;
    DropEngineLinks();
    // With the links gone, Destroy finds no engine object and does not try to remove it a second
    // time. This stays the last statement, since the object may not outlive it.
    if (destroy)
        m_interpretor->DestroyObject(this);
}

// The deletes of m_movement in these methods leave it to this call to clear the pointer. The
// comparison protects a newer controller when an older one reports late.
void CILocation::MovementGone(LocatedMovement* movement)
{
    if (m_movement == movement)
        m_movement = nullptr;
}

// Without a handler nothing is posted; otherwise the event carries this object as its one value.
void CILocation::PostStopMovement()
{
    if (!m_onStopMovement)
        return;
    CValue self(m_interpretor);
    self.SetObject(this);
    m_interpretor->PostEventMerged(m_onStopMovement, this, &self);
}

template <class M>
M* CILocation::MovementOf()
{
    // A controller of the wanted kind is kept and given new settings, so a timed SetPosition
    // followed by a timed SetAngle shares one TimedMovement. The kind test is also what makes the
    // static_cast valid.
    if (m_movement && m_movement->Kind() == M::kKind)
        return static_cast<M*>(m_movement);
    // Another kind is replaced, which ends its movement: LookAt after Follow stops the following.
    delete m_movement;
    auto* movement = new (std::nothrow) M(m_interpretor, this);
    if (!movement)
        m_interpretor->RaiseError(15);
    m_movement = movement;
    return movement;
}

// Script durations are in seconds and movements count whole milliseconds: 1.5 gives 1500, and
// anything under a millisecond gives 0. Negative durations raise 14.
uint32_t CILocation::DurationArg(int i)
{
    const double seconds = m_interpretor->GetArgDouble(i);
    if (seconds < 0)
        m_interpretor->RaiseError(14);
    return uint32_t(seconds * 1000.0);
}

// SetPosition, AddPosition, SubPosition, SetAngle, SetRelativeAngle, AddAngle, SubAngle, Set.
void CILocation::AbsoluteOrRelative(int memberId)
{
    CInterpretor* in = m_interpretor;
    const int count = in->GetArgCount();
    const bool objectFirst = in->GetArg(0)->GetType() == CValue::Object;
    const bool position = memberId == LM_SetPosition || memberId == LM_AddPosition || memberId == LM_SubPosition;
    const bool both = memberId == LM_Set;
    const int numbers = both ? 6 : 3;
    // A duration is recognised by one argument too many: SetPosition with four numbers, Set with
    // seven, or an object followed by one value.
    const bool timed = (objectFirst && count == 2) || (!objectFirst && count == numbers + 1);
    if (position && !objectFirst && !timed) {
        // The common immediate form, three numbers (omitted ones 0), without a temporary
        // location.
        L3DLocation& own = *m_location;
        float p[3];
        for (int i = 0; i < 3; ++i) {
            const float t = NumberOr(in, i, 0.0f);
            p[i] = memberId == LM_SetPosition ? t : memberId == LM_AddPosition ? own.position[i] + t : own.position[i] - t;
        }
        // All three sums are finished before the position is set. An omitted number counts as 0,
        // so SetPosition with only 5 goes to (5, 0, 0), while AddPosition with only 5 leaves y and
        // z alone.
        own.SetPosition(p[0], p[1], p[2]);
        NotifyChanged();
        return;
    }
    L3DLocation temporary;
    temporary.SetPosition(0, 0, 0);
    const int read = both ? ReadLocationArgs(in, temporary, 0)
                          : position ? ReadPositionArgs(in, temporary, 0) : ReadAngleArgs(in, temporary, 0);
    if (!read)
        in->RaiseError(47);
    L3DLocation& own = *m_location;
    // The ends start from the present values, so the part a member does not touch stays where it
    // is.
    float endPosition[3] = {own.position[0], own.position[1], own.position[2]};
    float endAngles[3] = {own.GetXAngle(), own.GetYAngle(), own.GetZAngle()};
    const float t[3] = {temporary.position[0], temporary.position[1], temporary.position[2]};
    const float a[3] = {temporary.GetXAngle(), temporary.GetYAngle(), temporary.GetZAngle()};
    // SetPosition fills the end angles as well, but they are not used for the position members.
    // The default branch is SubAngle, the one id not named above it.
    for (int i = 0; i < 3; ++i)
        switch (memberId) {
        case LM_SetPosition: case LM_Set: endPosition[i] = t[i]; endAngles[i] = a[i]; break;
        case LM_AddPosition: endPosition[i] += t[i]; break;
        case LM_SubPosition: endPosition[i] -= t[i]; break;
        case LM_SetAngle: endAngles[i] = a[i]; break;
        case LM_AddAngle: case LM_SetRelativeAngle: endAngles[i] += a[i]; break;
        default: endAngles[i] -= a[i]; break;
        }
    if (timed) {
        // The duration is the last argument in both forms, so its index follows from the count.
        const uint32_t ms = DurationArg(count - 1);
        TimedMovement* movement = MovementOf<TimedMovement>();
        if (position || both)
            movement->StartTranslation(endPosition, ms);
        // AddAngle by 3pi/2 turns back by pi/2 over the duration, whereas SetRelativeAngle skips
        // TurnEnds and makes the full 3pi/2 turn.
        if (!position) {
            // SetAngle turns forward, the long way if need be; the relative forms the short way.
            if (memberId != LM_SetRelativeAngle)
                TurnEnds(own, endAngles, memberId == LM_SetAngle || both);
            movement->StartRotation(endAngles, ms);
        }
        return;
    }
    if (position || both)
        own.SetPosition(endPosition[0], endPosition[1], endPosition[2]);
    if (!position)
        own.SetAngles(endAngles[0], endAngles[1], endAngles[2], 0);
    NotifyChanged();
}

// Move, MoveBack, MoveRight, MoveLeft, MoveUp, MoveDown and the turns: the engine's own move
// or turn, at once or spread over the duration.
void CILocation::StepOrTurn(int memberId)
{
    CInterpretor* in = m_interpretor;
    struct Step {
        int memberId;
        TimedMovement::Operation operation;
        float sign;
    };
    // MoveBack is the forward step with a negative sign; the other directions each have their own
    // engine operation.
    static const Step kSteps[] = {
        {LM_Move, &L3DLocation::MoveForward, 1},   {LM_MoveBack, &L3DLocation::MoveForward, -1},
        {LM_MoveRight, &L3DLocation::MoveRight, 1}, {LM_MoveLeft, &L3DLocation::MoveLeft, 1},
        {LM_MoveUp, &L3DLocation::MoveUp, 1},       {LM_MoveDown, &L3DLocation::MoveDown, 1},
        {LM_TurnUp, &L3DLocation::TurnUp, 1},       {LM_TurnDown, &L3DLocation::TurnDown, 1},
        {LM_TurnRight, &L3DLocation::TurnRight, 1}, {LM_TurnLeft, &L3DLocation::TurnLeft, 1},
        {LM_RollRight, &L3DLocation::RollRight, 1}, {LM_RollLeft, &L3DLocation::RollLeft, 1},
    };
    // The search result is used without an end check, so each id that ExecuteLocation sends here
    // needs a row in kSteps.
    const Step& step = *std::find_if(std::begin(kSteps), std::end(kSteps),
                                     [&](const Step& s) { return s.memberId == memberId; });
    const bool turn = memberId == LM_TurnUp || memberId == LM_TurnDown || memberId == LM_TurnRight ||
                      memberId == LM_TurnLeft || memberId == LM_RollRight || memberId == LM_RollLeft;
    const int count = in->GetArgCount();
    const float amount = step.sign * (turn ? NumberOr(in, 0, kQuarterTurn) : float(in->GetArgDouble(0)));
    // A turn without arguments is immediate and uses the quarter turn; a move is immediate with
    // exactly one argument. A second argument is the duration.
    if ((turn && count <= 1) || (!turn && count == 1)) {
        (m_location->*step.operation)(amount);
        NotifyChanged();
        return;
    }
    const uint32_t ms = DurationArg(1);
    TimedMovement* movement = MovementOf<TimedMovement>();
    turn ? movement->StartTurn(step.operation, amount, ms) : movement->StartStep(step.operation, amount, ms);
    // From the third argument on, an Object names the keyframe sequence to play while it moves.
    if (count > 2 && GetClassId() == CLASS_Object) {
        auto* object = static_cast<CIObject*>(this);
        if (object->PlayAnimation(2, 0) != 0)
            MovementOf<TimedMovement>()->SetAnimatedObject(object);
    }
}

void CILocation::GetDistanceMember()
{
    CInterpretor* in = m_interpretor;
    float point[3];
    // One argument must be a located object, three must be numbers with none left out (115
    // otherwise), and any other count raises 21.
    if (in->GetArgCount() == 1) {
        if (in->GetArg(0)->GetType() != CValue::Object)
            in->RaiseError(115);
        CILocation* other = LocationArg(in, 0);
        // A target without an engine location has no place to measure to and gives 0.
        if (!other->EngineLocation()) {
            in->GetResult()->SetDouble(0);
            return;
        }
        for (int i = 0; i < 3; ++i)
            point[i] = other->EngineLocation()->position[i];
    } else if (in->GetArgCount() == 3) {
        for (int i = 0; i < 3; ++i) {
            if (in->IsArgDefault(i))
                in->RaiseError(115);
            point[i] = float(in->GetArgDouble(i));
        }
    } else {
        in->RaiseError(21);
    }
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        // The differences are taken in double to limit rounding; differences of 3, 4 and 0 give 5.
        const double d = double(point[i]) - m_location->position[i];
        sum += d * d;
    }
    in->GetResult()->SetDouble(std::sqrt(sum));
}

void CILocation::SetCollisionMember()
{
    CInterpretor* in = m_interpretor;
    const int32_t on = in->GetArgInt(0);
    if (on != 0 && on != 1)
        in->RaiseError(14);
    // Without an engine object the call ends here, before the type is checked or stored.
    if (!m_object)
        return;
    // The type is stored when switching off as well, so SetCollision with a lone 0 also resets it
    // to STOP.
    const int32_t type = in->IsArgDefault(1) ? COLLISION_TYPE_STOP : in->GetArgInt(1);
    if (type < 0 || type > 2)
        in->RaiseError(14);
    m_collisionType = type;
    EnableCollisionHooks(on != 0);
}

// The index counts from 0 in ForEachChild order and defaults to 0. A negative index, one past the
// end or a child without a script class raises 14, whereas FindChild answers 0 for no match.
void CILocation::GetChildMember()
{
    CInterpretor* in = m_interpretor;
    const int32_t index = in->IsArgDefault(0) ? 0 : in->GetArgInt(0);
    L3DObject* child = nullptr;
    if (m_object && m_object->children && index >= 0) {
        int32_t i = 0;
        m_object->ForEachChild([&](L3DObject* c) {
            if (i++ == index)
                child = c;
        });
    }
    CIBaseClassImpl* script = child ? WrapEngineObject(in, m_world, child) : nullptr;
    if (!script)
        in->RaiseError(14);
    in->GetResult()->SetObject(script);
}

bool CILocation::ExecuteLocation(int memberId)
{
    // False tells the derived Execute that the id is its own to handle; true means it is dealt
    // with, even when nothing was done.
    if (memberId < 1 || memberId > kLocationMemberCount)
        return false;
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    // Handled before the engine check, so a script can set the handler on an object that has no
    // engine part.
    if (memberId == LM_OnStopMovement) {
        m_onStopMovement = in->ParseHandlerAssignment();
        return true;
    }
    if (!m_location) {
        // Members that need the engine part do nothing without it; getters answer 0.
        result->SetInt(0);
        return true;
    }
    L3DLocation& l = *m_location;
    switch (memberId) {
    case LM_SetPosition: case LM_AddPosition: case LM_SubPosition: case LM_SetAngle: case LM_SetRelativeAngle:
    case LM_AddAngle: case LM_SubAngle: case LM_Set:
        AbsoluteOrRelative(memberId);
        break;
    case LM_Move: case LM_MoveBack: case LM_MoveRight: case LM_MoveLeft: case LM_MoveUp: case LM_MoveDown:
    case LM_TurnUp: case LM_TurnDown: case LM_TurnRight: case LM_TurnLeft: case LM_RollRight: case LM_RollLeft:
        StepOrTurn(memberId);
        break;
    // A half turn, always at once; this member takes no duration.
    case LM_TurnBack:
        l.TurnLeft(float(std::numbers::pi));
        NotifyChanged();
        break;
    case LM_GetX: result->SetDouble(l.position[0]); break;
    case LM_GetY: result->SetDouble(l.position[1]); break;
    case LM_GetZ: result->SetDouble(l.position[2]); break;
    case LM_GetXAngle: result->SetDouble(l.GetXAngle()); break;
    case LM_GetYAngle: result->SetDouble(l.GetYAngle()); break;
    case LM_GetZAngle: result->SetDouble(l.GetZAngle()); break;
    case LM_Stop:
        if (m_movement)
            m_movement->Stop();
        break;
    case LM_Pause:
        if (m_movement)
            m_movement->Pause();
        break;
    case LM_Resume:
        if (m_movement)
            m_movement->Resume();
        break;
    case LM_TurnTo: {
        const bool objectForm = in->GetArg(0)->GetType() == CValue::Object;
        // The duration follows the target: index 1 after an object, index 3 after three
        // coordinates.
        const int durationAt = objectForm ? 1 : 3;
        const uint32_t ms = in->GetArgCount() > durationAt ? DurationArg(durationAt) : 0;
        L3DLocation target;
        target.SetPosition(0, 0, 0);
        if (objectForm) {
            if (CILocation* other = LocationArg(in, 0); other->EngineLocation())
                target.SetPositionFrom(*other->EngineLocation());
        } else {
            ReadPositionArgs(in, target, 0);
        }
        // A copy is aimed at the target to learn the end angles while the real location stays put;
        // the movement then turns it there. The turn runs forward, so an angle slightly behind the
        // present one takes almost a full turn.
        if (ms > 0) {
            L3DLocation copy(l);
            copy.LookAt(&target, 0, 0xE);
            float angles[3] = {copy.GetXAngle(), copy.GetYAngle(), copy.GetZAngle()};
            TurnEnds(l, angles, true);
            MovementOf<TimedMovement>()->StartRotation(angles, ms);
        } else {
            l.LookAt(&target, 0, 0xE);
            NotifyChanged();
        }
        break;
    }
    case LM_SetCollision: SetCollisionMember(); break;
    case LM_Follow: FollowMember(); break;
    case LM_LookAt: LookAtMember(); break;
    case LM_MoveAround: MoveAroundMember(); break;
    case LM_Walk: WalkMember(); break;
    case LM_SetGravity: SetGravityMember(); break;
    case LM_GetPosition: GetPositionMember(); break;
    // Changes only the answer given by OnEngineCollision. The hooks stay as they are, and
    // SetCollision is what switches them on.
    case LM_SetCollisionType: {
        const int32_t type = in->IsArgDefault(0) ? COLLISION_TYPE_STOP : in->GetArgInt(0);
        if (type < 0 || type > 2)
            in->RaiseError(14);
        m_collisionType = type;
        break;
    }
    case LM_GetDistance: GetDistanceMember(); break;
    case LM_SetPrivateData: m_privateData.Assign(*in->GetArg(0)); break;
    case LM_GetPrivateData: result->Assign(m_privateData); break;
    // The three ids must be consecutive, since the distance from the X id picks the angle. A
    // target without an engine location gives 0.
    case LM_GetLookAtAngleX: case LM_GetLookAtAngleY: case LM_GetLookAtAngleZ: {
        if (in->GetArg(0)->GetType() != CValue::Object)
            in->RaiseError(47);
        CILocation* other = LocationArg(in, 0);
        float a[3] = {0, 0, 0};
        if (const L3DLocation* o = other->EngineLocation())
            l.GetLookAtAngles(o, o->position[0] - l.position[0], o->position[1] - l.position[1],
                              o->position[2] - l.position[2], &a[0], &a[1], &a[2]);
        result->SetDouble(a[memberId - LM_GetLookAtAngleX]);
        break;
    }
    case LM_GetDirectionVector: {
        float v[4] = {0, 0, 0, 0};
        l.GetDirectionVector(&l.orientationMatrix, v);
        if (CIVector* vector = CIVector::CreateFromEngineVector(in, v))
            result->SetObject(vector);
        else
            result->SetInt(0);
        break;
    }
    case LM_InvertDirectionVector: l.angleSign = !l.angleSign; break;
    // Omitted coordinates keep the present hot spot, because the current values are passed as
    // their defaults.
    case LM_SetHotSpot:
        l.SetHotSpot(NumberOr(in, 0, l.hotSpot[0]), NumberOr(in, 1, l.hotSpot[1]), NumberOr(in, 2, l.hotSpot[2]));
        break;
    case LM_GetHotSpotX: result->SetDouble(l.hotSpot[0]); break;
    case LM_GetHotSpotY: result->SetDouble(l.hotSpot[1]); break;
    case LM_GetHotSpotZ: result->SetDouble(l.hotSpot[2]); break;
    // Marks position and orientation as changed without altering either, then asks for a redraw.
    case LM_Recalc:
        l.SetPositionChanged(1);
        l.SetOrientationChanged(1);
        NotifyChanged();
        break;
    default:
        ExecuteObjectPart(memberId);
        break;
    }
    return true;
}

// The members that need the engine object (not only its location).
void CILocation::ExecuteObjectPart(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    // May be null for an object that has only a location, so the cases below test it before use.
    L3DObject* o = m_object;
    switch (memberId) {
    case LM_GetChild: GetChildMember(); return;
    case LM_GetNChildren: result->SetInt(o && o->children ? o->children->count : 0); return;
    case LM_FindChild: {
        // A left-out name counts as not found and gives 0.
        L3DObject* found = o && !in->IsArgDefault(0) ? FindChildByName(o, in->GetArgString(0)) : nullptr;
        StoreEngineObjectResult(in, m_world, found);
        return;
    }
    case LM_GetParent:
        if (o)
            StoreEngineObjectResult(in, m_world, o->parent);
        return;
    case LM_SetParent: {
        if (!o)
            return;
        CValue* arg = in->GetArg(0);
        CIBaseClassImpl* other = arg->GetType() == CValue::Object ? arg->GetObject() : nullptr;
        // A left-out argument or one that is no located object gives a null parent, which takes
        // the object out of its present one.
        L3DObject* parent = IsLocationSource(other) ? static_cast<CILocation*>(other)->EngineObject() : nullptr;
        // A refused link raises 135 only when a parent was asked for; failure to unlink is passed
        // over.
        if (o->SetParent(parent, 1) != 0 && parent)
            in->RaiseError(135);
        NotifyChanged();
        return;
    }
    case LM_Show:
        if (o) {
            o->Show();
            NotifyChanged();
        }
        return;
    case LM_Hide:
        if (o) {
            o->Hide(0);
            NotifyChanged();
        }
        return;
    case LM_IsVisible: result->SetInt(o ? o->IsVisible() : 0); return;
    case LM_GetName: {
        // The buffer starts empty, so an object without an engine part answers an empty string.
        char name[256] = "";
        if (o)
            o->GetName(name, sizeof name);
        result->SetString(name);
        return;
    }
    case LM_SetName:
        if (o && !in->IsArgDefault(0))
            o->SetName(in->GetArgString(0));
        return;
    case LM_SetCollisionRadius:
        if (o && !in->IsArgDefault(0)) {
            o->SetCollisionRadius(float(in->GetArgDouble(0)));
            NotifyChanged();
        }
        return;
    case LM_GetCollisionRadius: result->SetDouble(o ? o->GetCollisionRadius() : 0.0); return;
    default:
        result->SetInt(0);
        return;
    }
}

namespace {

// The target of a follow, look-at or orbit: a located object, else error 47.
CILocation* TargetArg(CInterpretor* in)
{
    // LocationArg would return null for a plain value; checking here means the callers get a
    // target they can use without testing.
    if (in->GetArg(0)->GetType() != CValue::Object)
        in->RaiseError(47);
    return LocationArg(in, 0);
}

// Numbers from argument first on; omitted ones -99999.
void ReadOmittable(CInterpretor* in, int first, int count, float* out)
{
    for (int i = 0; i < count; ++i)
        out[i] = NumberOr(in, first + i, kOmitted3D);
}

}  // namespace

void CILocation::FollowMember()
{
    CInterpretor* in = m_interpretor;
    if (in->GetArgCount() == 0) {
        // Once at once, with the present controller.
        if (m_movement)
            m_movement->Tick(Now3D());
        return;
    }
    CILocation* target = TargetArg(in);
    // After the target come two single numbers and two groups of three: v[0], v[1], v[2] to v[4]
    // and v[5] to v[7].
    float v[8];
    ReadOmittable(in, 1, 8, v);
    FollowMovement* follow = MovementOf<FollowMovement>();
    follow->Setup(target, v[0], v[1], v + 2, v + 5);
    follow->Start();
}

void CILocation::LookAtMember()
{
    CInterpretor* in = m_interpretor;
    CILocation* target = TargetArg(in);
    // Unlike the other targeted movements, a missing offset here is a plain 0 and not the omitted
    // marker.
    const float offset[3] = {NumberOr(in, 1, 0.0f), NumberOr(in, 2, 0.0f), NumberOr(in, 3, 0.0f)};
    MovementOf<LookAtMovement>()->Setup(target, offset);
}

void CILocation::MoveAroundMember()
{
    CInterpretor* in = m_interpretor;
    CILocation* target = TargetArg(in);
    // Thirteen numbers after the target: one single value, three groups of three from v[1], v[4]
    // and v[7], and the start angles in v[10] to v[12].
    float v[13];
    ReadOmittable(in, 1, 13, v);
    OrbitMovement* orbit = MovementOf<OrbitMovement>();
    orbit->Setup(target, v[0], v + 1, v + 4, v + 7);
    orbit->SetStartAngles(v + 10);
}

void CILocation::WalkMember()
{
    CInterpretor* in = m_interpretor;
    // Players count from 1, which is also the default; 0 and negative numbers raise 14.
    const int32_t player = IsNumber(in->GetArg(0)) ? in->GetArgInt(0) : 1;
    if (player < 1)
        in->RaiseError(14);
    float v[4];
    ReadOmittable(in, 1, 4, v);
    MovementOf<WalkMovement>()->Setup(player, v[0], v[1], v[2], v[3]);
}

void CILocation::SetGravityMember()
{
    CInterpretor* in = m_interpretor;
    const float gravity = IsNumber(in->GetArg(0)) ? float(in->GetArgDouble(0)) : 0.0f;
    // A new step starts falling from here; 0 ends gravity.
    m_gravity.reset();
    // The old step is already gone here, so a repeated call never leaves two of them acting on the
    // object. An object without an engine object gets none.
    if (gravity != 0.0f && m_object) {
        m_gravity.reset(new (std::nothrow) GravityStep(in, this, gravity));
        if (!m_gravity)
            in->RaiseError(15);
    }
}

void CILocation::GetPositionMember()
{
    CInterpretor* in = m_interpretor;
    // The script gets a Position object made from the present location, or 0 when none can be
    // made.
    if (CIPosition* position = CIPosition::MakeAt(in, m_world, *m_location))
        in->GetResult()->SetObject(position);
    else
        in->GetResult()->SetInt(0);
}
