// Wildcard codes, name and path patterns, pattern lists, path splitting and result order of
// the file lister.
#include "core/FileListBuilder.h"
#include "core/PathSplit.h"
#include "core/Wildcard.h"

#include <gtest/gtest.h>

#include <string>

// Checks the wildcard matcher, the list builder that applies it to whole paths, and the two path
// splitters, using literal strings as input. Most tests walk a table of cases in one loop and use
// EXPECT, so a failing row prints its input and the remaining rows still run. Throughout, a
// trailing backslash marks a path as a folder, and patterns, results and splitting all depend on
// it.
TEST(Wildcard, ResultCodes)
{
    struct Case {
        const char* pattern;
        const char* text;
        int expected;
    };
    // The rows fix what each code means: 1 is a match, 2 text left over after the pattern, 3 text
    // used up too early, 4 a character outside a set, 5 a differing literal and 6 a malformed
    // pattern. A backslash makes the next character literal, so "[a\\-z]" holds just a, - and z,
    // and b gives 4.
    const Case cases[] = {
        {"*.txt", "a.txt", 1},
        {"[a-c]x", "bx", 1},
        {"[!a-c]x", "bx", 4},
        {"[^a-c]x", "dx", 1},
        {"[c-a]x", "bx", 1},
        {"[]", "a", 6},
        {"[!]a]", "a", 6},
        {"[a-]x", "ax", 6},
        {"[a-c", "b", 6},
        {"[ab\\]]", "]", 1},
        {"[a\\-z]", "b", 4},
        {"a\\*", "a*", 1},
        {"a\\*", "ab", 5},
        {"a\\", "ab", 6},
        {"ab", "abc", 2},
        {"abc", "ab", 3},
        {"ab*", "ab", 1},
        {"a*b", "a", 3},
        {"", "", 1},
        {"", "x", 2},
        {"?", "", 3},
        {"*?", "", 3},
        {"*", "", 1},
        {"a?c", "abc", 1},
        {"*b*d", "abcbxd", 1},
        {"*[0-9].x", "ab7.x", 1},
        {"*\\", "ab", 6},
        {"x", "y", 5},
        {"*z", "abc", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcardAt(c.pattern, c.text), c.expected)
            << c.pattern << " against " << c.text;
}

TEST(Wildcard, CaseSensitivity)
{
    // MatchWildcard reduces the codes to 1 or 0; its last argument turns case sensitivity on.
    EXPECT_EQ(MatchWildcard("*.txt", "A.TXT", false), 1);
    EXPECT_EQ(MatchWildcard("*.txt", "A.TXT", true), 0);
    EXPECT_EQ(MatchWildcard("[A-C]x", "bX", false), 1);
}

TEST(FileList, NameAndPathPatterns)
{
    struct Case {
        const char* path;
        const char* pattern;
        bool expected;
    };
    // A pattern is compared with as many trailing path components as it has itself: "s*" sees just
    // "sub\\", while "folder\\*.txt" needs folder as the direct parent. "*.*" also takes names
    // without a dot.
    const Case cases[] = {
        {"C:\\x\\README", "*.*", true},
        {"C:\\x\\README", "*.txt", false},
        {"C:\\x\\sub\\", "s*", true},
        {"C:\\x\\a.TXT", "*.txt", true},
        {"C:\\x\\folder\\a.txt", "folder\\*.txt", true},
        {"C:\\x\\folder\\sub\\a.txt", "folder\\*.txt", false},
        {"C:\\x\\folder\\", "folder\\", true},
        {"C:\\x\\folder\\a.txt", "folder\\", false},
        {"C:\\x\\y\\z\\a.txt", "y\\z\\a.*", true},
        {"C:\\x\\y\\q\\a.txt", "y\\z\\a.*", false},
        {"C:\\x\\y\\", "x\\y\\z\\", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileListBuilder::MatchPathPattern(c.path, c.pattern), c.expected)
            << c.pattern << " against " << c.path;
}

TEST(FileList, PatternListsSkipEmptyAndLongItems)
{
    FileListBuilder builder;
    builder.SetIncludePatterns("*.txt,,*.doc", 0);
    // The 300-character item is dropped whole rather than cut, which leaves "a" and "b".
    std::string list = "a," + std::string(300, 'x') + ",b";
    builder.SetExcludePatterns(list.c_str(), ',');
    const StringArray& include = builder.GetIncludePatterns();
    ASSERT_EQ(include.GetCount(), 2);
    EXPECT_EQ(*include.GetAt(0), "*.txt");
    EXPECT_EQ(*include.GetAt(1), "*.doc");
    EXPECT_EQ(builder.GetExcludePatterns().GetCount(), 2);
    // The result is the index of the matching pattern, so 0 is a hit and only -1 means none.
    EXPECT_EQ(FileListBuilder::MatchAnyPattern(include, "c:\\q.doc"), 1);
    EXPECT_EQ(FileListBuilder::MatchAnyPattern(include, "c:\\q.bmp"), -1);

    StringArray zeroEnded;
    // With zero as separator an empty item ends the list, so "three" is not reached.
    SplitPatternList(zeroEnded, "one\0two\0\0three", 0);
    ASSERT_EQ(zeroEnded.GetCount(), 2);
    EXPECT_EQ(*zeroEnded.GetAt(1), "two");
}

TEST(FileList, PathComponents)
{
    struct Case {
        const char* path;
        int32_t count;
        const char* last;
    };
    // The root counts as a folder only when it stands alone, and a doubled backslash adds no empty
    // folder.
    const Case cases[] = {
        {"C:\\", 1, "\\"},
        {"C:\\a\\\\b\\c.txt", 2, "b"},
        {"a\\b\\", 2, "b"},
        {"c.txt", 0, nullptr},
    };
    for (const Case& c : cases) {
        StringArray folders;
        RefString drive, name, extension;
        EXPECT_EQ(SplitPathComponents(&drive, &folders, &name, &extension, c.path), c.count)
            << c.path;
        // Without folders the index would be -1.
        if (c.last) {
            EXPECT_EQ(*folders.GetAt(folders.GetCount() - 1), c.last) << c.path;
        }
    }
}

TEST(FileList, SortedResultsPutFilesBeforeSubFolders)
{
    FileListBuilder builder;
    builder.SetFlags(ListSorted);
    for (const char* path : {"C:\\x\\s\\c.txt", "C:\\x\\b.txt", "C:\\x\\s\\", "C:\\x\\A.txt"})
        builder.AddResult(RefString(path));
    const char* expected[] = {"C:\\x\\A.txt", "C:\\x\\b.txt", "C:\\x\\s\\", "C:\\x\\s\\c.txt"};
    StringArray& results = builder.GetResults();
    ASSERT_EQ(results.GetCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(*results.GetAt(i), expected[i]) << i;

    FileListBuilder bare;
    bare.SetFlags(ListBareNames);
    bare.AddResult(RefString("C:\\x\\a.txt"));
    bare.AddResult(RefString("C:\\x\\s\\"));
    EXPECT_EQ(*bare.GetResults().GetAt(0), "a.txt");
    EXPECT_EQ(*bare.GetResults().GetAt(1), "s\\");
}

TEST(PathSplit, SplitAndMake)
{
    struct Case {
        const char* path;
        const char* drive;
        const char* folder;
        const char* name;
        const char* extension;
    };
    // Only the last dot of the name starts the extension, and separators stay as written, so
    // MakePath rebuilds each path exactly.
    const Case cases[] = {
        {"c:\\a\\b.txt", "c:", "\\a\\", "b", ".txt"},
        {"a.tar.gz", "", "", "a.tar", ".gz"},
        {"c:/x.y/name", "c:", "/x.y/", "name", ""},
        {"\\dir\\", "", "\\dir\\", "", ""},
        {".cfg", "", "", "", ".cfg"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        PathParts parts = SplitPath(c.path);
        EXPECT_EQ(parts.drive, c.drive) << c.path;
        EXPECT_EQ(parts.folder, c.folder) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
        EXPECT_EQ(parts.extension, c.extension) << c.path;
        EXPECT_EQ(MakePath(parts), c.path) << c.path;
    }
    // MakePath supplies the missing colon, backslash and dot.
    EXPECT_EQ(MakePath("c", "\\a", "b", "txt"), "c:\\a\\b.txt");
    EXPECT_EQ(MakePath("", "", "b", ""), "b");
    // The full path would have 302 characters; the result stops at 259.
    EXPECT_EQ(MakePath("", std::string(300, 'd').c_str(), "b", "").GetLength(), 259u);
}
