// The script class Keyboard: key state and the key events of script windows.
#include "input/CIKeyboard.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"

CIKeyboard::CIKeyboard(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Keyboard), true), CIBaseMessages(interpretor)
{
}

void RegisterKeyboardClass()
{
    RegisterClassMakerOf<CIKeyboard>(CLASS_Keyboard);
}
