// Runs scripts with the system classes registered.
#include "tests/system/SystemScript.h"

#include "system/CIBinary.h"
#include "system/CIMath.h"
#include "system/CIString.h"
#include "system/CIVector.h"

#include <gtest/gtest.h>

// Turns short script cases into checks of one global, x, or of the script's error code. The
// classes are registered again before each run, so a caller adds only the classes outside this
// set.
void RegisterSystemClasses()
{
    RegisterMathClass();
    RegisterStringClass();
    RegisterBinaryClass();
    RegisterVectorClass();
}

ScriptRun RunSystemScript(const std::string& text)
{
    RegisterSystemClasses();
    return RunScript(text);
}

void CheckExpressions(const ExpressionCase* cases, size_t count, const char* setup)
{
    for (size_t i = 0; i < count; ++i) {
        const ExpressionCase& c = cases[i];
        std::string text = c.expression;
        size_t last = text.rfind(';');
        // Without a semicolon split is 0 and the whole text is the value; `v.Set(7); Show(v)` runs
        // as `v.Set(7); x =  Show(v);`.
        size_t split = last == std::string::npos ? 0 : last + 1;
        ScriptRun run = RunSystemScript(setup + text.substr(0, split) + " x = " + text.substr(split) + ";");
        std::string actual = run.code ? "error " + std::to_string(run.code) : run.Global("x");
        EXPECT_EQ(actual, c.expected) << c.expression;
    }
}
