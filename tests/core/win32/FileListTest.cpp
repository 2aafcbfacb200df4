// The file lister on a real folder: recursion, sorting, folder and file selection, drives.
#include "core/FileListBuilder.h"
#include "tests/core/win32/TempFolder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the builder's results in their present order, so that one comparison checks content and
// order together.
std::vector<std::string> Results(FileListBuilder& builder)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < builder.GetResults().GetCount(); ++i)
        out.push_back(builder.GetResults().GetAt(i)->c_str());
    return out;
}

} // namespace

TEST(FileListWin32, SortedRecursiveListing)
{
    TempFolder folder("fl_sorted");
    folder.File("b.txt");
    folder.File("A.txt");
    folder.Folder("s");
    folder.File("s\\c.txt");
    folder.File("s\\d.bmp");

    FileListBuilder builder;
    builder.SetIncludePatterns("*.txt", 0);
    ASSERT_EQ(builder.Search(folder.Path().c_str(),
                             ListSubFolders | ListSorted | ListFolders | ListFiles), 1);
    const std::string& p = folder.Path();
    EXPECT_EQ(Results(builder),
              (std::vector<std::string>{p + "A.txt", p + "b.txt", p + "s\\", p + "s\\c.txt"}));
}

TEST(FileListWin32, SelectionOfFoldersAndFiles)
{
    TempFolder folder("fl_select");
    folder.File("a.txt");
    folder.Folder("s");
    folder.File("s\\c.txt");
    folder.Folder("skip");
    folder.File("skip\\e.txt");

    FileListBuilder noInclude;
    noInclude.Search(folder.Path().c_str(), ListSorted | ListFolders | ListFiles | ListBareNames);
    // Without an include pattern no file qualifies, so a.txt is missing while both folders appear.
    EXPECT_EQ(Results(noInclude), (std::vector<std::string>{"s\\", "skip\\"}));

    FileListBuilder excluded;
    excluded.SetIncludePatterns("*.*", 0);
    // A folder name is matched as "skip.", as a name without extension.
    excluded.SetExcludePatterns("skip*", 0);
    excluded.Search(folder.Path().c_str(), ListSubFolders | ListSorted | ListFiles);
    const std::string& p = folder.Path();
    EXPECT_EQ(Results(excluded), (std::vector<std::string>{p + "a.txt", p + "s\\c.txt"}));

    FileListBuilder missing;
    // A folder that does not exist still answers 1; the empty list is the sign that nothing was
    // found.
    EXPECT_EQ(missing.Search((p + "none\\").c_str(), ListFiles | ListFolders), 1);
    EXPECT_EQ(missing.GetResults().GetCount(), 0);
}

TEST(FileListWin32, FinderAndDrives)
{
    TempFolder folder("fl_finder");
    folder.File("only.txt");
    FileFinder finder;
    ASSERT_EQ(finder.FindFirst((folder.Path() + "*.txt").c_str()), 1);
    // A second FindFirst before Close is refused and leaves the first search's result in place.
    // FindNext then answers 0, as one file matches, and the found path still survives.
    EXPECT_EQ(finder.FindFirst("*.*"), 0);
    EXPECT_EQ(finder.FindNext(), 0);
    RefString path;
    finder.GetFoundPath(path);
    EXPECT_EQ(path, (folder.Path() + "only.txt").c_str());
    EXPECT_FALSE(finder.IsDirectory());
    finder.Close();
    // Close also clears the found path.
    finder.GetFoundPath(path);
    EXPECT_TRUE(path.IsEmpty());

    FileListBuilder drives;
    EXPECT_GT(drives.ListDrives(), 0);
    EXPECT_EQ(drives.GetResults().GetAt(0)->GetAt(1), ':');
}
