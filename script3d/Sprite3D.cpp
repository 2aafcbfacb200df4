/*
 * Keeps one engine sprite and its texture in step with a script sprite's state. Make builds both,
 * Update refills or replaces the texture and writes the state to the sprite, and the destructor
 * takes both out of the world's lists. The texture points back to this object so that it can be
 * refilled, and DropTexture clears that pointer before the texture goes. After OnEngineDelete both
 * members are null, and MoveBefore, Update and the destructor leave the engine alone.
 */
#include "script3d/Sprite3D.h"

#include "core/Interpretor.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LSprite.h"
#include "engine3d/LTexture.h"
#include "engine3d/LAPICLBK.h"
#include "script3d/CITexture.h"
#include "surface/SurfaceRef.h"

#include <cstdio>
#include <new>

std::unique_ptr<SpriteView3D> Sprite3D::Make(CInterpretor* interpretor, L3DWorld* world, const SpriteState3D& sprite,
                                             const SpriteView3D* next)
{
    cSurfaceRef* image = sprite.image;
    if (!image || !world || !world->sprites)
        return nullptr;
    // The interpreter's image depth is matched to the world's texture format before the image is
    // copied into a texture.
    if (world->QueryTextureFormat() != interpretor->GetImageDepth())
        interpretor->SetImageDepth(world->QueryTextureFormat(), true);
    auto self = std::unique_ptr<Sprite3D>(new (std::nothrow) Sprite3D(interpretor, world));
    if (!self)
        return nullptr;
    const LSprite* before = next ? static_cast<const Sprite3D*>(next)->m_sprite : nullptr;
    LDataLinkNode* node = before ? world->sprites->CreateSpriteBefore(world, before, self.get())
                                 : world->sprites->CreateSprite(world, self.get());
    if (!node)
        return nullptr;
    self->m_sprite = static_cast<LSprite*>(node->data);
    // m_sprite is already set, so returning here lets the destructor take the new sprite out of
    // the list again.
    if (!self->MakeTexture(image))
        return nullptr;
    self->m_sprite->SetColor(0);
    return self;
}

Sprite3D::~Sprite3D()
{
    if (m_sprite) {
        // The callback goes first, so that RemoveSprite cannot reach this object through it; the
        // texture is unset before DropTexture removes it.
        m_sprite->callback = nullptr;
        m_sprite->SetTexture(nullptr);
        m_world->sprites->RemoveSprite(m_sprite);
    }
    DropTexture();
}

void Sprite3D::OnEngineDelete()
{
    // The sprites go with the World, and its textures with them.
    m_sprite = nullptr;
    m_texture = nullptr;
}

void Sprite3D::DropTexture()
{
    if (m_texture) {
        m_texture->ownLoader = nullptr;
        m_texture->loaderData = nullptr;
        m_world->textures->RemoveTexture(m_texture);
    }
    m_texture = nullptr;
}

int Sprite3D::OnTextureRestore(LTexture* texture)
{
    auto* self = static_cast<Sprite3D*>(texture->loaderData);
    // Answers 1 only when the texture was refilled; a texture without its back pointer or image
    // gives 0.
    return self && self->m_image && CopySurfaceToTexture(texture, self->m_image, self->m_interpretor) ? 1 : 0;
}

bool Sprite3D::MakeTexture(cSurfaceRef* image)
{
    LAPICLBK* driver = m_world->GetDriver();
    char name[32];
    std::snprintf(name, sizeof name, "Texture %i", int(m_world->textures->count));
    LTexture* texture = driver ? driver->CreateTexture(m_world, name, nullptr) : nullptr;
    if (!texture)
        return false;
    // AddTexture answers 0 on success. On failure the new texture is destroyed through the driver,
    // and the sprite keeps the texture it had.
    if (!CopySurfaceToTexture(texture, image, m_interpretor) || m_world->textures->AddTexture(texture) != 0) {
        driver->DestroyTexture(texture);
        return false;
    }
    // The sprite gets the new texture before the old one is dropped, so it does not point to a
    // removed texture in between.
    if (m_sprite)
        m_sprite->SetTexture(texture);
    DropTexture();
    m_texture = texture;
    m_image = image;
    // A renderer that loses its textures fills this one again from the image.
    texture->loaderData = this;
    texture->ownLoader = OnTextureRestore;
    return true;
}

void Sprite3D::MoveBefore(const SpriteView3D* next)
{
    if (m_sprite)
        m_world->sprites->MoveSpriteBefore(m_sprite, next ? static_cast<const Sprite3D*>(next)->m_sprite : nullptr);
}

void Sprite3D::Update(const SpriteState3D& s, bool picture)
{
    if (!m_sprite)
        return;
    // A new picture makes a new texture; new pixels of the same picture refill the texture it
    // has, which keeps its place and name in the world's list.
    if (s.image && s.image != m_image)
        MakeTexture(s.image);
    else if (s.image && picture && !(m_texture && CopySurfaceToTexture(m_texture, s.image, m_interpretor)))
        MakeTexture(s.image);
    // The casts cut the fraction: a width of 25 at scale 0.5 gives 12. Without an image the sprite
    // is 2 by 2.
    const int32_t w = s.image ? int32_t(float(s.image->Width()) * s.scaleX) : 2;
    const int32_t h = s.image ? int32_t(float(s.image->Height()) * s.scaleY) : 2;
    m_sprite->SetHotSpot(int32_t(float(s.hotX) * s.scaleX), int32_t(float(s.hotY) * s.scaleY));
    m_sprite->SetRect(s.x, s.y, w, h);
    // Semi-transparency: 255 down to 1 for the levels 0 to 127, nothing left at 128.
    m_sprite->SetOpacity(s.semiTransparent ? uint32_t(s.semiLevel >= 128 ? 0 : 255 - 2 * s.semiLevel) : 255);
    // Turns degrees into radians: 0.0055555557 is 1/180, so 90 gives about 1.5708.
    m_sprite->SetAngle(s.angle == 0 ? 0.0f : float(s.angle) * 3.1415927f * 0.0055555557f);
    uint32_t mode = m_texture ? kSpriteTextured : kSpriteFilled;
    if (s.transparent)
        mode |= kSpriteColourKey;
    if (s.hidden)
        mode |= kSpriteDrawHidden;
    m_sprite->SetDrawMode(mode);
    if (m_texture)
        m_texture->SetTransparentColor(s.transparent ? 1 : 0, 0);
    m_sprite->filtered = s.antiAliased ? 1 : 0;
}
