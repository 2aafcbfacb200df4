// The script class Binary: a raw byte buffer that scripts load from the binary-data bank or a
// file, read and write typed values in at byte offsets in a chosen byte order, move, copy,
// compare and search, and save to a file. The Clipboard and Serial classes use its buffer.
#pragma once

#include "core/CIBaseClassImpl.h"

#include <cstdint>

class CIBinary : public CIBaseClassImpl {
public:
    explicit CIBinary(CInterpretor* interpretor);
    ~CIBinary() override;

    void Execute(int memberId) override;
    int OnObjectDying(CIBaseClassImpl*) override { return 0; }
    // With arguments, loads as LoadData does.
    void Construct() override;

    int32_t GetSize() const { return m_size; }
    uint8_t* GetData() const { return m_data; }
    int32_t GetByteOrder() const { return m_byteOrder; }
    void SetByteOrder(int32_t order) { m_byteOrder = order; }
    // Frees the buffer and allocates size bytes (content undefined); false leaves it empty.
    bool AllocateData(int32_t size);
    // Grows or shrinks the buffer keeping its first bytes; false leaves it unchanged.
    bool ResizeData(int32_t size);
    void FreeData();

private:
    int32_t LoadData();
    int32_t SaveData();
    int32_t MoveData();
    int32_t CopyData();
    int32_t Find();
    void GetValue(int memberId);
    void SetValue(int memberId);

    int32_t m_size = 0;
    uint8_t* m_data = nullptr;  // owned; malloc'd so that it can be resized in place
    int32_t m_byteOrder;
};

// Registers the member table, the constants and the maker.
void RegisterBinaryClass();
