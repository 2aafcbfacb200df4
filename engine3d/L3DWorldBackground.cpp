// The world's background (material, sprite and rectangle), its camera markers' switch, and its
// chunks "WORL" (with "BKGD" and "OUSE") and "CAME".
#include <cmath>
#include <cstdint>

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBaseCamera.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LSprite.h"
#include "engine3d/LTexture.h"
#include "engine3d/LAPICLBK.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

constexpr float kBackgroundWidth = 640.0f;
constexpr float kBackgroundHeight = 480.0f;

// Truncated; a size from a scene file beyond the int range (or NaN) gives the nearest end (0).
int32_t PixelSize(float fraction, float full)
{
    const float v = fraction * full;
    if (!(v > -2147483520.0f))
        return v < 0.0f ? INT32_MIN : 0;
    return v < 2147483520.0f ? int32_t(v) : INT32_MAX;
}

}  // namespace

void L3DWorld::RefreshBackground()
{
    if (!background || !backgroundMaterial)
        return;
    background->SetTexture(nullptr);
    background->SetTexture(backgroundMaterial->GetTexture(0));
    background->SetDrawMode(kSpriteTextured);
}

int L3DWorld::SetBackground(LMaterial* material)
{
    LTexture* texture = material ? material->GetTexture(0) : nullptr;
    if (!texture) {
        background.reset();
        backgroundMaterial = nullptr;
        return 2;
    }
    if (!materials->FindNode(material))
        materials->AddMaterial(material);
    if (!background) {
        background.reset(driver ? driver->CreateSprite(this, nullptr) : nullptr);
        if (!background)
            return 3;
    }
    backgroundMaterial = material;
    background->SetTexture(texture);
    background->SetDrawMode(kSpriteTextured);
    background->SetScale(1.0f, 1.0f);
    return 0;
}

int L3DWorld::SetBackgroundRect(float width, float height, float a, float b)
{
    if (!background) {
        background.reset(driver ? driver->CreateSprite(this, nullptr) : nullptr);
        if (!background)
            return 3;
    }
    // Negative values count as 1; so do NaN and infinities, which scene files may hold.
    auto orOne = [](float v) { return v >= 0.0f && std::isfinite(v) ? v : 1.0f; };
    background->SetScale(orOne(a), orOne(b));
    width = orOne(width);
    height = orOne(height);
    background->SetRect(0, 0, PixelSize(width, kBackgroundWidth), PixelSize(height, kBackgroundHeight));
    backgroundWidthFraction = width;
    backgroundHeightFraction = height;
    return 0;
}

void L3DWorld::ShowCameras(int show) { cameras->ShowAll(show); }

void L3DWorld::SaveWorld(QsbChunkWriter& w, uint32_t mask) const
{
    const uint32_t start = w.BeginChunk(ChunkTag("WORL"), 0);
    // Inverted (1 when culling is off), as files already written hold it.
    w.WriteU16(culling == 0 ? 1 : 0);
    w.WriteU16(uint16_t(deleteOnRemove));
    w.WriteU16(uint16_t(objectCounter));
    w.WriteU32(worldFlags);
    w.WriteU16(cameras->CountSaved());
    const uint32_t backgroundChunk = w.BeginChunk(ChunkTag("BKGD"), 0);
    // A sprite made by SetBackgroundRect alone has no texture: written as no background.
    if (const LTexture* t = background ? background->texture : nullptr) {
        WriteTextureFile(w, *t, mask);
        w.WriteString(t->name);
        w.WriteFloat(background->GetScaleX());
        w.WriteFloat(background->GetScaleY());
        w.WriteFloat(backgroundWidthFraction);
        w.WriteFloat(backgroundHeightFraction);
        const uint32_t materialChunk = w.BeginChunk(ChunkTag("BKMT"), 0);
        w.WriteString(t->name);
        w.WriteString(backgroundMaterial ? backgroundMaterial->name : "NoMaterial");
        w.EndChunk(materialChunk);
    }
    w.EndChunk(backgroundChunk);
    const uint32_t use = w.BeginChunk(ChunkTag("OUSE"), 0);
    w.WriteU32(userValue);
    w.EndChunk(use);
    w.EndChunk(start);
}

void L3DWorld::SaveCameras(QsbChunkWriter& writer, uint32_t mask) const { cameras->Save(writer, mask); }
