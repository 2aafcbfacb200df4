// Materials and the world's material list.
#include "engine3d/LMaterial.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/FilePaths.h"
#include "engine3d/AsciiNames.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LRendererVertex.h"
#include "engine3d/LTexture.h"
#include "engine3d/ShadingTables.h"
#include "engine3d/LAPICLBK.h"
#include "engine3d/QsbChunkWriter.h"
#include "surface/Palette.h"

namespace {

// The drawing modes that SetModeBit treats as exclusive: setting one clears the other two.
constexpr uint32_t kModeBits = kMaterialWireFrame | kMaterialFlat | kMaterialMapped;

// A name as materials keep it: cut to size - 1 characters, parentheses as blanks.
void CleanName(char* out, size_t size, const char* text)
{
    CopyName(out, size, text);
    for (char* c = out; *c; ++c)
        if (*c == '(' || *c == ')')
            *c = ' ';
}

// The colour of a texture's first pixel by its depth (0x00BBGGRR).
uint32_t FirstPixelColour(const uint8_t* p, int32_t bits)
{
    const uint32_t word = uint32_t(p[0]) | uint32_t(p[1]) << 8;
    // The 15 and 16 bit cases move each channel to the top of its byte and leave the low bits
    // zero. In 15 bits, 0x7C00 gives 0x0000F8 (red) and 0x001F gives 0xF80000 (blue). Deeper
    // pixels hold blue, green and red in byte order.
    switch (bits) {
    case 15:
        return (word & 0x1F) << 19 | (word & 0x3E0) << 6 | ((word >> 7) & 0xF8);
    case 16:
        return (word & 0x1F) << 19 | (word & 0x7E0) << 5 | (p[1] & 0xF8);
    default:
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
}

}  // namespace

// The next node is read after f returns, so f must not take the current polygon out of this list.
template <typename F> void LMaterial::ForEachPolygon(F f) const
{
    for (LDataLinkNode* n = head; n; n = n->next)
        f(static_cast<LPolygon*>(n->data));
}

LMaterial::LMaterial(L3DWorld* w, const char* text, LTexture* texture, uint32_t c, int32_t type, LCLBKObject* cb)
    : LManageCLBKObject(cb), flags(texture ? kMaterialMapped : kMaterialWireFrame), world(w)
{
    SetName(text);
    InitColorAndReflection(texture, c, type);
}

LMaterial::~LMaterial()
{
    // The polygons go to the default material first, while this one is still whole.
    RemovePolygonAt(-1);
    // The camera textures are this material's own; the world's list must not keep a material
    // that is gone. (The world deletes its cameras before its materials.)
    for (int s = 0; s < 2; ++s)
        DropCameraTexture(s, false);
    // With both bits cleared, the update can only take the material out of the world's list, never
    // add it.
    flags &= ~(kMaterialOnePlane | kMaterialCameraTexture);
    UpdateCameraTextureListing();
}

void LMaterial::GetName(char* buffer, size_t size) const { CopyName(buffer, size, name); }

void LMaterial::SetName(const char* text) { CleanName(name, sizeof name, text); }

// A colour of 0xFFFFFFFF together with a texture means that the colour is taken from the texture's
// first pixel. Without a texture the value is used as it stands.
void LMaterial::InitColorAndReflection(LTexture* texture, uint32_t c, int32_t type)
{
    textureSlotCount = 0;
    textures[0] = texture;
    if (texture && c == 0xFFFFFFFF) {
        const int32_t bits = texture->GetBitsPerPixel();
        const uint8_t none[4] = {0, 0, 0, 0};
        // A texture without pixels reads as four zero bytes, which gives black or palette index 0.
        const uint8_t* first = texture->pixels ? texture->pixels : none;
        // An 8 bit pixel is a palette index and not a colour, so only the index is kept and the
        // colour channels become 0.
        if (bits == 8) {
            paletteIndex = first[0];
            colour = red = green = blue = 0;
            SetReflectionType(type);
            return;
        }
        c = FirstPixelColour(first, bits);
    }
    if (texture) {
        textureSlotCount = textures[1] ? 2 : 1;
        UpdateTextureCoords();
    }
    SetColor(c);
    SetReflectionType(type);
}

// The value is laid out as 0x00BBGGRR: 0x00FF8040 gives red 64, green 128 and blue 255. The
// palette index follows only when the world draws in 8 bits and has a palette; otherwise it keeps
// its former value.
void LMaterial::SetColor(uint32_t c)
{
    colour = c;
    red = c & 0xFF;
    green = (c >> 8) & 0xFF;
    blue = (c >> 16) & 0xFF;
    if (world && world->GetTextureFormat() == 8 && world->palette)
        paletteIndex = uint8_t(cPalette::ColorToIndex(world->palette, c));
}

// A type without a table changes nothing, and setting the present type again returns before the
// polygons are walked.
void LMaterial::SetReflectionType(int32_t type)
{
    const int32_t* table = ShadingTable(type);
    if (!table || type == reflectionType)
        return;
    reflectionType = type;
    shadingTable = table;
    ApplyShadingTable();
}

// Each vertex holds its own pointer to the table, so a new table has to be written to the vertices
// of all listed polygons.
void LMaterial::ApplyShadingTable() const
{
    ForEachPolygon([this](LPolygon* p) {
        for (int32_t i = 0; i < p->GetVertexCount(); ++i)
            p->GetVertex(i)->shadingTable = shadingTable;
    });
}

void LMaterial::UpdateTextureCoords()
{
    // The polygon works out its coordinates first; the copy then carries them to the renderer
    // records, which would otherwise keep the old ones.
    ForEachPolygon([this](LPolygon* p) {
        p->UpdateTextureCoords();
        CopyPolygonUV(p);
    });
}

// The opacity is also handed to the first texture, so another material using that texture shares
// the change.
void LMaterial::SetSemiTransparency(uint8_t value)
{
    opacity = value;
    if (textures[0])
        textures[0]->SetOpacity(value);
    Refresh();
}

// Slot 0 is the first texture; every other slot number means the second. Losing the first texture
// ends in flat drawing, whatever the mode was before.
void LMaterial::SetTexture(int32_t slot, LTexture* texture)
{
    const uint8_t before = textureSlotCount;
    const int s = slot == 0 ? 0 : 1;
    // This must come before the slot is overwritten: DropCameraTexture finds the material's own
    // camera texture through the slot. Setting the same texture again keeps it.
    if (textures[s] != texture)
        DropCameraTexture(s, true);
    textures[s] = texture;
    if (s == 0 && texture) {
        UpdateTextureCoords();
    } else if (s == 0) {
        flags &= ~kMaterialMapped;
        Refresh();
        flags = (flags & ~(kMaterialWireFrame | kMaterialMapped)) | kMaterialFlat;
        Refresh();
    }
    // Swapping one texture for another leaves the count as it was and skips this refresh; going
    // from one texture to two does not.
    textureSlotCount = uint8_t((textures[0] ? 1 : 0) + (textures[1] ? 1 : 0));
    if (textureSlotCount != before)
        Refresh();
}

// Switching a mode on replaces the others, while switching it off clears only its own bit, so a
// material can be left with no mode bit at all.
void LMaterial::SetModeBit(uint32_t bit, int on)
{
    if (on)
        flags = (flags & ~kModeBits) | bit;
    else
        flags &= ~bit;
    Refresh();
}

void LMaterial::SetWireFrame(int on) { SetModeBit(kMaterialWireFrame, on); }

void LMaterial::SetFlat(int on) { SetModeBit(kMaterialFlat, on); }

// Without a first texture there is nothing to map, and the request ends in flat drawing. Wire
// frame is cleared in both cases.
void LMaterial::SetMapped(int on)
{
    if (on) {
        flags &= ~kMaterialWireFrame;
        if (textures[0])
            flags = (flags & ~kMaterialFlat) | kMaterialMapped;
        else
            flags |= kMaterialFlat;
    } else {
        flags &= ~kMaterialMapped;
    }
    Refresh();
}

void LMaterial::Hide()
{
    flags |= kMaterialHidden;
    Refresh();
}

void LMaterial::Show()
{
    flags &= ~kMaterialHidden;
    Refresh();
}

void LMaterial::SetAdditiveBlendingMode(int on, int variant)
{
    // Both bits are cleared first, so that changing from the variant with depth test to the plain
    // one does not leave its bit behind. The variant has no effect when blending is switched off.
    flags &= ~(kMaterialBlending | kMaterialBlendingDepthTest);
    if (on)
        flags |= variant ? kMaterialBlending | kMaterialBlendingDepthTest : kMaterialBlending;
}

// The polygons keep the coordinates and the renderer records hold copies, so each shift is
// followed by a copy.
void LMaterial::ShiftUV(float du, float dv)
{
    ForEachPolygon([this, du, dv](LPolygon* p) {
        p->ShiftTextureCoords(0, du, dv);
        CopyPolygonUV(p);
    });
}

// While the second texture is environment mapped, the copy leaves the records' second coordinates
// alone, and the shift shows only in the polygons.
void LMaterial::ShiftUV2(float du, float dv)
{
    ForEachPolygon([this, du, dv](LPolygon* p) {
        p->ShiftTextureCoords(1, du, dv);
        CopyPolygonUV(p);
    });
}

void LMaterial::SetTextureIntensity(int32_t slot, float value)
{
    // The negated test also catches NaN, which becomes 0.
    if (!(value >= 0.0f))
        value = 0.0f;
    else if (value > 1.0f)
        value = 1.0f;
    // One value serves both slots, which always add up to 1: setting slot 1 to 0.25 stores 0.75,
    // and slot 0 then reads 0.75. Other slot numbers store nothing and read as 1.
    if (slot == 0)
        textureIntensity = value;
    else if (slot == 1)
        textureIntensity = 1.0f - value;
}

float LMaterial::GetTextureIntensity(int32_t slot) const
{
    return slot == 0 ? textureIntensity : slot == 1 ? 1.0f - textureIntensity : 1.0f;
}

// The axis flags come from each polygon's face normal and are 0 while collision is off. AddPolygon
// follows the same rule, so polygons added later agree with those listed now.
void LMaterial::EnableCollision()
{
    collision = 1;
    ForEachPolygon([](LPolygon* p) { p->axisFlags = LPolygon::ComputeAxisFlags(p->FaceNormal()); });
}

void LMaterial::DisableCollision()
{
    collision = 0;
    ForEachPolygon([](LPolygon* p) { p->axisFlags = 0; });
}

uint32_t LMaterial::GetTransparentColor(int32_t slot) const
{
    const LTexture* t = GetTexture(slot);
    return t ? t->keyColour : 0;
}

void LMaterial::SetTransparentColor(int32_t slot, uint32_t c)
{
    // The present on or off state is passed back in, so that only the key colour changes. The key
    // belongs to the texture and not to the material.
    if (LTexture* t = GetTexture(slot))
        t->SetTransparentColor(t->IsTransparent() ? 1 : 0, c);
}

void LMaterial::EnableTransparentColor(int32_t slot, uint32_t c)
{
    if (LTexture* t = GetTexture(slot))
        t->SetTransparentColor(1, c);
}

void LMaterial::DisableTransparentColor(int32_t slot)
{
    // The key colour is handed back unchanged, so it can still be read after keying is switched
    // off.
    if (LTexture* t = GetTexture(slot))
        t->SetTransparentColor(0, t->keyColour);
}

// A texture in the slot decides alone. The material's opacity counts only for an empty slot, where
// 255 is opaque and 254 is already transparent.
bool LMaterial::IsTransparent(int32_t slot) const
{
    if (const LTexture* t = GetTexture(slot))
        return t->IsTransparent();
    return opacity < 255;
}

void LMaterial::SetEnvironmentMapping(int32_t slot, int on)
{
    LTexture* t = GetTexture(slot);
    if (!t)
        return;
    t->SetEnvironmentMapping(on);
    // The owners are marked as turned in either direction of the switch; a polygon may have no
    // owner.
    ForEachPolygon([](LPolygon* p) {
        if (p->owner)
            p->owner->SetOrientationChanged(1);
    });
    Refresh();
}

bool LMaterial::IsEnvironmentMapping(int32_t slot) const
{
    const LTexture* t = GetTexture(slot);
    return t && t->IsEnvironmentMapped();
}

// Switching on takes effect only when IsOnePlane holds; otherwise the flag stays as it was.
// Switching off needs no such test.
void LMaterial::SetSharedPlaneFlag(int on)
{
    if (!world)
        return;
    if (on && IsOnePlane())
        flags |= kMaterialOnePlane;
    else if (!on)
        flags &= ~kMaterialOnePlane;
    UpdateCameraTextureListing();
}

// Keeps the material in the world's list exactly while one of the two flags is set, so it has to
// run after each change to them. The search first keeps it from being listed twice, and the forced
// removal ignores the use count.
void LMaterial::UpdateCameraTextureListing()
{
    if (!world)
        return;
    LDataLink& list = world->cameraTextureMaterials;
    LDataLinkNode* node = list.FindNode(this);
    if (flags & (kMaterialOnePlane | kMaterialCameraTexture)) {
        if (!node)
            list.InsertAfter(this, nullptr);
    } else if (node) {
        list.RemoveNode(node, 1);
    }
}

L3DCamera* LMaterial::GetTextureCamera(int32_t slot) const
{
    const LTexture* t = GetTexture(slot);
    return t ? t->camera : nullptr;
}

// Creates a texture that this camera renders into and gives it to the slot. A null camera removes
// only a texture made here; an ordinary texture in the slot stays.
void LMaterial::SetCameraTexture(int32_t slot, L3DCamera* camera, int32_t width, int32_t height)
{
    if (slot != 0 && slot != 1)
        return;
    if (!camera) {
        if (ownCameraSlots & (1 << slot))
            SetTexture(slot, nullptr);
        return;
    }
    LAPICLBK* driver = world ? world->GetDriver() : nullptr;
    if (!driver || !world->textures)
        return;
    char text[32];
    // The name carries the present number of textures: with 12 in the list it is "CameraTex 12".
    std::snprintf(text, sizeof text, "CameraTex %d", int(world->textures->count));
    LTexture* texture = driver->CreateTexture(world, text, nullptr);
    if (!texture)
        return;
    world->textures->AddTexture(texture);
    texture->AllocateRenderTarget(camera, width, height, world->QueryTextureFormat());
    // A texture still without a camera could not get its render target, so it leaves the list
    // again and the slot keeps what it had.
    if (!texture->camera) {
        world->textures->RemoveTexture(texture);
        return;
    }
    // SetTexture comes first because it may drop an earlier camera texture of this slot, which
    // clears the slot's bit and perhaps the flag. Set before the call, both would be lost.
    SetTexture(slot, texture);
    ownCameraSlots = uint8_t(ownCameraSlots | 1 << slot);
    flags |= kMaterialCameraTexture;
    UpdateCameraTextureListing();
}

// Takes back a texture that SetCameraTexture made; other textures are not touched. With detach the
// camera also lets go of the texture's renderer. The destructor passes false, since the camera may
// be gone by then and must not be read.
void LMaterial::DropCameraTexture(int s, bool detach)
{
    if (!(ownCameraSlots & (1 << s)))
        return;
    ownCameraSlots = uint8_t(ownCameraSlots & ~(1 << s));
    LTexture* t = textures[s];
    // The slot is emptied before the list removes the texture, so the material holds no pointer to
    // it afterwards.
    textures[s] = nullptr;
    // Without the world's list its textures are gone already.
    if (t && world && world->textures) {
        if (detach && t->camera && t->camera->currentRenderer == t->cameraRenderer)
            t->camera->currentRenderer = nullptr;
        world->textures->RemoveTexture(t);
    }
    // The flag falls only with the last own texture: with both slots owned (3), dropping slot 0
    // leaves 2 and the material stays listed.
    if (!ownCameraSlots) {
        flags &= ~kMaterialCameraTexture;
        UpdateCameraTextureListing();
    }
}

// Compares face normals only, each component to within 0.02 of the first polygon's; positions play
// no part. Normals (0, 1, 0) and (0.01, 0.99, 0) agree. An empty material passes.
bool LMaterial::IsOnePlane() const
{
    if (!head)
        return true;
    const float* first = static_cast<const LPolygon*>(head->data)->FaceNormal();
    for (LDataLinkNode* n = head->next; n; n = n->next) {
        const float* normal = static_cast<const LPolygon*>(n->data)->FaceNormal();
        for (int k = 0; k < 3; ++k)
            if (std::fabs(normal[k] - first[k]) > 0.02f)
                return false;
    }
    return true;
}

LDataLinkNode* LMaterial::AddPolygon(LPolygon* polygon)
{
    // Fewer than three vertices make no face; the caller gets null and nothing is listed.
    if (polygon->GetVertexCount() < 3)
        return nullptr;
    LDataLinkNode* node = InsertAfter(polygon, nullptr);
    // A new node starts at 0, so this marks the first use. RemoveNode treats an entry as shared
    // only from 2 on.
    ++node->useCount;
    polygon->axisFlags = collision ? LPolygon::ComputeAxisFlags(polygon->FaceNormal()) : 0;
    return node;
}

// Unlike RemovePolygonAt, this does not tell the polygon, which has to let go of the material by
// itself.
void LMaterial::RemovePolygonNode(LDataLinkNode* node) { RemoveNode(node, 1); }

// An index removes one polygon and leaves it without this material; -1 empties the list and hands
// the polygons to the world's default material where there is one.
void LMaterial::RemovePolygonAt(int32_t index)
{
    if (index != -1) {
        LDataLinkNode* node = NodeAt(index);
        if (!node)
            return;
        // The polygon is reached through the node, so it is told before the node is freed.
        static_cast<LPolygon*>(node->data)->DropMaterial(this);
        RemoveNode(node, 1);
        return;
    }
    LMaterial* fallback = world ? world->GetDefaultMaterial() : nullptr;
    if (fallback && fallback != this) {
        world->DetachMaterial(this);
        // The loop relies on SetMaterial taking the polygon out of this list. If the head has not
        // moved, the loop ends instead of running forever, and the polygons left over are handled
        // below.
        while (head) {
            LDataLinkNode* first = head;
            static_cast<LPolygon*>(first->data)->SetMaterial(fallback);
            if (head == first)
                break;
        }
    }
    // Polygons still listed (those of the default material itself) are left with none.
    ForEachPolygon([this](LPolygon* p) { p->DropMaterial(this); });
    RemoveAll();
}

bool LMaterial::IsInView() const
{
    // One polygon whose owner is in view is enough; polygons without an owner do not count.
    for (LDataLinkNode* n = head; n; n = n->next) {
        const LPolygon* p = static_cast<const LPolygon*>(n->data);
        if (p->owner && p->owner->inView)
            return true;
    }
    return false;
}

// The common last step of the setters that change how the material is drawn: every polygon selects
// its draw routine again from the new state, and its coordinates go to the renderer records.
void LMaterial::Refresh()
{
    drawRoutine1 = nullptr;
    ForEachPolygon([this](LPolygon* p) {
        p->SelectDrawRoutine();
        CopyPolygonUV(p);
    });
}

void LMaterial::CopyPolygonUV(LPolygon* polygon) const
{
    // An environment mapped second texture keeps the coordinates already in the records; the
    // polygon's own second pair must not overwrite them.
    const bool keepSecond = textures[1] && textures[1]->IsEnvironmentMapped();
    for (int32_t i = 0; i < polygon->GetVertexCount(); ++i) {
        LRendererVertex* r = polygon->GetVertex(i)->rendererVertex;
        // Points have no record before a material cache builds them or after it has dropped them,
        // so they are passed over.
        if (!r)
            continue;
        polygon->GetUV(i, &r->u1, &r->v1);
        if (!keepSecond)
            polygon->GetUV2(i, &r->u2, &r->v2);
    }
}

void WriteTextureFile(QsbChunkWriter& writer, const LTexture& texture, uint32_t mask)
{
    const char* file = texture.fileName;
    const char* separator = nullptr;
    for (const char* c = file; *c; ++c)
        if (*c == '\\' || *c == '/')
            separator = c;
    // A plain file name without a path is written as it is and is not exported, whatever the mask
    // says.
    if (file[0] && !separator) {
        writer.WriteString(file);
        return;
    }
    // Without a file the texture's name stands for it; a name from a scene file may hold a
    // path, and only its last part is written and exported to.
    const char* part = separator ? separator + 1 : texture.name;
    for (const char* c = part; *c; ++c)
        if (*c == '\\' || *c == '/')
            part = c + 1;
    char name[260];
    std::snprintf(name, sizeof name, "%s", part);
    // A destination that does not fit is not exported. The export may rename the file it
    // writes: the scene records the name it leaves.
    if ((mask & kSaveExportTextures) && texture.world) {
        char directory[260];
        char destination[260];
        const uint32_t n = GetCurrentDir(sizeof directory, directory);
        // A length of 0 or one that fills the buffer means there is no usable directory. snprintf
        // returns the length it needed, so a result of 260 or more marks a path that was cut.
        if (n > 0 && n < sizeof directory &&
            std::snprintf(destination, sizeof destination, "%s%c%s", directory, '\\', name) < int(sizeof destination))
            texture.world->ExportTextureFile(&texture, file, destination, 1, name, sizeof name);
    }
    writer.WriteString(name);
}

namespace {

// The record of a texture slot: file, name, transparency, environment mapping, ownership and
// key; "Nothing" twice and zeros without a texture.
void WriteSlot(QsbChunkWriter& writer, const LTexture* t, uint32_t mask)
{
    if (t) {
        WriteTextureFile(writer, *t, mask);
        writer.WriteString(t->name);
        writer.WriteU8(t->IsTransparent() ? 1 : 0);
        writer.WriteU8(t->IsEnvironmentMapped() ? 1 : 0);
        writer.WriteU8(uint8_t(t->ownsPixels));
        writer.WriteU32(t->keyColour);
    } else {
        // The same fields in the same order as with a texture, so the record keeps its layout
        // either way.
        writer.WriteString("Nothing");
        writer.WriteString("Nothing");
        for (int i = 0; i < 3; ++i)
            writer.WriteU8(0);
        writer.WriteU32(0);
    }
}

}  // namespace

// The order and width of these writes are the file format, so a reader must follow them exactly.
// The second slot comes last and only when the slot count written before it is 2.
void LMaterial::SaveQSB(QsbChunkWriter& writer, uint32_t mask) const
{
    writer.WriteString(name);
    writer.WriteU16(uint16_t(count));
    writer.WriteU32(flags);
    writer.WriteU16(uint16_t(reflectionType));
    writer.WriteU32(colour);
    writer.WriteU8(paletteIndex);
    writer.WriteFloat(textureIntensity);
    // At least one slot is announced, because the first slot's record is written even without a
    // texture.
    const uint8_t slots = textureSlotCount ? textureSlotCount : 1;
    writer.WriteU8(slots);
    const LTexture* t = textures[0];
    WriteSlot(writer, t, mask);
    if (t) {
        writer.WriteU8(uint8_t(t->bitsPerPixel));
        writer.WriteU8((flags & kMaterialOnePlane) ? 1 : 0);
        writer.WriteFloat(t->offset[0]);
        writer.WriteFloat(t->offset[1]);
        writer.WriteFloat(t->tiling[0]);
        writer.WriteFloat(t->tiling[1]);
    } else {
        // Stands in for the six fields above, with zero offsets and a tiling of 1. A 32 bit zero
        // has the same bits as 0.0f.
        writer.WriteU8(0);
        writer.WriteU8(0);
        writer.WriteU32(0);
        writer.WriteU32(0);
        writer.WriteFloat(1.0f);
        writer.WriteFloat(1.0f);
    }
    writer.WriteU8(opacity);
    if (slots == 2)
        WriteSlot(writer, textures[1], mask);
}

LBaseMaterial::~LBaseMaterial() { RemoveMaterialAt(-1); }

// A list without a world has no defaults, so every material in it may be deleted.
bool LBaseMaterial::IsDefault(const LMaterial* m) const
{
    return world && (m == world->GetDefaultMaterial() || m == world->GetDefaultShadowMaterial());
}

int LBaseMaterial::AddMaterial(LMaterial* material)
{
    if (!material)
        return kStatusMaterial;
    // The new material goes behind the first one, which keeps position 0: adding B to D, A gives
    // D, B, A. In an empty list it becomes the first.
    InsertAt(material, 0);
    material->world = world;
    ++materialCount;
    return 0;
}

LMaterial* LBaseMaterial::CreateMaterial(const char* text, LTexture* texture, uint32_t c, int32_t type,
                                         LCLBKObject* cb)
{
    // The world is passed to the constructor as well, since choosing the palette index and listing
    // camera textures already need it.
    auto* material = new LMaterial(world, text, texture, c, type, cb);  // owned by the list
    AddMaterial(material);
    return material;
}

// Returns 0 whether the material was deleted or kept; the error status only means that it is not
// in this list. A material that still has polygons is kept.
int LBaseMaterial::ReleaseMaterial(LMaterial* material)
{
    LDataLinkNode* node = FindNode(material);
    if (!node)
        return kStatusMaterial;
    // The world's defaults stay listed and alive: they are never released.
    if (material->count || IsDefault(material))
        return 0;
    // The unforced removal lowers a shared entry by one use and returns 0, and the material then
    // lives on for the other users.
    if (RemoveNode(node, 0)) {
        delete material;
        --materialCount;
    }
    return 0;
}

int LBaseMaterial::RemoveMaterialAt(int32_t index)
{
    if (index == -1) {
        // Every pass unlinks the head, defaults included, so the loop comes to an end.
        while (head)
            RemoveMaterialAt(0);
        return 0;
    }
    LDataLinkNode* node = NodeAt(index);
    if (!node)
        return kStatusMaterial;
    // The material is read from the node before RemoveNode frees it. A default material leaves the
    // list but is not deleted here.
    auto* material = static_cast<LMaterial*>(node->data);
    RemoveNode(node, 1);
    if (!IsDefault(material))
        delete material;
    --materialCount;
    return 0;
}

LMaterial* LBaseMaterial::GetMaterialAt(int32_t index) const
{
    LDataLinkNode* node = NodeAt(index);
    return node ? static_cast<LMaterial*>(node->data) : nullptr;
}

LMaterial* LBaseMaterial::FindMaterialByName(const char* text) const
{
    char wanted[256];
    // The text is cleaned the same way as stored names, so a search for "Wall (2)" finds the
    // material kept with blanks for the parentheses.
    CleanName(wanted, sizeof wanted, text);
    for (LDataLinkNode* n = head; n; n = n->next)
        if (AsciiNamesEqual(static_cast<LMaterial*>(n->data)->name, wanted))
            return static_cast<LMaterial*>(n->data);
    return nullptr;
}

// The search starts behind the given material, so repeated calls step through all materials of one
// name. A null text gives simply the next one, and a material that is not listed gives null.
LMaterial* LBaseMaterial::FindMaterialByNameFrom(const LMaterial* material, const char* text) const
{
    LDataLinkNode* node = FindNode(material);
    if (!node)
        return nullptr;
    if (!text)
        return node->next ? static_cast<LMaterial*>(node->next->data) : nullptr;
    char wanted[256];
    CleanName(wanted, sizeof wanted, text);
    for (LDataLinkNode* n = node->next; n; n = n->next)
        if (AsciiNamesEqual(static_cast<LMaterial*>(n->data)->name, wanted))
            return static_cast<LMaterial*>(n->data);
    return nullptr;
}

void LBaseMaterial::MakeUniqueName(char* out, const char* wanted, size_t size) const
{
    const size_t n = size < 256 ? size : 256;
    if (n == 0)
        return;
    char working[256 + 16];
    CleanName(working, n, wanted);
    const size_t length = std::strlen(working);
    // The place where the number is written. A long name gives up its end so that six characters
    // and the terminator fit, enough for " - 999": with a size of 32, a name of 31 characters is
    // cut at 25.
    const size_t at = n > 7 && length > n - 7 ? n - 7 : length;
    for (int32_t k = 1;; ++k) {
        bool taken = false;
        for (LDataLinkNode* node = head; node && !taken; node = node->next)
            taken = AsciiNamesEqual(static_cast<LMaterial*>(node->data)->name, working);
        if (!taken)
            break;
        // Each try overwrites the last suffix at the same place, so "Wall" becomes "Wall - 1" and
        // then "Wall - 2", not a chain of suffixes.
        std::snprintf(working + at, sizeof working - at, " - %d", int(k));
    }
    CopyName(out, n, working);
}

int LBaseMaterial::RefreshMaterialsUsingTexture(const LTexture* texture)
{
    // Null has to be refused here, because it would match every material with an empty slot.
    if (!texture)
        return kStatusTexture;
    for (LDataLinkNode* n = head; n; n = n->next) {
        auto* m = static_cast<LMaterial*>(n->data);
        if (m->textures[0] != texture && m->textures[1] != texture)
            continue;
        // The background material gets the world's own refresh in addition to the common one.
        if (world && m == world->GetBackgroundMaterial())
            world->RefreshBackground();
        m->Refresh();
    }
    return 0;
}

void LBaseMaterial::RefreshAll()
{
    for (LDataLinkNode* n = head; n; n = n->next)
        static_cast<LMaterial*>(n->data)->Refresh();
}

// Writes one chunk holding the count and then the materials in list order; EndChunk needs the
// start that BeginChunk returned.
void LBaseMaterial::SaveQSB(QsbChunkWriter& writer, uint32_t mask) const
{
    const uint32_t start = writer.BeginChunk(ChunkTag("BMAT"), 0);
    writer.WriteU16(uint16_t(materialCount));
    const LMaterial* fallback = world ? world->GetDefaultMaterial() : nullptr;
    // The default material is left out. The default shadow material has no such exception, and
    // without a world every material is written.
    for (LDataLinkNode* n = head; n; n = n->next)
        if (n->data != fallback)
            static_cast<LMaterial*>(n->data)->SaveQSB(writer, mask);
    writer.EndChunk(start);
}
