// Shared by the value and array tests: an interpreter, operands written as short specs, values
// described the same way, and the script error a call raises.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "core/CIError.h"
#include "core/Interpretor.h"
#include "core/ScriptArray.h"
#include "core/Value.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

class ValueFixture : public ::testing::Test {
protected:
    ValueFixture() : object(&in, &info, false), other(&in, &info, false) {}
    ~ValueFixture() override { in.ClearArrays(); }

    // Operand specs: "i:7" integer, "d:2.5" double, "s:text" owned text, "n" text value
    // without text, "o" the fixture's object, "p" its other object, "f:3" function 3, "a" a new
    // empty array, "u" unset, "m" the omitted marker.
    void Make(CValue& v, const std::string& spec)
    {
        v.SetInterpretor(&in);
        std::string rest = spec.size() > 2 ? spec.substr(2) : "";
        switch (spec[0]) {
        case 'i': v.SetInt(static_cast<int32_t>(std::strtoll(rest.c_str(), nullptr, 0))); break;
        case 'd': v.SetDouble(std::strtod(rest.c_str(), nullptr)); break;
        case 's': v.SetString(rest.c_str()); break;
        case 'n': v.SetString(nullptr); break;
        case 'o': v.SetObject(&object); break;
        case 'p': v.SetObject(&other); break;
        case 'f': v.SetFunction(static_cast<uint32_t>(std::atoi(rest.c_str()))); break;
        case 'a': v.MakeArray(); break;
        case 'u': v.SetReference(CValue::Unset, 0); break;
        case 'm': v.SetDefault(); break;
        default: ADD_FAILURE() << "bad spec " << spec;
        }
    }

    // The same notation for a result.
    static std::string Describe(const CValue& v)
    {
        char number[DoubleTextSize];
        switch (v.GetType()) {
        case CValue::Int: return "i:" + std::to_string(v.GetInt());
        case CValue::Double: DoubleToText(v.GetDouble(), number); return std::string("d:") + number;
        case CValue::Text: return v.GetTextPointer() ? std::string("s:") + v.GetTextPointer() : "n";
        case CValue::Object: return "o";
        case CValue::Function: return "f:" + std::to_string(v.GetFunction());
        case CValue::Array: return "a";
        case CValue::Omitted: return "m";
        default: return "u";
        }
    }

    // The code of the script error the call raises, -1 when it raises none.
    template <class F>
    static int ErrorOf(F&& f, int32_t* extra = nullptr)
    {
        try {
            f();
        } catch (CIError* e) {
            int code = e->GetCode();
            if (extra)
                *extra = e->GetExtra();
            CQZException::Delete(e);
            return code;
        }
        return -1;
    }

    CInterpretor in{nullptr};
    ClassInfo info{nullptr, nullptr, nullptr, nullptr, 15};
    CIBaseClassImpl object;
    CIBaseClassImpl other;
};
