// Pattern matching, ordering and result collection of the file lister.
#include "core/FileListBuilder.h"

#include "core/PathNames.h"
#include "core/PathSplit.h"
#include "core/Wildcard.h"

#include <cstring>

namespace {

// Splits pattern lists and paths into elements, matches paths against wildcard patterns and
// collects the resulting names. Patterns are stored by the two setters and tested in order by
// MatchAnyPattern, which uses the file name alone or aligns folders as well, depending on whether
// the pattern contains a '\'. AddResult shortens a path if asked and inserts it at its sorted
// place in m_results. Comparisons made here fold only ASCII letters, so their order does not
// depend on the locale.
char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Two strings of given lengths, ignoring ASCII case.
int CompareRangeNoCase(const char* a, size_t lengthA, const char* b, size_t lengthB)
{
    for (size_t i = 0; i < lengthA && i < lengthB; ++i) {
        // Going through unsigned char puts bytes from 0x80 up after the ASCII ones, whether or not
        // char is signed.
        int d = int(static_cast<unsigned char>(FoldAscii(a[i]))) -
                int(static_cast<unsigned char>(FoldAscii(b[i])));
        if (d)
            return d < 0 ? -1 : 1;
    }
    // When one string is a prefix of the other, the shorter comes first.
    return lengthA < lengthB ? -1 : (lengthA > lengthB ? 1 : 0);
}

} // namespace

bool AppendString(StringArray& array, const RefString& text)
{
    int32_t count = array.GetCount();
    if (array.SetSize(count + 1) < 0)
        return false;
    RefString* entry = array.GetAt(count);
    if (!entry)
        return false;
    *entry = text;
    return true;
}

void SplitPatternList(StringArray& array, const char* text, char separator)
{
    for (;;) {
        // With separator 0 the text is a run of zero-terminated strings closed by an empty one, so
        // the caller must supply that final extra zero.
        const char* end = separator ? std::strchr(text, separator) : text + std::strlen(text);
        if (!end)
            end = text + std::strlen(text);
        size_t length = size_t(end - text);
        if (!separator && length == 0)
            return;
        // Empty and overlong pieces are dropped without ending the scan: "*.txt,,*.doc" split at
        // ',' gives two patterns.
        if (length > 0 && length < kMaxPath)
            AppendString(array, RefString(text, uint32_t(length)));
        // In separator mode the terminator ends the list; stepping past it would read beyond the
        // string.
        if (separator && !*end)
            return;
        text = end + 1;
    }
}

int32_t SplitPathComponents(RefString* drive, StringArray* folders, RefString* name,
                            RefString* extension, const char* path)
{
    PathParts parts = SplitPath(path);
    if (drive)
        *drive = parts.drive;
    if (name)
        *name = parts.name;
    if (extension)
        *extension = parts.extension;
    const char* folder = parts.folder.c_str();
    int32_t count = 0;
    // The root alone counts as one element, although the loop below would find none in it.
    if (std::strcmp(folder, "\\") == 0) {
        if (folders)
            AppendString(*folders, RefString("\\"));
        return 1;
    }
    while (*folder) {
        const char* end = std::strchr(folder, '\\');
        if (!end)
            end = folder + std::strlen(folder);
        // Leading or doubled separators produce no element, so "\docs\old\" counts 2. The count
        // goes up even if the append fails, which lets a caller detect missing elements.
        if (end > folder) {
            ++count;
            if (folders)
                AppendString(*folders, RefString(folder, uint32_t(end - folder)));
        }
        folder = *end ? end + 1 : end;
    }
    return count;
}

int ComparePathOrder(const char* a, const char* b)
{
    for (;;) {
        const char* endA = std::strchr(a, '\\');
        const char* endB = std::strchr(b, '\\');
        // Folders are compared level by level, and at the same level a file comes before anything
        // in a subfolder: "z.txt" sorts ahead of "a\b.txt".
        if (endA && endB) {
            int d = CompareRangeNoCase(a, size_t(endA - a), b, size_t(endB - b));
            if (d)
                return d;
            a = endA + 1;
            b = endB + 1;
        } else if (endB) {
            return -1;
        } else if (endA) {
            return 1;
        } else {
            return CompareRangeNoCase(a, std::strlen(a), b, std::strlen(b));
        }
    }
}

void FileListBuilder::SetIncludePatterns(const char* list, char separator)
{
    // A separator of 0 becomes a comma here. The patterns are added to those already held.
    SplitPatternList(m_include, list, separator ? separator : ',');
}

void FileListBuilder::SetExcludePatterns(const char* list, char separator)
{
    SplitPatternList(m_exclude, list, separator ? separator : ',');
}

bool FileListBuilder::MatchName(const char* path, const char* pattern)
{
    size_t length = std::strlen(path);
    // A final '\' is ignored, so "C:\docs\" is matched by its last element, "docs".
    if (length && path[length - 1] == '\\')
        --length;
    size_t start = length;
    while (start > 0 && path[start - 1] != '\\')
        --start;
    RefString name(path + start, uint32_t(length - start));
    // A name without a dot gets one for the comparison, so "README" is tested as "README." and can
    // meet a pattern such as "*.*".
    if (name.Find('.') < 0)
        name += '.';
    return MatchWildcard(pattern, name.c_str(), false) != 0;
}

bool FileListBuilder::MatchPathPattern(const char* path, const char* pattern)
{
    if (!std::strchr(pattern, '\\'))
        return MatchName(path, pattern);
    StringArray pathFolders, patternFolders;
    RefString pathName, pathExtension, patternName, patternExtension;
    int32_t pathCount =
        SplitPathComponents(nullptr, &pathFolders, &pathName, &pathExtension, path);
    int32_t patternCount =
        SplitPathComponents(nullptr, &patternFolders, &patternName, &patternExtension, pattern);
    // A count that differs from the array's size means an element could not be stored, and the
    // indexed accesses below would not be valid.
    if (pathFolders.GetCount() != pathCount || patternFolders.GetCount() != patternCount ||
        patternCount == 0)
        return false;
    // Folder elements are whole names: they match by the wildcard alone, without the '.'
    // that MatchName adds to a name without extension.
    auto folderMatches = [&](int32_t pathIndex, int32_t patternIndex) {
        return MatchWildcard(patternFolders.GetAt(patternIndex)->c_str(),
                             pathFolders.GetAt(pathIndex)->c_str(), false) != 0;
    };
    // The first path folder that fits the pattern's first folder fixes the alignment. For folders
    // a, b, c and pattern folders b, c, first becomes 1.
    int32_t first = 0;
    while (first < pathCount && !folderMatches(first, 0))
        ++first;
    // The pattern must end at the path's last folder, here 1 + 2 == 3. This also rejects the case
    // where no folder matched, since patternCount is at least 1.
    if (first + patternCount != pathCount)
        return false;
    for (int32_t k = 1; k < patternCount; ++k)
        if (!folderMatches(first + k, k))
            return false;
    RefString patternFile = patternName;
    patternFile += patternExtension;
    RefString pathFile = pathName;
    pathFile += pathExtension;
    // A pattern ending in '\' has no file part and accepts only paths that have none either.
    if (patternFile.IsEmpty())
        return pathFile.IsEmpty();
    return !pathFile.IsEmpty() && MatchName(pathFile.c_str(), patternFile.c_str());
}

int32_t FileListBuilder::MatchAnyPattern(const StringArray& patterns, const char* path)
{
    for (int32_t i = 0; i < patterns.GetCount(); ++i) {
        const RefString* pattern = patterns.GetAt(i);
        // The lowest matching index is returned, so the order of the list decides between
        // overlapping patterns.
        if (pattern && MatchPathPattern(path, pattern->c_str()))
            return i;
    }
    return -1;
}

void FileListBuilder::AddResult(const RefString& path)
{
    RefString entry = path;
    if (m_flags & ListBareNames) {
        PathParts parts = SplitPath(path.c_str());
        entry = parts.name;
        entry += parts.extension;
        // A folder has no name of its own after its final '\': keep its last element and
        // the '\', since an empty text would end the script's array.
        if (entry.IsEmpty() && !path.IsEmpty()) {
            StringArray folders;
            int32_t count = SplitPathComponents(nullptr, &folders, nullptr, nullptr, path.c_str());
            if (count > 0 && folders.GetAt(count - 1)) {
                entry = *folders.GetAt(count - 1);
                // The root element already is the separator and must not get a second one.
                if (entry != "\\")
                    entry += '\\';
            }
        }
    }
    int32_t count = m_results.GetCount();
    int32_t at = count;
    if (m_flags & ListSorted) {
        for (int32_t i = 0; i < count; ++i) {
            const RefString* other = m_results.GetAt(i);
            // The strict comparison places an entry after its equals, so duplicates are kept in
            // order of arrival.
            if (other && ComparePathOrder(entry.c_str(), other->c_str()) < 0) {
                at = i;
                break;
            }
        }
    }
    if (!AppendString(m_results, entry))
        return;
    // The new last slot makes room, and shifting from the end copies each entry before it is
    // overwritten. Adding b to a, c gives a, c, b, then a, c, c, and finally a, b, c.
    for (int32_t i = count; i > at; --i) {
        RefString* to = m_results.GetAt(i);
        const RefString* from = m_results.GetAt(i - 1);
        if (to && from)
            *to = *from;
    }
    if (RefString* slot = m_results.GetAt(at))
        *slot = entry;
}
