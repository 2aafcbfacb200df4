// The window class of the script windows, registered once per process at start.
#pragma once

// Registers "3DVMainClass"; false when the system refuses it.
bool RegisterMainWindowClass();
