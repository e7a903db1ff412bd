/*
 * Runs q804ctl on the arguments after the program name, with the standard streams and this
 * executable's path.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/q804ctl.h"
#include "foundation/paths.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return q804::cli::RunQ804ctl(args, std::cout, std::cerr, q804::CurrentExecutablePath());
}
