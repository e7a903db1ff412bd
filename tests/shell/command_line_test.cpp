/*
 * Table-driven tests of ParseCommandLine and the usage and version texts. Kill, start and simulate
 * options match with either a slash or a double-dash prefix, in any letter case. Near misses are
 * ignored. Help and version match only their exact spellings.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace q804 {
namespace {

struct CommandLineCase {
    std::vector<std::string> arguments;
    bool kill;
    bool start;
    bool simulate;
    std::string stateFile;  // empty: none named
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, Parses) {
    const CommandLineCase& c = GetParam();
    // The expected flags are checked field by field. A state file is expected only when simulate
    // carries a value.
    const StartOptions options = ParseCommandLine(c.arguments);
    EXPECT_EQ(options.kill, c.kill);
    EXPECT_EQ(options.start, c.start);
    EXPECT_EQ(options.simulate, c.simulate);
    // value_or("") makes a missing state file compare equal to the empty string in the case.
    EXPECT_EQ(options.stateFile.value_or("").string(), c.stateFile);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(CommandLineCase{{}, false, false, false, ""},
                      CommandLineCase{{"/kill"}, true, false, false, ""},
                      CommandLineCase{{"/KILL"}, true, false, false, ""},
                      CommandLineCase{{"--Kill"}, true, false, false, ""},
                      CommandLineCase{{"/sTaRt"}, false, true, false, ""},
                      CommandLineCase{{"--start"}, false, true, false, ""},
                      CommandLineCase{{"/Start", "/Kill"}, true, true, false, ""},
                      CommandLineCase{{"--simulate"}, false, false, true, ""},
                      CommandLineCase{
                          {"--simulate=/tmp/k.state", "/start"}, false, true, true, "/tmp/k.state"},
                      // Near misses are other arguments, and those are ignored.
                      CommandLineCase{{"/Killer", "Start", "-start", "--simulate=", "--simulated"},
                                      false,
                                      false,
                                      false,
                                      ""}));

TEST(CommandLine, HelpAndVersionAreAskedForExactly) {
    struct Case {
        std::vector<std::string> arguments;
        bool help;
        bool version;
    };
    // Unlike kill and start, help and version match case-sensitively: "--Help", "-help",
    // "--version=1" and "-v" are all ignored.
    const Case cases[] = {
        {{"--help"}, true, false},
        {{"-h"}, true, false},
        {{"--version"}, false, true},
        {{"/Kill", "--help"}, true, false},  // the caller prints and ends before the kill
        {{"--version", "--help"}, true, true},
        {{"--Help", "--helps", "-help", "--version=1", "-v"}, false, false},
    };
    for (const Case& c : cases) {
        const StartOptions options = ParseCommandLine(c.arguments);
        // The first argument labels a failing case in the message.
        EXPECT_EQ(options.help, c.help) << c.arguments.front();
        EXPECT_EQ(options.version, c.version) << c.arguments.front();
    }
}

TEST(CommandLine, UsageNamesEveryOptionAndTheVersionLineNamesTheProgram) {
    const std::string usage = CommandLineUsage();
    for (const char* option : {"--start", "/Start", "--kill", "/Kill", "--simulate[=STATE_FILE]",
                               "--help", "--version"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    // Both texts end in a newline, so a caller can print them as they are.
    EXPECT_TRUE(usage.ends_with("\n"));
    EXPECT_TRUE(VersionLine().starts_with("q804-config "));
    EXPECT_TRUE(VersionLine().ends_with("\n"));
}

}  // namespace
}  // namespace q804
