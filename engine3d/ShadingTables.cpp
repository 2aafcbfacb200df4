/*
 * Builds five 256-entry tables at compile time and hands out a pointer to one by reflection type.
 * Ramp makes three of them from a straight slope and a hand-set top, Rond replaces a middle
 * stretch of the straight line, and Normal is that line itself. The tables are constant, so
 * callers share them without a lock and the pointers stay valid.
 */
#include "engine3d/ShadingTables.h"

#include <array>
#include <cstddef>

namespace {

using Table = std::array<int32_t, 256>;

// i - bias for i in [from, to], the given values above to, -128 below from.
template <size_t N>
constexpr Table Ramp(int from, int bias, const int (&top)[N])
{
    // The length of top decides where the slope ends: kMatTop has 16 values, so to is 239. There
    // 112 gives -128, 239 gives -1 and 240 takes top[0], which is 0.
    Table t{};
    const int to = 255 - int(N);
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = i < from ? -128 : i <= to ? i - bias : top[i - to - 1];
    return t;
}

constexpr int kMatTop[] = {0, 1, 2, 4, 6, 8, 11, 15, 20, 25, 32, 39, 46, 53, 60, 67};
constexpr int kMetalTop[] = {-1, -1, 0,  1,  3,  5,  5,  11, 15, 18, 20, 22, 24,  25,  30,  35,
                             40, 45, 50, 55, 60, 65, 70, 75, 80, 90, 95, 110, 115, 120, 125, 127};
constexpr int kPlasticTop[] = {0,  1,  2,  4,  6,  8,   11,  15,  20,  25,  32,  39,  46,  53,  60,  67,
                               74, 82, 90, 98, 106, 112, 118, 120, 123, 124, 125, 126, 127, 127, 127, 127};
constexpr int kRondMiddle[] = {0,  1,  2,  2,  3,  4,  4,  5,  5,  6,  6,  7,  7,  8,  8,  9,  9,  10,
                               10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 15, 16, 16, 16, 17, 17, 17,
                               18, 18, 18, 19, 19, 19, 20, 20, 20, 20, 21, 21, 21, 21, 22, 22, 22, 22,
                               23, 23, 23, 23, 23, 24, 26, 28, 31, 34, 38, 43, 48, 55, 62, 68};
static_assert(sizeof(kRondMiddle) / sizeof(int) == 70);

constexpr Table Rond()
{
    Table t{};
    // The 70 values cover 128 to 197; 127 gives -1, 197 gives 68 and 198 is back on the line with
    // 70.
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = i >= 128 && i <= 197 ? kRondMiddle[i - 128] : i - 128;
    return t;
}

constexpr Table Normal()
{
    Table t{};
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = i - 128;
    return t;
}

constexpr Table kTables[5] = {Normal(), Ramp(112, 240, kMatTop), Ramp(96, 224, kMetalTop),
                              Ramp(96, 224, kPlasticTop), Rond()};

}  // namespace

const int32_t* ShadingTable(int32_t reflectionType)
{
    if (reflectionType < REFLECT_NORMAL || reflectionType > REFLECT_ROND)
        return nullptr;
    return kTables[reflectionType].data();
}
