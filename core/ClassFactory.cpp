// Registered class makers, constant getters and the table of dependant classes.
#include "core/ClassFactory.h"

#include "core/ClassRegistry.h"
#include "core/Interpretor.h"

namespace {

// Lets the core create and query objects of classes it does not call directly, through function
// pointers kept in these file-wide variables. The registering functions fill them, and the
// creating and reading functions look them up by class id or call the single hook. They start
// null, so a call made before its registration yields null or does nothing. Registration therefore
// has to come before the first use, and a later registration replaces an earlier one. The
// dependant lists are fixed and need no registration.
ClassMaker makers[ClassCount];
const ConstantGetter* getters[ClassCount];
StringObjectMaker stringMaker;
StringValueReader stringReader;
RedrawPass staticControlRedraw;
DefaultGameInputMaker defaultGameInputMaker;

// Dependants by class of the dying object; every other class asks only class id 0.
constexpr int None[] = {-1};
constexpr int OfSprite[] = {CLASS_Surface, -1};
// The -1 must stay last in each list: a reader gets only a pointer and has no length to stop at.
constexpr int OfSurface[] = {CLASS_Sprite, CLASS_Camera, CLASS_Texture, CLASS_Material,
                             CLASS_Button, CLASS_Window, CLASS_Video, CLASS_Animation, -1};
constexpr int OfSelector[] = {CLASS_Printer, -1};
constexpr int OfMenu[] = {CLASS_Menu, -1};
constexpr int OfGameInput[] = {CLASS_FFDevice, CLASS_Window, -1};
// A class may stand in its own list, as Window does here, so that other objects of the class are
// asked when one dies.
constexpr int OfWindow[] = {CLASS_Surface,  CLASS_Sprite,     CLASS_Camera,      CLASS_Video,
                            CLASS_Animation, CLASS_Button,    CLASS_CheckBox,    CLASS_ComboBox,
                            CLASS_Edit,     CLASS_GroupBox,   CLASS_ListBox,     CLASS_RadioButton,
                            CLASS_Slider,   CLASS_StaticText, CLASS_Font,        CLASS_Window,
                            CLASS_MessageBox, CLASS_GameInput, CLASS_Menu,       -1};
constexpr int OfCamera[] = {CLASS_Surface, CLASS_Sprite, CLASS_Object, CLASS_Light,
                            CLASS_Zone,    CLASS_Speaker, CLASS_World, CLASS_Camera,
                            CLASS_Blob,    CLASS_Position, -1};
constexpr int OfObject[] = {CLASS_Point3D, -1};
constexpr int OfMaterial[] = {CLASS_Blob, -1};
// A Surface made from a Texture feeds it: it must hear of its end.
constexpr int OfTexture[] = {CLASS_Surface, CLASS_Video, CLASS_Animation, -1};
constexpr int OfWorld[] = {CLASS_Surface, CLASS_Point3D, CLASS_Camera, -1};

}  // namespace

void RegisterClassMaker(int classId, ClassMaker maker)
{
    // An id outside 1 to ClassCount - 1 is dropped silently; class 0 has no maker.
    if (classId > 0 && classId < ClassCount)
        makers[classId] = maker;
}

void RegisterConstantGetters(int classId, const ConstantGetter* table)
{
    // Only the pointer is kept, so the table must live as long as it can be asked for.
    if (classId > 0 && classId < ClassCount)
        getters[classId] = table;
}

CIBaseClassImpl* CreateClassObject(CInterpretor* interpretor, int classId)
{
    // The range is tested first, so that makers is not read outside its bounds.
    if (classId <= 0 || classId >= ClassCount || !makers[classId])
        return nullptr;
    return makers[classId](interpretor);
}

CIBaseClassImpl* CreateSingleton(CInterpretor* interpretor, int classId)
{
    CIBaseClassImpl* object = CreateClassObject(interpretor, classId);
    // CreateClassObject stops before this step; a caller that uses it directly has to see to
    // OnConstructed itself.
    if (object)
        object->OnConstructed();
    return object;
}

const ConstantGetter* ConstantGetters(int classId)
{
    return classId > 0 && classId < ClassCount ? getters[classId] : nullptr;
}

const int* DependantClasses(int classId)
{
    // A new list takes effect only with a case here. For CLASS_Selector the reader gets
    // CLASS_Printer, then -1; a class without a case gets a list that ends at once.
    switch (classId) {
    case CLASS_Sprite: return OfSprite;
    case CLASS_Surface: return OfSurface;
    case CLASS_Selector: return OfSelector;
    case CLASS_Menu: return OfMenu;
    case CLASS_GameInput: return OfGameInput;
    case CLASS_Window: return OfWindow;
    case CLASS_Camera: return OfCamera;
    case CLASS_Object: return OfObject;
    case CLASS_Material: return OfMaterial;
    case CLASS_Texture: return OfTexture;
    case CLASS_World: return OfWorld;
    default: return None;
    }
}

void RegisterDefaultGameInputMaker(DefaultGameInputMaker maker)
{
    defaultGameInputMaker = maker;
}

CIBaseClassImpl* MakeDefaultGameInput(CInterpretor* interpretor)
{
    return defaultGameInputMaker ? defaultGameInputMaker(interpretor) : nullptr;
}

void RegisterStringClass(StringObjectMaker maker, StringValueReader reader)
{
    stringMaker = maker;
    stringReader = reader;
}

CIBaseClassImpl* MakeStringObject(CInterpretor* interpretor, const char* text)
{
    // Maker and reader are set together by RegisterStringClass, so without a String class both
    // this and StringObjectValue give null.
    return stringMaker ? stringMaker(interpretor, text) : nullptr;
}

CValue* StringObjectValue(CIBaseClassImpl* string)
{
    return stringReader ? stringReader(string) : nullptr;
}

void RegisterStaticControlRedraw(RedrawPass pass) { staticControlRedraw = pass; }

void RedrawStaticControls(CInterpretor* interpretor)
{
    if (staticControlRedraw)
        staticControlRedraw(interpretor);
}
