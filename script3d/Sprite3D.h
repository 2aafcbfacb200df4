// A sprite of a surface shown in the surface's 3D view: a screen sprite in the World's sprite
// list, textured with a copy of the sprite's image ("Texture %i", in the World's texture list),
// placed, scaled, turned and faded as the sprite is.
#pragma once

#include "engine3d/LManageCLBKObject.h"
#include "ui/SurfaceView3D.h"

#include <memory>

class CInterpretor;
class L3DWorld;
class LSprite;
class LTexture;

class Sprite3D final : public SpriteView3D, public LCLBKObject {
public:
    // Null when the sprite has no image or no sprite or texture can be made.
    static std::unique_ptr<SpriteView3D> Make(CInterpretor* interpretor, L3DWorld* world, const SpriteState3D& sprite,
                                              const SpriteView3D* next);
    Sprite3D(CInterpretor* interpretor, L3DWorld* world) : m_interpretor(interpretor), m_world(world) {}
    ~Sprite3D() override;
    Sprite3D(const Sprite3D&) = delete;
    Sprite3D& operator=(const Sprite3D&) = delete;

    void Update(const SpriteState3D& sprite, bool picture) override;
    void MoveBefore(const SpriteView3D* next) override;
    // The World empties its sprite list: the texture goes with it.
    void OnEngineDelete() override;

private:
    // A texture filled from the image, in place of the present one; false when none.
    bool MakeTexture(cSurfaceRef* image);
    void DropTexture();
    // The texture's own loader: the image copied in again.
    static int OnTextureRestore(LTexture* texture);

    CInterpretor* m_interpretor;
    L3DWorld* m_world;
    LSprite* m_sprite = nullptr;   // in the World's sprite list
    LTexture* m_texture = nullptr; // in the World's texture list
    cSurfaceRef* m_image = nullptr;  // what the texture was made from
};
