// The machine's game devices: through DirectInput when it can be loaded, otherwise the
// keyboard, the mouse and the multimedia joysticks of the Windows functions.
#include "input/InputDeviceRegistry.h"
#include "input/win32/DirectInputDevices.h"
#include "input/win32/SystemDevices.h"

#include <windows.h>

#include <cstring>

namespace {

// Lists the game devices as records and builds a device object for a record. List tries
// DirectInput first, with the installed create function or the one in DInput.DLL, and turns to the
// system functions only when no DirectInput object can be made. Each record carries its source,
// and MakeDevice uses that to choose between the DirectInput classes and the system ones. The
// DirectInput object is shared at file scope: List sets it, GetDirectInput lends it out, and
// Unload releases it together with the library.
IDirectInputA* directInput = nullptr;
// While this is set, List calls it and does not load DInput.DLL; null brings the library back into
// use.
DirectInputCreateFunction installedCreate = nullptr;

struct KeyboardType {
    int type;
    // Not computable from the type: type 6 gives 12, but type 7 gives 16.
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

// EnumDevices calls this once for each device it finds; the context is the caller's record vector,
// to which one record is added per call.
BOOL CALLBACK AddDirectInputEntry(const DIDEVICEINSTANCEA* instance, void* context)
{
    auto& entries = *static_cast<std::vector<std::unique_ptr<InputDeviceRecord>>*>(context);
    auto entry = std::make_unique<InputDeviceRecord>();
    entry->source = SourceDirectInput;
    std::memcpy(entry->instanceGuid, &instance->guidInstance, sizeof entry->instanceGuid);
    std::memcpy(entry->productGuid, &instance->guidProduct, sizeof entry->productGuid);
    entry->deviceType = instance->dwDevType;
    // One byte longer than the DirectInput name fields and zeroed, so a name that fills all
    // MAX_PATH bytes still ends in a zero. The second copy overwrites the first name completely,
    // except for that last zero.
    char name[MAX_PATH + 1] = {};
    std::memcpy(name, instance->tszInstanceName, MAX_PATH);
    entry->instanceName = name;
    std::memcpy(name, instance->tszProductName, MAX_PATH);
    entry->productName = name;
    std::memcpy(entry->ffDriverGuid, &instance->guidFFDriver, sizeof entry->ffDriverGuid);
    entry->usagePage = instance->wUsagePage;
    entry->usage = instance->wUsage;
    entries.push_back(std::move(entry));
    return DIENUM_CONTINUE;
}

class Win32InputBackend final : public InputDeviceBackend {
public:
    bool List(void* instance, std::vector<std::unique_ptr<InputDeviceRecord>>& entries) override
    {
        DirectInputCreateFunction create = installedCreate;
        if (!create) {
            // The library stays loaded while the DirectInput object lives, since the object's code
            // is in it; Unload frees it.
            m_library = LoadLibraryA("DInput.DLL");
            if (m_library)
                create = reinterpret_cast<DirectInputCreateFunction>(
                    reinterpret_cast<void*>(GetProcAddress(m_library, "DirectInputCreateA")));
        }
        // Creating DirectInput needs a module handle, so a null instance is replaced by the handle
        // of the program itself.
        HINSTANCE module = instance ? static_cast<HINSTANCE>(instance) : GetModuleHandleA(nullptr);
        if (create && SUCCEEDED(create(module, 0x0500, &directInput, nullptr)) && directInput) {
            // The order of the types sets the order of the records: joysticks, then mice, then
            // keyboards. A failing enumeration ends List with false, without trying the system
            // functions; records already added stay in the vector.
            for (DWORD type : {DIDEVTYPE_JOYSTICK, DIDEVTYPE_MOUSE, DIDEVTYPE_KEYBOARD}) {
                if (FAILED(directInput->EnumDevices(type, AddDirectInputEntry, &entries, DIEDFL_ATTACHEDONLY)))
                    return false;
            }
            return true;
        }
        // A failed creation must leave null here, because Unload and RunControlPanel test this
        // pointer.
        directInput = nullptr;
        ListSystemDevices(entries);
        return true;
    }

    // The kind comes as its own argument because AddDirectInputEntry fills in the device type but
    // not the record's kind. An unknown kind gives null.
    std::unique_ptr<InputDevice> MakeDevice(const InputDeviceRecord& entry, uint32_t index, int32_t kind) override
    {
        if (entry.source == SourceDirectInput) {
            switch (kind) {
            case RegistryKindMouse: return std::make_unique<DIMouseDevice>(index);
            case RegistryKindKeyboard: return std::make_unique<DIKeyboardDevice>(index);
            case RegistryKindJoystick: return std::make_unique<DIJoystickDevice>(index);
            default: return nullptr;
            }
        }
        switch (kind) {
        case RegistryKindMouse: return std::make_unique<MouseDevice>(index);
        case RegistryKindKeyboard: return std::make_unique<KeyboardDevice>(index);
        case RegistryKindJoystick: return std::make_unique<JoystickDevice>(index);
        default: return nullptr;
        }
    }

    // The object is released before its library is freed, as Release runs code inside the DLL.
    // Both pointers are then cleared, so a second call does nothing.
    void Unload() override
    {
        if (directInput)
            directInput->Release();
        directInput = nullptr;
        if (m_library)
            FreeLibrary(m_library);
        m_library = nullptr;
    }

    int32_t RunControlPanel(void* window) override
    {
        return directInput && SUCCEEDED(directInput->RunControlPanel(static_cast<HWND>(window), 0)) ? 1 : 0;
    }

private:
    static void ListSystemDevices(std::vector<std::unique_ptr<InputDeviceRecord>>& entries)
    {
        int type = GetKeyboardType(0);
        // Sub-kind 1 with an empty name stands for a type the table does not have; type 4, for
        // example, gives sub-kind 10.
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
        // The count is only an upper bound on the numbers to try; a joystick whose position cannot
        // be read is left out. The record keeps the system's number, so with sticks 0 and 2
        // present the numbers are 0 and 2, not 0 and 1.
        UINT count = joy.getNumDevs();
        for (UINT j = 0; j < count; ++j) {
            JOYINFO info;
            if (joy.getPos(j, &info) != JOYERR_NOERROR)
                continue;
            // Zeroed first, so that the name is empty when the capabilities cannot be read.
            JOYCAPSA caps = {};
            joy.getDevCaps(j, &caps, sizeof caps);
            caps.szPname[sizeof caps.szPname - 1] = '\0';
            entries.push_back(SystemEntry(RegistryKindJoystick, 1, j, caps.szPname));
        }
    }

    HMODULE m_library = nullptr;
};

} // namespace

// Null until List has created the object and again after Unload. No reference is added, so the
// caller must not release it.
IDirectInputA* GetDirectInput()
{
    return directInput;
}

void SetDirectInputCreate(DirectInputCreateFunction create)
{
    installedCreate = create;
}

InputDeviceBackend& GetSystemInputBackend()
{
    static Win32InputBackend backend;
    return backend;
}
