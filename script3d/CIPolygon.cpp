// The script class Polygon.
#include "script3d/CIPolygon.h"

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
#include "script3d/CIPoint3D.h"
#include "script3d/CIWorld.h"
#include "ui/CIPointArray.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

namespace {

// MakePolygonTable gives each name the id of its place in PolygonMemberNames plus one, so these
// ids must run without gaps from 1 in the same order as the names.
enum PolygonMember : int {
    G_GetNPoints = 1, G_GetPoint, G_Invert, G_RemovePoint, G_AddPoints, G_InsertPoints,
    G_GetIndexInObject, G_SetMaterial, G_GetMaterial, G_GetParent,
};

// In member-id order from 1.
const char* const PolygonMemberNames[] = {
    "GetNPoints", "GetPoint", "Invert", "RemovePoint", "AddPoints", "InsertPoints",
    "GetIndexInObject", "SetMaterial", "GetMaterial", "GetParent",
};
// Catches a member added to the enum or to the names alone. It compares the count with the last
// id, so two names in swapped order would still pass.
static_assert(std::size(PolygonMemberNames) == G_GetParent);

using PolygonTable = std::array<MemberRecord, std::size(PolygonMemberNames) + 2>;
// Lays the table out as the class record, ten member records and an end record, twelve in all.
// Name 0, GetNPoints, lands in record 1 with id 1.
PolygonTable MakePolygonTable()
{
    PolygonTable table{};
    table[0] = {CLASS_Polygon, "Polygon", 0, 0};
    for (size_t i = 0; i < std::size(PolygonMemberNames); ++i)
        table[i + 1] = {uint32_t(i + 1), PolygonMemberNames[i], 0, 0};
    // RegisterClassTable receives a bare pointer without a length, so the null name marks the end.
    table.back() = {0, nullptr, 0, 0};
    return table;
}
const PolygonTable PolygonMembers = MakePolygonTable();

// Returns a polygon that never reached a mesh to the driver that made it. unique_ptr does not call
// its deleter for a null pointer, so a null driver does no harm when nothing was created.
struct PolygonRelease {
    LAPICLBK* driver;
    void operator()(LPolygon* p) const { driver->DestroyPolygon(p); }
};

}  // namespace

void RegisterPolygonClass()
{
    RegisterClassTable(PolygonMembers.data());
    RegisterClassMakerOf<CIPolygon>(CLASS_Polygon);
}

CIPolygon::CIPolygon(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Polygon), true)
{
}

// Creates an engine polygon without vertices, fills it from argument 1 on, adds it to the object's
// mesh and only then ties it to this script object. The steps after a failed check use the checked
// pointers, so the code depends on RaiseError not returning.
void CIPolygon::Construct()
{
    CInterpretor* in = m_interpretor;
    CValue* first = in->GetArg(0);
    if (!first->IsObjectOfClass(CLASS_Object))
        in->RaiseError(14);
    auto* object = static_cast<CIObject*>(first->GetObject());
    L3DObject* engine = object->EngineObject();
    CIWorld* world = object->World();
    // A missing engine object, world, engine world or driver ends in a null polygon, so these
    // cases share error 15 below.
    LAPICLBK* driver = engine && world && world->Engine() ? world->Engine()->GetDriver() : nullptr;
    std::unique_ptr<LPolygon, PolygonRelease> polygon(driver ? driver->CreatePolygon(engine, 0, nullptr) : nullptr,
                                                      PolygonRelease{driver});
    if (!polygon)
        in->RaiseError(15);
    polygon->maxVertices = 4;
    object->AddVerticesFromArguments(polygon.get(), 1);
    // The polygon enters the mesh with its vertices already in place. If the mesh refuses it, the
    // unique_ptr still owns it and must be the one to free it.
    if (engine->AddPolygon(polygon.get(), in->IsPolygonBatchOpen() ? 0 : 1) != 0)
        in->RaiseError(14);
    // The mesh has accepted the polygon and owns it from here on. Keeping ownership any longer
    // would destroy a polygon that the mesh still lists.
    m_polygon = polygon.release();
    m_polygon->callback = this;
    m_owner = object;
    OnConstructed();
    in->QueuePolygonUpdate(object, true, true);
    object->NotifyChanged();
}

// The engine polygon's callback serves as the lookup: a Polygon already linked there is returned,
// so repeated calls give scripts the same object. Otherwise the owner's script Object is found or
// made first, and without one the result is null.
CIPolygon* CIPolygon::FromEnginePolygon(CInterpretor* interpretor, CIWorld* world, LPolygon* polygon)
{
    if (!polygon || !polygon->owner)
        return nullptr;
    if (polygon->callback)
        if (auto* linked = dynamic_cast<CIPolygon*>(polygon->callback))
            return linked;
    auto* owner = dynamic_cast<CIObject*>(CIObject::FromEngineObject(interpretor, world, polygon->owner));
    return owner ? Make(interpretor, polygon, owner) : nullptr;
}

// Falls back to an ownerless Polygon when the ordinary lookup fails. Make links that one through
// the callback too, so the next contact with the same polygon finds it instead of making another.
CIPolygon* CIPolygon::FromContactPolygon(CInterpretor* interpretor, CIWorld* world, LPolygon* polygon)
{
    if (CIPolygon* script = FromEnginePolygon(interpretor, world, polygon))
        return script;
    return polygon && polygon->owner ? Make(interpretor, polygon, nullptr) : nullptr;
}

// Links both directions before OnConstructed runs. The callback set here is what FromEnginePolygon
// looks for later.
CIPolygon* CIPolygon::Make(CInterpretor* interpretor, LPolygon* polygon, CIObject* owner)
{
    auto* script = new (std::nothrow) CIPolygon(interpretor);
    if (!script)
        interpretor->RaiseError(15);
    script->m_polygon = polygon;
    script->m_owner = owner;
    polygon->callback = script;
    script->OnConstructed();
    return script;
}

// Unlinks the script side and leaves the engine polygon in its mesh. The callback has to be
// cleared, or the engine would keep a pointer to a destroyed script object. A nonzero flag skips
// the notice to the owner.
void CIPolygon::Destroy(int flag)
{
    if (!flag && m_owner)
        m_owner->NotifyChanged();
    if (m_polygon)
        m_polygon->callback = nullptr;
    m_polygon = nullptr;
    CIBaseClassImpl::Destroy(flag);
}

int CIPolygon::OnObjectDying(CIBaseClassImpl* dying)
{
    // The second test matters when both pointers are null: an ownerless Polygon must not take that
    // for the death of its owner.
    if (dying != m_owner || !m_owner)
        return 0;
    // Owner and polygon are dropped before BeginDestroy, so that Destroy neither notifies the
    // dying Object nor writes to a polygon of its mesh.
    m_owner = nullptr;
    if (m_polygon)
        m_polygon->callback = nullptr;
    m_polygon = nullptr;
    BeginDestroy();
    return 1;
}

void CIPolygon::OnEngineDelete()
{
    // Cleared before DestroyObject, because Destroy would otherwise write the callback of a
    // polygon that the engine is deleting.
    m_polygon = nullptr;
    if (EngineDeletesDestroy(m_interpretor))
        m_interpretor->DestroyObject(this);
}

void CIPolygon::Changed()
{
    if (m_owner)
        m_owner->NotifyChanged();
}

// Accepts loose coordinates, Point3D objects and PointArrays in one call, told apart by the type
// at the current argument. The arguments 0, 0, 0, point make two vertices: the numbers use up
// three arguments, the object one.
void CIPolygon::AddPoints(int first, bool insert)
{
    CInterpretor* in = m_interpretor;
    LPolygon* p = m_polygon;
    int32_t position = 0;
    if (insert) {
        if (in->IsArgDefault(0))
            in->RaiseError(88);
        // Beyond the vertex count the insertion goes at the end.
        position = std::clamp(in->GetArgInt(0), int32_t(0), int32_t(p->GetVertexCount()));
    }
    // The loop header has no step because the number of arguments used differs: i grows by 3 after
    // coordinates and by 1 after an object.
    for (int i = first; i < in->GetArgCount();) {
        CValue* v = in->GetArg(i);
        if (v->GetType() != CValue::Object) {
            const float x = float(in->GetArgDouble(i)), y = float(in->GetArgDouble(i + 1)),
                        z = float(in->GetArgDouble(i + 2));
            if (insert) {
                p->InsertVertexCoords(position, x, y, z, 1.0f, 1.0f, 1.0f, 1.0f);
                position += 3;
            } else if (p->AddVertexCoords(x, y, z, 1.0f, 1.0f, 1.0f, 1.0f) != 0) {
                in->RaiseError(103);
            }
            i += 3;
            continue;
        }
        CIBaseClassImpl* object = v->GetObject();
        if (object && object->GetClassId() == CLASS_Point3D) {
            auto* point = static_cast<CIPoint3D*>(object);
            L3DPoint* e = point->Engine();
            if (insert) {
                // An insertion passes on the point's coordinates, while appending hands the engine
                // point itself to the polygon. That is why only the append branch demands that
                // point and owner share a World.
                if (!e || p->InsertVertexCoords(position, e->localPos[0], e->localPos[1], e->localPos[2], e->drawUV[0],
                                                e->drawUV[1], 1.0f, 1.0f) != 0)
                    in->RaiseError(90);
                ++position;
            } else {
                if (!m_owner || point->World() != m_owner->World())
                    in->RaiseError(123);
                if (!e || p->AddVertex(e) != 0)
                    in->RaiseError(103);
            }
        } else if (object && object->GetClassId() == CLASS_PointArray) {
            auto* array = static_cast<CIPointArray*>(object);
            const int32_t kind = array->GetDimension();
            if (kind != 3 && kind != 5 && kind != 7)
                in->RaiseError(57);
            for (int32_t k = 0; k < array->GetCount(); ++k) {
                // Seven values go to the engine whatever the array's dimension, so
                // PointArrayValues has to supply those that an array of dimension 3 or 5 does not
                // hold.
                float c[7];
                PointArrayValues(*array, k, c);
                const int status = insert ? p->InsertVertexCoords(position, c[0], c[1], c[2], c[3], c[4], c[5], c[6])
                                          : p->AddVertexCoords(c[0], c[1], c[2], c[3], c[4], c[5], c[6]);
                if (status != 0)
                    in->RaiseError(90);
            }
            if (insert)
                ++position;
        } else {
            in->RaiseError(53);
        }
        // Brings the position back to the vertex count, so that the next insertion does not ask
        // for a place past the end.
        position = std::min(position, int32_t(p->GetVertexCount()));
        ++i;
    }
    Changed();
}

void CIPolygon::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    LPolygon* p = m_polygon;
    // Once the engine polygon is gone, every member answers 0. The cases below can therefore use p
    // without a test.
    if (!p) {
        result->SetInt(0);
        return;
    }
    // Accepts 0 up to the vertex count less one, so 0 to 3 for four vertices. An omitted, negative
    // or larger index raises 88 before the engine sees it.
    auto vertexIndex = [&]() {
        const int32_t i = in->GetArgInt(0);
        if (in->IsArgDefault(0) || i < 0 || i >= p->GetVertexCount())
            in->RaiseError(88);
        return i;
    };
    switch (memberId) {
    case G_GetNPoints: result->SetInt(p->GetVertexCount()); return;
    case G_GetPoint: {
        L3DPoint* point = p->GetVertex(vertexIndex());
        CIPoint3D* script = CIPoint3D::FromEnginePoint(in, m_owner ? m_owner->World() : nullptr, point, m_owner);
        script ? result->SetObject(script) : result->SetInt(0);
        return;
    }
    case G_Invert: p->Invert(); return;
    // The engine reports success as 0, while the script gets 1 for success and 0 for failure.
    case G_RemovePoint: result->SetInt(p->RemoveVertexAt(vertexIndex()) == 0 ? 1 : 0); Changed(); return;
    case G_AddPoints: AddPoints(0, false); return;
    case G_InsertPoints: AddPoints(1, true); return;
    // The index is the polygon's place in the owner's list, counted from 0 by walking it. It stays
    // -1 without an owner or when the list does not hold the polygon.
    case G_GetIndexInObject: {
        int32_t index = -1;
        L3DObject* o = m_owner ? m_owner->EngineObject() : nullptr;
        if (LDataLink* list = o ? o->GetPolygonList() : nullptr) {
            int32_t k = 0;
            for (LDataLinkNode* n = list->head; n; n = n->next, ++k)
                if (n->data == p) {
                    index = k;
                    break;
                }
        }
        result->SetInt(index);
        return;
    }
    case G_SetMaterial: {
        auto* m = static_cast<CIMaterial*>(in->GetArgObjectOfClass(0, CLASS_Material));
        // A Polygon without owner is refused here as well, which lets the lines below use m_owner
        // untested.
        if (!m_owner || m->World() != m_owner->World())
            in->RaiseError(124);
        p->SetMaterial(m->Engine());
        if (L3DObject* o = m_owner->EngineObject())
            o->useFlags = 0;
        Changed();
        return;
    }
    case G_GetMaterial: {
        CIMaterial* m = p->material && m_owner ? CIMaterial::WrapEngineMaterial(in, m_owner->World(), p->material) : nullptr;
        m ? result->SetObject(m) : result->SetInt(0);
        return;
    }
    // The parent comes from the engine polygon's own owner, not from m_owner, which may be null
    // for a Polygon made from a contact.
    case G_GetParent: StoreEngineObjectResult(in, m_owner ? m_owner->World() : nullptr, p->owner); return;
    default: return;
    }
}
