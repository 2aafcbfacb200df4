// How polygons are drawn: colour, reflection type and shading table, up to two textures,
// opacity, texture intensity, drawing mode, visibility, blending and collision. A material
// keeps the list of the polygons that use it, so that every change reaches all of them at once;
// the world keeps its materials in a material list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine3d/LDataLink.h"
#include "engine3d/LManageCLBKObject.h"

class L3DCamera;
class L3DWorld;
class LPolygon;
class LTexture;
class QsbChunkWriter;

enum : uint32_t {
    kMaterialWireFrame = 0x2,
    kMaterialFlat = 0x4,
    kMaterialMapped = 0x8,
    kMaterialHidden = 0x200,
    kMaterialOnePlane = 0x80000,
    kMaterialCameraTexture = 0x100000,
    kMaterialTextureShadow = 0x400000,
    kMaterialBlending = 0x10000000,
    kMaterialBlendingDepthTest = 0x20000000,
};

enum : int { kStatusMaterial = 16 };

// Save-mask bit: image files are exported beside the scene.
inline constexpr uint32_t kSaveExportTextures = 0x200;

// A renderer's draw routine for a polygon, cached by the material for its polygons.
using LDrawRoutine = void (*)(LPolygon& polygon, L3DCamera& camera);

class LMaterial : public LDataLink, public LManageCLBKObject {
public:
    // A colour of 0xFFFFFFFF with a texture takes the texture's first pixel.
    LMaterial(L3DWorld* world, const char* name, LTexture* texture, uint32_t colour, int32_t reflectionType,
              LCLBKObject* callback);
    ~LMaterial() override;

    void GetName(char* buffer, size_t size) const;
    // At most 255 characters; '(' and ')' become blanks.
    void SetName(const char* text);
    void SetColor(uint32_t colour);
    // A type outside 0 .. 4 or equal to the current one does nothing.
    void SetReflectionType(int32_t type);
    int32_t GetReflectionType() const { return reflectionType; }
    void SetSemiTransparency(uint8_t value);
    void SetOpacityValue(uint8_t value) { opacity = value; }
    // Any slot but 0 is slot 1.
    void SetTexture(int32_t slot, LTexture* texture);
    LTexture* GetTexture(int32_t slot) const { return slot == 0 ? textures[0] : slot == 1 ? textures[1] : nullptr; }
    void SetWireFrame(int on);
    void SetFlat(int on);
    // Without a texture in slot 0 only flat is set; mapped keeps its value.
    void SetMapped(int on);
    void Hide();
    void Show();
    void SetAdditiveBlendingMode(int on, int variant);
    void ShiftUV(float du, float dv);
    void ShiftUV2(float du, float dv);
    // Clamped to 0 .. 1 (NaN as 0); slot 1 stores 1 - value.
    void SetTextureIntensity(int32_t slot, float value);
    float GetTextureIntensity(int32_t slot) const;
    void EnableCollision();
    void DisableCollision();
    int IsCollisionEnabled() const { return collision != 0; }
    uint32_t GetTransparentColor(int32_t slot) const;
    void SetTransparentColor(int32_t slot, uint32_t colour);
    void EnableTransparentColor(int32_t slot, uint32_t colour);
    void DisableTransparentColor(int32_t slot);
    bool IsTransparent(int32_t slot) const;
    bool IsTranslucent() const { return IsTransparent(0); }
    void SetEnvironmentMapping(int32_t slot, int on);
    bool IsEnvironmentMapping(int32_t slot) const;
    void SetSharedPlaneFlag(int on);
    bool IsOnePlane() const;
    // Slot 0 or 1. With a camera, a new texture of the world's list shows what the camera sees
    // at the size (clamped by the renderer) and goes into the slot, whose earlier camera texture
    // goes; the mode bits stay. With null, the slot's camera texture is deleted and the slot
    // emptied as SetTexture empties it.
    void SetCameraTexture(int32_t slot, L3DCamera* camera, int32_t width, int32_t height);
    // The camera drawing into the texture of slot 0 or 1, or null.
    L3DCamera* GetTextureCamera(int32_t slot) const;

    // Null for a polygon of fewer than three vertices; else its node in the list.
    LDataLinkNode* AddPolygon(LPolygon* polygon);
    void RemovePolygonNode(LDataLinkNode* node);
    // -1 hands every polygon to the world's default material.
    void RemovePolygonAt(int32_t index);
    bool IsInView() const;

    // Empties the first draw-routine cache; every polygon selects its routine again and copies
    // its texture coordinates into its renderer records.
    void Refresh();
    void CopyPolygonUV(LPolygon* polygon) const;

    // The material record of the "BMAT" chunk.
    void SaveQSB(QsbChunkWriter& writer, uint32_t mask) const;

    char name[256] = {};
    LDrawRoutine drawRoutine1 = nullptr;  // polygons inside the view
    LDrawRoutine drawRoutine2 = nullptr;  // polygons to clip
    LTexture* textures[2] = {nullptr, nullptr};  // not owned: the world's texture list has them
    float textureIntensity = 0.5f;
    uint8_t opacity = 255;
    uint8_t textureSlotCount = 0;
    uint32_t colour = 0;
    uint8_t paletteIndex = 0;
    uint32_t red = 0, green = 0, blue = 0;
    int32_t reflectionType = -1;
    const int32_t* shadingTable = nullptr;
    uint32_t flags;
    L3DWorld* world;
    uint32_t collision = 1;

private:
    void InitColorAndReflection(LTexture* texture, uint32_t colour, int32_t type);
    void ApplyShadingTable() const;
    void UpdateTextureCoords();
    void SetModeBit(uint32_t bit, int on);
    // Deletes the camera texture this material made for the slot and leaves the slot null; with
    // detach, the camera (still alive) forgets the texture's renderer.
    void DropCameraTexture(int s, bool detach);
    // The material stays in the world's camera-texture list while it is one plane or holds a
    // camera texture, once.
    void UpdateCameraTextureListing();
    template <typename F> void ForEachPolygon(F f) const;

    uint8_t ownCameraSlots = 0;  // bit s: slot s holds a camera texture this material made
};

// The world's materials. The default material stays first and the default shadow material
// last; every other material is inserted right behind the first.
class LBaseMaterial : public LDataLink {
public:
    explicit LBaseMaterial(L3DWorld* w) : world(w) {}
    ~LBaseMaterial();

    // 16 for null.
    int AddMaterial(LMaterial* material);
    LMaterial* CreateMaterial(const char* name, LTexture* texture, uint32_t colour, int32_t reflectionType,
                              LCLBKObject* callback);
    // Deletes a material no polygon uses; the world's defaults stay.
    int ReleaseMaterial(LMaterial* material);
    // -1 removes every node; the defaults are never deleted.
    int RemoveMaterialAt(int32_t index);
    LMaterial* GetMaterialAt(int32_t index) const;
    int32_t IndexOfMaterial(const LMaterial* material) const { return IndexOf(material); }
    LMaterial* FindMaterialByName(const char* name) const;
    // The search among the materials after the given one; a null name gives the next one.
    LMaterial* FindMaterialByNameFrom(const LMaterial* material, const char* name) const;
    // The wanted name, or it with " - k" appended, that no material has.
    void MakeUniqueName(char* out, const char* wanted, size_t size) const;
    int RefreshMaterialsUsingTexture(const LTexture* texture);
    void RefreshAll();
    // The "BMAT" chunk.
    void SaveQSB(QsbChunkWriter& writer, uint32_t mask) const;

    int32_t materialCount = 0;
    L3DWorld* world;

private:
    bool IsDefault(const LMaterial* material) const;
};

// A texture's "file" string of the scene chunks: the last part of its image file (exported
// under kSaveExportTextures), the file name without a separator, or the texture's name.
void WriteTextureFile(QsbChunkWriter& writer, const LTexture& texture, uint32_t mask);
