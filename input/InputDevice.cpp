// Default answers of the device interface.
#include "input/InputDevice.h"

int32_t InputDevice::Open(void*, int32_t)
{
    return 1;
}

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
    m_overrideMin = min;
    m_overrideMax = max;
    m_overrideSet = true;
    return min;
}

RefString& InputDevice::GetEffectKindName(RefString& out, int32_t)
{
    out.Empty();
    return out;
}
