// Test aid: runs a script with the system classes registered, and a table of expressions
// each checked against the text of its value.
#pragma once

#include "tests/core/ScriptRun.h"

#include <string>

// Registers the system classes that these tests use.
void RegisterSystemClasses();
// Registers them, then runs the script.
ScriptRun RunSystemScript(const std::string& text);

struct ExpressionCase {
    const char* expression;
    const char* expected;  // the value as text, or "error N" for a script error
};

// Runs each case in its own script: setup, then the statements of the case up to its last
// semicolon, then `x = ` its last expression; compares x (or the error) with the expectation.
void CheckExpressions(const ExpressionCase* cases, size_t count, const char* setup);
template <size_t N>
void CheckExpressions(const ExpressionCase (&cases)[N], const char* setup = "")
{
    CheckExpressions(cases, N, setup);
}
