// The whole-script test runner of the core tests, built into this test program too.
#include "tests/core/ScriptRun.cpp"
