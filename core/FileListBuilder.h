// Recursive listing of files and folders that match include patterns and no exclude pattern,
// optionally sorted, and the directory search it runs on. The matching is portable; the
// search itself (FileFinder, Search, ListDrives) is the platform backend's.
#pragma once

#include "core/RefString.h"
#include "core/StringArray.h"

#include <cstdint>

// One directory search with one entry of look-ahead.
class FileFinder {
public:
    FileFinder() = default;
    ~FileFinder() { Close(); }
    FileFinder(const FileFinder&) = delete;
    FileFinder& operator=(const FileFinder&) = delete;

    // 1 when the search found an entry; 0 otherwise and when a search is already open.
    // A pattern naming a folder (ending in '\') searches all of it; none means "*.*".
    int FindFirst(const char* pattern);
    // Makes the look-ahead entry current and fetches the next; whether a further one exists.
    int FindNext();
    // The search's drive and folder, then the current entry's name; empty with no search.
    void GetFoundPath(RefString& out) const;
    bool IsDirectory() const { return (m_current.attributes & 0x10) != 0; }
    bool IsDotEntry() const;
    void Close();

private:
    struct Entry {
        uint32_t attributes = 0;
        uint64_t size = 0;
        char name[260] = {};
    };
    intptr_t m_handle = -1;
    bool m_hasNext = false;
    Entry m_next;
    Entry m_current;
    RefString m_base;  // drive and folder of the pattern
};

// Option bits of FileListBuilder::Search.
enum : uint32_t {
    ListSubFolders = 0x01,
    ListSorted = 0x02,
    ListBareNames = 0x04,
    ListFolders = 0x08,
    ListFiles = 0x10,
};

class FileListBuilder {
public:
    // Append the items of a separated list (separator 0: ',') to the patterns.
    void SetIncludePatterns(const char* list, char separator);
    void SetExcludePatterns(const char* list, char separator);

    // Lists the folder (ending in '\') into the results; 1 when complete, 0 when Escape
    // aborted it, which empties the results.
    int Search(const char* folder, uint32_t flags);
    // Appends the logical drive roots; the result count (the list unchanged on failure).
    int32_t ListDrives();

    // Adds a path under the current flags: cut to its bare name, inserted in order.
    void AddResult(const RefString& path);
    // The index of the first pattern that accepts the path, -1 for none.
    static int32_t MatchAnyPattern(const StringArray& patterns, const char* path);
    static bool MatchPathPattern(const char* path, const char* pattern);
    // The path's last element (a trailing '\' dropped, '.' added when it has none) against
    // the pattern, ignoring case; so a name without extension matches "*.*".
    static bool MatchName(const char* path, const char* pattern);

    StringArray& GetResults() { return m_results; }
    const StringArray& GetIncludePatterns() const { return m_include; }
    const StringArray& GetExcludePatterns() const { return m_exclude; }
    void SetFlags(uint32_t flags) { m_flags = flags; }

private:
    int SearchFolder(const RefString& folder);

    StringArray m_results;
    StringArray m_include;
    StringArray m_exclude;
    uint32_t m_flags = 0;
};

// Appends the string to the array; false when memory runs out.
bool AppendString(StringArray& array, const RefString& text);
// Cuts text at every separator (0: items end with a zero, the list with an empty item);
// items that are empty or of 260 bytes or more are skipped.
void SplitPatternList(StringArray& array, const char* text, char separator);
// Hands out the drive, name and extension (each may be null) and the folder elements: "\"
// alone for the root folder, else the elements between separators. The element count.
int32_t SplitPathComponents(RefString* drive, StringArray* folders, RefString* name,
                            RefString* extension, const char* path);
// Element by element, ignoring ASCII case; a folder's own files come before its sub-folders.
int ComparePathOrder(const char* a, const char* b);
