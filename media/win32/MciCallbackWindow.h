// The hidden window that receives the MCI notifications of the Music class and hands them to
// the current Music.
#pragma once

class CInterpretor;

// Registers the window class once per process and creates the window, never shown; the
// interpreter is kept in its user data. Null when the window cannot be made.
void* CreateMciCallbackWindow(CInterpretor* interpretor);
void DestroyMciCallbackWindow(void* window);
