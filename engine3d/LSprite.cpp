// Screen sprites and the world's sprite list.
#include "engine3d/LSprite.h"

#include <cmath>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LTexture.h"
#include "engine3d/LAPICLBK.h"
#include "engine3d/LRenderAPICLBK.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// Holds the state of screen sprites, derives their four corners from it, and manages the world's
// sprite list. The setters for texture, angle, hot spot, rectangle and scale store the value and
// then call UpdateCorners, so code that writes those fields directly leaves the corners stale.
// Texture use is counted on the nodes of the world's texture list. The list asks the world's
// driver to make sprites, and DrawAll passes them to the camera's renderer from head to tail.
constexpr float kTwoPi = 6.2831855f;

}  // namespace

void LSprite::SetDrawMode(uint32_t mode)
{
    // A textured mode without a texture is replaced as a whole, not just in that bit: 0x208
    // becomes 0x4.
    drawMode = (mode & kSpriteTextured) && !texture ? kSpriteFilled : mode;
}

void LSprite::CountUse(LTexture* t, int delta) const
{
    // The count lives on the texture's list node, so a texture outside the world's list is not
    // counted. The decrement stops at 0.
    if (!t || !world || !world->textures)
        return;
    LDataLinkNode* node = world->textures->FindNode(t);
    if (!node)
        return;
    if (delta > 0)
        ++node->useCount;
    else if (node->useCount > 0)
        --node->useCount;
}

void LSprite::SetTexture(LTexture* t)
{
    // The new texture is counted before the old one is let go, so setting the same texture again
    // goes one up and one down and ends where it began.
    if (t)
        CountUse(t, 1);
    else
        drawMode = (drawMode & ~(kSpriteTextured | kSpriteOutline)) | kSpriteFilled;
    CountUse(texture, -1);
    if (t == texture)
        return;
    texture = t;
    // Opacity is stored in the texture as well, so sprites that share a texture also share the
    // opacity set last.
    if (t)
        t->SetOpacity(uint8_t(opacity));
    UpdateCorners();
}

void LSprite::SetOpacity(uint32_t value)
{
    opacity = value;
    if (texture)
        texture->SetOpacity(uint8_t(value));
}

void LSprite::SetAngle(float a)
{
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0.
    if (!(a >= 0.0f))
        a = 0.0f;
    else if (a > kTwoPi)
        a = kTwoPi;
    if (a == angle)
        return;
    angle = a;
    UpdateCorners();
}

void LSprite::SetHotSpot(int32_t x, int32_t y)
{
    if (x == hotSpot[0] && y == hotSpot[1])
        return;
    hotSpot[0] = x;
    hotSpot[1] = y;
    UpdateCorners();
}

void LSprite::SetRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (x == position[0] && y == position[1] && w == size[0] && h == size[1])
        return;
    position[0] = x;
    position[1] = y;
    size[0] = w;
    size[1] = h;
    UpdateCorners();
}

void LSprite::SetScale(float x, float y)
{
    if (!(x >= 0.0f))
        x = 0.0f;
    if (!(y >= 0.0f))
        y = 0.0f;
    if (x == scale[0] && y == scale[1])
        return;
    scale[0] = x;
    scale[1] = y;
    UpdateCorners();
}

void LSprite::UpdateCorners()
{
    // In 64 bits: positions and sizes are any 32-bit values.
    const int64_t x = position[0], y = position[1];
    const float left = float(x - hotSpot[0]), top = float(y - hotSpot[1]);
    const float right = float(x + size[0] - hotSpot[0]), bottom = float(y + size[1] - hotSpot[1]);
    const float xy[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    const float c = std::cos(angle), s = std::sin(angle);
    // Texture coordinates are in texels, not 0 to 1: a row length of 64 at scale 0.5 gives u = 32
    // at the right edge.
    const float w = texture ? float(texture->bufferRowLength) * scale[0] : 0.0f;
    const float h = texture ? float(texture->bufferRows) * scale[1] : 0.0f;
    const float uv[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int i = 0; i < 4; ++i) {
        const float dx = xy[i][0] - float(x), dy = xy[i][1] - float(y);
        // Rotates each corner about the position. With position (100, 50), hot spot (5, 5) and a
        // quarter turn, the top-left offset (-5, -5) lands at (105, 45).
        corners[i].x = float(x) + dx * c - dy * s;
        corners[i].y = float(y) + dy * c + dx * s;
        corners[i].u = uv[i][0];
        corners[i].v = uv[i][1];
    }
}

void LSprite::SaveQSB(QsbChunkWriter& writer) const { writer.EndChunk(writer.BeginChunk(ChunkTag("SPRI"), 0)); }

LDataLinkNode* LBaseSprite::CreateSprite(L3DWorld* world, LCLBKObject* callback)
{
    LSprite* sprite = world && world->GetDriver() ? world->GetDriver()->CreateSprite(world, callback) : nullptr;
    return sprite ? InsertBefore(sprite, nullptr) : nullptr;
}

LDataLinkNode* LBaseSprite::CreateSpriteBefore(L3DWorld* world, const LSprite* other, LCLBKObject* callback)
{
    LSprite* sprite = world && world->GetDriver() ? world->GetDriver()->CreateSprite(world, callback) : nullptr;
    // When the other sprite is not in the list, FindNode gives null and the new sprite goes to the
    // end.
    return sprite ? InsertBefore(sprite, FindNode(other)) : nullptr;
}

void LBaseSprite::MoveSpriteBefore(const LSprite* sprite, const LSprite* other)
{
    if (LDataLinkNode* node = FindNode(sprite))
        MoveNode(node, FindNode(other));
}

int LBaseSprite::RemoveSprite(LSprite* sprite)
{
    if (!sprite)
        return kStatusSprite;
    LDataLinkNode* node = FindNode(sprite);
    // An owned sprite goes back to its world's driver; plain delete serves only sprites without a
    // world or driver.
    if (ownsSprites) {
        LAPICLBK* driver = sprite->world ? sprite->world->GetDriver() : nullptr;
        if (driver)
            driver->DestroySprite(sprite);
        else
            delete sprite;
    }
    RemoveNode(node, ownsSprites ? 1 : 0);
    return 0;
}

int LBaseSprite::RemoveSpriteAt(int32_t index)
{
    if (index == -1) {
        while (head) {
            LDataLinkNode* first = head;
            if (!first->data)
                RemoveNode(first, 1);
            else
                RemoveSprite(static_cast<LSprite*>(first->data));
            // Forces the node out if it is still the head, so that the loop moves on.
            if (head == first)
                RemoveNode(first, 1);
        }
        return 0;
    }
    LDataLinkNode* node = NodeAt(index);
    if (!node)
        return kStatusSprite;
    return node->data ? RemoveSprite(static_cast<LSprite*>(node->data)) : 0;
}

void LBaseSprite::DrawAll(L3DCamera& camera) const
{
    LRenderAPICLBK* renderer = camera.currentRenderer;
    if (!renderer)
        return;
    for (LDataLinkNode* n = head; n; n = n->next) {
        auto* sprite = static_cast<LSprite*>(n->data);
        // A set kSpriteDrawHidden bit keeps the sprite from being drawn.
        if (!(sprite->drawMode & kSpriteDrawHidden))
            renderer->DrawSprite(&camera, sprite);
    }
}

void LBaseSprite::SaveQSB(QsbChunkWriter& writer, uint32_t) const
{
    const uint32_t start = writer.BeginChunk(ChunkTag("BSPR"), 0);
    writer.WriteU16(uint16_t(count));
    for (LDataLinkNode* n = head; n; n = n->next)
        static_cast<const LSprite*>(n->data)->SaveQSB(writer);
    writer.EndChunk(start);
}
