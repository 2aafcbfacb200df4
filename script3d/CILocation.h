// The base of the script classes whose objects stand somewhere in a 3D world (Camera, Object,
// and the other located classes): the link to the engine location and object, the World the
// object belongs to, the private data, the collision type and the members every located class
// shares (ids 1 to 65, LocationMembers.cpp).
#pragma once

#include "core/CIBaseClassImpl.h"
#include "core/Value.h"
#include "engine3d/LManageCLBKObject.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"

#include <array>
#include <cstdint>
#include <memory>

class CIWorld;
class GravityStep;
class LocatedMovement;
class L3DLocation;
class L3DObject;

enum LocationMember : int {
    LM_SetPosition = 1, LM_GetPosition, LM_SetAngle, LM_Set, LM_AddAngle, LM_Move, LM_GetX,
    LM_GetY, LM_GetZ, LM_GetXAngle, LM_GetYAngle, LM_GetZAngle, LM_TurnUp, LM_TurnDown,
    LM_TurnRight, LM_TurnLeft, LM_TurnBack, LM_MoveRight, LM_MoveLeft, LM_MoveUp, LM_MoveDown,
    LM_MoveBack, LM_Follow, LM_LookAt, LM_RollRight, LM_RollLeft, LM_Stop, LM_Pause, LM_Resume,
    LM_MoveAround, LM_TurnTo, LM_SubAngle, LM_AddPosition, LM_SubPosition, LM_Walk,
    LM_SetGravity, LM_SetCollision, LM_SetCollisionType, LM_FindChild, LM_SetParent,
    LM_GetParent, LM_GetChild, LM_Show, LM_Hide, LM_IsVisible, LM_GetNChildren, LM_GetName,
    LM_SetName, LM_Recalc, LM_OnStopMovement, LM_GetDistance, LM_SetRelativeAngle,
    LM_SetPrivateData, LM_GetPrivateData, LM_GetLookAtAngleX, LM_GetLookAtAngleY,
    LM_GetLookAtAngleZ, LM_GetDirectionVector, LM_InvertDirectionVector, LM_SetHotSpot,
    LM_GetHotSpotX, LM_GetHotSpotY, LM_GetHotSpotZ, LM_SetCollisionRadius,
    LM_GetCollisionRadius,
};
constexpr int kLocationMemberCount = LM_GetCollisionRadius;

// The 65 shared records, for the member tables of the located classes.
extern const MemberRecord LocationMemberRecords[kLocationMemberCount];

enum : int32_t { COLLISION_TYPE_NONE = 0, COLLISION_TYPE_STOP = 1, COLLISION_TYPE_SLIDE = 2 };

// The member table of a located class with no members of its own: the class record, the 65
// shared members and the three collision-type constants from the given id on.
using LocatedTable = std::array<MemberRecord, kLocationMemberCount + 5>;
LocatedTable MakeLocatedTable(uint32_t classId, const char* name, uint32_t firstConstant);
// The getters of those three constants.
extern const ConstantGetter CollisionTypeConstants[3];

class CILocation : public CIBaseClassImpl, public LCLBKObject {
public:
    CILocation(CInterpretor* interpretor, int classId);
    ~CILocation() override;

    // After a change of what is seen; the classes redraw what shows them.
    virtual void NotifyChanged() {}
    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;
    bool IsReferenced() override { return true; }
    // The engine deleted the object: the link goes, and the script object with it unless the
    // interpreter or a World is destroying objects wholesale.
    void OnEngineDelete() override;

    // Stores the links and gives the object its instance number.
    void AttachEngineObject(L3DLocation* location, L3DObject* object, bool createdHere);
    L3DLocation* EngineLocation() const { return m_location; }
    L3DObject* EngineObject() const { return m_object; }
    CIWorld* World() const { return m_world; }
    int32_t CollisionType() const { return m_collisionType; }
    // Installs (or removes) the collision route to the World's events and switches the engine
    // object's collision.
    void EnableCollisionHooks(bool on);
    // The movement tells its end; OnStopMovement goes to the handler, merged.
    void MovementGone(LocatedMovement* movement);
    void PostStopMovement();
    LocatedMovement* Movement() const { return m_movement; }
    // The gravity step while gravity is on, else null.
    GravityStep* Gravity() const { return m_gravity.get(); }

protected:
    // The shared members; false for another id.
    bool ExecuteLocation(int memberId);
    // Clears the engine links (the engine object is gone or handed back).
    void DropEngineLinks()
    {
        m_location = nullptr;
        m_object = nullptr;
    }

    // The world and the engine object side by side: an animation step reads both.
    CIWorld* m_world = nullptr;
    L3DObject* m_object = nullptr;
    L3DLocation* m_location = nullptr;
    // NONE until a member sets it, so that a collision reads a defined type.
    int32_t m_collisionType = COLLISION_TYPE_NONE;
    // A world object's (CIWorldObject): whether its engine object is in the world's object
    // list. Kept beside the world, which a frame step's repaint request reads with it.
    bool m_inWorld = true;
    CValue m_privateData;
    uint32_t m_onStopMovement = 0;
    bool m_createdHere = false;
    LocatedMovement* m_movement = nullptr;  // owned; it leaves the tick list when deleted
    std::unique_ptr<GravityStep> m_gravity;

private:
    // The controller of that kind: the present one when it is of the kind, else a new one in
    // place of the present one.
    template <class M>
    M* MovementOf();
    void FollowMember();
    void LookAtMember();
    void MoveAroundMember();
    void WalkMember();
    void SetGravityMember();
    void GetPositionMember();
    // The duration argument in ms; error 14 when negative.
    uint32_t DurationArg(int i);
    void AbsoluteOrRelative(int memberId);
    void StepOrTurn(int memberId);
    void GetDistanceMember();
    void SetCollisionMember();
    void GetChildMember();
    void ExecuteObjectPart(int memberId);
};

// Camera, Object, Light, Position, Speaker and Blob objects can stand for a place.
bool IsLocationSource(const CIBaseClassImpl* object);
// The located object of argument i: null when the argument is no object; error 47 for an
// object of another class.
CILocation* LocationArg(CInterpretor* interpretor, int i);
// The script object of an engine object, made on first use; null for none or an engine type
// without script class.
CIBaseClassImpl* WrapEngineObject(CInterpretor* interpretor, CIWorld* world, L3DObject* object);
// The same into the call's result: the object, or 0.
void StoreEngineObjectResult(CInterpretor* interpretor, CIWorld* world, L3DObject* object);
// Fill a location from the arguments at index on (an object of a location class, or numbers:
// an omitted one keeps the location's value); the next index, 0 for an object of another class.
int ReadPositionArgs(CInterpretor* interpretor, L3DLocation& location, int index);
// A scale factor argument: its number, 1.0 when it is omitted or no number.
float ScaleFactorArg(CInterpretor* interpretor, int i);
int ReadAngleArgs(CInterpretor* interpretor, L3DLocation& location, int index);
int ReadLocationArgs(CInterpretor* interpretor, L3DLocation& location, int index);
// The first child (then grandchild, depth first) whose name begins with name, case ignored.
L3DObject* FindChildByName(L3DObject* object, const char* name);
// Whether engine deletions may destroy script objects now (not while objects go wholesale).
bool EngineDeletesDestroy(CInterpretor* interpretor);
// Held while a World empties its engine world wholesale.
class WholesaleRemoval {
public:
    WholesaleRemoval();
    ~WholesaleRemoval();
    WholesaleRemoval(const WholesaleRemoval&) = delete;
    WholesaleRemoval& operator=(const WholesaleRemoval&) = delete;
};
