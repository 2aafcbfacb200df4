// Member ids of the System class, shared by its portable and Windows parts.
#pragma once

enum SystemMember : int {
    S_GetByteOrdering = 1, S_GetOS, S_GetOSRelease, S_GetOSSubRelease, S_GetScreenWidth,
    S_GetScreenHeight, S_GetScreenDepth, S_GetComputerName, S_GetComputerIP, S_ShutDown,
    S_PowerOff, S_Restart, S_Logout, S_GetDLLDirectory, S_GetUserName, S_GetOSDirectory,
    S_GetElapsedTime, S_GetCurrentMonth, S_GetCurrentDay, S_GetCurrentYear, S_GetCurrentHour,
    S_GetCurrentMinute, S_GetCurrentSecond, S_GetDayOfWeek, S_GetCurrentMilliseconds,
    S_BrowseURL, S_InstallDLLFromBank, S_GetTempDirectory, S_GetSysColor,
    S_IsGradientCaptionEnabled, S_ParseEnvironmentString, S_GetEnvironmentVariable,
    S_DownloadFile,
    // Constants: the byte orders, OS_WINDOWS_CE to OS_WINDOWS_9X, the 28 colours, OS_WINDOWS_XP.
    S_BIG_ENDIAN = 35,
    S_OS_WINDOWS_CE = 38,
    S_SYSCOLOR_FIRST = 48,
    S_OS_WINDOWS_XP = 76,
};

constexpr int OsWindowsXp = 10;
