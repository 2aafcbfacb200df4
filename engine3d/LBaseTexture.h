// The world's textures: filled from image files through the world's image loader, from a
// loader callback or from a texture's own loader; reloaded when the renderer changes; saved
// into scene files when no material uses them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine3d/LDataLink.h"

class L3DWorld;
class LTexture;
class QsbChunkWriter;
class TextureDirectory;

// Room of a texture path, the terminator included.
inline constexpr size_t kMaxTexturePath = 260;

class LBaseTexture : public LDataLink {
public:
    // Fills a texture from the path (the application's embedded data); 1 when filled.
    using LoaderCallback = int (*)(LTexture* texture, const char* path, void* user);

    explicit LBaseTexture(L3DWorld* w) : world(w) {}
    ~LBaseTexture();

    // 15 for null.
    int AddTexture(LTexture* texture);
    // A texture filled from the file found for the name, added to the list; null when none.
    LTexture* LoadTexture(const char* name, const char* file);
    // With a loader callback, the directory and the name run together; else the name's file part
    // sought in the texture directory's tree, then in the current one's (restored after). path
    // has room for kMaxTexturePath characters; 1 when found.
    int FindTextureFile(const char* name, char* path);
    // 1 when the texture was filled from the path.
    int FillTexture(LTexture* texture, const char* path);
    void SetTextureDirectory(const char* directory);
    // 15 when absent; the texture is deleted once its node is unlinked.
    int RemoveTexture(LTexture* texture);
    // -1 removes every node once.
    int RemoveTextureAt(int32_t index);
    LTexture* GetTextureAt(int32_t index) const;
    LTexture* FindTextureByName(const char* name) const;
    LTexture* FindTextureByNameFrom(const LTexture* texture, const char* name) const;
    void ReleaseRendererData();
    void ReloadAll();
    // The "TEXT" chunk: the textures that no material uses.
    void SaveQSB(QsbChunkWriter& writer, uint32_t mask) const;

    int32_t textureCount = 0;
    char textureDirectory[256] = {};
    LoaderCallback loaderCallback = nullptr;
    void* loaderUser = nullptr;
    TextureDirectory* disk = nullptr;  // not owned; none: no file is found on disk
    L3DWorld* world;

private:
    int RemoveTextureNode(LDataLinkNode* node);
    int LoadFromImageFile(LTexture* texture, const char* path);
    // Depth first; '.' directories are passed over.
    int SearchDirectoryTree(const char* directory, const char* file, char* path);
};
