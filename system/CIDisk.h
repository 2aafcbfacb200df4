// The script class Disk: the current folder, path parts, file and drive listings, file
// operations, temporary files, free space and the last disk error. A singleton made at every
// reset; New refuses it. The path parts are portable; the file-system members are Win32's.
#pragma once

#include "core/CIBaseClassImpl.h"

#include <cstdint>

class CIDisk : public CIBaseClassImpl {
public:
    explicit CIDisk(CInterpretor* interpretor);

    void Execute(int memberId) override;
    void Construct() override {}
    void OnConstructed() override;
    bool IsReferenced() override { return true; }
    int OnObjectDying(CIBaseClassImpl*) override { return 0; }

    // The system error code of the last failing file operation that records one.
    uint32_t GetLastDiskError() const { return m_lastError; }
    void SetLastDiskError(uint32_t code) { m_lastError = code; }

private:
    // The members that reach the file system.
    void ExecuteFileSystem(int memberId);
    void ListFiles();
    void ListDrives();
    int CopyOrAppend(bool append);
    void RecordError();

    uint32_t m_lastError = 0;
    int32_t m_fileCount = 0;
};

// Registers the member table and the maker of the singleton.
void RegisterDiskClass();
