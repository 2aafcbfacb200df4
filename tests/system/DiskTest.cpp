// The portable members of the Disk class: path parts, composing, constants, the error code.
#include "system/CIDisk.h"
#include "tests/system/SystemScript.h"

#include <gtest/gtest.h>

// Evaluates small scripts against the Disk class and compares the text of their last expression.
// The setters replace one part and keep the rest, so SetDir with 'q/' turns c:/a/b.txt into
// c:q/b.txt. MakePath adds the missing backslash and dot, but nothing for empty or omitted parts.
TEST(Disk, PathParts)
{
    // The scripts name Disk, so it has to be registered before they run.
    RegisterDiskClass();
    const ExpressionCase cases[] = {
        {"Disk.GetExtension('c:/a/b.txt')", ".txt"},
        {"Disk.GetDir('c:/a/b.txt')", "/a/"},
        {"Disk.GetDrive('c:/a/b.txt')", "c:"},
        {"Disk.GetName('c:/a/b.txt')", "b"},
        {"Disk.MakePath('c', '/a', 'b', 'txt')", "c:/a\\b.txt"},
        {"Disk.MakePath('', '', 'b')", "b"},
        {"Disk.SetExtension('a.txt', 'bak')", "a.bak"},
        {"Disk.SetName('c:/a/b.txt', 'z')", "c:/a/z.txt"},
        {"Disk.SetDir('c:/a/b.txt', 'q/')", "c:q/b.txt"},
        {"Disk.SetDrive('c:/a/b.txt', 'd')", "d:/a/b.txt"},
        {"Disk.SUBDIRS", "-1412628472"},
        {"Disk.UNKNOWN()", "-1412627456"},
        {"Disk.GetNFilenames()", "0"},
        {"Disk.GetLastDiskErrorCode()", "0"},
        {"y = Disk.GetDrive('c:'); Disk.GetLastDiskErrorCode()", "0"},
        {"y = 1; Disk.GetNFilenames()", "0"},
        {"Disk.DIRECTORY_SEPARATOR", "\\"},
    };
    CheckExpressions(cases);
}
