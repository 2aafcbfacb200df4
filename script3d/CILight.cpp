// The script class Light.
#include "script3d/CILight.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "engine3d/L3DLight.h"
#include "engine3d/L3DWorld.h"
#include "script3d/CIWorld.h"
#include "ui/CISurface.h"

#include <new>

namespace {

// Gives scripts a light of a World: its member table, its construction from script arguments and
// the calls passed on to the engine light. Construct sorts the arguments, has the world's light
// list create the light and hands it to Link, which WrapEngineLight also uses for a light that
// exists already. From then on the light's callback and this object's engine links refer to each
// other until Destroy or OnObjectDying cuts both. A member id goes to ExecuteLocation first and
// reaches the switch here when that declines it.
enum LightMember : uint32_t {
    LI_SetIntensity = 0x42, LI_SetRadius, LI_GetColor, LI_GetIntensity, LI_GetRadius, LI_SetColor,
    LI_HideBox, LI_ShowBox, LI_IsBoxVisible,
};
constexpr uint32_t kFirstLightConstant = 0x4C;
constexpr int32_t kStaticLight = int32_t(0x89AF0001u);
constexpr int32_t kDynamicLight = int32_t(0x89AF0002u);

using LightTable = std::array<MemberRecord, kLocationMemberCount + 9 + 5 + 2>;
// The array type counts the rows: the class record, the shared members, 9 own members, 5 constants
// and the zero terminator. A new member or constant needs the size raised with it.
LightTable MakeLightTable()
{
    LightTable table{};
    size_t k = 0;
    table[k++] = {CLASS_Light, "Light", 0, 0};
    for (const MemberRecord& r : LocationMemberRecords)
        table[k++] = r;
    const char* const own[] = {"SetIntensity", "SetRadius", "GetColor", "GetIntensity", "GetRadius",
                               "SetColor", "HideBox", "ShowBox", "IsBoxVisible"};
    // Ids count up from LI_SetIntensity, so the names must stand in the order of LightMember: i =
    // 2 gives 0x44, which is LI_GetColor.
    for (uint32_t i = 0; i < std::size(own); ++i)
        table[k++] = {LI_SetIntensity + i, own[i], 0, 0};
    const char* const constants[] = {"COLLISION_TYPE_NONE", "COLLISION_TYPE_STOP", "COLLISION_TYPE_SLIDE", "STATIC",
                                     "DYNAMIC"};
    for (uint32_t i = 0; i < std::size(constants); ++i)
        table[k++] = {kFirstLightConstant + i, constants[i], 0, MemberIsConstant};
    table[k] = {0, nullptr, 0, 0};
    return table;
}
const LightTable LightMembers = MakeLightTable();

// Same order as the five constant names in MakeLightTable; the two lists have to change together.
const ConstantGetter LightConstants[5] = {
    CollisionTypeConstants[0],
    CollisionTypeConstants[1],
    CollisionTypeConstants[2],
    [](CInterpretor* in) { in->GetResult()->SetInt(kStaticLight); },
    [](CInterpretor* in) { in->GetResult()->SetInt(kDynamicLight); },
};

bool IsNumber(const CValue* v)
{
    return !v->IsDefault() && (v->GetType() == CValue::Int || v->GetType() == CValue::Double);
}

}  // namespace

void RegisterLightClass()
{
    RegisterClassTable(LightMembers.data());
    RegisterConstantGetters(CLASS_Light, LightConstants);
    RegisterClassMakerOf<CILight>(CLASS_Light);
}

CILight::CILight(CInterpretor* interpretor) : CILocation(interpretor, CLASS_Light) {}

L3DLight* CILight::Engine() const { return static_cast<L3DLight*>(m_object); }

void CILight::Link(CIWorld* world, L3DLight* light, bool createdHere)
{
    // The world has to be set before NotifyChanged, which does nothing without one.
    m_world = world;
    light->callback = this;
    NotifyChanged();
    AttachEngineObject(light, light, createdHere);
}

CILight* CILight::WrapEngineLight(CInterpretor* interpretor, CIWorld* world, L3DLight* light)
{
    if (!light)
        return nullptr;
    // A light with a callback is linked already, so its script object is returned and no second
    // one is made. A callback of another class gives null.
    if (light->callback)
        return dynamic_cast<CILight*>(light->callback);
    auto* script = new (std::nothrow) CILight(interpretor);
    if (!script)
        interpretor->RaiseError(15);
    script->Link(world, light, false);
    return script;
}

void CILight::Construct()
{
    CInterpretor* in = m_interpretor;
    uint32_t colour = 0xFFFFFF;
    // Defaults for the second to fourth plain value, stored at which - 1: a World, 0xFF0000 and
    // 200 give radius 200 and keep intensity 40 and the dynamic kind.
    int32_t values[3] = {100, 40, L3DLight::kDynamic};  // radius, intensity, kind
    L3DLocation start;
    start.SetPosition(0, 0, 0);
    CIWorld* world = nullptr;
    int counted = 0;
    for (int i = 0; i < in->GetArgCount(); ++i) {
        CValue* value = in->GetArg(i);
        if (value->GetType() == CValue::Object) {
            CIBaseClassImpl* object = value->GetObject();
            if (object && object->GetClassId() == CLASS_World) {
                world = static_cast<CIWorld*>(object);
            } else if (IsLocationSource(object)) {
                if (const L3DLocation* source = static_cast<CILocation*>(object)->EngineLocation())
                    start.SetFrom(*source);
            } else {
                in->RaiseError(14);
            }
            continue;
        }
        // The other values count in their order, left-out ones included.
        const int which = counted++;
        // A left-out value has used up its place but keeps its default, and values past the fourth
        // are ignored.
        if (!IsNumber(value) || which > 3)
            continue;
        if (which == 0)
            colour = uint32_t(value->GetInt()) & 0xFFFFFF;
        else if (which == 3)
            values[2] = value->GetInt() == kStaticLight ? L3DLight::kStatic : L3DLight::kDynamic;
        else
            values[which - 1] = value->GetInt();
    }
    // The code below uses world directly, so it depends on RaiseError not returning.
    if (!world)
        in->RaiseError(50);
    if (!world->Engine())
        in->RaiseError(55);
    L3DLight* light = world->Engine()->lights->CreateLight(values[2], &start, values[0], values[1], SwapRedBlue(colour));
    if (!light)
        in->RaiseError(15);
    Link(world, light, true);
}

void CILight::NotifyChanged()
{
    if (m_world)
        m_world->RefreshViews();
}

void CILight::Destroy(int flag)
{
    // The callback and the links go before RemoveLight, so the light being removed no longer
    // refers to this object. A nonzero flag leaves the light in the world's list.
    if (L3DLight* light = Engine()) {
        light->callback = nullptr;
        DropEngineLinks();
        if (!flag && m_world && m_world->Engine()) {
            m_world->Engine()->lights->RemoveLight(light, 1);
            m_world->RefreshViews();
        }
    }
    CILocation::Destroy(flag);
}

int CILight::OnObjectDying(CIBaseClassImpl* dying)
{
    if (dying != m_world)
        return CILocation::OnObjectDying(dying);
    // The callback is cleared while Engine() still finds the light; after DropEngineLinks it could
    // not be reached.
    if (L3DLight* light = Engine())
        light->callback = nullptr;
    DropEngineLinks();
    m_world = nullptr;
    return 1;
}

void CILight::Execute(int memberId)
{
    if (ExecuteLocation(memberId))
        return;
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    L3DLight* light = Engine();
    if (!light) {
        result->SetInt(0);
        return;
    }
    switch (memberId) {
    case LI_SetIntensity:
    case LI_SetRadius:
        // Radius and intensity share one engine call, so kKeep stands in for the one not being set
        // and the present visibility is passed back in.
        if (IsNumber(in->GetArg(0))) {
            const int32_t v = in->GetArgInt(0);
            if (memberId == LI_SetIntensity)
                light->SetRadiusAndIntensity(L3DLight::kKeep, v, light->IsVisible());
            else
                light->SetRadiusAndIntensity(v, L3DLight::kKeep, light->IsVisible());
            NotifyChanged();
        }
        break;
    case LI_GetColor: result->SetInt(int32_t(SwapRedBlue(light->GetColor()) & 0xFFFFFF)); break;
    case LI_GetIntensity: result->SetInt(light->GetIntensity()); break;
    case LI_GetRadius: result->SetInt(light->GetLightRadius()); break;
    case LI_SetColor:
        // A left-out colour changes nothing.
        if (IsNumber(in->GetArg(0)))
            light->SetColor(SwapRedBlue(uint32_t(in->GetArgInt(0))) & 0xFFFFFF);
        NotifyChanged();
        break;
    case LI_HideBox:
    case LI_ShowBox:
        light->ShowBoundingBox(memberId == LI_ShowBox, 0);
        NotifyChanged();
        break;
    case LI_IsBoxVisible: result->SetInt(light->IsBoundingBoxShown() ? 1 : 0); break;
    default: result->SetInt(0); break;
    }
}
