// Member ids and option codes of the Disk class, shared by its portable and Win32 parts.
#pragma once

#include <cstdint>

// Member ids; the constants are members too. Id 30 has no member.
enum DiskMember : int {
    D_GetCurrentDirectory = 1, D_GetNFilenames, D_MakePath, D_GetDrive, D_GetDir, D_GetName,
    D_GetExtension, D_SetCurrentDirectory, D_SetName, D_SetDir, D_SetDrive, D_SetExtension,
    D_ListFiles, D_Delete, D_Rename, D_GetFileSize, D_MakeDirectory, D_CopyFile, D_AppendFile,
    D_IsDirectory, D_Exist, D_ListDrives, D_GetDriveType, D_CreateTemporaryFile,
    D_GetDiskFreeSpace, D_GetLastDiskErrorCode, D_GetLastDiskErrorString, D_GetLongPathName,
    D_GetShortPathName,
    D_SUBDIRS = 31, D_NODIRS, D_NOFILES, D_SORT, D_SHORTNAMES, D_FIXED, D_REMOVABLE, D_REMOTE,
    D_CDROM, D_RAMDISK, D_UNKNOWN, D_DIRECTORY_SEPARATOR,
};

// The codes of the constants from SUBDIRS to UNKNOWN.
inline uint32_t DiskConstant(int memberId)
{
    static const uint32_t codes[] = {0xABCD0008u, 0xABCD0002u, 0xABCD0001u, 0xABCD0004u,
                                     0xABCD0010u, 0xABCD0020u, 0xABCD0040u, 0xABCD0080u,
                                     0xABCD0100u, 0xABCD0200u, 0xABCD0400u};
    static_assert(sizeof(codes) / sizeof(codes[0]) == D_DIRECTORY_SEPARATOR - D_SUBDIRS);
    return codes[memberId - D_SUBDIRS];
}
