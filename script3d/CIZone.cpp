// The script class Zone.
#include "script3d/CIZone.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/L3DZone.h"
#include "script3d/CIWorld.h"

#include <array>
#include <new>

namespace {

enum ZoneMember : int { Z_IsIn = 0x42, Z_SetSize, Z_GetWidth, Z_GetHeight, Z_GetDepth };

// The located members, then the Zone's own from 0x42, then the constants from 0x48.
using ZoneTable = std::array<MemberRecord, 1 + kLocationMemberCount + 5 + 3 + 1>;
// MakeLocatedTable supplies a first record, the located members and three constants. The Zone's
// own five go in between, so k counts the output while i counts within each source.
ZoneTable MakeZoneTable()
{
    const LocatedTable located = MakeLocatedTable(CLASS_Zone, "Zone", 0x48);
    ZoneTable table{};
    size_t k = 0;
    for (size_t i = 0; i <= size_t(kLocationMemberCount); ++i)
        table[k++] = located[i];
    const char* const own[] = {"IsIn", "SetSize", "GetWidth", "GetHeight", "GetDepth"};
    // Ids come from the position in the list, so own must keep the order of ZoneMember: GetDepth
    // at i = 4 gets 0x46.
    for (size_t i = 0; i < std::size(own); ++i)
        table[k++] = {uint32_t(Z_IsIn) + uint32_t(i), own[i], 0, 0};
    for (size_t i = 0; i < 3; ++i)
        table[k++] = located[size_t(kLocationMemberCount) + 1 + i];
    table[k] = {0, nullptr, 0, 0};
    return table;
}
const ZoneTable ZoneMembers = MakeZoneTable();

constexpr int32_t kDefaultSize = 100;

}  // namespace

void RegisterZoneClass()
{
    RegisterClassTable(ZoneMembers.data());
    RegisterConstantGetters(CLASS_Zone, CollisionTypeConstants);
    RegisterClassMakerOf<CIZone>(CLASS_Zone);
}

CIZone::CIZone(CInterpretor* interpretor) : CILocation(interpretor, CLASS_Zone) {}

void CIZone::Construct()
{
    CInterpretor* in = m_interpretor;
    CIWorld* world = WorldArg(in, 0);
    L3DLocation start;
    start.SetPosition(0, 0, 0);
    // sizes is the index of the first size argument, after any position. With fewer than two
    // arguments the loop below does not run, and the zone gets 100 each way at 0, 0, 0.
    int sizes = in->GetArgCount() >= 2 ? ReadPositionArgs(in, start, 1) : in->GetArgCount();
    int32_t size[3] = {kDefaultSize, kDefaultSize, kDefaultSize};
    // An object that gives no position has the sizes read from the first argument on.
    for (int k = 0; k < 3 && in->GetArgCount() >= 2; ++k) {
        CValue* v = in->GetArg(sizes + k);
        if (v->IsDefault())
            continue;
        if (v->GetType() == CValue::Object)
            in->RaiseError(18);
        size[k] = in->GetArgInt(sizes + k);
    }
    if (!world || !world->Engine())
        in->RaiseError(54);
    L3DWorld* engine = world->Engine();
    L3DZone* zone = engine->zones ? engine->zones->CreateZone(&start, size[0], size[1], size[2], 1, this) : nullptr;
    // A zone that cannot be made is an error, not a Zone without zone.
    if (!zone)
        in->RaiseError(15);
    Attach(world, zone);
}

// Shared by Construct and GetZoneObject, which have both checked that zone is not null; world must
// not be null either. The callback set here is what lets GetZoneObject find this script object
// again.
void CIZone::Attach(CIWorld* world, L3DZone* zone)
{
    m_world = world;
    m_zone = zone;
    zone->callback = this;
    world->RefreshViews();
    AttachEngineObject(zone, zone, true);
}

CIZone* CIZone::GetZoneObject(CInterpretor* interpretor, CIWorld* world, L3DZone* zone)
{
    if (!zone)
        return nullptr;
    // A callback of another class does not count as a Zone; Attach then replaces it with the new
    // object.
    if (zone->callback)
        if (auto* linked = dynamic_cast<CIZone*>(zone->callback))
            return linked;
    auto* script = new (std::nothrow) CIZone(interpretor);
    if (!script)
        interpretor->RaiseError(15);
    script->Attach(world, zone);
    return script;
}

void ReturnZoneObject(CInterpretor* interpretor, CIWorld* world, L3DZone* zone)
{
    if (CIZone* script = CIZone::GetZoneObject(interpretor, world, zone))
        interpretor->GetResult()->SetObject(script);
    else
        interpretor->GetResult()->SetInt(0);
}

void CIZone::OnEngineDelete()
{
    // The pointer is cleared because the engine zone is going: Execute then answers 0 for the
    // Zone's own members, and Destroy has no zone to remove.
    m_zone = nullptr;
    CILocation::OnEngineDelete();
}

void CIZone::NotifyChanged()
{
    if (m_world)
        m_world->RefreshViews();
}

void CIZone::Destroy(int flag)
{
    if (L3DZone* zone = m_zone) {
        // The callback is cleared before RemoveZone, so the removal cannot reach this object
        // through it. With a non-zero flag the zone is left in the world's list.
        zone->callback = nullptr;
        m_zone = nullptr;
        DropEngineLinks();
        if (!flag && m_world && m_world->Engine() && m_world->Engine()->zones) {
            m_world->Engine()->zones->RemoveZone(zone, 1);
            m_world->RefreshViews();
        }
    }
    CILocation::Destroy(flag);
}

int CIZone::OnObjectDying(CIBaseClassImpl* dying)
{
    // When the world dies, the zone stays with its list and only the links are cut, so a later
    // Destroy finds neither zone nor world. This case answers 1 without asking the base class.
    if (dying == m_world && m_world) {
        m_world = nullptr;
        if (m_zone)
            m_zone->callback = nullptr;
        m_zone = nullptr;
        DropEngineLinks();
        return 1;
    }
    return CILocation::OnObjectDying(dying);
}

void CIZone::Execute(int memberId)
{
    if (memberId <= kLocationMemberCount) {
        ExecuteLocation(memberId);
        return;
    }
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    L3DZone* zone = m_zone;
    if (!zone) {
        result->SetInt(0);
        return;
    }
    switch (memberId) {
    case Z_IsIn: {
        L3DLocation where;
        where.SetPosition(0, 0, 0);
        ReadPositionArgs(in, where, 0);
        result->SetInt(zone->ContainsObject(where));
        return;
    }
    case Z_SetSize: {
        if (in->GetArgCount() > 3)
            in->RaiseError(13);
        int32_t size[3];
        // An omitted size is passed as kKeep instead of a number, so one length can be set alone.
        for (int k = 0; k < 3; ++k)
            size[k] = in->IsArgDefault(k) ? L3DZone::kKeep : in->GetArgInt(k);
        zone->BuildMesh(zone, size[0], size[1], size[2], 1);
        NotifyChanged();
        return;
    }
    case Z_GetWidth: case Z_GetHeight: case Z_GetDepth:
        // The three ids follow one another, so the difference is the index: Z_GetHeight gives 1.
        result->SetInt(int32_t(zone->lengths[memberId - Z_GetWidth]));
        return;
    default: return;
    }
}
