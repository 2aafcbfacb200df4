// The script class Vector. Arithmetic is done in double precision on the float components.
#include "system/CIVector.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "core/ScriptArray.h"
#include "core/Value.h"

#include <cmath>
#include <new>

namespace {

// Member ids, in the order of the member table.
enum VectorMember : uint32_t {
    V_Set = 1, V_Reset, V_AddVector, V_SubVector, V_MulVector, V_Scale, V_Rescale, V_Negate,
    V_IsEqual, V_GetLength, V_Distance, V_DotProductUniformized, V_DotProduct, V_CrossProduct,
    V_Normalize, V_Average, V_Lerp, V_Combine, V_GetX, V_GetY, V_GetZ, V_SetX, V_SetY, V_SetZ,
};

const MemberRecord VectorMembers[] = {
    {CLASS_Vector, "Vector", 0, 0},
    {V_Set, "Set", 0, 0},
    {V_Reset, "Reset", 0, 0},
    {V_AddVector, "AddVector", 0, 0},
    {V_SubVector, "SubVector", 0, 0},
    {V_MulVector, "MulVector", 0, 0},
    {V_Scale, "Scale", 0, 0},
    {V_Rescale, "Rescale", 0, 0},
    {V_Negate, "Negate", 0, 0},
    {V_IsEqual, "IsEqual", 0, 0},
    {V_GetLength, "GetLength", 0, 0},
    {V_Distance, "Distance", 0, 0},
    {V_DotProductUniformized, "DotProductUniformized", 0, 0},
    {V_DotProduct, "DotProduct", 0, 0},
    {V_CrossProduct, "CrossProduct", 0, 0},
    {V_Normalize, "Normalize", 0, 0},
    {V_Average, "Average", 0, 0},
    {V_Lerp, "Lerp", 0, 0},
    {V_Combine, "Combine", 0, 0},
    {V_GetX, "GetX", 0, 0},
    {V_GetY, "GetY", 0, 0},
    {V_GetZ, "GetZ", 0, 0},
    {V_SetX, "SetX", 0, 0},
    {V_SetY, "SetY", 0, 0},
    {V_SetZ, "SetZ", 0, 0},
    {0, nullptr, 0, 0},
};
// The class row, 24 members and the closing null row make 26, which is V_SetZ (24) + 2.
static_assert(sizeof(VectorMembers) / sizeof(VectorMembers[0]) == V_SetZ + 2);

double Length(const float* v)
{
    // Widened before squaring: a component of 1e20 squares to 1e40, beyond the range of float but
    // not of double. w takes no part, so (3, 4, 0, 9) has length 5.
    double x = v[0], y = v[1], z = v[2];
    return std::sqrt(x * x + y * y + z * z);
}

double Dot(const float* a, const float* b)
{
    // Casting one factor makes each product double. As in Length, w is left out.
    return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
}

// Multiplies the first count components by factor.
void ScaleBy(float* v, double factor, int count)
{
    for (int i = 0; i < count; ++i)
        v[i] = static_cast<float>(v[i] * factor);
}

// A number argument: error 14 when it is omitted, a text, an object or any other kind.
double RequiredNumber(CInterpretor* in, int i)
{
    CValue* value = in->GetArg(i);
    if (value->GetType() != CValue::Int && value->GetType() != CValue::Double)
        in->RaiseError(14);
    return value->GetDouble();
}

float Component(const CValue* value)
{
    // Null and omitted values become 0. Unlike RequiredNumber, this does not check the type and
    // raises no error itself.
    return value && !value->IsDefault() ? static_cast<float>(value->GetDouble()) : 0.0f;
}

}  // namespace

void ReadVectorArg(CInterpretor* in, int i, float out[4])
{
    out[0] = out[1] = out[2] = out[3] = 0;
    // With no argument at i the vector is zero, so AddVector() leaves the components as they are
    // while MulVector() clears them.
    if (i >= in->GetArgCount())
        return;
    CValue* value = in->GetArg(i);
    if (value->IsObjectOfClass(CLASS_Vector)) {
        const float* v = static_cast<CIVector*>(value->GetObject())->GetComponents();
        for (int k = 0; k < 4; ++k)
            out[k] = v[k];
    } else if (value->GetType() == CValue::Array) {
        ScriptArray* array = value->GetArray();
        // A short array leaves the rest at 0, so [5] reads as (5, 0, 0, 0). Elements from the
        // fourth on are ignored, and w stays 0.
        for (uint32_t k = 0; k < 3 && array && k < array->GetElementCount(); ++k)
            out[k] = Component(array->GetAt(k));
    } else {
        for (int k = 0; k < 3; ++k)
            out[k] = Component(in->GetArg(i + k));
    }
}

void RegisterVectorClass()
{
    RegisterClassTable(VectorMembers);
    RegisterClassMakerOf<CIVector>(CLASS_Vector);
}

CIVector::CIVector(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Vector), true)
{
}

CIVector* CIVector::CreateFromEngineVector(CInterpretor* interpretor, const float vector[4])
{
    auto* object = new (std::nothrow) CIVector(interpretor);
    if (!object)
        return nullptr;
    // The components are copied before OnConstructed, so the object is complete when it is
    // announced as constructed.
    for (int k = 0; k < 4; ++k)
        object->m_v[k] = vector[k];
    object->OnConstructed();
    return object;
}

void CIVector::Construct()
{
    ReadVectorArg(m_interpretor, 0, m_v);
    OnConstructed();
}

void CIVector::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    // Scratch for the vector argument. It starts uninitialised, so a case must call ReadVectorArg
    // before using it.
    float v[4];
    switch (memberId) {
    case V_Set:
        ReadVectorArg(in, 0, m_v);
        return;
    case V_Reset:
        m_v[0] = m_v[1] = m_v[2] = m_v[3] = 0;
        return;
    case V_AddVector:
    case V_SubVector:
    case V_MulVector:
    case V_Average:
        ReadVectorArg(in, 0, v);
        // w is included here. Arguments given as numbers or an array have w 0, so with them
        // MulVector clears w and Average halves it.
        for (int k = 0; k < 4; ++k) {
            double a = m_v[k], b = v[k];
            double r = memberId == V_AddVector   ? a + b
                       : memberId == V_SubVector ? a - b
                       : memberId == V_MulVector ? a * b
                                                 : (a + b) * 0.5;
            m_v[k] = static_cast<float>(r);
        }
        return;
    case V_Scale:
        if (!in->IsArgDefault(0))
            ScaleBy(m_v, in->GetArgDouble(0), 4);
        return;
    case V_Rescale: {
        if (in->IsArgDefault(0))
            return;
        // The length comes from x, y and z, but the factor is applied to w as well: Rescale(10) on
        // (3, 4, 0, 1) has length 5 and factor 2, giving (6, 8, 0, 2). A zero or NaN length clears
        // the vector instead of dividing.
        double length = Length(m_v);
        if (length == 0.0 || std::isnan(length))
            m_v[0] = m_v[1] = m_v[2] = m_v[3] = 0;
        else
            ScaleBy(m_v, in->GetArgDouble(0) / length, 4);
        return;
    }
    case V_Negate:
        ScaleBy(m_v, -1.0, 4);
        return;
    case V_IsEqual:
        ReadVectorArg(in, 0, v);
        // An exact comparison without tolerance, and w is ignored. A NaN component makes the
        // answer 0, even against itself.
        result->SetInt(m_v[0] == v[0] && m_v[1] == v[1] && m_v[2] == v[2] ? 1 : 0);
        return;
    case V_GetLength:
        result->SetDouble(Length(m_v));
        return;
    case V_Distance: {
        ReadVectorArg(in, 0, v);
        double dx = double(m_v[0]) - v[0], dy = double(m_v[1]) - v[1], dz = double(m_v[2]) - v[2];
        result->SetDouble(std::sqrt(dx * dx + dy * dy + dz * dz));
        return;
    }
    case V_DotProductUniformized:
    case V_DotProduct: {
        ReadVectorArg(in, 0, v);
        double dot = Dot(m_v, v);
        if (memberId == V_DotProductUniformized) {
            // Dividing by both lengths gives the cosine of the angle: (2, 0, 0) with (3, 0, 0) has
            // dot 6 and lengths 6, so the result is 1. If either vector has no length, the
            // undivided dot product is returned.
            double lengths = Length(m_v) * Length(v);
            if (lengths != 0.0)
                dot /= lengths;
        }
        result->SetDouble(dot);
        return;
    }
    case V_CrossProduct: {
        ReadVectorArg(in, 0, v);
        // Copies are needed because the lines below overwrite m_v while later ones still use the
        // old x and y. For example, (1, 0, 0) with (0, 1, 0) gives (0, 0, 1).
        double x = m_v[0], y = m_v[1], z = m_v[2];
        m_v[0] = static_cast<float>(y * v[2] - z * v[1]);
        m_v[1] = static_cast<float>(z * v[0] - x * v[2]);
        m_v[2] = static_cast<float>(x * v[1] - y * v[0]);
        m_v[3] = v[3];
        return;
    }
    case V_Normalize: {
        double length = Length(m_v);
        // Unlike Rescale, neither branch touches w.
        if (length == 0.0 || std::isnan(length))
            m_v[0] = m_v[1] = m_v[2] = 0;
        else
            for (int k = 0; k < 3; ++k)
                m_v[k] = static_cast<float>(m_v[k] / length);
        return;
    }
    case V_Lerp: {
        if (in->IsArgDefault(0))
            in->RaiseError(14);
        double t = in->GetArgDouble(0);
        ReadVectorArg(in, 1, v);
        // t is not clamped: 0 keeps this vector, 1 reaches the argument and 2 goes as far again
        // beyond it. From 2 towards 6 with t 0.25, a component becomes 3. w is kept.
        for (int k = 0; k < 3; ++k)
            m_v[k] = static_cast<float>(m_v[k] + (double(v[k]) - m_v[k]) * t);
        return;
    }
    case V_Combine: {
        double a = RequiredNumber(in, 0);
        double b = RequiredNumber(in, 1);
        ReadVectorArg(in, 2, v);
        // Each of x, y and z becomes its own value times a plus the argument's times b: 1 and 4
        // with a 2 and b 3 give 14. w is kept.
        for (int k = 0; k < 3; ++k)
            m_v[k] = static_cast<float>(m_v[k] * a + v[k] * b);
        return;
    }
    case V_GetX:
    case V_GetY:
    case V_GetZ:
        // The subtraction needs the ids of X, Y and Z to stay consecutive and in that order:
        // V_GetY is 20 and V_GetX 19, giving index 1. The setters below depend on the same rule.
        result->SetDouble(m_v[memberId - V_GetX]);
        return;
    case V_SetX:
    case V_SetY:
    case V_SetZ:
        m_v[memberId - V_SetX] = static_cast<float>(RequiredNumber(in, 0));
        return;
    default:
        CIBaseClassImpl::Execute(memberId);
    }
}
