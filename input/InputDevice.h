// The interface of every game device the game-input library reads: a mouse, a keyboard or a
// joystick, through the Windows functions or through DirectInput. Every operation has a
// default answer meaning "no such feature", so callers use any operation on any device.
#pragma once

#include "core/RefString.h"

#include <cstdint>
#include <vector>

class ForceEffectSet;

class InputDevice {
public:
    explicit InputDevice(uint32_t registryIndex, int32_t implementationKind)
        : m_registryIndex(registryIndex), m_implementationKind(implementationKind)
    {
    }
    virtual ~InputDevice() = default;
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    uint32_t GetRegistryIndex() const { return m_registryIndex; }
    int32_t GetImplementationKind() const { return m_implementationKind; }

    // Slot order of the device interface. Axes 0 to 4 are X, Y, Z, U, V; rotations 0 to 2
    // about X, Y, Z; buttons, points of view, effects and effect kinds from 0.
    virtual int32_t Open(void* window, int32_t exclusive);
    virtual int32_t GetAxisCount() { return 0; }
    virtual int32_t GetButtonCount() { return 0; }
    virtual int32_t GetPOVCount() { return 0; }
    virtual int32_t IsToggleButton(int32_t) { return 0; }
    virtual int32_t IsButtonDown(int32_t) { return 0; }
    virtual int32_t GetPOV(int32_t) { return 0; }
    virtual int32_t HasForceFeedback() { return 0; }
    virtual int32_t GetFFSamplePeriod() { return 0; }
    virtual int32_t GetFFMinTimeResolution() { return 0; }
    virtual int32_t IsPolled() { return 0; }
    virtual void Poll() {}
    virtual int32_t GetRotationVelocity(int32_t) { return 0; }
    virtual int32_t GetRotationAcceleration(int32_t) { return 0; }
    virtual int32_t GetRotationForce(int32_t) { return 0; }
    virtual void SetAxisRange(int32_t, int32_t, int32_t) {}
    virtual void GetAxisRange(int32_t axis, int32_t* min, int32_t* max);
    virtual void GetRotationRange(int32_t axis, int32_t* min, int32_t* max);
    virtual void SetAutoCenter(int32_t) {}
    virtual void SetAbsoluteAxes(int32_t) {}
    virtual void SetAxisDeadZone(int32_t, int32_t) {}
    virtual void SetDeadZone(int32_t) {}
    virtual void SetFFGain(int32_t) {}
    virtual void SetAxisSaturation(int32_t, int32_t) {}
    virtual void SetSaturation(int32_t) {}
    virtual int32_t GetAxis(int32_t) { return 0; }
    virtual int32_t GetRotation(int32_t) { return 0; }
    virtual int32_t IsAutoCenter() { return 0; }
    virtual int32_t IsAbsoluteAxes() { return 0; }
    virtual int32_t GetAxisDeadZone(int32_t) { return 0; }
    virtual int32_t GetDeadZone() { return 0; }
    virtual int32_t GetFFGain() { return 0; }
    virtual int32_t GetAxisSaturation(int32_t) { return 0; }
    virtual int32_t GetSaturation() { return 0; }
    virtual int32_t GetFFLoad() { return 0; }
    virtual int32_t GetGranularity() { return 1; }
    virtual int32_t GetAxisVelocity(int32_t) { return 0; }
    virtual int32_t GetAxisAcceleration(int32_t) { return 0; }
    virtual int32_t GetAxisForce(int32_t) { return 0; }
    // Stores the range that replaces the device's own where a device consults it; answers
    // the minimum.
    virtual int32_t SetRangeOverride(int32_t min, int32_t max);
    // The effect operations answer from the device's effect set; a device without one gives
    // -1 for creation and 0 for everything else.
    virtual int32_t CreateEffect(int32_t kind);
    virtual int32_t CreateConditionEffect(int32_t kind, int32_t offset, int32_t positiveCoefficient,
                                          int32_t negativeCoefficient, int32_t positiveSaturation,
                                          int32_t negativeSaturation, int32_t deadBand);
    virtual int32_t CreateConstantForceEffect(int32_t kind, int32_t magnitude);
    virtual int32_t CreateCustomForceEffect(int32_t kind, int32_t channels, int32_t samplePeriod,
                                            int32_t sampleCount, const int32_t* samples);
    virtual int32_t CreateRampForceEffect(int32_t kind, int32_t start, int32_t end);
    virtual int32_t CreatePeriodicEffect(int32_t kind, int32_t magnitude, int32_t offset, int32_t phase,
                                         int32_t period);
    virtual int32_t LoadEffectFile(const char* path);
    virtual void DownloadEffect(int32_t effect);
    virtual void UnloadEffect(int32_t effect);
    virtual int32_t SetEffectAxes(int32_t effect, const int32_t* axes, int32_t count);
    virtual int32_t SetEffectDuration(int32_t effect, int32_t value);
    virtual int32_t SetEffectGain(int32_t effect, int32_t value);
    virtual int32_t SetEffectSamplePeriod(int32_t effect, int32_t value);
    virtual int32_t SetEffectTriggerButton(int32_t effect, int32_t button);
    virtual int32_t SetEffectTriggerDelay(int32_t effect, int32_t value);
    virtual int32_t SetEffectTriggerRepeatInterval(int32_t effect, int32_t value);
    virtual void ContinueAllEffects();
    virtual void PauseAllEffects();
    virtual void ResetAllEffects();
    virtual void SetActuators(int32_t on);
    virtual void StopAllEffects();
    virtual void StartEffect(int32_t effect, int32_t iterations, int32_t flags);
    virtual void StopEffect(int32_t effect);
    virtual int32_t RemoveEffectEnvelope(int32_t effect);
    virtual int32_t SetEffectEnvelope(int32_t effect, int32_t attackLevel, int32_t attackTime,
                                      int32_t fadeLevel, int32_t fadeTime);
    virtual int32_t SetEffectDirection(int32_t effect, const int32_t* directions, const int32_t* axes,
                                       int32_t count);
    virtual int32_t GetEffectAxisCount(int32_t effect, int32_t* count);
    virtual int32_t GetEffectAxes(int32_t effect, int32_t* axes, int32_t count);
    virtual int32_t GetEffectDirectionCount(int32_t effect, int32_t* count);
    virtual int32_t GetEffectDirection(int32_t effect, int32_t* directions, int32_t* axes, int32_t count);
    virtual int32_t HasEffectEnvelope(int32_t effect);
    virtual int32_t GetEffectEnvelope(int32_t effect, int32_t* attackLevel, int32_t* attackTime,
                                      int32_t* fadeLevel, int32_t* fadeTime);
    virtual int32_t GetEffectDuration(int32_t effect, int32_t* value);
    virtual int32_t GetEffectSamplePeriod(int32_t effect, int32_t* value);
    virtual int32_t GetEffectGain(int32_t effect, int32_t* value);
    virtual int32_t GetEffectTriggerButton(int32_t effect, int32_t* button);
    virtual int32_t GetEffectTriggerRepeatInterval(int32_t effect, int32_t* value);
    virtual int32_t GetEffectKindCount();
    // Sets the text and answers it.
    virtual RefString& GetEffectKindName(RefString& out, int32_t kind);
    virtual int32_t GetEffectKindType(int32_t kind);
    // Distance from the centre, in device units, below which an axis counts as centred.
    virtual int32_t GetDeadZoneThreshold() { return 0; }

    int32_t GetOverrideMin() const { return m_overrideMin; }
    int32_t GetOverrideMax() const { return m_overrideMax; }
    bool IsOverrideSet() const { return m_overrideSet; }
    // The effects of a force-feedback device; null for any other.
    virtual ForceEffectSet* Effects() { return nullptr; }

protected:
    // Positions, in the device's DirectInput data format, of its axis, button and
    // point-of-view objects; system devices leave them empty.
    std::vector<uint32_t> m_axisObjects;
    std::vector<uint32_t> m_buttonObjects;
    std::vector<uint32_t> m_povObjects;

private:
    uint32_t m_registryIndex;
    int32_t m_implementationKind;
    int32_t m_overrideMin = -65535;
    int32_t m_overrideMax = 65535;
    bool m_overrideSet = false;
};

// The base of the devices read through the Windows functions (implementation kind 1).
class SystemInputDevice : public InputDevice {
public:
    explicit SystemInputDevice(uint32_t registryIndex) : InputDevice(registryIndex, 1) {}
};
