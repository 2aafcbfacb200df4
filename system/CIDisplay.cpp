// The script class Display: the screen, display interfaces and polygon batches.
#include "system/CIDisplay.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"

CIDisplay::CIDisplay(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Display), true)
{
}

void RegisterDisplayClass()
{
    RegisterClassMakerOf<CIDisplay>(CLASS_Display);
}
