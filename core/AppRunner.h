// The frame around one run of the player: the application runner, which sets up the
// process-wide services, runs the application appended to the program file and shows the
// error that ended it. The process-wide window-property and screen services live beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CAppRunner {
public:
    explicit CAppRunner(const char* commandLine) : m_commandLine(commandLine ? commandLine : "") { }

    // One complete run; returns the exit code (see RunInterpreter).
    int RunApplication();

    const std::string& GetCommandLine() const { return m_commandLine; }
    // The host the Program class reports; the stand-alone player sets none of them.
    bool m_screenSaverSettings = false;
    bool m_screenSaverWindow = false;
    void* m_hostWindow = nullptr;

private:
    // Steps 4 to 8 of the run: the application is opened, compiled and run; returns the exit
    // code.
    int RunProgram();

    std::string m_commandLine;
};

// The user's default locale, then the numeric and character-type categories in "English".
void SetStartupLocale();

// Title of the error box from the full name of the source an error happened in: the part
// before the first ':', then " - " and the part after the last '/' up to its first '.', when
// room is left. Always terminated; an empty name gives an empty title.
void FormatErrorTitle(char* buffer, size_t size, const char* sourceName);

// Provided by the program: registers the main window class and the thread with the 2D library
// and makes the window-property atom; shutdown undoes it.
int ModuleStartup();
void ModuleShutdown();

// Bits per pixel of the screen; 15 for a 16-bit screen whose green has 5 bits. The answer is
// kept until ScreenModeChanged, which the windows call on WM_DISPLAYCHANGE: asking the screen
// costs several server requests under Wine, and every run asks.
int GetScreenColourDepth();
void ScreenModeChanged();
// The screen asked now, without the kept answer; 0 when the screen gives no context.
int AskScreenColourDepth();
// Tie a window to its script object under the "iobj" atom.
void SetWindowProperty(void* window, void* object);
void* GetWindowProperty(void* window);
void RemoveWindowProperty(void* window);
