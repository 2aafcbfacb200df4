// Number and text conversions with the texts of the platform's C runtime.
#include "core/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Converts numbers to text and back without depending on a locale or on printf. Integers are taken
// apart digit by digit in unsigned arithmetic, while doubles go through std::to_chars and
// std::from_chars, with the layout, the second rounding and the odd cases handled here. The
// functions share no state; the text writers fill a caller's buffer, end it with 0 and return the
// length without that 0.
bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Significant digits that the platform's formatter produces before it rounds to the precision
// asked; a value is therefore rounded twice, first to these, then to six.
constexpr int RuntimeDigits = 17;
constexpr int Precision = 6;

// The infinities can be found by comparison, but a not-a-number equals nothing, itself included,
// so those are told apart by their bit pattern: first the one exact default pattern, then the sign
// bit.
int SpecialText(double value, char* out)
{
    const char* text;
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (value == std::numeric_limits<double>::infinity())
        text = "1.#INF";
    else if (value == -std::numeric_limits<double>::infinity())
        text = "-1.#INF";
    else if (bits == 0xFFF8000000000000ull)
        text = "-1.#IND";
    else if (bits >> 63)
        text = "-1.#QNAN";
    else
        text = "1.#QNAN";
    std::size_t n = std::strlen(text);
    std::memcpy(out, text, n + 1);
    return static_cast<int>(n);
}

} // namespace

int IntToText(int32_t value, char* out)
{
    char digits[IntTextSize];
    int n = 0;
    // Negated as unsigned, because -2147483648 has no positive counterpart in int32_t; here it
    // becomes 2147483648.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // Digits come out lowest first and are reversed below. The loop body runs at least once, so 0
    // gives "0".
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int length = 0;
    if (value < 0)
        out[length++] = '-';
    while (n > 0)
        out[length++] = digits[--n];
    out[length] = 0;
    return length;
}

// Takes 17 correctly rounded digits and a decimal exponent from to_chars, rounds the digit string
// again to six, then lays it out by the exponent. Rounding on the characters is what reproduces
// the double rounding, so it must not be replaced by asking to_chars for six digits.
int DoubleToText(double value, char* out)
{
    if (!std::isfinite(value))
        return SpecialText(value, out);

    // Exact scientific form with RuntimeDigits digits: "d.dddd...e[+-]xx".
    char sci[40];
    // The precision counts digits after the point, hence one less than RuntimeDigits. to_chars
    // writes no terminator; the 0 stored next is what stops the exponent loop.
    std::to_chars_result r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific,
                                           RuntimeDigits - 1);
    *r.ptr = 0;
    const char* p = sci;
    int length = 0;
    if (*p == '-') {
        out[length++] = '-';
        ++p;
    }
    char digits[RuntimeDigits + 1];
    int count = 0;
    for (; *p != 'e'; ++p)
        if (IsDigit(*p))
            digits[count++] = *p;
    ++p;
    bool negativeExponent = *p == '-';
    int exponent = 0;
    for (++p; *p; ++p)
        exponent = exponent * 10 + (*p - '0');
    if (negativeExponent)
        exponent = -exponent;

    // Round half up to the precision on the digit string.
    if (digits[Precision] >= '5') {
        // Nines turn to zeros while the carry moves left. If all six were nines the number gains a
        // place: 999999.5 has the digits 9999995, which become 100000 with the exponent raised
        // from 5 to 6, giving "1e+006". The layout is chosen after this step for that reason.
        int i = Precision - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits[0] = '1';
            ++exponent;
        }
    }
    if (value == 0.0)
        exponent = 0;
    // At least one digit stays, so zero prints as "0".
    int significant = Precision;
    while (significant > 1 && digits[significant - 1] == '0')
        --significant;

    if (exponent < -4 || exponent >= Precision) {
        out[length++] = digits[0];
        if (significant > 1) {
            out[length++] = '.';
            for (int i = 1; i < significant; ++i)
                out[length++] = digits[i];
        }
        out[length++] = 'e';
        out[length++] = exponent < 0 ? '-' : '+';
        int e = exponent < 0 ? -exponent : exponent;
        // Three exponent digits are written in every case, so 1e20 gives "1e+020".
        out[length++] = static_cast<char>('0' + e / 100);
        out[length++] = static_cast<char>('0' + e / 10 % 10);
        out[length++] = static_cast<char>('0' + e % 10);
    } else if (exponent < 0) {
        out[length++] = '0';
        out[length++] = '.';
        // One zero fewer than the exponent's size: 0.00012 has exponent -4, so three zeros precede
        // the digits 12.
        for (int i = -1; i > exponent; --i)
            out[length++] = '0';
        for (int i = 0; i < significant; ++i)
            out[length++] = digits[i];
    } else {
        // Places left of the point are filled with zeros once the significant digits run out: 1200
        // keeps only "12" and has exponent 3, so two zeros follow.
        for (int i = 0; i <= exponent; ++i)
            out[length++] = i < significant ? digits[i] : '0';
        if (significant > exponent + 1) {
            out[length++] = '.';
            for (int i = exponent + 1; i < significant; ++i)
                out[length++] = digits[i];
        }
    }
    out[length] = 0;
    return length;
}

int32_t TextToInt(const char* text)
{
    if (text == nullptr)
        return 0;
    while (IsBlank(*text))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    // Unsigned, so that long numbers wrap in a defined way: "4294967297" gives 1.
    uint32_t total = 0;
    for (; IsDigit(*text); ++text)
        total = total * 10 + static_cast<uint32_t>(*text - '0');
    return static_cast<int32_t>(negative ? 0u - total : total);
}

// Scans the text itself first, since from_chars accepts neither leading blanks, a '+' nor the 'd'
// exponent. The sign is taken off here and put back at the end, so the parsing in between sees
// only magnitudes.
double TextToDouble(const char* text)
{
    if (text == nullptr)
        return 0.0;
    while (IsBlank(*text))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;

    // Find the extent of the number and where its first significant digit stands, so that an
    // overflow can be told from an underflow.
    const char* start = text;
    const char* p = text;
    bool anyDigit = false;
    long long magnitude = 0; // decimal position of the first non-zero digit, relative to the point
    bool seenNonZero = false;
    for (; IsDigit(*p); ++p) {
        anyDigit = true;
        if (*p != '0')
            seenNonZero = true;
        // The count makes the value less than 10 to the power of magnitude, and at least a tenth
        // of that: "123.4" gives 3 and "0.001" gives -2.
        if (seenNonZero)
            ++magnitude;
    }
    if (*p == '.') {
        for (++p; IsDigit(*p); ++p) {
            anyDigit = true;
            if (!seenNonZero) {
                if (*p != '0')
                    seenNonZero = true;
                else
                    --magnitude;
            }
        }
    }
    if (!anyDigit)
        return 0.0;
    const char* mantissaEnd = p;
    const char* exponentDigits = nullptr;
    bool exponentNegative = false;
    if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
        const char* q = p + 1;
        if (*q == '-' || *q == '+') {
            exponentNegative = *q == '-';
            ++q;
        }
        // An exponent letter without digits after it is not part of the number, so "1e+" reads as
        // 1.
        if (IsDigit(*q)) {
            exponentDigits = q;
            for (p = q; IsDigit(*p); ++p) {
            }
        }
    }
    const char* end = exponentDigits ? p : mantissaEnd;

    double value = 0.0;
    std::from_chars_result r;
    if (exponentDigits == nullptr || *mantissaEnd == 'e' || *mantissaEnd == 'E') {
        r = std::from_chars(start, end, value, std::chars_format::general);
    } else {
        // The 'd' exponent: the reader wants 'e'. Numbers of ordinary length are copied on the
        // stack.
        std::size_t size = static_cast<std::size_t>(end - start);
        char local[64];
        std::string longCopy;
        char* copy = local;
        if (size > sizeof local) {
            longCopy.assign(start, end);
            copy = longCopy.data();
        } else {
            std::memcpy(local, start, size);
        }
        // Only the letter changes, so the length and the offsets found in the original text still
        // hold for the copy.
        copy[mantissaEnd - start] = 'e';
        r = std::from_chars(copy, copy + size, value, std::chars_format::general);
    }
    // from_chars leaves value untouched when out of range and does not say in which direction. The
    // position of the first digit plus the exponent decides: "1e400" gives 401 and infinity,
    // "1e-400" gives -399 and 0.0.
    if (r.ec == std::errc::result_out_of_range) {
        long long exponent = 0;
        // The limit stops the accumulation before a very long exponent could overflow.
        if (exponentDigits)
            for (const char* q = exponentDigits; IsDigit(*q) && exponent < 100000000; ++q)
                exponent = exponent * 10 + (*q - '0');
        if (exponentNegative)
            exponent = -exponent;
        value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}
