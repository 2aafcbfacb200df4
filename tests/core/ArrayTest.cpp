// Script arrays: shaping by first use, growth that keeps every element in place, index errors,
// the limit on the element count, sharing by reference count and release.
#include "ValueFixture.h"

#include <initializer_list>
#include <vector>

namespace {

// Drives script arrays through the CValue that holds them, and judges them by three things: the
// elements read back, the used count of the array pool and the reference count of the fixture's
// object. Store and Read take index lists of any length and turn a result or an error into a short
// text that a test can compare. Reading is not passive: an index beyond the current size grows the
// array, so the order of accesses in a test matters.
class ArrayTest : public ValueFixture {
protected:
    // Stores an integer at the indices, the way an assignment to a[...] does.
    void Store(CValue& array, std::initializer_list<int32_t> indices, int32_t value)
    {
        CValue v(&in, value);
        array.SetArrayElement(indices.begin(), int(indices.size()), v);
    }
    // The element at the indices ("null" when never set), or the error "e:<code>/<extra>".
    std::string Read(CValue& array, std::initializer_list<int32_t> indices)
    {
        CValue* element = nullptr;
        int32_t extra = 0;
        // A negative result means that nothing was raised, so code 0 would still be reported as an
        // error.
        int code = ErrorOf([&] { element = array.GetArrayElement(indices.begin(), int(indices.size())); }, &extra);
        if (code >= 0)
            return "e:" + std::to_string(code) + "/" + std::to_string(extra);
        return element ? Describe(*element) : "null";
    }
    // Gives one entry per dimension, so an array that no access has shaped yet yields an empty
    // vector.
    static std::vector<uint32_t> Sizes(const ScriptArray* a)
    {
        std::vector<uint32_t> sizes;
        for (int d = 0; d < a->GetDimensionCount(); ++d)
            sizes.push_back(a->GetSize(d));
        return sizes;
    }
};

TEST_F(ArrayTest, FirstWriteShapesAOneDimensionalArray)
{
    CValue a(&in);
    a.MakeArray();
    Store(a, {5}, 1);
    ScriptArray* array = a.GetArray();
    // A size is the highest index plus one: a write at 5 makes 6 elements, of which five stay
    // null.
    EXPECT_EQ(Sizes(array), std::vector<uint32_t>{6});
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(Read(a, {i}), "null") << i;
    EXPECT_EQ(Read(a, {5}), "i:1");
    // One dimension grows in place to the index named.
    EXPECT_EQ(Read(a, {9}), "null");
    // The read alone made the array grow: index 9 gives size 10 although the element there is
    // still null.
    EXPECT_EQ(Sizes(array), std::vector<uint32_t>{10});
    EXPECT_EQ(Read(a, {5}), "i:1");
}

TEST_F(ArrayTest, GrowingTwoDimensionsKeepsElementsAtTheirIndices)
{
    CValue m(&in);
    m.MakeArray();
    Store(m, {1, 2}, 7);
    EXPECT_EQ(Sizes(m.GetArray()), (std::vector<uint32_t>{2, 3}));
    Store(m, {3, 0}, 1);
    // Each dimension keeps the larger of its old size and the new index plus one, so {3, 0} widens
    // the first from 2 to 4 and leaves the second at 3.
    EXPECT_EQ(Sizes(m.GetArray()), (std::vector<uint32_t>{4, 3}));
    // Widening the first dimension changes positions: {1, 2} was at 1 + 2 * 2 = 5 and is now at 1
    // + 4 * 2 = 9, so the growth has to move the element.
    EXPECT_EQ(Read(m, {1, 2}), "i:7");
    EXPECT_EQ(Read(m, {3, 0}), "i:1");
    EXPECT_EQ(Read(m, {0, 0}), "null");
    // The first index varies fastest.
    EXPECT_EQ(m.GetElementPosition(std::initializer_list<int32_t>{1, 2}.begin(), 2), 1u + 4u * 2u);
    // The last dimension grows alone, row by row: every element stays where it was.
    for (int32_t row = 3; row < 6; ++row)
        Store(m, {0, row}, 10 + row);
    EXPECT_EQ(Sizes(m.GetArray()), (std::vector<uint32_t>{4, 6}));
    EXPECT_EQ(Read(m, {1, 2}), "i:7");
    EXPECT_EQ(Read(m, {3, 0}), "i:1");
    EXPECT_EQ(Read(m, {0, 4}), "i:14");
    EXPECT_EQ(Read(m, {3, 5}), "null");
}

TEST_F(ArrayTest, GrowthInManyDimensionsMovesEveryElement)
{
    for (int dims : {3, 5}) {
        CValue m(&in);
        m.MakeArray();
        // Fill a 3 x 2 x 2 (x 2 x 2) block, each element its own number, then grow every
        // dimension but the first at once.
        int32_t last[10] = {2, 1, 1, 1, 1};
        // Reading the highest corner shapes the whole block in one step. The result is null
        // because nothing has been stored yet, and only the first dims entries of last are used.
        CValue* shaped = m.GetArrayElement(last, dims);
        EXPECT_EQ(shaped, nullptr);
        // Three choices for the first index and two for each other: 12 elements in three
        // dimensions, 48 in five.
        int count = 3 << (dims - 1);
        // Splits n into indices like digits, the first in base first and the rest in base 2. With
        // three dimensions n = 7 gives 7 % 3 = 1, then 2 % 2 = 0, then 1, so {1, 0, 1}; different
        // n below count give different indices.
        auto indicesOf = [&](int n, int32_t* idx, int32_t first) {
            idx[0] = n % first;
            n /= first;
            for (int d = 1; d < dims; ++d, n /= 2)
                idx[d] = n % 2;
        };
        for (int n = 0; n < count; ++n) {
            int32_t idx[10];
            indicesOf(n, idx, 3);
            CValue v(&in, n + 100);
            m.SetArrayElement(idx, dims, v);
        }
        // The first index lies inside the old size 3, so that dimension stays, while the others
        // grow to 5, 4, 3 and 6 (just 5 and 4 in three dimensions). Each element whose later
        // indices are not all 0 therefore changes its position.
        int32_t far[10] = {1, 4, 3, 2, 5};
        EXPECT_EQ(m.GetArrayElement(far, dims), nullptr);
        ScriptArray* array = m.GetArray();
        EXPECT_EQ(array->GetSize(0), 3u);
        EXPECT_EQ(array->GetSize(1), 5u);
        for (int n = 0; n < count; ++n) {
            int32_t idx[10];
            indicesOf(n, idx, 3);
            CValue* element = m.GetArrayElement(idx, dims);
            ASSERT_NE(element, nullptr) << dims << " dims, element " << n;
            EXPECT_EQ(element->GetInt(), n + 100) << dims << " dims, element " << n;
        }
        // Counts over the whole storage, because a copy left behind at an old position would not
        // show in the reads by index above.
        uint32_t set = 0;
        for (uint32_t p = 0; p < array->GetElementCount(); ++p)
            set += array->GetAt(p) != nullptr;
        EXPECT_EQ(set, uint32_t(count)) << dims << " dims";
    }
}

// One access that must fail, made on an array that a write at shape has formed first.
struct IndexErrorCase {
    const char* name;
    std::vector<int32_t> shape; // first access, empty for none
    std::vector<int32_t> access;
    int code;
    // For code 45 it is the number of the bad index counted from 1, but INT32_MIN on an array that
    // already has one dimension. For 66 it is the dimension count of the array, for 14 the number
    // of indices given, and for 15 INT32_MIN.
    int32_t extra;
};

TEST_F(ArrayTest, IndexErrorTable)
{
    const IndexErrorCase cases[] = {
        {"negative on one dimension", {3}, {-1}, 45, INT32_MIN},
        {"one dimension at the limit", {3}, {0x1FFFFFFF}, 45, INT32_MIN},
        {"negative first access", {}, {-1}, 45, 1},
        {"first access too large", {}, {0, 0x1FFFFFFE}, 45, 2},
        {"negative second index", {1, 1}, {0, -1}, 45, 2},
        {"negative in four dimensions", {1, 1, 1, 1}, {0, 0, -1, 0}, 45, 3},
        {"fewer indices", {1, 2}, {1}, 66, 2},
        {"more indices", {4}, {1, 1}, 66, 1},
        {"eleven indices", {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 14, 11},
        {"no index", {}, {}, 14, 0},
        // The element count is checked in 64 bits: 65536 x 65536 would wrap to 0 in 32.
        {"shape beyond the element limit", {}, {0xFFFF, 0xFFFF}, 15, INT32_MIN},
        {"shape of 2^30 elements", {}, {0x7FFF, 0x7FFF}, 15, INT32_MIN},
        {"growth beyond the element limit", {1, 1}, {0xFFFF, 0xFFFF}, 15, INT32_MIN},
    };
    for (const IndexErrorCase& c : cases) {
        CValue a(&in);
        a.MakeArray();
        if (!c.shape.empty())
            a.SetArrayElement(c.shape.data(), int(c.shape.size()), CValue(&in, 42));
        int32_t extra = 0;
        int code = ErrorOf([&] { a.GetArrayElement(c.access.data(), int(c.access.size())); }, &extra);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(extra, c.extra) << c.name;
        // A failed access leaves the array as it was.
        ScriptArray* array = a.GetArray();
        // A failed first access must not shape the array, or the next access would be held to the
        // wrong number of indices.
        if (c.shape.empty()) {
            EXPECT_EQ(array->GetDimensionCount(), 0) << c.name;
        } else {
            EXPECT_EQ(array->GetDimensionCount(), int(c.shape.size())) << c.name;
            for (size_t d = 0; d < c.shape.size(); ++d)
                EXPECT_EQ(array->GetSize(int(d)), uint32_t(c.shape[d] + 1)) << c.name;
            CValue* kept = a.GetArrayElement(c.shape.data(), int(c.shape.size()));
            ASSERT_NE(kept, nullptr) << c.name;
            EXPECT_EQ(kept->GetInt(), 42) << c.name;
        }
    }
}

TEST_F(ArrayTest, ValuesThatHoldNoArray)
{
    CValue v(&in), text(&in);
    v.SetInt(3);
    text.SetString("t");
    int32_t zero = 0;
    EXPECT_EQ(ErrorOf([&] { v.SetArrayString(0, "x"); }), 44);
    EXPECT_EQ(ErrorOf([&] { v.SetArrayElementAt(0, text); }), 44);
    // The position is 0 here, the same as for a real index {0}, so the result alone does not tell
    // whether the value holds an array.
    EXPECT_EQ(v.GetElementPosition(&zero, 1), 0u);
    EXPECT_EQ(v.GetArray(), nullptr);
    // Indexing replaces the content by a new array.
    EXPECT_EQ(v.GetArrayElement(&zero, 1), nullptr);
    EXPECT_EQ(v.GetType(), CValue::Array);
    v.SetArrayString(0, "x");
    EXPECT_EQ(Read(v, {0}), "s:x");
    // A handle the pool does not know.
    ScriptArray* array = v.GetArray();
    // The pointer is fetched before this, because GetArray raises 44 once the pool has dropped the
    // handle.
    in.GetArrayPool().Remove(v.GetArrayHandle());
    array->ForgetHandle();
    EXPECT_EQ(ErrorOf([&] { v.GetArrayElement(&zero, 1); }), 44);
    EXPECT_EQ(ErrorOf([&] { v.SetArrayString(0, "y"); }), 44);
    EXPECT_EQ(ErrorOf([&] { v.GetArray(); }), 44);
    v.SetInt(0); // a stale handle is ignored on release
    // Removing the handle did not destroy the array, so the test deletes it, after the value has
    // let go of its stale handle.
    delete array;
}

TEST_F(ArrayTest, ElementWritesAtPositionsAndTexts)
{
    CValue a(&in), v(&in, 9);
    a.MakeArray();
    // A write at 3 gives four elements, which makes position 4 below the first one outside the
    // storage.
    Store(a, {3}, 0);
    a.SetArrayElementAt(1, v);
    a.SetArrayElementAt(4, v); // beyond the storage: nothing
    EXPECT_EQ(Read(a, {1}), "i:9");
    EXPECT_EQ(a.GetArray()->GetElementCount(), 4u);
    a.SetArrayString(1, "over");
    EXPECT_EQ(Read(a, {1}), "s:over");
    int32_t two = 2;
    // A null text is accepted with result 1, yet the element stays unset.
    EXPECT_EQ(a.GetArray()->SetElementText(&two, 1, nullptr), 1);
    EXPECT_EQ(Read(a, {2}), "null");
}

TEST_F(ArrayTest, ObjectElementCountFollowsTheSetters)
{
    CValue a(&in), o(&in), n(&in, 1);
    a.MakeArray();
    o.SetObject(&object);
    a.SetArrayValue(0, o);
    a.SetArrayValue(1, o);
    EXPECT_EQ(a.GetArray()->GetObjectElementCount(), 2);
    // One reference belongs to o and one to each of the two elements.
    EXPECT_EQ(object.GetReferenceCount(), 3);
    a.SetArrayValue(0, n);
    a.SetArrayString(1, "t");
    EXPECT_EQ(a.GetArray()->GetObjectElementCount(), 0);
    // Overwriting an element, by value or by text, gives its reference back, which leaves the one
    // of o.
    EXPECT_EQ(object.GetReferenceCount(), 1);
}

TEST_F(ArrayTest, SharedArraysLiveUntilTheLastHolderGoes)
{
    CValue text(&in);
    text.SetString("element");
    {
        CValue first(&in), second(&in);
        first.MakeArray();
        Store(first, {0, 0}, 1);
        // Assign shares the array instead of copying it, so a write through second, even one that
        // grows the array, is seen through first.
        second.Assign(first);
        EXPECT_EQ(first.GetArray(), second.GetArray());
        EXPECT_EQ(first.GetArray()->GetReferenceCount(), 2);
        Store(second, {2, 1}, 5);
        EXPECT_EQ(Read(first, {2, 1}), "i:5");
        first.SetInt(0);
        EXPECT_EQ(in.GetArrayPool().GetUsedCount(), 1u);
        EXPECT_EQ(second.GetArray()->GetReferenceCount(), 1);
        // The array now has a text among its elements when its last holder goes, so the release
        // also has to deal with content that is not a plain number.
        second.SetArrayElement(std::initializer_list<int32_t>{0, 1}.begin(), 2, text);
    }
    EXPECT_EQ(in.GetArrayPool().GetUsedCount(), 0u);
}

TEST_F(ArrayTest, ObjectsInAReleasedArrayAreReleased)
{
    {
        CValue a(&in), o(&in);
        a.MakeArray();
        o.SetObject(&object);
        a.SetArrayValue(3, o);
        // With o cleared the array holds the sole reference, so its release must bring the count
        // to 0.
        o.SetInt(0);
        EXPECT_EQ(object.GetReferenceCount(), 1);
    }
    EXPECT_EQ(object.GetReferenceCount(), 0);
}

TEST_F(ArrayTest, ADeepChainOfArraysIsReleasedWithoutRecursion)
{
    CValue chain(&in);
    chain.MakeArray();
    for (int i = 0; i < 50000; ++i) {
        CValue next(&in);
        next.MakeArray();
        // Each pass puts the old chain into element 0 of a new array and then makes that array the
        // chain. 50000 passes plus the first array make 50001.
        next.SetArrayValue(0, chain);
        chain.Assign(next);
    }
    EXPECT_EQ(in.GetArrayPool().GetUsedCount(), 50001u);
    // One call releases all the nested arrays; going one stack level deeper per array could
    // overflow the stack at this depth.
    chain.SetInt(0);
    EXPECT_EQ(in.GetArrayPool().GetUsedCount(), 0u);
}

TEST_F(ArrayTest, ClearingTheArraysDestroysCyclesAndLeavesObjectsCountedRight)
{
    CValue a(&in), b(&in), o(&in);
    a.MakeArray();
    b.MakeArray();
    a.SetArrayValue(0, b);
    b.SetArrayValue(0, a);
    o.SetObject(&object);
    a.SetArrayValue(1, o);
    o.SetInt(0);
    // Each array is still held by an element of the other, so neither count reaches 0 when the two
    // values let go.
    a.SetInt(0);
    b.SetInt(0);
    EXPECT_EQ(in.GetArrayPool().GetUsedCount(), 2u); // a cycle keeps both
    // Clearing does not wait for reference counts, but it must still give back the object held in
    // element 1 exactly once.
    in.ClearArrays();
    EXPECT_EQ(in.GetArrayPool().GetUsedCount(), 0u);
    EXPECT_EQ(object.GetReferenceCount(), 0);
}

} // namespace
