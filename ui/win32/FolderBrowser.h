// The shell's folder browser started in a folder: the folder is preselected (and made the
// current directory) when it exists, and OK is offered only for a file-system folder.
#pragma once

#include <windows.h>

class cFolderBrowser {
public:
    // The start folder, at most 260 characters, without its trailing backslashes.
    explicit cFolderBrowser(const char* start);
    ~cFolderBrowser();
    cFolderBrowser(const cFolderBrowser&) = delete;
    cFolderBrowser& operator=(const cFolderBrowser&) = delete;

    // Runs the browser; true when a folder was chosen (Path then holds it).
    bool Browse(HWND owner, const char* title);
    const char* Path() const { return m_path; }

private:
    static int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM lParam, LPARAM data);

    char m_start[MAX_PATH + 1] = {};
    char m_path[MAX_PATH] = {};
    bool m_comReady = false;
};
