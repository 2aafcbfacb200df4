// The world settings chunk "WORL" of binary scene files, written and read here until the
// scene model has its own world save: culling, auto-delete, the object counter, the world
// flags and the camera count, then an empty background chunk and the user-data chunk.
#include "scenefiles/QsbWorldSettings.h"

#include "engine3d/L3DWorld.h"
#include "scenefiles/QsbChunkReader.h"
#include "scenefiles/QsbChunkWriter.h"

void SaveWorldSettings(QsbChunkWriter& w, const L3DWorld& world)
{
    const uint32_t start = w.BeginChunk(ChunkTag("WORL"), 0);
    // Written inverted (1 when culling is off), as files already written hold it.
    w.WriteU16(world.culling == 0 ? 1 : 0);
    w.WriteU16(uint16_t(world.deleteOnRemove));
    w.WriteU16(uint16_t(world.objectCounter));
    w.WriteU32(world.worldFlags);
    w.WriteU16(0);  // no camera list yet
    // No background is saved yet: an empty chunk, which readers leave alone.
    w.EndChunk(w.BeginChunk(ChunkTag("BKGD"), 0));
    const uint32_t use = w.BeginChunk(ChunkTag("OUSE"), 0);
    w.WriteU32(0);
    w.EndChunk(use);
    w.EndChunk(start);
}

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
    // "BKGD" and "OUSE" have nothing to restore yet: passed over by the section's end.
}
