// The world's texture list: filling, lookups, reloads and the "TEXT" chunk.
#include "engine3d/LBaseTexture.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/PathNames.h"
#include "engine3d/AsciiNames.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LTexture.h"
#include "engine3d/TextureDirectory.h"
#include "engine3d/LAPICLBK.h"
#include "engine3d/QsbChunkWriter.h"
#include "surface/filters/ImageLoader.h"

// Owns the world's textures as list nodes and fills them from files. LoadTexture resolves a name
// to a path, has the world's driver make the texture, fills it and adds it to the list only when
// that worked. FillTexture picks the source of the pixels and then refreshes what depended on the
// old ones. The path search moves the disk's current directory about, so FindTextureFile saves and
// restores it. Saving uses the textures' useMark as scratch to tell which ones no material names.
LBaseTexture::~LBaseTexture()
{
    // A node with several uses goes after as many removals.
    while (head)
        RemoveTextureNode(head);
}

int LBaseTexture::AddTexture(LTexture* texture)
{
    if (!texture)
        return kStatusTexture;
    InsertAt(texture, 0);
    ++textureCount;
    return 0;
}

// The node may be gone after RemoveNode, so its texture is taken first. A zero answer means the
// node is still in use, and the texture and textureCount then stay as they are.
int LBaseTexture::RemoveTextureNode(LDataLinkNode* node)
{
    auto* texture = static_cast<LTexture*>(node->data);
    if (RemoveNode(node, 0)) {
        delete texture;
        --textureCount;
    }
    return 0;
}

int LBaseTexture::RemoveTexture(LTexture* texture)
{
    LDataLinkNode* node = FindNode(texture);
    return node ? RemoveTextureNode(node) : kStatusTexture;
}

int LBaseTexture::RemoveTextureAt(int32_t index)
{
    if (index == -1) {
        for (LDataLinkNode* n = head; n;) {
            LDataLinkNode* next = n->next;
            RemoveTextureNode(n);
            n = next;
        }
        return 0;
    }
    LDataLinkNode* node = NodeAt(index);
    return node ? RemoveTextureNode(node) : kStatusTexture;
}

LTexture* LBaseTexture::GetTextureAt(int32_t index) const
{
    LDataLinkNode* node = NodeAt(index);
    return node ? static_cast<LTexture*>(node->data) : nullptr;
}

LTexture* LBaseTexture::FindTextureByName(const char* name) const
{
    for (LDataLinkNode* n = head; n; n = n->next)
        if (AsciiNamesEqual(static_cast<LTexture*>(n->data)->name, name))
            return static_cast<LTexture*>(n->data);
    return nullptr;
}

// Starts after the given texture, so passing each result back in walks through the textures of one
// name; the answer is also null when the given texture is not listed.
LTexture* LBaseTexture::FindTextureByNameFrom(const LTexture* texture, const char* name) const
{
    LDataLinkNode* node = FindNode(texture);
    if (!node)
        return nullptr;
    for (LDataLinkNode* n = node->next; n; n = n->next)
        if (AsciiNamesEqual(static_cast<LTexture*>(n->data)->name, name))
            return static_cast<LTexture*>(n->data);
    return nullptr;
}

void LBaseTexture::SetTextureDirectory(const char* directory)
{
    CopyName(textureDirectory, sizeof textureDirectory, directory);
}

void LBaseTexture::ReleaseRendererData()
{
    for (LDataLinkNode* n = head; n; n = n->next)
        static_cast<LTexture*>(n->data)->ReleaseRendererData();
}

void LBaseTexture::ReloadAll()
{
    for (LDataLinkNode* n = head; n; n = n->next)
        static_cast<LTexture*>(n->data)->Reload();
}

int LBaseTexture::FindTextureFile(const char* name, char* path)
{
    if (loaderCallback) {
        // The directory's first 259 characters and the name, cut to the path's 259.
        std::snprintf(path, kMaxTexturePath, "%.259s%s", textureDirectory, name ? name : "");
        return 1;
    }
    if (!name || !*name || !disk)
        return 0;
    std::string file(name);
    if (std::strpbrk(name, "\\/")) {
        std::vector<char> part(file.size() + 1);
        GetFileNameFromPath(name, part.data());
        file = part.data();
    }
    char current[kMaxTexturePath];
    if (!disk->GetCurrent(current, sizeof current))
        return 0;
    char here[kMaxTexturePath], directory[sizeof textureDirectory];
    std::memcpy(here, current, sizeof here);
    std::memcpy(directory, textureDirectory, sizeof directory);
    // The search puts its own backslash between directory and file, so a trailing one is cut here:
    // "C:\" becomes "C:".
    for (char* d : {here, directory}) {
        const size_t n = std::strlen(d);
        if (n && d[n - 1] == '\\')
            d[n - 1] = 0;
    }
    // The texture directory wins over the current one when both trees hold the file; an empty
    // texture directory is skipped.
    int found = directory[0] && SearchDirectoryTree(directory, file.c_str(), path);
    if (!found)
        found = SearchDirectoryTree(here, file.c_str(), path);
    disk->SetCurrent(current);
    return found;
}

// Walks the tree by changing the disk's current directory and asking it for the bare file name. A
// drive is entered as "C:\" while the path is built from "C:", which gives "C:\wall.bmp" with a
// single backslash. The disk must not be null.
int LBaseTexture::SearchDirectoryTree(const char* directory, const char* file, char* path)
{
    std::string current(directory);
    if (!current.empty() && current.back() == ':')
        current += '\\';
    if (!disk->SetCurrent(current.c_str()))
        return 0;
    if (disk->Contains(file)) {
        // A path that does not fit is not found.
        return std::snprintf(path, kMaxTexturePath, "%s%c%s", directory, '\\', file) < int(kMaxTexturePath);
    }
    std::vector<std::string> entries;
    disk->ListDirectories(entries);
    for (const std::string& entry : entries) {
        // Passing over names that start with a dot also drops "." and "..", which would send the
        // recursion round in circles.
        if (entry.empty() || entry[0] == '.' || std::strlen(directory) + entry.size() >= kMaxTexturePath)
            continue;
        const std::string sub = std::string(directory) + '\\' + entry;
        if (SearchDirectoryTree(sub.c_str(), file, path))
            return 1;
        // The recursion may have left the disk in a deeper directory, so it is set back to this
        // level before the next entry is tried.
        disk->SetCurrent(current.c_str());
    }
    return 0;
}

LTexture* LBaseTexture::LoadTexture(const char* name, const char* file)
{
    char path[kMaxTexturePath];
    LAPICLBK* driver = world ? world->GetDriver() : nullptr;
    if (!driver || !FindTextureFile(file, path))
        return nullptr;
    // The file is sought first, so a missing one costs no texture. A texture that cannot be filled
    // goes back to the driver that made it and never enters the list.
    LTexture* texture = driver->CreateTexture(world, name, nullptr);
    if (!texture)
        return nullptr;
    if (!FillTexture(texture, path)) {
        driver->DestroyTexture(texture);
        return nullptr;
    }
    AddTexture(texture);
    return texture;
}

int LBaseTexture::FillTexture(LTexture* texture, const char* path)
{
    texture->SetFileName(path);
    int result;
    if (loaderCallback)
        result = loaderCallback(texture, texture->fileName, loaderUser);
    else if (texture->ownLoader)
        result = texture->ownLoader(texture);
    else
        result = LoadFromImageFile(texture, texture->fileName);
    // Done even when loading failed, so that neither the renderer nor a material goes on with data
    // made from the former pixels.
    texture->ReleaseRendererData();
    if (world && world->materials)
        world->materials->RefreshMaterialsUsingTexture(texture);
    return result;
}

int LBaseTexture::LoadFromImageFile(LTexture* texture, const char* path)
{
    CImageLoader* loader = world ? world->GetImageLoader() : nullptr;
    if (!loader)
        return 0;
    texture->bufferRowLength = 0;
    texture->bufferRows = 0;
    if (loader->OpenFile(path) != 0) {
        loader->Close();
        return 0;
    }
    const int32_t w = loader->GetWidth();
    const int32_t h = loader->GetHeight();
    const int32_t bits = texture->GetBitsPerPixel();
    // Rows take whole bytes a pixel and are padded to a multiple of 4: 5 pixels at 24 bits need 15
    // bytes and get 16, while 15 bits count as 2 bytes a pixel.
    const int64_t pitch = (int64_t((bits + 7) / 8) * w + 3) & ~int64_t(3);
    int result = 0;
    if (w > 0 && h > 0 && pitch * h <= (int64_t(1) << 31) && (bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32)) {
        const LogPalette* palette = nullptr;
        // Only 8-bit textures take a palette, and the image's own is passed on only when the world
        // has none.
        if (bits == 8)
            palette = world->palette ? nullptr : loader->GetPaletteEntries();
        std::unique_ptr<uint8_t[]> alpha;
        if (loader->HasAlpha()) {
            alpha.reset(new (std::nothrow) uint8_t[size_t(w) * size_t(h)]);
            if (alpha)
                std::memset(alpha.get(), 0xFF, size_t(w) * size_t(h));
        }
        std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(pitch * h)]);
        if (buffer && (alpha || !loader->HasAlpha()) &&
            loader->ReadImage(buffer.get(), w, h, int32_t(pitch), bits, nullptr, alpha.get()) == 0) {
            // Up to here a failure frees both buffers; release gives them up to the texture. The
            // palette came from the loader, so the loader is closed only after this call.
            texture->SetPixels(buffer.release(), int32_t(pitch), alpha.release(), w, w, h, 1, bits, palette);
            result = 1;
        }
    }
    loader->Close();
    return result;
}

void LBaseTexture::SaveQSB(QsbChunkWriter& writer, uint32_t mask) const
{
    for (LDataLinkNode* n = head; n; n = n->next)
        static_cast<LTexture*>(n->data)->useMark = 0;
    // Counts the materials' references to the textures. Without a material list the marks stay 0
    // and all textures are written.
    if (world && world->materials)
        for (LDataLinkNode* n = world->materials->head; n; n = n->next)
            for (LTexture* t : static_cast<LMaterial*>(n->data)->textures)
                if (t)
                    ++t->useMark;
    // The number goes ahead of the records, so it needs a pass of its own: of 5 textures with 3
    // named by materials, 2 are written.
    uint32_t unused = 0;
    for (LDataLinkNode* n = head; n; n = n->next)
        unused += static_cast<LTexture*>(n->data)->useMark == 0;
    const uint32_t start = writer.BeginChunk(ChunkTag("TEXT"), 0);
    writer.WriteU32(unused);
    for (LDataLinkNode* n = head; n; n = n->next) {
        const LTexture* t = static_cast<LTexture*>(n->data);
        if (t->useMark)
            continue;
        WriteTextureFile(writer, *t, mask);
        writer.WriteString(t->name);
        writer.WriteU8(t->IsTransparent() ? 1 : 0);
        writer.WriteU8(t->IsEnvironmentMapped() ? 1 : 0);
        writer.WriteU8(uint8_t(t->ownsPixels));
        writer.WriteU32(t->keyColour);
        writer.WriteU8(uint8_t(t->bitsPerPixel));
        writer.WriteFloat(t->offset[0]);
        writer.WriteFloat(t->offset[1]);
        writer.WriteFloat(t->tiling[0]);
        writer.WriteFloat(t->tiling[1]);
        writer.WriteU8(t->opacity);
    }
    writer.EndChunk(start);
}
