// Path-name helpers.
#include "core/PathNames.h"

#include <cstring>

// Picks apart and edits paths held as zero-terminated bytes. LastSeparator finds where the final
// element starts and CopyBounded cuts results to kMaxPath - 1 characters, and the two name getters
// are built on both. The functions that edit a buffer in place check its capacity before they
// write, so a result that does not fit changes nothing.
static const char* LastSeparator(const char* path)
{
    const char* last = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            last = p;
    return last;
}

static void CopyBounded(char* out, const char* text)
{
    size_t n = std::strlen(text);
    if (n >= kMaxPath)
        n = kMaxPath - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

int GetFileNameFromPath(const char* path, char* out)
{
    const char* sep = LastSeparator(path);
    if (!sep) {
        out[0] = '\0';
        return 0;
    }
    CopyBounded(out, sep + 1);
    return int(std::strlen(out)) + 1;
}

int GetFileTitleFromPath(const char* path, char* out)
{
    const char* sep = LastSeparator(path);
    CopyBounded(out, sep ? sep + 1 : path);
    size_t n = std::strlen(out);
    // Only a dot exactly four from the end counts: "a.txt" becomes "a", but "a.html" stays whole.
    if (n >= 4 && out[n - 4] == '.') {
        n -= 4;
        out[n] = '\0';
    }
    return sep ? int(n) + 1 : int(std::strlen(path));
}

int IsPathRoot(const char* path, int* flag)
{
    *flag = 0;
    size_t n = std::strlen(path);
    // These forms are tested before the general endings below, so "C:" leaves the flag 0 while
    // "C:\" sets it.
    if (n == 0 || (n == 2 && path[1] == ':') || (n == 1 && path[0] == '\\'))
        return 1;
    if (path[n - 1] == ':' || path[n - 1] == '\\') {
        *flag = 1;
        return 1;
    }
    return 0;
}

void AppendExtension(char* path, uint32_t capacity, const char* extension)
{
    size_t length = std::strlen(path);
    const char* dot = std::strrchr(path, '.');
    // A dot with a '\' after it belongs to a folder: "a.b\c" is kept whole and gets the extension
    // appended.
    size_t keep = (dot && !std::strchr(dot, '\\')) ? size_t(dot - path) : length;
    bool addDot = extension[0] != '.';
    size_t extLength = std::strlen(extension);
    // The 1 is the terminating 0; addDot counts as 0 or 1.
    if (keep + addDot + extLength + 1 > capacity)
        return;
    char* out = path + keep;
    if (addDot)
        *out++ = '.';
    std::memcpy(out, extension, extLength + 1);
}

void ReplaceExtension(RefString& path, const char* extension)
{
    if (path.IsEmpty())
        return;
    // The C runtime's split: the extension is what follows the last '.' of the last element.
    const char* text = path.c_str();
    const char* sep = LastSeparator(text);
    // Without a separator a drive prefix is skipped, so the search for the dot starts after "C:".
    const char* name = sep ? sep + 1 : (text[0] && text[1] == ':' ? text + 2 : text);
    const char* dot = std::strrchr(name, '.');
    uint32_t keep = uint32_t(dot ? dot - text : int(path.GetLength()));
    // Built apart from path, whose text must stay readable until the extension has been appended.
    RefString result = path.Left(int(keep));
    if (extension[0] != '.')
        result += '.';
    result += extension;
    path = result;
}

void EnsureTrailingBackslash(char* path, uint32_t capacity)
{
    size_t n = std::strlen(path);
    // The 2 covers the added '\' and the terminating 0.
    if (n && path[n - 1] != '\\' && n + 2 <= capacity) {
        path[n] = '\\';
        path[n + 1] = '\0';
    }
}

void StripTrailingBackslash(char* path)
{
    size_t n = std::strlen(path);
    if (n > 3 && path[n - 1] == '\\')
        path[n - 1] = '\0';
}
