// The directory search of the file lister over FindFirstFileA, and the listing itself.
#include "core/FileListBuilder.h"

#include "core/FilePaths.h"
#include "core/PathSplit.h"

#include <windows.h>

#include <cstring>

namespace {

// Lists files and folders by walking directories depth first, and lists drive roots. FileFinder
// reads one entry ahead: FindFirst stores the first entry as next, and FindNext makes it current
// and fetches another, so FindNext must run before the current entry is asked for. Search keeps
// the flags and hands over to SearchFolder, which opens a finder of its own for each folder and
// calls itself for subfolders.
void CopyFound(const WIN32_FIND_DATAA& found, uint32_t& attributes, uint64_t& size, char* name)
{
    attributes = found.dwFileAttributes;
    size = (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    std::memcpy(name, found.cFileName, sizeof(found.cFileName));
    name[sizeof(found.cFileName) - 1] = '\0';
}

bool EscapeDown()
{
    // The high bit means that the key is down at this moment.
    return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

} // namespace

int FileFinder::FindFirst(const char* pattern)
{
    // One search at a time: an open one must be closed first.
    if (m_handle != -1)
        return 0;
    RefString full;
    if (!GetFullPath(pattern && *pattern ? pattern : "*.*", full))
        return 0;
    PathParts parts = SplitPath(full.c_str());
    // A path that ends in a backslash names no file, so everything in that folder is searched.
    if (parts.name.IsEmpty() && parts.extension.IsEmpty()) {
        parts.name = "*";
        parts.extension = ".*";
    }
    m_base = parts.drive;
    m_base += parts.folder;
    RefString search = m_base;
    search += parts.name;
    search += parts.extension;
    WIN32_FIND_DATAA found;
    HANDLE handle = FindFirstFileA(search.c_str(), &found);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    m_handle = reinterpret_cast<intptr_t>(handle);
    CopyFound(found, m_next.attributes, m_next.size, m_next.name);
    m_hasNext = true;
    return 1;
}

int FileFinder::FindNext()
{
    if (m_handle == -1 || !m_hasNext)
        return 0;
    m_current = m_next;
    WIN32_FIND_DATAA found;
    m_hasNext = FindNextFileA(reinterpret_cast<HANDLE>(m_handle), &found) != 0;
    if (m_hasNext)
        CopyFound(found, m_next.attributes, m_next.size, m_next.name);
    // 0 means that no entry follows; the one just made current is still valid.
    return m_hasNext;
}

void FileFinder::GetFoundPath(RefString& out) const
{
    if (m_handle == -1) {
        out.Empty();
        return;
    }
    out = m_base;
    out += m_current.name;
}

bool FileFinder::IsDotEntry() const
{
    return std::strcmp(m_current.name, ".") == 0 || std::strcmp(m_current.name, "..") == 0;
}

void FileFinder::Close()
{
    if (m_handle != -1)
        FindClose(reinterpret_cast<HANDLE>(m_handle));
    m_handle = -1;
    m_hasNext = false;
}

int FileListBuilder::Search(const char* folder, uint32_t flags)
{
    m_flags = flags;
    return SearchFolder(RefString(folder));
}

// The folder must end in a backslash, because the pattern is joined straight on. A folder that
// cannot be searched counts as done and returns 1; 0 means that Escape stopped the search.
int FileListBuilder::SearchFolder(const RefString& folder)
{
    FileFinder finder;
    RefString pattern = folder;
    pattern += "*.*";
    if (!finder.FindFirst(pattern.c_str()))
        return 1;
    for (bool more = true; more;) {
        if (EscapeDown())
            return 0;
        more = finder.FindNext() != 0;
        if (finder.IsDotEntry())
            continue;
        RefString path;
        finder.GetFoundPath(path);
        if (finder.IsDirectory()) {
            // Leaving out an excluded folder leaves out everything below it.
            if (MatchAnyPattern(m_exclude, path.c_str()) >= 0)
                continue;
            path += '\\';
            if (m_flags & ListFolders)
                AddResult(path);
            // A stop in a subfolder drops the results and passes 0 up through the callers.
            if ((m_flags & ListSubFolders) && !SearchFolder(path)) {
                m_results.RemoveAll();
                return 0;
            }
        } else if (m_flags & ListFiles) {
            if (MatchAnyPattern(m_exclude, path.c_str()) < 0 &&
                MatchAnyPattern(m_include, path.c_str()) >= 0)
                AddResult(path);
        }
    }
    return 1;
}

int32_t FileListBuilder::ListDrives()
{
    char buffer[512];
    DWORD length = GetLogicalDriveStringsA(sizeof(buffer), buffer);
    if (length == 0 || length > sizeof(buffer))
        return m_results.GetCount();
    buffer[sizeof(buffer) - 1] = '\0';
    // The roots lie one after another, each with its own null: "C:\" takes four bytes, and an
    // empty string ends the list.
    for (const char* root = buffer; *root && root < buffer + length; root += std::strlen(root) + 1)
        AppendString(m_results, RefString(root));
    return m_results.GetCount();
}
