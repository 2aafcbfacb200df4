// A screen sprite: a rectangle drawn over the scene in screen coordinates, filled, textured or
// outlined, with opacity, a rotation about its position, a hot spot and a texture scale. The
// world's sprite list is the drawing order.
#pragma once

#include <cstdint>

#include "engine3d/LDataLink.h"
#include "engine3d/LManageCLBKObject.h"

class L3DCamera;
class L3DWorld;
class LTexture;
class QsbChunkWriter;

enum : uint32_t {
    kSpriteOutline = 0x2,
    kSpriteFilled = 0x4,
    kSpriteTextured = 0x8,
    kSpriteColourKey = 0x80,
    kSpriteDrawHidden = 0x200,
};

enum : int { kStatusSprite = 12 };

class LSprite : public LManageCLBKObject {
public:
    // Screen x, screen y, u, v.
    struct Corner {
        float x, y, u, v;
    };

    LSprite(L3DWorld* world, LCLBKObject* callback) : LManageCLBKObject(callback), world(world) {}

    // Textured without a texture is filled.
    void SetDrawMode(uint32_t mode);
    void SetTexture(LTexture* texture);
    void SetColor(uint32_t c) { colour = c; }
    uint32_t* GetColorPtr() { return &colour; }
    void SetOpacity(uint32_t value);
    uint8_t GetOpacity() const { return uint8_t(opacity); }
    // Clamped to 0 .. 2 pi.
    void SetAngle(float a);
    void SetHotSpot(int32_t x, int32_t y);
    void SetRect(int32_t x, int32_t y, int32_t w, int32_t h);
    // Negative values count as 0.
    void SetScale(float x, float y);
    float GetScaleX() const { return scale[0]; }
    float GetScaleY() const { return scale[1]; }
    // An empty "SPRI" chunk.
    void SaveQSB(QsbChunkWriter& writer) const;

    Corner corners[4] = {};  // top-left, top-right, bottom-right, bottom-left
    LTexture* texture = nullptr;  // not owned: the world's texture list has it
    uint32_t colour = 0xFFFFFF;
    uint32_t opacity = 255;
    float angle = 0.0f;
    uint32_t drawMode = kSpriteFilled;
    int32_t hotSpot[2] = {0, 0};
    int32_t position[2] = {0, 0};
    int32_t size[2] = {0, 0};
    L3DWorld* world;
    uint32_t filtered = 1;
    float scale[2] = {1.0f, 1.0f};

private:
    void UpdateCorners();
    // The sprite's use of a texture's node in the world's texture list.
    void CountUse(LTexture* t, int delta) const;
};

// The world's sprites, drawn in list order.
class LBaseSprite : public LDataLink {
public:
    LBaseSprite() = default;
    virtual ~LBaseSprite() { RemoveSpriteAt(-1); }

    // The new node, null without a world or when the driver makes no sprite.
    LDataLinkNode* CreateSprite(L3DWorld* world, LCLBKObject* callback);
    // In front of the other sprite (drawn before it), or at the end.
    LDataLinkNode* CreateSpriteBefore(L3DWorld* world, const LSprite* other, LCLBKObject* callback);
    void MoveSpriteBefore(const LSprite* sprite, const LSprite* other);
    // 12 for null.
    int RemoveSprite(LSprite* sprite);
    // -1 removes every sprite.
    int RemoveSpriteAt(int32_t index);
    void DrawAll(L3DCamera& camera) const;
    // "BSPR": the count and an empty "SPRI" per sprite.
    void SaveQSB(QsbChunkWriter& writer, uint32_t mask) const;

    uint32_t ownsSprites = 1;
};
