// Test aid: the built-in object a global of a finished script run holds.
#pragma once

#include "tests/core/ScriptRun.h"

// The object of that class in the global, else null.
inline CIBaseClassImpl* GlobalObject(const ScriptRun& run, const char* name, int classId)
{
    uint32_t symbol;
    if (!run.program->GetIdentifiers().Find(name, symbol))
        return nullptr;
    VariableRecord* record = run.interpretor->FindVariable(symbol);
    return record && record->value.IsObjectOfClass(classId) ? record->value.GetObject() : nullptr;
}
