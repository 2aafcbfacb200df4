// Fuzz target: arbitrary bytes read as an effect file by the portable profile reader and
// loaded onto a fake device offering every effect type; the effect is then read back.
#include "input/IniProfile.h"
#include "tests/input/FakeEffects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakeEffectBackend backend;
    ForceEffectSet set(backend);
    FakeEffectBackend::AddEveryKind(set);
    IniProfile profile(data, size);
    const int32_t effect = set.LoadEffect(profile);
    if (effect < 0)
        return 0;
    int32_t value = 0, count = 0;
    int32_t axes[8], directions[8], envelope[4];
    set.GetEffectDuration(effect, &value);
    set.GetEffectTriggerButton(effect, &value);
    if (set.GetEffectAxisCount(effect, &count) && count <= 8)
        set.GetEffectAxes(effect, axes, count);
    set.GetEffectDirection(effect, directions, axes, 8);
    set.GetEffectEnvelope(effect, &envelope[0], &envelope[1], &envelope[2], &envelope[3]);
    set.StartEffect(effect, 1, 1);
    return 0;
}
