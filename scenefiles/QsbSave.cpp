// Writing binary scene files: the outer chunk around the sections the scene model writes
// itself, with the texture images copied into a target folder when asked.
#include <cstring>

#include "core/FileOutputStream.h"
#include "core/FilePaths.h"
#include "engine3d/L3DBlob.h"
#include "engine3d/L3DLight.h"
#include "engine3d/L3DLightAmbiant.h"
#include "engine3d/L3DSound.h"
#include "engine3d/L3DZone.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LSprite.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "scenefiles/File3DKind.h"
#include "engine3d/QsbChunkWriter.h"
#include "scenefiles/QsbScene.h"

namespace {

constexpr uint32_t kObjectMask = 0x1EFE;

// The current folder made the target folder while a section is written, when asked.
class FolderSwitch {
public:
    FolderSwitch(const char* target, bool on)
    {
        if (!on || !target || !GetCurrentDir(sizeof m_saved, m_saved))
            return;
        MakeDirectory(target);
        m_switched = SetCurrentDir(target) != 0;
    }
    ~FolderSwitch()
    {
        if (m_switched)
            SetCurrentDir(m_saved);
    }
    FolderSwitch(const FolderSwitch&) = delete;
    FolderSwitch& operator=(const FolderSwitch&) = delete;

private:
    char m_saved[1024] = {};
    bool m_switched = false;
};

// The sections in the format's order; one object's file holds only the materials and that
// object's cluster.
void Write(QsbChunkWriter& w, L3DWorld& world, uint32_t mask, const L3DObject* only, const char* target)
{
    const uint32_t outer = w.BeginChunk(ChunkTag("HQSB"), 0);
    w.WriteU32(kSceneVersion);
    const bool exporting = only || (mask & kQsbSaveExportTextures);
    if (!only) {
        if (mask & kQsbSaveWorld) {
            // The background's image lands in the target folder too.
            FolderSwitch folder(target, exporting);
            world.SaveWorld(w, mask);
        }
        if (mask & kQsbSaveCameras)
            world.SaveCameras(w, kObjectMask);
        if ((mask & kQsbSaveSounds) && world.sounds)
            world.sounds->SaveQSB(w, kObjectMask);
        if ((mask & kQsbSaveZones) && world.zones)
            world.zones->SaveQSB(w);
        if (mask & kQsbSaveLights) {
            if (world.ambient)
                world.ambient->Save(w, mask);
            if (world.lights)
                world.lights->SaveQSB(w, mask);
        }
    }
    {
        FolderSwitch folder(target, exporting);
        const uint32_t sectionMask = only ? kObjectMask : mask;
        if ((only || (mask & kQsbSaveMaterials)) && world.materials)
            world.materials->SaveQSB(w, sectionMask);
        if (!only && (mask & kQsbSaveTextures) && world.textures)
            world.textures->SaveQSB(w, sectionMask);
        if (!only && (mask & kQsbSaveBlobs) && world.blobs)
            world.blobs->Save(w);
        world.cluster->SaveQSB(w, only, sectionMask);
    }
    if (!only && (mask & kQsbSaveSprites) && world.sprites)
        world.sprites->SaveQSB(w, mask);
    w.EndChunk(outer);
}

// A stream that passes everything on and keeps the first failure, since the chunk writer
// does not look at what its writes answer.
class FirstFailure final : public OutputStream {
public:
    explicit FirstFailure(OutputStream& inner) : m_inner(inner) {}
    uint32_t Write(const void* buffer, uint32_t n) override { return Keep(m_inner.Write(buffer, n)); }
    uint32_t Flush() override { return Keep(m_inner.Flush()); }
    uint32_t GetSize() override { return m_inner.GetSize(); }
    uint32_t Tell() override { return m_inner.Tell(); }
    // A position, not a status: a failed seek shows in the writes after it.
    uint32_t Seek(int32_t offset, int origin) override { return m_inner.Seek(offset, origin); }
    uint32_t First() const { return m_first; }

private:
    uint32_t Keep(uint32_t status)
    {
        if (m_first == StreamOk)
            m_first = status;
        return status;
    }
    OutputStream& m_inner;
    uint32_t m_first = StreamOk;
};

// Straight into the file; a file whose writing failed is removed.
void SaveFile(const char* path, L3DWorld& world, uint32_t mask, const L3DObject* only, const char* target)
{
    FileOutputStream file;
    if (file.Create(path, 4096) != StreamOk)
        return;
    FirstFailure checked(file);
    {
        QsbChunkWriter w(checked);
        Write(w, world, mask, only, target);
    }
    const uint32_t closed = file.Close();
    if (checked.First() != StreamOk || closed != StreamOk)
        DeletePath(path);
}

}  // namespace

int SaveWorldQSB(OutputStream& stream, L3DWorld* world, uint32_t mask)
{
    if (!world)
        return 0;
    FirstFailure checked(stream);
    {
        QsbChunkWriter w(checked);
        Write(w, *world, mask, nullptr, nullptr);
    }
    return checked.First() == StreamOk ? 1 : 0;
}

void SaveWorldQSB(QsbContext&, const char* path, L3DWorld* world, uint32_t mask, const char* targetDir)
{
    if (world && path)
        SaveFile(path, *world, mask, nullptr, targetDir);
}

void SaveObjectQSB(QsbContext&, const char* path, L3DWorld* world, L3DObject* object, const char* targetDir)
{
    if (world && path && object)
        SaveFile(path, *world, kObjectMask, object, targetDir);
}
