// The script value: every variable, temporary, argument slot and array element.
//
// A value is a tagged 8-byte payload: a 32-bit integer, a double, a text (a counted block that
// copies share, or borrowed when FlagBorrowed is set), a counted object reference, a function
// reference, a counted array handle, or one of the markers the evaluator makes (unset, name and
// element references, the omitted argument). Numbers never allocate; the common integer and
// double cases of the operators are inline, everything else goes out of line.
//
// Errors are raised through the owning interpreter (CInterpretor::RaiseError), which throws.
// Values are not copyable: objects keep the addresses of the values that refer to them.
#pragma once

#include "core/NumberText.h"

#include <cstddef>
#include <cstdint>

class CInterpretor;
class CIBaseClassImpl;
class ScriptArray;

// Double arithmetic whose not-a-number answers are the same wherever it is done: such an answer
// is the left operand when that is not a number, else the right one (made quiet, as the
// processor makes it), else the processor's own (infinity minus infinity and the like). The
// processor picks between two such operands by their places in its instruction, which a compiler
// chooses freely for a sum or a product; their signs and payloads show in the number's text.
namespace ScriptDouble {
double SettleNotANumber(double answer, double left, double right);
inline double Settle(double answer, double left, double right)
{
    return answer == answer ? answer : SettleNotANumber(answer, left, right);
}
inline double Sum(double a, double b) { return Settle(a + b, a, b); }
inline double Difference(double a, double b) { return Settle(a - b, a, b); }
inline double Product(double a, double b) { return Settle(a * b, a, b); }
inline double Quotient(double a, double b) { return Settle(a / b, a, b); }
}  // namespace ScriptDouble

class CValue {
public:
    enum Type : uint32_t {
        Int = 0,
        Double = 1,
        Text = 2,
        Object = 3,
        Function = 4,
        Array = 5,
        Unset = 6,          // payload 0: never set; otherwise a reference to a name to create
        MemberRef = 7,      // a member of a script-made object that does not exist yet
        ArrayRef = 8,       // an array that does not exist yet
        ArrayMemberRef = 9, // an array member of an object that does not exist yet
        ElementRef = 10,    // a missing element of an existing array: payload is its position
        Omitted = 11,       // an argument left out; payload 0x80000000
    };
    static constexpr uint32_t FlagBorrowed = 1;
    static constexpr int32_t OmittedMarker = INT32_MIN;
    // What an omitted argument reads as.
    static constexpr double OmittedDouble = -9999999999.0;
    static constexpr float OmittedFloat = -99999.0f;

    CValue() { m_payload.bits = 0; }
    explicit CValue(CInterpretor* interpretor) : m_interpretor(interpretor) { m_payload.bits = 0; }
    // Unset, then a copy of the source when one is given.
    CValue(CInterpretor* interpretor, const CValue* source);
    // An object value of the object's interpreter; a null object gives integer 0.
    explicit CValue(CIBaseClassImpl* object);
    // A text value: a copy, or the pointer itself when borrow is set.
    CValue(CInterpretor* interpretor, const char* text, bool borrow);
    CValue(CInterpretor* interpretor, int32_t value) : m_interpretor(interpretor), m_type(Int)
    {
        m_payload.bits = 0;
        m_payload.i = value;
    }
    ~CValue() { Clear(); }
    CValue(const CValue&) = delete;
    CValue& operator=(const CValue&) = delete;

    // Releases the content as a destruction does (while the interpreter shuts down, object and
    // array counts are left alone) and leaves the value unset.
    void Clear()
    {
        if (NeedsRelease())
            ClearSlow();
        m_type = Unset;
        m_flags = 0;
        m_payload.bits = 0;
    }
    void ReleaseToZero() { SetInt(0); }

    // A copy of the source (owned texts, objects and arrays counted, borrowed texts copied); the
    // link is not copied. Sources of types 6 to 10 are error 41.
    void Assign(const CValue& source);
    // Assign with integers and doubles copied inline (the interpreter stays as it is for them):
    // they are most of what scripts copy. The number is read before the old content goes, which
    // may hold the source.
    // This, the number setters and Release are inline wherever a value is set: callers as large
    // as the expression forms' runner would otherwise call their few instructions.
    [[gnu::always_inline]] void CopyFrom(const CValue& source)
    {
        if (source.m_type <= Double) {
            uint32_t type = source.m_type;
            uint64_t bits = source.m_payload.bits;
            Release();
            m_type = type;
            m_flags = 0;
            m_payload.bits = bits;
        } else {
            Assign(source);
        }
    }
    // CopyFrom into a value that holds nothing to release (never set, cleared or a number): a
    // number without the test of the old content.
    [[gnu::always_inline]] void CopyIntoEmpty(const CValue& source)
    {
        if (source.m_type <= Double) {
            m_type = source.m_type;
            m_flags = 0;
            m_payload.bits = source.m_payload.bits;
        } else {
            Assign(source);
        }
    }
    void AssignWithInterpreter(CInterpretor* interpretor, const CValue& source)
    {
        m_interpretor = interpretor;
        Assign(source);
    }

    // Setters: each releases the old content first; the link is left as it is.
    [[gnu::always_inline]] void SetInt(int32_t value)
    {
        Release();
        m_type = Int;
        m_flags = 0;
        SetIntBits(static_cast<uint32_t>(value));
    }
    [[gnu::always_inline]] void SetDouble(double value)
    {
        Release();
        m_type = Double;
        m_flags = 0;
        m_payload.d = value;
    }
    // A copy of the text, or the pointer itself when borrowed; null gives a value without text.
    void SetString(const char* text, bool borrow = false);
    // An owned block of size bytes whose first byte is 0, to be filled in place before the value
    // is used otherwise; below 1 the value has no text. Returns the block (null when none).
    char* SetStringBuffer(int32_t size);
    void SetDefault()
    {
        Release();
        m_type = Omitted;
        m_flags = 0;
        m_payload.bits = 0;
        m_payload.i = OmittedMarker;
    }
    // Counted and listed by the object; a null object gives integer 0. With release false the
    // old content is overwritten without being released (the caller knows it holds nothing).
    void SetObject(CIBaseClassImpl* object, bool release = true);
    void SetFunction(uint32_t function)
    {
        Release();
        m_type = Function;
        m_flags = 0;
        m_payload.bits = 0;
        m_payload.u = function;
    }
    // One of the reference types 6 to 10 with its word. A name is kept as its symbol id + 1, so
    // that symbol 0 (the first name of bucket 0) stays apart from a value never set.
    [[gnu::always_inline]] void SetReference(Type type, uint32_t word)
    {
        Release();
        m_type = type;
        m_flags = 0;
        m_payload.bits = 0;
        m_payload.u = type == ElementRef ? word : word + 1;
    }

    // Readers.
    int32_t GetInt() const { return m_type == Int ? m_payload.i : GetIntSlow(); }
    double GetDouble() const { return m_type == Double ? m_payload.d : GetDoubleSlow(); }
    float GetFloat() const;
    // Texts of numbers are scratch texts of the interpreter, valid until its next housekeeping
    // pass. Never null.
    const char* GetString() const { return m_type == Text ? TextOrEmpty() : GetStringSlow(); }
    const char* GetStringOrEmpty() const { return GetString(); }
    CIBaseClassImpl* GetObject() const;
    CIBaseClassImpl* GetObjectNonNull() const;
    // The object of an object value, null for any other value.
    CIBaseClassImpl* ObjectOrNull() const { return m_type == Object ? m_payload.o : nullptr; }
    uint32_t GetFunction() const { return m_type == Function ? m_payload.u : GetFunctionSlow(); }
    bool IsDefault() const { return m_type == Omitted; }
    bool IsObjectOfClass(int classId) const;
    int GetObjectClassId() const;
    uint32_t GetNameReference() const
    {
        if (m_type >= Unset && m_type <= ArrayMemberRef && m_payload.u != 0)
            return m_payload.u - 1;
        RaiseUnsetReference();
    }
    uint32_t GetElementReference() const;
    // An object value that refers to the object becomes integer 0; an array that holds objects
    // applies this to its elements.
    void DropObjectReference(CIBaseClassImpl* object);

    // In-place conversions; the old content is released.
    void ConvertToDouble();
    void ConvertToInt();
    void ConvertToString();

    // Type matching before a binary operation when the operand types differ.
    void MatchNumeric(CValue& r);
    void MatchInteger(CValue& r);
    void MatchArithmetic(CValue& r);
    void MatchForEquality(CValue& r);

    // Whether both hold the same counted text: one is a copy of the other.
    bool SharesTextWith(const CValue& other) const
    {
        return m_type == Text && other.m_type == Text && m_payload.s && m_payload.s == other.m_payload.s &&
               !((m_flags | other.m_flags) & FlagBorrowed);
    }

    // Operators: in place on this value (the left operand), r the right operand, which the
    // matching may convert too.
    void AddAssign(CValue& r)
    {
        if (BothInt(r))
            SetIntBits(static_cast<uint32_t>(m_payload.i) + static_cast<uint32_t>(r.m_payload.i));
        else if (BothDouble(r))
            m_payload.d = ScriptDouble::Sum(m_payload.d, r.m_payload.d);
        else
            AddAssignSlow(r);
    }
    void SubAssign(CValue& r)
    {
        if (BothInt(r))
            SetIntBits(static_cast<uint32_t>(m_payload.i) - static_cast<uint32_t>(r.m_payload.i));
        else if (BothDouble(r))
            m_payload.d = ScriptDouble::Difference(m_payload.d, r.m_payload.d);
        else
            SubAssignSlow(r);
    }
    void MulAssign(CValue& r)
    {
        if (BothInt(r))
            SetIntBits(static_cast<uint32_t>(m_payload.i) * static_cast<uint32_t>(r.m_payload.i));
        else if (BothDouble(r))
            m_payload.d = ScriptDouble::Product(m_payload.d, r.m_payload.d);
        else
            MulAssignSlow(r);
    }
    void DivAssign(CValue& r);
    void ModAssign(CValue& r);
    void ShlAssign(CValue& r);
    void ShrAssign(CValue& r);
    void AndAssign(CValue& r);
    void OrAssign(CValue& r);
    void XorAssign(CValue& r);

    // Comparisons leave integer 1 or 0.
    void Equal(CValue& r) { SetInt(Equals(r)); }
    void NotEqual(CValue& r) { SetInt(!Equals(r)); }
    void Less(CValue& r) { SetInt(Compare(r, OrderLess)); }
    void Greater(CValue& r) { SetInt(Compare(r, OrderGreater)); }
    void LessEqual(CValue& r) { SetInt(Compare(r, OrderLessEqual)); }
    void GreaterEqual(CValue& r) { SetInt(Compare(r, OrderGreaterEqual)); }
    // As Equal, but answers and leaves this value as matched.
    bool CaseEquals(CValue& r) { return Equals(r); }

    // Unary operations.
    void Negate();
    void LogicalNot();
    void LogicalNotKeepType();
    void Complement();
    void Increment()
    {
        if (m_type == Int)
            SetIntBits(static_cast<uint32_t>(m_payload.i) + 1u);
        else
            IncrementSlow();
    }
    void Decrement()
    {
        if (m_type == Int)
            SetIntBits(static_cast<uint32_t>(m_payload.i) - 1u);
        else
            DecrementSlow();
    }

    // && and ||: the truth of this value first; the right operand is looked at only when it
    // decides. Integer 1 or 0.
    void LogicalAnd(const CValue& r) { SetInt(IsTrue() && r.IsTrue()); }
    void LogicalOr(const CValue& r) { SetInt(IsTrue() || r.IsTrue()); }
    bool IsTrue() const;

    // Arrays (see ScriptArray.h).
    void MakeArray();
    // The element at the indices, null when never set; a value that is no array first becomes
    // a new empty one. The array is shaped or grown as the indices ask.
    CValue* GetArrayElement(const int32_t* indices, int count);
    // The storage position of the indices, resolved the same way; 0 when the value is no array.
    uint32_t GetElementPosition(const int32_t* indices, int count);
    void SetArrayString(int32_t index, const char* text);
    void SetArrayValue(int32_t index, const CValue& value);
    void SetArrayElement(const int32_t* indices, int count, const CValue& value);
    void SetArrayElementAt(uint32_t position, const CValue& value);
    // The array of an array value, null for other values (error 44 when the handle is stale).
    ScriptArray* GetArray() const;

    // Plain access for the evaluator and the built-in classes.
    Type GetType() const { return static_cast<Type>(m_type); }
    uint32_t GetFlags() const { return m_flags; }
    CInterpretor* GetInterpretor() const { return m_interpretor; }
    void SetInterpretor(CInterpretor* interpretor) { m_interpretor = interpretor; }
    CValue* GetLink() const { return m_link; }
    void SetLink(CValue* link) { m_link = link; }
    // The text pointer of a text value (null when it has none).
    const char* GetTextPointer() const { return m_payload.s; }
    uint32_t GetArrayHandle() const { return m_payload.u; }

    // Called by a dying object's destructor for every value still listed: the value becomes
    // integer 0 without telling the object.
    void ForgetObject()
    {
        m_type = Int;
        m_flags = 0;
        m_payload.bits = 0;
    }

private:
    union Payload {
        int32_t i;
        uint32_t u; // function word, array handle, reference word
        double d;
        char* s;
        CIBaseClassImpl* o;
        uint64_t bits;
    };

    static int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }
    // An integer's new value written as the whole payload (its upper half 0, as SetInt leaves
    // it), so that a copy reading the payload next takes it straight from the store.
    void SetIntBits(uint32_t v) { m_payload.bits = v; }
    bool BothInt(const CValue& r) const { return (m_type | r.m_type) == Int; }
    bool BothDouble(const CValue& r) const { return m_type == Double && r.m_type == Double; }
    // Owned texts, objects and arrays hold something to release; numbers, the usual case, are
    // told apart by the first compare, the other types by a mask.
    bool NeedsRelease() const
    {
        constexpr uint32_t holding = (1u << Text) | (1u << Object) | (1u << Array);
        return m_type > Double && ((holding >> m_type) & 1u) &&
               !(m_type == Text && (m_flags & FlagBorrowed));
    }
    [[gnu::always_inline]] void Release()
    {
        if (NeedsRelease())
            ReleaseSlow();
    }
    const char* TextOrEmpty() const { return m_payload.s ? m_payload.s : ""; }

    void ReleaseSlow();
    void ClearSlow();
    void StoreOwnedText(char* text);
    // The length of a text value's text (0 when it has none).
    uint32_t TextLength() const;
    // A new owned block holding a copy of the text (error 15 when memory runs out).
    char* CopyText(const char* text, size_t length) const;
    [[noreturn]] void Raise(int32_t code) const;
    [[noreturn]] void RaiseForType() const;
    [[noreturn]] void RaiseUnsetReference() const;
    [[noreturn]] uint32_t GetFunctionSlow() const;
    int32_t GetIntSlow() const;
    double GetDoubleSlow() const;
    const char* GetStringSlow() const;
    ScriptArray* GetValidArray() const;
    void AddAssignSlow(CValue& r);
    void SubAssignSlow(CValue& r);
    void MulAssignSlow(CValue& r);
    void IncrementSlow();
    void DecrementSlow();
    enum { MatchingNumeric, MatchingInteger, MatchingArithmetic, MatchingEquality };
    enum { OrderLess, OrderGreater, OrderLessEqual, OrderGreaterEqual };
    void Match(CValue& r, int matching);
    void IntegerOperands(CValue& r, int32_t& a, int32_t& b);
    bool Equals(CValue& r);
    bool Compare(CValue& r, int order);
    void Concatenate(const CValue& r);
    void RemoveOccurrences(const CValue& r);

    CInterpretor* m_interpretor = nullptr;
    CValue* m_link = nullptr; // the variable this value was read from; not owned
    uint32_t m_type = Unset;
    uint32_t m_flags = 0;
    Payload m_payload;
};

// The number an object reads as where a number is compared with it: unique among live objects,
// never 0.
uint32_t ObjectIdentity(const CIBaseClassImpl* object);
