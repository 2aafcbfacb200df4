// The script class Disk: drives, folders and file names.
#include "system/CIDisk.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"

CIDisk::CIDisk(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Disk), true)
{
}

void RegisterDiskClass()
{
    RegisterClassMaker(CLASS_Disk, [](CInterpretor* interpretor) -> CIBaseClassImpl* {
        return new CIDisk(interpretor);
    });
}
