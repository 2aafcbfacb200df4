// The Program class: the script's control of its own run (end, restart, waits, events,
// collection), its command line and host, value tests, character and colour helpers, the
// string bank, and the OnError handler with the last recorded error.
#pragma once

#include "core/CIBaseClassImpl.h"

#include <cstdint>
#include <string>

class CIError;

class CIProgram : public CIBaseClassImpl {
public:
    explicit CIProgram(CInterpretor* interpretor);

    void Execute(int memberId) override;
    bool IsReferenced() override { return true; }

    // The OnError route records every handled error here.
    void RecordError(const CIError& error);
    uint32_t GetErrorHandler() const { return m_onError; }
    int32_t GetRecordedCode() const { return m_errorCode; }

private:
    int32_t m_errorCode = 0;
    int32_t m_errorExtra = INT32_MIN;
    std::string m_errorText;
    int32_t m_errorColumn = INT32_MIN;
    int32_t m_errorLine = INT32_MIN;
    uint32_t m_onError = 0;
};

// Registers the member table and the maker-less class record of Program.
void RegisterProgramClass();
