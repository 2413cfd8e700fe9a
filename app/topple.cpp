/*
 * Chooses between a windowed run and a headless one, whose script comes from a named file or, with
 * no name or "-", from standard input.
 */
#include <fstream>
#include <iostream>

#include "Runner.h"

int main(int argc, char** argv) {
    int exitCode = 0;
    auto opt = app::parseArgs(argc, argv, exitCode, std::cout, std::cerr);
    if (!opt) return exitCode;
    if (!opt->headless) return app::runWindowed(*opt);
    if (opt->script.empty() || opt->script == "-") return app::runHeadless(*opt, std::cin, std::cout);
    std::ifstream f(opt->script);
    if (!f) {
        std::cerr << "topple: cannot open script '" << opt->script << "'\n";
        return 2;
    }
    return app::runHeadless(*opt, f, std::cout);
}
