// Runs scripts with the system classes registered.
#include "tests/system/SystemScript.h"

#include "system/CIMath.h"
#include "system/CIString.h"

#include <gtest/gtest.h>

ScriptRun RunSystemScript(const std::string& text)
{
    RegisterMathClass();
    RegisterStringClass();
    return RunScript(text);
}

void CheckExpressions(const ExpressionCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const ExpressionCase& c = cases[i];
        ScriptRun run = RunSystemScript(std::string("x = ") + c.expression + ";");
        std::string actual = run.code ? "error " + std::to_string(run.code) : run.Global("x");
        EXPECT_EQ(actual, c.expected) << c.expression;
    }
}
