// Conversions between script numbers and texts.
//
// Scripts see the texts and numbers that the Windows C runtime of the player's platform gives
// (itoa, "%g" with a three-digit exponent, atol that wraps, atof that also takes 'd' as the
// exponent letter, a double to integer conversion through 64 bits). They are written here once,
// without the C runtime's printf or strto*, so that every build gives the same texts.
#pragma once

#include <cstdint>

// Room that IntToText and DoubleToText need, terminating 0 included.
constexpr int IntTextSize = 12;
constexpr int DoubleTextSize = 32;

// Decimal text of the value: optional '-' and the digits. Returns the length.
int IntToText(int32_t value, char* out);

// "%g" text: six significant digits, trailing zeros removed, exponent form (sign and at least
// three digits) below 1e-4 and from 1e6 on; infinities and not-a-number as "1.#INF", "-1.#INF",
// "-1.#IND" (the processor's default not-a-number) and "1.#QNAN". Returns the length.
int DoubleToText(double value, char* out);

// atol: blanks, an optional sign, then decimal digits accumulated in 32 bits without an overflow
// check. A text without digits, or a null text, gives 0.
int32_t TextToInt(const char* text);

// atof: blanks, an optional sign, digits with an optional decimal point, an optional exponent
// ('e', 'E', 'd' or 'D', optional sign, digits). Reading stops at the first character that does
// not fit; a text without a number, or a null text, gives 0.0. Too large gives an infinity.
double TextToDouble(const char* text);

// Truncation toward zero to 64 bits, of which the low 32 bits are the result, so 3e9 gives
// -1294967296. Values beyond the 64-bit range and not-a-number give 0, as the processor's
// conversion gives 0x8000000000000000 for them.
inline int32_t DoubleToInt(double value)
{
    if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0))
        return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(value)));
}
