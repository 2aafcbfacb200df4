/*
 * Puts a bare engine object at a place in a script World and ties it to a script object. Construct
 * serves script calls and MakeAt serves C++ callers; both get the engine object from
 * NewEngineObject and pass it to Adopt. NewEngineObject uses the engine world unchecked, so both
 * test it first.
 */
#include "script3d/CIPosition.h"

#include "core/ClassFactory.h"
#include "core/Interpretor.h"
#include "engine3d/L3DObject.h"
#include "script3d/CIWorld.h"

#include <new>

namespace {

const LocatedTable PositionMembers = MakeLocatedTable(CLASS_Position, "Position", 0x43);

}  // namespace

void RegisterPositionClass()
{
    RegisterClassTable(PositionMembers.data());
    RegisterConstantGetters(CLASS_Position, CollisionTypeConstants);
    RegisterClassMakerOf<CIPosition>(CLASS_Position);
}

CIPosition::CIPosition(CInterpretor* interpretor) : CIWorldObject(interpretor, CLASS_Position) {}

void CIPosition::Construct()
{
    CInterpretor* in = m_interpretor;
    CIWorld* world = WorldArg(in, 0);
    if (!world || !world->Engine())
        in->RaiseError(54);
    L3DLocation start;
    start.SetPosition(0, 0, 0);
    const bool placed = in->GetArgCount() >= 2;
    // With the World as sole argument nothing is read, and the null place leaves the object at its
    // initial location.
    if (placed && !ReadLocationArgs(in, start, 1))
        in->RaiseError(47);
    L3DObject* object = NewEngineObject(world, placed ? &start : nullptr);
    if (!object)
        in->RaiseError(15);
    Adopt(world, object);
}

L3DObject* CIPosition::NewEngineObject(CIWorld* world, const L3DLocation* place)
{
    auto* object = new (std::nothrow) L3DObject("", world->Engine(), nullptr);
    if (!object)
        return nullptr;
    object->type = kTypePlain;
    if (place)
        object->SetFrom(*place);
    return object;
}

void CIPosition::Adopt(CIWorld* world, L3DObject* object)
{
    SetInWorld(false);
    Link(world, object, true);
    NotifyChanged();
}

CIPosition* CIPosition::MakeAt(CInterpretor* interpretor, CIWorld* world, const L3DLocation& place)
{
    L3DObject* object = world && world->Engine() ? NewEngineObject(world, &place) : nullptr;
    if (!object)
        return nullptr;
    auto* position = new (std::nothrow) CIPosition(interpretor);
    // Nothing has adopted the engine object yet, so it must be deleted here or it would leak.
    if (!position) {
        delete object;
        return nullptr;
    }
    position->Adopt(world, object);
    return position;
}
