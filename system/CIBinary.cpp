// The script class Binary.
#include "system/CIBinary.h"

#include "core/AppContainer.h"
#include "core/Bank.h"
#include "core/ByteOrder.h"
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/FileHandle.h"
#include "core/FileInputStream.h"
#include "core/Interpretor.h"
#include "core/NumberText.h"
#include "core/StreamStatus.h"
#include "core/Value.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Member ids, in the order of the member table; the constants come last.
enum BinaryMember : uint32_t {
    B_LoadData = 1, B_SaveData, B_AllocateData, B_FreeData, B_ReSizeData, B_GetDataSize,
    B_GetWord, B_GetLong, B_GetByte, B_GetChar, B_GetDouble, B_GetFloat, B_GetString, B_SetWord,
    B_SetLong, B_SetByte, B_SetChar, B_SetDouble, B_SetFloat, B_SetString, B_SetByteOrdering,
    B_GetByteOrdering, B_MoveData, B_CopyData, B_GetByteSize, B_GetWordSize, B_GetLongSize,
    B_GetCharSize, B_GetDoubleSize, B_GetStringSize, B_GetFloatSize, B_IsEqual, B_Find,
    B_LITTLE_ENDIAN, B_BIG_ENDIAN, B_PDP_ENDIAN,
};

const MemberRecord BinaryMembers[] = {
    {CLASS_Binary, "Binary", 0, 0},
    {B_LoadData, "LoadData", 0, 0},
    {B_SaveData, "SaveData", 0, 0},
    {B_AllocateData, "AllocateData", 0, 0},
    {B_FreeData, "FreeData", 0, 0},
    {B_ReSizeData, "ReSizeData", 0, 0},
    {B_GetDataSize, "GetDataSize", 0, 0},
    {B_GetWord, "GetWord", 0, 0},
    {B_GetLong, "GetLong", 0, 0},
    {B_GetByte, "GetByte", 0, 0},
    {B_GetChar, "GetChar", 0, 0},
    {B_GetDouble, "GetDouble", 0, 0},
    {B_GetFloat, "GetFloat", 0, 0},
    {B_GetString, "GetString", 0, 0},
    {B_SetWord, "SetWord", 0, 0},
    {B_SetLong, "SetLong", 0, 0},
    {B_SetByte, "SetByte", 0, 0},
    {B_SetChar, "SetChar", 0, 0},
    {B_SetDouble, "SetDouble", 0, 0},
    {B_SetFloat, "SetFloat", 0, 0},
    {B_SetString, "SetString", 0, 0},
    {B_SetByteOrdering, "SetByteOrdering", 0, 0},
    {B_GetByteOrdering, "GetByteOrdering", 0, 0},
    {B_MoveData, "MoveData", 0, 0},
    {B_CopyData, "CopyData", 0, 0},
    {B_GetByteSize, "GetByteSize", 0, 0},
    {B_GetWordSize, "GetWordSize", 0, 0},
    {B_GetLongSize, "GetLongSize", 0, 0},
    {B_GetCharSize, "GetCharSize", 0, 0},
    {B_GetDoubleSize, "GetDoubleSize", 0, 0},
    {B_GetStringSize, "GetStringSize", 0, 0},
    {B_GetFloatSize, "GetFloatSize", 0, 0},
    {B_IsEqual, "IsEqual", 0, 0},
    {B_Find, "Find", 0, 0},
    {B_LITTLE_ENDIAN, "LITTLE_ENDIAN", 0, MemberIsConstant},
    {B_BIG_ENDIAN, "BIG_ENDIAN", 0, MemberIsConstant},
    {B_PDP_ENDIAN, "PDP_ENDIAN", 0, MemberIsConstant},
    {0, nullptr, 0, 0},
};
static_assert(sizeof(BinaryMembers) / sizeof(BinaryMembers[0]) == B_PDP_ENDIAN + 2);

// In the order of the constants in the member table.
const ConstantGetter BinaryConstants[] = {
    [](CInterpretor* in) { in->GetResult()->SetInt(kLittleEndian); },
    [](CInterpretor* in) { in->GetResult()->SetInt(kBigEndian); },
    [](CInterpretor* in) { in->GetResult()->SetInt(kPdpEndian); },
};
static_assert(sizeof(BinaryConstants) / sizeof(BinaryConstants[0]) == B_PDP_ENDIAN - B_Find);

bool IsNumber(const CValue* value)
{
    return value->GetType() == CValue::Int || value->GetType() == CValue::Double;
}

// An offset or count argument: an integer or a truncated double (error 14 otherwise).
int32_t NumberArg(CInterpretor* in, int i)
{
    CValue* value = in->GetArg(i);
    if (!IsNumber(value))
        in->RaiseError(14);
    return value->GetInt();
}

int32_t NumberArgOr(CInterpretor* in, int i, int32_t omitted)
{
    return in->IsArgDefault(i) ? omitted : NumberArg(in, i);
}

void RequireCount(CInterpretor* in, int count)
{
    if (in->GetArgCount() != count)
        in->RaiseError(21);
}

CIBinary* BinaryArg(CInterpretor* in, int i)
{
    CValue* value = in->GetArg(i);
    if (!value->IsObjectOfClass(CLASS_Binary))
        in->RaiseError(14);
    return static_cast<CIBinary*>(value->GetObject());
}

// Whether width bytes at offset lie inside a buffer of size bytes.
bool Fits(int32_t offset, int64_t width, int32_t size)
{
    return offset >= 0 && offset <= size - width;
}

int ValueWidth(int memberId)
{
    switch (memberId) {
    case B_GetWord:
    case B_SetWord: return 2;
    case B_GetLong:
    case B_SetLong:
    case B_GetFloat:
    case B_SetFloat: return 4;
    case B_GetDouble:
    case B_SetDouble: return 8;
    default: return 1;
    }
}

}  // namespace

void RegisterBinaryClass()
{
    RegisterClassTable(BinaryMembers);
    RegisterConstantGetters(CLASS_Binary, BinaryConstants);
    RegisterClassMakerOf<CIBinary>(CLASS_Binary);
}

CIBinary::CIBinary(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Binary), true),
      m_byteOrder(GetHostByteOrder())
{
}

CIBinary::~CIBinary() { std::free(m_data); }

void CIBinary::Construct()
{
    if (m_interpretor->GetArgCount() > 0)
        LoadData();
    OnConstructed();
}

void CIBinary::FreeData()
{
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
}

bool CIBinary::AllocateData(int32_t size)
{
    FreeData();
    if (size <= 0)
        return size == 0;
    m_data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (!m_data)
        return false;
    m_size = size;
    return true;
}

bool CIBinary::ResizeData(int32_t size)
{
    if (size < 0)
        return false;
    if (size == 0) {
        FreeData();
        return true;
    }
    auto* grown = static_cast<uint8_t*>(std::realloc(m_data, static_cast<size_t>(size)));
    if (!grown)
        return false;
    m_data = grown;
    m_size = size;
    return true;
}

int32_t CIBinary::LoadData()
{
    CInterpretor* in = m_interpretor;
    if (in->GetArgCount() == 0)
        in->RaiseError(21);
    CValue* source = in->GetArg(0);
    std::unique_ptr<InputStream> stream;
    in->SelectProgramSection();
    CElement* element = in->FindAppElement(source, 7, false);
    if (element && element->GetBank() && element->GetBank()->GetType() == 7) {
        stream = element->OpenStream(false);
    } else {
        if (source->GetType() != CValue::Text)
            in->RaiseError(14);
        if (AppContainerReader* container = in->GetContainer()) {
            stream = container->OpenStream(source->GetString(), false, false);
        } else {
            auto file = std::make_unique<FileInputStream>();
            if (file->Open(source->GetString()) == StreamOk)
                stream = std::move(file);
        }
    }
    int32_t offset = NumberArgOr(in, 1, 0);
    int32_t count = NumberArgOr(in, 2, INT32_MAX);
    if (!stream || offset < 0 || count < 0)
        return 0;
    uint32_t size = stream->GetSize();
    auto available = static_cast<int32_t>(size > INT32_MAX ? INT32_MAX : size);
    if (offset > available)
        offset = available;
    if (count > available - offset)
        count = available - offset;
    if (!AllocateData(count))
        return 0;
    stream->Seek(offset, 0);
    if (count && stream->ReadBlock(m_data, static_cast<uint32_t>(count)) != StreamOk) {
        FreeData();
        return 0;
    }
    return 1;
}

int32_t CIBinary::SaveData()
{
    CInterpretor* in = m_interpretor;
    if (in->GetArgCount() == 0)
        in->RaiseError(21);
    CValue* name = in->GetArg(0);
    if (name->GetType() != CValue::Text)
        in->RaiseError(14);
    if (m_size == 0)
        in->RaiseError(87);
    int32_t create = NumberArgOr(in, 1, 0);
    int32_t bufferOffset = NumberArgOr(in, 2, 0);
    int32_t fileOffset = NumberArgOr(in, 3, 0);
    int32_t count = NumberArgOr(in, 4, m_size);
    if (bufferOffset < 0 || fileOffset < 0 || count < 0)
        return 0;
    FileHandle file = kNoFile;
    if (create == 0)
        file = OpenExistingFile(name->GetString(), kOpenReadWrite);
    if (file == kNoFile)
        file = CreateFileForWrite(name->GetString());
    if (file == kNoFile)
        return 0;
    if (bufferOffset > m_size - 1)
        bufferOffset = m_size - 1;
    if (count > m_size - bufferOffset)
        count = m_size - bufferOffset;
    uint32_t length = GetOpenFileSize(file);
    if (static_cast<uint32_t>(fileOffset) > length)
        fileOffset = static_cast<int32_t>(length);
    bool written = SeekFileFromStart(file, static_cast<uint32_t>(fileOffset)) != 0xFFFFFFFFu &&
                   WriteExact(file, m_data + bufferOffset, static_cast<uint32_t>(count)) == StreamOk;
    bool closed = CloseFile(file) != 0;
    return written && closed ? 1 : 0;
}

int32_t CIBinary::MoveData()
{
    CInterpretor* in = m_interpretor;
    if (m_size == 0)
        return 0;
    RequireCount(in, 3);
    int32_t from = NumberArg(in, 0);
    int32_t to = NumberArg(in, 1);
    int32_t count = NumberArg(in, 2);
    if (count < 0 || !Fits(from, count, m_size) || !Fits(to, count, m_size) || from >= m_size ||
        to >= m_size)
        return 0;
    std::memmove(m_data + to, m_data + from, static_cast<size_t>(count));
    return 1;
}

int32_t CIBinary::CopyData()
{
    CInterpretor* in = m_interpretor;
    CIBinary* target = BinaryArg(in, 0);
    int32_t from = NumberArg(in, 1);
    int32_t to = NumberArg(in, 2);
    int32_t count = NumberArg(in, 3);
    if (from < 0 || from >= m_size || to < 0 || count < 0)
        return 0;
    if (count > m_size - from)
        count = m_size - from;
    int64_t end = static_cast<int64_t>(to) + count;
    if (end > INT32_MAX)
        return 0;
    if (end > target->m_size && !target->ResizeData(static_cast<int32_t>(end)))
        return 0;
    // The target may be this object, whose buffer the resize may have moved.
    std::memmove(target->m_data + to, m_data + from, static_cast<size_t>(count));
    return 1;
}

int32_t CIBinary::Find()
{
    CInterpretor* in = m_interpretor;
    CIBinary* pattern = BinaryArg(in, 0);
    int32_t start = NumberArgOr(in, 1, 0);
    int32_t length = pattern->m_size;
    if (length == 0 || m_size == 0 || start < 0 || !Fits(start, length, m_size))
        return -1;
    for (int32_t at = start; at <= m_size - length; ++at) {
        const void* hit = std::memchr(m_data + at, pattern->m_data[0], static_cast<size_t>(m_size - at));
        if (!hit)
            return -1;
        at = static_cast<int32_t>(static_cast<const uint8_t*>(hit) - m_data);
        if (at > m_size - length)
            return -1;
        if (std::memcmp(m_data + at, pattern->m_data, static_cast<size_t>(length)) == 0)
            return at;
    }
    return -1;
}

void CIBinary::GetValue(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    RequireCount(in, 1);
    int32_t offset = NumberArg(in, 0);
    if (memberId == B_GetString) {
        if (offset < 0 || offset >= m_size) {
            result->SetString("");
            return;
        }
        const uint8_t* start = m_data + offset;
        auto rest = static_cast<size_t>(m_size - offset);
        const void* zero = std::memchr(start, 0, rest);
        size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - start) : rest;
        char* text = result->SetStringBuffer(static_cast<int32_t>(length + 1));
        std::memcpy(text, start, length);
        text[length] = 0;
        return;
    }
    if (!Fits(offset, ValueWidth(memberId), m_size)) {
        result->SetInt(0);
        return;
    }
    const uint8_t* at = m_data + offset;
    int32_t host = GetHostByteOrder();
    switch (memberId) {
    case B_GetWord: {
        uint16_t v;
        std::memcpy(&v, at, 2);
        result->SetInt(ConvertByteOrder16(v, m_byteOrder, host));
        return;
    }
    case B_GetLong: {
        uint32_t v;
        std::memcpy(&v, at, 4);
        result->SetInt(static_cast<int32_t>(ConvertByteOrder32(v, m_byteOrder, host)));
        return;
    }
    case B_GetByte:
        result->SetInt(*at);
        return;
    case B_GetChar: {
        char one[2] = {static_cast<char>(*at), 0};
        result->SetString(one);
        return;
    }
    case B_GetDouble: {
        double v;
        std::memcpy(&v, at, 8);
        result->SetDouble(ConvertByteOrderDouble(v, m_byteOrder, host));
        return;
    }
    default: {
        float v;
        std::memcpy(&v, at, 4);
        result->SetDouble(ConvertByteOrderFloat(v, m_byteOrder, host));
        return;
    }
    }
}

void CIBinary::SetValue(int memberId)
{
    CInterpretor* in = m_interpretor;
    if (memberId == B_SetString && m_size == 0)
        in->RaiseError(14);
    RequireCount(in, 2);
    int32_t offset = NumberArg(in, 0);
    // An empty buffer fails this check too.
    if (!Fits(offset, ValueWidth(memberId), m_size))
        in->RaiseError(14);
    CValue* value = in->GetArg(1);
    uint8_t* at = m_data + offset;
    int32_t host = GetHostByteOrder();
    switch (memberId) {
    case B_SetWord:
    case B_SetLong:
    case B_SetByte: {
        if (!IsNumber(value))
            in->RaiseError(14);
        auto v = static_cast<uint32_t>(value->GetInt());
        if (memberId == B_SetByte) {
            *at = static_cast<uint8_t>(v);
        } else if (memberId == B_SetWord) {
            uint16_t word = ConvertByteOrder16(static_cast<uint16_t>(v), host, m_byteOrder);
            std::memcpy(at, &word, 2);
        } else {
            uint32_t word = ConvertByteOrder32(v, host, m_byteOrder);
            std::memcpy(at, &word, 4);
        }
        return;
    }
    case B_SetChar:
    case B_SetString: {
        if (value->GetType() != CValue::Text)
            in->RaiseError(14);
        const char* text = value->GetString();
        if (!*text)
            return;
        if (memberId == B_SetChar) {
            *at = static_cast<uint8_t>(*text);
            return;
        }
        int64_t n = static_cast<int64_t>(std::strlen(text)) + 1;
        if (n >= m_size - offset)
            n = m_size - offset;
        std::memcpy(at, text, static_cast<size_t>(n));
        at[n - 1] = 0;
        return;
    }
    default: {
        if (value->GetType() != CValue::Double)
            in->RaiseError(14);
        if (memberId == B_SetDouble) {
            double v = ConvertByteOrderDouble(value->GetDouble(), host, m_byteOrder);
            std::memcpy(at, &v, 8);
        } else {
            float v = ConvertByteOrderFloat(static_cast<float>(value->GetDouble()), host, m_byteOrder);
            std::memcpy(at, &v, 4);
        }
        return;
    }
    }
}

void CIBinary::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    switch (memberId) {
    case B_LoadData: result->SetInt(LoadData()); return;
    case B_SaveData: result->SetInt(SaveData()); return;
    case B_AllocateData:
        RequireCount(in, 1);
        result->SetInt(AllocateData(NumberArg(in, 0)) ? 1 : 0);
        return;
    case B_FreeData: FreeData(); return;
    case B_ReSizeData:
        RequireCount(in, 1);
        result->SetInt(ResizeData(NumberArg(in, 0)) ? 1 : 0);
        return;
    case B_GetDataSize: result->SetInt(m_size); return;
    case B_GetWord:
    case B_GetLong:
    case B_GetByte:
    case B_GetChar:
    case B_GetDouble:
    case B_GetFloat:
    case B_GetString: GetValue(memberId); return;
    case B_SetWord:
    case B_SetLong:
    case B_SetByte:
    case B_SetChar:
    case B_SetDouble:
    case B_SetFloat:
    case B_SetString: SetValue(memberId); return;
    case B_SetByteOrdering: {
        int32_t order = in->IsArgDefault(0) ? GetHostByteOrder() : in->GetArgInt(0);
        if (order < kBigEndian || order > kPdpEndian)
            in->RaiseError(14);
        m_byteOrder = order;
        return;
    }
    case B_GetByteOrdering: result->SetInt(m_byteOrder); return;
    case B_MoveData: result->SetInt(MoveData()); return;
    case B_CopyData: result->SetInt(CopyData()); return;
    case B_GetByteSize:
    case B_GetCharSize: result->SetInt(1); return;
    case B_GetWordSize: result->SetInt(2); return;
    case B_GetLongSize:
    case B_GetFloatSize: result->SetInt(4); return;
    case B_GetDoubleSize: result->SetInt(8); return;
    case B_GetStringSize:
        result->SetInt(in->IsArgDefault(0) ? 1 : static_cast<int32_t>(std::strlen(in->GetArgString(0))) + 1);
        return;
    case B_IsEqual: {
        CIBinary* other = BinaryArg(in, 0);
        bool equal = other->m_size == m_size &&
                     (m_size == 0 || std::memcmp(other->m_data, m_data, static_cast<size_t>(m_size)) == 0);
        result->SetInt(equal ? 1 : 0);
        return;
    }
    case B_Find: result->SetInt(Find()); return;
    case B_LITTLE_ENDIAN: result->SetInt(kLittleEndian); return;
    case B_BIG_ENDIAN: result->SetInt(kBigEndian); return;
    case B_PDP_ENDIAN: result->SetInt(kPdpEndian); return;
    default: CIBaseClassImpl::Execute(memberId);
    }
}
