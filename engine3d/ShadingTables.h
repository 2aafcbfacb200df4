// The five reflection types' shading tables: 256 shade offsets (-128 .. 127) indexed by a
// vertex's light level; 128 added to the offset gives the vertex shade.
#pragma once

#include <cstdint>

enum : int32_t {
    REFLECT_NORMAL = 0,
    REFLECT_MAT = 1,
    REFLECT_METAL = 2,
    REFLECT_PLASTIC = 3,
    REFLECT_ROND = 4,
};

// The table of a reflection type, null for a type outside 0 .. 4.
const int32_t* ShadingTable(int32_t reflectionType);
