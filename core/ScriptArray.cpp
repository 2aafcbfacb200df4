// Script arrays: shaping, growth, element stores and destruction.
#include "core/ScriptArray.h"

#include "core/Interpretor.h"
#include "core/Value.h"

#include <new>

namespace {

constexpr int32_t ErrorBadIndexCount = 14;
constexpr int32_t ErrorNoMemory = 15;
constexpr int32_t ErrorIndex = 45;
constexpr int32_t ErrorDimensions = 66;
constexpr int32_t NoExtra = INT32_MIN;

} // namespace

void ScriptArray::Raise(int32_t code, int32_t extra) const
{
    m_interpretor->RaiseError(code, extra);
}

uint32_t ScriptArray::PositionOf(const uint32_t* indices) const
{
    int last = m_dimensionCount - 1;
    uint32_t position = indices[last];
    for (int d = last - 1; d >= 0; --d)
        position = position * m_sizes[d] + indices[d];
    return position;
}

uint32_t ScriptArray::ResolveSlow(const int32_t* indices, int count)
{
    if (m_dimensionCount == 0)
        return Shape(indices, count);
    if (count != m_dimensionCount)
        Raise(ErrorDimensions, m_dimensionCount);

    if (count == 1) {
        uint32_t index = uint32_t(indices[0]);
        if (index < m_sizes[0])
            return index;
        if (index >= SizeLimit) // negative indices included
            Raise(ErrorIndex, NoExtra);
        if (!m_storage.SetSize(int32_t(index + 1)))
            Raise(ErrorNoMemory, NoExtra);
        m_sizes[0] = index + 1;
        return index;
    }

    uint32_t wanted[MaxDimensions] = {};
    uint32_t highest[MaxDimensions];
    bool grow = false;
    for (int d = 0; d < count; ++d) {
        // Beyond three dimensions a negative index is refused here; below, Grow refuses it.
        if (count > 3 && indices[d] < 0)
            Raise(ErrorIndex, d + 1);
        wanted[d] = uint32_t(indices[d]);
        if (wanted[d] >= m_sizes[d])
            grow = true;
        highest[d] = wanted[d] > m_sizes[d] - 1 ? wanted[d] : m_sizes[d] - 1;
    }
    if (grow)
        Grow(highest, count);
    return PositionOf(wanted);
}

namespace {

// The sizes for the highest indices, each below the size limit (else the 1-based number of the
// first dimension that is not, as a negative number), and their element count, which must stay
// below the limit too (else 0): a count computed in 32 bits could wrap and give less storage
// than the shape needs.
int64_t SizesFor(const uint32_t* highest, int count, uint32_t* sizes)
{
    for (int d = 0; d < count; ++d) {
        if (highest[d] >= ScriptArray::SizeLimit - 1)
            return -(d + 1);
        sizes[d] = highest[d] + 1;
    }
    uint64_t product = 1;
    for (int d = 0; d < count; ++d) {
        product *= sizes[d];
        if (product > ScriptArray::SizeLimit)
            return 0;
    }
    return int64_t(product);
}

} // namespace

uint32_t ScriptArray::Shape(const int32_t* indices, int count)
{
    if (count < 1 || count > MaxDimensions)
        Raise(ErrorBadIndexCount, count);
    uint32_t highest[MaxDimensions];
    for (int d = 0; d < count; ++d) {
        if (indices[d] < 0)
            Raise(ErrorIndex, d + 1);
        highest[d] = uint32_t(indices[d]);
    }
    uint32_t sizes[MaxDimensions];
    int64_t product = SizesFor(highest, count, sizes);
    if (product < 0)
        Raise(ErrorIndex, int32_t(-product));
    if (product == 0 || !m_storage.SetSize(int32_t(product)))
        Raise(ErrorNoMemory, NoExtra);
    for (int d = 0; d < count; ++d)
        m_sizes[d] = sizes[d];
    m_dimensionCount = count;
    return uint32_t(product - 1);
}

void ScriptArray::Grow(const uint32_t* highest, int count)
{
    uint32_t sizes[MaxDimensions];
    int64_t product = SizesFor(highest, count, sizes);
    if (product < 0)
        Raise(ErrorIndex, int32_t(-product));
    if (product == 0)
        Raise(ErrorNoMemory, NoExtra);
    uint32_t oldCount = uint32_t(m_storage.GetCount());
    if (!m_storage.SetSize(int32_t(product)))
        Raise(ErrorNoMemory, NoExtra);

    uint32_t oldSizes[MaxDimensions];
    bool moves = false;
    for (int d = 0; d < count; ++d) {
        oldSizes[d] = m_sizes[d];
        m_sizes[d] = sizes[d];
        moves = moves || (d < count - 1 && sizes[d] != oldSizes[d]);
    }
    // Growing the last dimension alone keeps every element where it is: an array grown row by
    // row costs the new row, not a walk of all the rows before it.
    if (!moves)
        return;
    // Every element moves to the position of its indices in the new shape. New positions are
    // never below old ones and keep their order, so walking from the last old position down
    // moves each element into a slot that is free or already vacated.
    void** items = m_storage.GetData();
    uint32_t counter[MaxDimensions];
    for (int d = 0; d < count; ++d)
        counter[d] = oldSizes[d] - 1;
    for (uint32_t old = oldCount; old-- > 0;) {
        uint32_t position = PositionOf(counter);
        if (position != old && items[old]) {
            items[position] = items[old];
            items[old] = nullptr;
        }
        for (int d = 0; d < count; ++d) {
            if (counter[d] > 0) {
                --counter[d];
                break;
            }
            counter[d] = oldSizes[d] - 1;
        }
    }
}

namespace {
// Blocks double from the first size up to the largest. Few, large blocks for a big array keep
// the heap from interleaving them with its storage block, which grows in small steps and has
// to move (copied to fresh pages) whenever a new value block was placed behind it.
constexpr uint32_t FirstBlockElements = 8;
constexpr uint32_t LargestBlockElements = 65536;
} // namespace

void ScriptArray::AddElementBlock()
{
    static_assert(sizeof(ElementBlock) % alignof(CValue) == 0, "values follow the header aligned");
    uint32_t capacity = m_blocks ? m_blocks->capacity * 2 : FirstBlockElements;
    if (capacity > LargestBlockElements)
        capacity = LargestBlockElements;
    void* memory = ::operator new(sizeof(ElementBlock) + capacity * sizeof(CValue), std::nothrow);
    if (memory == nullptr)
        Raise(ErrorNoMemory, NoExtra);
    m_blocks = new (memory) ElementBlock{m_blocks, 0, capacity};
}

void ScriptArray::FreeElementBlocks()
{
    while (ElementBlock* block = m_blocks) {
        m_blocks = block->next;
        ::operator delete(block);
    }
}

int ScriptArray::SetElementText(const int32_t* indices, int count, const char* text)
{
    uint32_t position = ElementPosition(indices, count);
    if (text == nullptr)
        return 1;
    CValue* element = ElementForWrite(position);
    bool heldObject = element->GetType() == CValue::Object;
    element->SetString(text);
    if (heldObject)
        --m_objectElementCount;
    return 1;
}

int ScriptArray::SetElementValue(const int32_t* indices, int count, const CValue* value)
{
    uint32_t position = ElementPosition(indices, count);
    return SetElementValueAt(position, value);
}

int ScriptArray::SetElementValueAt(uint32_t position, const CValue* value)
{
    if (value == nullptr || position >= GetElementCount())
        return 1;
    CValue* element = ElementForWrite(position);
    bool heldObject = element->GetType() == CValue::Object;
    element->CopyFrom(*value);
    if (heldObject)
        --m_objectElementCount;
    if (element->GetType() == CValue::Object)
        ++m_objectElementCount;
    return 1;
}

void ScriptArray::Destroy()
{
    if (m_handle != 0) {
        m_interpretor->GetArrayPool().Remove(m_handle);
        m_handle = 0;
    }
    for (int32_t i = 0, n = m_storage.GetCount(); i < n; ++i) {
        CValue* element = static_cast<CValue*>(m_storage.GetAt(i));
        m_storage.SetAt(i, nullptr);
        if (element != nullptr)
            element->~CValue();
    }
    m_storage.RemoveAll();
    FreeElementBlocks();
    m_referenceCount = 0;
    m_objectElementCount = 0;
}

namespace {

// Arrays whose count fell to 0 are destroyed one after another rather than by recursion, so
// that deeply nested arrays cannot exhaust the stack. Arrays live on the main thread only.
ScriptArray* g_dyingArrays = nullptr;
bool g_destroyingArrays = false;

} // namespace

void ScriptArray::Release(ScriptArray* array)
{
    if (--array->m_referenceCount > 0)
        return;
    array->m_nextDying = g_dyingArrays;
    g_dyingArrays = array;
    if (g_destroyingArrays)
        return; // an outer release is destroying arrays and takes this one too
    g_destroyingArrays = true;
    while (ScriptArray* dying = g_dyingArrays) {
        g_dyingArrays = dying->m_nextDying;
        delete dying;
    }
    g_destroyingArrays = false;
}

// The interpreter's pool is emptied beside the arrays it holds.
void CInterpretor::ClearArrays()
{
    // Every array leaves the pool first, so that elements releasing arrays find none and only
    // this walk destroys them.
    HandlePool& pool = GetArrayPool();
    ScriptArray* all = nullptr;
    uint32_t cursor = pool.GetHead();
    while (ScriptArray* array = static_cast<ScriptArray*>(pool.Next(&cursor))) {
        array->ForgetHandle();
        array->m_nextDying = all;
        all = array;
    }
    pool.RemoveAll();
    while (all) {
        ScriptArray* next = all->m_nextDying;
        delete all;
        all = next;
    }
}
