// The script class PointArray: a growable list of points of a fixed number of float
// coordinates, handed to other classes (DrawPolygon, the 3D classes).
#pragma once

#include "core/CIBaseClassImpl.h"

#include <cstdint>

class CIPointArray : public CIBaseClassImpl {
public:
    explicit CIPointArray(CInterpretor* interpretor);
    ~CIPointArray() override;

    void Execute(int memberId) override;
    int OnObjectDying(CIBaseClassImpl*) override { return 0; }
    // (dimension = 3, [coordinates...]).
    void Construct() override;

    int32_t GetDimension() const { return m_dimension; }
    int32_t GetCount() const { return m_count; }
    // Unchecked: callers stay within the count and the dimension.
    float GetCoord(int32_t point, int32_t coordinate) const
    {
        return m_data[point * m_dimension + coordinate];
    }

private:
    // Stores the arguments from firstArg on as points from point firstPoint on.
    void StorePoints(int32_t firstPoint, int firstArg);
    // Makes room for at least points points; raises 15.
    void Reserve(int32_t points);
    // Points given from argument firstArg on; raises 56 unless a non-zero multiple.
    int32_t GivenPoints(int firstArg);

    float* m_data = nullptr;  // capacity x dimension floats
    int32_t m_capacity = 0;
    int32_t m_dimension = 3;
    int32_t m_count = 0;
};

// Registers the member table and the maker.
void RegisterPointArrayClass();
