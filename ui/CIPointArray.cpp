// The script class PointArray. The block grows geometrically, so that adding points one at a
// time stays linear; it shrinks only when DeletePoint empties the array.
#include "ui/CIPointArray.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "core/Memory.h"
#include "core/Value.h"

#include <cstring>

namespace {

// Ids start at 1, because a record with id 0 ends the member table below.
enum PointArrayMember : uint32_t {
    P_AddPoint = 1, P_InsertPoint, P_SetPoint, P_DeletePoint, P_GetNPoints, P_GetCoord,
};

const MemberRecord PointArrayMembers[] = {
    {CLASS_PointArray, "PointArray", 0, 0},
    {P_AddPoint, "AddPoint", 0, 0},
    {P_InsertPoint, "InsertPoint", 0, 0},
    {P_SetPoint, "SetPoint", 0, 0},
    {P_DeletePoint, "DeletePoint", 0, 0},
    {P_GetNPoints, "GetNPoints", 0, 0},
    {P_GetCoord, "GetCoord", 0, 0},
    {0, nullptr, 0, 0},
};
// The table has one row for the class, one for each of the six members and one terminator: 6 + 2 =
// 8. A member added to the enum after P_GetCoord must become the new last name here.
static_assert(sizeof(PointArrayMembers) / sizeof(PointArrayMembers[0]) == P_GetCoord + 2);

// The largest point count whose block size fits in 31 bits.
int64_t MaxPoints(int32_t dimension) { return 0x7FFFFFFF / (int64_t(dimension) * sizeof(float)); }

} // namespace

void RegisterPointArrayClass()
{
    RegisterClassTable(PointArrayMembers);
    RegisterClassMakerOf<CIPointArray>(CLASS_PointArray);
}

CIPointArray::CIPointArray(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_PointArray), true)
{
}

CIPointArray::~CIPointArray() { FreeMem(&m_data); }

// With no dimension given the array keeps 3. The dimension has to be settled before StorePoints
// runs, since it decides how the remaining arguments split into points.
void CIPointArray::Construct()
{
    CInterpretor* in = m_interpretor;
    if (in->GetArgCount() > 0 && !in->IsArgDefault(0)) {
        const int32_t dimension = in->GetArgInt(0);
        if (dimension < 1)
            in->RaiseError(115);
        m_dimension = dimension;
    }
    StorePoints(0, 1);
    OnConstructed();
}

// Doubles the capacity, or jumps straight to the request when that is larger: from 4, asking for 5
// gives 8, while asking for 20 gives 20. The capacity is recorded after the allocation has
// succeeded, so a failure leaves the old figure in place.
void CIPointArray::Reserve(int32_t points)
{
    if (points <= m_capacity)
        return;
    int64_t capacity = int64_t(m_capacity) * 2;
    if (capacity < points)
        capacity = points;
    const int64_t limit = MaxPoints(m_dimension);
    if (capacity > limit)
        capacity = limit;
    if (capacity < points)
        m_interpretor->RaiseError(15);
    const size_t bytes = size_t(capacity) * size_t(m_dimension) * sizeof(float);
    const int ok = m_data ? ReallocMem(bytes, &m_data) : AllocMem(bytes, &m_data);
    if (!ok)
        m_interpretor->RaiseError(15);
    m_capacity = int32_t(capacity);
}

// With dimension 3, six values from firstArg on make 2 points, while seven raise 56.
int32_t CIPointArray::GivenPoints(int firstArg)
{
    const int n = m_interpretor->GetArgCount() - firstArg;
    if (n < 1 || n % m_dimension != 0)
        m_interpretor->RaiseError(56);
    return n / m_dimension;
}

void CIPointArray::StorePoints(int32_t firstPoint, int firstArg)
{
    CInterpretor* in = m_interpretor;
    // No coordinates at all is accepted here, which lets the constructor make an empty array and
    // AddPoint without arguments do nothing.
    if (in->GetArgCount() - firstArg < 1)
        return;
    const int32_t k = GivenPoints(firstArg);
    // The sum is tested in 64 bits first, because firstPoint + k could overflow the 32-bit
    // addition passed to Reserve.
    if (int64_t(firstPoint) + k > MaxPoints(m_dimension))
        in->RaiseError(15);
    Reserve(firstPoint + k);
    for (int32_t i = 0; i < k; ++i) {
        for (int32_t j = 0; j < m_dimension; ++j) {
            // With firstArg 1 and dimension 3, coordinate 2 of the second point is argument 1 + 3
            // + 2 = 6.
            const int arg = firstArg + i * m_dimension + j;
            if (in->IsArgDefault(arg))
                in->RaiseError(19);
            m_data[(firstPoint + i) * m_dimension + j] = in->GetArgFloat(arg);
        }
        // A failure further on keeps the points stored so far.
        if (firstPoint + i + 1 > m_count)
            m_count = firstPoint + i + 1;
    }
}

void CIPointArray::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    switch (memberId) {
    case P_AddPoint:
        StorePoints(m_count, 0);
        break;
    case P_InsertPoint: {
        const int32_t index = in->GetArgInt(0);
        if (index < 0 || index > m_count)
            in->RaiseError(115);
        const int32_t k = GivenPoints(1);
        if (int64_t(m_count) + k > MaxPoints(m_dimension))
            in->RaiseError(15);
        Reserve(m_count + k);
        // Opens a gap of k points; the ranges may overlap, hence memmove. Inserting 2 points at
        // index 1 of 5 moves four points to index 3 and makes the count 7. StorePoints then fills
        // the gap without raising the count again.
        std::memmove(m_data + size_t(index + k) * m_dimension, m_data + size_t(index) * m_dimension,
                     size_t(m_count - index) * m_dimension * sizeof(float));
        m_count += k;
        StorePoints(index, 1);
        break;
    }
    case P_SetPoint: {
        const int32_t index = in->GetArgInt(0);
        // An index equal to the count is allowed and appends. Points running past the end also
        // extend the array.
        if (index < 0 || index > m_count)
            in->RaiseError(115);
        // Called for its error alone: StorePoints would silently accept a call without
        // coordinates.
        GivenPoints(1);
        StorePoints(index, 1);
        break;
    }
    case P_DeletePoint:
        // Without an index the whole block goes, and a zero capacity makes the next Reserve
        // allocate again. The dimension stays.
        if (in->GetArgCount() == 0 || in->IsArgDefault(0)) {
            FreeMem(&m_data);
            m_capacity = m_count = 0;
        } else {
            const int32_t index = in->GetArgInt(0);
            if (index < 0 || index >= m_count)
                in->RaiseError(115);
            // Closes the gap over the deleted point. For the last point the length is zero and
            // just the count drops.
            std::memmove(m_data + size_t(index) * m_dimension,
                         m_data + size_t(index + 1) * m_dimension,
                         size_t(m_count - index - 1) * m_dimension * sizeof(float));
            --m_count;
        }
        break;
    case P_GetNPoints:
        result->SetInt(m_count);
        break;
    case P_GetCoord: {
        const int32_t point = in->GetArgInt(0);
        const int32_t coordinate = in->GetArgInt(1);
        // GetCoord does no checking of its own, so both indexes are tested here.
        if (point < 0 || point >= m_count || coordinate < 0 || coordinate >= m_dimension)
            in->RaiseError(115);
        result->SetDouble(GetCoord(point, coordinate));
        break;
    }
    default:
        break;
    }
}
