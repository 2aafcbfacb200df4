// Force-feedback effects as the game-input devices describe them across the effect seam: the
// effect parameters (DirectInput's effect record with the type-specific record beside it), the
// effect kinds a device offers, and the device side that creates and plays effects. The
// numbers of the parameter flags, commands and answer codes are DirectInput's.
#pragma once

#include "core/RefString.h"
#include "input/ProfileSource.h"

#include <cstdint>
#include <memory>
#include <vector>

// Which members a parameter call carries.
namespace EffectParam {
constexpr uint32_t Duration = 0x1;
constexpr uint32_t SamplePeriod = 0x2;
constexpr uint32_t Gain = 0x4;
constexpr uint32_t TriggerButton = 0x8;
constexpr uint32_t TriggerRepeatInterval = 0x10;
constexpr uint32_t Axes = 0x20;
constexpr uint32_t Direction = 0x40;
constexpr uint32_t Envelope = 0x80;
constexpr uint32_t TypeSpecific = 0x100;
constexpr uint32_t Start = 0x20000000;
constexpr uint32_t NoDownload = 0x80000000;
} // namespace EffectParam

// Device-wide commands.
namespace EffectCommand {
constexpr uint32_t Reset = 1;
constexpr uint32_t StopAll = 2;
constexpr uint32_t Pause = 4;
constexpr uint32_t Continue = 8;
constexpr uint32_t ActuatorsOn = 0x10;
constexpr uint32_t ActuatorsOff = 0x20;
} // namespace EffectCommand

// The answers of GetEffectKindType.
enum EffectTypeCode : int32_t {
    EffectTypeInvalid = 0, EffectTypeCommon = 1, EffectTypeCondition = 2, EffectTypeConstantForce = 3,
    EffectTypeCustomForce = 4, EffectTypeRampForce = 5, EffectTypePeriodic = 6,
};

// The largest custom force an effect file may describe.
constexpr int32_t MaxCustomSamples = 4096;

struct EffectEnvelope {
    uint32_t attackLevel = 0;
    uint32_t attackTime = 0;
    uint32_t fadeLevel = 0;
    uint32_t fadeTime = 0;
};

// The parameters every effect is created with, and what a parameter call sends or reads.
// Axes and directions hold data offsets and cartesian values; a call that carries both sends
// them with one count.
struct EffectParameters {
    uint32_t flags = 0x12;  // cartesian directions, axes as data offsets
    uint32_t duration = 0xFFFFFFFF;
    uint32_t samplePeriod = 0;
    uint32_t gain = 10000;
    uint32_t triggerButton = 0xFFFFFFFF;
    uint32_t triggerRepeatInterval = 0;
    std::vector<uint32_t> axes{0, 4};
    std::vector<int32_t> directions{0, 0};
    bool hasEnvelope = false;
    EffectEnvelope envelope;
    // The type-specific record: which one, and its members in record order (condition 6,
    // constant force 1, custom force 3 followed by the samples, ramp force 2, periodic 4).
    int32_t typeCode = EffectTypeCommon;
    int32_t specific[6] = {};
    std::vector<int32_t> samples;
};

// One effect kind of a device, as its enumeration gave it.
struct ForceEffectKind {
    uint8_t guid[16] = {};
    uint32_t effectType = 0;
    uint32_t staticParams = 0;
    uint32_t dynamicParams = 0;
    RefString displayName;
    RefString typeName;  // by the low byte of the effect type
};

// The type name and the type code of a DirectInput effect type.
const char* EffectTypeName(uint32_t effectType);
int32_t EffectTypeCodeOf(uint32_t effectType);
// The data offset of an axis number (0 X, 1 Y, 2 Z, 3 and 4 the sliders); false outside.
bool AxisOffset(int32_t axis, uint32_t* offset);
// The axis number of a data offset; -1 for an offset of no axis number.
int32_t AxisOfOffset(uint32_t offset);

// One created effect. Destruction releases it.
class ForceEffectObject {
public:
    virtual ~ForceEffectObject() = default;
    // DirectInput's answer codes.
    virtual int32_t SetParameters(const EffectParameters& parameters, uint32_t flags) = 0;
    virtual int32_t GetParameters(EffectParameters& parameters, uint32_t flags) = 0;
    virtual int32_t Start(uint32_t iterations, uint32_t flags) = 0;
    virtual int32_t Stop() = 0;
    virtual int32_t Download() = 0;
    virtual int32_t Unload() = 0;
};

// The device side of the effects.
class ForceEffectBackend {
public:
    virtual ~ForceEffectBackend() = default;
    virtual void Acquire() = 0;
    // Null when the device cannot create the effect.
    virtual std::unique_ptr<ForceEffectObject> CreateEffect(const ForceEffectKind& kind,
                                                            const EffectParameters& parameters) = 0;
    virtual void SendCommand(uint32_t command) = 0;
    // The effect file at path.
    virtual std::unique_ptr<ProfileSource> OpenProfile(const char* path) = 0;
};
