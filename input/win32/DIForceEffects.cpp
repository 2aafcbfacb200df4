// DirectInput effects behind the effect seam.
#include "input/win32/DIForceEffects.h"

#include <algorithm>
#include <cstring>

namespace {

// Room for the axes a parameter read may report.
constexpr DWORD AxisRoom = 32;

// One DIEFFECT of DirectX 5 with the records it points at. The effect record holds pointers,
// so its size (and the custom force's) is the platform's.
struct EffectRecord {
    // Once filled, this structure points into the other members of the same record, so the record
    // must stay in place, uncopied, until the DirectInput call returns.
    DIEFFECT_DX5 effect = {};
    DWORD axes[AxisRoom] = {};
    LONG directions[AxisRoom] = {};
    DIENVELOPE envelope = {};
    // One member is in use at a time, chosen by the effect's type code.
    union {
        DICONDITION condition;
        DICONSTANTFORCE constant;
        DICUSTOMFORCE custom;
        DIRAMPFORCE ramp;
        DIPERIODIC periodic;
    } specific = {};
    // Backs the pointer in the custom force, so it must not change after FillSpecific.
    std::vector<LONG> samples;

    LPDIEFFECT Effect() { return reinterpret_cast<LPDIEFFECT>(&effect); }

    // The members a call of those flags sends.
    void Fill(const EffectParameters& p, uint32_t flags)
    {
        effect.dwSize = sizeof effect;
        effect.dwFlags = p.flags;
        effect.dwDuration = p.duration;
        effect.dwSamplePeriod = p.samplePeriod;
        effect.dwGain = p.gain;
        effect.dwTriggerButton = p.triggerButton;
        effect.dwTriggerRepeatInterval = p.triggerRepeatInterval;
        // cAxes serves both arrays. With the direction flag the number of directions decides,
        // otherwise the number of axes, and never more than AxisRoom. The copies below are also
        // limited by each list's own length; places left over stay 0.
        const size_t count = std::min<size_t>(flags & EffectParam::Direction ? p.directions.size() : p.axes.size(),
                                              AxisRoom);
        effect.cAxes = DWORD(count);
        std::copy_n(p.axes.begin(), std::min(count, p.axes.size()), axes);
        std::copy_n(p.directions.begin(), std::min(count, p.directions.size()), directions);
        effect.rgdwAxes = axes;
        effect.rglDirection = directions;
        // Without an envelope the pointer stays null.
        if (p.hasEnvelope) {
            envelope = {sizeof envelope, p.envelope.attackLevel, p.envelope.attackTime, p.envelope.fadeLevel,
                        p.envelope.fadeTime};
            effect.lpEnvelope = &envelope;
        }
        // Without this flag the type-specific size stays 0 and its pointer null.
        if (flags & EffectParam::TypeSpecific)
            FillSpecific(p);
    }

    void FillSpecific(const EffectParameters& p)
    {
        const int32_t* v = p.specific;
        switch (p.typeCode) {
        case EffectTypeCondition:
            // The six values follow the order of DICONDITION: offset, positive and negative
            // coefficient, positive and negative saturation, dead band.
            specific.condition = {v[0], v[1], v[2], DWORD(v[3]), DWORD(v[4]), v[5]};
            effect.cbTypeSpecificParams = sizeof specific.condition;
            break;
        case EffectTypeConstantForce:
            specific.constant = {v[0]};
            effect.cbTypeSpecificParams = sizeof specific.constant;
            break;
        case EffectTypeCustomForce:
            // Copied first, because the next line takes both the count and the address from the
            // filled vector. The count comes from the samples themselves, not from the parameter
            // values.
            samples.assign(p.samples.begin(), p.samples.end());
            specific.custom = {DWORD(v[0]), DWORD(v[1]), DWORD(samples.size()), samples.data()};
            effect.cbTypeSpecificParams = sizeof specific.custom;
            break;
        case EffectTypeRampForce:
            specific.ramp = {v[0], v[1]};
            effect.cbTypeSpecificParams = sizeof specific.ramp;
            break;
        case EffectTypePeriodic:
            specific.periodic = {DWORD(v[0]), v[1], DWORD(v[2]), DWORD(v[3])};
            effect.cbTypeSpecificParams = sizeof specific.periodic;
            break;
        default:
            // An unknown type returns before the pointer is set, so size 0 goes with a null
            // pointer.
            effect.cbTypeSpecificParams = 0;
            return;
        }
        effect.lpvTypeSpecificParams = &specific;
    }
};

// Takes over the reference that CreateEffect returned and releases it once at destruction; a copy
// would release it a second time. Results of the effect calls are passed on unchanged as HRESULT
// values.
class DIEffect final : public ForceEffectObject {
public:
    explicit DIEffect(IDirectInputEffect* effect) : m_effect(effect) {}
    ~DIEffect() override { m_effect->Release(); }
    DIEffect(const DIEffect&) = delete;
    DIEffect& operator=(const DIEffect&) = delete;

    int32_t SetParameters(const EffectParameters& parameters, uint32_t flags) override
    {
        EffectRecord record;
        record.Fill(parameters, flags);
        return m_effect->SetParameters(record.Effect(), flags);
    }
    int32_t GetParameters(EffectParameters& p, uint32_t flags) override
    {
        EffectRecord record;
        record.effect.dwSize = sizeof record.effect;
        record.effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
        // On input this is the room in both arrays; after the call it holds the number of axes
        // reported.
        record.effect.cAxes = AxisRoom;
        record.effect.rgdwAxes = record.axes;
        record.effect.rglDirection = record.directions;
        // DirectInput requires the caller to set the size of the envelope structure as well.
        record.envelope.dwSize = sizeof record.envelope;
        record.effect.lpEnvelope = &record.envelope;
        const HRESULT hr = m_effect->GetParameters(record.Effect(), flags);
        // Any result other than DI_OK, including other success codes, leaves the caller's
        // parameters untouched.
        if (hr != DI_OK)
            return hr;
        const DIEFFECT_DX5& e = record.effect;
        const DWORD count = std::min(e.cAxes, AxisRoom);
        // These five are copied whatever the flags, so a caller should rely only on the ones it
        // asked for. The lists and the envelope change only when their flag is set.
        p.duration = e.dwDuration;
        p.samplePeriod = e.dwSamplePeriod;
        p.gain = e.dwGain;
        p.triggerButton = e.dwTriggerButton;
        p.triggerRepeatInterval = e.dwTriggerRepeatInterval;
        if (flags & EffectParam::Axes)
            p.axes.assign(record.axes, record.axes + count);
        if (flags & EffectParam::Direction)
            p.directions.assign(record.directions, record.directions + count);
        // A null pointer after the call means no envelope; the levels and times in p then keep
        // their old values.
        if (flags & EffectParam::Envelope)
            p.hasEnvelope = e.lpEnvelope != nullptr;
        if ((flags & EffectParam::Envelope) && p.hasEnvelope) {
            p.envelope = {e.lpEnvelope->dwAttackLevel, e.lpEnvelope->dwAttackTime, e.lpEnvelope->dwFadeLevel,
                          e.lpEnvelope->dwFadeTime};
        }
        return hr;
    }
    int32_t Start(uint32_t iterations, uint32_t flags) override { return m_effect->Start(iterations, flags); }
    int32_t Stop() override { return m_effect->Stop(); }
    int32_t Download() override { return m_effect->Download(); }
    int32_t Unload() override { return m_effect->Unload(); }

private:
    IDirectInputEffect* m_effect;
};

// DirectInput calls this once per effect it lists, with the set from ListKinds as context; the
// return value asks for the next one.
BOOL CALLBACK AddKind(LPCDIEFFECTINFOA info, LPVOID context)
{
    ForceEffectKind kind;
    static_assert(sizeof kind.guid == sizeof info->guid);
    std::memcpy(kind.guid, &info->guid, sizeof kind.guid);
    kind.effectType = info->dwEffType;
    kind.staticParams = info->dwStaticParams;
    kind.dynamicParams = info->dwDynamicParams;
    // The length is bounded by the array, so a name without a terminator is not read past its end.
    kind.displayName = RefString(info->tszName, uint32_t(strnlen(info->tszName, sizeof info->tszName)));
    static_cast<ForceEffectSet*>(context)->AddKind(std::move(kind));
    return DIENUM_CONTINUE;
}

} // namespace

void DIEffectBackend::ListKinds(ForceEffectSet& set)
{
    m_device->EnumEffects(AddKind, &set, DIEFT_ALL);
}

void DIEffectBackend::Acquire()
{
    m_device->Acquire();
}

std::unique_ptr<ForceEffectObject> DIEffectBackend::CreateEffect(const ForceEffectKind& kind,
                                                                 const EffectParameters& parameters)
{
    GUID guid;
    std::memcpy(&guid, kind.guid, sizeof guid);
    EffectRecord record;
    // Creation sends the whole effect: with all flag bits set, the direction count decides cAxes
    // and the type-specific part is filled.
    record.Fill(parameters, 0xFFFFFFFFu);
    IDirectInputEffect* effect = nullptr;
    // A success code with no object also counts as failure.
    if (FAILED(m_device->CreateEffect(guid, record.Effect(), &effect, nullptr)) || !effect)
        return nullptr;
    return std::make_unique<DIEffect>(effect);
}

void DIEffectBackend::SendCommand(uint32_t command)
{
    m_device->SendForceFeedbackCommand(command);
}

std::unique_ptr<ProfileSource> DIEffectBackend::OpenProfile(const char* path)
{
    return std::make_unique<Win32Profile>(path);
}

Win32Profile::Win32Profile(const char* path)
{
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    // The result is 0 on failure and the needed size when the buffer is too small; in both cases
    // the path is kept as given. A full path matters because the profile functions look for a bare
    // file name in the Windows directory.
    m_path = n > 0 && n < sizeof full ? RefString(full) : RefString(path);
}

RefString Win32Profile::GetString(const char* section, const char* key, const char* fallback)
{
    char buffer[256];
    // The buffer leaves 255 characters beside the terminator, and n counts the characters without
    // it.
    DWORD n = GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, m_path.c_str());
    return RefString(buffer, n);
}

int32_t Win32Profile::GetInt(const char* section, const char* key, int32_t fallback)
{
    // The function returns an unsigned number; the cast restores the sign, so a default of -1
    // comes back as -1.
    return static_cast<int32_t>(GetPrivateProfileIntA(section, key, fallback, m_path.c_str()));
}
