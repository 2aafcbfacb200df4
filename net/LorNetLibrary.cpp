#include "net/LorNetLibrary.h"

#include "core/Interpretor.h"

void ServiceNetworking(CInterpretor* interpretor)
{
    if (LorNetLibrary* library = interpretor->GetNetLibrary())
        library->Service();
}

bool IsNetworkingOpen(CInterpretor* interpretor)
{
    const LorNetLibrary* library = interpretor->GetNetLibrary();
    return library && library->HasOpenInstance();
}
