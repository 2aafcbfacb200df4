// The script class Sprite: a movable image (a bank picture, another Surface's back surface or
// a bank animation it plays) shown on a Surface, which keeps it in its sprite list and draws
// it. The previous fields hold the state at the surface's last sprite update.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "core/Rect.h"
#include "core/Value.h"
#include "ui/BankAnimation.h"
#include "ui/SurfaceView3D.h"

#include <cstdint>

class CElement;
class CISurface;
class cSurfaceRef;

// State-word bits of a sprite.
enum : uint32_t {
    kSpriteCollision = 0x3,
    kSpriteHideAsked = 0x10,
    kSpriteEraseCopy = 0x20,
    kSpriteMarked = 0x40,
    kSpriteHidden = 0x80,
    kSpriteBoxCollision = 0x100,
    kSpriteToDraw = 0x800,
    kSpriteDrawn = 0x1000,
    kSpriteImageChanged = 0x2000,
    kSpriteShowAsked = 0x4000,
    kSpritePictureChanged = 0x8000,
};

// Draw-word bits.
enum : uint32_t {
    kSpriteEffectMask = 0xFFFF,
    kSpriteTransparent = 0x10000000,
    kSpriteAntiAliased = 0x20000000,
};

class CISprite final : public CIBaseClassImpl, public CBankAnimation {
public:
    explicit CISprite(CInterpretor* interpretor);
    // The erase copy of a removed sprite: its place and look, no list handle, no images.
    explicit CISprite(const CISprite& other);
    ~CISprite() override;

    void Execute(int memberId) override;
    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;
    void Construct() override;

    // Places the sprite from the arguments x, y, [image] at first.
    void Set(int first);
    void MoveBy(int32_t dx, int32_t dy);
    void UpdateBounds();
    void BuildTransformedImage(bool force);
    // What the draw pass and the collision tests use: the transformed image, else the image.
    cSurfaceRef* DrawnImage() const;
    // What the draw pass draws: the transformed image, else the previous image.
    cSurfaceRef* DrawPassImage() const;
    cSurfaceRef* PreviousImage() const;
    cSurfaceRef* CurrentImage() const;
    // Takes the current fields as the previous ones (the commit); the retired frame surface of
    // a replaced animation is freed here.
    void CommitPrevious();
    // The list dropped the sprite (the surface is cleared) or it leaves with its surface.
    void LeaveList() { m_listHandle = 0; }
    void ForgetSurface();
    SpriteState3D State3D() const;

    uint32_t m_listHandle = 0;
    CISurface* m_surface = nullptr;
    // The sprite in the surface's 3D view, while it has one.
    std::unique_ptr<SpriteView3D> m_sprite3D;
    uint32_t m_state = 0;
    int32_t m_layer = 0;
    int32_t m_x = 0, m_y = 0, m_prevX = 0, m_prevY = 0;
    Rect m_box, m_prevBox;
    Rect m_clip, m_prevClip;
    Rect m_redraw;
    int32_t m_hotX = 0, m_hotY = 0, m_prevHotX = 0, m_prevHotY = 0;
    uint32_t m_drawWord = kSpriteTransparent;
    int32_t m_semiLevel = 0;
    float m_scaleX = 1.0f, m_scaleY = 1.0f;
    int32_t m_angle = 0;
    int32_t m_rotationOption = 0;

private:
    void OnFrameWanted() override;
    void OnFrameShown() override {}
    void SetImageSurface(CISurface* surface);
    void SetPicture(CElement* element, bool animation);
    // Tells the surface of a change (the update request).
    void Changed();
    // The rectangle of arguments i to i + 3, defaults 0, 0 and the surface's size.
    Rect RectArgs(int i) const;
    CISprite* SpriteArg(int i) const;
    void ReleaseElements();

    CElement* m_picture = nullptr;
    CElement* m_prevPicture = nullptr;
    CElement* m_animation = nullptr;
    CElement* m_prevAnimation = nullptr;
    CISurface* m_imageSurface = nullptr;
    CISurface* m_prevImageSurface = nullptr;
    cSurfaceRef* m_image = nullptr;
    cSurfaceRef* m_prevImage = nullptr;
    OwnedSurfaceRef m_transformed;
    // The frame surface of an animation replaced since the last commit, which the previous
    // image may still name.
    OwnedSurfaceRef m_retiredFrame;
    CValue m_privateData;
};

// Whether two sprites collide: both with collision on, boxes overlapping strictly, and unless
// one collides by box or has no image, non-zero pixels overlapping.
bool SpritesCollide(CISprite* a, CISprite* b);
// The collision pixel test of two sprites whose boxes overlap, read only where both images
// have pixels.
bool ImagesOverlap(CISprite* a, CISprite* b);
// Whether the sprite collides by its pixels (not by box only, and it has an image).
bool UsesPixelTest(const CISprite* sprite);
// Rebuilds the transformed image when the image changed.
void RefreshTransformedImage(CISprite* sprite);
// A sprite as a member's result: the object, or 0 for none.
void SetSpriteResult(CValue* result, CISprite* sprite);
// Registers the member table, the constants and the maker.
void RegisterSpriteClass();
