// The device registry's bookkeeping: entries, use count, kinds and sub-kinds, opening.
#include "input/InputDeviceRegistry.h"

namespace {

// The state shared by the static registry methods and the handles. An entry's position in entries
// is the index callers pass.
struct Registry {
    std::vector<std::unique_ptr<InputDeviceRecord>> entries;
    InputDeviceBackend* backend = nullptr;
    void* instance = nullptr;
    uint32_t useCount = 0;
    // Rises when the registry is filled and again when it is emptied, so a handle can tell that
    // its index belongs to an earlier list. The first filling is 1, its last release makes 2 and
    // the next filling is 3; a handle made in 1 then matches nothing.
    uint32_t generation = 0;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

InputDeviceBackend& Backend()
{
    Registry& r = TheRegistry();
    // Looked up on each call, so a change of backend takes effect at once.
    return r.backend ? *r.backend : GetSystemInputBackend();
}

// DirectInput device types (low byte of the device type).
constexpr uint32_t DITypeMouse = 2;
constexpr uint32_t DITypeKeyboard = 3;
constexpr uint32_t DITypeJoystick = 4;

int32_t RegistryKindOfDIType(uint32_t type)
{
    // Bits above the low byte are masked off, so 0x0204 is read as 4, a joystick.
    switch (type & 0xFF) {
    case DITypeMouse: return RegistryKindMouse;
    case DITypeKeyboard: return RegistryKindKeyboard;
    case DITypeJoystick: return RegistryKindJoystick;
    default: return RegistryKindUnknown;
    }
}

// The device of no features that a handle answers with when its entry has none.
InputDevice& NoDevice()
{
    static InputDevice none(0, 0);
    return none;
}

} // namespace

InputDeviceBackend* SetInputDeviceBackend(InputDeviceBackend* backend)
{
    Registry& r = TheRegistry();
    InputDeviceBackend* previous = r.backend;
    // Release unloads through the backend in use at that moment, so a swap while the registry is
    // filled would unload a backend that never listed.
    r.backend = backend;
    return previous;
}

int32_t InputDeviceRegistry::Enumerate(void* instance)
{
    Registry& r = TheRegistry();
    // The count rises before listing because the failure path below relies on Release finding it
    // at 1. A nested call keeps the first caller's instance and ignores its own.
    if (++r.useCount > 1)
        return 1;
    r.instance = instance;
    ++r.generation;
    if (!Backend().List(instance, r.entries)) {
        // Drops entries that List may have appended before failing, unloads the backend and brings
        // the count back to 0.
        Release();
        return 0;
    }
    return 1;
}

int32_t InputDeviceRegistry::Release()
{
    Registry& r = TheRegistry();
    // Stops the unsigned count from wrapping below 0.
    if (r.useCount == 0)
        return 1;
    if (r.useCount == 1) {
        // Devices go before the entries and the backend that made them.
        for (auto& entry : r.entries)
            entry->device.reset();
        r.entries.clear();
        r.instance = nullptr;
        ++r.generation;
        Backend().Unload();
    }
    --r.useCount;
    return 1;
}

uint32_t InputDeviceRegistry::GetUseCount()
{
    return TheRegistry().useCount;
}

uint32_t InputDeviceRegistry::GetCount()
{
    return static_cast<uint32_t>(TheRegistry().entries.size());
}

const InputDeviceRecord* InputDeviceRegistry::GetEntry(uint32_t index)
{
    Registry& r = TheRegistry();
    // The pointer holds only until the last release destroys the entries.
    return index < r.entries.size() ? r.entries[index].get() : nullptr;
}

int32_t InputDeviceRegistry::GetKind(uint32_t index)
{
    const InputDeviceRecord* e = GetEntry(index);
    if (!e)
        return RegistryKindUnknown;
    return e->source == SourceSystem ? e->kind : RegistryKindOfDIType(e->deviceType);
}

int32_t InputDeviceRegistry::GetSubType(uint32_t index)
{
    const InputDeviceRecord* e = GetEntry(index);
    if (!e)
        return 0;
    if (e->source == SourceSystem)
        return e->subKind;
    // Example: device type 0x0403 is a keyboard (3) with sub-type 4, which the keyboard case turns
    // into 10. Keyboard sub-types 0 and 1 become 1 and 7, and 2 to 12 become 8 to 18. Mouse and
    // joystick numbers pass through, and a number out of range gives 0.
    int32_t s = static_cast<int32_t>((e->deviceType >> 8) & 0xFF);
    switch (GetKind(index)) {
    case RegistryKindMouse: return s >= 1 && s <= 5 ? s : 0;
    case RegistryKindKeyboard:
        if (s == 0)
            return 1;
        if (s == 1)
            return 7;
        return s >= 2 && s <= 12 ? s + 6 : 0;
    case RegistryKindJoystick: return s >= 1 && s <= 7 ? s : 0;
    default: return 0;
    }
}

RefString InputDeviceRegistry::GetName(uint32_t index)
{
    const InputDeviceRecord* e = GetEntry(index);
    return e && e->source == SourceDirectInput ? e->instanceName : RefString();
}

RefString InputDeviceRegistry::GetProductName(uint32_t index)
{
    const InputDeviceRecord* e = GetEntry(index);
    if (!e)
        return RefString();
    return e->source == SourceDirectInput ? e->productName : e->name;
}

int32_t InputDeviceRegistry::RunControlPanel(void* window)
{
    return TheRegistry().useCount ? Backend().RunControlPanel(window) : 0;
}

std::unique_ptr<InputDeviceHandle> InputDeviceRegistry::Open(uint32_t index, void* window, int32_t flag)
{
    Registry& r = TheRegistry();
    // Refusing an entry that already has a device keeps it to one live handle, so destroying that
    // handle cannot close another user's device.
    if (index >= r.entries.size() || r.entries[index]->device)
        return nullptr;
    InputDeviceRecord& entry = *r.entries[index];
    std::unique_ptr<InputDevice> device = Backend().MakeDevice(entry, index, GetKind(index));
    if (!device)
        return nullptr;
    entry.device = std::move(device);
    // The entry already owns the device here; the reset on failure lets a later Open try the entry
    // again.
    if (!entry.device->Open(window, flag)) {
        entry.device.reset();
        return nullptr;
    }
    return std::unique_ptr<InputDeviceHandle>(new InputDeviceHandle(index, r.generation));
}

InputDeviceHandle::~InputDeviceHandle()
{
    Registry& r = TheRegistry();
    // After the last release the device is already gone, and the same index may belong to a new
    // filling, so an outdated handle must touch nothing.
    if (m_generation == r.generation && m_index < r.entries.size())
        r.entries[m_index]->device.reset();
}

InputDevice& InputDeviceHandle::Device() const
{
    Registry& r = TheRegistry();
    // The device is looked up on every call, not kept in the handle, so callers should not hold
    // the reference past a release.
    if (m_generation == r.generation && m_index < r.entries.size()) {
        if (InputDevice* device = r.entries[m_index]->device.get())
            return *device;
    }
    return NoDevice();
}

#if !defined(_WIN32)
namespace {

// Off Windows the machine offers no game device.
class NoInputBackend final : public InputDeviceBackend {
public:
    // Success without entries: Enumerate answers 1 and the count of devices stays 0.
    bool List(void*, std::vector<std::unique_ptr<InputDeviceRecord>>&) override { return true; }
    std::unique_ptr<InputDevice> MakeDevice(const InputDeviceRecord&, uint32_t, int32_t) override
    {
        return nullptr;
    }
    void Unload() override {}
};

} // namespace

InputDeviceBackend& GetSystemInputBackend()
{
    static NoInputBackend backend;
    return backend;
}
#endif
