// Test aid: a force-feedback device side that keeps what effects were sent and answers from
// it. Every effect records its creation parameters and each later parameter call; the calls on
// effects and the device-wide commands go to one log in order.
#pragma once

#include "input/ForceEffectSet.h"
#include "input/IniProfile.h"

#include <memory>
#include <string>
#include <vector>

// Plays the device side of force feedback for tests: creating an effect stores a state record in
// the backend and hands back an object that writes through to that record. Parameter calls copy
// just the members named by their flags, so a wrong flag shows up as a value that did not change.
// Effect calls and device commands append to one shared log, which lets a test compare order
// across effects. Tests steer the outcome by setting the answers in a record, or createFails,
// before the call. The backend must outlive its effects, because their destructors still write to
// its log.
struct FakeEffectState {
    EffectParameters parameters;  // as created, then changed by every accepted call
    uint32_t kindType = 0;
    std::vector<uint32_t> setFlags;  // the flags of each SetParameters
    int32_t setAnswer = 0;
    int32_t getAnswer = 0;
};

class FakeEffectBackend final : public ForceEffectBackend {
public:
    // Held by pointer so that a record keeps its address while the vector grows, since FakeEffect
    // holds a raw pointer to it. Releasing an effect leaves its record here, so an index stays
    // equal to the effect number in the log.
    std::vector<std::unique_ptr<FakeEffectState>> effects;
    std::vector<std::string> log;  // "Start 0 1 0", "Stop 0", "Command 2", "Release 0"...
    bool createFails = false;
    int acquires = 0;

    // One kind of each type, with display names unlike the type names.
    static void AddEveryKind(ForceEffectSet& set)
    {
        const char* names[] = {"Push", "Slope", "Wave", "Spring", "Shape"};
        // Types count from 1 and kind indexes from 0: in an empty set, index 2 gets type 3 and the
        // name "Wave".
        for (uint32_t t = 1; t <= 5; ++t) {
            ForceEffectKind kind;
            kind.guid[0] = uint8_t(t);
            kind.effectType = t;
            kind.displayName = names[t - 1];
            set.AddKind(kind);
        }
    }

    void Acquire() override { ++acquires; }
    std::unique_ptr<ForceEffectObject> CreateEffect(const ForceEffectKind& kind,
                                                    const EffectParameters& parameters) override;
    void SendCommand(uint32_t command) override { log.push_back("Command " + std::to_string(command)); }
    std::unique_ptr<ProfileSource> OpenProfile(const char* path) override
    {
        return std::make_unique<IniProfile>(IniProfile::FromFile(path));
    }
};

class FakeEffect final : public ForceEffectObject {
public:
    FakeEffect(FakeEffectBackend& backend, FakeEffectState* state, size_t number)
        : m_backend(backend), m_state(state), m_number(std::to_string(number))
    {
    }
    ~FakeEffect() override { Log("Release"); }
    int32_t SetParameters(const EffectParameters& p, uint32_t flags) override
    {
        // Recorded before the answer is looked at, so a refused call is counted too.
        m_state->setFlags.push_back(flags);
        // Only a negative answer refuses the change. A positive one such as 1 still stores the
        // values and is passed back to the caller.
        if (m_state->setAnswer < 0)
            return m_state->setAnswer;
        EffectParameters& mine = m_state->parameters;
        if (flags & EffectParam::Duration) mine.duration = p.duration;
        if (flags & EffectParam::SamplePeriod) mine.samplePeriod = p.samplePeriod;
        if (flags & EffectParam::Gain) mine.gain = p.gain;
        if (flags & EffectParam::TriggerButton) mine.triggerButton = p.triggerButton;
        if (flags & EffectParam::TriggerRepeatInterval) mine.triggerRepeatInterval = p.triggerRepeatInterval;
        // A direction travels with the axes it refers to, so a call flagged Direction must fill
        // p.axes as well. The getter below does not couple the two.
        if (flags & (EffectParam::Axes | EffectParam::Direction)) mine.axes = p.axes;
        if (flags & EffectParam::Direction) mine.directions = p.directions;
        if (flags & EffectParam::Envelope) {
            mine.hasEnvelope = p.hasEnvelope;
            mine.envelope = p.envelope;
        }
        return m_state->setAnswer;
    }
    int32_t GetParameters(EffectParameters& p, uint32_t flags) override
    {
        // Stricter than the setter: a positive answer also leaves the caller's parameters
        // untouched.
        if (m_state->getAnswer != 0)
            return m_state->getAnswer;
        const EffectParameters& mine = m_state->parameters;
        if (flags & EffectParam::Duration) p.duration = mine.duration;
        if (flags & EffectParam::SamplePeriod) p.samplePeriod = mine.samplePeriod;
        if (flags & EffectParam::Gain) p.gain = mine.gain;
        if (flags & EffectParam::TriggerButton) p.triggerButton = mine.triggerButton;
        if (flags & EffectParam::TriggerRepeatInterval) p.triggerRepeatInterval = mine.triggerRepeatInterval;
        if (flags & EffectParam::Axes) p.axes = mine.axes;
        if (flags & EffectParam::Direction) p.directions = mine.directions;
        if (flags & EffectParam::Envelope) {
            p.hasEnvelope = mine.hasEnvelope;
            p.envelope = mine.envelope;
        }
        return 0;
    }
    int32_t Start(uint32_t iterations, uint32_t flags) override
    {
        // The signed conversion makes a count of 0xFFFFFFFF appear as -1 in the log.
        Log("Start", " " + std::to_string(int32_t(iterations)) + " " + std::to_string(flags));
        return 0;
    }
    int32_t Stop() override { return Log("Stop"); }
    int32_t Download() override { return Log("Download"); }
    int32_t Unload() override { return Log("Unload"); }

private:
    // Returns 0 so that the one-line methods can pass it on as success. `more` brings its own
    // leading space, as in "Start" + " " + "1" + " 3 0".
    int32_t Log(const char* what, const std::string& more = std::string())
    {
        m_backend.log.push_back(std::string(what) + " " + m_number + more);
        return 0;
    }
    FakeEffectBackend& m_backend;
    FakeEffectState* m_state;
    std::string m_number;
};

inline std::unique_ptr<ForceEffectObject> FakeEffectBackend::CreateEffect(const ForceEffectKind& kind,
                                                                         const EffectParameters& parameters)
{
    // Fails before a record is stored, so the size of `effects` counts successful creations alone.
    if (createFails)
        return nullptr;
    effects.push_back(std::make_unique<FakeEffectState>());
    effects.back()->parameters = parameters;
    effects.back()->kindType = kind.effectType;
    // The number is the index of the record just added: with two records already there, the new
    // effect is number 2.
    return std::make_unique<FakeEffect>(*this, effects.back().get(), effects.size() - 1);
}
