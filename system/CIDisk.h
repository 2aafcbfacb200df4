// The script class Disk: drives, folders and file names.
// A singleton made at every reset; New refuses it.
// Its members join with the rest of its library; until then it has its class record only.
#pragma once

#include "core/CIBaseClassImpl.h"

#include <cstdint>

class CIDisk : public CIBaseClassImpl {
public:
    explicit CIDisk(CInterpretor* interpretor);
    bool IsReferenced() override { return true; }

    // The system error code of the last failing file operation that records one.
    uint32_t GetLastDiskError() const { return m_lastError; }
    void SetLastDiskError(uint32_t code) { m_lastError = code; }

private:
    uint32_t m_lastError = 0;
};

// Registers the maker of the singleton.
void RegisterDiskClass();
