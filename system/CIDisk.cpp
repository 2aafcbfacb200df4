// The script class Disk: the member table, the path parts and the last error.
#include "system/CIDisk.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "core/PathSplit.h"
#include "core/Value.h"
#include "system/DiskMembers.h"

namespace {

// The flags are zero for the constants too, unlike the tables of classes that register constant
// getters: Execute works out SUBDIRS to DIRECTORY_SEPARATOR itself, as it does ordinary members.
#define DISK_MEMBER(id, name) {id, name, 0, 0}
// In the order of the member ids; id 30 has no member.
const MemberRecord DiskMembers[] = {
    {CLASS_Disk, "Disk", 0, 0},
    DISK_MEMBER(D_GetCurrentDirectory, "GetCurrentDirectory"),
    DISK_MEMBER(D_GetNFilenames, "GetNFilenames"),
    DISK_MEMBER(D_MakePath, "MakePath"),
    DISK_MEMBER(D_GetDrive, "GetDrive"),
    DISK_MEMBER(D_GetDir, "GetDir"),
    DISK_MEMBER(D_GetName, "GetName"),
    DISK_MEMBER(D_GetExtension, "GetExtension"),
    DISK_MEMBER(D_SetCurrentDirectory, "SetCurrentDirectory"),
    DISK_MEMBER(D_SetName, "SetName"),
    DISK_MEMBER(D_SetDir, "SetDir"),
    DISK_MEMBER(D_SetDrive, "SetDrive"),
    DISK_MEMBER(D_SetExtension, "SetExtension"),
    DISK_MEMBER(D_ListFiles, "ListFiles"),
    DISK_MEMBER(D_Delete, "Delete"),
    DISK_MEMBER(D_Rename, "Rename"),
    DISK_MEMBER(D_GetFileSize, "GetFileSize"),
    DISK_MEMBER(D_MakeDirectory, "MakeDirectory"),
    DISK_MEMBER(D_CopyFile, "CopyFile"),
    DISK_MEMBER(D_AppendFile, "AppendFile"),
    DISK_MEMBER(D_IsDirectory, "IsDirectory"),
    DISK_MEMBER(D_Exist, "Exist"),
    DISK_MEMBER(D_ListDrives, "ListDrives"),
    DISK_MEMBER(D_GetDriveType, "GetDriveType"),
    DISK_MEMBER(D_CreateTemporaryFile, "CreateTemporaryFile"),
    DISK_MEMBER(D_GetDiskFreeSpace, "GetDiskFreeSpace"),
    DISK_MEMBER(D_GetLastDiskErrorCode, "GetLastDiskErrorCode"),
    DISK_MEMBER(D_GetLastDiskErrorString, "GetLastDiskErrorString"),
    DISK_MEMBER(D_GetLongPathName, "GetLongPathName"),
    DISK_MEMBER(D_GetShortPathName, "GetShortPathName"),
    DISK_MEMBER(D_SUBDIRS, "SUBDIRS"),
    DISK_MEMBER(D_NODIRS, "NODIRS"),
    DISK_MEMBER(D_NOFILES, "NOFILES"),
    DISK_MEMBER(D_SORT, "SORT"),
    DISK_MEMBER(D_SHORTNAMES, "SHORTNAMES"),
    DISK_MEMBER(D_FIXED, "FIXED"),
    DISK_MEMBER(D_REMOVABLE, "REMOVABLE"),
    DISK_MEMBER(D_REMOTE, "REMOTE"),
    DISK_MEMBER(D_CDROM, "CDROM"),
    DISK_MEMBER(D_RAMDISK, "RAMDISK"),
    DISK_MEMBER(D_UNKNOWN, "UNKNOWN"),
    DISK_MEMBER(D_DIRECTORY_SEPARATOR, "DIRECTORY_SEPARATOR"),
    {0, nullptr, 0, 0},
};
#undef DISK_MEMBER
// The table holds the class row, one row per member and the closing null row. With ids running to
// 42 and id 30 unused that makes 1 + 41 + 1 = 43 rows, so the check is the last id plus 1, not
// plus 2.
static_assert(sizeof(DiskMembers) / sizeof(DiskMembers[0]) == D_DIRECTORY_SEPARATOR + 1);

// The path of argument 0 with one part replaced by argument 1.
RefString ReplacePart(CInterpretor* in, RefString PathParts::*part)
{
    // The path is taken apart and put together again, so the parts that are not named by the
    // member pointer come from argument 0. SetExtension, for example, passes the extension field
    // and keeps drive, folder and name.
    PathParts parts = SplitPath(in->GetArgString(0));
    parts.*part = in->GetArgString(1);
    return MakePath(parts);
}

// A text argument; the empty text when it is left out.
const char* PartArg(CInterpretor* in, int i)
{
    // The count is tested first, so that IsArgDefault is asked only about an argument that exists.
    // This lets MakePath be called with fewer than four parts.
    return i < in->GetArgCount() && !in->IsArgDefault(i) ? in->GetArgString(i) : "";
}

} // namespace

CIDisk::CIDisk(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Disk), true)
{
}

void CIDisk::OnConstructed()
{
    // GetNFilenames returns this count, so it reads 0 until a listing changes it. The last error
    // is not reset here.
    m_fileCount = 0;
    CIBaseClassImpl::OnConstructed();
}

// Integer results are set and returned from inside the switch, while text results are left in a
// local and reach the shared SetString at the end by break. Ids without a case go to
// ExecuteFileSystem, which has to set its own result.
void CIDisk::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    // DIRECTORY_SEPARATOR is the last constant but is a text, so the range stops before it and the
    // switch handles it.
    if (memberId >= D_SUBDIRS && memberId < D_DIRECTORY_SEPARATOR) {
        result->SetInt(int32_t(DiskConstant(memberId)));
        return;
    }
    RefString text;
    switch (memberId) {
    case D_GetNFilenames: result->SetInt(m_fileCount); return;
    case D_MakePath:
        text = MakePath(PartArg(in, 0), PartArg(in, 1), PartArg(in, 2), PartArg(in, 3));
        break;
    case D_GetDrive: text = SplitPath(in->GetArgString(0)).drive; break;
    case D_GetDir: text = SplitPath(in->GetArgString(0)).folder; break;
    case D_GetName: text = SplitPath(in->GetArgString(0)).name; break;
    case D_GetExtension: text = SplitPath(in->GetArgString(0)).extension; break;
    case D_SetName: text = ReplacePart(in, &PathParts::name); break;
    case D_SetDir: text = ReplacePart(in, &PathParts::folder); break;
    case D_SetDrive: text = ReplacePart(in, &PathParts::drive); break;
    case D_SetExtension: text = ReplacePart(in, &PathParts::extension); break;
    // File objects write this code as well, through SetLastDiskError, so it may come from a failed
    // File.Open rather than from a Disk member. A code with its top bit set appears negative to
    // the script.
    case D_GetLastDiskErrorCode: result->SetInt(int32_t(m_lastError)); return;
    case D_DIRECTORY_SEPARATOR: text = "\\"; break;
    default: ExecuteFileSystem(memberId); return;
    }
    result->SetString(text.c_str());
}

#if !defined(_WIN32)
// Off Windows only the portable members exist.
void CIDisk::ExecuteFileSystem(int memberId)
{
    // Execute's default case sends ids such as Delete or ListFiles here, and the base class
    // decides what becomes of them.
    CIBaseClassImpl::Execute(memberId);
}
#endif

void RegisterDiskClass()
{
    RegisterClassTable(DiskMembers);
    RegisterClassMakerOf<CIDisk>(CLASS_Disk);
}
