// Writing binary scene files: the outer chunk around the scene model's own chunks, and the
// object cluster ("BCLU") with an animated object's "OANI" holding its object chunk.
#include <cstring>

#include "core/FileOutputStream.h"
#include "core/FilePaths.h"
#include "engine3d/L3DObjectAnimation.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "scenefiles/File3DKind.h"
#include "scenefiles/QsbChunkWriter.h"
#include "scenefiles/QsbScene.h"
#include "scenefiles/QsbWorldSettings.h"

namespace {

constexpr uint32_t kObjectMask = 0x1EFE;

bool IsClone(const L3DObject* o) { return o->type == kTypeClone || o->type == kTypeAnimatedClone; }

void SaveObjectChunk(QsbChunkWriter& w, const L3DObject& o, uint32_t mask)
{
    if (!o.IsSaved())
        return;
    if (const auto* a = dynamic_cast<const L3DObject_Animation*>(&o)) {
        const uint32_t start = w.BeginChunk(ChunkTag("OANI"), 0);
        a->keyframes.SaveSequences(w);
        a->L3DObject::Save(w, mask);
        w.EndChunk(start);
        return;
    }
    o.Save(w, mask);
}

// The cluster: the world's top objects, static ones then dynamic ones (clones travel with
// their source); only means one object's chunk while the counts count every saved object.
void SaveCluster(QsbChunkWriter& w, const L3DWorld& world, uint32_t mask, const L3DObject* only)
{
    uint16_t statics = 0, dynamics = 0;
    for (LDataLinkNode* n = world.objects.head; n; n = n->next) {
        const auto* o = static_cast<const L3DObject*>(n->data);
        if (!o->IsSaved() || IsClone(o))
            continue;
        if (o->flags & kObjStatic)
            statics = uint16_t(statics + 1);
        else
            dynamics = uint16_t(dynamics + 1);
    }
    const uint32_t start = w.BeginChunk(ChunkTag("BCLU"), 0);
    w.WriteU16((mask & kQsbSaveStatic) ? statics : 0);
    w.WriteU16((mask & kQsbSaveDynamic) ? dynamics : 0);
    w.WriteU32(0);
    for (const bool wantStatic : {true, false}) {
        if (!(mask & (wantStatic ? kQsbSaveStatic : kQsbSaveDynamic)))
            continue;
        for (LDataLinkNode* n = world.objects.head; n; n = n->next) {
            const auto* o = static_cast<const L3DObject*>(n->data);
            if (IsClone(o) || ((o->flags & kObjStatic) != 0) != wantStatic || (only && o != only))
                continue;
            SaveObjectChunk(w, *o, mask);
        }
    }
    w.EndChunk(start);
}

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

void Write(QsbChunkWriter& w, L3DWorld& world, uint32_t mask, const L3DObject* only, const char* target)
{
    const uint32_t outer = w.BeginChunk(ChunkTag("HQSB"), 0);
    w.WriteU32(kSceneVersion);
    if (!only && (mask & kQsbSaveWorld))
        SaveWorldSettings(w, world);
    {
        FolderSwitch folder(target, only || (mask & kQsbSaveExportTextures));
        if ((only || (mask & kQsbSaveMaterials)) && world.materials)
            world.materials->SaveQSB(w, only ? kObjectMask : mask);
        SaveCluster(w, world, only ? kObjectMask : mask, only);
    }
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
