// Test aid: the globals an interpreter holds after a run, as text, one "name=value" line each
// in name order, so that two runs of a script can be compared as a whole.
#pragma once

#include "core/CTokenInfos.h"
#include "core/Interpretor.h"

#include <algorithm>
#include <string>
#include <vector>

// A value as the tests read it: its text, or its kind where it has no text of its own.
inline std::string ValueText(const CValue& value)
{
    switch (value.GetType()) {
    case CValue::Object: return "<object>";
    case CValue::Array: return "<array>";
    case CValue::Function: return "<function>";
    case CValue::Omitted: return "<omitted>";
    case CValue::Unset: return "<unset>";
    default: return value.GetString();
    }
}

inline std::string GlobalsText(CInterpretor& interpretor, const CTokenInfos& program)
{
    std::vector<std::string> lines;
    CVariableTable& globals = interpretor.Variables();
    uint32_t cursor = globals.Begin();
    while (VariableRecord* record = globals.Next(cursor)) {
        const char* name = program.GetIdentifiers().GetName(record->key);
        lines.push_back(std::string(name ? name : "?") + "=" + ValueText(record->value));
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}
