// The script class System: information on the machine and the session (operating system,
// screen, names, address, folders, clock, colours, environment), the shutdown family, the
// installation of a DLL from the program's data, URL opening and download. A singleton made
// at every reset; New refuses it.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "core/RefString.h"

#include <cstdint>

class CISystem : public CIBaseClassImpl {
public:
    explicit CISystem(CInterpretor* interpretor);

    void Execute(int memberId) override;
    int OnObjectDying(CIBaseClassImpl*) override { return 0; }
    bool IsReferenced() override { return true; }

    // The file of the last DownloadFile call that succeeded.
    const RefString& GetDownloadName() const { return m_downloadName; }

private:
    // The members that ask Windows (win32/CISystemWin32.cpp).
    void ExecuteWindows(int memberId);
    void DownloadFile();
    void BrowseUrl();
    void InstallDllFromBank();

    RefString m_downloadName;
};

// The OS constant of a Windows version: platform id, major and minor version.
int32_t OsFromVersion(uint32_t platformId, uint32_t major, uint32_t minor);
// The Windows colour index of a system-colour constant, -1 when the value is not one.
int SystemColourIndex(uint32_t constant);

// What the System class does outside the player, in one place so that tests record it
// instead of shutting down, starting programs or installing files.
class ISystemActions {
public:
    virtual ~ISystemActions() = default;
    // Enables the shutdown privilege in the process token; answers whether it changed it
    // (RestoreShutdownPrivilege then disables it again).
    virtual bool EnableShutdownPrivilege() = 0;
    virtual void RestoreShutdownPrivilege() = 0;
    virtual void EndSession(uint32_t flags) = 0;
    // ShellExecuteA's "open" of the URL: its result.
    virtual intptr_t ShellOpen(const char* url) = 0;
    // The default value of a key under HKEY_CLASSES_ROOT (at most size bytes); false when
    // the key cannot be opened or read.
    virtual bool ReadClassesRoot(const char* key, char* out, uint32_t size) = 0;
    // WinExec of the command line: its result.
    virtual uint32_t RunCommand(const char* commandLine) = 0;
    // Installs the file folder\name as the shared file installName (VerFindFileA and
    // VerInstallFileA), deleting a temporary copy the installer leaves.
    virtual void InstallSharedFile(const char* folder, const char* name, const char* installName) = 0;
};

// The actions in use: the system's, until a test installs others (null restores them).
ISystemActions* SetSystemActions(ISystemActions* actions);
ISystemActions& GetSystemActions();

void RegisterSystemClass();
