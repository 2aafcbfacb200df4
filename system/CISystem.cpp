// The script class System: information on the machine and the session.
#include "system/CISystem.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"

CISystem::CISystem(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_System), true)
{
}

void RegisterSystemClass()
{
    RegisterClassMakerOf<CISystem>(CLASS_System);
}
