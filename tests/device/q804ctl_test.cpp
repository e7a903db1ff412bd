// q804ctl, run in-process with the user's folders in a temporary folder, and once as the
// real program.

#include "cli/q804ctl.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "device/sim/keyboard_memory.h"
#include "device/sim/simulated_keyboard.h"
#include "device/wire_trace.h"
#include "session/keyboard_owner.h"
#include "tests/support/temp_dir.h"

// Tests drive the q804ctl command runner in-process through RunQ804ctl, with a lookup over the
// fixture's environment map whose user folders sit in a temporary home, and capture standard
// output and error as strings; one test spawns the built program with posix_spawn and the same
// environment. Serve builds a prepare hook that hands the command a simulated keyboard, set up
// with faults, and short timings. The tests check exit codes, text and JSON output, the state
// files that sim commands write, the wire trace, the doctor checks and report bundles. gtest
// builds a fresh fixture for each test, so each test has its own home and environment.
extern char** environ;

namespace q804::cli {
namespace {

namespace fs = std::filesystem;
using q804::testing::ReadText;
using q804::testing::TempDir;

// The built program under Q804_RUNTIME_DIR: passed to RunQ804ctl as the program path in-process,
// and spawned by RunProgram.
const fs::path kProgram = fs::path(Q804_RUNTIME_DIR) / "q804ctl";

// code stays -1 when posix_spawn fails or the child does not exit normally.
struct RunResult {
    int code = -1;
    std::string out;
    std::string err;
};

class Q804ctl : public ::testing::Test {
  protected:
    // env is built from home.path(); home is declared above env, so it is constructed first, as
    // members initialise in declaration order.
    Q804ctl() : env(q804::testing::UserEnvironment(home.path())) {}

    // The command sees only the variables in env, read through the lambda; prepare may be null.
    RunResult Run(const std::vector<std::string>& args,
                  const std::function<void(CliContext&)>& prepare = nullptr) {
        std::ostringstream out;
        std::ostringstream err;
        const int code = RunQ804ctl(
            args, out, err, kProgram,
            [this](const char* name) -> const char* {
                // A name not in env reads as unset (nullptr). The returned pointer stays valid
                // only while env is not changed during the run.
                auto it = env.find(name);
                return it == env.end() ? nullptr : it->second.c_str();
            },
            prepare);
        return {code, out.str(), err.str()};
    }

    // The real program, with only this test's environment.
    RunResult RunProgram(const std::vector<std::string>& args) {
        // Holds the "NAME=value" texts; envp points into their buffers, so they must live until
        // posix_spawn returns.
        std::vector<std::string> envText;
        for (const auto& [name, value] : env) {
            envText.push_back(name + "=" + value);
        }
        // argv[0] is the program path; the const_casts are needed because posix_spawn takes char*
        // arrays, and the strings stay owned by kProgram and args.
        std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        // posix_spawn needs argv and envp each ended by a null pointer.
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : envText) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);

        // Output goes to files read after the child exits, so no pipe has to be drained while
        // waitpid blocks.
        const fs::path outFile = home / "stdout.txt";
        const fs::path errFile = home / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptors 1 and 2 are opened in the child, truncated, so each run starts from empty
        // files.
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = 0;
        RunResult result;
        if (posix_spawn(&pid, kProgram.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            // A child ended by a signal also reports -1.
            result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = ReadText(outFile);
        result.err = ReadText(errFile);
        return result;
    }

    // Where the tests expect the per-user data folder inside the temporary home's data folder.
    fs::path PerUserFolder() const { return home / "data" / "Veltrano Q804 RGB"; }

    // A keyboard served to the command instead of the one its options name.
    static std::function<void(CliContext&)> Serve(
        const std::function<void(device::sim::SimulatedKeyboard&)>& setUp) {
        // The lambda keeps its own copy of setUp, so it can run after Serve's argument is gone.
        return [setUp](CliContext& context) {
            // A fresh factory keyboard for each run; setUp injects the test's faults before the
            // context takes ownership.
            auto keyboard = device::sim::SimulatedKeyboard::Create().value();
            setUp(*keyboard);
            context.UseService(std::move(keyboard));
            // A 100 ms reply timeout and millisecond pauses keep cases with dropped replies short.
            context.UseTiming({.replyTimeout = std::chrono::milliseconds(100),
                               .retryPause = std::chrono::milliseconds(1),
                               .endAccessPause = std::chrono::milliseconds(1),
                               .takeOverPause = std::chrono::milliseconds(5)});
        };
    }

    TempDir home;
    std::map<std::string, std::string> env;
};

// Without a state file, --simulate uses a keyboard whose state file lands in the per-user folder,
// created on first use.
TEST_F(Q804ctl, InfoOnTheDefaultSimulatedKeyboardSeedsThePerUserFolderFirst) {
    const RunResult result = Run({"--simulate", "info"});
    ASSERT_EQ(result.code, kExitOk) << result.err;
    EXPECT_NE(result.out.find("Keyboards present: 1\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Firmware version:  0x0109\n"), std::string::npos);
    EXPECT_NE(result.out.find("Current profile:   1\n"), std::string::npos);
    EXPECT_NE(result.out.find("Macro capacity:    16384 bytes\n"), std::string::npos);
    EXPECT_NE(result.out.find("   20  Custom (Per-Key)\n"), std::string::npos);

    EXPECT_TRUE(fs::is_regular_file(PerUserFolder() / "simulated-keyboard.state"));
    // The configurator seeds its user-mode files only into a folder it creates; the tool must
    // not create the folder without them.
    const std::string userModeTemplate =
        ReadText(fs::path(Q804_RUNTIME_DIR) / "Skins" / "UserDengColor_3.userd");
    ASSERT_FALSE(userModeTemplate.empty());
    // Profiles 0, 1 and 2 each get a copy of the profile-3 template, byte for byte.
    for (int profile = 0; profile < 3; ++profile) {
        EXPECT_EQ(
            ReadText(PerUserFolder() / ("UserDengColor_" + std::to_string(profile) + ".userd")),
            userModeTemplate);
    }
}

// sim new writes a state file that --simulate=FILE then serves: firmware 0x0108 shows as 264
// (0x108), and 3 macro units give 3 × 128 = 384 bytes of capacity.
TEST_F(Q804ctl, InfoJsonFollowsTheScriptContract) {
    const std::string state = (home / "kb.state").string();
    ASSERT_EQ(Run({"sim", "new", state, "--firmware", "0x0108", "--macro-units", "3", "--effects",
                   "1,2,20"})
                  .code,
              kExitOk);
    const RunResult result = Run({"--simulate=" + state, "info", "--json"});
    ASSERT_EQ(result.code, kExitOk) << result.err;
    EXPECT_EQ(result.out,
              "{\"keyboards\": 1, \"firmware_version\": 264, \"current_profile\": 1, "
              "\"macro_capacity\": 384, \"effects\": [{\"code\": 1, \"name\": \"Wave\"}, "
              "{\"code\": 2, \"name\": \"Flow\"}, {\"code\": 20, \"name\": \"Custom (Per-Key)\"}]}"
              "\n");
}

// Each case is checked for its exit code, for a message on standard error when refused, and for
// never creating the state file.
TEST_F(Q804ctl, ExitCodesTellUsageErrorsFromKeyboardProblems) {
    const std::string state = (home / "kb.state").string();
    TempDir other;
    const std::string damaged = other.Write("damaged.state", "Q804-SIM but not really").string();
    struct Case {
        std::vector<std::string> args;
        int expected;
    };
    // Refusals include an empty --simulate= value, a firmware above 16 bits (0x10000), macro units
    // of 256 or -1, effect code 0, a repeated code, an empty list item, and 33 effect codes;
    // missing or damaged state files are file errors, not usage errors.
    const std::vector<Case> cases = {
        {{}, kExitUsage},
        {{"--help"}, kExitOk},
        {{"help", "sim", "new"}, kExitOk},
        {{"help", "sim", "new", "--help"}, kExitOk},
        {{"info", "--help"}, kExitOk},
        {{"sim", "--help"}, kExitOk},
        {{"sim", "dump", "--help"}, kExitOk},
        {{"bogus"}, kExitUsage},
        {{"--bogus", "info"}, kExitUsage},
        {{"--simulate=", "info"}, kExitUsage},
        {{"info", "extra"}, kExitUsage},
        {{"info", "--json=yes"}, kExitUsage},
        {{"sim"}, kExitUsage},
        {{"sim", "rename"}, kExitUsage},
        {{"sim", "new"}, kExitUsage},
        {{"sim", "new", state, state}, kExitUsage},
        {{"sim", "new", state, "--firmware", "xyz"}, kExitUsage},
        {{"sim", "new", state, "--firmware", "0x10000"}, kExitUsage},
        {{"sim", "new", state, "--firmware"}, kExitUsage},
        {{"sim", "new", state, "--macro-units", "256"}, kExitUsage},
        {{"sim", "new", state, "--macro-units", "-1"}, kExitUsage},
        // An option given twice, in any of its forms: no value is taken.
        {{"sim", "new", state, "--macro-units", "1", "--macro-units", "2"}, kExitUsage},
        {{"sim", "new", state, "--force", "--macro-units=1", "--force"}, kExitUsage},
        {{"--simulate", "--simulate=" + state, "sim", "new", state}, kExitUsage},
        {{"sim", "new", state, "--effects", "1,0"}, kExitUsage},
        {{"sim", "new", state, "--effects", "1,1"}, kExitUsage},
        {{"sim", "new", state, "--effects", "1,"}, kExitUsage},
        {{"sim", "new", state, "--effects", "1,,2"}, kExitUsage},
        {{"sim", "new", state, "--effects",
          "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,"
          "28,29,30,31,32,33"},
         kExitUsage},
        {{"sim", "dump"}, kExitUsage},
        {{"sim", "dump", (home / "missing.state").string()}, kExitFileError},
        {{"sim", "dump", damaged}, kExitFileError},
        {{"--simulate=" + (home / "missing.state").string(), "info"}, kExitFileError},
        {{"--simulate=" + damaged, "info"}, kExitFileError},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args) {
            joined += arg + ' ';
        }
        // The joined arguments label any failure with the case that caused it.
        SCOPED_TRACE(joined);
        const RunResult result = Run(c.args);
        EXPECT_EQ(result.code, c.expected) << result.err;
        if (c.expected != kExitOk) {
            // Every non-zero exit must explain itself on standard error.
            EXPECT_FALSE(result.err.empty());
        }
        // Checked after every case, including those that name state as the file to create: a
        // refusal must come before anything is written.
        EXPECT_FALSE(fs::exists(state)) << "a refused command created the state file";
    }
}

TEST_F(Q804ctl, KeyboardErrorsAndMissingKeyboardsHaveTheirOwnExitCodes) {
    // Status 0xFE on all three attempts ends in result -103, and the error text names both the
    // result and the status.
    RunResult refused =
        Run({"info"}, Serve([](auto& keyboard) { keyboard.AnswerStatus(0xFE, 3); }));
    EXPECT_EQ(refused.code, kExitKeyboardError);
    EXPECT_NE(refused.err.find("-103"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("0xFE"), std::string::npos) << refused.err;

    // Three lost replies give result -2, shown in parentheses.
    RunResult silent = Run({"info"}, Serve([](auto& keyboard) { keyboard.DropReplies(3); }));
    EXPECT_EQ(silent.code, kExitKeyboardError);
    EXPECT_NE(silent.err.find("(-2)"), std::string::npos) << silent.err;

    // With no keyboard, --json still prints the full object with zeros, a null profile and no
    // effects, and exits with its own code.
    RunResult absent = Run({"info", "--json"}, Serve([](auto& keyboard) { keyboard.Unplug(); }));
    EXPECT_EQ(absent.code, kExitNoKeyboard);
    EXPECT_EQ(absent.out,
              "{\"keyboards\": 0, \"firmware_version\": 0, \"current_profile\": null, "
              "\"macro_capacity\": 0, \"effects\": []}\n");
    EXPECT_NE(absent.err.find("no keyboard"), std::string::npos);
}

// The few characters of a JSON member's string value, or of the n-th string of an array.
std::string JsonString(const std::string& json, const std::string& key, int index = 0) {
    // Finds the member by its quoted key followed by ": ".
    std::size_t at = json.find("\"" + key + "\": ");
    if (at == std::string::npos) {
        // A missing key gives "<missing>" rather than failing, so the assertion shows what was
        // absent.
        return "<missing>";
    }
    // key.size() + 3 lands on the space after the colon; the next quote opens the value, or the
    // first string when the value is an array. Example: for {"a": ["x", "yy"]} and key a, this
    // finds the quote before x.
    at = json.find('"', at + key.size() + 3);
    for (int i = 0; i < index; ++i) {
        // Each step skips the closing quote of one string and finds the opening quote of the next;
        // index 1 in the example moves to the quote before yy.
        at = json.find('"', json.find('"', at + 1) + 1);
    }
    // The value runs to the next quote character, without unescaping.
    return json.substr(at + 1, json.find('"', at + 1) - at - 1);
}

// Hex strings carry two characters per byte: 88 for the 44 settings bytes, 756 for each 378-byte
// key table, 768 for 3 × 128 macro bytes, 512 for 256 lighting bytes, 1024 for each 512-byte
// colour area.
TEST_F(Q804ctl, SimDumpJsonHoldsEveryRegion) {
    const fs::path state = home / "kb.state";
    auto memory = device::sim::MakeFactoryMemory({.macroUnits = 3}).value();
    // Byte 378 is the first byte of the second table, so it shows as "ab" at the start of
    // key_tables index 1.
    memory.keyTables[378] = 0xAB;
    // Byte 1024 begins the third 512-byte colour area, colours index 2.
    memory.colours[1024] = 0xCD;
    memory.gBankReport = std::array<std::uint8_t, 2>{0x05, 0x03};
    ASSERT_TRUE(device::sim::SaveStateFile(state, memory));

    const RunResult result = Run({"sim", "dump", state.string(), "--json"});
    ASSERT_EQ(result.code, kExitOk) << result.err;
    const std::string& json = result.out;
    EXPECT_EQ(json.rfind("{\"settings\": \"", 0), 0u);
    EXPECT_EQ(JsonString(json, "settings").size(), 88u);
    EXPECT_EQ(JsonString(json, "factory_key_table").substr(0, 6), "06a201");
    EXPECT_EQ(JsonString(json, "factory_key_table").size(), 756u);
    EXPECT_EQ(JsonString(json, "key_tables", 0).size(), 756u);
    EXPECT_EQ(JsonString(json, "key_tables", 1).substr(0, 2), "ab");
    EXPECT_EQ(JsonString(json, "key_tables", 2).size(), 756u);
    EXPECT_EQ(JsonString(json, "macro_area").size(), 768u);
    EXPECT_EQ(JsonString(json, "lighting").size(), 512u);
    EXPECT_EQ(JsonString(json, "colours", 2).substr(0, 2), "cd");
    EXPECT_EQ(JsonString(json, "colours", 2).size(), 1024u);
    EXPECT_EQ(JsonString(json, "g_bank_report"), "0503");
    // Factory memory stores profile 0 and firmware 265, which is 0x0109.
    EXPECT_NE(json.find("\"current_profile\": 0, \"firmware_version\": 265, "
                        "\"macro_units\": 3}\n"),
              std::string::npos)
        << json;

    // With no G-bank report in memory, the member is null, not an empty string.
    memory.gBankReport.reset();
    ASSERT_TRUE(device::sim::SaveStateFile(state, memory));
    EXPECT_NE(Run({"sim", "dump", state.string(), "--json"}).out.find("\"g_bank_report\": null"),
              std::string::npos);
}

// Offsets are printed in hex: key table 1 starts at 0x017A (378), key table 2 at 0x02F4 (756),
// colour area 2 at 0x0400 (1024).
TEST_F(Q804ctl, SimDumpTextShowsRegionsWithTheirAddresses) {
    const std::string state = (home / "kb.state").string();
    ASSERT_EQ(Run({"sim", "new", state, "--macro-units", "1"}).code, kExitOk);
    const RunResult result = Run({"sim", "dump", state});
    ASSERT_EQ(result.code, kExitOk) << result.err;
    // Settings bytes 8 and 9 hold 09 01, the firmware 0x0109; byte 10 holds the stored profile 00,
    // printed as profile 1; byte 11 holds the one macro unit asked for.
    const char* expected[] = {
        "\nCurrent profile: 1\n",  // counted 1-3, as every other command counts profiles
        "settings (44 bytes)\n  0000  00 00 00 00 00 00 00 00 09 01 00 01 01 02 03 04\n",
        "factory key table (378 bytes)\n  0000  06 A2 01",
        "key table 1 (378 bytes)\n  017A  06 A2 01",
        "key table 2 (378 bytes)\n  02F4  ",
        "macro area (128 bytes)\n",
        "lighting memory (256 bytes)\n  0000  01 04 02 00 01 FF FF FF",
        "colour area 2 (512 bytes)\n  0400  FF FF",
        "G-bank report: none received\n",
    };
    for (const char* part : expected) {
        EXPECT_NE(result.out.find(part), std::string::npos) << part;
    }
}

// Each bad file is a file error that names the file or what is wrong with it, and is never
// mistaken for a missing keyboard.
TEST_F(Q804ctl, ABadStateFileIsNamedWithWhatIsWrongWithIt) {
    fs::create_directory(home / "folder.state");
    const fs::path profileFile = home / "profile.fwc";
    // A backup from the default simulated keyboard gives a real file that is not a state file.
    ASSERT_EQ(Run({"--simulate", "backup", profileFile.string()}).code, kExitOk);
    struct Case {
        fs::path file;
        std::string says;
    };
    const Case cases[] = {
        {home / "folder.state", "folder.state"},
        {"/dev/zero", "/dev/zero"},
        {profileFile, "not a simulated keyboard's state file"},
        {home / "missing.state", "missing.state"},
    };
    for (const Case& c : cases) {
        const RunResult result = Run({"--simulate=" + c.file.string(), "info"});
        EXPECT_EQ(result.code, kExitFileError) << c.file;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("no keyboard"), std::string::npos) << result.err;
    }
}

// Turns the help's exit-code sentence into README table rows. Example: "0 success, 1 keyboard
// error" gives rows "| 0 | success |" and "| 1 | keyboard error |".
TEST_F(Q804ctl, TheExitCodesOfHelpAreTheReadmesTable) {
    // "Exit codes: 0 success, 1 keyboard error, ..." over several lines.
    std::string help(kExitCodesHelp);
    std::replace(help.begin(), help.end(), '\n', ' ');
    // Drops the heading up to the colon and the space after it.
    help = help.substr(help.find(':') + 2);
    while (!help.empty() && (help.back() == ' ' || help.back() == '.')) {
        help.pop_back();
    }
    const std::string readme = ReadText(fs::path(Q804_SOURCE_DIR) / "README.md");
    // Splits only at a comma followed by a digit and a space, so commas inside a description stay
    // in its entry.
    const std::regex entrySeparator(", (?=[0-9] )");
    int entries = 0;
    for (std::sregex_token_iterator it(help.begin(), help.end(), entrySeparator, -1), end;
         it != end; ++it, ++entries) {
        const std::string entry = *it;
        const std::string row = "| " + entry.substr(0, entry.find(' ')) + " | " +
                                entry.substr(entry.find(' ') + 1) + " |";
        EXPECT_NE(readme.find(row), std::string::npos) << "README has no row " << row;
    }
    // Six exit codes in all; the help text must also appear as it is in --help output.
    EXPECT_EQ(entries, 6);
    EXPECT_NE(Run({"--help"}).out.find(std::string(kExitCodesHelp)), std::string::npos);
}

TEST_F(Q804ctl, SimNewKeepsAnExistingFileUnlessForced) {
    const fs::path state = home / "kb.state";
    // An existing file is refused with a usage error and left byte for byte as it was; --force
    // replaces it.
    ASSERT_EQ(Run({"sim", "new", state.string(), "--macro-units", "1"}).code, kExitOk);
    const std::string before = ReadText(state);
    EXPECT_EQ(Run({"sim", "new", state.string(), "--macro-units", "2"}).code, kExitUsage);
    EXPECT_EQ(ReadText(state), before);
    EXPECT_EQ(Run({"sim", "new", state.string(), "--macro-units", "2", "--force"}).code, kExitOk);
    EXPECT_EQ(device::sim::LoadStateFile(state).value().MacroUnits(), 2);

    // Not while a program has that keyboard.
    auto owner = session::KeyboardOwner::Acquire(
        session::KeyboardLockFile(::geteuid(), home.path().c_str(), &state), "q804-config",
        std::chrono::milliseconds(0));
    ASSERT_TRUE(owner);
    const RunResult refused = Run({"sim", "new", state.string(), "--macro-units", "3", "--force"});
    EXPECT_EQ(refused.code, kExitKeyboardInUse);
    EXPECT_NE(refused.err.find("in use by q804-config"), std::string::npos) << refused.err;
    EXPECT_EQ(device::sim::LoadStateFile(state).value().MacroUnits(), 2);
}

TEST_F(Q804ctl, TraceWritesTheExchangesToStandardError) {
    // info --json takes exactly one exchange: a request line and a reply line, both of which must
    // parse as trace lines.
    const RunResult result = Run({"--simulate", "--trace", "info", "--json"});
    ASSERT_EQ(result.code, kExitOk);
    std::istringstream lines(result.err);
    std::string line;
    std::vector<device::TraceLine> trace;
    while (std::getline(lines, line)) {
        auto parsed = device::ParseTraceLine(line);
        ASSERT_TRUE(parsed) << line;
        trace.push_back(*parsed);
    }
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].direction, '>');
    EXPECT_EQ(std::vector<std::uint8_t>(trace[0].bytes.begin(), trace[0].bytes.begin() + 8),
              (std::vector<std::uint8_t>{0x04, 0x2F, 0x00, 0x03, 0x2C, 0x00, 0x00, 0x00}));
    EXPECT_EQ(trace[1].direction, '<');
    // The reply's byte 3 matches the request's byte 3, 0x03.
    EXPECT_EQ(trace[1].bytes[3], 0x03);
    // The JSON on standard output is untouched by the trace.
    EXPECT_EQ(result.out.rfind("{\"keyboards\": 1", 0), 0u);
}

// The spawned program must agree with the in-process runner on output and exit codes.
TEST_F(Q804ctl, TheProgramRunsWithTheSameExitCodes) {
    const RunResult info = RunProgram({"--simulate", "info"});
    EXPECT_EQ(info.code, kExitOk) << info.err;
    EXPECT_NE(info.out.find("Firmware version:  0x0109"), std::string::npos) << info.out;
    EXPECT_EQ(RunProgram({"bogus"}).code, kExitUsage);
}

// On the simulated keyboard the usb check is not applicable, the owner, talk and setup checks
// pass, and no USB keyboards are listed.
TEST_F(Q804ctl, DoctorJsonOnTheSimulatedKeyboardFollowsItsContract) {
    const RunResult result = Run({"--simulate", "doctor", "--json"});
    ASSERT_EQ(result.code, kExitOk) << result.out << result.err;
    const std::string& json = result.out;
    EXPECT_TRUE(json.starts_with("{\"version\": \"")) << json;
    EXPECT_NE(json.find("\"simulated\": true, \"exit_code\": 0, \"checks\": [{\"name\": \"usb\", "
                        "\"verdict\": \"not_applicable\", \"details\": [\"the simulated keyboard "
                        "is not on USB\"], \"advice\": null}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"name\": \"owner\", \"verdict\": \"ok\""), std::string::npos);
    EXPECT_NE(json.find("{\"name\": \"talk\", \"verdict\": \"ok\", \"details\": [\"firmware "
                        "version 0x0109\""),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"name\": \"setup\", \"verdict\": \"ok\""), std::string::npos);
    EXPECT_TRUE(json.ends_with("\"keyboards\": []}\n")) << json;
}

// Doctor's own exchanges still reach the user's trace on standard error.
TEST_F(Q804ctl, DoctorKeepsTheUsersTrace) {
    const RunResult result = Run({"--simulate", "--trace", "doctor"});
    EXPECT_EQ(result.code, kExitOk) << result.err;
    EXPECT_NE(result.err.find("> 04 "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("< 04 "), std::string::npos) << result.err;
}

// Fifty replies with the wrong command: talk fails, and the text output shows the raw reply in hex
// with advice.
TEST_F(Q804ctl, DoctorShowsAReplyThatDoesNotParseInHex) {
    const RunResult result = Run(
        {"--simulate", "doctor"},
        Serve([](device::sim::SimulatedKeyboard& keyboard) { keyboard.AnswerWrongCommand(50); }));
    EXPECT_EQ(result.code, kExitKeyboardError) << result.out << result.err;
    EXPECT_NE(result.out.find("talk: problem\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("  reply 04 "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("  what to do: The keyboard's reply is not what this program "
                              "expects"),
              std::string::npos)
        << result.out;
}

// A positional argument, a repeated --json and an unknown option are each usage errors.
TEST_F(Q804ctl, DoctorRefusesArguments) {
    EXPECT_EQ(Run({"--simulate", "doctor", "now"}).code, kExitUsage);
    EXPECT_EQ(Run({"--simulate", "doctor", "--json", "--json"}).code, kExitUsage);
    EXPECT_EQ(Run({"--simulate", "doctor", "--verbose"}).code, kExitUsage);
}

// The user name and the home path appear in the environment and in the configurator's ini file, so
// the bundle must strip both.
TEST_F(Q804ctl, ReportBundlesTheDiagnosisWithoutTheUsersNameOrHome) {
    env["USER"] = "reporter-q804";
    env["LOGNAME"] = "reporter-q804";
    const std::string homeText = home.path().string();
    home.Write("data/Veltrano Q804 RGB/zmkb.ini",
               "[Files]\nLast=" + homeText + "/profiles/reporter-q804.fwc\n");
    const fs::path bundle = home / "bug.tar.gz";
    const RunResult result = Run({"--simulate", "report", bundle.string()});
    ASSERT_EQ(result.code, kExitOk) << result.out << result.err;
    // The command lists each member of the bundle with its size in parentheses.
    for (const char* name : {"doctor.json", "doctor.txt", "system.txt", "trace.txt", "zmkb.ini"}) {
        EXPECT_NE(result.out.find(std::string("  ") + name + " ("), std::string::npos)
            << name << "\n"
            << result.out;
    }

    const fs::path listing = home / "listing.txt";
    // Extracts every member to one listing, so a single search covers all of them.
    ASSERT_EQ(
        std::system(("tar -xzOf '" + bundle.string() + "' > '" + listing.string() + "'").c_str()),
        0);
    const std::string content = ReadText(listing);
    EXPECT_EQ(content.find(homeText), std::string::npos);
    EXPECT_EQ(content.find("reporter-q804"), std::string::npos);
    // The home path and user name are replaced by <home> and <user>.
    EXPECT_NE(content.find("Last=<home>/profiles/<user>.fwc"), std::string::npos) << content;
    EXPECT_NE(content.find("\"name\": \"talk\", \"verdict\": \"ok\""), std::string::npos);
    EXPECT_NE(content.find("\n> 04 "), std::string::npos) << "the wire trace";
    EXPECT_NE(content.find("\n< 04 "), std::string::npos) << "the wire trace";
    EXPECT_NE(content.find("kernel: Linux "), std::string::npos);

    // A second report to the same file loses nothing of the first.
    const std::string first = ReadText(bundle);
    // A second report to the same path is a file error, and the first bundle stays intact; no path
    // or two paths are usage errors.
    EXPECT_EQ(Run({"--simulate", "report", bundle.string()}).code, kExitFileError);
    EXPECT_EQ(ReadText(bundle), first);
    EXPECT_EQ(Run({"--simulate", "report"}).code, kExitUsage);
    EXPECT_EQ(Run({"--simulate", "report", "a.tar.gz", "b.tar.gz"}).code, kExitUsage);
}

}  // namespace
}  // namespace q804::cli
