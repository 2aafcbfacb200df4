// The script class Material.
#include "script3d/CIMaterial.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "script3d/CILocation.h"
#include "script3d/CITexture.h"
#include "script3d/CIWorld.h"
#include "ui/CISurface.h"

#include <algorithm>
#include <new>

namespace {

// Without a colour argument a material is yellow (0x00RRGGBB).
constexpr uint32_t kDefaultColour = 0xFFFF00;

// Ids run from 1 without gaps and index MaterialMemberNames by id - 1, so a new member goes at the
// same place in both lists. Execute also subtracts ids inside the runs SetNormal to SetPlastic and
// IsNormal to IsPlastic, so these two runs must stay contiguous and in the same order.
enum MaterialMember : uint32_t {
    M_SetColor = 1, M_GetColor, M_SetTexture, M_GetTexture, M_SetNormal, M_SetMat, M_SetMetal,
    M_SetPlastic, M_SetTransparentColor, M_GetTransparentColor, M_SetSemiTransparency,
    M_GetSemiTransparency, M_Hide, M_Show, M_IsVisible, M_SetWireFrame, M_IsWireFrame, M_SetFlat,
    M_IsFlat, M_SetMapped, M_IsMapped, M_ShiftUV, M_AnimUV, M_SetEnvironmentMapping,
    M_IsEnvironmentMapping, M_IsCollisionEnabled, M_EnableCollision, M_IsNormal, M_IsMat,
    M_IsMetal, M_IsPlastic, M_IsTransparent, M_SetAdditiveBlendingMode, M_IsAdditiveBlendingMode,
    M_GetName, M_SetName, M_SetTextureIntensity, M_GetTextureIntensity, M_ShiftUV2, M_AnimUV2,
};

const char* const MaterialMemberNames[] = {
    "SetColor", "GetColor", "SetTexture", "GetTexture", "SetNormal", "SetMat", "SetMetal",
    "SetPlastic", "SetTransparentColor", "GetTransparentColor", "SetSemiTransparency",
    "GetSemiTransparency", "Hide", "Show", "IsVisible", "SetWireFrame", "IsWireFrame", "SetFlat",
    "IsFlat", "SetMapped", "IsMapped", "ShiftUV", "AnimUV", "SetEnvironmentMapping",
    "IsEnvironmentMapping", "IsCollisionEnabled", "EnableCollision", "IsNormal", "IsMat",
    "IsMetal", "IsPlastic", "IsTransparent", "SetAdditiveBlendingMode", "IsAdditiveBlendingMode",
    "GetName", "SetName", "SetTextureIntensity", "GetTextureIntensity", "ShiftUV2", "AnimUV2",
};
// This catches a missing or extra name, but not two names in swapped order.
static_assert(std::size(MaterialMemberNames) == M_AnimUV2);

using MaterialTable = std::array<MemberRecord, std::size(MaterialMemberNames) + 2>;
// Lays out the class record first, then the members in id order, then a record with a null name as
// the end mark: 40 names give 42 records.
MaterialTable MakeMaterialTable()
{
    MaterialTable table{};
    table[0] = {CLASS_Material, "Material", 0, 0};
    for (size_t i = 0; i < std::size(MaterialMemberNames); ++i)
        table[i + 1] = {uint32_t(i + 1), MaterialMemberNames[i], 0, 0};
    table.back() = {0, nullptr, 0, 0};
    return table;
}
// Filled during static initialization, so RegisterMaterialClass must not run from another static
// initializer, which could come first.
const MaterialTable MaterialMembers = MakeMaterialTable();

// Omitted arguments and text are not numbers here, so callers fall back to their own default
// instead of converting.
bool IsNumber(const CValue* v)
{
    return !v->IsDefault() && (v->GetType() == CValue::Int || v->GetType() == CValue::Double);
}

// A flag argument: a missing one counts as on.
int OnFlag(CInterpretor* in, int i) { return in->IsArgDefault(i) || in->GetArgInt(i) != 0; }

// A slot argument: a number, else 0.
int32_t SlotArg(CInterpretor* in, int i) { return IsNumber(in->GetArg(i)) ? in->GetArgInt(i) : 0; }

}  // namespace

void RegisterMaterialClass()
{
    RegisterClassTable(MaterialMembers.data());
    RegisterClassMakerOf<CIMaterial>(CLASS_Material);
}

// The new object has no engine material yet. WrapEngineMaterial links an existing one, while
// Construct and MakeInWorld have Make create one; until then Execute answers 0.
CIMaterial::CIMaterial(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Material), true)
{
}

// Keeps one script object per engine material: the material's callback points back to its script
// object, so a second call returns the same one. A null material gives null, and an error is
// raised when the World has no engine.
CIMaterial* CIMaterial::WrapEngineMaterial(CInterpretor* interpretor, CIWorld* world, LMaterial* material)
{
    if (!material)
        return nullptr;
    if (material->callback)
        if (auto* linked = dynamic_cast<CIMaterial*>(material->callback))
            return linked;
    if (!world->Engine())
        interpretor->RaiseError(55);
    auto* script = new (std::nothrow) CIMaterial(interpretor);
    if (!script)
        interpretor->RaiseError(15);
    // Both links and the callback are set before OnConstructed, as in Make. The code here relies
    // on RaiseError not returning.
    script->m_world = world;
    script->m_material = material;
    material->callback = script;
    script->OnConstructed();
    return script;
}

CIMaterial* CIMaterial::MakeInWorld(CInterpretor* interpretor, CIWorld* world, const char* name, CITexture* texture)
{
    auto* script = new (std::nothrow) CIMaterial(interpretor);
    if (!script)
        interpretor->RaiseError(15);
    script->Make(world, name, texture, kDefaultColour);
    return script;
}

// Arguments are told apart by type, not position, so they may come in any order, and a later one
// of the same type replaces an earlier one. Only the World is required; without it error 54 is
// raised.
void CIMaterial::Construct()
{
    CInterpretor* in = m_interpretor;
    CIWorld* world = nullptr;
    CITexture* texture = nullptr;
    const char* name = "Material";
    uint32_t colour = kDefaultColour;
    for (int i = 0; i < in->GetArgCount(); ++i) {
        CValue* v = in->GetArg(i);
        if (v->IsObjectOfClass(CLASS_World))
            world = static_cast<CIWorld*>(v->GetObject());
        else if (v->IsObjectOfClass(CLASS_Texture))
            texture = static_cast<CITexture*>(v->GetObject());
        else if (v->GetType() == CValue::Text)
            name = v->GetString();
        else if (IsNumber(v))
            colour = uint32_t(v->GetInt());
    }
    if (!world)
        in->RaiseError(54);
    Make(world, name, texture, colour);
}

// Shared by Construct and MakeInWorld. The engine material gets this object as its callback at
// creation, so a later WrapEngineMaterial finds it. A null texture is allowed.
void CIMaterial::Make(CIWorld* world, const char* name, CITexture* texture, uint32_t colour)
{
    CInterpretor* in = m_interpretor;
    if (!world->Engine())
        in->RaiseError(55);
    m_world = world;
    // Script colours have red in the high byte and the engine's have it in the low one, so the
    // default 0xFFFF00 is passed as 0x00FFFF. The mask drops anything above 24 bits.
    m_material = world->Engine()->materials->CreateMaterial(name, texture ? texture->Engine() : nullptr,
                                                            SwapRedBlue(colour) & 0xFFFFFF, 0, this);
    if (!m_material)
        in->RaiseError(15);
    OnConstructed();
    world->RefreshViews();
}

// With a non-zero flag the engine material is only unlinked; with 0 it is also released, provided
// the World still has its engine. This holds for wrapped materials as well as for created ones.
void CIMaterial::Destroy(int flag)
{
    // The interrupt goes first, so that no Tick can be registered for an object that is being torn
    // down.
    if (m_tickHandle) {
        m_interpretor->RemoveInterrupt(m_tickHandle);
        m_tickHandle = 0;
    }
    if (m_material) {
        // Unlinked before the release, so that the engine material no longer points at this object
        // while it is being released.
        m_material->callback = nullptr;
        if (!flag && m_world && m_world->Engine()) {
            m_world->Engine()->materials->ReleaseMaterial(m_material);
            m_world->RefreshViews();
        }
        m_material = nullptr;
    }
    CIBaseClassImpl::Destroy(flag);
}

// Reacts only to the death of its own World. Both links are dropped without releasing the
// material; a running interrupt stays until Destroy, and Tick does nothing meanwhile.
int CIMaterial::OnObjectDying(CIBaseClassImpl* dying)
{
    if (dying != m_world)
        return 0;
    if (m_material)
        m_material->callback = nullptr;
    m_material = nullptr;
    m_world = nullptr;
    return 1;
}

void CIMaterial::OnEngineDelete()
{
    // The link is tested before it is cleared, and cleared before DestroyObject, so that Destroy
    // finds no material and does not release one the engine is already deleting.
    const bool destroy = EngineDeletesDestroy(m_interpretor) && m_material;
    m_material = nullptr;
    if (destroy)
        m_interpretor->DestroyObject(this);
}

// The World is null after its death, and then there is nothing to redraw.
void CIMaterial::Changed()
{
    if (m_world)
        m_world->RefreshViews();
}

// With arguments, starts moving the given UV set (0 or 1); without, stops it. Both sets share one
// interrupt, added by the first to start and removed when neither is moving.
void CIMaterial::AnimUV(int set)
{
    CInterpretor* in = m_interpretor;
    if (in->GetArgCount() > 0) {
        // An argument that is no number leaves that speed as it was. Speeds also survive a stop,
        // so a restart with only the first value reuses the old second one.
        for (int k = 0; k < 2; ++k)
            if (IsNumber(in->GetArg(k)))
                m_speed[set][k] = float(in->GetArgDouble(k));
        m_animating[set] = true;
        if (!m_tickHandle)
            m_tickHandle = in->AddInterrupt(this);
        return;
    }
    m_animating[set] = false;
    if (!m_animating[1 - set] && m_tickHandle) {
        in->RemoveInterrupt(m_tickHandle);
        m_tickHandle = 0;
    }
}

// Shifts each moving set in proportion to the elapsed time, which makes the speed independent of
// how often ticks come. A speed of 2 after 40 time units gives a factor of 2 and a shift of 4.
void CIMaterial::Tick(uint32_t now)
{
    if (!m_material)
        return;
    const float factor = float(now - m_lastTick) * 0.05f;
    bool redraw = false;
    for (int set = 0; set < 2; ++set) {
        if (!m_animating[set])
            continue;
        const float du = m_speed[set][0] * factor, dv = m_speed[set][1] * factor;
        // A set with zero speed stays registered but causes no redraw.
        if (du == 0.0f && dv == 0.0f)
            continue;
        if (set == 0)
            m_material->ShiftUV(du, dv);
        else
            m_material->ShiftUV2(du, dv);
        redraw = true;
    }
    if (redraw)
        Changed();
}

// A case that ends in break goes on to Changed() and redraws the views; one that ends in return
// skips that. Choose the ending of a new case accordingly.
void CIMaterial::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    LMaterial* m = m_material;
    if (!m) {
        result->SetInt(0);
        return;
    }
    switch (memberId) {
    case M_SetColor: m->SetColor(SwapRedBlue(in->IsArgDefault(0) ? 0 : uint32_t(in->GetArgInt(0))) & 0xFFFFFF); break;
    case M_GetColor: result->SetInt(int32_t(SwapRedBlue(m->colour) & 0xFFFFFF)); return;
    // Texture and slot may come in either order, and the slot defaults to 0. Without a texture,
    // null is passed for the slot. A texture must belong to the same World (else error 119) and
    // have an engine texture (else error 60).
    case M_SetTexture: {
        CITexture* texture = nullptr;
        int32_t slot = 0;
        for (int i = 0; i < in->GetArgCount(); ++i) {
            if (CITexture* t = TextureArg(in, i))
                texture = t;
            else if (IsNumber(in->GetArg(i)))
                slot = in->GetArgInt(i);
        }
        if (texture && texture->World() != m_world)
            in->RaiseError(119);
        if (texture && !texture->Engine())
            in->RaiseError(60);
        m->SetTexture(slot, texture ? texture->Engine() : nullptr);
        break;
    }
    case M_GetTexture: {
        const int32_t slot = SlotArg(in, 0);
        // Only slots 0 and 1 are looked up; another slot gives 0 without asking the engine.
        CITexture* texture = slot == 0 || slot == 1 ? GetTextureObject(in, m_world, m->GetTexture(slot)) : nullptr;
        if (texture)
            result->SetObject(texture);
        else
            result->SetInt(0);
        return;
    }
    // The distance from the first id of the run is the reflection type: SetMetal gives 2, and
    // IsMetal below compares with 2 in the same way.
    case M_SetNormal: case M_SetMat: case M_SetMetal: case M_SetPlastic: m->SetReflectionType(int32_t(memberId - M_SetNormal)); break;
    case M_IsNormal: case M_IsMat: case M_IsMetal: case M_IsPlastic:
        result->SetInt(m->GetReflectionType() == int32_t(memberId - M_IsNormal));
        return;
    case M_SetTransparentColor:
        if (in->IsArgDefault(0)) {
            m->DisableTransparentColor(0);
        } else {
            const uint32_t key = SwapRedBlue(uint32_t(in->GetArgInt(0))) & 0xFFFFFF;
            m->EnableTransparentColor(0, key);
            m->SetTransparentColor(0, key);
        }
        break;
    case M_GetTransparentColor: result->SetInt(int32_t(SwapRedBlue(m->GetTransparentColor(0)) & 0xFFFFFF)); return;
    case M_SetSemiTransparency: {
        // A percentage becomes 0 to 255: 50 gives 127.5, cut to 127, which is also the default.
        // The clamp must precede the cast, since a double outside the range of uint8_t has no
        // defined conversion.
        double value = in->IsArgDefault(0) ? 127.0 : in->GetArgDouble(0) * 255.0 * 0.01;
        value = std::clamp(value, 0.0, 255.0);
        m->SetSemiTransparency(uint8_t(value));
        break;
    }
    // The + 1 makes up for the two truncations: 50 was stored as 127, 12700 / 255 is 49, and 50
    // comes back. 255 would give 101, hence the cap; an opacity of 0 gives 1.
    case M_GetSemiTransparency: result->SetInt(std::min(m->opacity * 100 / 255 + 1, 100)); return;
    case M_Hide: m->Hide(); break;
    case M_Show: m->Show(); break;
    case M_IsVisible: result->SetInt(!(m->flags & kMaterialHidden)); return;
    case M_SetWireFrame: m->SetWireFrame(OnFlag(in, 0)); break;
    case M_IsWireFrame: result->SetInt((m->flags & kMaterialWireFrame) != 0); return;
    case M_SetFlat: m->SetFlat(OnFlag(in, 0)); break;
    case M_IsFlat: result->SetInt((m->flags & kMaterialFlat) != 0); return;
    case M_SetMapped: m->SetMapped(OnFlag(in, 0)); break;
    case M_IsMapped: result->SetInt((m->flags & kMaterialMapped) != 0); return;
    case M_ShiftUV: case M_ShiftUV2: {
        // A left-out value shifts by 0.
        const float du = IsNumber(in->GetArg(0)) ? float(in->GetArgDouble(0)) : 0.0f;
        const float dv = IsNumber(in->GetArg(1)) ? float(in->GetArgDouble(1)) : 0.0f;
        if (memberId == M_ShiftUV)
            m->ShiftUV(du, dv);
        else
            m->ShiftUV2(du, dv);
        break;
    }
    // No redraw here, because Tick asks for one whenever it shifts.
    case M_AnimUV: AnimUV(0); return;
    case M_AnimUV2: AnimUV(1); return;
    // The flag comes first and the slot second, the reverse of SetTextureIntensity, where the slot
    // leads.
    case M_SetEnvironmentMapping: m->SetEnvironmentMapping(SlotArg(in, 1), OnFlag(in, 0)); break;
    case M_IsEnvironmentMapping: result->SetInt(m->IsEnvironmentMapping(SlotArg(in, 0))); return;
    case M_IsCollisionEnabled: result->SetInt(m->IsCollisionEnabled()); return;
    case M_EnableCollision: {
        // Stricter than OnFlag: a number other than 0 or 1 raises error 14. Collision does not
        // change the picture, so no redraw follows.
        const int32_t flag = in->IsArgDefault(0) ? 1 : in->GetArgInt(0);
        if (flag != 0 && flag != 1)
            in->RaiseError(14);
        if (flag)
            m->EnableCollision();
        else
            m->DisableCollision();
        return;
    }
    case M_IsTransparent: result->SetInt(m->IsTransparent(0)); return;
    case M_SetAdditiveBlendingMode: m->SetAdditiveBlendingMode(OnFlag(in, 0), in->GetArgInt(1) == 1); break;
    case M_IsAdditiveBlendingMode: result->SetInt((m->flags & kMaterialBlending) != 0); break;
    case M_GetName: {
        char name[256];
        m->GetName(name, sizeof name);
        result->SetString(name);
        return;
    }
    case M_SetName:
        // An argument that is not text is ignored and the old name stays.
        if (in->GetArg(0)->GetType() == CValue::Text)
            m->SetName(in->GetArgString(0));
        return;
    case M_SetTextureIntensity: {
        // A percentage becomes 0.0 to 1.0: 25 gives 0.25, 150 is held at 1.0, and an omitted value
        // means 0.5. The getter multiplies by 100 to return a percentage again.
        double value = IsNumber(in->GetArg(1)) ? in->GetArgDouble(1) * 0.01 : 0.5;
        m->SetTextureIntensity(SlotArg(in, 0), float(std::clamp(value, 0.0, 1.0)));
        break;
    }
    case M_GetTextureIntensity: result->SetDouble(double(m->GetTextureIntensity(SlotArg(in, 0))) * 100.0); return;
    default: return;
    }
    Changed();
}
