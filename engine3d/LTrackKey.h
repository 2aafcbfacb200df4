// One key of a keyframe track and the vertex movement records of point-move keys. Plain
// records, read and written by the scene files as well as the engine.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine3d/LMatrix.h"
#include "engine3d/LQuaternion.h"

// One vertex movement: vertex index, position and texture coordinates (24 bytes, as in the
// scene file).
struct LPointMove {
    int32_t vertex;
    float x, y, z, u, v;
};
static_assert(sizeof(LPointMove) == 24);

struct LTrackKey {
    float time;  // frame number
    float tension;
    float bias;
    float continuity;
    float easeTo;    // on the segment that ends here
    float easeFrom;  // on the segment that starts here
    uint32_t unused[2];
    // Translate and scale: x, y, z and a fourth float; rotate: angle and axis relative to the
    // previous key; morph and hide: an integer in the first word; matrix: the relative matrix.
    LMatrix value;
    int32_t pointMoveCount;  // records that evaluation reads
    // Owned records and the array holding them.
    LPointMove** pointMoves;
    int32_t pointMoveArrayCount;
    int32_t pointMoveCapacity;
    float inTangent[4];
    float outTangent[4];
    LQuaternion inQuat;
    LQuaternion outQuat;
    LQuaternion rotation;  // absolute rotation of a rotate key
    LMatrix matrix;        // accumulated matrix of a matrix key
    LTrackKey* next;
    LTrackKey* prev;

    int32_t GetIntValue() const
    {
        int32_t v;
        std::memcpy(&v, &value.m[0], sizeof v);
        return v;
    }
    void SetIntValue(int32_t v) { std::memcpy(&value.m[0], &v, sizeof v); }
};
