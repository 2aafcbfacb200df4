// A named variable: its value, the symbol id of its name and the block depth it was made at.
#pragma once

#include "core/Value.h"

#include <cstdint>

struct VariableRecord {
    VariableRecord(CInterpretor* interpretor, uint32_t k, int d) : value(interpretor), key(k), depth(d) {}
    // The depth of the globals' parked record (see CIBaseObjectVar::Park), whose value is unset:
    // the name tokens that found it keep it, and every look-up that takes a value of any type
    // answers it as no variable.
    static constexpr int ParkedDepth = -0x7fffffff - 1;
    bool IsParked() const { return depth == ParkedDepth; }
    CValue value;
    uint32_t key;
    int depth;
};
