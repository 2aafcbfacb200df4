// The process-wide list of the game devices the machine offers, built at the first
// enumeration and emptied at the last release, and the handles through which every user
// reaches the device object of an entry. The machine is reached through a backend: DirectInput
// or the Windows functions on Windows, a fake in tests.
#pragma once

#include "core/RefString.h"
#include "input/InputDevice.h"

#include <cstdint>
#include <memory>
#include <vector>

// Device kinds of the registry (also FFDevice.GetDeviceType's).
enum RegistryDeviceKind : int32_t {
    RegistryKindUnknown = 0, RegistryKindMouse = 1, RegistryKindKeyboard = 2, RegistryKindJoystick = 3,
};

// Where an entry's device is read from.
enum InputDeviceSource : int32_t { SourceSystem = 1, SourceDirectInput = 2 };

// One registered device. DirectInput entries keep the instance description as enumeration
// gave it; system entries their kind, sub-kind, joystick number and name.
struct InputDeviceRecord {
    int32_t source = SourceSystem;
    // DirectInput instance description.
    uint8_t instanceGuid[16] = {};
    uint8_t productGuid[16] = {};
    uint32_t deviceType = 0;  // low byte the type, bits 8 to 15 the sub-type
    RefString instanceName;
    RefString productName;
    uint8_t ffDriverGuid[16] = {};
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    // System entries.
    int32_t kind = RegistryKindUnknown;
    int32_t subKind = 0;
    uint32_t joystickNumber = 0;
    RefString name;
    // The device object while the entry is open.
    std::unique_ptr<InputDevice> device;
};

// What the registry needs of the machine.
class InputDeviceBackend {
public:
    virtual ~InputDeviceBackend() = default;
    // At the first enumeration: loads what the machine offers and appends one entry per
    // device; false when listing fails.
    virtual bool List(void* instance, std::vector<std::unique_ptr<InputDeviceRecord>>& entries) = 0;
    // A new device object for an entry of that registry kind; null for a kind without one.
    virtual std::unique_ptr<InputDevice> MakeDevice(const InputDeviceRecord& entry, uint32_t index,
                                                    int32_t kind) = 0;
    // At the last release, after the entries went: unloads what List loaded.
    virtual void Unload() = 0;
    // The machine's game-device control panel; 1 when it ran.
    virtual int32_t RunControlPanel(void*) { return 0; }
};

// The machine's own backend (DirectInput or the Windows functions; none off Windows).
InputDeviceBackend& GetSystemInputBackend();
// Installs a backend while the registry is empty (null: the machine's own); the caller keeps
// it. Returns the previous one.
InputDeviceBackend* SetInputDeviceBackend(InputDeviceBackend* backend);

class InputDeviceHandle;

class InputDeviceRegistry {
public:
    // 1, or 0 when listing the devices failed.
    static int32_t Enumerate(void* instance);
    // Undoes one Enumerate; the last one empties the registry. Nothing at use count 0.
    static int32_t Release();
    static uint32_t GetUseCount();
    static uint32_t GetCount();
    static int32_t GetKind(uint32_t index);
    static int32_t GetSubType(uint32_t index);
    static RefString GetName(uint32_t index);
    static RefString GetProductName(uint32_t index);
    static const InputDeviceRecord* GetEntry(uint32_t index);
    static int32_t RunControlPanel(void* window);
    // Makes and opens the entry's device; null when it cannot be opened or is open already.
    static std::unique_ptr<InputDeviceHandle> Open(uint32_t index, void* window, int32_t flag);
};

// A user's way to the device object of one entry. Destroying the handle closes the device.
class InputDeviceHandle {
public:
    ~InputDeviceHandle();
    InputDeviceHandle(const InputDeviceHandle&) = delete;
    InputDeviceHandle& operator=(const InputDeviceHandle&) = delete;

    uint32_t GetRegistryIndex() const { return m_index; }
    // The entry's device object; a device of default answers when the entry has none.
    InputDevice& Device() const;

private:
    InputDeviceHandle(uint32_t index, uint32_t generation) : m_index(index), m_generation(generation) {}

    uint32_t m_index;
    uint32_t m_generation;  // the registry's filling this handle was made in

    friend class InputDeviceRegistry;
};
