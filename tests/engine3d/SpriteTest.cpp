/*
 * Checks 2D sprites: how corners follow from rectangle, hot spot, angle and scale, how a texture
 * changes the draw mode and texture coordinates, and how a sprite list orders, saves and frees its
 * sprites. Drawing goes from the list through the camera's current renderer, which here only notes
 * the sprites it is given. The driver counts destroyed sprites, which shows when a list has
 * deleted one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ChunkBytes.h"
#include "RecordingDriver.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LSprite.h"
#include "engine3d/LTexture.h"
#include "engine3d/LRenderAPICLBK.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

class SpriteRecorder : public LRenderAPICLBK {
public:
    SpriteRecorder() : LRenderAPICLBK(nullptr, nullptr) {}
    void DrawSprite(L3DCamera*, LSprite* sprite) override { drawn.push_back(sprite); }
    std::vector<LSprite*> drawn;
};

}  // namespace

TEST(Sprite, CornersRotateAboutThePosition)
{
    RecordingWorld w;
    LSprite s(&w.world, nullptr);
    // The rectangle gives the position first, and the hot spot is the point of the sprite that
    // lies on it: 200 - 50 = 150 and 100 - 25 = 75 for the first corner.
    s.SetRect(200, 100, 100, 50);
    s.SetHotSpot(50, 25);
    const float square[4][2] = {{150, 75}, {250, 75}, {250, 125}, {150, 125}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.corners[i].x, square[i][0]) << i;
        EXPECT_EQ(s.corners[i].y, square[i][1]) << i;
    }
    s.SetAngle(3.14159265f / 2);
    // A quarter turn takes an offset (x, y) from the position to (-y, x): the first corner's (-50,
    // -25) becomes (25, -50), so (225, 50).
    const float turned[4][2] = {{225, 50}, {225, 150}, {175, 150}, {175, 50}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(s.corners[i].x, turned[i][0], 1e-3) << i;
        EXPECT_NEAR(s.corners[i].y, turned[i][1], 1e-3) << i;
    }
    s.SetAngle(-1.0f);
    EXPECT_EQ(s.angle, 0.0f);
    s.SetAngle(100.0f);
    EXPECT_EQ(s.angle, 6.2831855f);
    // NaN fails every ordered comparison, so a plain clamp to the range could let it through; it
    // must end as 0.
    s.SetAngle(std::nanf(""));
    EXPECT_EQ(s.angle, 0.0f);
}

TEST(Sprite, TextureModesAndScale)
{
    RecordingWorld w;
    auto* t = new LTexture(&w.world, "t", nullptr);
    t->SetPixels(new uint8_t[64 * 4](), 64, nullptr, 0, 64, 4, 1, 8, nullptr);
    w.world.textures->AddTexture(t);
    LSprite s(&w.world, nullptr);
    // Without a texture the textured mode falls back to filled.
    s.SetDrawMode(kSpriteTextured);
    EXPECT_EQ(s.drawMode, kSpriteFilled);
    s.SetRect(0, 0, 10, 10);
    // Only the low eight bits are kept, and SetTexture below passes them on to the texture.
    s.SetOpacity(0x180);
    EXPECT_EQ(s.GetOpacity(), 0x80);
    s.SetTexture(t);
    EXPECT_EQ(t->GetOpacity(), 0x80);
    EXPECT_EQ(w.world.textures->FindNode(t)->useCount, 1u);
    s.SetDrawMode(kSpriteTextured | kSpriteOutline | kSpriteColourKey);
    EXPECT_EQ(s.drawMode, kSpriteTextured | kSpriteOutline | kSpriteColourKey);
    // Texture coordinates are in pixels times scale: 64 * 2 = 128 across, while the negative scale
    // is raised to 0 and flattens v.
    s.SetScale(2.0f, -1.0f);
    EXPECT_EQ(s.GetScaleY(), 0.0f);
    EXPECT_EQ(s.corners[1].u, 128.0f);
    EXPECT_EQ(s.corners[2].u, 128.0f);
    EXPECT_EQ(s.corners[2].v, 0.0f);
    // Taking the texture away drops the outline flag too, keeps the colour key and releases the
    // use count.
    s.SetTexture(nullptr);
    EXPECT_EQ(s.drawMode, kSpriteFilled | kSpriteColourKey);
    EXPECT_EQ(w.world.textures->FindNode(t)->useCount, 0u);
    EXPECT_EQ(s.corners[1].u, 0.0f);
}

TEST(Sprite, ListOrderOwnershipAndSave)
{
    RecordingWorld w;
    L3DCamera camera;
    SpriteRecorder renderer;
    // DrawAll reaches the recorder through this pointer.
    camera.currentRenderer = &renderer;
    {
        LBaseSprite list;
        EXPECT_EQ(list.CreateSprite(nullptr, nullptr), nullptr);
        auto* a = static_cast<LSprite*>(list.CreateSprite(&w.world, nullptr)->data);
        auto* b = static_cast<LSprite*>(list.CreateSpriteBefore(&w.world, a, nullptr)->data);
        auto* c = static_cast<LSprite*>(list.CreateSprite(&w.world, nullptr)->data);
        // Hidden sprites are skipped when drawing but still saved and counted, hence three records
        // below.
        c->SetDrawMode(kSpriteDrawHidden);
        list.DrawAll(camera);
        EXPECT_EQ(renderer.drawn, (std::vector<LSprite*>{b, a}));
        list.MoveSpriteBefore(a, b);
        renderer.drawn.clear();
        list.DrawAll(camera);
        EXPECT_EQ(renderer.drawn, (std::vector<LSprite*>{a, b}));

        MemoryOutputStream stream;
        {
            QsbChunkWriter writer(stream);
            list.SaveQSB(writer, 0);
        }
        ChunkBytes e;
        // Two bytes of count plus three empty records of eight bytes each, 26 in all.
        e.Tag("BSPR").U32(2 + 3 * 8).U16(3);
        for (int i = 0; i < 3; ++i)
            e.Tag("SPRI").U32(0);
        EXPECT_EQ(StreamBytes(stream), e.bytes);

        EXPECT_EQ(list.RemoveSprite(nullptr), kStatusSprite);
        EXPECT_EQ(list.RemoveSpriteAt(7), kStatusSprite);
        EXPECT_EQ(list.RemoveSprite(c), 0);
        EXPECT_EQ(list.count, 2);
        EXPECT_EQ(w.driver.spritesDestroyed, 1);
    }
    // Removing c deleted one sprite; the list's end deletes a and b.
    EXPECT_EQ(w.driver.spritesDestroyed, 3);

    // A list that does not own its sprites leaves them alive.
    LSprite kept(&w.world, nullptr);
    {
        LBaseSprite list;
        // Must be cleared before the list goes away, as kept lives on the stack and must not be
        // deleted.
        list.ownsSprites = 0;
        list.InsertBefore(&kept, nullptr);
        EXPECT_EQ(list.RemoveSprite(&kept), 0);
        EXPECT_EQ(list.count, 0);
        // Linked again so that the list's destructor, and not just RemoveSprite, meets a sprite it
        // does not own.
        list.InsertBefore(&kept, nullptr);
    }
    EXPECT_EQ(w.driver.spritesDestroyed, 3);
    kept.SetColor(0x123456);
    EXPECT_EQ(*kept.GetColorPtr(), 0x123456u);
}
