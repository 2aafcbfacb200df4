// The compile aid and token dump of the core tests, built into this test program too.
#include "tests/core/CompileFixture.cpp"
#include "tests/core/TokenDump.cpp"
