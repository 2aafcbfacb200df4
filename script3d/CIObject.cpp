// The script class Object: construction, lifecycle, the mesh, point, material, shadow and
// mesh-frame members. The animation channels are in CIObjectAnimation.cpp.
#include "script3d/CIObject.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LAPICLBK.h"
#include "script3d/CIMaterial.h"
#include "script3d/CIPoint3D.h"
#include "script3d/CIPolygon.h"
#include "script3d/CITexture.h"
#include "script3d/CIWorld.h"
#include "ui/CIPointArray.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The ids run without gaps from 0x42 to 0x7d, and both ObjectMemberNames and the range tests in
// Execute depend on this order. A member put in the wrong place would shift the names of those
// after it and could land in the wrong group of members.
enum ObjectMember : int {
    O_Scale = 0x42, O_GetNPolygons, O_AddPolygon, O_RemovePolygon, O_SetPolygon, O_SetGouraud,
    O_IsGouraud, O_SetLambert, O_IsLambert, O_GetWidth, O_GetHeight, O_GetDepth, O_HideBox,
    O_ShowBox, O_IsBoxVisible, O_ReplacePolygonMaterial, O_ReplaceMaterial, O_ApplyMaterial,
    O_AddAnimDefinition, O_SetAnimDefinition, O_DelAnimDefinition, O_SetAnim, O_GetAnim,
    O_GetNFrames, O_SetFrame, O_GetFrame, O_NextFrame, O_PreviousFrame, O_PlayAnim, O_StopAnim,
    O_SetAnimSpeed, O_SetStatic, O_SetWireFrame, O_SetFlat, O_SetMapped, O_IsWireFrame, O_IsFlat,
    O_IsMapped, O_GetPolygon, O_GetNPoints, O_RemovePoint, O_GetPoint, O_AddPoint, O_SetShadowMode,
    O_GetShadowMode, O_EnableShadow, O_SetShadowTexture, O_SetShadowTextureSize, O_GetShadowTexture,
    O_GetShadowTextureWidth, O_GetShadowTextureHeight, O_AppendObjectAsMeshFrame, O_GetNMeshFrames,
    O_RemoveMeshFrame, O_Clone, O_Duplicate, O_SetAnimMode, O_GetAnimMode, O_Save, O_GetShadowMaterial,
};

// In member-id order from 0x42.
const char* const ObjectMemberNames[] = {
    "Scale", "GetNPolygons", "AddPolygon", "RemovePolygon", "SetPolygon", "SetGouraud", "IsGouraud",
    "SetLambert", "IsLambert", "GetWidth", "GetHeight", "GetDepth", "HideBox", "ShowBox", "IsBoxVisible",
    "ReplacePolygonMaterial", "ReplaceMaterial", "ApplyMaterial", "AddAnimDefinition", "SetAnimDefinition",
    "DelAnimDefinition", "SetAnim", "GetAnim", "GetNFrames", "SetFrame", "GetFrame", "NextFrame",
    "PreviousFrame", "PlayAnim", "StopAnim", "SetAnimSpeed", "SetStatic", "SetWireFrame", "SetFlat",
    "SetMapped", "IsWireFrame", "IsFlat", "IsMapped", "GetPolygon", "GetNPoints", "RemovePoint", "GetPoint",
    "AddPoint", "SetShadowMode", "GetShadowMode", "EnableShadow", "SetShadowTexture", "SetShadowTextureSize",
    "GetShadowTexture", "GetShadowTextureWidth", "GetShadowTextureHeight", "AppendObjectAsMeshFrame",
    "GetNMeshFrames", "RemoveMeshFrame", "Clone", "Duplicate", "SetAnimMode", "GetAnimMode", "Save",
    "GetShadowMaterial",
};
// Checks the number of names only. Two names swapped in the list would still compile and give each
// member the other's id.
static_assert(std::size(ObjectMemberNames) == O_GetShadowMaterial - O_Scale + 1);

// In constant-id order from 0x7f (the first constant id is 0x7e).
constexpr uint32_t kFirstConstant = 0x7e;
// The values are signed 32-bit, so constants such as 0xABCD0002 need a cast and reach the script
// as negative integers.
struct ObjectConstant {
    const char* name;
    int32_t value;
};
constexpr ObjectConstant ObjectConstants[] = {
    {"COLLISION_TYPE_NONE", COLLISION_TYPE_NONE}, {"COLLISION_TYPE_STOP", COLLISION_TYPE_STOP},
    {"COLLISION_TYPE_SLIDE", COLLISION_TYPE_SLIDE}, {"RESTART", int32_t(0xABCD0002)},
    {"REVERSE", int32_t(0xABCD0001)}, {"LOOPINFINITE", -1}, {"SHADOW_MODE_TRUE", 0},
    {"SHADOW_MODE_TEXTURE", 1}, {"LOOPREVERSE", int32_t(0xABCD0004)}, {"ANIM_MODE_KINEMATIC", 1},
    {"ANIM_MODE_MESH", 2},
};
constexpr size_t kConstantCount = std::size(ObjectConstants);

using ObjectTable = std::array<MemberRecord, 1 + kLocationMemberCount + std::size(ObjectMemberNames) + kConstantCount + 1>;
// Lays the records out as the class itself, the inherited location members, the members of Object,
// the constants and an empty closing record. The array type is sized from the same lists, so a new
// name or constant makes room for itself.
ObjectTable MakeObjectTable()
{
    ObjectTable table{};
    size_t k = 0;
    table[k++] = {CLASS_Object, "Object", 0, 0};
    for (const MemberRecord& r : LocationMemberRecords)
        table[k++] = r;
    for (size_t i = 0; i < std::size(ObjectMemberNames); ++i)
        table[k++] = {uint32_t(O_Scale) + uint32_t(i), ObjectMemberNames[i], 0, 0};
    // Constant i gets id 0x7f + i, so RESTART at index 3 becomes 0x82. ObjectConstantGetters is
    // built from the same indices and must stay in step with this order.
    for (size_t i = 0; i < kConstantCount; ++i)
        table[k++] = {uint32_t(kFirstConstant + 1 + i), ObjectConstants[i].name, 0, MemberIsConstant};
    // Only the bare data pointer goes to RegisterClassTable, without a length, so the table
    // carries its own closing record with a null name.
    table[k] = {0, nullptr, 0, 0};
    return table;
}
// Filled at start-up by a function call and kept for the life of the program, so the pointer
// registered from it stays valid.
const ObjectTable ObjectMembers = MakeObjectTable();

// Builds one plain function per constant. Each lambda has its index fixed at compile time and
// captures nothing, which lets it convert to a function pointer; the one for index 5, for example,
// answers LOOPINFINITE, that is -1.
template <size_t... I>
constexpr std::array<ConstantGetter, sizeof...(I)> MakeGetters(std::index_sequence<I...>)
{
    return {[](CInterpretor* in) { in->GetResult()->SetInt(ObjectConstants[I].value); }...};
}
constexpr auto ObjectConstantGetters = MakeGetters(std::make_index_sequence<kConstantCount>());

// True only for an integer or double that was really given. Callers use it to tell an omitted or
// non-numeric argument from a number and keep their own default then.
bool IsNumber(const CValue* v)
{
    return !v->IsDefault() && (v->GetType() == CValue::Int || v->GetType() == CValue::Double);
}

// The pool's merging of equal points switched off for a scope, then on again as it was.
class MergeOff {
public:
    // Remembers the pool only if merging is on at this moment. With a null pool, or one whose
    // merging is already off, both ends of the scope do nothing, so an inner scope never switches
    // merging on too early for an outer one.
    explicit MergeOff(LBasePoint* pool) : m_pool(pool && pool->IsMergeEnabled() ? pool : nullptr)
    {
        if (m_pool)
            m_pool->DisableMerge();
    }
    ~MergeOff()
    {
        if (m_pool)
            m_pool->EnableMerge();
    }
    // A copy would switch merging on again when the first of the two objects dies, while the other
    // still needs it off.
    MergeOff(const MergeOff&) = delete;
    MergeOff& operator=(const MergeOff&) = delete;

private:
    // Null when there is nothing to restore.
    LBasePoint* m_pool;
};

// A polygon the driver made, destroyed by it unless the mesh takes it.
struct PolygonRelease {
    LAPICLBK* driver;
    // unique_ptr skips its deleter for a null pointer, so a null driver paired with a null polygon
    // is never dereferenced here.
    void operator()(LPolygon* p) const { driver->DestroyPolygon(p); }
};
using DriverPolygon = std::unique_ptr<LPolygon, PolygonRelease>;

}  // namespace

// Expands entry p of the array to the seven values that a vertex takes. Values the array does not
// have become 1, so a dimension of 3 yields x, y, z, 1, 1, 1, 1. The first three are set only from
// the array, so the dimension must be at least 3.
void PointArrayValues(const CIPointArray& array, int32_t p, float c[7])
{
    const int32_t kind = array.GetDimension();
    c[3] = c[4] = c[5] = c[6] = 1.0f;
    for (int32_t k = 0; k < kind && k < 7; ++k)
        c[k] = array.GetCoord(p, k);
    // With five values the second pair repeats the first: 1, 2, 3, 0.5, 0.25 becomes 1, 2, 3, 0.5,
    // 0.25, 0.5, 0.25.
    if (kind == 5) {
        c[5] = c[3];
        c[6] = c[4];
    }
}

void RegisterObjectClass()
{
    RegisterClassTable(ObjectMembers.data());
    RegisterConstantGetters(CLASS_Object, ObjectConstantGetters.data());
    RegisterClassMakerOf<CIObject>(CLASS_Object);
}

CIObject::CIObject(CInterpretor* interpretor) : CIWorldObject(interpretor, CLASS_Object)
{
    for (uint32_t c = 0; c < 2; ++c)
        m_channels[c].m_context = c;
}

// Takes its arguments by type and not by position: a World and an optional name in either order,
// the last of each kind winning. Any other argument raises 14.
void CIObject::Construct()
{
    CInterpretor* in = m_interpretor;
    CIWorld* world = nullptr;
    const char* name = "Object";
    for (int i = 0; i < in->GetArgCount(); ++i) {
        CValue* v = in->GetArg(i);
        if (v->IsObjectOfClass(CLASS_World))
            world = static_cast<CIWorld*>(v->GetObject());
        else if (v->GetType() == CValue::Text)
            name = v->GetString();
        else
            in->RaiseError(14);
    }
    // A script world without an engine world is refused just like a missing one, since the engine
    // object is made in the engine world.
    if (!world || !world->Engine())
        in->RaiseError(54);
    auto* object = new (std::nothrow) L3DObject(name, world->Engine(), nullptr);
    if (!object)
        in->RaiseError(15);
    SetInWorld(false);
    Link(world, object, true);
    NotifyChanged();
}

// Gives the script object for an engine object. Null and engine types outside the listed ones give
// null, which callers must expect.
CIWorldObject* CIObject::FromEngineObject(CInterpretor* interpretor, CIWorld* world, L3DObject* object)
{
    if (!object)
        return nullptr;
    switch (object->type) {
    case kTypePlain: case kTypeAnimated: case kTypeClone: case kTypeAnimatedClone: case kTypePlaceholder:
        break;
    default:
        return nullptr;
    }
    // The lookup must come before the allocation, because a second script object for the same
    // engine object would replace or compete with the link of the first.
    if (CIWorldObject* linked = Linked(object))
        return linked;
    auto* script = new (std::nothrow) CIObject(interpretor);
    if (!script)
        interpretor->RaiseError(15);
    script->Link(world, object, false);
    script->NotifyChanged();
    return script;
}

void CIObject::Destroy(int flag)
{
    // Queued polygon updates were registered with this object's pointer, so they are dropped
    // first, and both channels are stopped while the object is still whole. The base class takes
    // the rest down afterwards.
    m_interpretor->DropPolygonUpdates(this);
    for (int c = 0; c < 2; ++c)
        StopChannel(c);
    CIWorldObject::Destroy(flag);
}

int CIObject::OnObjectDying(CIBaseClassImpl* dying)
{
    // The second half of the test keeps a null argument from matching an object that has no world.
    if (dying == m_world && m_world) {
        // The engine object must stop pointing at this script object before the links between them
        // are dropped, or it would keep a callback to an object on its way out.
        if (m_object)
            m_object->callback = nullptr;
        ForgetFrameLists();
        DropEngineLinks();
        // Cleared before OnWorldLinkChanged, so that both channels are given a null world to
        // repaint and not the dying one.
        m_world = nullptr;
        OnWorldLinkChanged();
        BeginDestroy();
        return 1;
    }
    return CIWorldObject::OnObjectDying(dying);
}

// The channels let go of their frame lists before the base class handles the loss of the engine
// object, so no channel is left with a list from it.
void CIObject::OnEngineDelete()
{
    ForgetFrameLists();
    CIWorldObject::OnEngineDelete();
}

void CIObject::OnWorldLinkChanged()
{
    // Channels get a world to repaint only while the object is in it. Restate has to follow each
    // assignment so that the channel takes the new value into account.
    CIWorld* world = IsInWorld() ? m_world : nullptr;
    for (Channel& c : m_channels) {
        c.repaintWorld = world;
        Restate(c);
    }
}

void CIObject::ForgetFrameLists()
{
    for (Channel& c : m_channels) {
        c.list = NoFrames();
        Restate(c);
    }
}

void CIObject::UpdateBounds()
{
    if (m_object) {
        // Normals are computed first and the box after them; without an engine object the call
        // does nothing.
        m_object->ComputeVertexNormals(nullptr, nullptr);
        m_object->UpdateBoundingBox(0);
    }
}

void CIObject::Rebuild(int full)
{
    if (m_object)
        m_object->UpdateBoundingBox(full);
}

bool CIObject::IsClone() const { return m_object && (m_object->type & kTypeCloneBit); }

// Guards the members that a clone may not use. Callers go straight on after it, so they count on
// RaiseError not returning.
void CIObject::RefuseClone()
{
    if (IsClone())
        m_interpretor->RaiseError(126);
}

// Adds a vertex for every coordinate triple, Point3D or PointArray entry from argument first on;
// the kinds can be mixed. A triple uses up three arguments and an object one, so 10, 0, 0 followed
// by an array of two points moves i from 0 to 3 to 4 and offers three vertices.
void CIObject::AddVerticesFromArguments(LPolygon* polygon, int first)
{
    CInterpretor* in = m_interpretor;
    LBasePoint* pool = m_object ? m_object->GetPoints() : nullptr;
    for (int i = first; i < in->GetArgCount();) {
        CValue* v = in->GetArg(i);
        if (v->GetType() != CValue::Object) {
            const float x = float(in->GetArgDouble(i));
            const float y = float(in->GetArgDouble(i + 1));
            const float z = float(in->GetArgDouble(i + 2));
            // With merging off, coordinates equal to those of an existing point are not joined to
            // that point.
            MergeOff merge(pool);
            // A polygon that is full drops the vertex.
            polygon->AddVertexCoords(x, y, z, 1.0f, 1.0f, 1.0f, 1.0f);
            i += 3;
            continue;
        }
        CIBaseClassImpl* object = v->GetObject();
        if (object && object->GetClassId() == CLASS_Point3D) {
            auto* point = static_cast<CIPoint3D*>(object);
            // A Point3D hands over its existing engine point and not a copy of its coordinates, so
            // it has to come from the same world.
            if (point->World() != m_world)
                in->RaiseError(120);
            if (!point->Engine() || polygon->AddVertex(point->Engine()) != 0)
                in->RaiseError(83);
        } else if (object && object->GetClassId() == CLASS_PointArray) {
            auto* array = static_cast<CIPointArray*>(object);
            const int32_t kind = array->GetDimension();
            // PointArrayValues fills the vertex completely only for the dimensions accepted here.
            if (kind != 3 && kind != 5 && kind != 7)
                in->RaiseError(57);
            MergeOff merge(pool);
            for (int32_t p = 0; p < array->GetCount(); ++p) {
                float c[7];
                PointArrayValues(*array, p, c);
                // Unlike a coordinate triple, an array entry that the polygon refuses raises 83.
                // Entries added before it are not taken back here.
                if (polygon->AddVertexCoords(c[0], c[1], c[2], c[3], c[4], c[5], c[6]) != 0)
                    in->RaiseError(83);
            }
        } else {
            in->RaiseError(53);
        }
        ++i;
    }
}

// Sorts the members into groups by id. Location members are passed on even without an engine
// object; all others answer 0 in that case, so the group methods can use m_object without testing
// it.
void CIObject::Execute(int memberId)
{
    if (memberId <= kLocationMemberCount) {
        ExecuteLocation(memberId);
        return;
    }
    CValue* result = m_interpretor->GetResult();
    if (!m_object) {
        result->SetInt(0);
        return;
    }
    // Relies on the animation members standing together in the enum; the two mode members lie
    // outside that run and are tested on their own.
    if (memberId >= O_AddAnimDefinition && memberId <= O_SetAnimSpeed) {
        ExecuteAnimation(memberId);
        return;
    }
    if (memberId == O_SetAnimMode || memberId == O_GetAnimMode) {
        ExecuteAnimation(memberId);
        return;
    }
    if ((memberId >= O_SetShadowMode && memberId <= O_GetShadowTextureHeight) || memberId == O_GetShadowMaterial) {
        ExecuteShadow(memberId);
        return;
    }
    ExecuteMesh(memberId);
}

// Cases that change the object end in break and reach the shared NotifyChanged at the bottom.
// Cases that return are queries, or calls whose own method decides about notifying.
void CIObject::ExecuteMesh(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    L3DObject* o = m_object;
    switch (memberId) {
    case O_Scale:
        // A single argument scales all axes alike; any other count goes through ScaleFactorArg for
        // each axis.
        if (in->GetArgCount() == 1) {
            o->ScaleUniform(in->GetArgFloat(0));
        } else {
            o->Scale(ScaleFactorArg(in, 0), ScaleFactorArg(in, 1), ScaleFactorArg(in, 2));
        }
        break;
    case O_GetNPolygons: result->SetInt(o->GetPolygonCount(0)); return;
    case O_AddPolygon: AddPolygon(); return;
    case O_RemovePolygon:
        RefuseClone();
        o->RemovePolygon(in->IsArgDefault(0) ? -1 : in->GetArgInt(0));
        in->QueuePolygonUpdate(this, false, true);
        break;
    case O_SetPolygon: {
        RefuseClone();
        LPolygon* p = o->GetPolygon(in->GetArgInt(0));
        if (!p)
            in->RaiseError(52);
        // Argument 0 has chosen the polygon, so the new vertices are read from argument 1 on. An
        // error in them comes after this call has already changed the polygon.
        p->RemoveVertexAt(-1);
        AddVerticesFromArguments(p, 1);
        in->QueuePolygonUpdate(this, true, true);
        break;
    }
    case O_SetGouraud: o->SetGouraud(in->GetArgInt(0) != 0); break;
    case O_IsGouraud: result->SetInt(o->IsGouraud()); return;
    case O_SetLambert: o->SetLambert(in->GetArgInt(0) != 0); break;
    case O_IsLambert: result->SetInt(o->IsLambert()); return;
    case O_GetWidth: result->SetDouble(o->GetWidth()); return;
    case O_GetHeight: result->SetDouble(o->GetHeight()); return;
    case O_GetDepth: result->SetDouble(o->GetDepth()); return;
    case O_HideBox: o->ShowBoundingBox(0, 0); break;
    case O_ShowBox: o->ShowBoundingBox(1, 0); break;
    case O_IsBoxVisible: result->SetInt(o->IsBoundingBoxShown()); return;
    case O_ReplacePolygonMaterial: case O_ReplaceMaterial: case O_ApplyMaterial:
        ReplaceMaterialMember(memberId);
        return;
    case O_GetPolygon: {
        LPolygon* p = o->GetPolygon(in->GetArgInt(0));
        if (!p)
            in->RaiseError(52);
        CIPolygon* polygon = CIPolygon::FromEnginePolygon(in, m_world, p);
        polygon ? result->SetObject(polygon) : result->SetInt(0);
        return;
    }
    case O_GetNPoints: {
        const LBasePoint* pool = o->GetPoints();
        result->SetInt(pool ? pool->count : 0);
        return;
    }
    case O_RemovePoint: {
        RefuseClone();
        LBasePoint* pool = o->GetPoints();
        L3DPoint* point = pool ? pool->GetPoint(in->GetArgInt(0)) : nullptr;
        if (!point)
            in->RaiseError(89);
        // A point that polygons still use stays: dropping its pool entry would free it under
        // them.
        if (point->useCount == 0)
            pool->RemovePoint(point);
        // The object counts as changed here even when the point was still in use and stayed.
        break;
    }
    case O_GetPoint: {
        LBasePoint* pool = o->GetPoints();
        L3DPoint* point = pool ? pool->GetPoint(in->GetArgInt(0)) : nullptr;
        if (!point)
            in->RaiseError(89);
        CIPoint3D* script = CIPoint3D::FromEnginePoint(in, m_world, point, this);
        script ? result->SetObject(script) : result->SetInt(0);
        return;
    }
    case O_AddPoint: AddPoint(); return;
    case O_AppendObjectAsMeshFrame: AppendObjectAsMeshFrame(); return;
    case O_GetNMeshFrames:
        RefuseClone();
        result->SetInt(o->GetFrameCount());
        return;
    case O_RemoveMeshFrame: RemoveMeshFrame(); return;
    case O_Clone: CloneOrDuplicate(true); return;
    case O_Duplicate: CloneOrDuplicate(false); return;
    case O_Save:
        RefuseClone();
        m_world->SaveObject(in->GetArgString(0), o);
        return;
    case O_SetStatic: m_world->MarkStatic(o); return;
    case O_SetWireFrame: o->SetWireframe(in->GetArgInt(0)); break;
    case O_SetFlat: o->SetFlat(in->GetArgInt(0)); break;
    case O_SetMapped:
        RefuseClone();
        o->SetMapped(in->GetArgInt(0));
        break;
    case O_IsWireFrame: result->SetInt(o->IsWireframe()); return;
    case O_IsFlat: result->SetInt(o->IsFlat()); return;
    case O_IsMapped: result->SetInt(o->IsMapped()); return;
    default: return;
    }
    NotifyChanged();
}

void CIObject::AddPolygon()
{
    CInterpretor* in = m_interpretor;
    RefuseClone();
    LAPICLBK* driver = m_world->Engine()->GetDriver();
    // The polygon belongs to this scope until the mesh accepts it, so each early exit through a
    // return gives it back to the driver that made it.
    DriverPolygon polygon(driver ? driver->CreatePolygon(m_object, 0, nullptr) : nullptr, PolygonRelease{driver});
    if (!polygon)
        in->RaiseError(15);
    // Has to be set before the vertices are added, since it limits how many the polygon takes.
    polygon->maxVertices = 4;
    AddVerticesFromArguments(polygon.get(), 0);
    // While a polygon batch is open the mesh is given 0 in place of 1, and the queued update below
    // carries the batch flag in both places.
    const bool batch = in->IsPolygonBatchOpen();
    if (m_object->AddPolygon(polygon.get(), batch ? 0 : 1) != 0) {
        // The refused polygon goes back to the driver.
        in->GetResult()->SetInt(-1);
        return;
    }
    // The mesh owns the polygon from here on. Without the release it would be destroyed at the end
    // of the scope while the mesh still holds it.
    polygon.release();
    in->QueuePolygonUpdate(this, batch, batch);
    NotifyChanged();
    // The result is a zero-based index: with three polygons after the call the script gets 2.
    in->GetResult()->SetInt(m_object->GetPolygonCount(0) - 1);
}

// Reads up to seven numbers from arguments 1 to 7; argument 0 is not looked at. Anything not given
// as a number stays 0, unlike the 1 that polygon vertices get for missing values.
void CIObject::AddPoint()
{
    CInterpretor* in = m_interpretor;
    RefuseClone();
    if (in->GetArgCount() > 8)
        in->RaiseError(14);
    float c[7] = {0, 0, 0, 0, 0, 0, 0};
    int read = 0;
    for (int k = 0; k < 7; ++k)
        if (IsNumber(in->GetArg(k + 1))) {
            c[k] = float(in->GetArgDouble(k + 1));
            read = k + 1;
        }
    // Here read is the position of the last number found. If it is at most 5, the second pair
    // repeats the first, so 1, 2, 3, 0.5, 0.25 also sets c[5] to 0.5 and c[6] to 0.25. A sixth or
    // seventh number turns the copying off.
    if (read <= 5) {
        c[5] = c[3];
        c[6] = c[4];
    }
    LAPICLBK* driver = m_world->Engine()->GetDriver();
    L3DPoint* point = driver ? driver->CreatePoint(c[0], c[1], c[2], c[3], c[4], c[5], c[6]) : nullptr;
    LBasePoint* pool = m_object->GetPoints();
    // If only the pool is missing, the new point has no owner yet and must go back to the driver
    // before the error is raised.
    if (!point || !pool) {
        if (point)
            driver->DestroyPoint(point);
        in->RaiseError(15);
    }
    const int32_t index = pool->AddPoint(point);
    NotifyChanged();
    in->GetResult()->SetInt(index);
}

void CIObject::ReplaceMaterialMember(int memberId)
{
    CInterpretor* in = m_interpretor;
    RefuseClone();
    // Fetches a material argument and insists that it belongs to this object's world, since the
    // polygons will refer to its engine material.
    auto materialArg = [&](int i) {
        auto* m = static_cast<CIMaterial*>(in->GetArgObjectOfClass(i, CLASS_Material));
        if (m->World() != m_world)
            in->RaiseError(125);
        return m->Engine();
    };
    LMaterial* material = materialArg(0);
    // Visits each polygon of the object, or none if there is no list. The next node is read after
    // the call, so f must not remove the node it is given.
    auto forEach = [&](auto&& f) {
        if (LDataLink* list = m_object->GetPolygonList())
            for (LDataLinkNode* n = list->head; n; n = n->next)
                f(static_cast<LPolygon*>(n->data));
    };
    switch (memberId) {
    case O_ReplacePolygonMaterial: {
        // An omitted index and an explicit -1 both mean every polygon. An index without a polygon
        // answers 0 and raises no error.
        const int32_t index = in->IsArgDefault(1) ? -1 : in->GetArgInt(1);
        int accepted = 1;
        if (index == -1) {
            forEach([&](LPolygon* p) { p->SetMaterial(material); });
        } else if (LPolygon* p = m_object->GetPolygon(index)) {
            p->SetMaterial(material);
        } else {
            accepted = 0;
        }
        NotifyChanged();
        in->GetResult()->SetInt(accepted);
        return;
    }
    case O_ReplaceMaterial:
        // Without a second material there is nothing to search for, so the first one goes on every
        // polygon. With two, the first is the one replaced and the second the one put in its
        // place.
        if (in->IsArgDefault(1)) {
            forEach([&](LPolygon* p) { p->SetMaterial(material); });
        } else {
            auto* to = static_cast<CIMaterial*>(in->GetArgObjectOfClass(1, CLASS_Material));
            m_object->ReplaceMaterial(material, to->Engine(), 0);
        }
        break;
    default:
        // The mapping is applied when argument 1 is omitted or is 1. Any other number, such as 0,
        // only sets the material and leaves the texture coordinates alone.
        if (in->IsArgDefault(1) || in->GetArgInt(1) == 1)
            m_object->ApplySphericalMapping();
        forEach([&](LPolygon* p) { p->SetMaterial(material); });
        break;
    }
    NotifyChanged();
}

void CIObject::AppendObjectAsMeshFrame()
{
    CInterpretor* in = m_interpretor;
    RefuseClone();
    CValue* v = in->GetArg(0);
    if (!v->IsObjectOfClass(CLASS_Object))
        in->RaiseError(94);
    auto* other = static_cast<CIObject*>(v->GetObject());
    if (other->m_world != m_world)
        in->RaiseError(122);
    // Appending an object to itself, or one without an engine object, is quietly ignored.
    if (!other->m_object || other == this)
        return;
    const LBasePoint* pool = m_object->GetPoints();
    // A sole frame without points is only a placeholder. It is removed first so that the appended
    // frames start at index 0: adding an object of three frames then gives three and not four.
    if (m_object->GetFrameCount() == 1 && pool && pool->count == 0)
        m_object->RemoveMeshFrame(0, 1);
    m_object->AppendMeshFrames(*other->m_object);
    NotifyChanged();
    other->NotifyChanged();
}

void CIObject::RemoveMeshFrame()
{
    CInterpretor* in = m_interpretor;
    RefuseClone();
    const int32_t count = m_object->GetFrameCount();
    // The unsigned comparison rejects negative indices together with those that are too large,
    // because -1 turns into 4294967295.
    if (in->IsArgDefault(0) || !IsNumber(in->GetArg(0)) || uint32_t(in->GetArgInt(0)) >= uint32_t(count))
        in->RaiseError(14);
    // Frames are not renumbered under a running mesh animation, so channel 1 has to be stopped
    // first.
    if (m_channels[1].playing)
        in->RaiseError(95);
    const int32_t index = in->GetArgInt(0);
    LMultiBasePoly& list = *m_object;
    // Goes from the last sequence to the first so that a removal does not shift those still to be
    // visited. The name is copied out because it is stored inside the very sequence that is being
    // removed.
    auto removeWhere = [&](auto&& doomed) {
        for (int32_t i = list.GetSequenceCount() - 1; i >= 0; --i) {
            LAnimationSequence* s = list.SequenceAt(i);
            if (doomed(*s)) {
                char name[LAnimationSequence::kNameSize];
                std::memcpy(name, s->name, sizeof name);
                list.RemoveSequence(name);
            }
        }
    };
    // The last frame itself is kept, so the object never loses its mesh here. Only the sequences
    // go, and the call still answers 1.
    if (count == 1) {
        removeWhere([](const LAnimationSequence&) { return true; });
        in->GetResult()->SetInt(1);
        NotifyChanged();
        return;
    }
    // Frames above the removed one move down by one, and the sequences have to follow: removing
    // frame 2 turns a sequence from 4 to 6 into one from 3 to 5.
    for (int32_t i = 0; i < list.GetSequenceCount(); ++i) {
        LAnimationSequence* s = list.SequenceAt(i);
        s->last -= s->last > index ? 1 : 0;
        s->first -= s->first > index ? 1 : 0;
        s->current -= s->current > index ? 1 : 0;
    }
    removeWhere([&](const LAnimationSequence& s) { return s.first == index && s.last == index; });
    const int status = m_object->RemoveMeshFrame(index, 1);
    // The engine reports success as 0, while the script gets 1 for success and 0 for failure.
    in->GetResult()->SetInt(status == 0 ? 1 : 0);
    NotifyChanged();
}

void CIObject::CloneOrDuplicate(bool clone)
{
    CInterpretor* in = m_interpretor;
    RefuseClone();
    // The place starts at the origin; an object of a class that is no place gives none, and
    // the engine keeps the place it gives the new object itself.
    L3DLocation place;
    const bool placed = ReadLocationArgs(in, place, 0) != 0;
    L3DObject* made = clone ? m_object->Clone(placed ? &place : nullptr) : m_object->Copy(placed ? &place : nullptr);
    CIBaseClassImpl* wrapped = made ? WrapEngineObject(in, m_world, made) : nullptr;
    // The animation mode is kept in the script object and not in the engine object, so it has to
    // be carried over by hand. A null or differently typed wrapper fails the cast and is skipped.
    if (auto* object = dynamic_cast<CIObject*>(wrapped))
        object->m_animMode = m_animMode;
    wrapped ? in->GetResult()->SetObject(wrapped) : in->GetResult()->SetInt(0);
    // Only a clone marks the source object as changed; a duplicate does not.
    if (clone)
        NotifyChanged();
}

void CIObject::ExecuteShadow(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    L3DObject* o = m_object;
    // Read once before any case changes the shadow, so it describes the state at the time of the
    // call.
    const bool textureOn = (o->flags & kObjTextureShadow) != 0;
    switch (memberId) {
    case O_SetShadowMode: {
        const int32_t mode = in->GetArgInt(0);
        // Mode 0 is the projected shadow and mode 1 the texture shadow. The other kind is switched
        // off first so that both are not on together, and choosing a mode also turns its shadow
        // on.
        if (mode == 0) {
            if (textureOn)
                o->EnableShadow(0);
            o->SetProjectedShadow(1);
        } else if (mode == 1) {
            if (o->HasProjectedShadow())
                o->SetProjectedShadow(0);
            o->EnableShadow(1);
        } else {
            in->RaiseError(14);
        }
        // Kept even while the shadow is off, because EnableShadow needs it to know which kind to
        // switch.
        m_shadowMode = mode;
        NotifyChanged();
        return;
    }
    case O_GetShadowMode: result->SetInt(m_shadowMode); return;
    case O_EnableShadow: {
        const int32_t flag = in->IsArgDefault(0) ? 1 : in->GetArgInt(0);
        if (flag != 0 && flag != 1)
            in->RaiseError(14);
        const bool on = m_shadowMode == 1 ? textureOn : o->HasProjectedShadow() != 0;
        // A request for the state already in force returns early, without touching the engine or
        // reporting a change.
        if (on == (flag == 1))
            return;
        if (m_shadowMode == 1)
            o->EnableShadow(flag);
        else
            o->SetProjectedShadow(flag);
        NotifyChanged();
        return;
    }
    case O_SetShadowTexture: {
        RefuseClone();
        CValue* v = in->GetArg(0);
        if (!v->IsObjectOfClass(CLASS_Texture))
            in->RaiseError(93);
        auto* texture = static_cast<CITexture*>(v->GetObject());
        if (texture->World() != m_world)
            in->RaiseError(121);
        o->SetShadowTexture(texture->Engine());
        NotifyChanged();
        return;
    }
    case O_SetShadowTextureSize: {
        RefuseClone();
        int32_t w = 0, h = 0;
        // Starts from the current size so that an omitted argument keeps its value: 64 by 64 with
        // only a height of 128 given becomes 64 by 128.
        o->GetShadowTextureSize(&w, &h);
        if (IsNumber(in->GetArg(0)))
            w = in->GetArgInt(0);
        if (IsNumber(in->GetArg(1)))
            h = in->GetArgInt(1);
        o->SetShadowTextureSize(w, h);
        NotifyChanged();
        return;
    }
    case O_GetShadowTexture: {
        CITexture* texture = GetTextureObject(in, m_world, o->GetShadowTexture());
        texture ? result->SetObject(texture) : result->SetInt(0);
        return;
    }
    case O_GetShadowTextureWidth: case O_GetShadowTextureHeight: {
        int32_t w = 0, h = 0;
        // An object without shadow data answers 0 for both measures.
        if (o->shadow)
            o->GetShadowTextureSize(&w, &h);
        result->SetInt(memberId == O_GetShadowTextureWidth ? w : h);
        return;
    }
    // Of the ids that Execute sends here, only O_GetShadowMaterial has no case of its own. An
    // object without a shadow material answers 0.
    default: {
        CIMaterial* material = CIMaterial::WrapEngineMaterial(in, m_world, o->GetShadowMaterial());
        material ? result->SetObject(material) : result->SetInt(0);
        return;
    }
    }
}
