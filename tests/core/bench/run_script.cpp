// Runs one script file once, in a process of its own: bench/run times it as it times a lua5.4
// process running the script's twin. Exit code 0 when the script ran to its end.
#include "tests/core/bench/RunScriptText.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_run_script SCRIPT\n");
        return 2;
    }
    return RunScriptText(ReadScriptFile(argv[1]), argv[1]) ? 0 : 1;
}
