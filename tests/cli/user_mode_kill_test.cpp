// Paints and mode switches killed at any point: every mode file stays readable and holds what
// it held before the command or what the command made of it, never a mix.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "tests/cli/cli_run.h"
#include "tests/cli/kill_loop.h"
#include "tests/support/temp_dir.h"

namespace q804::cli {
namespace {

namespace fs = std::filesystem;
using q804::testing::ReadText;
using q804::testing::TempDir;
using testing::RunCli;

TEST(UserModeKills, EveryModeFileStaysWholeWhereverACommandIsKilled) {
    TempDir home;
    const auto env = q804::testing::UserEnvironment(home.path());
    const fs::path state = home / "keyboard.state";
    ASSERT_EQ(RunCli({"sim", "new", state.string()}, env).code, kExitOk);
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "--simulate=" + state.string());
        return RunCli(args, env);
    };
    ASSERT_EQ(run({"colours", "mode", "1"}).code, kExitOk);  // seeds the per-user folder
    const fs::path folder = home / "data" / "Veltrano Q804 RGB";
    const auto file = [&](int profile) {
        return folder / ("UserDengColor_" + std::to_string(profile) + ".userd");
    };

    const std::vector<std::vector<std::string>> commands = {
        {"colours", "paint", "A", "102030", "--profile", "1"},
        {"colours", "mode", "4", "--profile", "2"},
        {"colours", "paint", "Fn", "405060", "--profile", "3"},
        {"colours", "mode", "7", "--profile", "1"},
        {"colours", "paint", "Esc", "708090", "--profile", "2"},
    };
    const testing::SlowCli slow(env, state);
    const auto length = slow.TimeWholeRun(commands[0]);
    ASSERT_TRUE(length);

    std::mt19937 random(1207);
    std::uniform_int_distribution<long> killAt(0, length->count());
    for (int kill = 0; kill < 50; ++kill) {
        const auto& command = commands[static_cast<std::size_t>(kill) % commands.size()];
        const int profile = command.back()[0] - '1';
        std::set<std::string> allowed = {ReadText(file(profile))};
        // What the command makes of the file when it runs to its end, on a copy of the state.
        {
            TempDir twin;
            fs::copy(home.path(), twin.path(), fs::copy_options::recursive);
            auto twinEnv = q804::testing::UserEnvironment(twin.path());
            std::vector<std::string> args = command;
            args.insert(args.begin(), "--simulate=" + (twin / "keyboard.state").string());
            ASSERT_EQ(RunCli(args, twinEnv).code, kExitOk);
            allowed.insert(
                ReadText(twin / "data" / "Veltrano Q804 RGB" / file(profile).filename()));
        }
        slow.RunAndKill(command, std::chrono::microseconds(killAt(random)));
        const std::string trace = "kill " + std::to_string(kill) + " of " + command[0] + " " +
                                  command[1] + " " + command[2];
        for (int p = 0; p < 3; ++p) {
            ASSERT_TRUE(LoadIniForEditing(file(p))) << trace << ", profile " << p + 1;
        }
        EXPECT_TRUE(allowed.contains(ReadText(file(profile)))) << trace;
        // The next command finds everything as it should be.
        ASSERT_EQ(run({"colours", "mode", "0", "--profile", "1"}).code, kExitOk) << trace;
        ASSERT_EQ(run({"colours", "mode", "1", "--profile", "1"}).code, kExitOk) << trace;
        if (HasFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace q804::cli
