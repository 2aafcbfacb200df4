// The System members that ask Windows, the URL opening and the download.
#include "system/CISystem.h"

#include "core/Bank.h"
#include "core/FileHandle.h"
#include "core/FilePaths.h"
#include "core/InputStream.h"
#include "core/Interpretor.h"
#include "core/StreamStatus.h"
#include "core/Value.h"
#include "surface/win32/SystemColors.h"
#include "system/SystemMembers.h"
#include "system/UrlFetcher.h"
#include "system/UrlRules.h"

#include <winsock.h>
#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <urlmon.h>
#include <wininet.h>
#include <winver.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Size of the host, path and first canonical buffer in ParseUrl; of these, the canonical one can
// grow.
constexpr size_t UrlBufferSize = 2084;
// Serves both the fallback command in OpenUrl and the file name in ReservedName.
constexpr size_t CommandBufferSize = 520;
constexpr DWORD ProfileValueSize = 260;
constexpr uint32_t DownloadPollMs = 500;

// The system's own actions.
class WindowsActions final : public ISystemActions {
public:
    bool EnableShutdownPrivilege() override { return SetShutdownPrivilege(true); }
    void RestoreShutdownPrivilege() override { SetShutdownPrivilege(false); }
    void EndSession(uint32_t flags) override { ExitWindowsEx(flags, 0); }
    intptr_t ShellOpen(const char* url) override
    {
        return reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", url, nullptr, nullptr, SW_SHOWNORMAL));
    }
    // Reads the default value of a key below HKEY_CLASSES_ROOT. out is written on a false return
    // too, so callers use it only after true; size must be at least 1.
    bool ReadClassesRoot(const char* key, char* out, uint32_t size) override
    {
        HKEY opened;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
            return false;
        // One byte is held back because registry text may be stored without a terminator. With a
        // size of 260 at most 259 bytes are read, and the terminator lands at index 259 or before.
        // A longer value makes the query fail and is not cut.
        DWORD length = size - 1;
        DWORD type = 0;
        LONG status = RegQueryValueExA(opened, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(out), &length);
        RegCloseKey(opened);
        if (status != ERROR_SUCCESS)
            return false;
        out[length < size ? length : size - 1] = '\0';
        return true;
    }
    uint32_t RunCommand(const char* commandLine) override { return WinExec(commandLine, SW_SHOWNORMAL); }
    // VerFindFileA suggests the folder for a shared file and tells where a present copy lies;
    // VerInstallFileA then copies the source there under installName. Its flags are 0, so an older
    // version is not forced over a newer one.
    void InstallSharedFile(const char* folder, const char* name, const char* installName) override
    {
        std::string source = folder, file = name, target = installName;
        char windows[MAX_PATH] = {};
        GetWindowsDirectoryA(windows, MAX_PATH);
        char destination[MAX_PATH] = {};
        char current[MAX_PATH] = {};
        UINT destinationLength = MAX_PATH;
        UINT currentLength = MAX_PATH;
        VerFindFileA(VFFF_ISSHAREDFILE, file.data(), windows, source.data(), current, &currentLength,
                     destination, &destinationLength);
        char leftover[MAX_PATH] = {};
        UINT leftoverLength = MAX_PATH;
        VerInstallFileA(0, file.data(), target.data(), source.data(), destination, current, leftover,
                        &leftoverLength);
        // VerInstallFileA names here a temporary copy it had to leave in the destination folder;
        // it is removed so that it does not stay behind.
        if (leftover[0])
            DeleteFileA((std::string(destination) + "\\" + leftover).c_str());
    }

private:
    // Enables or disables the shutdown privilege; true when the token took the change.
    static bool SetShutdownPrivilege(bool enable)
    {
        HANDLE token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
            return false;
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
        // AdjustTokenPrivileges reports success even if the token does not hold the privilege, and
        // only the last error tells the difference. GetLastError must therefore follow it
        // directly, before CloseHandle can change the value.
        bool changed = LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid) &&
                       AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                       GetLastError() == ERROR_SUCCESS;
        CloseHandle(token);
        return changed;
    }
};

// Null means that GetSystemActions answers the Windows ones. The pointer is borrowed and is not
// deleted here.
ISystemActions* installedActions = nullptr;

// A text result from a buffer filler: answers the text, or "" when the query fails.
template <class Query>
void StoreQueried(CValue* result, DWORD size, Query query)
{
    // The buffer has one byte more than the query is told. That byte is set to zero at the end, so
    // the text has an end even if the query fills all the space it was given.
    std::vector<char> buffer(size + 1, '\0');
    if (!query(buffer.data(), size))
        buffer[0] = '\0';
    buffer[size] = '\0';
    result->SetString(buffer.data());
}

// A negative index asks for the colour depth, which is bits per pixel times planes, for example 32
// * 1 = 32. Other values go to GetDeviceCaps as they are. Without a screen context the answer is
// 0.
int DeviceCap(int what)
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return 0;
    int value = what < 0 ? GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES)
                         : GetDeviceCaps(screen, what);
    ReleaseDC(nullptr, screen);
    return value;
}

OSVERSIONINFOA Version()
{
    OSVERSIONINFOA info{};
    // GetVersionExA refuses a structure whose size is not set. The other fields start at zero, so
    // a failed call reads as version 0.0.
    info.dwOSVersionInfoSize = sizeof info;
    GetVersionExA(&info);
    return info;
}

// The loopback address is the answer if any step fails; with several addresses the first one
// counts. Winsock must have been started before, or gethostname fails.
void StoreComputerIP(CValue* result)
{
    char name[260];
    const char* address = "127.0.0.1";
    if (gethostname(name, sizeof name - 1) == 0) {
        // gethostname may leave a cut name without a terminator.
        name[sizeof name - 1] = '\0';
        hostent* host = gethostbyname(name);
        if (host && host->h_addr_list && host->h_addr_list[0]) {
            in_addr first;
            std::memcpy(&first, host->h_addr_list[0], sizeof first);
            // inet_ntoa answers a buffer owned by Winsock that a later call may overwrite, so the
            // text is passed to the result with no other Winsock call between.
            if (const char* text = inet_ntoa(first))
                address = text;
        }
    }
    result->SetString(address);
}

// The whole URL with its %-escapes decoded and its outer white space removed.
std::string UnescapeUrl(const std::string& url)
{
    // Trimming comes before decoding, so blanks written as escapes survive: " a%20b%20 " is
    // trimmed to "a%20b%20" and decoded to "a b ". A text of nothing but white space gives npos
    // here and becomes empty, because substr would throw on that position.
    size_t first = url.find_first_not_of(" \t\r\n");
    size_t last = url.find_last_not_of(" \t\r\n");
    std::string trimmed = first == std::string::npos ? "" : url.substr(first, last - first + 1);
    // The length -1 makes the count include the terminator. Should the call answer 0, the vector
    // still gets one zero element, which reads as empty text.
    int wide = MultiByteToWideChar(CP_ACP, 0, trimmed.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> text(size_t(wide > 0 ? wide : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, trimmed.c_str(), -1, text.data(), wide);
    DWORD capacity = DWORD(trimmed.size() + 276);
    // The buffer starts zeroed and its last element is set to zero again after the call, since the
    // conversion back searches for the end of the text.
    std::vector<wchar_t> decoded(capacity, L'\0');
    DWORD length = 0;
    CoInternetParseUrl(text.data(), PARSE_UNESCAPE, 0, decoded.data(), capacity - 1, &length, 0);
    decoded[capacity - 1] = L'\0';
    int bytes = WideCharToMultiByte(CP_ACP, 0, decoded.data(), -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> out(size_t(bytes > 0 ? bytes : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, decoded.data(), -1, out.data(), bytes, nullptr, nullptr);
    return out.data();
}

// WinInet's scheme number (1 to 7) of a valid URL, 0 for another scheme, -1 when invalid.
int ParseUrl(const char* url)
{
    // Works in two steps: WinInet first brings the URL into canonical form, then splits it. A
    // failure in either step counts as invalid.
    std::string working = WorkingUrl(url);
    std::vector<char> canonical(UrlBufferSize, '\0');
    DWORD length = DWORD(canonical.size());
    if (!InternetCanonicalizeUrlA(working.c_str(), canonical.data(), &length, ICU_BROWSER_MODE)) {
        // When the buffer is too small, length holds the size needed, and the second try uses a
        // buffer of that size plus one. Other errors end the parse at once.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return -1;
        canonical.assign(size_t(length) + 1, '\0');
        length = DWORD(canonical.size());
        if (!InternetCanonicalizeUrlA(working.c_str(), canonical.data(), &length, ICU_BROWSER_MODE))
            return -1;
    }
    std::vector<char> host(UrlBufferSize, '\0');
    std::vector<char> path(UrlBufferSize, '\0');
    URL_COMPONENTSA parts{};
    parts.dwStructSize = sizeof parts;
    // The host and path texts are not used afterwards, but asking for them makes the split fail if
    // either does not fit its buffer, so such a URL counts as invalid.
    parts.lpszHostName = host.data();
    parts.dwHostNameLength = DWORD(host.size());
    parts.lpszUrlPath = path.data();
    parts.dwUrlPathLength = DWORD(path.size());
    if (!InternetCrackUrlA(canonical.data(), 0, 0, &parts))
        return -1;
    // WinInet's number for an unknown scheme is -1. Turning it into 0 keeps it apart from this
    // function's own -1, so OpenUrl still offers such a URL to the shell. INTERNET_SCHEME_HTTP,
    // for example, is 3 and passes unchanged.
    return parts.nScheme >= 1 && parts.nScheme <= 7 ? int(parts.nScheme) : 0;
}

// Tries the shell first and falls back to the open command registered for the scheme. The answer
// is 1 when one of them took the URL, else 0.
int OpenUrl(const char* url)
{
    int scheme = ParseUrl(url);
    if (scheme < 0)
        return 0;
    ISystemActions& actions = GetSystemActions();
    // ShellExecuteA reports success with a value above 32; smaller ones are error codes.
    if (actions.ShellOpen(url) > 32)
        return 1;
    const char* key = FallbackKey(scheme);
    if (!key)
        return 0;
    char type[ProfileValueSize];
    char registered[ProfileValueSize];
    char command[CommandBufferSize];
    // The chain stops at the first step that fails, since each needs the text of the one before.
    // If the key's default value is "htmlfile", the command is read from
    // "htmlfile\shell\open\command" and then joined with the URL.
    if (!actions.ReadClassesRoot(key, type, sizeof type) ||
        !actions.ReadClassesRoot((std::string(type) + "\\shell\\open\\command").c_str(),
                                 registered, sizeof registered) ||
        !BuildFallbackCommand(registered, url, command, sizeof command))
        return 0;
    // WinExec succeeds with values above 31, so 32 counts as success here, unlike with
    // ShellExecuteA.
    return actions.RunCommand(command) >= 32 ? 1 : 0;
}

// The download name reserved for one DownloadFile call: its file is made at once, so that a
// DownloadFile run by a handler while this one waits cannot be given the same name; deleted on
// every way out but success.
class ReservedName {
public:
    ~ReservedName()
    {
        // The flag is false before Reserve, after a failed Reserve and after Keep; in those cases
        // there is nothing to delete.
        if (m_reserved)
            DeletePath(m_name);
    }
    bool Reserve()
    {
        m_reserved = CreateTempFileName(nullptr, "plm", m_name, ".dwn", 1, 0) != 0;
        return m_reserved;
    }
    // Hands the duty to delete over to the caller. The pointer leads into this object, so the text
    // must be copied before the object goes.
    const char* Keep()
    {
        m_reserved = false;
        return m_name;
    }
    const char* Name() const { return m_name; }

private:
    char m_name[CommandBufferSize] = {};
    bool m_reserved = false;
};

// FetchAndWait takes a plain function and a void pointer; DownloadFile passes its interpreter as
// that pointer and it is turned back here.
void PumpWhileWaiting(void* interpretor)
{
    static_cast<CInterpretor*>(interpretor)->WaitPumping(1);
}

} // namespace

// Answers the earlier pointer so that a caller can put it back; null brings the Windows actions
// back. An installed object must live as long as it is installed.
ISystemActions* SetSystemActions(ISystemActions* actions)
{
    ISystemActions* previous = installedActions;
    installedActions = actions;
    return previous;
}

ISystemActions& GetSystemActions()
{
    static WindowsActions windows;
    return installedActions ? *installedActions : windows;
}

void CISystem::ExecuteWindows(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    switch (memberId) {
    case S_GetOS: {
        OSVERSIONINFOA v = Version();
        result->SetInt(OsFromVersion(v.dwPlatformId, v.dwMajorVersion, v.dwMinorVersion));
        return;
    }
    case S_GetOSRelease: result->SetInt(int32_t(Version().dwMajorVersion)); return;
    case S_GetOSSubRelease: result->SetInt(int32_t(Version().dwMinorVersion)); return;
    case S_GetScreenWidth: result->SetInt(DeviceCap(HORZRES)); return;
    case S_GetScreenHeight: result->SetInt(DeviceCap(VERTRES)); return;
    case S_GetScreenDepth: result->SetInt(DeviceCap(-1)); return;
    case S_GetComputerName:
        // The lambda takes n by value because GetComputerNameA writes a length back through the
        // pointer; StoreQueried's own size stays as it was.
        StoreQueried(result, MAX_COMPUTERNAME_LENGTH + 1, [](char* b, DWORD n) { return GetComputerNameA(b, &n) != 0; });
        return;
    case S_GetComputerIP: StoreComputerIP(result); return;
    case S_ShutDown:
    case S_PowerOff:
    case S_Restart: {
        // Indexed by the distance from S_ShutDown, so the three ids must follow one another in the
        // order of these flags.
        static const uint32_t flags[] = {EWX_SHUTDOWN, EWX_POWEROFF, EWX_REBOOT};
        ISystemActions& actions = GetSystemActions();
        // The shutdown privilege is enabled only around the call.
        bool enabled = actions.EnableShutdownPrivilege();
        actions.EndSession(flags[memberId - S_ShutDown]);
        if (enabled)
            actions.RestoreShutdownPrivilege();
        return;
    }
    // Ending just the user's own session needs no shutdown privilege, so none is enabled.
    case S_Logout: GetSystemActions().EndSession(EWX_LOGOFF); return;
    case S_GetDLLDirectory:
        StoreQueried(result, MAX_PATH, [](char* b, DWORD n) { return GetSystemDirectoryA(b, n) != 0; });
        return;
    case S_GetUserName:
        StoreQueried(result, 257, [](char* b, DWORD n) { return GetUserNameA(b, &n) != 0; });
        return;
    case S_GetOSDirectory:
        StoreQueried(result, MAX_PATH, [](char* b, DWORD n) { return GetWindowsDirectoryA(b, n) != 0; });
        return;
    case S_GetTempDirectory:
        StoreQueried(result, MAX_PATH, [](char* b, DWORD n) { return GetTempPathA(n, b) != 0; });
        return;
    // Counts milliseconds since Windows started. The stored number turns negative after about 24.8
    // days, and the count begins again at 0 after about 49.7.
    case S_GetElapsedTime: result->SetInt(int32_t(timeGetTime())); return;
    case S_GetCurrentMonth:
    case S_GetCurrentDay:
    case S_GetCurrentYear:
    case S_GetCurrentHour:
    case S_GetCurrentMinute:
    case S_GetCurrentSecond:
    case S_GetDayOfWeek:
    case S_GetCurrentMilliseconds: {
        SYSTEMTIME t;
        GetLocalTime(&t);
        // The array follows the order of the member ids, which must be consecutive:
        // S_GetCurrentYear lies 2 after S_GetCurrentMonth and picks wYear. wDayOfWeek counts from
        // 0 for Sunday.
        const WORD parts[] = {t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute, t.wSecond, t.wDayOfWeek, t.wMilliseconds};
        result->SetInt(parts[memberId - S_GetCurrentMonth]);
        return;
    }
    case S_BrowseURL: BrowseUrl(); return;
    case S_InstallDLLFromBank: InstallDllFromBank(); return;
    case S_GetSysColor: {
        CValue* value = in->GetArg(0);
        if (in->GetArgCount() != 1 || (value->GetType() != CValue::Int && value->GetType() != CValue::Double))
            in->RaiseError(14);
        int index = SystemColourIndex(uint32_t(value->GetInt()));
        if (index < 0)
            in->RaiseError(14);
        uint32_t c = GetSystemColor(index);
        // Swaps the lowest and the third byte, leaves the middle one and drops the top one:
        // 0x112233 becomes 0x332211.
        result->SetInt(int32_t(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)));
        return;
    }
    case S_IsGradientCaptionEnabled: {
        BOOL on = FALSE;
        result->SetInt(SystemParametersInfoA(SPI_GETGRADIENTCAPTIONS, 0, &on, 0) && on ? 1 : 0);
        return;
    }
    case S_ParseEnvironmentString: {
        if (in->GetArg(0)->GetType() != CValue::Text)
            in->RaiseError(14);
        const char* text = in->GetArgString(0);
        // With no buffer the call answers the size needed, which the second call then gets with
        // one to spare.
        DWORD size = ExpandEnvironmentStringsA(text, nullptr, 0);
        StoreQueried(result, size + 1, [text](char* b, DWORD n) { return ExpandEnvironmentStringsA(text, b, n) != 0; });
        return;
    }
    case S_GetEnvironmentVariable: {
        if (in->IsArgDefault(0))
            in->RaiseError(14);
        const char* name = in->GetArgString(0);
        if (!*name)
            in->RaiseError(14);
        // An undefined variable gives size 0; the second call then answers 0 as well and the
        // result is "". An empty variable looks the same to the script.
        DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
        StoreQueried(result, size + 1, [name](char* b, DWORD n) { return GetEnvironmentVariableA(name, b, n) != 0; });
        return;
    }
    case S_DownloadFile: DownloadFile(); return;
    default: return;
    }
}

void CISystem::BrowseUrl()
{
    CInterpretor* in = m_interpretor;
    if (in->IsArgDefault(0))
        return;
    OpenUrl(in->GetArgString(0));
}

// The order matters: the name is reserved before the transfer and kept only after it succeeded,
// and then the file is registered as temporary. On the ways out before that, the script gets the
// empty text.
void CISystem::DownloadFile()
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    if (in->IsArgDefault(0))
        in->RaiseError(14);
    std::string text = in->GetArgString(0);
    char folder[MAX_PATH + 1] = {};
    // A current folder that does not fit is replaced by empty text, so no cut path reaches
    // DownloadUrl.
    if (GetCurrentDir(sizeof folder, folder) >= sizeof folder)
        folder[0] = '\0';
    std::string url = UnescapeUrl(DownloadUrl(text.c_str(), folder));
    result->SetString("");
    if (text.empty())
        return;
    // Each call keeps its own name: a handler run while this one waits may download too.
    ReservedName name;
    LUrlFetcherSync fetcher(MakeWinInetTransport("Pelmira Studio"));
    if (!name.Reserve())
        return;
    // On failure the destructor of name deletes whatever has arrived. name is declared before
    // fetcher, so the fetcher is gone by then.
    if (fetcher.FetchAndWait(url.c_str(), name.Name(), PumpWhileWaiting, DownloadPollMs, in) != 0)
        return;
    // The member holds its own copy, because the buffer in name ends with this call.
    m_downloadName = name.Keep();
    in->AddTemporaryFile(m_downloadName.c_str());
    // The result is asked for again because handlers may have run during the wait.
    in->GetResult()->SetString(m_downloadName.c_str());
}

void CISystem::InstallDllFromBank()
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    if (in->GetArgCount() != 1 || in->GetArg(0)->GetType() != CValue::Text)
        in->RaiseError(14);
    in->SelectProgramSection();
    CElement* element = in->FindAppElement(in->GetArg(0), 7, false);
    // The null tests stand first, then the type used in the search is checked once more on the
    // bank itself.
    if (!element || !element->GetBank() || element->GetBank()->GetType() != 7)
        in->RaiseError(14);
    result->SetInt(0);
    std::unique_ptr<InputStream> stream = element->OpenStream(false);
    if (!stream)
        return;
    std::string installName = element->GetName();
    // Replaces the last extension: "tools.v2.ax" becomes "tools.v2.DLL", and "codec" becomes
    // "codec.DLL".
    size_t dot = installName.find_last_of('.');
    if (dot != std::string::npos)
        installName.erase(dot);
    installName += ".DLL";
    char temporary[MAX_PATH];
    if (!CreateTempFileName(nullptr, "DLL", temporary, ".DLL", 0, 0))
        return;
    FileHandle file = CreateFileForWrite(temporary);
    if (file == kNoFile)
        return;
    char block[8192];
    uint32_t count = 0;
    bool written = true;
    // Ends on an empty read, a status other than StreamOk or a failed write. The count is tested
    // before the status, so bytes that come with a final status are still written. 10000 bytes go
    // as 8192 and 1808.
    for (uint32_t status = StreamOk; written && status == StreamOk;) {
        status = stream->Read(block, sizeof block, &count);
        if (!count)
            break;
        written = WriteExact(file, block, count) == StreamOk;
    }
    // Closed before the install step, which reads the file by name, and before it is deleted.
    CloseFile(file);
    if (!written)
        return;  // the partial file stays
    std::string path = temporary;
    // The install call wants folder and name apart: "C:\Temp\DLL1.DLL" gives "C:\Temp" and
    // "DLL1.DLL".
    size_t slash = path.find_last_of('\\');
    std::string folderPart = path.substr(0, slash);
    std::string namePart = path.substr(slash + 1);
    GetSystemActions().InstallSharedFile(folderPart.c_str(), namePart.c_str(), installName.c_str());
    // This was just the source of the install, so it goes whether or not the install worked.
    DeletePath(temporary);
}
