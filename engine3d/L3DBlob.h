// Blobs: flat textured quads that keep turning toward the camera, and the world's list of
// them, which makes, turns, collides, draws and saves them.
#pragma once

#include <cstdint>

#include "engine3d/L3DObject.h"

class LBase3DBlob;

enum : uint32_t { kTypeBlob = 0x4004 };
// -99999 keeps the current width or height.
constexpr int32_t kBlobKeepSize = -99999;

class L3DBlob : public L3DObject {
public:
    L3DBlob(const char* name, L3DWorld* world, LCLBKObject* callback);
    // Leaves its list without being destroyed again.
    ~L3DBlob() override;

    // The quad of the size (built when the blob has none yet), and a new material.
    void BuildGrid(int32_t width, int32_t height, LMaterial* material);
    // Refused while the world hides its blobs.
    void Show() override;
    // Blobs are neither cloned nor copied.
    L3DObject* Clone(const L3DLocation*) override { return nullptr; }
    L3DObject* Copy(const L3DLocation*) override { return nullptr; }
    // Size, opacity, name, material index, "OLOC" and "BLOB" with the facing axes.
    uint32_t Save(QsbChunkWriter& writer, uint32_t mask) const override;

    int32_t width = 0;
    int32_t height = 0;
    int32_t facingAxes = 4;
    LBase3DBlob* ownerList = nullptr;  // not owned
};

class LBase3DBlob : public LDataLink {
public:
    explicit LBase3DBlob(L3DWorld* w) : world(w) {}
    // Destroys every blob.
    ~LBase3DBlob();

    L3DBlob* CreateBlob(const L3DLocation& position, const char* name, int32_t width, int32_t height,
                        LMaterial* material, LCLBKObject* callback);
    // -1 every blob; 11 for an index outside the list.
    int RemoveBlob(int32_t index, int destroy);
    int RemoveBlobByPointer(L3DBlob* blob, int destroy);
    L3DBlob* FindByName(const char* name) const;
    L3DBlob* GetAt(int32_t index) const;
    int32_t GetCount() const { return count; }
    void TurnBlobsToCamera(L3DCamera* camera);
    // Collisions against the blobs and the dynamic objects of the list, then the drawing.
    void RunBlobPass(L3DCamera* camera, LDataLinkNode* objects);
    // "BBLO": the count of saved blobs and each one's record.
    void Save(QsbChunkWriter& writer) const;

    L3DWorld* world;  // not owned
    int32_t shown = 1;

private:
    void CollideTree(L3DCamera* camera, L3DObject* b, LDataLinkNode* objects);
};
