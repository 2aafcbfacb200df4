// Test aid: game devices of settable state behind the registry's backend seam. Installing a
// FakeInputBackend makes the registry list its devices (system entries of the given kinds);
// the state of each entry can be changed while its device is open.
#pragma once

#include "input/InputDeviceRegistry.h"
#include "tests/input/FakeEffects.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Owned by the backend and read through a pointer by the device, so it lasts across openings and a
// change shows at the next call.
struct FakeDeviceState {
    int32_t kind = RegistryKindKeyboard;  // registry kind
    std::string name;
    uint32_t diType = 0;  // nonzero: listed as a DirectInput entry of that device type
    bool buttons[256] = {};
    int32_t axes[5] = {};
    int32_t axisMin[5] = {};
    int32_t axisMax[5] = {};
    int32_t rotations[5] = {};
    int32_t rotationMin[5] = {};
    int32_t rotationMax[5] = {};
    int32_t povs[4] = {};
    int32_t threshold = 0;
    bool polled = false;
    bool forceFeedback = false;
    bool openFails = false;
    // What the device saw.
    int polls = 0;
    // Counts the failed openings too.
    int opens = 0;
    int32_t overrideMin = 0, overrideMax = 0;
    bool open = false;
    // With force feedback, the effects of each opening are made here and logged.
    FakeEffectBackend effectBackend;
};

// Holds no input of its own: the getters read the shared state each time. The state has to outlive
// the device, whose destructor writes to it.
class FakeInputDevice final : public InputDevice {
public:
    FakeInputDevice(uint32_t index, FakeDeviceState* state) : InputDevice(index, 1), m_state(state) {}
    ~FakeInputDevice() override { m_state->open = false; }
    int32_t Open(void*, int32_t) override
    {
        ++m_state->opens;
        // The effect set is made only for an opening that succeeds; its calls are logged in the
        // state's backend, so the log outlives the device.
        if (m_state->forceFeedback && !m_state->openFails) {
            m_effects = std::make_unique<ForceEffectSet>(m_state->effectBackend);
            FakeEffectBackend::AddEveryKind(*m_effects);
        }
        m_state->open = !m_state->openFails;
        return m_state->openFails ? 0 : 1;
    }
    int32_t IsButtonDown(int32_t b) override { return b >= 0 && b < 256 && m_state->buttons[b]; }
    int32_t GetPOV(int32_t i) override { return i >= 0 && i < 4 ? m_state->povs[i] : 0; }
    // Follows the flag alone, so it can be true while Effects() is null, for example before the
    // device is opened.
    int32_t HasForceFeedback() override { return m_state->forceFeedback; }
    int32_t IsPolled() override { return m_state->polled; }
    void Poll() override { ++m_state->polls; }
    void GetAxisRange(int32_t a, int32_t* min, int32_t* max) override
    {
        *min = Valid(a) ? m_state->axisMin[a] : 0;
        *max = Valid(a) ? m_state->axisMax[a] : 0;
    }
    void GetRotationRange(int32_t a, int32_t* min, int32_t* max) override
    {
        *min = Valid(a) ? m_state->rotationMin[a] : 0;
        *max = Valid(a) ? m_state->rotationMax[a] : 0;
    }
    int32_t GetAxis(int32_t a) override { return Valid(a) ? m_state->axes[a] : 0; }
    int32_t GetRotation(int32_t a) override { return Valid(a) ? m_state->rotations[a] : 0; }
    int32_t GetDeadZoneThreshold() override { return m_state->threshold; }
    // Fixed counts for a force-feedback device; they do not limit IsButtonDown or GetAxis, which
    // accept 256 buttons and 5 axes.
    int32_t GetAxisCount() override { return m_state->forceFeedback ? 3 : 0; }
    int32_t GetButtonCount() override { return m_state->forceFeedback ? 12 : 0; }
    ForceEffectSet* Effects() override { return m_effects.get(); }
    // Notes the values for the test and then passes them on, so the base class behaviour is kept.
    int32_t SetRangeOverride(int32_t min, int32_t max) override
    {
        m_state->overrideMin = min;
        m_state->overrideMax = max;
        return InputDevice::SetRangeOverride(min, max);
    }

private:
    static bool Valid(int32_t a) { return a >= 0 && a < 5; }
    FakeDeviceState* m_state;
    std::unique_ptr<ForceEffectSet> m_effects;
};

// Owns the device states. Entries are listed in the order of devices, so the index passed to
// MakeDevice, the one given to State and the order of the Add calls must stay in step.
class FakeInputBackend final : public InputDeviceBackend {
public:
    // Installs itself for its lifetime; the registry must be empty.
    FakeInputBackend() { m_previous = SetInputDeviceBackend(this); }
    // Runs before devices is destroyed, so the states still exist while the earlier backend is put
    // back. Nested backends must end in reverse order.
    ~FakeInputBackend() override { SetInputDeviceBackend(m_previous); }

    // Adds a device of a registry kind; its state is reached by its registry index.
    FakeDeviceState& Add(int32_t kind, const char* name = "")
    {
        // Each state has its own allocation, so references returned earlier stay valid when the
        // vector grows.
        devices.push_back(std::make_unique<FakeDeviceState>());
        devices.back()->kind = kind;
        devices.back()->name = name;
        // Only joysticks get ranges and a threshold; for other kinds they stay 0.
        if (kind == RegistryKindJoystick) {
            FakeDeviceState& s = *devices.back();
            s.threshold = 2000;
            for (int a = 0; a < 5; ++a) {
                s.axisMin[a] = s.rotationMin[a] = -65535;
                s.axisMax[a] = s.rotationMax[a] = 65535;
            }
        }
        return *devices.back();
    }
    // index must be below the number of devices added.
    FakeDeviceState& State(size_t index) { return *devices[index]; }

    bool List(void*, std::vector<std::unique_ptr<InputDeviceRecord>>& entries) override
    {
        // Counted before the failure exit, so failed listings are included; those leave entries as
        // it was.
        ++lists;
        if (listFails)
            return false;
        for (const auto& d : devices) {
            auto entry = std::make_unique<InputDeviceRecord>();
            // A DirectInput entry carries the device type and d->kind is not passed on; a system
            // entry carries the kind directly.
            if (d->diType) {
                entry->source = SourceDirectInput;
                entry->deviceType = d->diType;
                entry->instanceName = d->name.c_str();
                entry->productName = ("product of " + d->name).c_str();
            } else {
                entry->source = SourceSystem;
                entry->kind = d->kind;
                entry->subKind = 1;
                entry->name = d->name.c_str();
            }
            entries.push_back(std::move(entry));
        }
        return true;
    }
    std::unique_ptr<InputDevice> MakeDevice(const InputDeviceRecord&, uint32_t index, int32_t) override
    {
        // An index past the added devices gives null.
        return index < devices.size() ? std::make_unique<FakeInputDevice>(index, devices[index].get()) : nullptr;
    }
    void Unload() override { ++unloads; }

    std::vector<std::unique_ptr<FakeDeviceState>> devices;
    bool listFails = false;
    int lists = 0;
    int unloads = 0;

private:
    InputDeviceBackend* m_previous;
};
