// The one angle normalisation of the 3D engine: every stored or compared angle passes here.
#pragma once

#include <cmath>

inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kPi = 3.1415927f;

// Angles beyond plus or minus 2pi are reduced with fmod, values within 0.001 of 0 become 0 and
// other negative values get 2pi added: results lie in [0, 2pi], 2pi itself staying 2pi.
inline float NormalizeAngle(float a)
{
    if (a > kTwoPi || a < -kTwoPi)
        a = float(std::fmod(double(a), double(kTwoPi)));
    if (a >= -0.001f && a <= 0.001f)
        return 0.0f;
    if (a < 0.0f)
        a += kTwoPi;
    return a;
}

inline void NormalizeAngle(float* a) { *a = NormalizeAngle(*a); }
