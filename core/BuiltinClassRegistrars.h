// The one list of built-in class registrars (see ClassRegistry.h). Each class file defines
// `void Register<Name>Class()`; add X(<Name>) here once for it, in class-id order.
// Classes of the full player only are listed in PLAYER_3D_BUILTIN_CLASSES, which the 2D player
// (built with PLAYER_2D) leaves empty: their names still lex as class names, but they have no
// members and New cannot make them.
//
// Only the program entry point includes this header and calls RegisterBuiltinClasses(), once,
// before the first compilation: it links every subsystem library, so each registrar named here
// resolves. Libraries and their test programs never include it.
#pragma once

#define PLAYER_BUILTIN_CLASSES(X) \
    X(Sprite)                       \
    X(Math)                         \
    X(Disk)                         \
    X(Keyboard)                     \
    X(Printer)                      \
    X(File)                         \
    X(Font)                         \
    X(String)                       \
    X(Surface)                      \
    X(PointArray)                   \
    X(Video)                        \
    X(Animation)                    \
    X(Sound)                        \
    X(Music)                        \
    X(Button)                       \
    X(Edit)                         \
    X(ComboBox)                     \
    X(Selector)                     \
    X(ListBox)                      \
    X(RadioButton)                  \
    X(CheckBox)                     \
    X(CDAudio)                      \
    X(Ini)                          \
    X(Lor)                          \
    X(LorPlayer)                    \
    X(LorChannel)                   \
    X(LorUser)                      \
    X(LorServer)                    \
    X(LorConnection)                \
    X(LorSession)                   \
    X(LorStats)                     \
    X(ScrollBar)                    \
    X(MessageBox)                   \
    X(Menu)                         \
    X(Timer)                        \
    X(GameInput)                    \
    X(System)                       \
    X(Binary)                       \
    X(Slider)                       \
    X(GroupBox)                     \
    X(StaticText)                   \
    X(Clipboard)                    \
    X(FFDevice)                     \
    X(MODPlayer)                    \
    X(Process)                      \
    X(Serial)                       \
    X(Program)                      \
    X(Display)                      \
    X(Window)                       \
    PLAYER_3D_BUILTIN_CLASSES(X)

#ifdef PLAYER_2D
#define PLAYER_3D_BUILTIN_CLASSES(X)
#else
#define PLAYER_3D_BUILTIN_CLASSES(X) X(Camera) X(Object) X(Position) X(Texture) X(World) X(Material) X(Vector) \
    X(Light) X(Point3D) X(Polygon) X(Zone) X(Blob) X(Speaker)
#endif

#define PLAYER_DECLARE_CLASS_REGISTRAR(Name) void Register##Name##Class();
PLAYER_BUILTIN_CLASSES(PLAYER_DECLARE_CLASS_REGISTRAR)
#undef PLAYER_DECLARE_CLASS_REGISTRAR

inline void RegisterBuiltinClasses()
{
#define PLAYER_CALL_CLASS_REGISTRAR(Name) Register##Name##Class();
    PLAYER_BUILTIN_CLASSES(PLAYER_CALL_CLASS_REGISTRAR)
#undef PLAYER_CALL_CLASS_REGISTRAR
}
