// The effect kinds of a force-feedback device and the effects made on it, addressed by their
// positions: creation with explicit parameters or from an effect file, parameter changes that
// reach the device at the next download or start, reading back, and playing.
#pragma once

#include "input/ForceEffects.h"

class ForceEffectSet {
public:
    // The backend outlives the set.
    explicit ForceEffectSet(ForceEffectBackend& backend) : m_backend(backend) {}
    // Stops, unloads and releases every effect in list order.
    ~ForceEffectSet();
    ForceEffectSet(const ForceEffectSet&) = delete;
    ForceEffectSet& operator=(const ForceEffectSet&) = delete;

    // Appends a kind; its type name is set from its effect type.
    void AddKind(ForceEffectKind kind);
    int32_t GetEffectKindCount() const { return static_cast<int32_t>(m_kinds.size()); }
    RefString& GetEffectKindName(RefString& out, int32_t kind) const;
    int32_t GetEffectKindType(int32_t kind) const;
    int32_t GetEffectCount() const { return static_cast<int32_t>(m_effects.size()); }

    // The new effect's index, or -1.
    int32_t CreateEffect(int32_t kind);
    int32_t CreateConditionEffect(int32_t kind, int32_t offset, int32_t positiveCoefficient,
                                  int32_t negativeCoefficient, int32_t positiveSaturation,
                                  int32_t negativeSaturation, int32_t deadBand);
    int32_t CreateConstantForceEffect(int32_t kind, int32_t magnitude);
    int32_t CreateCustomForceEffect(int32_t kind, int32_t channels, int32_t samplePeriod,
                                    int32_t sampleCount, const int32_t* samples);
    int32_t CreateRampForceEffect(int32_t kind, int32_t start, int32_t end);
    int32_t CreatePeriodicEffect(int32_t kind, int32_t magnitude, int32_t offset, int32_t phase,
                                 int32_t period);
    int32_t LoadEffectFile(const char* path);
    int32_t LoadEffect(ProfileSource& profile);

    void DownloadEffect(int32_t effect);
    void UnloadEffect(int32_t effect);
    // Iterations 1 or more, or -1 for endless; anything else plays once.
    void StartEffect(int32_t effect, int32_t iterations, int32_t flags);
    void StopEffect(int32_t effect);

    // Setters: 1 when the device took the change.
    int32_t SetEffectAxes(int32_t effect, const int32_t* axes, int32_t count);
    int32_t SetEffectDuration(int32_t effect, int32_t microseconds);
    int32_t SetEffectGain(int32_t effect, int32_t gain);
    int32_t SetEffectSamplePeriod(int32_t effect, int32_t microseconds);
    int32_t SetEffectTriggerButton(int32_t effect, int32_t button);
    // No device offers a trigger delay: answers 0 and sends nothing.
    int32_t SetEffectTriggerDelay(int32_t effect, int32_t microseconds);
    int32_t SetEffectTriggerRepeatInterval(int32_t effect, int32_t microseconds);
    int32_t RemoveEffectEnvelope(int32_t effect);
    int32_t SetEffectEnvelope(int32_t effect, int32_t attackLevel, int32_t attackTime,
                              int32_t fadeLevel, int32_t fadeTime);
    int32_t SetEffectDirection(int32_t effect, const int32_t* directions, const int32_t* axes,
                               int32_t count);

    // Getters: 1 when the device answered.
    int32_t GetEffectAxisCount(int32_t effect, int32_t* count);
    int32_t GetEffectAxes(int32_t effect, int32_t* axes, int32_t count);
    int32_t GetEffectDirectionCount(int32_t effect, int32_t* count);
    int32_t GetEffectDirection(int32_t effect, int32_t* directions, int32_t* axes, int32_t count);
    int32_t HasEffectEnvelope(int32_t effect);
    int32_t GetEffectEnvelope(int32_t effect, int32_t* attackLevel, int32_t* attackTime,
                              int32_t* fadeLevel, int32_t* fadeTime);
    int32_t GetEffectDuration(int32_t effect, int32_t* value);
    int32_t GetEffectSamplePeriod(int32_t effect, int32_t* value);
    int32_t GetEffectGain(int32_t effect, int32_t* value);
    int32_t GetEffectTriggerButton(int32_t effect, int32_t* button);
    int32_t GetEffectTriggerRepeatInterval(int32_t effect, int32_t* value);

    void SendCommand(uint32_t command) { m_backend.SendCommand(command); }

private:
    int32_t Create(int32_t kind, EffectParameters& parameters);
    ForceEffectObject* Effect(int32_t effect) const;
    int32_t Set(int32_t effect, const EffectParameters& parameters, uint32_t flags);
    // The effect's parameters of those flags; false when the effect is missing or the
    // device does not answer DI_OK.
    bool Get(int32_t effect, EffectParameters& parameters, uint32_t flags);
    int32_t GetMember(int32_t effect, uint32_t flag, uint32_t EffectParameters::*member, int32_t* value);

    ForceEffectBackend& m_backend;
    std::vector<ForceEffectKind> m_kinds;
    std::vector<std::unique_ptr<ForceEffectObject>> m_effects;
};
