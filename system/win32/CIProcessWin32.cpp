// The script class Process, over CreateProcessA.
#include "system/CIProcess.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "core/Value.h"

#include <windows.h>
// The interpreter's GetClassInfo is not the Windows macro of that name.
#undef GetClassInfo

#include <cstring>
#include <vector>

namespace {

// The ids start at 1 because a row with id 0 ends the table below.
enum ProcessMember : uint32_t {
    P_SetCommandLine = 1, P_GetCommandLine, P_Restart, P_Run, P_IsProcessRunning,
    P_GetExitCode, P_SendQuitMessage, P_Terminate,
};

// The first row names the class, the rows after it its members, and the row of zeros marks the
// end.
const MemberRecord ProcessMembers[] = {
    {CLASS_Process, "Process", 0, 0},
    {P_SetCommandLine, "SetCommandLine", 0, 0},
    {P_GetCommandLine, "GetCommandLine", 0, 0},
    {P_Restart, "Restart", 0, 0},
    {P_Run, "Run", 0, 0},
    {P_IsProcessRunning, "IsProcessRunning", 0, 0},
    {P_GetExitCode, "GetExitCode", 0, 0},
    {P_SendQuitMessage, "SendQuitMessage", 0, 0},
    {P_Terminate, "Terminate", 0, 0},
    {0, nullptr, 0, 0},
};
// The last id is 8, and the class row and end row make 10 rows. A member added to just one of the
// two lists stops the build here; an id placed after P_Terminate also needs this line changed.
static_assert(sizeof(ProcessMembers) / sizeof(ProcessMembers[0]) == P_Terminate + 2);

// How long Restart waits for the old child to end after the quit message.
constexpr DWORD RestartWaitMs = 10000;

// An exit-code argument, 0 when omitted.
int32_t CodeArg(CInterpretor* in)
{
    return in->IsArgDefault(0) ? 0 : in->GetArgInt(0);
}

} // namespace

CIProcess::CIProcess(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Process), true)
{
}

// Gives up the handle only; a child that is still running goes on without this object.
CIProcess::~CIProcess()
{
    CloseChild();
}

// The command line is stored before Run reads it. The second argument defaults to 1, start at
// once; values other than 0 and 1 raise error 14. A failed start leaves no child, and the script
// can see that from IsProcessRunning.
void CIProcess::Construct()
{
    CInterpretor* in = m_interpretor;
    if (!in->IsArgDefault(0))
        m_commandLine = in->GetArgString(0);
    int32_t start = in->IsArgDefault(1) ? 1 : in->GetArgInt(1);
    if (start != 0 && start != 1)
        in->RaiseError(14);
    if (start)
        Run();
    OnConstructed();
}

void CIProcess::CloseChild()
{
    if (m_process)
        CloseHandle(m_process);
    // A null handle is the mark for "no child" that Run, SendQuit, Restart and ReadExitCode test.
    m_process = nullptr;
    m_threadId = 0;
}

// Refuses to start while a handle is held, even if that child has already ended; Restart is the
// member that drops the old handle first.
int32_t CIProcess::Run()
{
    if (m_process)
        return 0;
    // CreateProcessA may write into the command line: it gets a copy.
    std::vector<char> line(m_commandLine.c_str(), m_commandLine.c_str() + m_commandLine.GetLength() + 1);
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    // With no application name given, Windows takes the program from the start of the command
    // line, so a program path with spaces belongs in quotes.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS,
                        nullptr, nullptr, &startup, &info))
        return 0;
    // The thread handle is not used again, but the thread id is kept for SendQuit. The process
    // handle stays open for waiting, the exit code and termination.
    CloseHandle(info.hThread);
    m_process = info.hProcess;
    m_threadId = info.dwThreadId;
    return 1;
}

// Posts to the child's first thread and returns without waiting. The code travels as the message's
// wParam, where a message loop finds it as its exit code.
void CIProcess::SendQuit(int32_t exitCode)
{
    if (m_process)
        PostThreadMessageA(m_threadId, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

int32_t CIProcess::Restart(int32_t exitCode)
{
    if (m_process) {
        SendQuit(exitCode);
        // A child that does not end on the quit message (no message loop) is kept, handle
        // and all, so that no second copy starts.
        if (WaitForSingleObject(m_process, RestartWaitMs) == WAIT_TIMEOUT)
            return 0;
        // Must come before Run, which would otherwise see the old handle and answer 0.
        CloseChild();
    }
    return Run();
}

// Leaves code untouched when there is no child or the query fails.
bool CIProcess::ReadExitCode(uint32_t& code) const
{
    DWORD value = 0;
    if (!m_process || !GetExitCodeProcess(m_process, &value))
        return false;
    code = value;
    return true;
}

void CIProcess::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    uint32_t code = 0;
    switch (memberId) {
    case P_SetCommandLine:
        m_commandLine = in->IsArgDefault(0) ? "" : in->GetArgString(0);
        return;
    case P_GetCommandLine: result->SetString(m_commandLine.c_str()); return;
    case P_Restart: result->SetInt(Restart(CodeArg(in))); return;
    case P_Run: result->SetInt(Run()); return;
    case P_IsProcessRunning:
        // While the child runs, Windows reports STILL_ACTIVE (259) as its exit code, so
        // GetExitCode below answers 259 for a running child.
        result->SetInt(ReadExitCode(code) && code == STILL_ACTIVE ? 1 : 0);
        return;
    case P_GetExitCode:
        result->SetInt(ReadExitCode(code) ? static_cast<int32_t>(code) : 0);
        return;
    case P_SendQuitMessage: SendQuit(CodeArg(in)); return;
    case P_Terminate:
        // TerminateProcess returns before the child is gone, hence the wait of up to 5 seconds.
        // The handle is kept, so the exit code can still be read.
        if (m_process && TerminateProcess(m_process, static_cast<UINT>(CodeArg(in))))
            WaitForSingleObject(m_process, 5000);
        return;
    default: CIBaseClassImpl::Execute(memberId);
    }
}

void RegisterProcessClass()
{
    RegisterClassTable(ProcessMembers);
    RegisterClassMakerOf<CIProcess>(CLASS_Process);
}
