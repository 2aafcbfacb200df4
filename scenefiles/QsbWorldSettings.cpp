// The world settings chunk "WORL" of binary scene files read back: culling, auto-delete, the
// world flags, then the background and the user value.
#include "scenefiles/QsbWorldSettings.h"

#include "engine3d/L3DWorld.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LMaterial.h"
#include "scenefiles/QsbChunkReader.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

constexpr int32_t kNameRoom = 256;

bool Ok(const QsbChunkReader& r) { return r.GetStatus() == 0; }

// The background material of that name, else a new one with the texture the strings name.
void ReadBackgroundMaterial(QsbChunkReader& r, L3DWorld& world, const char* file, const char* textureName)
{
    char name[kNameRoom] = {};
    r.ReadString(name, sizeof name);
    if (!Ok(r))
        return;
    if (LMaterial* m = world.materials->FindMaterialByName(name)) {
        world.SetBackground(m);
        return;
    }
    LTexture* texture = world.textures ? world.textures->LoadTexture(textureName, file) : nullptr;
    auto* m = new LMaterial(&world, name, texture, 0xFFFFFFFF, 0, nullptr);
    world.materials->AddMaterial(m);
    world.SetBackground(m);
}

void ReadBackground(QsbChunkReader& r, L3DWorld& world)
{
    char file[kNameRoom] = {}, name[kNameRoom] = {};
    float scaleX = 0, scaleY = 0, width = 0, height = 0;
    r.ReadString(file, sizeof file);
    r.ReadString(name, sizeof name);
    r.ReadFloat(&scaleX);
    r.ReadFloat(&scaleY);
    r.ReadFloat(&width);
    r.ReadFloat(&height);
    if (!Ok(r))
        return;
    for (;;) {
        uint32_t tag = 0, size = 0;
        const uint32_t start = r.ReadChunkHeader(&tag, &size);
        if (tag != ChunkTag("BKMT"))
            break;
        ReadBackgroundMaterial(r, world, file, name);
        r.SkipChunk(start, size);
        if (!Ok(r))
            return;
    }
    // Read first, applied once the material list ends.
    world.SetBackgroundRect(width, height, scaleX, scaleY);
}

}  // namespace

void ReadWorldSettings(QsbChunkReader& r, L3DWorld& world)
{
    uint16_t culling = 0, autoDelete = 0, counter = 0, cameras = 0;
    uint32_t flags = 0;
    r.ReadU16(&culling);
    r.ReadU16(&autoDelete);
    r.ReadU16(&counter);
    r.ReadU32(&flags);
    r.ReadU16(&cameras);
    if (r.GetStatus() != 0)
        return;
    // Taken as the culling flag itself: one save and load inverts it.
    world.culling = culling;
    world.deleteOnRemove = autoDelete;
    world.worldFlags = flags;
    for (;;) {
        uint32_t tag = 0, size = 0;
        const uint32_t start = r.ReadChunkHeader(&tag, &size);
        if (tag != ChunkTag("BKGD") && tag != ChunkTag("OUSE"))
            return;
        if (size != 0) {
            if (tag == ChunkTag("BKGD"))
                ReadBackground(r, world);
            else
                r.ReadU32(&world.userValue);
        }
        r.SkipChunk(start, size);
        if (!Ok(r))
            return;
    }
}
