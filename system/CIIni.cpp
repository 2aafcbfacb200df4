// The script class Ini.
#include "system/CIIni.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "core/Value.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Member ids, in the order of the member table.
enum IniMember : uint32_t {
    I_OpenFile = 1, I_CloseFile, I_SetValue, I_GetStrValue, I_GetIntValue, I_DeleteItem,
};

const MemberRecord IniMembers[] = {
    {CLASS_Ini, "Ini", 0, 0},
    {I_OpenFile, "OpenFile", 0, 0},
    {I_CloseFile, "CloseFile", 0, 0},
    {I_SetValue, "SetValue", 0, 0},
    {I_GetStrValue, "GetStrValue", 0, 0},
    {I_GetIntValue, "GetIntValue", 0, 0},
    {I_DeleteItem, "DeleteItem", 0, 0},
    {0, nullptr, 0, 0},
};
// Six members plus the class row and the closing null row make 8 rows, so an id added without its
// row, or the reverse, stops the build.
static_assert(sizeof(IniMembers) / sizeof(IniMembers[0]) == I_DeleteItem + 2);

constexpr uint32_t ValueBufferSize = 4096;
constexpr uint32_t NumberBufferSize = 30;

bool IsGiven(CInterpretor* in, int i)
{
    // The count is tested first, so an index past the passed arguments never reaches IsArgDefault.
    return i < in->GetArgCount() && !in->IsArgDefault(i);
}

// A text argument that is neither left out nor empty, else null.
const char* PresentText(CInterpretor* in, int i)
{
    if (!IsGiven(in, i))
        return nullptr;
    const char* text = in->GetArgString(i);
    return *text ? text : nullptr;
}

} // namespace

#if !defined(_WIN32)
// Off Windows there are no profile files: reads answer the default, writes do nothing.
void ReadProfileValue(const char*, const char*, const char* defaultText, char* buffer,
                       uint32_t size, const char*)
{
    // strncpy writes no terminator when the default has size - 1 characters or more, so the last
    // byte is set by hand. The size must be at least 1.
    std::strncpy(buffer, defaultText, size - 1);
    buffer[size - 1] = '\0';
}

void WriteProfileValue(const char*, const char*, const char*, const char*) {}
#endif

CIIni::CIIni(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Ini), true)
{
}

void CIIni::Construct()
{
    // The arguments given at construction are read just as OpenFile reads its own, so argument 0
    // is the optional file name.
    OpenFile();
    OnConstructed();
}

void CIIni::OpenFile()
{
    // The old name goes first: a call with an omitted or empty name leaves the object without a
    // file, and later reads then answer their fallback while writes are skipped.
    m_file.reset();
    const char* name = PresentText(m_interpretor, 0);
    if (!name)
        return;
    size_t length = std::strlen(name) + 1;
    // A failed allocation gives null instead of throwing, which is the same state as having no
    // file set.
    m_file.reset(new (std::nothrow) char[length]);
    if (m_file)
        std::memcpy(m_file.get(), name, length);
}

void CIIni::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    // Both are fetched before the member is known. For OpenFile argument 0 is really the file
    // name, and section goes unused.
    const char* section = PresentText(in, 0);
    const char* key = PresentText(in, 1);
    switch (memberId) {
    case I_OpenFile: OpenFile(); return;
    case I_CloseFile: m_file.reset(); return;
    case I_SetValue:
        // The value is checked with IsGiven, not PresentText, so an empty text is still stored. An
        // omitted one writes nothing, because a null value would delete the key.
        if (m_file && section && key && IsGiven(in, 2))
            WriteProfileValue(section, key, in->GetArgString(2), m_file.get());
        return;
    case I_GetStrValue: {
        const char* fallback = IsGiven(in, 2) ? in->GetArgString(2) : "";
        std::unique_ptr<char[]> value;
        if (m_file && section && key)
            value.reset(new (std::nothrow) char[ValueBufferSize]);
        // A missing file, section or key and a failed allocation all end here with the fallback as
        // the answer.
        if (!value) {
            result->SetString(fallback);
            return;
        }
        ReadProfileValue(section, key, fallback, value.get(), ValueBufferSize, m_file.get());
        value[ValueBufferSize - 1] = '\0';
        result->SetString(value.get());
        return;
    }
    case I_GetIntValue: {
        const char* fallback = IsGiven(in, 2) ? in->GetArgString(2) : "0";
        if (!(m_file && section && key)) {
            result->SetInt(int32_t(std::atol(fallback)));
            return;
        }
        // The buffer leaves 29 characters for the number and one byte for the terminator. The
        // fallback passes through atol too, so "12abc" gives 12 and a text without leading digits
        // gives 0.
        char value[NumberBufferSize];
        ReadProfileValue(section, key, fallback, value, NumberBufferSize, m_file.get());
        value[NumberBufferSize - 1] = '\0';
        result->SetInt(int32_t(std::atol(value)));
        return;
    }
    case I_DeleteItem:
        // Only the section is required. A key left out or empty arrives as null, and then the
        // whole section is deleted.
        if (m_file && section)
            WriteProfileValue(section, key, nullptr, m_file.get());
        return;
    default: CIBaseClassImpl::Execute(memberId);
    }
}

void RegisterIniClass()
{
    RegisterClassTable(IniMembers);
    RegisterClassMakerOf<CIIni>(CLASS_Ini);
}
