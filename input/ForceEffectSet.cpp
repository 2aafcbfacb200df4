// Effect kinds and effects of a force-feedback device, and the effect-file loader.
#include "input/ForceEffectSet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Data offsets of axes 0 to 4 in the joystick format: X, Y, Z, the first and second slider.
const uint32_t AxisOffsets[] = {0, 4, 8, 24, 28};
// Taken from the table, so a new offset there also widens the count checks of the axis and
// direction setters.
constexpr size_t MaxAxes = std::size(AxisOffsets);
// Trigger buttons are given by number; the effect holds the button's data offset.
constexpr uint32_t FirstButtonOffset = 48;
// Buttons 0 to 127 take the offsets 48 to 175, one byte each.
constexpr int32_t ButtonCount = 128;

constexpr int32_t DiOk = 0;

// Set's test for success; code 12 is 8 and 4 together. Get is stricter and takes DiOk alone.
bool Accepted(int32_t code)
{
    // DI_OK, DI_DOWNLOADSKIPPED, DI_EFFECTRESTARTED, DI_TRUNCATED, DI_TRUNCATEDANDRESTARTED.
    return code == DiOk || code == 3 || code == 4 || code == 8 || code == 12;
}

// Compares without regard to case, folding only A to Z, so the result does not depend on the
// locale and other bytes must match exactly.
bool SameText(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        // Also ends the walk when one text is shorter: "ab" against "abc" compares 0 with 'c'.
        // Neither pointer thus runs past its terminator.
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

// A ";"-separated list of integers, each read as far as it is a number.
std::vector<int32_t> ReadList(ProfileSource& profile, const char* section, const char* key)
{
    RefString text = profile.GetString(section, key, "");
    std::vector<int32_t> list;
    if (text.IsEmpty())
        return list;
    const char* p = text.c_str();
    for (;;) {
        // Reads from the current position without cutting the text at the separator: "0;1" gives 0
        // and 1. A trailing ";" adds one more element, read from the empty rest.
        list.push_back(ProfileInteger(p));
        const char* next = std::strchr(p, ';');
        if (!next)
            break;
        p = next + 1;
    }
    return list;
}

// The keys of CustomValues of each type code, in record order.
struct SpecificKeys {
    int32_t typeCode;
    // Shorter rows end in null pointers, which stop the reading loop in LoadEffect; the size
    // matches EffectParameters::specific.
    const char* keys[6];
};
// A key's position is its index in EffectParameters::specific and must agree with the order in
// which the Create methods below fill it. EffectTypeCommon has no row, so such a kind loads
// without type-specific values.
const SpecificKeys SpecificKeyTable[] = {
    {EffectTypeCondition, {"lOffset", "lPositiveCoefficient", "lNegativeCoefficient", "dwPositiveSaturation",
                           "dwNegativeSaturation", "lDeadBand"}},
    {EffectTypeConstantForce, {"lMagnitude"}},
    {EffectTypeCustomForce, {"cChannels", "dwSamplePeriod", "cSamples"}},
    {EffectTypeRampForce, {"lStart", "lEnd"}},
    {EffectTypePeriodic, {"dwMagnitude", "lOffset", "dwPhase", "dwPeriod"}},
};

} // namespace

// Only the low byte counts, so 0x0203 gives "Periodic". LoadEffect matches these texts against the
// name in an effect file, so changing one changes which files load.
const char* EffectTypeName(uint32_t effectType)
{
    switch (effectType & 0xFF) {
    case 1: return "Constant Force";
    case 2: return "RampForce";
    case 3: return "Periodic";
    case 4: return "Condition";
    case 5: return "Custom Force";
    default: return "";
    }
}

// An unknown low byte gives EffectTypeCommon; EffectTypeInvalid is left to GetEffectKindType for
// an index out of range.
int32_t EffectTypeCodeOf(uint32_t effectType)
{
    switch (effectType & 0xFF) {
    case 1: return EffectTypeConstantForce;
    case 2: return EffectTypeRampForce;
    case 3: return EffectTypePeriodic;
    case 4: return EffectTypeCondition;
    case 5: return EffectTypeCustomForce;
    default: return EffectTypeCommon;
    }
}

bool AxisOffset(int32_t axis, uint32_t* offset)
{
    if (axis < 0 || size_t(axis) >= MaxAxes)
        return false;
    *offset = AxisOffsets[axis];
    return true;
}

int32_t AxisOfOffset(uint32_t offset)
{
    const uint32_t* found = std::find(std::begin(AxisOffsets), std::end(AxisOffsets), offset);
    return found == std::end(AxisOffsets) ? -1 : static_cast<int32_t>(found - std::begin(AxisOffsets));
}

ForceEffectSet::~ForceEffectSet()
{
    for (std::unique_ptr<ForceEffectObject>& effect : m_effects) {
        // An effect is stopped before it is unloaded, and unloaded before its object is released,
        // since both calls need the live object.
        effect->Stop();
        effect->Unload();
        effect.reset();
    }
}

void ForceEffectSet::AddKind(ForceEffectKind kind)
{
    kind.typeName = EffectTypeName(kind.effectType);
    m_kinds.push_back(std::move(kind));
}

RefString& ForceEffectSet::GetEffectKindName(RefString& out, int32_t kind) const
{
    // The cast turns a negative index into a huge one, -1 into 4294967295, so one comparison
    // rejects both ends. The checks of kind and effect indexes below work the same way.
    if (uint32_t(kind) < m_kinds.size())
        out = m_kinds[kind].displayName;
    else
        out.Empty();
    return out;
}

int32_t ForceEffectSet::GetEffectKindType(int32_t kind) const
{
    return uint32_t(kind) < m_kinds.size() ? EffectTypeCodeOf(m_kinds[kind].effectType) : EffectTypeInvalid;
}

// The common end of the creating methods. Effects are only appended and stay until the set is
// destroyed, so a returned index keeps naming the same effect. A failure adds nothing.
int32_t ForceEffectSet::Create(int32_t kind, EffectParameters& parameters)
{
    if (uint32_t(kind) >= m_kinds.size())
        return -1;
    std::unique_ptr<ForceEffectObject> effect = m_backend.CreateEffect(m_kinds[kind], parameters);
    if (!effect)
        return -1;
    m_effects.push_back(std::move(effect));
    return static_cast<int32_t>(m_effects.size() - 1);
}

int32_t ForceEffectSet::CreateEffect(int32_t kind)
{
    // The defaults stand: axes X and Y, endless duration, gain 10000 and no type-specific record.
    EffectParameters p;
    return Create(kind, p);
}

int32_t ForceEffectSet::CreateConditionEffect(int32_t kind, int32_t offset, int32_t positiveCoefficient,
                                              int32_t negativeCoefficient, int32_t positiveSaturation,
                                              int32_t negativeSaturation, int32_t deadBand)
{
    EffectParameters p;
    // The type code follows the method, not the kind's effect type, so the caller has to pass a
    // kind that is a condition.
    p.typeCode = EffectTypeCondition;
    // Same order as the condition row of SpecificKeyTable, filling all six places of the record.
    const int32_t values[] = {offset, positiveCoefficient, negativeCoefficient, positiveSaturation,
                              negativeSaturation, deadBand};
    std::copy(std::begin(values), std::end(values), p.specific);
    return Create(kind, p);
}

int32_t ForceEffectSet::CreateConstantForceEffect(int32_t kind, int32_t magnitude)
{
    EffectParameters p;
    p.typeCode = EffectTypeConstantForce;
    p.specific[0] = magnitude;
    return Create(kind, p);
}

int32_t ForceEffectSet::CreateCustomForceEffect(int32_t kind, int32_t channels, int32_t samplePeriod,
                                                int32_t sampleCount, const int32_t* samples)
{
    // Checked before the pointer range is formed. A null sample pointer is accepted only with a
    // count of 0, which gives an empty list.
    if (sampleCount < 0 || sampleCount > MaxCustomSamples || (sampleCount && !samples))
        return -1;
    EffectParameters p;
    p.typeCode = EffectTypeCustomForce;
    p.specific[0] = channels;
    p.specific[1] = samplePeriod;
    p.specific[2] = sampleCount;
    p.samples.assign(samples, samples + sampleCount);
    return Create(kind, p);
}

int32_t ForceEffectSet::CreateRampForceEffect(int32_t kind, int32_t start, int32_t end)
{
    EffectParameters p;
    p.typeCode = EffectTypeRampForce;
    p.specific[0] = start;
    p.specific[1] = end;
    return Create(kind, p);
}

int32_t ForceEffectSet::CreatePeriodicEffect(int32_t kind, int32_t magnitude, int32_t offset, int32_t phase,
                                             int32_t period)
{
    EffectParameters p;
    p.typeCode = EffectTypePeriodic;
    p.specific[0] = magnitude;
    p.specific[1] = offset;
    p.specific[2] = phase;
    p.specific[3] = period;
    return Create(kind, p);
}

int32_t ForceEffectSet::LoadEffectFile(const char* path)
{
    std::unique_ptr<ProfileSource> profile = m_backend.OpenProfile(path);
    return profile ? LoadEffect(*profile) : -1;
}

// Works in two stages: the kind and the type-specific values must be known to create the effect,
// then the remaining entries go through the setters, which need its index. Once the effect exists,
// a refused setting does not undo it.
int32_t ForceEffectSet::LoadEffect(ProfileSource& profile)
{
    const char* general = "GeneralValues";
    RefString name = profile.GetString(general, "EffectName", "");
    if (name.IsEmpty())
        return -1;
    // The first kind whose display name or type name matches is taken, so a general name such as
    // "periodic" can pick a kind without knowing the device's own names.
    auto kind = std::find_if(m_kinds.begin(), m_kinds.end(), [&](const ForceEffectKind& k) {
        return SameText(k.displayName.c_str(), name.c_str()) || SameText(k.typeName.c_str(), name.c_str());
    });
    if (kind == m_kinds.end())
        return -1;

    EffectParameters p;
    p.typeCode = EffectTypeCodeOf(kind->effectType);
    for (const SpecificKeys& row : SpecificKeyTable) {
        if (row.typeCode != p.typeCode)
            continue;
        // Both conditions are needed: the condition row uses all six keys and has no null to end
        // on.
        for (size_t i = 0; i < std::size(row.keys) && row.keys[i]; ++i)
            p.specific[i] = profile.GetInt("CustomValues", row.keys[i], 0);
    }
    if (p.typeCode == EffectTypeCustomForce) {
        // The sample count comes from the file: it bounds what is allocated and read.
        const int32_t count = p.specific[2];
        if (count < 0 || count > MaxCustomSamples)
            return -1;
        p.samples.resize(size_t(count));
        char key[32];
        for (int32_t i = 0; i < count; ++i) {
            std::snprintf(key, sizeof key, "rglForceData%ld", long(i));
            p.samples[size_t(i)] = profile.GetInt("CustomValues", key, 0);
        }
    }
    const int32_t effect = Create(static_cast<int32_t>(kind - m_kinds.begin()), p);
    if (effect < 0)
        return -1;

    // Zero stands for "not given" here and in the similar entries below, so the values from
    // creation stay.
    if (int32_t v = profile.GetInt(general, "Duration", 0))
        SetEffectDuration(effect, v);
    if (int32_t v = profile.GetInt(general, "Gain", 0))
        SetEffectGain(effect, v);
    if (int32_t v = profile.GetInt(general, "SamplePeriod", 0))
        SetEffectSamplePeriod(effect, v);
    // Button 0 is a valid trigger, so -1 marks a missing entry here instead of 0.
    int32_t trigger = profile.GetInt(general, "TriggerButton", -1);
    if (trigger != -1)
        SetEffectTriggerButton(effect, trigger);
    if (int32_t v = profile.GetInt(general, "TriggerDelay", 0))
        SetEffectTriggerDelay(effect, v);
    if (int32_t v = profile.GetInt(general, "TriggerInterval", 0))
        SetEffectTriggerRepeatInterval(effect, v);
    std::vector<int32_t> axes = ReadList(profile, general, "Axis");
    SetEffectAxes(effect, axes.data(), static_cast<int32_t>(axes.size()));

    const int32_t attackLevel = profile.GetInt("Envelope", "AttackLevel", 0);
    const int32_t attackTime = profile.GetInt("Envelope", "AttackTime", 0);
    const int32_t fadeLevel = profile.GetInt("Envelope", "FadeLevel", 0);
    const int32_t fadeTime = profile.GetInt("Envelope", "FadeTime", 0);
    // The envelope is sent whole or not at all: a single zero among the four values leaves it out.
    if (attackLevel && attackTime && fadeLevel && fadeTime)
        SetEffectEnvelope(effect, attackLevel, attackTime, fadeLevel, fadeTime);

    std::vector<int32_t> directionAxes = ReadList(profile, "Direction", "Axis");
    std::vector<int32_t> rotations = ReadList(profile, "Direction", "AxisRotation");
    // Rotations and axes pair up by position, so lists of unequal length are ignored: axes "0;1"
    // with the one rotation "100" set no direction.
    if (!directionAxes.empty() && directionAxes.size() == rotations.size())
        SetEffectDirection(effect, rotations.data(), directionAxes.data(), static_cast<int32_t>(rotations.size()));
    return effect;
}

ForceEffectObject* ForceEffectSet::Effect(int32_t effect) const
{
    return uint32_t(effect) < m_effects.size() ? m_effects[effect].get() : nullptr;
}

void ForceEffectSet::DownloadEffect(int32_t effect)
{
    if (ForceEffectObject* e = Effect(effect)) {
        // DirectInput takes downloads only while the device is acquired, so it is acquired again
        // before this and the other playback calls.
        m_backend.Acquire();
        e->Download();
    }
}

void ForceEffectSet::UnloadEffect(int32_t effect)
{
    if (ForceEffectObject* e = Effect(effect)) {
        m_backend.Acquire();
        e->Unload();
    }
}

void ForceEffectSet::StartEffect(int32_t effect, int32_t iterations, int32_t)
{
    // Starting downloads the current parameters when they changed, and restarts an effect
    // that plays. The flags stay unused: their default would mean "solo".
    if (ForceEffectObject* e = Effect(effect)) {
        m_backend.Acquire();
        // -1 becomes 0xFFFFFFFF, DirectInput's infinite count; 3 stays 3; 0 and -5 become 1.
        const uint32_t times = iterations == -1 ? 0xFFFFFFFFu : iterations >= 1 ? uint32_t(iterations) : 1u;
        e->Start(times, 0);
    }
}

void ForceEffectSet::StopEffect(int32_t effect)
{
    if (ForceEffectObject* e = Effect(effect)) {
        m_backend.Acquire();
        e->Stop();
    }
}

int32_t ForceEffectSet::Set(int32_t effect, const EffectParameters& parameters, uint32_t flags)
{
    ForceEffectObject* e = Effect(effect);
    // The flags name the members to be taken, so the setters can pass a default record with just
    // their own members changed. NoDownload keeps the change from being sent at once; a later
    // DownloadEffect or StartEffect delivers it.
    return e && Accepted(e->SetParameters(parameters, flags | EffectParam::NoDownload)) ? 1 : 0;
}

int32_t ForceEffectSet::SetEffectAxes(int32_t effect, const int32_t* axes, int32_t count)
{
    if (count < 0 || size_t(count) > MaxAxes)
        return 0;
    EffectParameters p;
    // Replaces the two default axes. The numbers are translated into this local record first, {0,
    // 1} becoming {0, 4}, so one bad axis refuses the whole call before the effect is touched.
    p.axes.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        if (!AxisOffset(axes[i], &p.axes[size_t(i)]))
            return 0;
    }
    return Set(effect, p, EffectParam::Axes);
}

int32_t ForceEffectSet::SetEffectDuration(int32_t effect, int32_t microseconds)
{
    EffectParameters p;
    // -1 becomes 0xFFFFFFFF, the endless duration that a new effect has by default.
    p.duration = uint32_t(microseconds);
    return Set(effect, p, EffectParam::Duration);
}

int32_t ForceEffectSet::SetEffectGain(int32_t effect, int32_t gain)
{
    EffectParameters p;
    p.gain = uint32_t(gain);
    return Set(effect, p, EffectParam::Gain);
}

int32_t ForceEffectSet::SetEffectSamplePeriod(int32_t effect, int32_t microseconds)
{
    EffectParameters p;
    p.samplePeriod = uint32_t(microseconds);
    return Set(effect, p, EffectParam::SamplePeriod);
}

int32_t ForceEffectSet::SetEffectTriggerButton(int32_t effect, int32_t button)
{
    if (button < 0 || button >= ButtonCount)
        return 0;
    EffectParameters p;
    // Button 2 is held as offset 50; GetEffectTriggerButton subtracts the same base.
    p.triggerButton = FirstButtonOffset + uint32_t(button);
    return Set(effect, p, EffectParam::TriggerButton);
}

int32_t ForceEffectSet::SetEffectTriggerDelay(int32_t, int32_t)
{
    return 0;
}

int32_t ForceEffectSet::SetEffectTriggerRepeatInterval(int32_t effect, int32_t microseconds)
{
    EffectParameters p;
    p.triggerRepeatInterval = uint32_t(microseconds);
    return Set(effect, p, EffectParam::TriggerRepeatInterval);
}

int32_t ForceEffectSet::RemoveEffectEnvelope(int32_t effect)
{
    // hasEnvelope is false by default; together with the Envelope flag this says that the effect
    // is to have none.
    EffectParameters p;
    return Set(effect, p, EffectParam::Envelope);
}

int32_t ForceEffectSet::SetEffectEnvelope(int32_t effect, int32_t attackLevel, int32_t attackTime,
                                          int32_t fadeLevel, int32_t fadeTime)
{
    EffectParameters p;
    p.hasEnvelope = true;
    p.envelope = {uint32_t(attackLevel), uint32_t(attackTime), uint32_t(fadeLevel), uint32_t(fadeTime)};
    return Set(effect, p, EffectParam::Envelope);
}

int32_t ForceEffectSet::SetEffectDirection(int32_t effect, const int32_t* directions, const int32_t* axes,
                                           int32_t count)
{
    if (count < 0 || size_t(count) > MaxAxes)
        return 0;
    EffectParameters p;
    p.axes.resize(size_t(count));
    p.directions.assign(directions, directions + count);
    for (int32_t i = 0; i < count; ++i) {
        if (!AxisOffset(axes[i], &p.axes[size_t(i)]))
            return 0;
    }
    return Set(effect, p, EffectParam::Direction);
}

bool ForceEffectSet::Get(int32_t effect, EffectParameters& parameters, uint32_t flags)
{
    ForceEffectObject* e = Effect(effect);
    if (!e)
        return false;
    // Empties the default axes and directions so that a caller cannot mistake them for the
    // device's answer.
    parameters.axes.clear();
    parameters.directions.clear();
    return e->GetParameters(parameters, flags) == DiOk;
}

int32_t ForceEffectSet::GetEffectAxisCount(int32_t effect, int32_t* count)
{
    EffectParameters p;
    // On failure nothing is written to the output, here and in the getters below.
    if (!Get(effect, p, EffectParam::Axes))
        return 0;
    *count = static_cast<int32_t>(p.axes.size());
    return 1;
}

int32_t ForceEffectSet::GetEffectAxes(int32_t effect, int32_t* axes, int32_t count)
{
    EffectParameters p;
    if (!Get(effect, p, EffectParam::Axes))
        return 0;
    // Writes no more than the caller has room for, a negative count being taken as 0. The full
    // number comes from GetEffectAxisCount.
    const size_t n = std::min(p.axes.size(), size_t(std::max(count, 0)));
    for (size_t i = 0; i < n; ++i)
        axes[i] = AxisOfOffset(p.axes[i]);
    return 1;
}

int32_t ForceEffectSet::GetEffectDirectionCount(int32_t effect, int32_t* count)
{
    EffectParameters p;
    if (!Get(effect, p, EffectParam::Direction))
        return 0;
    *count = static_cast<int32_t>(p.directions.size());
    return 1;
}

int32_t ForceEffectSet::GetEffectDirection(int32_t effect, int32_t* directions, int32_t* axes, int32_t count)
{
    EffectParameters p;
    if (!Get(effect, p, EffectParam::Direction | EffectParam::Axes))
        return 0;
    const size_t room = size_t(std::max(count, 0));
    for (size_t i = 0; i < std::min(room, p.directions.size()); ++i)
        directions[i] = p.directions[i];
    for (size_t i = 0; i < std::min(room, p.axes.size()); ++i)
        axes[i] = AxisOfOffset(p.axes[i]);
    return 1;
}

int32_t ForceEffectSet::HasEffectEnvelope(int32_t effect)
{
    EffectParameters p;
    return Get(effect, p, EffectParam::Envelope) && p.hasEnvelope ? 1 : 0;
}

int32_t ForceEffectSet::GetEffectEnvelope(int32_t effect, int32_t* attackLevel, int32_t* attackTime,
                                          int32_t* fadeLevel, int32_t* fadeTime)
{
    EffectParameters p;
    if (!Get(effect, p, EffectParam::Envelope) || !p.hasEnvelope)
        return 0;
    *attackLevel = int32_t(p.envelope.attackLevel);
    *attackTime = int32_t(p.envelope.attackTime);
    *fadeLevel = int32_t(p.envelope.fadeLevel);
    *fadeTime = int32_t(p.envelope.fadeTime);
    return 1;
}

// The member pointer lets the plain numeric getters share one read. The flag must name the same
// member, or the value returned would be the default of the fresh record.
int32_t ForceEffectSet::GetMember(int32_t effect, uint32_t flag, uint32_t EffectParameters::*member, int32_t* value)
{
    EffectParameters p;
    if (!Get(effect, p, flag))
        return 0;
    *value = int32_t(p.*member);
    return 1;
}

int32_t ForceEffectSet::GetEffectDuration(int32_t effect, int32_t* value)
{
    // An endless duration, 0xFFFFFFFF, comes back as -1, the same number SetEffectDuration takes
    // for it.
    return GetMember(effect, EffectParam::Duration, &EffectParameters::duration, value);
}

int32_t ForceEffectSet::GetEffectSamplePeriod(int32_t effect, int32_t* value)
{
    return GetMember(effect, EffectParam::SamplePeriod, &EffectParameters::samplePeriod, value);
}

int32_t ForceEffectSet::GetEffectGain(int32_t effect, int32_t* value)
{
    return GetMember(effect, EffectParam::Gain, &EffectParameters::gain, value);
}

int32_t ForceEffectSet::GetEffectTriggerRepeatInterval(int32_t effect, int32_t* value)
{
    return GetMember(effect, EffectParam::TriggerRepeatInterval, &EffectParameters::triggerRepeatInterval, value);
}

int32_t ForceEffectSet::GetEffectTriggerButton(int32_t effect, int32_t* button)
{
    EffectParameters p;
    if (!Get(effect, p, EffectParam::TriggerButton))
        return 0;
    // An offset outside the button range, such as the default 0xFFFFFFFF, gives -1 while the call
    // still answers 1. Offset 50 gives button 2.
    const uint32_t offset = p.triggerButton;
    *button = offset >= FirstButtonOffset && offset < FirstButtonOffset + ButtonCount
                  ? int32_t(offset - FirstButtonOffset) : -1;
    return 1;
}
