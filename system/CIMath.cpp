// The script class Math.
#include "system/CIMath.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/HostPlatform.h"
#include "core/Interpretor.h"
#include "core/Value.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double TwoPi = 6.283185307179586;
// Added once to negative angles; 1.6e-12 below 2π, as stored scripts expect.
constexpr double NegativeShift = 6.283185307178;
constexpr double Pi = 3.141592653589793;
constexpr double HalfPi = 1.5707963267948966;
constexpr double ThreeHalfPi = 4.71238898038469;
// Within this distance of zero, both ends included, the functions answer with their exact value at
// 0.
constexpr double SmallAngle = 0.000001;

// Member ids, in the order of the member table.
enum MathMember : uint32_t {
    M_Abs = 1, M_Asin, M_Atan, M_Ceil, M_Cos, M_Exp, M_Floor, M_Log, M_Max, M_Min, M_Pow,
    M_Random, M_Round, M_Sin, M_Sqrt, M_Tan, M_Pi, M_Acos, M_IsFloatFinite, M_IsNotAFloatNumber,
    M_SetRandom, M_GetRadian, M_GetDegree, M_Atan2,
};

// Every member is reached through the class without an object (scope 2).
#define MATH_MEMBER(id, name) {id, name, CLASS_Math, 0}
const MemberRecord MathMembers[] = {
    {CLASS_Math, "Math", CLASS_Math, 0},
    MATH_MEMBER(M_Abs, "Abs"),
    MATH_MEMBER(M_Asin, "Asin"),
    MATH_MEMBER(M_Atan, "Atan"),
    MATH_MEMBER(M_Ceil, "Ceil"),
    MATH_MEMBER(M_Cos, "Cos"),
    MATH_MEMBER(M_Exp, "Exp"),
    MATH_MEMBER(M_Floor, "Floor"),
    MATH_MEMBER(M_Log, "Log"),
    MATH_MEMBER(M_Max, "Max"),
    MATH_MEMBER(M_Min, "Min"),
    MATH_MEMBER(M_Pow, "Pow"),
    MATH_MEMBER(M_Random, "Random"),
    MATH_MEMBER(M_Round, "Round"),
    MATH_MEMBER(M_Sin, "Sin"),
    MATH_MEMBER(M_Sqrt, "Sqrt"),
    MATH_MEMBER(M_Tan, "Tan"),
    MATH_MEMBER(M_Pi, "Pi"),
    MATH_MEMBER(M_Acos, "Acos"),
    MATH_MEMBER(M_IsFloatFinite, "IsFloatFinite"),
    MATH_MEMBER(M_IsNotAFloatNumber, "IsNotAFloatNumber"),
    MATH_MEMBER(M_SetRandom, "SetRandom"),
    MATH_MEMBER(M_GetRadian, "GetRadian"),
    MATH_MEMBER(M_GetDegree, "GetDegree"),
    MATH_MEMBER(M_Atan2, "Atan2"),
    {0, nullptr, 0, 0},
};
#undef MATH_MEMBER
// The 24 members, the class row and the closing null row make 26 rows. Adding a member means
// extending both the enum and the table.
static_assert(sizeof(MathMembers) / sizeof(MathMembers[0]) == M_Atan2 + 2);

// Brings an angle into the range the snaps are checked in.
double ReduceAngle(double x)
{
    // Exactly 2π passes unchanged, so callers compare with TwoPi as well as 0; 4π becomes 0
    // through fmod. A negative angle is shifted a single time: -10 becomes about -3.7168, stays
    // negative and goes on to the library function.
    if (x > TwoPi)
        x = std::fmod(x, TwoPi);
    else if (x < 0)
        x += NegativeShift;
    return x;
}

double RequiredDouble(CInterpretor* in, int i)
{
    double value = in->GetArgDouble(i);
    // An omitted argument reads as the marker value OmittedDouble, which is turned into error 14
    // here before any member calculates with it.
    if (value == CValue::OmittedDouble)
        in->RaiseError(14);
    return value;
}

// Max and Min: the two arguments, refusing objects, functions and omitted ones.
void CheckComparable(CInterpretor* in, const CValue* value)
{
    CValue::Type type = value->GetType();
    if (type == CValue::Object || type == CValue::Function || type == CValue::Omitted)
        in->RaiseError(14);
}

}  // namespace

double MathCos(double x)
{
    // This test must precede the reduction: an angle such as -0.0000001 would be shifted to just
    // under 2π and no longer be recognised as near zero.
    if (x >= -SmallAngle && x <= SmallAngle)
        return 1;
    double a = ReduceAngle(x);
    if (a == 0 || a == TwoPi)
        return 1;
    if (a == Pi)
        return -1;
    // The snaps need an exact match with the constant. Without this one std::cos would return
    // about 6e-17 at π/2, because the double is not exactly π/2.
    if (a == HalfPi || a == ThreeHalfPi)
        return 0;
    return std::cos(a);
}

double MathSin(double x)
{
    if (x >= -SmallAngle && x <= SmallAngle)
        return 0;
    double a = ReduceAngle(x);
    if (a == 0 || a == TwoPi || a == Pi)
        return 0;
    if (a == HalfPi)
        return 1;
    if (a == ThreeHalfPi)
        return -1;
    return std::sin(a);
}

double MathTan(double x)
{
    if (x >= -SmallAngle && x <= SmallAngle)
        return 0;
    double a = ReduceAngle(x);
    // There is no snap at π/2 or 3π/2, so the tangent there is the library's very large finite
    // number, about 1.6e16 at π/2.
    if (a == 0 || a == Pi || a == TwoPi)
        return 0;
    return std::tan(a);
}

int32_t MathRound(double x)
{
    double whole;
    // modf gives the fraction the sign of x, so a negative number never reaches 0.5: 2.5 gives 3,
    // while -2.7 splits into -2 and -0.7 and gives -2.
    double fraction = std::modf(x, &whole);
    auto result = static_cast<int32_t>(whole);
    return fraction >= 0.5 ? result + 1 : result;
}

void MathRandom::Seed(int32_t seed)
{
    // The masks share no bit and both leave out bit 31, so neither state starts negative and a
    // seed's sign bit has no effect. Seed 7 gives 5 and 2.
    m_s1 = seed & 0x55555555;
    m_s2 = seed & 0x2AAAAAAA;
}

double MathRandom::Next()
{
    // This computes 40014 × s1 modulo 2147483563 without leaving 32 bits: dividing the modulus by
    // 40014 gives 53668, remainder 12211. The subtraction can end below zero, and adding the
    // modulus once repairs that. The second state works the same way with its own constants.
    int32_t k = m_s1 / 53668;
    m_s1 = 40014 * (m_s1 - k * 53668) - k * 12211;
    if (m_s1 < 0)
        m_s1 += 2147483563;
    k = m_s2 / 52774;
    m_s2 = 40692 * (m_s2 - k * 52774) - k * 3791;
    if (m_s2 < 0)
        m_s2 += 2147483399;
    // The difference is lifted into 1 to 2147483562, and the factor is slightly below
    // 1/2147483562, so the draw stays under 1. After seed 7 the states become 200070 and 81384, z
    // is 118686 and the draw about 0.0000553.
    int32_t z = m_s1 - m_s2;
    if (z < 1)
        z += 2147483562;
    return z * 4.656613e-10;
}

int32_t MathRandom::Next(int32_t limit)
{
    double r = Next();
    // The magnitude is taken as a double because INT32_MIN has no positive int32_t. With a draw of
    // 0.37 a limit of 10 gives 3 and -10 gives -3; the limit itself is never returned.
    double magnitude = std::fabs(static_cast<double>(limit));
    auto result = static_cast<int32_t>(magnitude * r);
    return limit < 0 ? -result : result;
}

void RegisterMathClass()
{
    RegisterClassTable(MathMembers);
    RegisterClassMakerOf<CIMath>(CLASS_Math);
}

CIMath::CIMath(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Math), true)
{
}

void CIMath::OnConstructed()
{
    CIBaseClassImpl::OnConstructed();
    m_random.Seed(static_cast<int32_t>(GetHostPlatform().CalendarSeconds()));
}

void CIMath::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    switch (memberId) {
    case M_Abs: {
        CValue* value = in->GetArg(0);
        switch (value->GetType()) {
        case CValue::Int: {
            int32_t i = value->GetInt();
            // The magnitude of INT32_MIN does not fit in 32 bits, so that value is returned
            // unchanged and stays negative.
            result->SetInt(i == INT32_MIN ? i : std::abs(i));
            return;
        }
        // A text is read as a number and answered as a double. Types not listed here are handed
        // back as they came.
        case CValue::Double:
        case CValue::Text:
            result->SetDouble(std::fabs(value->GetDouble()));
            return;
        default:
            result->Assign(*value);
            return;
        }
    }
    case M_Asin: {
        double x = in->GetArgDouble(0);
        // Clamping makes an argument pushed slightly past 1 by rounding give π/2 instead of NaN.
        // NaN itself fails both comparisons and passes through.
        result->SetDouble(std::asin(x > 1 ? 1 : x < -1 ? -1 : x));
        return;
    }
    case M_Atan: result->SetDouble(std::atan(in->GetArgDouble(0))); return;
    case M_Ceil: result->SetDouble(std::ceil(in->GetArgDouble(0))); return;
    case M_Cos: result->SetDouble(MathCos(in->GetArgDouble(0))); return;
    case M_Exp: result->SetDouble(std::exp(in->GetArgDouble(0))); return;
    case M_Floor: result->SetDouble(std::floor(in->GetArgDouble(0))); return;
    case M_Log: result->SetDouble(std::log(in->GetArgDouble(0))); return;
    case M_Max:
    case M_Min: {
        CValue* a = in->GetArg(0);
        CValue* b = in->GetArg(1);
        CheckComparable(in, a);
        CheckComparable(in, b);
        // The doubles serve just for comparing; the result is assigned from the winning argument
        // itself. When both are equal Max takes the second and Min the first.
        double x = a->GetDouble();
        double y = b->GetDouble();
        if (memberId == M_Max)
            result->Assign(x > y ? *a : *b);
        else
            result->Assign(y < x ? *b : *a);
        return;
    }
    case M_Pow: {
        double x = RequiredDouble(in, 0);
        double y = RequiredDouble(in, 1);
        result->SetDouble(std::pow(x, y));
        return;
    }
    case M_Random:
        // Without a limit the answer is a fraction, with one it is a whole number. Both advance
        // the same generator state.
        if (in->IsArgDefault(0))
            result->SetDouble(m_random.Next());
        else
            result->SetInt(m_random.Next(in->GetArgInt(0)));
        return;
    case M_Round: result->SetInt(MathRound(in->GetArgDouble(0))); return;
    case M_Sin: result->SetDouble(MathSin(in->GetArgDouble(0))); return;
    case M_Sqrt: result->SetDouble(std::sqrt(in->GetArgDouble(0))); return;
    case M_Tan: result->SetDouble(MathTan(in->GetArgDouble(0))); return;
    case M_Pi: result->SetDouble(Pi); return;
    case M_Acos: result->SetDouble(std::acos(in->GetArgDouble(0))); return;
    case M_IsFloatFinite: result->SetInt(std::isfinite(RequiredDouble(in, 0)) ? 1 : 0); return;
    case M_IsNotAFloatNumber: result->SetInt(std::isnan(RequiredDouble(in, 0)) ? 1 : 0); return;
    // Setting the same seed again repeats the same sequence of draws.
    case M_SetRandom: m_random.Seed(in->GetArgInt(0)); return;
    // The factor is 1/180, so 90 degrees give about 1.5708. GetDegree below multiplies by 180 and
    // 1/π in the same way.
    case M_GetRadian: result->SetDouble(RequiredDouble(in, 0) * Pi * 0.005555555555555556); return;
    case M_GetDegree: result->SetDouble(RequiredDouble(in, 0) * 180 * 0.3183098861837907); return;
    case M_Atan2: {
        double y = RequiredDouble(in, 0);
        double x = RequiredDouble(in, 1);
        result->SetDouble(std::atan2(y, x));
        return;
    }
    default:
        CIBaseClassImpl::Execute(memberId);
    }
}
