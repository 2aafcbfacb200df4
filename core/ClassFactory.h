// What New makes for a class id, the constant getters of each class, and who is asked when an
// object dies. Classes of the other libraries register their makers from their registrars
// (ClassRegistry.h), so the core library calls no class of a later library directly.
#pragma once

#include <cstdint>

class CInterpretor;
class CIBaseClassImpl;
class CValue;

using ClassMaker = CIBaseClassImpl* (*)(CInterpretor*);
using ConstantGetter = void (*)(CInterpretor*);

void RegisterClassMaker(int classId, ClassMaker maker);
// The maker of a class T whose constructor takes the interpreter alone.
template <class T>
void RegisterClassMakerOf(int classId)
{
    RegisterClassMaker(classId, [](CInterpretor* interpretor) -> CIBaseClassImpl* {
        return new T(interpretor);
    });
}
// getters[id - boundary - 1] stores the constant of member id in the current temporary.
void RegisterConstantGetters(int classId, const ConstantGetter* getters);

// A new object of the class, entered in its live list, not yet constructed; null when the class
// has no maker.
CIBaseClassImpl* CreateClassObject(CInterpretor* interpretor, int classId);
// A singleton made at every reset, with its instance number; null when the class has no maker.
CIBaseClassImpl* CreateSingleton(CInterpretor* interpretor, int classId);
const ConstantGetter* ConstantGetters(int classId);

// The class ids whose objects are asked when an object of classId dies, ended by -1 (class
// id 0 is asked after them).
const int* DependantClasses(int classId);

// The String class: a temporary object holding a text (for a member call on a text), and the
// text value of a String object (New of a String yields it).
using StringObjectMaker = CIBaseClassImpl* (*)(CInterpretor*, const char* text);
using StringValueReader = CValue* (*)(CIBaseClassImpl*);
void RegisterStringClass(StringObjectMaker maker, StringValueReader reader);
CIBaseClassImpl* MakeStringObject(CInterpretor* interpretor, const char* text);
CValue* StringObjectValue(CIBaseClassImpl* string);

// The interpreter's default GameInput object, made at reset when the application asks for one
// (the game-input library registers the maker); null when no maker is registered or the object
// cannot be made.
using DefaultGameInputMaker = CIBaseClassImpl* (*)(CInterpretor*);
void RegisterDefaultGameInputMaker(DefaultGameInputMaker maker);
CIBaseClassImpl* MakeDefaultGameInput(CInterpretor* interpretor);

// The last step of the refresh pass: redrawing the visible GroupBox and StaticText windows.
using RedrawPass = void (*)(CInterpretor*);
void RegisterStaticControlRedraw(RedrawPass pass);
void RedrawStaticControls(CInterpretor* interpretor);
