// The platform's message box behind the MessageBox class: MessageBoxA in the Windows build
// (win32/); the portable build shows nothing and answers 0. Tests install their own.
#pragma once

#include <cstdint>

class IMessageBoxPlatform {
public:
    virtual ~IMessageBoxPlatform() = default;
    // Shows a modal box owned by the window (null, or a handle the system no longer knows,
    // for none); text and caption may be null. The button chosen, 0 when no box was shown.
    virtual int32_t Show(void* owner, const char* text, const char* caption, uint32_t type) = 0;
};

// The platform in use: the one installed, else the build's own.
IMessageBoxPlatform& GetMessageBoxPlatform();
void SetMessageBoxPlatform(IMessageBoxPlatform* platform);
IMessageBoxPlatform& DefaultMessageBoxPlatform();
