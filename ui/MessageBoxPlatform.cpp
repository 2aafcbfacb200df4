// The message box platform in use, and the portable build's own.
#include "ui/MessageBoxPlatform.h"

namespace {

IMessageBoxPlatform* installed = nullptr;

} // namespace

IMessageBoxPlatform& GetMessageBoxPlatform()
{
    return installed ? *installed : DefaultMessageBoxPlatform();
}

void SetMessageBoxPlatform(IMessageBoxPlatform* platform) { installed = platform; }

#ifndef _WIN32
IMessageBoxPlatform& DefaultMessageBoxPlatform()
{
    struct NoBoxes final : IMessageBoxPlatform {
        int32_t Show(void*, const char*, const char*, uint32_t) override { return 0; }
    };
    static NoBoxes platform;
    return platform;
}
#endif
