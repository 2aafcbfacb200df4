// The script class Object, as far as the other 3D classes hand it out: the located members on
// an engine mesh object and its entry in the world.
#include "script3d/CIObject.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "engine3d/L3DObject.h"

#include <new>

namespace {

const LocatedTable ObjectMembers = MakeLocatedTable(CLASS_Object, "Object", 127);

}  // namespace

void RegisterObjectClass()
{
    RegisterClassTable(ObjectMembers.data());
    RegisterConstantGetters(CLASS_Object, CollisionTypeConstants);
    // Objects come from the World's shapes and finders: New makes none yet.
}

CIObject::CIObject(CInterpretor* interpretor) : CIWorldObject(interpretor, CLASS_Object) {}

CIWorldObject* CIObject::FromEngineObject(CInterpretor* interpretor, CIWorld* world, L3DObject* object)
{
    if (!object)
        return nullptr;
    if (CIWorldObject* linked = Linked(object))
        return linked;
    auto* script = new (std::nothrow) CIObject(interpretor);
    if (!script)
        return nullptr;
    script->Link(world, object, false);
    return script;
}
