// The value operations the evaluator runs most: integer and double arithmetic, comparisons,
// number to text, concatenation, and array element access inside and beyond the sizes.
#include <benchmark/benchmark.h>

#include "core/Interpretor.h"
#include "core/ScriptArray.h"
#include "core/Value.h"

namespace {

// The remainder by 1000 keeps total small however many passes run: it goes 0, 9, 36, 117, 360,
// then 1089 becomes 89.
void IntegerArithmetic(benchmark::State& state)
{
    CInterpretor in(nullptr);
    CValue total(&in, 0), step(&in, 3), limit(&in, 1000), test(&in);
    for (auto _ : state) {
        total.AddAssign(step);
        total.MulAssign(step);
        total.ModAssign(limit);
        // Less leaves its answer in the value it is called on, so total is copied into test first
        // and stays intact for the next pass.
        test.SetInt(total.GetInt());
        test.Less(limit);
        benchmark::DoNotOptimize(test.GetInt());
    }
}
BENCHMARK(IntegerArithmetic);

// total settles near 0.5 (1.0, 0.75, 0.625 and so on), so it neither overflows nor fades to zero
// in a long run.
void DoubleArithmetic(benchmark::State& state)
{
    CInterpretor in(nullptr);
    CValue total(&in), step(&in), half(&in);
    total.SetDouble(1.0);
    step.SetDouble(0.5);
    half.SetInt(2);
    for (auto _ : state) {
        total.AddAssign(step);
        total.DivAssign(half); // mixed: matched to double
        // Puts the integer back, so that the next pass again divides a double by an integer.
        half.SetInt(2);
        benchmark::DoNotOptimize(total.GetDouble());
    }
}
BENCHMARK(DoubleArithmetic);

// Odd passes convert an integer and even ones a double, so the figure is the average of the two.
void NumberToText(benchmark::State& state)
{
    CInterpretor in(nullptr);
    CValue v(&in);
    int i = 0;
    for (auto _ : state) {
        if (i % 2)
            v.SetInt(i * 7919);
        else
            v.SetDouble(i / 7.0);
        benchmark::DoNotOptimize(v.GetString());
        // The texts made by GetString pile up in the interpreter until they are freed. Freeing
        // every 200 passes bounds the memory and spreads its cost over the conversions; the call
        // after the loop frees the remainder.
        if (++i % 200 == 0)
            in.FreeScratchTexts();
    }
    in.FreeScratchTexts();
}
BENCHMARK(NumberToText);

void Concatenation(benchmark::State& state)
{
    CInterpretor in(nullptr);
    CValue text(&in), piece(&in);
    for (auto _ : state) {
        // Starting from an empty text rather than a number makes AddAssign concatenate. The
        // numbers 0 to 99 then build a text of 10 + 180 = 190 characters.
        text.SetString("");
        for (int i = 0; i < 100; ++i) {
            piece.SetInt(i);
            text.AddAssign(piece);
        }
        benchmark::DoNotOptimize(text.GetString());
    }
}
BENCHMARK(Concatenation);

void ArrayFillAndSum(benchmark::State& state)
{
    CInterpretor in(nullptr);
    for (auto _ : state) {
        // The array is new in each pass, so the fill also times its growth from empty to 1000
        // elements. The sum ends at 499500.
        CValue a(&in), v(&in), sum(&in, 0);
        a.MakeArray();
        for (int32_t i = 0; i < 1000; ++i) {
            v.SetInt(i);
            a.SetArrayElement(&i, 1, v);
        }
        for (int32_t i = 0; i < 1000; ++i)
            sum.AddAssign(*a.GetArrayElement(&i, 1));
        benchmark::DoNotOptimize(sum.GetInt());
    }
    in.ClearArrays();
}
BENCHMARK(ArrayFillAndSum);

void TwoDimensionalReads(benchmark::State& state)
{
    CInterpretor in(nullptr);
    CValue m(&in), v(&in, 1), sum(&in, 0);
    m.MakeArray();
    // Writing the far corner alone makes the array 32 by 32. Of the 1024 positions read in each
    // pass, 1023 were never assigned.
    int32_t corner[2] = {31, 31};
    m.SetArrayElement(corner, 2, v);
    for (auto _ : state) {
        for (int32_t j = 0; j < 32; ++j)
            for (int32_t i = 0; i < 32; ++i) {
                int32_t at[2] = {i, j};
                benchmark::DoNotOptimize(m.GetArrayElement(at, 2));
            }
    }
    m.SetInt(0);
}
BENCHMARK(TwoDimensionalReads);

} // namespace

BENCHMARK_MAIN();
