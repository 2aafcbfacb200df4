// Script value: ownership, conversions, type matching and operators.
#include "core/Value.h"

#include "core/CIBaseClassImpl.h"
#include "core/CIError.h"
#include "core/Interpretor.h"
#include "core/Memory.h"
#include "core/ScriptArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Script error codes raised by values.
constexpr int32_t ErrorTextNotNumber = 12;
// Also raised when a text would exceed MaxTextLength and when no scratch text is to be had.
constexpr int32_t ErrorNoMemory = 15;
constexpr int32_t ErrorNotNumberOrText = 18; // object or function reference; or not an object
constexpr int32_t ErrorNullObject = 32;
constexpr int32_t ErrorNotFunction = 40;
constexpr int32_t ErrorUnset = 41;
constexpr int32_t ErrorArray = 44; // in-place conversion of an array; bad array handle
constexpr int32_t ErrorDivisionByZero = 111;
constexpr int32_t ErrorArrayOperand = 130;

// Sizes of the texts numbers are read or converted into.
constexpr size_t IntScratchSize = 32;
constexpr size_t DoubleScratchSize = 48;
// The owned sizes are no smaller than the scratch sizes, so the assertion below covers both.
constexpr size_t IntOwnedSize = 32;
constexpr size_t DoubleOwnedSize = 64;
static_assert(IntScratchSize >= IntTextSize && DoubleScratchSize >= DoubleTextSize);

bool IsReference(uint32_t type)
{
    // Both types can be matched for equality only, where they turn into a number; Match relies on
    // this test.
    return type == CValue::Object || type == CValue::Function;
}

bool IsMarker(uint32_t type)
{
    // An ordered test: whatever is numbered from Unset upwards counts as a marker, so the place of
    // a type in the enum decides which error GetObject raises.
    return type >= CValue::Unset;
}

// An owned text is a counted block: this header, then the characters and a 0. A value holds
// the address of the characters, so readers see a plain text; copies of the value share the
// block, and whatever writes into a block that others share first makes a copy of its own.
struct TextHeader {
    // Number of values that hold the block; ReleaseSlow frees it when the last one lets go, and
    // Concatenate writes in place only while it is 1.
    uint32_t refs;
    uint32_t length; // UnknownLength until a text filled in place is first measured
    uint32_t room;   // characters the block holds besides the 0
};
// Cannot clash with a measured length, since MaxTextLength lies below it.
constexpr uint32_t UnknownLength = UINT32_MAX;
// Keeps header, characters and the closing 0 countable in 32 bits: with the 12-byte header the
// limit is 4294967282, and 12 + 4294967282 + 1 is 4294967295.
constexpr size_t MaxTextLength = UINT32_MAX - 1 - sizeof(TextHeader);

TextHeader* HeaderOf(const char* text)
{
    // Valid for owned texts only: a borrowed text has no header in front of it, so callers check
    // FlagBorrowed and null first.
    return reinterpret_cast<TextHeader*>(const_cast<char*>(text) - sizeof(TextHeader));
}

// A new block, counted once, with room for room characters and length set; its characters are
// the caller's to write. Null when memory runs out.
char* NewText(size_t length, size_t room)
{
    if (room > MaxTextLength)
        return nullptr;
    TextHeader* header = nullptr;
    if (!AllocMem(sizeof(TextHeader) + room + 1, &header))
        return nullptr;
    header->refs = 1;
    header->length = static_cast<uint32_t>(length);
    header->room = static_cast<uint32_t>(room);
    return reinterpret_cast<char*>(header + 1);
}

// The array of a handle, null when the handle is not valid in the interpreter's pool.
ScriptArray* ArrayOf(CInterpretor* interpretor, uint32_t handle)
{
    return interpretor ? static_cast<ScriptArray*>(interpretor->GetArrayPool().GetData(handle)) : nullptr;
}

} // namespace

uint32_t ObjectIdentity(const CIBaseClassImpl* object)
{
    // Heap objects are at least 16 bytes apart: the address in 16-byte units, folded to 32
    // bits with its high part, is distinct for live objects in any heap span below 64 GB.
    uint64_t address = reinterpret_cast<uintptr_t>(object);
    // For example, address 0x1234567890 gives 0x23456789 from its low part and 1 from its high
    // part, together 0x23456788.
    uint32_t identity = static_cast<uint32_t>(address >> 4) ^ static_cast<uint32_t>(address >> 36);
    // Zero is kept out so that an object converted to a number never equals 0.
    return identity != 0 ? identity : 1;
}

// Picks the result when an operand is not a number: the bits of that operand, the left one if both
// are, with the quiet bit set. With two ordinary operands the computed answer passes through
// unchanged.
double ScriptDouble::SettleNotANumber(double answer, double left, double right)
{
    constexpr uint64_t QuietBit = 0x0008000000000000ull;
    uint64_t bits;
    // Only a NaN differs from itself. The bits are moved with memcpy so that its payload survives
    // as it is.
    if (left != left)
        std::memcpy(&bits, &left, sizeof bits);
    else if (right != right)
        std::memcpy(&bits, &right, sizeof bits);
    else
        return answer;
    bits |= QuietBit;
    std::memcpy(&answer, &bits, sizeof answer);
    return answer;
}

CValue::CValue(CInterpretor* interpretor, const CValue* source) : m_interpretor(interpretor)
{
    // Assign releases the old content before it stores the new, so the payload has to be defined
    // by then.
    m_payload.bits = 0;
    if (source)
        Assign(*source);
}

CValue::CValue(CIBaseClassImpl* object) : m_interpretor(object ? object->GetInterpretor() : nullptr)
{
    m_payload.bits = 0;
    SetObject(object);
}

CValue::CValue(CInterpretor* interpretor, const char* text, bool borrow) : m_interpretor(interpretor)
{
    m_payload.bits = 0;
    SetString(text, borrow);
}

// Does not come back to the caller: without an interpreter it ends in the throw. The switches in
// this file depend on that, as their raising cases have neither break nor return.
void CValue::Raise(int32_t code) const
{
    if (m_interpretor)
        m_interpretor->RaiseError(code);
    throw new CIError(code, INT32_MIN, nullptr, CIError::NoPosition, CIError::NoPosition);
}

// The error of an operand that is neither integer nor double.
void CValue::RaiseForType() const
{
    switch (m_type) {
    case Text:
        Raise(ErrorTextNotNumber);
    case Object:
    case Function:
        Raise(ErrorNotNumberOrText);
    case Array:
        Raise(ErrorArrayOperand);
    default:
        Raise(ErrorUnset);
    }
}

// Gives back what the value holds, by type, and leaves it as the integer 0, so releasing it again
// does nothing.
void CValue::ReleaseSlow()
{
    switch (m_type) {
    case Text:
        if (m_payload.s) {
            TextHeader* header = HeaderOf(m_payload.s);
            if (--header->refs == 0)
                FreeMem(&header);
        }
        break;
    case Object:
        // The back-reference goes first, because the object may not outlive the dropped reference.
        m_payload.o->RemoveReferringValue(this);
        m_payload.o->DropReference();
        break;
    case Array:
        if (ScriptArray* array = ArrayOf(m_interpretor, m_payload.u))
            ScriptArray::Release(array);
        break;
    default:
        break;
    }
    m_type = Int;
    m_flags = 0;
    m_payload.bits = 0;
}

void CValue::ClearSlow()
{
    // During shutdown the counts of objects and arrays are no longer maintained; an object merely
    // forgets this value, so that it keeps no pointer to it. Texts do not depend on the
    // interpreter and are still released normally.
    if (m_interpretor && m_interpretor->IsShuttingDown() && m_type != Text) {
        if (m_type == Object)
            m_payload.o->RemoveReferringValue(this);
        m_type = Int;
        m_payload.bits = 0;
        return;
    }
    ReleaseSlow();
}

uint32_t CValue::TextLength() const
{
    if (m_payload.s == nullptr)
        return 0;
    // A borrowed text belongs to someone else and has no place to store a length, so it is
    // measured on each call.
    if (m_flags & FlagBorrowed)
        return static_cast<uint32_t>(std::strlen(m_payload.s));
    TextHeader* header = HeaderOf(m_payload.s);
    // Measured once and then kept, so a buffer from SetStringBuffer must be filled before anything
    // asks for its length.
    if (header->length == UnknownLength)
        header->length = static_cast<uint32_t>(std::strlen(m_payload.s));
    return header->length;
}

// The room is exactly the length, so the first append to such a copy moves it to a larger block.
// The characters are copied without relying on a 0 in the source.
char* CValue::CopyText(const char* text, size_t length) const
{
    char* copy = NewText(length, length);
    if (copy == nullptr)
        Raise(ErrorNoMemory);
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// Takes over the one count that NewText gave the block. The old text may be freed here, so callers
// must have finished reading it; null leaves a Text value without text.
void CValue::StoreOwnedText(char* text)
{
    Release();
    m_type = Text;
    m_flags = 0;
    m_payload.bits = 0;
    m_payload.s = text;
}

// Copies share owned texts and arrays by count, while a borrowed text is duplicated, since its
// owner may not outlive the copy. Unset sources and failed allocations raise before the release
// below, so the target then still has its old content.
void CValue::Assign(const CValue& source)
{
    if (&source == this)
        return;
    // Everything is taken from the source before the old content goes: releasing it may free
    // the source (an element of an array that this value held last).
    CInterpretor* interpretor = source.m_interpretor ? source.m_interpretor : m_interpretor;
    uint32_t type = source.m_type;
    Payload payload = source.m_payload;
    switch (type) {
    case Int:
    case Double:
    case Function:
    case Omitted:
        break;
    case Text:
        if (payload.s == nullptr)
            break;
        if (source.m_flags & FlagBorrowed)
            payload.s = CopyText(payload.s, std::strlen(payload.s));
        else
            ++HeaderOf(payload.s)->refs;
        break;
    case Object:
        payload.o->AddReferringValue(this);
        payload.o->AddReference();
        break;
    case Array:
        if (ScriptArray* array = ArrayOf(interpretor, payload.u))
            array->AddRef();
        break;
    default:
        source.Raise(ErrorUnset);
    }
    // The new count was taken above, so a text block held by both sides goes, for example, from 2
    // to 3 and back to 2 and never touches zero.
    Release();
    // The interpreter comes along with the content because an array handle has a meaning only in
    // the pool of its own interpreter.
    m_interpretor = interpretor;
    m_type = type;
    m_flags = 0;
    m_payload = payload;
}

void CValue::SetString(const char* text, bool borrow)
{
    if (borrow || text == nullptr) {
        // With borrow the caller keeps the text alive as long as the value uses it. It must not be
        // this value's own owned text, which may be freed here.
        Release();
        m_type = Text;
        m_flags = text ? FlagBorrowed : 0;
        m_payload.bits = 0;
        m_payload.s = const_cast<char*>(text);
        return;
    }
    // The copy is complete before the old content is released, so text may point into this value's
    // own text.
    StoreOwnedText(CopyText(text, std::strlen(text)));
}

// size includes the closing 0: with 10 the caller may write 9 characters and must end them with a
// 0. A size below 1 stores a Text value without a block and returns null.
char* CValue::SetStringBuffer(int32_t size)
{
    char* block = nullptr;
    if (size >= 1) {
        // Its length is measured when first asked for, after the caller has filled it.
        block = NewText(UnknownLength, static_cast<size_t>(size) - 1);
        if (block == nullptr)
            Raise(ErrorNoMemory);
        block[0] = 0;
    }
    StoreOwnedText(block);
    return block;
}

// With release false the old content is overwritten without giving it back, which suits only a
// value that holds nothing counted.
void CValue::SetObject(CIBaseClassImpl* object, bool release)
{
    if (release)
        Release();
    m_flags = 0;
    m_payload.bits = 0;
    // A null object is stored as the integer 0, so other methods can use the pointer of an Object
    // value without a check.
    if (object == nullptr) {
        m_type = Int;
        return;
    }
    object->AddReferringValue(this);
    object->AddReference();
    m_type = Object;
    m_payload.o = object;
}

// Reads without changing the value and is more lenient than ConvertToInt for arrays, which read as
// 0 here but raise there. References go the other way: they raise here and become numbers there.
int32_t CValue::GetIntSlow() const
{
    switch (m_type) {
    case Int:
        return m_payload.i;
    case Double:
        return DoubleToInt(m_payload.d);
    case Text:
        return TextToInt(m_payload.s);
    case Object:
    case Function:
        Raise(ErrorNotNumberOrText);
    case Array:
        return 0;
    case Omitted:
        return OmittedMarker;
    default:
        Raise(ErrorUnset);
    }
}

double CValue::GetDoubleSlow() const
{
    switch (m_type) {
    case Int:
        return m_payload.i;
    case Double:
        return m_payload.d;
    case Text:
        return TextToDouble(m_payload.s);
    case Object:
        Raise(ErrorNotNumberOrText);
    // A function reads as 0.0 here, although GetIntSlow and GetFloat raise for it.
    case Function:
    case Array:
        return 0.0;
    case Omitted:
        return OmittedDouble;
    default:
        Raise(ErrorUnset);
    }
}

float CValue::GetFloat() const
{
    switch (m_type) {
    case Int:
        return static_cast<float>(m_payload.i);
    case Double:
        return static_cast<float>(m_payload.d);
    case Text:
        return static_cast<float>(TextToDouble(m_payload.s));
    case Object:
    case Function:
        Raise(ErrorNotNumberOrText);
    case Array:
        return 0.0f;
    case Omitted:
        return OmittedFloat;
    default:
        Raise(ErrorUnset);
    }
}

// The value stays a number: its text is written to scratch memory of the interpreter, so a caller
// that wants to keep it must copy it. Without an interpreter there is no scratch memory, and a
// number raises ErrorNoMemory.
const char* CValue::GetStringSlow() const
{
    switch (m_type) {
    case Int:
    case Double: {
        bool isInt = m_type == Int;
        char* text = m_interpretor ? m_interpretor->AllocScratchText(isInt ? IntScratchSize : DoubleScratchSize)
                                   : nullptr;
        // Every scratch slot is taken only when one statement reads hundreds of numbers.
        if (text == nullptr)
            Raise(ErrorNoMemory);
        if (isInt)
            IntToText(m_payload.i, text);
        else
            DoubleToText(m_payload.d, text);
        return text;
    }
    case Text:
        return TextOrEmpty();
    case Object:
    case Function:
        Raise(ErrorNotNumberOrText);
    case Array:
        return "";
    case Omitted:
        return m_interpretor ? m_interpretor->DefaultString() : "Default string";
    default:
        Raise(ErrorUnset);
    }
}

CIBaseClassImpl* CValue::GetObject() const
{
    if (m_type == Object)
        return m_payload.o;
    Raise(IsMarker(m_type) ? ErrorUnset : ErrorNotNumberOrText);
}

CIBaseClassImpl* CValue::GetObjectNonNull() const
{
    CIBaseClassImpl* object = GetObject();
    if (object == nullptr)
        Raise(ErrorNullObject);
    return object;
}

// Raises in every case, so a function reference has to be handled before the call. Types from
// Unset to ElementRef report a missing value, the rest a value that is not a function.
uint32_t CValue::GetFunctionSlow() const
{
    Raise(m_type >= Unset && m_type <= ElementRef ? ErrorUnset : ErrorNotFunction);
}

bool CValue::IsObjectOfClass(int classId) const
{
    return m_type == Object && m_payload.o->GetClassId() == classId;
}

int CValue::GetObjectClassId() const
{
    return m_type == Object ? m_payload.o->GetClassId() : -1;
}

void CValue::RaiseUnsetReference() const { Raise(ErrorUnset); }

uint32_t CValue::GetElementReference() const
{
    if (m_type == ElementRef)
        return m_payload.u;
    Raise(ErrorUnset);
}

// Replaces each reference to the object by the integer 0, in this value or, if it is an array, in
// its elements and the arrays nested in them.
void CValue::DropObjectReference(CIBaseClassImpl* object)
{
    if (m_type == Object) {
        if (m_payload.o == object)
            SetInt(0);
        return;
    }
    if (m_type != Array || m_interpretor == nullptr)
        return;
    ScriptArray* array = ArrayOf(m_interpretor, m_payload.u);
    // An array that holds itself, directly or not, is walked once.
    if (array == nullptr || array->GetObjectElementCount() < 1 || array->m_walking)
        return;
    // Marks the array as being visited: if a contains b and b contains a, the walk from b back
    // into a returns at the test above instead of recursing without end.
    array->m_walking = true;
    for (uint32_t i = 0, n = array->GetElementCount(); i < n; ++i)
        if (CValue* element = array->GetAt(i))
            element->DropObjectReference(object);
    array->m_walking = false;
}

void CValue::ConvertToDouble()
{
    double d;
    switch (m_type) {
    case Int:
        d = m_payload.i;
        break;
    case Double:
        return;
    case Text:
        d = TextToDouble(m_payload.s);
        break;
    case Object:
        // The identity is unsigned and stays positive as a double, whereas ConvertToInt
        // reinterprets its bits: 0x80000001 becomes 2147483649 here and -2147483647 there.
        d = ObjectIdentity(m_payload.o);
        break;
    case Function:
        d = m_payload.u;
        break;
    case Array:
        Raise(ErrorArray);
    // Omitted ends here too: the getters answer with a marker for it, but it cannot be converted
    // in place.
    default:
        Raise(ErrorUnset);
    }
    SetDouble(d);
}

void CValue::ConvertToInt()
{
    int32_t i;
    switch (m_type) {
    case Int:
        return;
    case Double:
        i = DoubleToInt(m_payload.d);
        break;
    case Text:
        i = TextToInt(m_payload.s);
        break;
    case Object:
        i = static_cast<int32_t>(ObjectIdentity(m_payload.o));
        break;
    case Function:
        i = static_cast<int32_t>(m_payload.u);
        break;
    case Array:
        Raise(ErrorArray);
    default:
        Raise(ErrorUnset);
    }
    SetInt(i);
}

void CValue::ConvertToString()
{
    switch (m_type) {
    case Int:
    case Double: {
        bool isInt = m_type == Int;
        // The block is larger than the number needs, so short appends stay in place: the integer 5
        // takes one character of 31, which leaves room for 30 more.
        char* text = NewText(0, (isInt ? IntOwnedSize : DoubleOwnedSize) - 1);
        if (text == nullptr)
            Raise(ErrorNoMemory);
        HeaderOf(text)->length =
            static_cast<uint32_t>(isInt ? IntToText(m_payload.i, text) : DoubleToText(m_payload.d, text));
        // Written directly, without a release, because a number owns nothing.
        m_type = Text;
        m_flags = 0;
        m_payload.s = text;
        return;
    }
    case Text:
        return;
    case Object:
    case Function:
        Raise(ErrorNotNumberOrText);
    case Array:
        Raise(ErrorArray);
    default:
        Raise(ErrorUnset);
    }
}

// The matching rules, tested in this order: int with double, a text on either side, an object
// or function on either side, an array on either side, anything else.
void CValue::Match(CValue& r, int matching)
{
    // Both operands are converted in place, so r may have another type and content afterwards. On
    // return the two types are equal; otherwise an error was raised.
    uint32_t lt = m_type, rt = r.m_type;
    // Equal types pass unexamined, even two texts under MatchingNumeric or two unset values, so
    // each operator still has to reject the types it cannot handle.
    if (lt == rt)
        return;
    // Relies on Int and Double being the lowest types. For 7 and 2.5, MatchingInteger gives 7 and
    // 2, the other modes 7.0 and 2.5.
    if (lt <= Double && rt <= Double) {
        if (matching == MatchingInteger)
            (lt == Double ? *this : r).ConvertToInt();
        else
            (lt == Int ? *this : r).ConvertToDouble();
        return;
    }
    if (lt == Text || rt == Text) {
        // Where texts are allowed the other side becomes text, so 1 and "a" are matched as "1" and
        // "a"; objects, functions, arrays and markers raise in that conversion.
        if (matching == MatchingNumeric || matching == MatchingInteger)
            Raise(ErrorTextNotNumber);
        (lt == Text ? r : *this).ConvertToString();
        return;
    }
    bool lRef = IsReference(lt), rRef = IsReference(rt);
    if (lRef || rRef) {
        if (matching != MatchingEquality)
            Raise(ErrorNotNumberOrText);
        // Here one side is an object and the other a function, as equal types have already
        // returned; both are compared as integers.
        if (lRef && rRef) {
            ConvertToInt();
            r.ConvertToInt();
            return;
        }
        CValue& reference = lRef ? *this : r;
        // Selects by the operand that is not the reference, and gives the reference that operand's
        // numeric type.
        switch (lRef ? rt : lt) {
        case Int:
            reference.ConvertToInt();
            return;
        case Double:
            reference.ConvertToDouble();
            return;
        case Array:
            Raise(ErrorArrayOperand);
        default:
            Raise(ErrorUnset);
        }
    }
    if (lt == Array || rt == Array)
        Raise(ErrorArrayOperand);
    // What remains involves at least one marker, such as an unset value next to a number.
    Raise(ErrorUnset);
}

void CValue::MatchNumeric(CValue& r)
{
    Match(r, MatchingNumeric);
}

void CValue::MatchInteger(CValue& r)
{
    Match(r, MatchingInteger);
}

void CValue::MatchArithmetic(CValue& r)
{
    Match(r, MatchingArithmetic);
}

void CValue::MatchForEquality(CValue& r)
{
    Match(r, MatchingEquality);
}

void CValue::AddAssignSlow(CValue& r)
{
    Match(r, MatchingArithmetic);
    switch (m_type) {
    case Int:
        // Added as unsigned numbers, where overflow is defined: 2147483647 + 1 wraps to
        // -2147483648.
        m_payload.i = Wrap(static_cast<uint32_t>(m_payload.i) + static_cast<uint32_t>(r.m_payload.i));
        return;
    case Double:
        m_payload.d = ScriptDouble::Sum(m_payload.d, r.m_payload.d);
        return;
    case Text:
        Concatenate(r);
        return;
    default:
        RaiseForType();
    }
}

void CValue::SubAssignSlow(CValue& r)
{
    Match(r, MatchingArithmetic);
    switch (m_type) {
    case Int:
        m_payload.i = Wrap(static_cast<uint32_t>(m_payload.i) - static_cast<uint32_t>(r.m_payload.i));
        return;
    case Double:
        m_payload.d = ScriptDouble::Difference(m_payload.d, r.m_payload.d);
        return;
    case Text:
        // Subtracting texts removes the right one wherever it occurs: "banana" - "an" is "ba".
        RemoveOccurrences(r);
        return;
    default:
        RaiseForType();
    }
}

void CValue::MulAssignSlow(CValue& r)
{
    Match(r, MatchingNumeric);
    switch (m_type) {
    case Int:
        // The low 32 bits of a product are the same for signed and unsigned factors, so 65536 *
        // 65536 gives 0.
        m_payload.i = Wrap(static_cast<uint32_t>(m_payload.i) * static_cast<uint32_t>(r.m_payload.i));
        return;
    case Double:
        m_payload.d = ScriptDouble::Product(m_payload.d, r.m_payload.d);
        return;
    default:
        // Two texts arrive here, since Match lets equal types through; they raise
        // ErrorTextNotNumber.
        RaiseForType();
    }
}

void CValue::DivAssign(CValue& r)
{
    Match(r, MatchingNumeric);
    switch (m_type) {
    case Int:
        if (r.m_payload.i == 0)
            Raise(ErrorDivisionByZero);
        // The one quotient that does not fit wraps to itself.
        if (r.m_payload.i != -1)
            m_payload.i /= r.m_payload.i;
        else
            m_payload.i = Wrap(0u - static_cast<uint32_t>(m_payload.i));
        return;
    case Double:
        // Holds for -0.0 as well, so a script never gets an infinity from dividing by zero.
        if (r.m_payload.d == 0.0)
            Raise(ErrorDivisionByZero);
        m_payload.d = ScriptDouble::Quotient(m_payload.d, r.m_payload.d);
        return;
    default:
        RaiseForType();
    }
}

void CValue::ModAssign(CValue& r)
{
    Match(r, MatchingNumeric);
    switch (m_type) {
    case Int:
        if (r.m_payload.i == 0)
            Raise(ErrorDivisionByZero);
        // The divisor -1 is answered directly, because the smallest integer % -1 overflows in C++.
        // Otherwise the sign follows the left operand: -7 % 3 is -1.
        m_payload.i = r.m_payload.i == -1 ? 0 : m_payload.i % r.m_payload.i;
        return;
    case Double:
        if (r.m_payload.d == 0.0)
            Raise(ErrorDivisionByZero);
        // The sign again follows the left operand, and the fraction is kept: 5.5 and 2.0 give 1.5.
        m_payload.d = std::fmod(m_payload.d, r.m_payload.d);
        return;
    default:
        RaiseForType();
    }
}

// The integer operands of a bitwise operator: matched, and doubles truncated.
void CValue::IntegerOperands(CValue& r, int32_t& a, int32_t& b)
{
    Match(r, MatchingInteger);
    // Two doubles leave Match as doubles, which is why they are converted separately below.
    if (m_type == Int) {
        a = m_payload.i;
        b = r.m_payload.i;
        return;
    }
    if (m_type != Double)
        RaiseForType();
    a = DoubleToInt(m_payload.d);
    b = DoubleToInt(r.m_payload.d);
    // The value becomes an integer 0 that the calling operator overwrites with its result; r stays
    // a double.
    m_type = Int;
    m_payload.bits = 0;
}

void CValue::ShlAssign(CValue& r)
{
    int32_t a, b;
    IntegerOperands(r, a, b);
    // Only the low five bits of the count matter, so 1 << 33 is 2 and a count of -1 shifts by 31.
    // The unsigned operand lets bits drop out at the top.
    m_payload.i = Wrap(static_cast<uint32_t>(a) << (b & 31));
}

void CValue::ShrAssign(CValue& r)
{
    int32_t a, b;
    IntegerOperands(r, a, b);
    // The signed operand keeps its sign: -8 >> 1 is -4.
    m_payload.i = a >> (b & 31);
}

void CValue::AndAssign(CValue& r)
{
    int32_t a, b;
    IntegerOperands(r, a, b);
    m_payload.i = a & b;
}

void CValue::OrAssign(CValue& r)
{
    int32_t a, b;
    IntegerOperands(r, a, b);
    m_payload.i = a | b;
}

void CValue::XorAssign(CValue& r)
{
    int32_t a, b;
    IntegerOperands(r, a, b);
    m_payload.i = a ^ b;
}

// Compares after matching, so both operands may be converted. A number and a text are compared as
// texts: 1 equals "1" but not "01".
bool CValue::Equals(CValue& r)
{
    Match(r, MatchingEquality);
    switch (m_type) {
    case Int:
    case Function:
        return m_payload.u == r.m_payload.u;
    case Double:
        return m_payload.d == r.m_payload.d;
    case Text:
        return std::strcmp(TextOrEmpty(), r.TextOrEmpty()) == 0;
    case Object:
        return m_payload.o == r.m_payload.o;
    case Array:
        Raise(ErrorArrayOperand);
    default:
        Raise(ErrorUnset);
    }
}

// Numbers are ordered by value, but a number next to a text is ordered as text: 10 is less than
// "9", because '1' comes before '9'. An order other than the three tested means greater or equal.
bool CValue::Compare(CValue& r, int order)
{
    Match(r, MatchingArithmetic);
    switch (m_type) {
    case Int: {
        int32_t a = m_payload.i, b = r.m_payload.i;
        return order == OrderLess ? a < b : order == OrderGreater ? a > b : order == OrderLessEqual ? a <= b : a >= b;
    }
    case Double: {
        double a = m_payload.d, b = r.m_payload.d;
        // If either side is NaN, all four orders are false.
        return order == OrderLess ? a < b : order == OrderGreater ? a > b : order == OrderLessEqual ? a <= b : a >= b;
    }
    case Text: {
        // strcmp orders by unsigned bytes.
        int c = std::strcmp(TextOrEmpty(), r.TextOrEmpty());
        return order == OrderLess ? c < 0 : order == OrderGreater ? c > 0 : order == OrderLessEqual ? c <= 0 : c >= 0;
    }
    default:
        RaiseForType();
    }
}

void CValue::Negate()
{
    // Subtracting from an unsigned 0 keeps the smallest integer defined: it wraps to itself.
    if (m_type == Int)
        m_payload.i = Wrap(0u - static_cast<uint32_t>(m_payload.i));
    else if (m_type == Double)
        m_payload.d = -m_payload.d;
    else
        RaiseForType();
}

// The answer is an integer 0 or 1 even for a double, unlike LogicalNotKeepType, which leaves a
// double as 1.0 or 0.0.
void CValue::LogicalNot()
{
    if (m_type == Int)
        m_payload.i = m_payload.i == 0;
    else if (m_type == Double)
        SetInt(m_payload.d == 0.0);
    else
        RaiseForType();
}

void CValue::LogicalNotKeepType()
{
    if (m_type == Int)
        m_payload.i = m_payload.i == 0;
    else if (m_type == Double)
        m_payload.d = m_payload.d == 0.0 ? 1.0 : 0.0;
    else
        RaiseForType();
}

void CValue::Complement()
{
    // A double loses its fraction and becomes an integer: 2.9 turns into ~2, which is -3.
    if (m_type == Int)
        m_payload.i = ~m_payload.i;
    else if (m_type == Double)
        SetInt(~DoubleToInt(m_payload.d));
    else
        RaiseForType();
}

void CValue::IncrementSlow()
{
    // Takes doubles only. An integer must be handled before the call, as RaiseForType would report
    // it as unset.
    if (m_type != Double)
        RaiseForType();
    m_payload.d += 1.0;
}

void CValue::DecrementSlow()
{
    if (m_type != Double)
        RaiseForType();
    m_payload.d -= 1.0;
}

// An array is true even when empty, because its handle is never 0. A NaN is true as well, since it
// differs from 0.0.
bool CValue::IsTrue() const
{
    switch (m_type) {
    case Int:
    case Array:
    case Function:
        return m_payload.u != 0;
    case Double:
        return m_payload.d != 0.0;
    case Text:
        // The empty text is true; no text, or a text that starts with '0', is false.
        return m_payload.s != nullptr && m_payload.s[0] != '0';
    case Object:
        return m_payload.o != nullptr;
    default:
        Raise(ErrorUnset);
    }
}

// Both values must be Text. The right one may be this value itself or share its block.
void CValue::Concatenate(const CValue& r)
{
    const char* text = r.m_payload.s;
    if (text == nullptr)
        return;
    size_t added = r.TextLength();
    char* own = m_payload.s;
    size_t length = TextLength();
    // Appending 4 characters to 6 needs 10; a new block then gets room for 15, and five more
    // characters fit without another copy.
    size_t needed = length + added;
    if (needed > MaxTextLength)
        Raise(ErrorNoMemory);
    if (own && !(m_flags & FlagBorrowed)) {
        TextHeader* header = HeaderOf(own);
        // Another holder of the block would see its text change, so a shared block is never
        // written, even if it has room.
        if (header->refs == 1 && needed <= header->room) {
            // A right text inside this one ends at its 0, so it never overlaps what is written.
            std::memmove(own + length, text, added);
            own[needed] = 0;
            header->length = static_cast<uint32_t>(needed);
            return;
        }
    }
    // Room grows by half again, so that a text built by appending is copied a few times only.
    char* block = NewText(needed, std::min(needed + needed / 2, MaxTextLength));
    if (block == nullptr)
        Raise(ErrorNoMemory);
    // Both parts are copied before StoreOwnedText releases the old block, where the right text may
    // lie as well.
    std::memcpy(block, own ? own : "", length);
    std::memcpy(block + length, text, added);
    block[needed] = 0;
    StoreOwnedText(block);
}

// Works from left to right and does not search again across a seam: "aabb" without "ab" is "ab",
// although removing the middle has just formed a new match.
void CValue::RemoveOccurrences(const CValue& r)
{
    const char* text = r.m_payload.s;
    const char* source = m_payload.s;
    // An empty search text would match at every position without moving forward, so it removes
    // nothing.
    if (text == nullptr || source == nullptr || *text == 0)
        return;
    size_t removed = r.TextLength();
    // The result is never longer than the source, so this room always suffices. The length 0 is
    // provisional and is set once the result is known.
    char* block = NewText(0, TextLength());
    if (block == nullptr)
        Raise(ErrorNoMemory);
    char* out = block;
    const char* p = source;
    while (const char* hit = std::strstr(p, text)) {
        std::memcpy(out, p, static_cast<size_t>(hit - p));
        out += hit - p;
        p = hit + removed;
    }
    size_t rest = std::strlen(p);
    // The extra character is the closing 0 of the source, which ends the result.
    std::memcpy(out, p, rest + 1);
    HeaderOf(block)->length = static_cast<uint32_t>(out + rest - block);
    StoreOwnedText(block);
}

ScriptArray* CValue::GetValidArray() const
{
    ScriptArray* array = ArrayOf(m_interpretor, m_payload.u);
    if (array == nullptr)
        Raise(ErrorArray);
    return array;
}

ScriptArray* CValue::GetArray() const
{
    // Null means that the value is not an array; an Array value whose handle is no longer valid
    // raises instead.
    return m_type == Array ? GetValidArray() : nullptr;
}

// Drops the present content and stores the handle of a new, empty array, which lives in the
// interpreter's pool.
void CValue::MakeArray()
{
    Release();
    ScriptArray* array = new (std::nothrow) ScriptArray(m_interpretor);
    if (array == nullptr || m_interpretor == nullptr)
        Raise(ErrorNoMemory);
    uint32_t handle = m_interpretor->GetArrayPool().AddHead(array);
    // The pool reports failure with handle 0, so an array that was stored has a handle other than
    // 0.
    if (handle == 0) {
        delete array;
        Raise(ErrorNoMemory);
    }
    array->SetHandle(handle);
    // This is the value's own count on the array, given back by ReleaseSlow.
    array->AddRef();
    m_type = Array;
    m_flags = 0;
    m_payload.bits = 0;
    m_payload.u = handle;
}

CValue* CValue::GetArrayElement(const int32_t* indices, int count)
{
    // Access by index turns any other value into an empty array, and its old content is lost.
    // GetElementPosition answers 0 instead, and the setters below raise ErrorArray.
    if (m_type != Array)
        MakeArray();
    ScriptArray* array = GetValidArray();
    return array->GetAt(array->ElementPosition(indices, count));
}

uint32_t CValue::GetElementPosition(const int32_t* indices, int count)
{
    if (m_type != Array)
        return 0;
    return GetValidArray()->ElementPosition(indices, count);
}

void CValue::SetArrayString(int32_t index, const char* text)
{
    if (m_type != Array)
        Raise(ErrorArray);
    // The single index is passed as a list of one, as the array takes its indices as a pointer and
    // a count.
    GetValidArray()->SetElementText(&index, 1, text);
}

void CValue::SetArrayValue(int32_t index, const CValue& value)
{
    SetArrayElement(&index, 1, value);
}

void CValue::SetArrayElement(const int32_t* indices, int count, const CValue& value)
{
    if (m_type != Array)
        Raise(ErrorArray);
    GetValidArray()->SetElementValue(indices, count, &value);
}

void CValue::SetArrayElementAt(uint32_t position, const CValue& value)
{
    if (m_type != Array)
        Raise(ErrorArray);
    GetValidArray()->SetElementValueAt(position, &value);
}
