// The script class Blob.
#include "script3d/CIBlob.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "engine3d/L3DBlob.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "script3d/CIMaterial.h"
#include "script3d/CITexture.h"
#include "script3d/CIWorld.h"
#include "ui/CISurface.h"

#include <array>
#include <new>

namespace {

// The ids run from 0x42 to 0x4c in the order of BlobMemberNames. The three axis getters and the
// three axis setters must each stay together as X, Y, Z, because Execute subtracts the first id of
// the group to get the axis.
enum BlobMember : int {
    B_SetWidth = 0x42, B_SetHeight, B_SetImage, B_GetMaterial, B_GetTexture, B_IsAxisMovingX,
    B_IsAxisMovingY, B_IsAxisMovingZ, B_SetAxisMovingX, B_SetAxisMovingY, B_SetAxisMovingZ,
};

// The located members, then the Blob's own from 0x42, then the constants from 0x4e.
const char* const BlobMemberNames[] = {
    "SetWidth", "SetHeight", "SetImage", "GetMaterial", "GetTexture", "IsAxisMovingX",
    "IsAxisMovingY", "IsAxisMovingZ", "SetAxisMovingX", "SetAxisMovingY", "SetAxisMovingZ",
};
static_assert(std::size(BlobMemberNames) == B_SetAxisMovingZ - B_SetWidth + 1);

using BlobTable = std::array<MemberRecord, 1 + kLocationMemberCount + std::size(BlobMemberNames) + 3 + 1>;
// Takes the class record and the located members from the front of the located table, puts the
// Blob's own members between, then copies the three records that followed. The zero record with a
// null name ends the table.
BlobTable MakeBlobTable()
{
    const LocatedTable located = MakeLocatedTable(CLASS_Blob, "Blob", 0x4e);
    BlobTable table{};
    size_t k = 0;
    for (size_t i = 0; i <= size_t(kLocationMemberCount); ++i)
        table[k++] = located[i];
    for (size_t i = 0; i < std::size(BlobMemberNames); ++i)
        table[k++] = {uint32_t(B_SetWidth) + uint32_t(i), BlobMemberNames[i], 0, 0};
    for (size_t i = 0; i < 3; ++i)
        table[k++] = located[size_t(kLocationMemberCount) + 1 + i];
    table[k] = {0, nullptr, 0, 0};
    return table;
}
const BlobTable BlobMembers = MakeBlobTable();

constexpr int32_t kDefaultSize = 10;
// The colour of a new Material (0x00BBGGRR as scripts give it).
constexpr uint32_t kDefaultColour = 0xFFFF00;

// An omitted argument is no number here, whatever type it reports, so callers can tell a given 0
// from nothing.
bool IsNumber(const CValue* v)
{
    return !v->IsDefault() && (v->GetType() == CValue::Int || v->GetType() == CValue::Double);
}

// The axis bit of X, Y or Z.
uint8_t AxisBit(int axis) { return uint8_t(2 << axis); }

}  // namespace

void RegisterBlobClass()
{
    RegisterClassTable(BlobMembers.data());
    RegisterConstantGetters(CLASS_Blob, CollisionTypeConstants);
    RegisterClassMakerOf<CIBlob>(CLASS_Blob);
}

CIBlob::CIBlob(CInterpretor* interpretor) : CILocation(interpretor, CLASS_Blob) {}

// A Material is returned as it is, and Construct checks its World; a Texture's World is checked
// here. A Surface or a non-empty text first becomes a Texture. A new Material then carries the
// Texture in slot 0.
CIMaterial* CIBlob::PictureMaterial(CIWorld* world, int i)
{
    CInterpretor* in = m_interpretor;
    CValue* v = in->GetArg(i);
    if (v->IsObjectOfClass(CLASS_Material))
        return static_cast<CIMaterial*>(v->GetObject());
    CITexture* texture = nullptr;
    if (v->IsObjectOfClass(CLASS_Texture)) {
        texture = static_cast<CITexture*>(v->GetObject());
        if (texture->World() != world)
            in->RaiseError(118);
    } else if (v->IsObjectOfClass(CLASS_Surface) || (v->GetType() == CValue::Text && !v->IsDefault() && *v->GetString())) {
        texture = CITexture::MakeFromPicture(in, world, i);
    } else {
        // The code below counts on RaiseError not returning: texture would still be null where its
        // engine texture is set.
        in->RaiseError(14);
    }
    LMaterial* engine = world->Engine()->materials->CreateMaterial("Material", nullptr,
                                                                   SwapRedBlue(kDefaultColour) & 0xFFFFFF, 0, nullptr);
    if (!engine)
        in->RaiseError(15);
    CIMaterial* material = CIMaterial::WrapEngineMaterial(in, world, engine);
    engine->SetTexture(0, texture->Engine());
    return material;
}

void CIBlob::Construct()
{
    CInterpretor* in = m_interpretor;
    CIWorld* world = WorldArg(in, 0);
    L3DLocation start;
    start.SetPosition(0, 0, 0);
    int picture = 1;
    if (in->GetArgCount() >= 2) {
        // The result is the index of the argument after the position, and 0 means that no position
        // could be read. With the World alone, picture stays 1 and the missing argument raises 14
        // below.
        picture = ReadPositionArgs(in, start, 1);
        if (picture == 0)
            in->RaiseError(14);
    }
    if (!world || !world->Engine())
        in->RaiseError(54);
    if (in->GetArg(picture)->IsDefault())
        in->RaiseError(14);
    CIMaterial* material = PictureMaterial(world, picture);
    if (material->World() != world)
        in->RaiseError(117);
    const char* name = nullptr;
    int32_t size[2] = {kDefaultSize, kDefaultSize};
    int numbers = 0;
    // Text and numbers may be mixed: the first number is the width, the second the height. After
    // the picture, 30 and a name give 30 by 10. A second text or a third number raises 14; values
    // of other types are passed over.
    for (int i = picture + 1; i < in->GetArgCount(); ++i) {
        CValue* v = in->GetArg(i);
        if (v->IsDefault())
            continue;
        if (v->GetType() == CValue::Text) {
            if (name)
                in->RaiseError(14);
            name = v->GetString();
        } else if (IsNumber(v)) {
            if (numbers == 2)
                in->RaiseError(14);
            size[numbers++] = v->GetInt();
        }
    }
    L3DBlob* blob = world->Engine()->blobs->CreateBlob(start, name, size[0], size[1], material->Engine(), this);
    if (!blob)
        in->RaiseError(15);
    // The members are set before NotifyChanged, which reaches the views through m_world.
    m_world = world;
    m_material = material;
    m_blob = blob;
    NotifyChanged();
    AttachEngineObject(blob, blob, true);
}

CIBlob* CIBlob::WrapEngineBlob(CInterpretor* interpretor, CIWorld* world, L3DBlob* blob)
{
    if (!blob)
        return nullptr;
    if (blob->callback)
        if (auto* linked = dynamic_cast<CIBlob*>(blob->callback))
            return linked;
    // An engine blob is asked for its Material through the first polygon of its grid. Without a
    // polygon or a Material error 86 is raised before a script object exists, so nothing is left
    // half linked.
    LDataLink* polygons = blob->GetPolygonList();
    const LPolygon* first = polygons && polygons->head ? static_cast<const LPolygon*>(polygons->head->data) : nullptr;
    CIMaterial* material = first ? CIMaterial::WrapEngineMaterial(interpretor, world, first->material) : nullptr;
    if (!material)
        interpretor->RaiseError(86);
    auto* script = new (std::nothrow) CIBlob(interpretor);
    if (!script)
        interpretor->RaiseError(15);
    script->m_material = material;
    script->m_world = world;
    script->m_blob = blob;
    blob->callback = script;
    script->NotifyChanged();
    script->AttachEngineObject(blob, blob, false);
    return script;
}

void CIBlob::NotifyChanged()
{
    if (m_world)
        m_world->RefreshViews();
}

void CIBlob::OnEngineDelete()
{
    // The engine is already deleting the blob, so the pointer is only forgotten; removing it from
    // the list here would delete it twice.
    m_blob = nullptr;
    CILocation::OnEngineDelete();
}

void CIBlob::Destroy(int flag)
{
    // Both directions of the link are cut before the removal, so that deleting the engine blob
    // finds no way back into this object. With a flag the engine blob is left to the World's list.
    if (L3DBlob* blob = m_blob) {
        blob->callback = nullptr;
        m_blob = nullptr;
        DropEngineLinks();
        if (!flag && m_world && m_world->Engine() && m_world->Engine()->blobs) {
            m_world->Engine()->blobs->RemoveBlobByPointer(blob, 1);
            m_world->RefreshViews();
        }
    }
    CILocation::Destroy(flag);
}

int CIBlob::OnObjectDying(CIBaseClassImpl* dying)
{
    // The null tests keep a null dying from matching an unset member. When the World dies, m_world
    // is cleared first, so the removal below is skipped and the engine blob stays with its list.
    if ((dying == m_world && m_world) || (dying == m_material && m_material)) {
        if (dying == m_world)
            m_world = nullptr;
        else
            m_material = nullptr;
        if (m_blob)
            m_blob->callback = nullptr;
        // A blob whose material goes takes its engine blob along while the World is there.
        if (m_blob && m_world && m_world->Engine() && m_world->Engine()->blobs)
            m_world->Engine()->blobs->RemoveBlobByPointer(m_blob, 1);
        m_blob = nullptr;
        DropEngineLinks();
        return 1;
    }
    return CILocation::OnObjectDying(dying);
}

void CIBlob::SetSize(int axis)
{
    CInterpretor* in = m_interpretor;
    if (!IsNumber(in->GetArg(0)))
        in->RaiseError(14);
    const int32_t value = in->GetArgInt(0);
    // An unchanged size skips both the rebuilding of the grid and the redraw.
    if (value == (axis == 0 ? m_blob->width : m_blob->height))
        return;
    // Only one side changes: SetWidth(30) passes 30 and kBlobKeepSize, SetHeight(30) the reverse.
    m_blob->BuildGrid(axis == 0 ? value : kBlobKeepSize, axis == 1 ? value : kBlobKeepSize,
                      m_material ? m_material->Engine() : nullptr);
    NotifyChanged();
}

// A Material replaces the Blob's own and the grid is rebuilt with it. A Texture goes into slot 0
// of the present Material, so whatever shares that Material shows it too. Other accepted values
// load a picture into the Texture already in slot 0, and without one nothing happens.
void CIBlob::SetImage()
{
    CInterpretor* in = m_interpretor;
    CValue* v = in->GetArg(0);
    if (v->IsObjectOfClass(CLASS_Material)) {
        m_material = static_cast<CIMaterial*>(v->GetObject());
        m_blob->BuildGrid(kBlobKeepSize, kBlobKeepSize, m_material->Engine());
    } else if (v->IsObjectOfClass(CLASS_Texture)) {
        auto* texture = static_cast<CITexture*>(v->GetObject());
        if (texture->World() != m_world)
            in->RaiseError(119);
        if (m_material && m_material->Engine())
            m_material->Engine()->SetTexture(0, texture->Engine());
    } else if (v->GetType() == CValue::Object && !v->IsObjectOfClass(CLASS_Surface)) {
        in->RaiseError(14);
    } else {
        LTexture* slot = m_material && m_material->Engine() ? m_material->Engine()->GetTexture(0) : nullptr;
        CITexture* texture = slot ? GetTextureObject(in, m_world, slot) : nullptr;
        if (!texture)
            return;
        texture->LoadPicture(0);
    }
    NotifyChanged();
}

void CIBlob::Execute(int memberId)
{
    // Located members go to the base class before the test for an engine blob, so they are handled
    // even when m_blob is null.
    if (memberId <= kLocationMemberCount) {
        ExecuteLocation(memberId);
        return;
    }
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    if (!m_blob) {
        result->SetInt(0);
        return;
    }
    switch (memberId) {
    case B_SetWidth: SetSize(0); return;
    case B_SetHeight: SetSize(1); return;
    case B_SetImage: SetImage(); return;
    case B_GetMaterial: m_material ? result->SetObject(m_material) : result->SetInt(0); return;
    case B_GetTexture: {
        // A missing or non-numeric slot counts as 0; a number other than 0 or 1 gives the result 0
        // instead of an error.
        const int32_t slot = IsNumber(in->GetArg(0)) ? in->GetArgInt(0) : 0;
        LMaterial* m = m_material ? m_material->Engine() : nullptr;
        CITexture* texture = m && (slot == 0 || slot == 1) ? GetTextureObject(in, m_world, m->GetTexture(slot)) : nullptr;
        texture ? result->SetObject(texture) : result->SetInt(0);
        return;
    }
    case B_IsAxisMovingX: case B_IsAxisMovingY: case B_IsAxisMovingZ:
        result->SetInt((m_blob->facingAxes & AxisBit(memberId - B_IsAxisMovingX)) ? 1 : 0);
        return;
    case B_SetAxisMovingX: case B_SetAxisMovingY: case B_SetAxisMovingZ: {
        const int32_t flag = in->IsArgDefault(0) ? 1 : in->GetArgInt(0);
        if (flag != 0 && flag != 1)
            in->RaiseError(14);
        // Only the bit of this axis changes: with facingAxes 2, SetAxisMovingY(1) gives 2 | 4 = 6,
        // and SetAxisMovingY(0) brings it back to 2.
        const uint8_t bit = AxisBit(memberId - B_SetAxisMovingX);
        m_blob->facingAxes = flag ? (m_blob->facingAxes | bit) : (m_blob->facingAxes & ~int32_t(bit));
        NotifyChanged();
        return;
    }
    default: return;
    }
}
