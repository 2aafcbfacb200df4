// The script class Math: numeric functions, trigonometry with exact results at the classic
// angles, and a seedable pseudo-random generator. A singleton made at every reset; New refuses it.
#pragma once

#include "core/CIBaseClassImpl.h"

#include <cstdint>

// The combined generator of L'Ecuyer (1988) with Schrage's multiplication.
class MathRandom {
public:
    // s1 takes the seed's even bits, s2 its odd bits 1 to 29.
    void Seed(int32_t seed);
    // A draw in the open range 0 to 1.
    double Next();
    // |limit| × draw truncated towards zero, negated for a negative limit.
    int32_t Next(int32_t limit);

private:
    int32_t m_s1 = 0;
    int32_t m_s2 = 0;
};

// The trigonometric functions of the class, with their snaps and angle reduction.
double MathCos(double x);
double MathSin(double x);
double MathTan(double x);
// The whole part, plus 1 when the fractional part is 0.5 or more (negatives truncate).
int32_t MathRound(double x);

class CIMath : public CIBaseClassImpl {
public:
    explicit CIMath(CInterpretor* interpretor);

    void Execute(int memberId) override;
    void Construct() override {}
    // Seeds the generator from the calendar time.
    void OnConstructed() override;
    bool IsReferenced() override { return true; }
    int OnObjectDying(CIBaseClassImpl*) override { return 0; }

private:
    MathRandom m_random;
};

// Registers the member table and the maker of the singleton.
void RegisterMathClass();
