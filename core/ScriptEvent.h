// A queued call of a script function: the function, the object it belongs to (for merged
// posts) and up to 8 argument values owned by the record.
#pragma once

#include "core/Value.h"

#include <cstdint>

class CIBaseClassImpl;

struct ScriptEvent {
    explicit ScriptEvent(CInterpretor* interpretor)
    {
        for (CValue& value : values)
            value.SetInterpretor(interpretor);
    }

    // Copies the given arguments (null entries are absent) in order; count is how many.
    void SetArguments(const CValue* const* args)
    {
        count = 0;
        for (int i = 0; i < 8; ++i) {
            if (!args[i])
                continue;
            values[count++].Assign(*args[i]);
        }
    }

    uint32_t function = 0;
    int count = 0;
    CIBaseClassImpl* target = nullptr;
    uint32_t handle = 0;
    ScriptEvent* next = nullptr;
    CValue values[8];
};
