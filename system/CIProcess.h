// The script class Process: starts a program from a command line and watches it, asks it to
// quit, restarts it or kills it. One object controls at most one child at a time; the child
// outlives the object.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "core/RefString.h"

#include <cstdint>

class CIProcess : public CIBaseClassImpl {
public:
    explicit CIProcess(CInterpretor* interpretor);
    ~CIProcess() override;

    void Execute(int memberId) override;
    void Construct() override;
    int OnObjectDying(CIBaseClassImpl*) override { return 0; }

private:
    int32_t Run();
    int32_t Restart(int32_t exitCode);
    void SendQuit(int32_t exitCode);
    // The child's exit code, 259 while it runs; false when there is no child or no code.
    bool ReadExitCode(uint32_t& code) const;
    void CloseChild();

    void* m_process = nullptr;  // the child's process handle, null without one
    uint32_t m_threadId = 0;    // the child's main thread, target of the quit message
    RefString m_commandLine;
};

void RegisterProcessClass();
