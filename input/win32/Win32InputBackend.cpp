// The machine's game devices: through DirectInput when it can be loaded, otherwise the
// keyboard, the mouse and the multimedia joysticks of the Windows functions.
#include "input/InputDeviceRegistry.h"
#include "input/win32/SystemDevices.h"

#include <windows.h>

namespace {

struct KeyboardType {
    int type;
    int32_t subKind;
    const char* name;
};

// GetKeyboardType(0) to sub-kind and name.
const KeyboardType KeyboardTypes[] = {
    {1, 7, "IBM PC/XT or compatible (83-key)"},
    {2, 8, "Olivetti ICO (102-key)"},
    {3, 9, "IBM PC/AT (84-key)"},
    {4, 10, "IBM enhanced (101- or 102-key)"},
    {5, 11, "Nokia 1050"},
    {6, 12, "Nokia 9140"},
    {7, 16, "Japanese keyboard"},
};

std::unique_ptr<InputDeviceRecord> SystemEntry(int32_t kind, int32_t subKind, uint32_t joystick, const char* name)
{
    auto entry = std::make_unique<InputDeviceRecord>();
    entry->source = SourceSystem;
    entry->kind = kind;
    entry->subKind = subKind;
    entry->joystickNumber = joystick;
    entry->name = name;
    return entry;
}

class Win32InputBackend final : public InputDeviceBackend {
public:
    bool List(void*, std::vector<std::unique_ptr<InputDeviceRecord>>& entries) override
    {
        int type = GetKeyboardType(0);
        int32_t subKind = 1;
        const char* name = "";
        for (const KeyboardType& k : KeyboardTypes) {
            if (k.type == type) {
                subKind = k.subKind;
                name = k.name;
            }
        }
        entries.push_back(SystemEntry(RegistryKindKeyboard, subKind, 0, name));
        entries.push_back(SystemEntry(RegistryKindMouse, 1, 0, ""));
        const JoystickFunctions& joy = GetJoystickFunctions();
        UINT count = joy.getNumDevs();
        for (UINT j = 0; j < count; ++j) {
            JOYINFO info;
            if (joy.getPos(j, &info) != JOYERR_NOERROR)
                continue;
            JOYCAPSA caps = {};
            joy.getDevCaps(j, &caps, sizeof caps);
            caps.szPname[sizeof caps.szPname - 1] = '\0';
            entries.push_back(SystemEntry(RegistryKindJoystick, 1, j, caps.szPname));
        }
        return true;
    }

    std::unique_ptr<InputDevice> MakeDevice(const InputDeviceRecord&, uint32_t index, int32_t kind) override
    {
        switch (kind) {
        case RegistryKindMouse: return std::make_unique<MouseDevice>(index);
        case RegistryKindKeyboard: return std::make_unique<KeyboardDevice>(index);
        case RegistryKindJoystick: return std::make_unique<JoystickDevice>(index);
        default: return nullptr;
        }
    }

    void Unload() override {}
};

} // namespace

InputDeviceBackend& GetSystemInputBackend()
{
    static Win32InputBackend backend;
    return backend;
}
