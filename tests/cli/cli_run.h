#pragma once

// q804ctl run in-process as the command-line tests run it: the arguments, an environment of
// the test's own (its HOME and XDG folders) and an optional set-up of the context; the exit
// code and everything written.

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/q804ctl.h"

namespace q804::cli::testing {

struct RunResult {
    int code = -1;
    std::string out;
    std::string err;
};

inline RunResult RunCli(const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env,
                        const std::function<void(CliContext&)>& prepare = nullptr) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunQ804ctl(
        args, out, err, std::filesystem::path(Q804_RUNTIME_DIR) / "q804ctl",
        [&env](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        },
        prepare);
    return {code, out.str(), err.str()};
}

}  // namespace q804::cli::testing
