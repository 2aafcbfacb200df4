// The Disk members that reach the file system: folders, listings, file operations,
// temporary files, free space, path forms and the text of the last error.
#include "system/CIDisk.h"

#include "core/FileHandle.h"
#include "core/FileListBuilder.h"
#include "core/FilePaths.h"
#include "core/Interpretor.h"
#include "core/PathNames.h"
#include "core/Value.h"
#include "system/DiskMembers.h"

#include <windows.h>

#include <cstring>

namespace {

// Upper limit of one read and write in CopyOrAppend, and the size of its buffer. A file of 70000
// bytes goes over in blocks of 32768, 32768 and 4464.
constexpr uint32_t CopyBlockSize = 32768;

// A path argument that must be given (error 29 otherwise).
const char* RequiredPath(CInterpretor* in, int i)
{
    // An argument can be missing in two ways: the list is too short, or its place was left at the
    // default. The count is tested first, so IsArgDefault is asked here just about places that
    // exist.
    if (i >= in->GetArgCount() || in->IsArgDefault(i))
        in->RaiseError(29);
    return in->GetArgString(i);
}

// The array result: the entries, then the empty text that ends it; the entry count.
int32_t StoreList(CValue* result, StringArray& list)
{
    // The write position is kept apart from i because null entries are skipped. For the entries a,
    // null, b the array gets a at 0, b at 1 and the ending empty text at 2, and the answer is 2.
    int32_t count = 0;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (const RefString* entry = list.GetAt(i))
            result->SetArrayString(count++, entry->c_str());
    result->SetArrayString(count, "");
    return count;
}

// Turns the Windows drive kind into the number scripts compare with. Kinds without a case of their
// own, such as DRIVE_UNKNOWN and DRIVE_NO_ROOT_DIR, end up as D_UNKNOWN.
uint32_t DriveTypeConstant(uint32_t kind)
{
    switch (kind) {
    case DRIVE_FIXED: return DiskConstant(D_FIXED);
    case DRIVE_REMOVABLE: return DiskConstant(D_REMOVABLE);
    case DRIVE_REMOTE: return DiskConstant(D_REMOTE);
    case DRIVE_CDROM: return DiskConstant(D_CDROM);
    case DRIVE_RAMDISK: return DiskConstant(D_RAMDISK);
    default: return DiskConstant(D_UNKNOWN);
    }
}

} // namespace

// Must run straight after the failed call, because a later Windows call on the same thread may
// replace the error code. CopyOrAppend therefore records before it closes the source file. The
// stored code is what D_GetLastDiskErrorString turns into text.
void CIDisk::RecordError()
{
    m_lastError = GetLastError();
}

// Sorts the arguments by type, not by position: texts are taken in order as folder, include
// patterns and exclude patterns, and anything else is read as an option number. Folder, D_SORT,
// pattern therefore means the same as folder, pattern, D_SORT. The names go into the result array,
// their number into m_fileCount.
void CIDisk::ListFiles()
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    // The null in the middle marks include patterns that were not given, which become "*.*" below.
    // An empty text passed by the script is not null and goes to the builder as it is.
    const char* texts[3] = {"", nullptr, ""};
    int textCount = 0;
    // Inside this method the plain name ListFiles means the method itself, so the flag needs the
    // leading "::". Files and folders are both listed unless an option takes one of them away.
    uint32_t flags = ::ListFiles | ListFolders;
    for (int i = 0; i < in->GetArgCount(); ++i) {
        CValue* arg = in->GetArg(i);
        if (arg->GetType() == CValue::Text) {
            // A fourth text and those after it are ignored, which keeps the index inside the
            // array.
            if (textCount < 3)
                texts[textCount++] = arg->GetString();
            continue;
        }
        uint32_t option = uint32_t(arg->GetInt());
        // The options combine, since each one changes its own flag. A number that matches none of
        // the five leaves the flags as they were.
        if (option == DiskConstant(D_NOFILES))
            flags &= ~uint32_t(::ListFiles);
        else if (option == DiskConstant(D_NODIRS))
            flags &= ~uint32_t(ListFolders);
        else if (option == DiskConstant(D_SUBDIRS))
            flags |= ListSubFolders;
        else if (option == DiskConstant(D_SORT))
            flags |= ListSorted;
        else if (option == DiskConstant(D_SHORTNAMES))
            flags |= ListBareNames;
    }
    char folder[kMaxPath];
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand.
    // A longer folder is cut to kMaxPath - 1 characters.
    std::strncpy(folder, texts[0], kMaxPath - 1);
    folder[kMaxPath - 1] = '\0';
    EnsureTrailingBackslash(folder, kMaxPath);

    // Prepares a complete empty list first, the ending text at index 0 and a count of 0. If Search
    // answers false, the script still gets an array it can walk.
    result->MakeArray();
    result->SetArrayString(0, "");
    m_fileCount = 0;
    FileListBuilder builder;
    builder.SetIncludePatterns(texts[1] ? texts[1] : "*.*", ',');
    builder.SetExcludePatterns(texts[2], ',');
    if (builder.Search(folder, flags))
        m_fileCount = StoreList(result, builder.GetResults());
}

// Gives the same form of result as ListFiles. With no drives found, StoreList writes the ending
// text at index 0 and the count is 0.
void CIDisk::ListDrives()
{
    CValue* result = m_interpretor->GetResult();
    result->MakeArray();
    result->SetArrayString(0, "");
    m_fileCount = 0;
    FileListBuilder builder;
    builder.ListDrives();
    m_fileCount = StoreList(result, builder.GetResults());
}

// Shared body of CopyFile and AppendFile: opens both files, moves the content block by block and
// answers 1 or 0. The two modes differ just in how the destination is opened and where writing
// starts. After a failed block, what was already written stays in the destination.
int CIDisk::CopyOrAppend(bool append)
{
    CInterpretor* in = m_interpretor;
    const char* source = RequiredPath(in, 0);
    const char* destination = RequiredPath(in, 1);
    FileHandle from = OpenExistingFile(source, kOpenRead);
    if (from == kNoFile) {
        RecordError();
        return 0;
    }
    FileHandle to = append ? OpenExistingFile(destination, kOpenWrite)
                           : CreateFileForWrite(destination);
    if (to == kNoFile) {
        RecordError();
        CloseFile(from);
        return 0;
    }
    // Without this step the new blocks would be written from the start of the opened file, over
    // its old content.
    if (append)
        SeekFileFromEnd(to, 0);
    void* buffer = nullptr;
    int slot = in->AllocTempBuffer(CopyBlockSize, &buffer);
    // The size is taken once, before the first write, and bounds the loop. Bytes that reach the
    // source later are not copied, and with a size of 0 the loop is skipped and the answer is 1.
    uint32_t left = GetOpenFileSize(from);
    bool ok = true;
    while (left > 0) {
        uint32_t block = left < CopyBlockSize ? left : CopyBlockSize;
        if (ReadExact(from, buffer, block) != 0 || WriteExact(to, buffer, block) != 0) {
            RecordError();
            ok = false;
            break;
        }
        left -= block;
        // Runs after each block, so that the interpreter gets a turn during a long copy.
        in->WaitPumping(1);
    }
    CloseFile(from);
    // CloseFile stands first in the condition so that the destination is closed after a failed
    // block too. The test of ok then keeps the error recorded for that block from being replaced
    // by one from closing.
    if (!CloseFile(to) && ok) {
        RecordError();
        ok = false;
    }
    in->FreeTempBuffer(slot);
    return ok ? 1 : 0;
}

// The error code is recorded on failure and no case here clears it after a success, so a script
// should ask for the error text right after the call that failed.
void CIDisk::ExecuteFileSystem(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    switch (memberId) {
    case D_GetCurrentDirectory: {
        char folder[kMaxPath + 1] = {};
        uint32_t length = GetCurrentDir(kMaxPath, folder);
        // A length of kMaxPath or more gives the empty text, not a cut path.
        result->SetString(length < kMaxPath ? folder : "");
        return;
    }
    case D_SetCurrentDirectory:
        if (!SetCurrentDir(in->GetArgString(0))) {
            RecordError();
            result->SetInt(0);
            return;
        }
        result->SetInt(1);
        return;
    case D_ListFiles: ListFiles(); return;
    case D_Delete:
        if (!DeletePath(RequiredPath(in, 0))) {
            RecordError();
            result->SetInt(0);
            return;
        }
        result->SetInt(1);
        return;
    case D_Rename: {
        const char* from = RequiredPath(in, 0);
        // Scripts give the old name first, while MovePath takes the new name first. The old name
        // is fetched on its own line so that it is also the first to be checked.
        result->SetInt(MovePath(RequiredPath(in, 1), from) ? 1 : 0);
        return;
    }
    case D_GetFileSize: result->SetInt(int32_t(GetFileSizeByName(in->GetArgString(0)))); return;
    case D_MakeDirectory:
        if (!MakeDirectory(RequiredPath(in, 0))) {
            RecordError();
            result->SetInt(0);
            return;
        }
        result->SetInt(1);
        return;
    case D_CopyFile: result->SetInt(CopyOrAppend(false)); return;
    case D_AppendFile: result->SetInt(CopyOrAppend(true)); return;
    case D_IsDirectory: result->SetInt(IsDirectoryPath(in->GetArgString(0)) ? 1 : 0); return;
    case D_Exist: result->SetInt(PathExists(in->GetArgString(0)) ? 1 : 0); return;
    case D_ListDrives: ListDrives(); return;
    case D_GetDriveType:
        result->SetInt(int32_t(DriveTypeConstant(GetDriveKind(in->GetArgString(0)))));
        return;
    case D_CreateTemporaryFile: {
        const char* extension = nullptr;
        if (in->GetArgCount() > 0 && !in->IsArgDefault(0)) {
            // An extension that is given must be text; one left out stays null and is passed on
            // like that.
            if (in->GetArg(0)->GetType() != CValue::Text)
                in->RaiseError(14, 1);
            extension = in->GetArgString(0);
        }
        char path[kMaxPath + 16] = {};
        if (!CreateTempFileName(nullptr, "vq", path, extension, 1, 0)) {
            RecordError();
            result->SetString("");
            return;
        }
        // Opens the new file once for reading and writing before its name is handed out, so a name
        // that cannot be used gives the empty text and is not registered as a temporary file.
        FileHandle check = OpenExistingFile(path, kOpenReadWrite);
        if (check == kNoFile) {
            RecordError();
            result->SetString("");
            return;
        }
        CloseFile(check);
        in->AddTemporaryFile(path);
        result->SetString(path);
        return;
    }
    case D_GetDiskFreeSpace: {
        int32_t kilobytes = GetFreeDiskSpaceKB(in->GetArgString(0), nullptr);
        // The failure value -1 becomes 0, so a script cannot tell a failed query from a full disk.
        result->SetInt(kilobytes == -1 ? 0 : kilobytes);
        return;
    }
    case D_GetLastDiskErrorString: {
        char text[256] = {};
        // System messages may contain inserts such as %1. No arguments are passed for them, so
        // FORMAT_MESSAGE_IGNORE_INSERTS is needed.
        if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                            m_lastError, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text,
                            sizeof(text), nullptr))
            text[0] = '\0';
        // Limits the text to 190 characters before the end is trimmed, so the cut cannot leave a
        // blank or line break at the end.
        text[190] = '\0';
        size_t length = std::strlen(text);
        while (length && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                          text[length - 1] == ' '))
            text[--length] = '\0';
        // Comes after the line break is gone, since the period stands before it: "Access is
        // denied.\r\n" becomes "Access is denied". One period at most is removed.
        if (length && text[length - 1] == '.')
            text[--length] = '\0';
        result->SetString(text);
        return;
    }
    case D_GetLongPathName:
    case D_GetShortPathName: {
        RefString path;
        if (memberId == D_GetLongPathName)
            GetLongPathOf(in->GetArgString(0), path);
        else
            GetShortPathOf(in->GetArgString(0), path);
        result->SetString(path.c_str());
        return;
    }
    default: CIBaseClassImpl::Execute(memberId);
    }
}
