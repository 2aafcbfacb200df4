// The script class File: sequential and positioned access to one disk file, read by lines or
// by separated fields, written as texts. The object keeps its own position and length and
// records failures of opening and writing as the Disk object's last error.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "core/FileHandle.h"
#include "core/RefString.h"

#include <cstdint>
#include <memory>

class CIFile : public CIBaseClassImpl {
public:
    explicit CIFile(CInterpretor* interpretor);
    ~CIFile() override;

    void Execute(int memberId) override;
    void Construct() override;
    int OnObjectDying(CIBaseClassImpl*) override { return 0; }

private:
    // Closes an open file, then takes the path and mode arguments (error 29 for an empty path).
    void TakePathAndMode();
    int Open();
    int Create();
    void Close();
    void RequireFile();
    void RecordError();
    RefString ReadLine();
    // False at the end of the file, leaving the result as it was.
    bool ReadField(RefString& field);
    int WriteTexts(bool lineEnd);
    bool WriteBytes(const char* text, uint32_t length);

    // Reads the file from the position on in pieces of 255 bytes.
    class Reader;

    FileHandle m_handle = kNoFile;
    int32_t m_mode = 2;
    char m_path[258] = {};
    std::unique_ptr<char[]> m_lineBuffer;
    int32_t m_position = 0;
    int32_t m_length = 0;
};

void RegisterFileClass();
