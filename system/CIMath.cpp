// The script class Math: the mathematical functions and constants.
#include "system/CIMath.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"

CIMath::CIMath(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Math), true)
{
}

void RegisterMathClass()
{
    RegisterClassMaker(CLASS_Math, [](CInterpretor* interpretor) -> CIBaseClassImpl* {
        return new CIMath(interpretor);
    });
}
