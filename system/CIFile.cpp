// The script class File.
#include "system/CIFile.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/HostPlatform.h"
#include "core/Interpretor.h"
#include "core/Value.h"
#include "system/CIDisk.h"

#include <cstring>
#include <new>

namespace {

// Member ids, in the order of the member table; the constants come last.
enum FileMember : uint32_t {
    F_Open = 1, F_Create, F_Close, F_ReadLn, F_WriteLn, F_SetPosition, F_GetPosition,
    F_GetLength, F_Read, F_Write, F_GetFilePath, F_IsOpened,
    F_READWRITE, F_READONLY, F_WRITEONLY, F_SKIPSPACES, F_HANDLEQUOTES, F_RETURNQUOTES,
};

const MemberRecord FileMembers[] = {
    {CLASS_File, "File", 0, 0},
    {F_Open, "Open", 0, 0},
    {F_Create, "Create", 0, 0},
    {F_Close, "Close", 0, 0},
    {F_ReadLn, "ReadLn", 0, 0},
    {F_WriteLn, "WriteLn", 0, 0},
    {F_SetPosition, "SetPosition", 0, 0},
    {F_GetPosition, "GetPosition", 0, 0},
    {F_GetLength, "GetLength", 0, 0},
    {F_Read, "Read", 0, 0},
    {F_Write, "Write", 0, 0},
    {F_GetFilePath, "GetFilePath", 0, 0},
    {F_IsOpened, "IsOpened", 0, 0},
    {F_READWRITE, "READWRITE", 0, MemberIsConstant},
    {F_READONLY, "READONLY", 0, MemberIsConstant},
    {F_WRITEONLY, "WRITEONLY", 0, MemberIsConstant},
    {F_SKIPSPACES, "SKIPSPACES", 0, MemberIsConstant},
    {F_HANDLEQUOTES, "HANDLEQUOTES", 0, MemberIsConstant},
    {F_RETURNQUOTES, "RETURNQUOTES", 0, MemberIsConstant},
    {0, nullptr, 0, 0},
};
// The 18 ids plus the class row and the closing null row make 20 rows.
static_assert(sizeof(FileMembers) / sizeof(FileMembers[0]) == F_RETURNQUOTES + 2);

// All six codes are distinct, so a mode passed to Read or a read option passed to Open matches no
// case there and raises error 14.
constexpr int32_t ReadWriteCode = int32_t(0xABCD0000u);
constexpr int32_t ReadOnlyCode = int32_t(0xABCD0001u);
constexpr int32_t WriteOnlyCode = int32_t(0xABCD0002u);
constexpr int32_t SkipSpacesCode = int32_t(0xABCD0003u);
constexpr int32_t HandleQuotesCode = int32_t(0xABCD0004u);
constexpr int32_t ReturnQuotesCode = int32_t(0xABCD0005u);

// In the order of the constants in the member table.
const ConstantGetter FileConstants[] = {
    [](CInterpretor* in) { in->GetResult()->SetInt(ReadWriteCode); },
    [](CInterpretor* in) { in->GetResult()->SetInt(ReadOnlyCode); },
    [](CInterpretor* in) { in->GetResult()->SetInt(WriteOnlyCode); },
    [](CInterpretor* in) { in->GetResult()->SetInt(SkipSpacesCode); },
    [](CInterpretor* in) { in->GetResult()->SetInt(HandleQuotesCode); },
    [](CInterpretor* in) { in->GetResult()->SetInt(ReturnQuotesCode); },
};
// F_IsOpened is the last id before the constants, which gives 18 - 12 = 6 getters.
static_assert(sizeof(FileConstants) / sizeof(FileConstants[0]) == F_RETURNQUOTES - F_IsOpened);

// One refill of the Reader asks for this many bytes, so it must not exceed LineBufferSize, the
// size of the buffer that Execute allocates.
constexpr uint32_t PieceSize = 255;
constexpr uint32_t LineBufferSize = 258;

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

// Hands out single bytes from a given position while reading the file in pieces. The system's file
// pointer runs ahead of what was handed out, so the caller has to add Consumed() to m_position
// afterwards. The buffer is borrowed from the CIFile, so only one Reader can be in use at a time.
class CIFile::Reader {
public:
    Reader(FileHandle file, int32_t position, char* buffer) : m_file(file), m_buffer(buffer)
    {
        // An earlier read may have left the file pointer up to a whole piece too far, and
        // SetPosition changes only m_position, so each Reader seeks for itself.
        SeekFileFromStart(file, uint32_t(position));
    }
    // The next byte, consumed; false at the end of the file or on a read error.
    bool Get(char& c)
    {
        if (!Peek(c))
            return false;
        ++m_index;
        ++m_consumed;
        return true;
    }
    // Looks at the next byte without consuming it, so repeated calls give the same byte. When it
    // returns false, c keeps its old value.
    bool Peek(char& c)
    {
        if (m_index == m_count) {
            int32_t n = ReadSome(m_file, m_buffer, PieceSize);
            // End of file and a read error are treated alike. The indexes stay equal, so a later
            // call tries to read again.
            if (n <= 0)
                return false;
            m_count = uint32_t(n);
            m_index = 0;
        }
        c = m_buffer[m_index];
        return true;
    }
    int32_t Consumed() const { return m_consumed; }

private:
    FileHandle m_file;
    char* m_buffer;
    uint32_t m_index = 0;
    uint32_t m_count = 0;
    // Counts the bytes taken by Get, not those read ahead: after the line "abc" with its CR and LF
    // it is 5, even if 255 bytes were fetched.
    int32_t m_consumed = 0;
};

void RegisterFileClass()
{
    RegisterClassTable(FileMembers);
    RegisterConstantGetters(CLASS_File, FileConstants);
    RegisterClassMakerOf<CIFile>(CLASS_File);
}

CIFile::CIFile(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_File), true)
{
}

CIFile::~CIFile()
{
    Close();
}

// Passes the system's error code to the Disk singleton, where scripts can read it. It has to run
// right after the failing call, before another system call replaces the code. Without a Disk
// object the code is dropped.
void CIFile::RecordError()
{
    if (auto* disk = static_cast<CIDisk*>(m_interpretor->m_disk))
        disk->SetLastDiskError(GetHostPlatform().GetLastSystemError());
}

// Can be called with no file open. It clears the path, so Open needs a new one afterwards, but it
// keeps the mode, position and length.
void CIFile::Close()
{
    if (m_handle != kNoFile)
        CloseFile(m_handle);
    m_handle = kNoFile;
    m_path[0] = '\0';
}

void CIFile::RequireFile()
{
    if (m_handle == kNoFile)
        m_interpretor->RaiseError(48);
}

// Shared start of Open, Create and Construct: closes the current file, then stores the path and
// mode for the open that follows.
void CIFile::TakePathAndMode()
{
    CInterpretor* in = m_interpretor;
    // Closing comes before the path is copied, because Close empties m_path and would wipe the new
    // one.
    if (m_handle != kNoFile)
        Close();
    int count = in->GetArgCount();
    if (count >= 1) {
        // strncpy writes no terminator when the text fills the space, so the last byte is set by
        // hand. A longer path is cut off.
        std::strncpy(m_path, in->GetArgString(0), sizeof(m_path) - 1);
        m_path[sizeof(m_path) - 1] = '\0';
    }
    // The mode is read only with exactly two arguments; otherwise the one from before stays in
    // force.
    if (count == 2) {
        switch (in->GetArgInt(1)) {
        case ReadWriteCode: m_mode = 2; break;
        case ReadOnlyCode: m_mode = 0; break;
        case WriteOnlyCode: m_mode = 1; break;
        default: in->RaiseError(14, 1);
        }
    }
    // With no argument the stored path is used, which still exists after a failed Open, so Open()
    // can try the same file again. After Close it is empty and error 29 is raised.
    if (!m_path[0])
        in->RaiseError(29);
}

int CIFile::Open()
{
    TakePathAndMode();
    m_handle = OpenExistingFile(m_path, uint32_t(m_mode));
    // A failure is reported to the script as 0 and through the Disk error code, not as a script
    // error as in Construct.
    if (m_handle == kNoFile) {
        RecordError();
        return 0;
    }
    m_position = 0;
    m_length = int32_t(GetOpenFileSize(m_handle));
    return 1;
}

// The mode argument is checked and stored but has no part in this call; it takes effect at the
// next Open.
int CIFile::Create()
{
    TakePathAndMode();
    m_handle = CreateFileForWrite(m_path);
    if (m_handle == kNoFile) {
        RecordError();
        return 0;
    }
    m_position = 0;
    m_length = 0;
    return 1;
}

void CIFile::Construct()
{
    if (m_interpretor->GetArgCount() > 0) {
        TakePathAndMode();
        // The probe finds out whether the file can be opened at all, first for reading and
        // writing, then for reading only, which covers write-protected files. Only if both fail is
        // the file created, so existing content is kept.
        FileHandle probe = OpenExistingFile(m_path, kOpenReadWrite);
        if (probe == kNoFile)
            probe = OpenExistingFile(m_path, kOpenRead);
        if (probe != kNoFile) {
            CloseFile(probe);
            // The real open uses the requested mode. It can fail although the probe succeeded, as
            // with WRITEONLY on a write-protected file, and then the error below is raised and
            // nothing is created.
            m_handle = OpenExistingFile(m_path, uint32_t(m_mode));
            if (m_handle != kNoFile)
                m_length = int32_t(GetOpenFileSize(m_handle));
        } else {
            m_handle = CreateFileForWrite(m_path);
            m_length = 0;
        }
        // Setting the top bit marks the number as a system code: system error 5 is raised as
        // 0x80000005.
        if (m_handle == kNoFile)
            m_interpretor->RaiseError(int32_t(GetHostPlatform().GetLastSystemError() | 0x80000000u));
        m_position = 0;
    }
    OnConstructed();
}

// Collects bytes up to a line end or a zero byte, which are consumed but not returned. A last line
// without a line end is returned as it is, and at the end of the file the result is empty, just as
// for a blank line.
RefString CIFile::ReadLine()
{
    Reader reader(m_handle, m_position, m_lineBuffer.get());
    RefString line;
    char c;
    while (reader.Get(c)) {
        if (IsLineEnd(c) || c == '\0') {
            char next;
            if (reader.Peek(next) && IsLineEnd(next))
                reader.Get(next);
            break;
        }
        line += c;
    }
    m_position += reader.Consumed();
    SeekFileFromStart(m_handle, uint32_t(m_position));
    return line;
}

// Text arguments add separators and integer arguments switch options. The field ends at a
// separator, a line end, a zero byte or the end of the file. It returns false only when nothing is
// left to read, so Execute can leave the result unset there, while an empty field gives an empty
// text.
bool CIFile::ReadField(RefString& field)
{
    CInterpretor* in = m_interpretor;
    RefString separators;
    bool skipSpaces = false, handleQuotes = false, returnQuotes = false;
    for (int i = 0; i < in->GetArgCount(); ++i) {
        CValue* arg = in->GetArg(i);
        if (arg->GetType() == CValue::Text) {
            // Each character is a separator of its own: Read(";", "|") splits at either one.
            separators += arg->GetString();
            continue;
        }
        switch (arg->GetInt()) {
        case SkipSpacesCode: skipSpaces = true; break;
        case HandleQuotesCode: handleQuotes = true; break;
        case ReturnQuotesCode: returnQuotes = true; break;
        default: in->RaiseError(14);
        }
    }
    if (separators.IsEmpty())
        separators = ",";

    Reader reader(m_handle, m_position, m_lineBuffer.get());
    char c;
    if (!reader.Peek(c))
        return false;
    if (skipSpaces)
        while (reader.Peek(c) && IsBlank(c))
            reader.Get(c);
    field.Empty();
    while (reader.Get(c)) {
        if (handleQuotes && c == '"') {
            // Text read before the opening quote is discarded, so x"a,b" gives a,b. Inside the
            // quotes separators lose their meaning, but a line end or zero byte still ends the
            // field if the closing quote is missing.
            field.Empty();
            if (returnQuotes)
                field += c;
            while (reader.Get(c) && !IsLineEnd(c) && c != '\0') {
                if (c == '"') {
                    if (returnQuotes)
                        field += c;
                    break;
                }
                field += c;
            }
            break;
        }
        if (c == '\0' || std::strchr(separators.c_str(), c))
            break;
        if (IsLineEnd(c)) {
            char next;
            // The two bytes have to differ to count as one line end, so CR LF is taken together
            // while LF LF remains two ends with an empty field between them.
            if (reader.Peek(next) && IsLineEnd(next) && next != c)
                reader.Get(next);
            break;
        }
        field += c;
    }
    if (skipSpaces) {
        int32_t end = int32_t(field.GetLength());
        // Trailing blanks go, but one character is kept: a quoted field of two blanks becomes one
        // blank.
        while (end > 1 && IsBlank(field.GetAt(uint32_t(end - 1))))
            --end;
        field = field.Left(end);
    }
    // No seek is needed here, since the next Reader or WriteBytes positions the file from
    // m_position itself.
    m_position += reader.Consumed();
    return true;
}

// Writes at m_position and advances it only on success. The length grows only when the write
// passes the old end: 4 bytes at position 8 of a 10-byte file make it 12.
bool CIFile::WriteBytes(const char* text, uint32_t length)
{
    if (length == 0)
        return true;
    SeekFileFromStart(m_handle, uint32_t(m_position));
    if (WriteExact(m_handle, text, length) != 0) {
        RecordError();
        return false;
    }
    m_position += int32_t(length);
    if (m_position > m_length)
        m_length = m_position;
    return true;
}

// Stops at the first failure, and the texts written before it stay in the file. The CR LF of
// WriteLn follows the last argument, so without arguments it writes an empty line.
int CIFile::WriteTexts(bool lineEnd)
{
    CInterpretor* in = m_interpretor;
    for (int i = 0; i < in->GetArgCount(); ++i) {
        const char* text = in->GetArg(i)->GetString();
        if (!WriteBytes(text, uint32_t(std::strlen(text))))
            return 0;
    }
    return !lineEnd || WriteBytes("\r\n", 2) ? 1 : 0;
}

void CIFile::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    switch (memberId) {
    case F_Open: result->SetInt(Open()); return;
    case F_Create: result->SetInt(Create()); return;
    case F_Close: Close(); return;
    case F_ReadLn:
    case F_Read: {
        if (!m_lineBuffer) {
            // The buffer is made at the first read and kept for later ones. The non-throwing form
            // turns a lack of memory into script error 15.
            m_lineBuffer.reset(new (std::nothrow) char[LineBufferSize]);
            if (!m_lineBuffer)
                in->RaiseError(15);
        }
        RequireFile();
        RefString text;
        if (memberId == F_ReadLn)
            text = ReadLine();
        else if (!ReadField(text))
            return;
        result->SetString(text.c_str());
        return;
    }
    case F_WriteLn: RequireFile(); result->SetInt(WriteTexts(true)); return;
    case F_Write: RequireFile(); result->SetInt(WriteTexts(false)); return;
    case F_SetPosition: {
        RequireFile();
        // A left-out position becomes -1 and so shares error 14 with negative ones.
        int32_t position = in->GetArgCount() < 1 || in->IsArgDefault(0) ? -1 : in->GetArgInt(0);
        if (position < 0)
            in->RaiseError(14);
        // A position past the end is moved to the end: with a length of 10, 50 becomes 10. Only
        // the number changes; the next read or write does the seek.
        m_position = position > m_length ? m_length : position;
        return;
    }
    case F_GetPosition: RequireFile(); result->SetInt(m_position); return;
    // Needs no open file: it gives 0 before the first open and the last known length after Close.
    case F_GetLength: result->SetInt(m_length); return;
    case F_GetFilePath: result->SetString(m_path); return;
    case F_IsOpened: result->SetInt(m_handle != kNoFile); return;
    default: CIBaseClassImpl::Execute(memberId);
    }
}
