/*
 * Runs the shell's folder dialog and keeps the result as a path. The constructor cleans the start
 * folder and initialises COM, which the destructor balances. Browse passes the object through
 * lParam, so the static callback can reach the start folder while the dialog is open.
 */
#include "ui/win32/FolderBrowser.h"

#include <objbase.h>
#include <shlobj.h>

#include <cstring>

cFolderBrowser::cFolderBrowser(const char* start)
{
    // strncpy leaves no terminator when the text fills all MAX_PATH characters; the extra array
    // element holds the one written next.
    std::strncpy(m_start, start ? start : "", MAX_PATH);
    m_start[MAX_PATH] = '\0';
    for (size_t n = std::strlen(m_start); n > 0 && m_start[n - 1] == '\\'; --n)
        m_start[n - 1] = '\0';
    // S_FALSE, for COM already initialised on this thread, also counts as success and also needs
    // its CoUninitialize.
    m_comReady = SUCCEEDED(CoInitialize(nullptr));
}

cFolderBrowser::~cFolderBrowser()
{
    if (m_comReady)
        CoUninitialize();
}

int CALLBACK cFolderBrowser::BrowseCallback(HWND dialog, UINT message, LPARAM lParam, LPARAM data)
{
    auto* self = reinterpret_cast<cFolderBrowser*>(data);
    if (message == BFFM_INITIALIZED) {
        if (self->m_start[0] && SetCurrentDirectoryA(self->m_start)) {
            SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(self->m_start));
            SendMessageA(dialog, BFFM_ENABLEOK, 0, TRUE);
        } else {
            SendMessageA(dialog, BFFM_ENABLEOK, 0, FALSE);
        }
    } else if (message == BFFM_SELCHANGED) {
        // Virtual items have no file-system path, so the conversion fails and OK is greyed.
        char path[MAX_PATH] = {};
        const bool real = SHGetPathFromIDListA(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path) &&
                          path[0] != '\0';
        SendMessageA(dialog, BFFM_ENABLEOK, 0, real ? TRUE : FALSE);
    }
    return 0;
}

bool cFolderBrowser::Browse(HWND owner, const char* title)
{
    IMalloc* shellMalloc = nullptr;
    if (FAILED(SHGetMalloc(&shellMalloc)) || !shellMalloc)
        return false;
    BROWSEINFOA info = {};
    info.hwndOwner = owner;
    // The shell writes the bare display name here; the full path overwrites it after a choice.
    info.pszDisplayName = m_path;
    info.lpszTitle = title;
    info.ulFlags = BIF_NEWDIALOGSTYLE;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(this);
    bool chosen = false;
    if (PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&info)) {
        chosen = SHGetPathFromIDListA(item, m_path) != FALSE;
        // The caller owns the returned item list and frees it with the shell's allocator.
        shellMalloc->Free(item);
    }
    shellMalloc->Release();
    return chosen;
}
