// Script values: operators with their result types and errors, readers, conversions, truth
// and the ownership of texts, objects and arrays.
#include "ValueFixture.h"

#include <climits>

namespace {

// Compares what script value operations give with results written in the fixture's short spec
// notation. Operators and conversions change the left or only value in place, so the table tests
// make fresh values for each case, run the operation inside ErrorOf and then describe that value,
// or note "e:" and the code if a script error came out. All values of a test share the fixture's
// interpreter, which holds the array pool and the scratch texts. The ownership tests therefore
// also look at reference counts, text pointers and arrays in use.
enum Op {
    Add, Sub, Mul, Div, Mod, Shl, Shr, And, Or, Xor, Eq, Ne, Lt, Gt, Le, Ge, LAnd, LOr,
};

const char* OpName(Op op)
{
    // Indexed by the enum's value, so the order must follow Op exactly: Shl is 5 and finds "<<".
    static const char* const names[] = {"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^",
                                        "==", "!=", "<", ">", "<=", ">=", "&&", "||"};
    return names[op];
}

// Each operator leaves its result in l, comparisons and logic included, so l is the one place a
// caller has to look.
void Apply(Op op, CValue& l, CValue& r)
{
    switch (op) {
    case Add: l.AddAssign(r); break;
    case Sub: l.SubAssign(r); break;
    case Mul: l.MulAssign(r); break;
    case Div: l.DivAssign(r); break;
    case Mod: l.ModAssign(r); break;
    case Shl: l.ShlAssign(r); break;
    case Shr: l.ShrAssign(r); break;
    case And: l.AndAssign(r); break;
    case Or: l.OrAssign(r); break;
    case Xor: l.XorAssign(r); break;
    case Eq: l.Equal(r); break;
    case Ne: l.NotEqual(r); break;
    case Lt: l.Less(r); break;
    case Gt: l.Greater(r); break;
    case Le: l.LessEqual(r); break;
    case Ge: l.GreaterEqual(r); break;
    case LAnd: l.LogicalAnd(r); break;
    case LOr: l.LogicalOr(r); break;
    }
}

struct BinaryCase {
    const char* l;
    Op op;
    const char* r;
    const char* result; // a value spec, or "e:<code>"
};

// Integer results wrap at 32 bits, even for -2147483648 / -1, which is undefined in plain C++.
// Shift counts are taken modulo 32, so 1 << 33 is 2. Minus on a text removes each occurrence in
// one pass from the left: "banana" less "an" is "ba", and "aaa" less "aa" is "a", with no new
// search over the joined rest. Where both operands are unfit, the row also fixes which error wins:
// an object compared with an unset value gives 41, not 18.
const BinaryCase binaryCases[] = {
    // Integer and double arithmetic.
    {"i:7", Div, "i:2", "i:3"},
    {"i:-7", Div, "i:2", "i:-3"},
    {"i:-7", Mod, "i:2", "i:-1"},
    {"d:7", Div, "i:2", "d:3.5"},
    {"i:5", Div, "i:0", "e:111"},
    {"d:5", Mod, "d:0", "e:111"},
    {"i:5", Mod, "d:0", "e:111"},
    {"d:7.5", Mod, "i:2", "d:1.5"},
    {"i:-2147483648", Div, "i:-1", "i:-2147483648"},
    {"i:-2147483648", Mod, "i:-1", "i:0"},
    {"i:2147483647", Add, "i:1", "i:-2147483648"},
    {"i:-2147483648", Sub, "i:1", "i:2147483647"},
    {"i:65536", Mul, "i:65536", "i:0"},
    {"i:1", Add, "d:0.5", "d:1.5"},
    {"i:5", Sub, "d:0.5", "d:4.5"},
    // Texts with + and -.
    {"i:1", Add, "s:2", "s:12"},
    {"s:2", Add, "d:1.5", "s:21.5"},
    {"s:x", Add, "d:1000000", "s:x1e+006"},
    {"s:ab", Add, "n", "s:ab"},
    {"n", Add, "s:x", "s:x"},
    {"s:banana", Sub, "s:a", "s:bnn"},
    {"s:banana", Sub, "s:an", "s:ba"},
    {"s:aaa", Sub, "s:aa", "s:a"},
    {"s:abc", Sub, "s:x", "s:abc"},
    {"s:abc", Sub, "s:", "s:abc"},
    {"n", Sub, "s:a", "n"},
    {"s:a1b1", Sub, "i:1", "s:ab"},
    {"s:3", Mul, "i:2", "e:12"},
    {"s:8", Div, "s:2", "e:12"},
    {"i:1", Shl, "s:2", "e:12"},
    // Shifts and bitwise operators truncate doubles.
    {"i:1", Shl, "i:33", "i:2"},
    {"i:-8", Shr, "i:1", "i:-4"},
    {"i:1073741824", Shl, "i:1", "i:-2147483648"},
    {"d:5.9", And, "i:3", "i:1"},
    {"d:5.9", And, "d:3.9", "i:1"},
    {"i:12", Or, "i:3", "i:15"},
    {"i:12", Xor, "d:4.5", "i:8"},
    // Comparisons.
    {"i:1", Eq, "d:1", "i:1"},
    {"s:abc", Eq, "s:ABC", "i:0"},
    {"n", Eq, "s:", "i:1"},
    {"s:10", Eq, "i:10", "i:1"},
    {"d:1.5", Ne, "s:1.5", "i:0"},
    {"i:2", Lt, "s:10", "i:0"},
    {"s:a", Lt, "s:b", "i:1"},
    {"s:\xe9", Gt, "s:z", "i:1"},
    {"n", Lt, "s:a", "i:1"},
    {"i:3", Ge, "i:3", "i:1"},
    {"s:abc", Le, "s:abd", "i:1"},
    {"d:2.5", Gt, "i:2", "i:1"},
    // Object and function references.
    {"o", Eq, "i:0", "i:0"},
    {"o", Eq, "o", "i:1"},
    {"o", Eq, "p", "i:0"},
    {"o", Ne, "d:0", "i:1"},
    {"o", Eq, "f:1", "i:0"},
    {"f:3", Eq, "f:3", "i:1"},
    {"f:3", Eq, "i:3", "i:1"},
    {"o", Eq, "s:x", "e:18"},
    {"o", Eq, "a", "e:130"},
    {"o", Eq, "u", "e:41"},
    {"o", Add, "i:1", "e:18"},
    {"f:1", Mul, "d:2", "e:18"},
    {"o", Lt, "o", "e:18"},
    {"o", Add, "a", "e:18"},
    // Arrays, unset values and the omitted marker.
    {"a", Add, "i:1", "e:130"},
    {"i:1", Mul, "a", "e:130"},
    {"a", Eq, "a", "e:130"},
    {"a", Lt, "i:0", "e:130"},
    {"s:x", Add, "a", "e:44"},
    {"s:x", Add, "u", "e:41"},
    {"u", Add, "u", "e:41"},
    {"i:1", Add, "m", "e:41"},
    {"m", Eq, "i:0", "e:41"},
    {"s:x", Shl, "a", "e:12"},
    // Truth: the empty text is true, no text and a leading '0' are false.
    {"s:", LAnd, "i:1", "i:1"},
    {"s:0", LOr, "i:0", "i:0"},
    {"s:0abc", LAnd, "i:1", "i:0"},
    {"s:0.5", LOr, "i:0", "i:0"},
    {"n", LOr, "i:0", "i:0"},
    {"s: 0", LAnd, "i:1", "i:1"},
    {"d:0", LOr, "d:0.5", "i:1"},
    {"o", LAnd, "i:1", "i:1"},
    {"a", LAnd, "f:1", "i:1"},
    {"f:0", LOr, "i:0", "i:0"},
    // The right operand is not looked at when the left one decides.
    {"i:0", LAnd, "u", "i:0"},
    {"i:1", LOr, "u", "i:1"},
    {"i:1", LAnd, "u", "e:41"},
    {"m", LOr, "i:1", "e:41"},
};

// Adds nothing to the fixture; the test macros take the group's name from the class.
class ValueOperators : public ValueFixture {};

TEST_F(ValueOperators, BinaryTable)
{
    for (const BinaryCase& c : binaryCases) {
        // Made anew for each row, because the operator overwrites l and may change its type.
        CValue l(&in), r(&in);
        Make(l, c.l);
        Make(r, c.r);
        std::string got;
        // Only the operator runs inside ErrorOf, so an error raised while making an operand is not
        // taken for the expected one.
        int code = ErrorOf([&] { Apply(c.op, l, r); });
        // ErrorOf gives -1 when nothing was raised. After an error l is not described, so the
        // table says nothing about what it then holds.
        got = code >= 0 ? "e:" + std::to_string(code) : Describe(l);
        EXPECT_EQ(got, c.result) << c.l << " " << OpName(c.op) << " " << c.r;
    }
}

TEST_F(ValueOperators, ComparisonsOfNotANumberAreFalse)
{
    // Ne is not in the list, because a NaN differs from every number and the answer there is true.
    for (Op op : {Eq, Lt, Gt, Le, Ge}) {
        CValue l(&in), r(&in);
        l.SetDouble(std::numeric_limits<double>::quiet_NaN());
        r.SetDouble(1.0);
        Apply(op, l, r);
        EXPECT_EQ(Describe(l), "i:0") << OpName(op);
    }
}

struct UnaryCase {
    const char* operand;
    // "neg", "~", "!", "!keep" or "++"; the test runs any other text as a decrement, so a misspelt
    // name does not fail by itself.
    const char* op;
    const char* result;
};

TEST_F(ValueOperators, UnaryTable)
{
    // Integers wrap here too: negating -2147483648 gives it back. Complement truncates a double
    // first, so 2.5 becomes 2 and then -3. The two forms of not differ in their type for doubles:
    // 0.0 gives the integer 1 with "!" and the double 1 with "!keep".
    const UnaryCase cases[] = {
        {"i:5", "neg", "i:-5"},           {"i:-2147483648", "neg", "i:-2147483648"},
        {"d:2.5", "neg", "d:-2.5"},       {"d:2.5", "~", "i:-3"},
        {"i:0", "~", "i:-1"},             {"d:0", "!", "i:1"},
        {"d:0.5", "!", "i:0"},            {"i:7", "!", "i:0"},
        {"d:0", "!keep", "d:1"},          {"d:3", "!keep", "d:0"},
        {"i:0", "!keep", "i:1"},          {"i:2147483647", "++", "i:-2147483648"},
        {"d:1.5", "--", "d:0.5"},         {"s:1", "neg", "e:12"},
        {"s:1", "++", "e:12"},            {"o", "~", "e:18"},
        {"f:1", "!", "e:18"},             {"a", "neg", "e:130"},
        {"u", "neg", "e:41"},             {"m", "++", "e:41"},
    };
    for (const UnaryCase& c : cases) {
        CValue v(&in);
        Make(v, c.operand);
        std::string op = c.op;
        int code = ErrorOf([&] {
            if (op == "neg") v.Negate();
            else if (op == "~") v.Complement();
            else if (op == "!") v.LogicalNot();
            else if (op == "!keep") v.LogicalNotKeepType();
            else if (op == "++") v.Increment();
            else v.Decrement();
        });
        std::string got = code >= 0 ? "e:" + std::to_string(code) : Describe(v);
        EXPECT_EQ(got, c.result) << c.op << " " << c.operand;
    }
}

TEST_F(ValueOperators, CaseEqualsAnswersAndKeepsTheMatchedOperand)
{
    CValue l(&in), r(&in);
    l.SetInt(12);
    r.SetString("12");
    // Returns its answer instead of storing it as Equal does. On a match l takes over the other
    // operand, here turning from the integer 12 into the text "12".
    EXPECT_TRUE(l.CaseEquals(r));
    EXPECT_EQ(Describe(l), "s:12");
}

class ValueReaders : public ValueFixture {};

// What each reader gives for each kind of value: a number, a text, or "e:<code>".
struct ReaderCase {
    const char* value;
    const char* asInt;
    const char* asDouble;
    // Kept apart from asDouble because the two readers differ: a function reads as 0 through
    // GetDouble but raises 18 through GetFloat.
    const char* asFloat;
    const char* asString;
};

TEST_F(ValueReaders, ReaderTable)
{
    // A double outside the integer range keeps its low 32 bits: 3000000000 - 4294967296 is
    // -1294967296. A text gives the number it starts with, so "1.5e2" is 1 as an integer, which
    // stops at the dot, but 150 as a double; "d" works as an exponent sign as well, making "2d1"
    // 20. The omitted marker raises nothing and gives a fixed default for each reader, while an
    // unset value raises 41 in all of them.
    const ReaderCase cases[] = {
        {"i:-7", "-7", "-7", "-7", "-7"},
        {"d:2.9", "2", "2.9", "2.9", "2.9"},
        {"d:-2.9", "-2", "-2.9", "-2.9", "-2.9"},
        {"d:3000000000", "-1294967296", "3e+009", "3e+009", "3e+009"},
        {"d:1000000", "1000000", "1e+006", "1e+006", "1e+006"},
        {"d:123456", "123456", "123456", "123456", "123456"},
        {"s:  42xyz", "42", "42", "42", "  42xyz"},
        {"s:1.5e2", "1", "150", "150", "1.5e2"},
        {"s:2d1", "2", "20", "20", "2d1"},
        {"n", "0", "0", "0", ""},
        {"f:4", "e:18", "0", "e:18", "e:18"},
        {"o", "e:18", "e:18", "e:18", "e:18"},
        {"a", "0", "0", "0", ""},
        {"u", "e:41", "e:41", "e:41", "e:41"},
        {"m", "-2147483648", "-1e+010", "-99999", "Default string"},
    };
    for (const ReaderCase& c : cases) {
        CValue v(&in);
        Make(v, c.value);
        // Runs one reader and gives its text or its error code. Each reader is tried on its own,
        // so an error in one does not hide the results of the others.
        auto read = [&](auto reader) {
            std::string got;
            int code = ErrorOf([&] { got = reader(); });
            return code >= 0 ? "e:" + std::to_string(code) : got;
        };
        char buf[DoubleTextSize];
        EXPECT_EQ(read([&] { return std::to_string(v.GetInt()); }), c.asInt) << c.value;
        // DoubleToText writes the scripts' own number format, with exponents such as "e+009";
        // std::to_string would print 2.9 as 2.900000.
        EXPECT_EQ(read([&] { DoubleToText(v.GetDouble(), buf); return std::string(buf); }), c.asDouble) << c.value;
        EXPECT_EQ(read([&] { DoubleToText(v.GetFloat(), buf); return std::string(buf); }), c.asFloat) << c.value;
        EXPECT_EQ(read([&] { return std::string(v.GetString()); }), c.asString) << c.value;
    }
}

TEST_F(ValueReaders, OmittedTextIsTheInterpretersConstant)
{
    CValue v(&in);
    v.SetDefault();
    EXPECT_EQ(v.GetString(), in.DefaultString());
    // Reading the marker as a text must not turn it into a text value.
    EXPECT_TRUE(v.IsDefault());
}

TEST_F(ValueReaders, ObjectFunctionAndReferenceReaders)
{
    CValue v(&in);
    Make(v, "o");
    EXPECT_EQ(v.GetObject(), &object);
    EXPECT_EQ(v.GetObjectNonNull(), &object);
    EXPECT_TRUE(v.IsObjectOfClass(15));
    EXPECT_FALSE(v.IsObjectOfClass(0));
    EXPECT_EQ(v.GetObjectClassId(), 15);
    EXPECT_EQ(ErrorOf([&] { v.GetFunction(); }), 40);

    // The error depends on the reader as well as the value: an omitted value gives 41 when read as
    // an object but 40 when read as a function. Plain values give 18 and 40, and an unset one 41
    // for both.
    struct Case { const char* value; int object; int function; } cases[] = {
        {"i:0", 18, 40}, {"s:x", 18, 40}, {"a", 18, 40}, {"u", 41, 41}, {"m", 41, 40},
    };
    for (const Case& c : cases) {
        Make(v, c.value);
        EXPECT_EQ(ErrorOf([&] { v.GetObject(); }), c.object) << c.value;
        EXPECT_EQ(ErrorOf([&] { v.GetObjectNonNull(); }), c.object) << c.value;
        EXPECT_EQ(ErrorOf([&] { v.GetFunction(); }), c.function) << c.value;
        // The class queries raise nothing for a value that is no object, even an unset one; they
        // answer false and -1.
        EXPECT_FALSE(v.IsObjectOfClass(15));
        EXPECT_EQ(v.GetObjectClassId(), -1);
    }
    v.SetFunction(9);
    EXPECT_EQ(v.GetFunction(), 9u);

    // A value just constructed holds no name reference at all, which is different from the unset
    // reference to symbol 0 set next.
    CValue neverSet(&in);
    EXPECT_EQ(ErrorOf([&] { neverSet.GetNameReference(); }), 41);
    // Symbol 0 is a name like any other.
    v.SetReference(CValue::Unset, 0);
    EXPECT_EQ(v.GetNameReference(), 0u);
    // Name and element references are kept apart: each number comes back only through its own
    // reader, and the other one raises 41.
    v.SetReference(CValue::ArrayMemberRef, 77);
    EXPECT_EQ(v.GetNameReference(), 77u);
    EXPECT_EQ(ErrorOf([&] { v.GetElementReference(); }), 41);
    v.SetReference(CValue::ElementRef, 5);
    EXPECT_EQ(v.GetElementReference(), 5u);
    EXPECT_EQ(ErrorOf([&] { v.GetNameReference(); }), 41);
    // A reference has to be resolved before it can be read as data, so the number 5 stored in it
    // does not come out here.
    EXPECT_EQ(ErrorOf([&] { v.GetInt(); }), 41);
}

TEST_F(ValueReaders, NumberTextsAreScratchTextsValidUntilFreed)
{
    CValue v(&in);
    // Holds the pointers themselves, not copies, to show that a number's text outlives later
    // changes of v. 256 is the number of slots, so the loop uses up all of them.
    const char* texts[256];
    for (int i = 0; i < 256; ++i) {
        v.SetInt(i * 1000);
        texts[i] = v.GetString();
    }
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(std::string(texts[i]), std::to_string(i * 1000));
    // Every slot taken: a clear error rather than a null text.
    EXPECT_EQ(ErrorOf([&] { v.GetString(); }), 15);
    // Releases all slots at once. The pointers in texts must not be read after this.
    in.FreeScratchTexts();
    v.SetDouble(0.5);
    EXPECT_STREQ(v.GetString(), "0.5");
}

TEST_F(ValueReaders, ReadingATextGivesItsOwnPointer)
{
    CValue v(&in);
    v.SetString("abc");
    // The pointers are compared, not the characters: a text value is read without a copy and
    // without taking a scratch slot.
    EXPECT_EQ(v.GetString(), v.GetTextPointer());
}

class ValueConversions : public ValueFixture {};

TEST_F(ValueConversions, InPlaceConversionTable)
{
    // Converting is stricter than reading: an array and the omitted marker raise here, although
    // their number readers give a value. A function converts to its number but not to a text.
    struct Case { const char* value; const char* toDouble; const char* toInt; const char* toString; } cases[] = {
        {"i:-5", "d:-5", "i:-5", "s:-5"},
        {"d:2.5", "d:2.5", "i:2", "s:2.5"},
        {"d:3e9", "d:3e+009", "i:-1294967296", "s:3e+009"},
        {"s:2.5x", "d:2.5", "i:2", "s:2.5x"},
        {"f:7", "d:7", "i:7", "e:18"},
        {"o", "", "", "e:18"},
        {"a", "e:44", "e:44", "e:44"},
        {"u", "e:41", "e:41", "e:41"},
        {"m", "e:41", "e:41", "e:41"},
    };
    for (const Case& c : cases) {
        const char* expected[] = {c.toDouble, c.toInt, c.toString};
        for (int kind = 0; kind < 3; ++kind) {
            // An empty expectation marks a result that cannot be written down in advance: an
            // object's number is its identity, which has a test of its own.
            if (!*expected[kind])
                continue;
            // Each conversion starts from the original value, because the one before changed its
            // value in place.
            CValue v(&in);
            Make(v, c.value);
            int code = ErrorOf([&] {
                if (kind == 0) v.ConvertToDouble();
                else if (kind == 1) v.ConvertToInt();
                else v.ConvertToString();
            });
            std::string got = code >= 0 ? "e:" + std::to_string(code) : Describe(v);
            EXPECT_EQ(got, expected[kind]) << c.value << " conversion " << kind;
        }
    }
}

TEST_F(ValueConversions, ObjectsConvertToTheirNonZeroIdentityAndReleaseTheReference)
{
    CValue a(&in), b(&in);
    a.SetObject(&object);
    b.SetObject(&other);
    EXPECT_EQ(object.GetReferenceCount(), 1);
    // The value becomes a plain number and no longer refers to the object, so the count must fall
    // to 0 while a still exists.
    a.ConvertToInt();
    b.ConvertToDouble();
    EXPECT_EQ(object.GetReferenceCount(), 0);
    EXPECT_EQ(other.GetReferenceCount(), 0);
    EXPECT_NE(a.GetInt(), 0);
    EXPECT_NE(b.GetDouble(), 0.0);
    // Compared as unsigned numbers, because an identity with its top bit set reads as negative
    // through GetInt.
    EXPECT_NE(static_cast<uint32_t>(a.GetInt()), static_cast<uint32_t>(b.GetDouble()));
}

class ValueOwnership : public ValueFixture {};

TEST_F(ValueOwnership, ObjectReferencesAreCountedAndListed)
{
    {
        // These live in an inner block so that the last check runs after their destructors, which
        // must release the counts still held by w and x.
        CValue v(&in), w(&in);
        v.SetObject(&object);
        EXPECT_EQ(object.GetReferenceCount(), 1);
        w.Assign(v);
        EXPECT_EQ(object.GetReferenceCount(), 2);
        // Storing any other kind of value releases the reference, leaving only the one in w.
        v.SetInt(0);
        EXPECT_EQ(object.GetReferenceCount(), 1);
        w.SetObject(&object); // storing the same object again keeps one count
        EXPECT_EQ(object.GetReferenceCount(), 1);
        // Takes its interpreter from the object and counts as one more reference to it.
        CValue x(&object);
        EXPECT_EQ(x.GetInterpretor(), &in);
        EXPECT_EQ(object.GetReferenceCount(), 2);
    }
    EXPECT_EQ(object.GetReferenceCount(), 0);
}

TEST_F(ValueOwnership, AnObjectThatDiesNullsTheValuesThatReferToIt)
{
    auto* dying = new CIBaseClassImpl(&in, &info, false);
    CValue v(&in), w(&in);
    v.SetObject(dying);
    w.Assign(v);
    // Deleted while two values still refer to it. Both must turn into the integer 0, or they would
    // keep a dangling pointer.
    delete dying;
    EXPECT_EQ(Describe(v), "i:0");
    EXPECT_EQ(Describe(w), "i:0");
}

TEST_F(ValueOwnership, DropObjectReferenceReachesArrayElementsAndStopsAtCycles)
{
    CValue a(&in), element(&in);
    int32_t index = 0;
    element.SetObject(&object);
    // Storing an element does not create the array: without MakeArray first, the call raises 44.
    EXPECT_EQ(ErrorOf([&] { a.SetArrayValue(0, element); }), 44); // a holds no array yet
    a.MakeArray();
    a.SetArrayValue(0, element);
    // Makes a cycle: a walk through the elements comes back to the array it started from and would
    // never end if it did not notice. The fixture's destructor clears what the cycle keeps alive.
    a.SetArrayValue(1, a); // the array holds itself
    // Only references to the object named are dropped; element refers to a different one and keeps
    // it.
    element.DropObjectReference(&other);
    EXPECT_EQ(Describe(element), "o");
    element.DropObjectReference(&object);
    EXPECT_EQ(Describe(element), "i:0");
    // The reference sits in element 0, one level below a, so the call has to go into the array to
    // find it.
    a.DropObjectReference(&object);
    EXPECT_EQ(Describe(*a.GetArrayElement(&index, 1)), "i:0");
    EXPECT_EQ(object.GetReferenceCount(), 0);
    a.SetInt(0); // the cycle stays until the arrays are cleared
}

TEST_F(ValueOwnership, BorrowedTextsAreNeverFreedAndBecomeOwnedOnChange)
{
    char buffer[] = "abc";
    // The last argument marks the text as borrowed: v uses the buffer itself, which must stay
    // valid as long as v refers to it.
    CValue v(&in, buffer, true);
    EXPECT_EQ(v.GetString(), buffer);
    EXPECT_EQ(v.GetFlags(), CValue::FlagBorrowed);
    CValue r(&in, "d", false);
    // The buffer has exactly four bytes and belongs to the test, so the result must go into a
    // block of v's own, and the borrowed flag is cleared with the move.
    v.AddAssign(r);
    EXPECT_STREQ(v.GetString(), "abcd");
    EXPECT_NE(v.GetString(), buffer);
    EXPECT_EQ(v.GetFlags(), 0u);
    EXPECT_STREQ(buffer, "abc");
    v.SetString(buffer, true);
    r.SetString("b");
    // Removing would fit into the buffer, but it is still not v's to write: "ac" must be built
    // elsewhere.
    v.SubAssign(r);
    EXPECT_STREQ(v.GetString(), "ac");
    EXPECT_STREQ(buffer, "abc");
}

TEST_F(ValueOwnership, ConcatenationWithItselfAndWithATextInsideIt)
{
    CValue v(&in), r(&in);
    v.SetString("ab");
    // r borrows v's own text, so the source of the append lies in the block that may be replaced.
    // Releasing that block before copying would read freed memory.
    r.SetString(v.GetString(), true);
    v.AddAssign(r);
    EXPECT_STREQ(v.GetString(), "abab");
    // Now the source starts in the middle of the text: "abab" from position 2 is "ab", which makes
    // "ababab".
    r.SetString(v.GetString() + 2, true);
    v.AddAssign(r);
    EXPECT_STREQ(v.GetString(), "ababab");
    r.SetString(v.GetString(), true);
    v.SubAssign(r);
    EXPECT_STREQ(v.GetString(), "");
}

TEST_F(ValueOwnership, AssignFromAnElementOfTheArrayBeingReleased)
{
    CValue v(&in), text(&in);
    text.SetString("kept");
    v.MakeArray();
    v.SetArrayValue(0, text);
    int32_t index = 0;
    // Points into the array that v alone holds, so it is dangling as soon as v takes another
    // value.
    CValue* element = v.GetArrayElement(&index, 1);
    v.Assign(*element); // releasing the array frees the element that is the source
    EXPECT_STREQ(v.GetString(), "kept");
    // With v's reference gone nothing else holds the array, so it must be back in the pool.
    EXPECT_EQ(in.GetArrayPool().GetUsedCount(), 0u);
}

TEST_F(ValueOwnership, SettersAndAssignKeepTheLink)
{
    CValue variable(&in), v(&in);
    // The link is set before the setters run, because they replace type and content and must leave
    // it alone.
    v.SetLink(&variable);
    v.SetString("x");
    v.SetInt(3);
    EXPECT_EQ(v.GetLink(), &variable);
    CValue w(&in);
    // Copies the value but not the link: w keeps its own, which is still null.
    w.Assign(v);
    EXPECT_EQ(w.GetLink(), nullptr);
    v.SetReference(CValue::Unset, 0);
    // An unset source is refused before w is touched, so w still holds the 3 from the assignment
    // above.
    EXPECT_EQ(ErrorOf([&] { w.Assign(v); }), 41);
    EXPECT_EQ(Describe(w), "i:3");
}

// A copy shares the text until either side changes; the side that changes gets a text of its
// own and the other keeps what it had.
TEST_F(ValueOwnership, CopiesShareATextUntilEitherSideChanges)
{
    // changeCopy picks the side that is changed; the other must still read "bana". Removing needs
    // this as much as appending, since "bn" written in place would show up on both sides.
    struct Case { const char* name; Op op; const char* operand; bool changeCopy; const char* changed; } cases[] = {
        {"append to the copy", Add, "s:yz", true, "s:banayz"},
        {"append to the original", Add, "s:yz", false, "s:banayz"},
        {"append a number to the copy", Add, "i:7", true, "s:bana7"},
        {"remove from the copy", Sub, "s:a", true, "s:bn"},
        {"remove from the original", Sub, "s:an", false, "s:ba"},
        {"append nothing", Add, "n", true, "s:bana"},
    };
    for (const Case& c : cases) {
        CValue original(&in), copy(&in), operand(&in);
        original.SetString("bana");
        copy.Assign(original);
        // Equal pointers show that assigning copied no characters; the split comes with the first
        // change.
        EXPECT_EQ(copy.GetTextPointer(), original.GetTextPointer()) << c.name;
        Make(operand, c.operand);
        CValue& changed = c.changeCopy ? copy : original;
        CValue& kept = c.changeCopy ? original : copy;
        Apply(c.op, changed, operand);
        EXPECT_EQ(Describe(changed), c.changed) << c.name;
        EXPECT_EQ(Describe(kept), "s:bana") << c.name;
    }
}

TEST_F(ValueOwnership, TextsAssignedToThemselvesAndAddedToThemselves)
{
    CValue s(&in), left(&in), right(&in);
    s.SetString("ab");
    // Releasing the old text before taking the new one would free the very text being assigned.
    s.Assign(s);
    left.Assign(s);
    s.Assign(left);
    EXPECT_EQ(Describe(s), "s:ab");
    // s = s + s: both operands share the variable's text.
    right.Assign(s);
    // The block is shared by s, left and right here, so left must move to a new one; otherwise
    // right would change as well.
    left.AddAssign(right);
    s.Assign(left);
    EXPECT_EQ(Describe(s), "s:abab");
    EXPECT_EQ(Describe(right), "s:ab");
    // A text with room added to itself in place.
    char* block = s.SetStringBuffer(16);
    std::strcpy(block, "cd");
    // Source and target are the same block, so the length must be fixed before copying: the first
    // character written replaces the 0 that ended the source. "cdcd" and its 0 take 5 of the 16
    // characters asked for.
    s.AddAssign(s);
    // The same pointer proves that the room was used and no new block was made.
    EXPECT_EQ(s.GetTextPointer(), block);
    EXPECT_EQ(Describe(s), "s:cdcd");
}

// Appending to a text no one shares fills the room it has, which grows by half again each time
// it runs out; a copy taken meanwhile keeps the text it was given.
TEST_F(ValueOwnership, AppendingFillsTheRoomAndGrowsItGeometrically)
{
    CValue s(&in), x(&in), kept(&in);
    s.SetString("");
    x.SetString("x");
    int blocks = 0;
    const char* last = nullptr;
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        s.AddAssign(x);
        expected += 'x';
        // Adds 1 whenever the text has moved. last starts as null, so the first append counts too.
        blocks += s.GetTextPointer() != last;
        last = s.GetTextPointer();
        // s holds 501 characters at this point. The next append finds the block shared and must
        // leave it to kept.
        if (i == 500)
            kept.Assign(s);
    }
    EXPECT_EQ(s.GetString(), expected);
    EXPECT_EQ(kept.GetString(), expected.substr(0, 501));
    // Growing by half takes about 18 steps from 1 to 1000 characters, and the copy forces one more
    // move. Growth by a small fixed amount would go far beyond 25.
    EXPECT_LT(blocks, 25);
}

// A block filled in place is measured at its first 0 after the fill, as a text that reaches its
// readers as a plain pointer is.
TEST_F(ValueOwnership, TextFilledInPlaceIsMeasuredAfterTheFill)
{
    CValue v(&in), r(&in), copy(&in);
    char* block = v.SetStringBuffer(8);
    // Seven bytes with a 0 in third place: the text is "ab", and "cdef" behind it must never show
    // up.
    std::memcpy(block, "ab\0cdef", 7);
    copy.Assign(v);
    r.SetString("x");
    // The x has to go right behind "ab", where the first 0 is, and not behind the bytes filled in.
    // copy shares the block and must keep "ab".
    v.AddAssign(r);
    EXPECT_EQ(Describe(v), "s:abx");
    EXPECT_EQ(Describe(copy), "s:ab");
    CValue a(&in);
    a.SetString("ab");
    // Equality has to use the measured length as well; counting the leftover bytes would make two
    // equal texts differ.
    copy.Equal(a);
    EXPECT_EQ(Describe(copy), "i:1");
}

TEST_F(ValueOwnership, StringBufferIsOwnedAndEmpty)
{
    CValue v(&in);
    char* block = v.SetStringBuffer(8);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(v.GetString(), "");
    // Writing straight into the block changes the value, with no further call needed. "filled" and
    // its 0 take 7 of the 8 characters.
    std::strcpy(block, "filled");
    EXPECT_STREQ(v.GetString(), "filled");
    // Size 0 gives no block and leaves a text value without text, which is not the same as the
    // empty text above.
    EXPECT_EQ(v.SetStringBuffer(0), nullptr);
    EXPECT_EQ(Describe(v), "n");
}

} // namespace
