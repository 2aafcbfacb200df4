// The script class Point3D.
#include "script3d/CIPoint3D.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LAPICLBK.h"
#include "script3d/CILocation.h"
#include "script3d/CIMaterial.h"
#include "script3d/CIObject.h"
#include "script3d/CIPolygon.h"
#include "script3d/CIWorld.h"

#include <algorithm>
#include <array>
#include <new>

namespace {

// Links script objects to engine points and reads or changes the points through them. Construct
// has the World's driver make a new point, while FromEnginePoint wraps one that exists; both store
// the script object in the point's callback, by which a later lookup finds the same one again. The
// recorded owners tell Move which objects to update. ReleasePoint cuts the link, and deletes the
// engine point only if Construct made it outside a pool and nothing uses it.
enum Point3DMember : int {
    P_GetX = 1, P_GetY, P_GetZ, P_SetX, P_SetY, P_SetZ, P_GetXNormal, P_GetYNormal, P_GetZNormal,
    P_SetXNormal, P_SetYNormal, P_SetZNormal, P_GetMaterial, P_SetU, P_SetV, P_GetU, P_GetV,
    P_GetIndex, P_GetXWorld, P_GetYWorld, P_GetZWorld, P_SetU2, P_SetV2, P_GetU2, P_GetV2,
};

// In member-id order from 1.
const char* const Point3DMemberNames[] = {
    "GetX", "GetY", "GetZ", "SetX", "SetY", "SetZ", "GetXNormal", "GetYNormal", "GetZNormal",
    "SetXNormal", "SetYNormal", "SetZNormal", "GetMaterial", "SetU", "SetV", "GetU", "GetV",
    "GetIndex", "GetXWorld", "GetYWorld", "GetZWorld", "SetU2", "SetV2", "GetU2", "GetV2",
};
// Checks the count only: two names swapped would still compile and give scripts the wrong members.
static_assert(std::size(Point3DMemberNames) == P_GetV2);

using Point3DTable = std::array<MemberRecord, std::size(Point3DMemberNames) + 2>;
// The class entry comes first, then member i + 1 at index i + 1, then a null entry that closes the
// table; hence the two extra places in its size.
Point3DTable MakePoint3DTable()
{
    Point3DTable table{};
    table[0] = {CLASS_Point3D, "Point3D", 0, 0};
    for (size_t i = 0; i < std::size(Point3DMemberNames); ++i)
        table[i + 1] = {uint32_t(i + 1), Point3DMemberNames[i], 0, 0};
    table.back() = {0, nullptr, 0, 0};
    return table;
}
const Point3DTable Point3DMembers = MakePoint3DTable();

bool IsNumber(const CValue* v)
{
    return !v->IsDefault() && (v->GetType() == CValue::Int || v->GetType() == CValue::Double);
}

}  // namespace

void RegisterPoint3DClass()
{
    RegisterClassTable(Point3DMembers.data());
    RegisterClassMakerOf<CIPoint3D>(CLASS_Point3D);
}

CIPoint3D::CIPoint3D(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Point3D), true)
{
}

// A World as owner gives a free point. An Object, or the Object behind a Polygon, puts the point
// into that object's pool, or leaves it free if there is no pool yet.
void CIPoint3D::Construct()
{
    CInterpretor* in = m_interpretor;
    CValue* owner = in->GetArg(0);
    CIObject* object = nullptr;
    if (owner->IsObjectOfClass(CLASS_World)) {
        m_world = static_cast<CIWorld*>(owner->GetObject());
    } else if (owner->IsObjectOfClass(CLASS_Object)) {
        object = static_cast<CIObject*>(owner->GetObject());
    } else if (owner->IsObjectOfClass(CLASS_Polygon)) {
        object = static_cast<CIPolygon*>(owner->GetObject())->Owner();
    } else {
        in->RaiseError(14);
    }
    if (object)
        m_world = object->World();
    // The owner and seven numbers make eight arguments at most.
    if (in->GetArgCount() > 8)
        in->RaiseError(14);
    float c[7] = {0, 0, 0, 0, 0, 0, 0};
    bool given[7] = {};
    for (int k = 0; k < 7; ++k)
        if (IsNumber(in->GetArg(k + 1))) {
            c[k] = float(in->GetArgDouble(k + 1));
            given[k] = true;
        }
    // Each second texture coordinate falls back to its first on its own: u 0.5, v 0.25 and u2 0.1
    // give a v2 of 0.25.
    if (!given[5])
        c[5] = c[3];
    if (!given[6])
        c[6] = c[4];
    // A missing World, engine or driver ends in the same error 15 as a failed creation. The code
    // below uses the point untested, so it needs RaiseError not to return.
    LAPICLBK* driver = m_world && m_world->Engine() ? m_world->Engine()->GetDriver() : nullptr;
    L3DPoint* point = driver ? driver->CreatePoint(c[0], c[1], c[2], c[3], c[4], c[5], c[6]) : nullptr;
    if (!point)
        in->RaiseError(15);
    LBasePoint* pool = object && object->EngineObject() ? object->EngineObject()->GetPoints() : nullptr;
    if (pool) {
        // From here the pool holds the point; m_free stays false, so ReleasePoint will not delete
        // it.
        pool->AddPoint(point);
        AddOwner(object);
    } else {
        m_free = true;
    }
    m_point = point;
    // Makes FromEnginePoint return this object for the point instead of wrapping it a second time.
    point->callback = this;
    OnConstructed();
    RefreshViews();
}

CIPoint3D* CIPoint3D::FromEnginePoint(CInterpretor* interpretor, CIWorld* world, L3DPoint* point, CIObject* object)
{
    if (!point)
        return nullptr;
    if (point->callback)
        if (auto* linked = dynamic_cast<CIPoint3D*>(point->callback)) {
            // A point can be reached through several objects, and each of them has to be updated
            // when it moves.
            linked->AddOwner(object);
            return linked;
        }
    auto* script = new (std::nothrow) CIPoint3D(interpretor);
    if (!script)
        interpretor->RaiseError(15);
    // m_free is left false, as a wrapped point belongs to the engine and must outlive its script
    // object.
    script->m_world = world;
    script->m_point = point;
    script->AddOwner(object);
    point->callback = script;
    script->OnConstructed();
    return script;
}

// Null is ignored and a duplicate kept out, so Move queues one update per object.
void CIPoint3D::AddOwner(CIObject* object)
{
    if (object && std::find(m_owners.begin(), m_owners.end(), object) == m_owners.end())
        m_owners.push_back(object);
}

void CIPoint3D::Destroy(int flag)
{
    // Comes before the base class's Destroy and uses m_world to find the driver. A nonzero flag
    // means teardown, in which m_world is not touched.
    ReleasePoint(flag != 0);
    m_owners.clear();
    CIBaseClassImpl::Destroy(flag);
}

void CIPoint3D::ReleasePoint(bool teardown)
{
    L3DPoint* point = m_point;
    // A second call does nothing. That is needed, because OnObjectDying may have released the
    // point before Destroy runs.
    if (!point)
        return;
    // Both directions of the link are cut before any delete, so the dying point cannot call back
    // into this object.
    point->callback = nullptr;
    m_point = nullptr;
    // A free point that no polygon took is this object's own. While every object goes, the
    // World may be gone already: the point is deleted as the drivers make it.
    if (m_free && point->useCount == 0) {
        LAPICLBK* driver = !teardown && m_world && m_world->Engine() ? m_world->Engine()->GetDriver() : nullptr;
        if (driver)
            driver->DestroyPoint(point);
        else
            delete point;
    }
}

int CIPoint3D::OnObjectDying(CIBaseClassImpl* dying)
{
    if (dying == m_world && m_world) {
        // The free point goes with the World's driver while it is still there.
        ReleasePoint(false);
        // Cleared only after the release, which still needs the World to reach the driver.
        m_world = nullptr;
        BeginDestroy();
        return 1;
    }
    // A dying owner must leave the list, or Move would use a dangling pointer. For other dying
    // objects nothing is found and nothing changes.
    m_owners.erase(std::remove(m_owners.begin(), m_owners.end(), dying), m_owners.end());
    return 0;
}

void CIPoint3D::OnEngineDelete()
{
    // The engine is deleting the point itself, so the pointer is just dropped; a later
    // ReleasePoint then finds nothing to delete. If this object is not destroyed here, Execute
    // answers 0 from now on.
    m_point = nullptr;
    if (EngineDeletesDestroy(m_interpretor))
        m_interpretor->DestroyObject(this);
}

void CIPoint3D::RefreshViews()
{
    if (m_world)
        m_world->RefreshViews();
}

// Expects an axis of 0 to 2 and a linked point, both of which Execute sees to.
void CIPoint3D::Move(int axis)
{
    CInterpretor* in = m_interpretor;
    if (in->IsArgDefault(0))
        return;
    // The second argument defaults to 1. With 0 the coordinate is stored and the views repainted,
    // but no owner is updated, which suits a script moving many points that asks for the update
    // with the last one.
    const int32_t update = in->IsArgDefault(1) ? 1 : in->GetArgInt(1);
    if (update != 0 && update != 1)
        in->RaiseError(14);
    m_point->localPos[axis] = float(in->GetArgDouble(0));
    // Runs over a copy, so that a change of m_owners during these calls cannot upset the loop.
    if (update == 1)
        for (CIObject* object : std::vector<CIObject*>(m_owners)) {
            if (L3DObject* o = object->EngineObject())
                o->SetPositionChanged(1);
            in->QueuePolygonUpdate(object, true, true);
            object->NotifyChanged();
        }
    RefreshViews();
}

void CIPoint3D::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    L3DPoint* p = m_point;
    if (!p) {
        result->SetInt(0);
        return;
    }
    // A default argument leaves the field as it is and asks for no repaint.
    auto store = [&](float& field) {
        if (in->IsArgDefault(0))
            return;
        field = float(in->GetArgDouble(0));
        RefreshViews();
    };
    switch (memberId) {
    // The axis is the distance from the first member of the group, so P_GetY gives 1. Each group
    // of three must stay consecutive in the enum.
    case P_GetX: case P_GetY: case P_GetZ: result->SetDouble(p->localPos[memberId - P_GetX]); return;
    case P_SetX: case P_SetY: case P_SetZ: Move(memberId - P_SetX); return;
    case P_GetXNormal: case P_GetYNormal: case P_GetZNormal: result->SetDouble(p->normal[memberId - P_GetXNormal]); return;
    case P_SetXNormal: case P_SetYNormal: case P_SetZNormal: store(p->normal[memberId - P_SetXNormal]); return;
    case P_GetMaterial: {
        // A point without a material gives 0 instead of an object.
        CIMaterial* m = p->material ? CIMaterial::WrapEngineMaterial(in, m_world, p->material) : nullptr;
        m ? result->SetObject(m) : result->SetInt(0);
        return;
    }
    case P_SetU: store(p->storedUV[0]); return;
    case P_SetV: store(p->storedUV[1]); return;
    case P_GetU: result->SetDouble(p->storedUV[0]); return;
    case P_GetV: result->SetDouble(p->storedUV[1]); return;
    case P_SetU2: store(p->storedUV[2]); return;
    case P_SetV2: store(p->storedUV[3]); return;
    case P_GetU2: result->SetDouble(p->storedUV[2]); return;
    case P_GetV2: result->SetDouble(p->storedUV[3]); return;
    case P_GetXWorld: case P_GetYWorld: case P_GetZWorld: result->SetDouble(p->worldPos[memberId - P_GetXWorld]); return;
    case P_GetIndex: {
        CValue* v = in->GetArg(0);
        // Stays -1 when the Object has no engine object or pool, or the Polygon no engine polygon;
        // any other kind of argument raises 14.
        int32_t index = -1;
        if (v->IsObjectOfClass(CLASS_Object)) {
            L3DObject* o = static_cast<CIObject*>(v->GetObject())->EngineObject();
            const LBasePoint* pool = o ? o->GetPoints() : nullptr;
            index = pool ? pool->IndexOf(p) : -1;
        } else if (v->IsObjectOfClass(CLASS_Polygon)) {
            const LPolygon* polygon = static_cast<CIPolygon*>(v->GetObject())->Engine();
            index = polygon ? polygon->IndexOfVertex(p) : -1;
        } else {
            in->RaiseError(14);
        }
        result->SetInt(index);
        return;
    }
    default: return;
    }
}
