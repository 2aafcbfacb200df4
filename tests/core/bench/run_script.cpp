// Runs one script file once, in a process of its own: bench/run times it as it times a lua5.4
// process running the script's twin. With a global's name, prints that global's text after the
// run, for bench/run to compare with what the twin prints. Exit code 0 when the script ran to
// its end.
#include "tests/core/bench/RunScriptText.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: bench_run_script SCRIPT [GLOBAL]\n");
        return 2;
    }
    std::string figure;
    bool ran = RunScriptText(ReadScriptFile(argv[1]), argv[1], argc == 3 ? argv[2] : nullptr,
                             argc == 3 ? &figure : nullptr);
    if (argc == 3)
        std::printf("%s\n", figure.c_str());
    return ran ? 0 : 1;
}
