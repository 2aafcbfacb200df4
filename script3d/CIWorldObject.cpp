/*
 * Ties a script object to its engine object through the callback pointer, enters that object in
 * the world's list and cuts the links again on destruction.
 */
#include "script3d/CIWorldObject.h"

#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "script3d/CIWorld.h"

CIWorldObject* CIWorldObject::Linked(L3DObject* object)
{
    return object && object->callback ? dynamic_cast<CIWorldObject*>(object->callback) : nullptr;
}

void CIWorldObject::Link(CIWorld* world, L3DObject* object, bool createdHere)
{
    m_world = world;
    object->callback = this;
    AttachEngineObject(object, object, createdHere);
    OnWorldLinkChanged();
}

void CIWorldObject::EnterWorld()
{
    if (m_object && m_world->Engine()) {
        m_world->Engine()->AddObject(m_object, 1);
        m_inWorld = true;
        OnWorldLinkChanged();
    }
}

void CIWorldObject::Destroy(int flag)
{
    if (L3DObject* object = m_object) {
        object->callback = nullptr;
        DropEngineLinks();
        // An object that never entered the world is deleted whatever the flag; one that did is
        // left in the world's list when the flag is non-zero.
        if (!m_inWorld) {
            delete object;
        } else if (!flag && m_world && m_world->Engine()) {
            m_world->Engine()->RemoveObject(object);
            m_world->RefreshViews();
        }
    }
    CILocation::Destroy(flag);
}
