// Script arrays: values under one to ten integer indices.
//
// An array lives in its interpreter's array pool and is held by values through its handle with
// a reference count. It is shaped by its first access and grows whenever an access names an
// element beyond its sizes; it never shrinks. The first index varies fastest: with sizes
// s0, s1, ... the element (i0, i1, i2, ...) is at position i0 + s0 * (i1 + s1 * (i2 + ...)).
// Elements are heap values owned by the array, made on first write in blocks that the array
// keeps; a never-set element is a null entry of the storage.
#pragma once

#include "core/PtrArray.h"
#include "core/Value.h"

#include <cstdint>
#include <new>

class CInterpretor;

class ScriptArray {
public:
    static constexpr int MaxDimensions = 10;
    // Every size, and the element count, stays below this.
    static constexpr uint32_t SizeLimit = 0x1FFFFFFF;

    explicit ScriptArray(CInterpretor* interpretor) : m_interpretor(interpretor) {}
    ~ScriptArray() { Destroy(); }
    ScriptArray(const ScriptArray&) = delete;
    ScriptArray& operator=(const ScriptArray&) = delete;

    // The position of the indices, shaping or growing the array as needed.
    uint32_t ElementPosition(const int32_t* indices, int count)
    {
        if (count == m_dimensionCount) {
            // Inside the sizes: one multiply-add per dimension, no allocation.
            if (count == 1 && uint32_t(indices[0]) < m_sizes[0])
                return uint32_t(indices[0]);
            if (count == 2 && uint32_t(indices[0]) < m_sizes[0] && uint32_t(indices[1]) < m_sizes[1])
                return uint32_t(indices[0]) + m_sizes[0] * uint32_t(indices[1]);
        }
        return ResolveSlow(indices, count);
    }
    // The element of a one- or two-dimensional array of that shape at indices inside its sizes;
    // null when never set or for any other shape or index (which ElementPosition resolves).
    CValue* SetElementInside(int32_t i) const
    {
        return m_dimensionCount == 1 && uint32_t(i) < m_sizes[0] ? GetAt(uint32_t(i)) : nullptr;
    }
    CValue* SetElementInside(int32_t i, int32_t j) const
    {
        return m_dimensionCount == 2 && uint32_t(i) < m_sizes[0] && uint32_t(j) < m_sizes[1]
                   ? GetAt(uint32_t(i) + m_sizes[0] * uint32_t(j))
                   : nullptr;
    }
    // Makes the element just past the end of a one-dimensional array when its storage has room
    // for it; false, with nothing changed, for any other case (which ElementPosition resolves).
    bool ExtendInPlace(int32_t i)
    {
        if (m_dimensionCount != 1 || uint32_t(i) != m_sizes[0] || uint32_t(i) >= SizeLimit ||
            m_storage.GetCount() != i || !m_storage.AddInPlace())
            return false;
        m_sizes[0] = uint32_t(i) + 1;
        return true;
    }
    // First access of an unshaped array; the position of the named element, the last one.
    uint32_t Shape(const int32_t* indices, int count);
    // Rebuilds the storage so that every dimension reaches its highest index; elements keep
    // their indices.
    void Grow(const uint32_t* highest, int count);

    // The element becomes a copy of the text (null changes nothing); answers 1.
    int SetElementText(const int32_t* indices, int count, const char* text);
    // The element becomes a copy of the value (null changes nothing); answers 1.
    int SetElementValue(const int32_t* indices, int count, const CValue* value);
    // The same at a resolved position; a position beyond the storage stores nothing.
    int SetElementValueAt(uint32_t position, const CValue* value);
    // The same for a number, inline: element writes are most of what array loops do.
    void SetNumberAt(uint32_t position, const CValue& number)
    {
        if (position >= GetElementCount())
            return;
        CValue* element = ElementForWrite(position);
        if (element->GetType() == CValue::Object)
            --m_objectElementCount;
        element->CopyFrom(number);
    }

    // The element at a position, null when never set or beyond the storage.
    CValue* GetAt(uint32_t position) const { return static_cast<CValue*>(m_storage.GetAt(int32_t(position))); }
    uint32_t GetElementCount() const { return uint32_t(m_storage.GetCount()); }

    // Leaves the pool when the handle is set, releases and frees every element and the storage.
    void Destroy();

    // Reference counting by the values that hold the handle. Release destroys and deletes the
    // array when the count reaches 0.
    void AddRef() { ++m_referenceCount; }
    static void Release(ScriptArray* array);

    uint32_t GetHandle() const { return m_handle; }
    void SetHandle(uint32_t handle) { m_handle = handle; }
    // The pool is being emptied as a whole: the array no longer removes itself from it.
    void ForgetHandle() { m_handle = 0; }
    int32_t GetReferenceCount() const { return m_referenceCount; }
    int GetDimensionCount() const { return m_dimensionCount; }
    uint32_t GetSize(int dimension) const { return m_sizes[dimension]; }
    int32_t GetObjectElementCount() const { return m_objectElementCount; }
    CInterpretor* GetInterpretor() const { return m_interpretor; }

    // Set while a walk over the elements runs, so that an array that holds itself is not
    // walked again.
    bool m_walking = false;

private:
    uint32_t ResolveSlow(const int32_t* indices, int count);
    uint32_t PositionOf(const uint32_t* indices) const;
    // The element at a position inside the storage, made unset when missing (error 15 when it
    // cannot be).
    CValue* ElementForWrite(uint32_t position)
    {
        if (CValue* element = GetAt(position))
            return element;
        if (!m_blocks || m_blocks->used == m_blocks->capacity)
            AddElementBlock();
        CValue* element = new (m_blocks->Slot(m_blocks->used++)) CValue(m_interpretor); // owned by the storage
        m_storage.SetAt(int32_t(position), element);
        return element;
    }
    [[noreturn]] void Raise(int32_t code, int32_t extra) const;

    uint32_t m_handle = 0;
    int32_t m_referenceCount = 0;
    int m_dimensionCount = 0;
    uint32_t m_sizes[MaxDimensions] = {};
    PtrArray m_storage;
    CInterpretor* m_interpretor;
    int32_t m_objectElementCount = 0;
    ScriptArray* m_nextDying = nullptr; // in a list of arrays to destroy
    // Element values live in blocks of the array's own, taken in turn as elements are first
    // written and freed together by Destroy: one allocation serves many elements.
    struct ElementBlock {
        ElementBlock* next;
        uint32_t used;
        uint32_t capacity;
        // The values follow the header.
        CValue* Slot(uint32_t i) { return reinterpret_cast<CValue*>(this + 1) + i; }
    };
    ElementBlock* m_blocks = nullptr;
    // A block for the next elements, larger than the last one.
    void AddElementBlock();
    void FreeElementBlocks();

    friend class CInterpretor; // ClearArrays
};
