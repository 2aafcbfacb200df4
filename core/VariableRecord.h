// A named variable: its value, the symbol id of its name and the block depth it was made at.
#pragma once

#include "core/Value.h"

#include <cstdint>

struct VariableRecord {
    VariableRecord(CInterpretor* interpretor, uint32_t k, int d) : value(interpretor), key(k), depth(d) {}
    CValue value;
    uint32_t key;
    int depth;
};
