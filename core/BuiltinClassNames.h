// The player's own class-name list, used for containers too old to carry one: the built-in
// classes in class-id order, with the names that have no class among them.
#pragma once

#include <cstddef>
#include <cstring>

// Class-id order (Sprite is class 1), with the classless names at their places.
inline constexpr const char* BuiltinClassNames[] = {
    "Sprite",
    "Math",
    "Disk",
    "Keyboard",
    "Printer",
    "File",
    "Font",
    "String",
    "Surface",
    "PointArray",
    "Video",
    "Animation",
    "Sound",
    "Music",
    "Button",
    "Edit",
    "ComboBox",
    "Selector",
    "ListBox",
    "RadioButton",
    "CheckBox",
    "QTime",
    "CDAudio",
    "Ini",
    "Lor",
    "LorPlayer",
    "LorChannel",
    "LorUser",
    "LorServer",
    "LorConnection",
    "LorSession",
    "LorSocket",
    "LorStats",
    "ScrollBar",
    "MessageBox",
    "Menu",
    "Timer",
    "GameInput",
    "System",
    "SharedLibrary",
    "Binary",
    "Registry",
    "ProgressBar",
    "Slider",
    "Spin",
    "GroupBox",
    "RichEdit",
    "StaticText",
    "FFDevice",
    "Clipboard",
    "MODPlayer",
    "Process",
    "Voice",
    "Serial",
    "TrayIcon",
    "Program",
    "Display",
    "Window",
    "Editor",
    "Camera",
    "Object",
    "Light",
    "Position",
    "Texture",
    "Zone",
    "Speaker",
    "Blob",
    "World",
    "Material",
    "Vector",
    "Matrix",
    "Quaternion",
    "Polygon",
    "Point3D",
};
inline constexpr size_t kBuiltinClassNameCount = sizeof(BuiltinClassNames) / sizeof(BuiltinClassNames[0]);
static_assert(kBuiltinClassNameCount == 74);

// The names of the list above that match no class.
inline constexpr const char* kClasslessNames[] = {
    "QTime",
    "LorSocket",
    "SharedLibrary",
    "Registry",
    "ProgressBar",
    "Spin",
    "RichEdit",
    "Voice",
    "TrayIcon",
    "Editor",
    "Matrix",
    "Quaternion",
};
static_assert(kBuiltinClassNameCount - sizeof(kClasslessNames) / sizeof(kClasslessNames[0]) == 62);

inline bool IsClasslessName(const char* name)
{
    for (const char* n : kClasslessNames)
        if (std::strcmp(n, name) == 0)
            return true;
    return false;
}
