/*
 * Copies a text into a fixed-size field without overrunning it, and opens a scene file for a
 * reader that also needs a name.
 */
#include "scenefiles/SceneFileText.h"

#include <cstring>

#include "core/FileInputStream.h"
#include "core/PathNames.h"

void CopyTextCut(char* dest, int32_t size, const char* text)
{
    if (!dest || size < 1)
        return;
    const size_t n = std::strlen(text);
    const size_t k = n < size_t(size - 1) ? n : size_t(size - 1);
    std::memcpy(dest, text, k);
    std::memset(dest + k, 0, size_t(size) - k);
}

std::unique_ptr<InputStream> OpenSceneFile(const char* path, const char** name, char (&title)[260])
{
    auto stream = std::make_unique<FileInputStream>();
    if (stream->Open(path) != StreamOk)
        return nullptr;
    // Only a null name is replaced; it then points into title, so title must outlive it.
    if (!*name) {
        GetFileTitleFromPath(path, title);
        *name = title;
    }
    return stream;
}
