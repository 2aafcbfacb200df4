// Default answers of the device interface.
#include "input/InputDevice.h"

#include "input/ForceEffectSet.h"

// Supplies the answers a device gives when its class overrides nothing. Effect operations ask the
// virtual Effects() for the device's effect set on each call and pass their arguments to it, so a
// force-feedback device only has to override Effects() to make them work. Without a set they fall
// back to a fixed answer or do nothing. The range override is the one piece of state written here;
// it is only stored, for device classes to consult.
int32_t InputDevice::Open(void*, int32_t)
{
    return 1;
}

// Both pointers are written without a test, so they must not be null. The range 0 to 0 has no
// width, which matters to a caller that divides by max - min.
void InputDevice::GetAxisRange(int32_t, int32_t* min, int32_t* max)
{
    *min = 0;
    *max = 0;
}

void InputDevice::GetRotationRange(int32_t, int32_t* min, int32_t* max)
{
    *min = 0;
    *max = 0;
}

int32_t InputDevice::SetRangeOverride(int32_t min, int32_t max)
{
    // The values are stored as given, with no check that min is below max. The flag tells a stored
    // range from the initial -65535 to 65535, even when the numbers are equal, and once set it
    // stays set for the life of the device.
    m_overrideMin = min;
    m_overrideMax = max;
    m_overrideSet = true;
    return min;
}

RefString& InputDevice::GetEffectKindName(RefString& out, int32_t kind)
{
    if (ForceEffectSet* e = Effects())
        return e->GetEffectKindName(out, kind);
    // Clears the caller's text so that a name left from an earlier call is not taken for this
    // kind's name.
    out.Empty();
    return out;
}

// Each effect operation forwards to the effect set, or answers its default.
#define FORWARD(result, fallback, name, params, args)  \
    result InputDevice::name params                    \
    {                                                  \
        if (ForceEffectSet* e = Effects())             \
            return e->name args;                       \
        return fallback;                               \
    }
#define NOTHING

// Parameter and argument lists are in parentheses so that their commas do not split the macro's
// arguments. NOTHING expands to no text, which leaves a plain "return;" in the void operations. A
// parameter must not be called e, since the macro's own e would hide it; hence e2 for the end of
// the ramp. Without an effect set the output pointers are left untouched, so a caller of the Get
// operations must initialise its variables or test the answer 0 before using them.
FORWARD(int32_t, -1, CreateEffect, (int32_t k), (k))
FORWARD(int32_t, -1, CreateConditionEffect,
        (int32_t k, int32_t o, int32_t pc, int32_t nc, int32_t ps, int32_t ns, int32_t d), (k, o, pc, nc, ps, ns, d))
FORWARD(int32_t, -1, CreateConstantForceEffect, (int32_t k, int32_t m), (k, m))
FORWARD(int32_t, -1, CreateCustomForceEffect, (int32_t k, int32_t c, int32_t p, int32_t n, const int32_t* s),
        (k, c, p, n, s))
FORWARD(int32_t, -1, CreateRampForceEffect, (int32_t k, int32_t s, int32_t e2), (k, s, e2))
FORWARD(int32_t, -1, CreatePeriodicEffect, (int32_t k, int32_t m, int32_t o, int32_t ph, int32_t p), (k, m, o, ph, p))
FORWARD(int32_t, -1, LoadEffectFile, (const char* path), (path))
FORWARD(void, NOTHING, DownloadEffect, (int32_t f), (f))
FORWARD(void, NOTHING, UnloadEffect, (int32_t f), (f))
FORWARD(void, NOTHING, StartEffect, (int32_t f, int32_t n, int32_t fl), (f, n, fl))
FORWARD(void, NOTHING, StopEffect, (int32_t f), (f))
FORWARD(int32_t, 0, SetEffectAxes, (int32_t f, const int32_t* a, int32_t n), (f, a, n))
FORWARD(int32_t, 0, SetEffectDuration, (int32_t f, int32_t v), (f, v))
FORWARD(int32_t, 0, SetEffectGain, (int32_t f, int32_t v), (f, v))
FORWARD(int32_t, 0, SetEffectSamplePeriod, (int32_t f, int32_t v), (f, v))
FORWARD(int32_t, 0, SetEffectTriggerButton, (int32_t f, int32_t v), (f, v))
FORWARD(int32_t, 0, SetEffectTriggerDelay, (int32_t f, int32_t v), (f, v))
FORWARD(int32_t, 0, SetEffectTriggerRepeatInterval, (int32_t f, int32_t v), (f, v))
FORWARD(int32_t, 0, RemoveEffectEnvelope, (int32_t f), (f))
FORWARD(int32_t, 0, SetEffectEnvelope, (int32_t f, int32_t al, int32_t at, int32_t fl, int32_t ft),
        (f, al, at, fl, ft))
FORWARD(int32_t, 0, SetEffectDirection, (int32_t f, const int32_t* d, const int32_t* a, int32_t n), (f, d, a, n))
FORWARD(int32_t, 0, GetEffectAxisCount, (int32_t f, int32_t* n), (f, n))
FORWARD(int32_t, 0, GetEffectAxes, (int32_t f, int32_t* a, int32_t n), (f, a, n))
FORWARD(int32_t, 0, GetEffectDirectionCount, (int32_t f, int32_t* n), (f, n))
FORWARD(int32_t, 0, GetEffectDirection, (int32_t f, int32_t* d, int32_t* a, int32_t n), (f, d, a, n))
FORWARD(int32_t, 0, HasEffectEnvelope, (int32_t f), (f))
FORWARD(int32_t, 0, GetEffectEnvelope, (int32_t f, int32_t* al, int32_t* at, int32_t* fl, int32_t* ft),
        (f, al, at, fl, ft))
FORWARD(int32_t, 0, GetEffectDuration, (int32_t f, int32_t* v), (f, v))
FORWARD(int32_t, 0, GetEffectSamplePeriod, (int32_t f, int32_t* v), (f, v))
FORWARD(int32_t, 0, GetEffectGain, (int32_t f, int32_t* v), (f, v))
FORWARD(int32_t, 0, GetEffectTriggerButton, (int32_t f, int32_t* v), (f, v))
FORWARD(int32_t, 0, GetEffectTriggerRepeatInterval, (int32_t f, int32_t* v), (f, v))
FORWARD(int32_t, 0, GetEffectKindCount, (), ())
FORWARD(int32_t, 0, GetEffectKindType, (int32_t k), (k))

#undef FORWARD
#undef NOTHING

void InputDevice::ContinueAllEffects()
{
    // This and the next four operations send one command to the whole set, with no effect number.
    if (ForceEffectSet* e = Effects())
        e->SendCommand(EffectCommand::Continue);
}

void InputDevice::PauseAllEffects()
{
    if (ForceEffectSet* e = Effects())
        e->SendCommand(EffectCommand::Pause);
}

void InputDevice::ResetAllEffects()
{
    if (ForceEffectSet* e = Effects())
        e->SendCommand(EffectCommand::Reset);
}

void InputDevice::StopAllEffects()
{
    if (ForceEffectSet* e = Effects())
        e->SendCommand(EffectCommand::StopAll);
}

void InputDevice::SetActuators(int32_t on)
{
    // Any value other than 0 switches the actuators on.
    if (ForceEffectSet* e = Effects())
        e->SendCommand(on ? EffectCommand::ActuatorsOn : EffectCommand::ActuatorsOff);
}
