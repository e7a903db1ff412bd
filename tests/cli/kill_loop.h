#pragma once

// q804ctl run in a child process on a simulated keyboard that answers slowly, so that a test
// can kill it at any point of its work and look at what the next command finds.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "device/sim/simulated_keyboard.h"
#include "tests/cli/cli_run.h"

namespace q804::cli::testing {

class SlowCli {
  public:
    SlowCli(std::map<std::string, std::string> env, std::filesystem::path state,
            std::chrono::microseconds latency = std::chrono::microseconds(500))
        : env_(std::move(env)), state_(std::move(state)), latency_(latency) {}

    // Starts the command in a child; its exit code is q804ctl's.
    pid_t Start(const std::vector<std::string>& args) const {
        const pid_t child = ::fork();
        if (child == 0) {
            const RunResult result = RunCli(args, env_, [this](CliContext& context) {
                auto keyboard = device::sim::SimulatedKeyboard::OpenStateFile(state_);
                if (keyboard) {
                    keyboard.value()->SetLatency(latency_);
                    context.UseService(std::move(keyboard).value());
                }
            });
            ::_exit(result.code);
        }
        return child;
    }

    // Runs the command to its end; how long it took, or nothing when it failed.
    std::optional<std::chrono::microseconds> TimeWholeRun(
        const std::vector<std::string>& args) const {
        const auto started = std::chrono::steady_clock::now();
        const pid_t child = Start(args);
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != kExitOk) {
            return std::nullopt;
        }
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - started);
    }

    // Starts the command and kills it after `after`; waits for the child to be gone.
    void RunAndKill(const std::vector<std::string>& args, std::chrono::microseconds after) const {
        const pid_t child = Start(args);
        std::this_thread::sleep_for(after);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
    }

  private:
    std::map<std::string, std::string> env_;
    std::filesystem::path state_;
    std::chrono::microseconds latency_;
};

}  // namespace q804::cli::testing
