// q804ctl lighting and colours, run in-process on a simulated keyboard whose state file and
// per-user folder lie in a temporary folder. What reached the keyboard is read back from the
// state file and from the wire trace.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/q804ctl.h"
#include "common/ini_file.h"
#include "device/lighting_record.h"
#include "device/sim/keyboard_memory.h"
#include "device/sim/simulated_keyboard.h"
#include "device/transfer_engine.h"
#include "device/wire_trace.h"
#include "lighting/user_modes.h"
#include "model/key_tables.h"
#include "tests/cli/cli_run.h"
#include "tests/support/temp_dir.h"

namespace q804::cli {
namespace {

namespace fs = std::filesystem;
namespace record = device::lighting;
using q804::testing::ReadText;
using q804::testing::TempDir;

using testing::RunCli;
using testing::RunResult;

// One memory write as the trace shows it: the lighting-memory address and the bytes.
struct MemoryWrite {
    // Assembled in WriteGroupsOf from two report bytes, low byte first: bytes 42 and 0 give 42.
    int address = 0;
    std::vector<std::uint8_t> bytes;
    // The defaulted comparison checks address, then bytes, so EXPECT_EQ on whole vectors of groups
    // compares every write in order.
    friend bool operator==(const MemoryWrite&, const MemoryWrite&) = default;
};
using WriteGroup = std::vector<MemoryWrite>;

// Lets gtest print a failed comparison readably: a write of 5 at 42 prints as "@42: 5".
std::ostream& operator<<(std::ostream& out, const MemoryWrite& write) {
    out << "@" << write.address << ":";
    for (const std::uint8_t byte : write.bytes) {
        out << ' ' << static_cast<int>(byte);
    }
    return out;
}

// The lighting writes of a trace, one group per begin ... end bracket that wrote anything.
std::vector<WriteGroup> WriteGroupsOf(const std::string& trace) {
    namespace layout = device::report;
    // Each group is one bracket of writes; the vector keeps the order in which brackets closed.
    std::vector<WriteGroup> groups;
    WriteGroup open;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        const auto parsed = device::ParseTraceLine(line);
        // Only reports the program sent count; replies and lines that are not trace lines are
        // skipped.
        if (!parsed || parsed->direction != device::kTraceSent) {
            continue;
        }
        const std::vector<std::uint8_t>& bytes = parsed->bytes;
        // The command byte picks the case; other commands, such as reads, add nothing to a group.
        const auto command = static_cast<device::Command>(bytes[layout::kCommand]);
        if (command == device::Command::kBeginAccess) {
            // A begin starts the group afresh, so writes of a bracket that never closed are
            // dropped.
            open.clear();
        } else if (command == device::Command::kWriteMemory) {
            const auto data = bytes.begin() + layout::kData;
            // The length byte bounds the data taken: a report with length 3 at kData gives three
            // bytes, as the colour write 47 → 16, 32, 48 does.
            open.push_back({bytes[layout::kAddress] | bytes[layout::kAddress + 1] << 8,
                            std::vector<std::uint8_t>(data, data + bytes[layout::kLength])});
        } else if (command == device::Command::kEndAccess && !open.empty()) {
            // Only brackets that wrote something reach here, because the branch checks that `open`
            // is not empty; a bracket of reads leaves no empty group behind.
            groups.push_back(open);
            open.clear();
        }
    }
    // Writes after the last begin that saw no end are not returned.
    return groups;
}

// How many command reports a trace shows sent before the first one of `command`.
int SentBefore(const std::string& trace, device::Command command) {
    // Counts only sent reports, the same way the keyboard's UnplugAfter counts them in the tests
    // that use this number.
    int sent = 0;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        const auto parsed = device::ParseTraceLine(line);
        if (!parsed || parsed->direction != device::kTraceSent) {
            continue;
        }
        if (static_cast<device::Command>(parsed->bytes[device::report::kCommand]) == command) {
            // The count excludes the matching report. For a trace sent as begin, write, end, then
            // the command, this returns 3.
            return sent;
        }
        ++sent;
    }
    // If the command never appears, the test fails and the total number of sent reports is
    // returned.
    ADD_FAILURE() << "no report of command " << static_cast<int>(command) << " in\n" << trace;
    return sent;
}

// Every command runs in-process against a state file and a per-user folder inside one temporary
// home, so tests cannot see each other's keyboards or files.
class LightingCommands : public ::testing::Test {
  protected:
    // Each test starts from a keyboard fresh from `sim new`, with the default effect list that the
    // set test prints as 1 to 18 and 20.
    void SetUp() override { NewKeyboard({}); }

    // A fresh keyboard in the state file, with the `sim new` options given.
    void NewKeyboard(std::vector<std::string> options) {
        // `--force` lets a test replace the keyboard that SetUp made, for example to switch effect
        // lists partway through a test; the per-user files in `home` are kept.
        std::vector<std::string> args = {"sim", "new", state.string(), "--force"};
        args.insert(args.end(), options.begin(), options.end());
        ASSERT_EQ(Run(args).code, kExitOk);
    }

    // Every run gets the test's environment, so the per-user folder resolves under `home` and
    // never to the real user's data.
    RunResult Run(const std::vector<std::string>& args,
                  const std::function<void(CliContext&)>& prepare = nullptr) {
        return RunCli(args, env, prepare);
    }
    RunResult Sim(std::vector<std::string> args) {
        // Puts `--simulate` first, so the command opens the state file the way a user's command
        // line would.
        args.insert(args.begin(), "--simulate=" + state.string());
        return Run(args);
    }
    // The keyboard of the state file served with a fault set up first.
    RunResult Faulty(const std::vector<std::string>& args,
                     const std::function<void(device::sim::SimulatedKeyboard&)>& fault) {
        // Opens the state file here instead of through `--simulate`, so the fault is in place
        // before the command sends its first report.
        return Run(args, [&](CliContext& context) {
            auto keyboard = device::sim::SimulatedKeyboard::OpenStateFile(state);
            ASSERT_TRUE(keyboard) << keyboard.error().message;
            fault(*keyboard.value());
            context.UseService(std::move(keyboard).value());
            // The short reply timeout and pauses keep a faulty run brief, since each of the
            // engine's attempts on a refused or missing reply waits for one of them.
            context.UseTiming({.replyTimeout = std::chrono::milliseconds(100),
                               .retryPause = std::chrono::milliseconds(1),
                               .endAccessPause = std::chrono::milliseconds(1),
                               .takeOverPause = std::chrono::milliseconds(5)});
        });
    }

    // Reads the file anew on every call; a copy taken earlier would miss the writes of any command
    // run since.
    device::sim::KeyboardMemory Memory() const {
        auto memory = device::sim::LoadStateFile(state);
        EXPECT_TRUE(memory) << memory.error().message;
        return memory.value();
    }
    // A read, change and save of the whole state file between commands, as another program
    // changing the keyboard would make.
    void ChangeMemory(const std::function<void(device::sim::KeyboardMemory&)>& change) {
        device::sim::KeyboardMemory memory = Memory();
        change(memory);
        ASSERT_TRUE(device::sim::SaveStateFile(state, memory));
    }
    // A byte of a profile's lighting record as the keyboard holds it now.
    std::uint8_t RecordAt(int profile, std::size_t field) {
        // RecordAddress turns a zero-based profile and a field offset into an index into the
        // lighting memory.
        return Memory().lighting[record::RecordAddress(profile, field)];
    }
    // Returns a reference into the caller's copy, so that ChangeMemory lambdas can write fields in
    // place before the save.
    std::uint8_t& RecordByte(device::sim::KeyboardMemory& memory, int profile, std::size_t field) {
        return memory.lighting[record::RecordAddress(profile, field)];
    }
    std::vector<std::uint8_t> ColourBytes(const device::sim::KeyboardMemory& memory, int profile,
                                          int index) {
        // A colour area holds three bytes per colour index: index 64 covers bytes 192 to 194.
        const auto area = memory.ColourArea(profile);
        const auto at = static_cast<std::size_t>(index) * 3;
        return {area[at], area[at + 1], area[at + 2]};
    }

    // Tests check that this folder does not exist to show that a refused command wrote no file.
    fs::path PerUserFolder() const { return home / "data" / "Veltrano Q804 RGB"; }
    fs::path UserModeFile(int profile) const {
        // File numbers count profiles from 0: the profile given as `--profile 2` uses
        // UserDengColor_1.userd.
        return PerUserFolder() / ("UserDengColor_" + std::to_string(profile) + ".userd");
    }
    // The template from the runtime Skins folder; a user-mode file made from it and left unchanged
    // reads as the same text.
    static fs::path Template() {
        return fs::path(Q804_RUNTIME_DIR) / "Skins" / "UserDengColor_3.userd";
    }

    TempDir home;
    fs::path state = home / "keyboard.state";
    std::map<std::string, std::string> env = q804::testing::UserEnvironment(home.path());
};

TEST_F(LightingCommands, ShowReadsTheRecordWithTheReadingRules) {
    // Only effects 1, 2 and 20 are listed, so `supported_effects` and the text list show exactly
    // those.
    NewKeyboard({"--effects", "1,2,20"});
    ChangeMemory([&](device::sim::KeyboardMemory& memory) {
        // The byte is zero-based, so 1 makes profile 2 current; both shows below without
        // `--profile` report profile 2.
        memory.settings[device::settings::kCurrentProfile] = 1;
        // Laid out as the JSON below reads it: effect 12, brightness 3, speed 5, direction 7,
        // colourful byte 9 (shown as true), and the colour 11 22 33.
        const std::uint8_t bytes[] = {12, 3, 5, 7, 9, 0x11, 0x22, 0x33};
        std::copy(std::begin(bytes), std::end(bytes), &RecordByte(memory, 1, 0));
        // Bytes beyond their ranges are not shown raw: report rate 9 reads as 3, and colour choice
        // 6 reads as 0 ("red" in the text form).
        RecordByte(memory, 1, record::kReportRate) = 9;
        RecordByte(memory, 1, record::kColourChoice) = 6;
    });

    // Without --profile, the keyboard's current profile.
    const RunResult current = Sim({"lighting", "show", "--json"});
    ASSERT_EQ(current.code, kExitOk) << current.err;
    EXPECT_EQ(current.out,
              "{\"profile\": 2, \"effect\": 12, \"brightness\": 3, \"speed\": 5, "
              "\"direction\": 7, \"colourful\": true, \"colour\": \"112233\", "
              "\"report_rate\": 3, \"colour_choice\": 0, \"supported_effects\": [1, 2, 20]}\n");

    // Profile 1 was left as `sim new` made it, so this is the factory record as the reading rules
    // show it.
    const RunResult first = Sim({"lighting", "show", "--json", "--profile", "1"});
    ASSERT_EQ(first.code, kExitOk) << first.err;
    EXPECT_EQ(first.out,
              "{\"profile\": 1, \"effect\": 1, \"brightness\": 4, \"speed\": 2, "
              "\"direction\": 0, \"colourful\": true, \"colour\": \"FFFFFF\", "
              "\"report_rate\": 0, \"colour_choice\": 0, \"supported_effects\": [1, 2, 20]}\n");

    const RunResult text = Sim({"lighting", "show"});
    ASSERT_EQ(text.code, kExitOk) << text.err;
    // Direction 7 shows as "second" with its raw value; the effect list's line for 20 is checked
    // as well.
    for (const char* line :
         {"Profile:        2\n", "Effect:         12 (Vertical Wave)\n",
          "Direction:      second (7)\n", "Colourful:      on\n", "Colour:         112233\n",
          "Colour choice:  red\n", "Report rate:    3\n", "   20  Custom (Per-Key)\n"}) {
        EXPECT_NE(text.out.find(line), std::string::npos) << line << "in\n" << text.out;
    }

    // A code the language file does not name shows as its number.
    NewKeyboard({"--effects", "1,19"});
    ChangeMemory([&](device::sim::KeyboardMemory& memory) { RecordByte(memory, 0, 0) = 19; });
    const RunResult unnamed = Sim({"lighting", "show"});
    // Effect 19 has no name in the language file, so it shows as a bare number both in the record
    // and in the list, with no "#Error" placeholder text.
    EXPECT_NE(unnamed.out.find("Effect:         19\n"), std::string::npos) << unnamed.out;
    EXPECT_NE(unnamed.out.find("   19\n"), std::string::npos) << unnamed.out;
    EXPECT_EQ(unnamed.out.find("#Error"), std::string::npos) << unnamed.out;
}

TEST_F(LightingCommands, SetWritesEachFieldInItsOrderAsOneGroup) {
    // The options in another order than the writes, to show the order is the program's.
    const RunResult set =
        Sim({"--trace", "lighting",    "set", "--report-rate", "2",      "--colour-choice",
             "green",   "--colourful", "on",  "--colour",      "102030", "--direction",
             "first",   "--speed",     "1",   "--brightness",  "3",      "--effect",
             "5",       "--profile",   "2"});
    // The trace goes to standard error, which is why the write groups are read from `set.err`.
    ASSERT_EQ(set.code, kExitOk) << set.err;
    // In this trace profile 2's record starts at address 42: effect 42, brightness 43, speed 44,
    // direction 45, colourful flag 46, colour 47 to 49, report rate 57, colour choice 59. Each
    // field is a bracket of its own, giving eight groups for eight options.
    const std::vector<WriteGroup> expected = {
        {{42, {5}}, {46, {1}}},           // effect 5 keeps the colourful flag it had
        {{43, {3}}},                      // brightness
        {{44, {1}}},                      // speed
        {{45, {255}}},                    // first direction
        {{46, {0}}, {47, {16, 32, 48}}},  // one colour: colourful off, then the colour
        {{46, {1}}},                      // colourful
        {{59, {2}}},                      // colour choice
        {{57, {2}}},                      // report rate
    };
    EXPECT_EQ(WriteGroupsOf(set.err), expected);

    // The direction written as 255 reads back as 255, and the hex colour 102030 reads back from
    // the bytes 16, 32, 48.
    const RunResult shown = Sim({"lighting", "show", "--json", "--profile", "2"});
    EXPECT_EQ(shown.out,
              "{\"profile\": 2, \"effect\": 5, \"brightness\": 3, \"speed\": 1, "
              "\"direction\": 255, \"colourful\": true, \"colour\": \"102030\", "
              "\"report_rate\": 2, \"colour_choice\": 2, \"supported_effects\": [1, 2, 3, 4, 5, "
              "6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20]}\n");
    // The other profiles keep the factory record.
    const auto memory = Memory();
    // Profiles 1 and 3 still match each other, and brightness 4 is the factory value, so the
    // writes reached only profile 2.
    EXPECT_TRUE(std::equal(memory.LightingRecord(0).begin(), memory.LightingRecord(0).end(),
                           memory.LightingRecord(2).begin()));
    EXPECT_EQ(memory.LightingRecord(0)[record::kBrightness], 4);

    // The ends of the ranges, words in any case, the second direction.
    ASSERT_EQ(Sim({"lighting", "set", "--profile", "2", "--brightness", "5", "--speed", "0",
                   "--direction", "Second", "--colourful", "OFF", "--colour-choice", "BLUE",
                   "--report-rate", "3", "--colour", "a0b0c0"})
                  .code,
              kExitOk);
    // `rfind(prefix, 0) == 0` is a starts-with test; the prefix stops before the effect list. It
    // checks the range ends brightness 5 and speed 0, that "Second" reads back as 0, that "OFF"
    // reads as false, that "BLUE" reads as 3, and that lower-case hex reads back in upper case.
    const std::string again = Sim({"lighting", "show", "--json", "--profile", "2"}).out;
    EXPECT_EQ(again.rfind("{\"profile\": 2, \"effect\": 5, \"brightness\": 5, \"speed\": 0, "
                          "\"direction\": 0, \"colourful\": false, \"colour\": \"A0B0C0\", "
                          "\"report_rate\": 3, \"colour_choice\": 3, ",
                          0),
              0u)
        << again;
}

TEST_F(LightingCommands, AnEffectWritesTheColourfulFlagOnlyWhereItsRowSaysSo) {
    // Profile 2 is current and single-coloured: an effect that writes the flag writes 0.
    ChangeMemory([&](device::sim::KeyboardMemory& memory) {
        // Profile 2 is made current, so `lighting set` without `--profile` writes to the record at
        // 42.
        memory.settings[device::settings::kCurrentProfile] = 1;
        RecordByte(memory, 1, record::kColourful) = 0;
    });
    struct Case {
        int effect;
        std::vector<WriteGroup> writes;
    };
    // Effects 1 and 13 also write the flag, and write the 0 that the profile holds; 4, 6, 10 and
    // 20 write only the effect byte.
    const Case cases[] = {
        {1, {{{42, {1}}, {46, {0}}}}},
        {4, {{{42, {4}}}}},
        {6, {{{42, {6}}}}},
        {10, {{{42, {10}}}}},
        {13, {{{42, {13}}, {46, {0}}}}},
        {20, {{{42, {20}}}}},
    };
    // The cases run one after another on the same keyboard; none of them changes the flag from 0,
    // so each case starts from the same flag.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        const RunResult set =
            Sim({"--trace", "lighting", "set", "--effect", std::to_string(c.effect)});
        ASSERT_EQ(set.code, kExitOk) << set.err;
        EXPECT_EQ(WriteGroupsOf(set.err), c.writes);
        // Index 1 is the current profile 2, which shows that the effect went where `--profile`
        // would have sent `--profile 2`.
        EXPECT_EQ(RecordAt(1, record::kEffect), c.effect);
    }
}

TEST_F(LightingCommands, BadValuesAreUsageErrorsAndNothingIsWritten) {
    // The whole state file as text, so that any write at all, in any profile, shows up as a
    // difference.
    const std::string before = ReadText(state);
    const std::vector<std::vector<std::string>> cases = {
        {"lighting", "set", "--speed", "6"},
        {"lighting", "set", "--speed", "-1"},
        {"lighting", "set", "--brightness", "6"},
        {"lighting", "set", "--brightness", "2x"},
        {"lighting", "set", "--colour", "GG0000"},
        {"lighting", "set", "--colour", "FFF"},
        {"lighting", "set", "--colour", "#FF0000"},
        {"lighting", "set", "--direction", "up"},
        {"lighting", "set", "--colourful", "yes"},
        {"lighting", "set", "--colour-choice", "purple"},
        {"lighting", "set", "--report-rate", "4"},
        {"lighting", "set", "--effect", "0"},  // the empty slot of the keyboard's list
        {"lighting", "set", "--effect", "256"},
        {"lighting", "set", "--effect", "wave"},
        {"lighting", "set", "--profile", "4", "--brightness", "1"},
        {"lighting", "set", "--profile", "0", "--brightness", "1"},
        // A good field before a bad one: the good one is not written either.
        {"lighting", "set", "--brightness", "1", "--speed", "6"},
        {"lighting", "set", "--effect", "1", "--colour", "12345G"},
        {"lighting", "set"},
        {"lighting", "set", "3"},
        {"lighting", "set", "--brightness"},
        {"lighting", "set", "--hue", "3"},
        // An option given twice is no change of mind: neither value is taken.
        {"lighting", "set", "--brightness", "3", "--brightness", "4"},
        {"lighting", "set", "--colour=FF0000", "--speed", "1", "--colour", "00FF00"},
        {"lighting", "set", "--brightness", "3", "--profile", "1", "--profile", "2"},
        {"lighting", "show", "--json", "--json"},
        {"colours", "mode", "1", "--profile", "2", "--profile=3"},
        {"--simulate", "lighting", "set", "--brightness", "1"},
        {"--trace", "--trace", "lighting", "set", "--brightness", "1"},
        {"lighting", "show", "--profile", "4"},
        {"lighting", "show", "extra"},
        {"lighting", "reset", "--profile", "4"},
        {"lighting", "reset", "extra"},
        {"lighting"},
        {"lighting", "dim"},
        {"colours"},
        {"colours", "wipe"},
        {"colours", "mode"},
        {"colours", "mode", "10"},
        {"colours", "mode", "-1"},
        {"colours", "mode", "1", "--profile", "4"},
        {"colours", "mode", "1", "2"},
        {"colours", "paint", "A"},
        {"colours", "paint", "A", "00FF0"},
        {"colours", "paint", "A", "00FF00", "--profile", "0"},
        {"colours", "paint", "NoSuchKey", "00FF00"},
        {"colours", "paint", "G1", "00FF00"},
        {"colours", "paint", "G12", "00FF00"},
        {"colours", "paint", "Mute", "00FF00"},         // a media code, no key
        {"colours", "paint", "Left Button", "00FF00"},  // a mouse button
        {"colours", "paint", "F13", "00FF00"},          // a key the keyboard lacks
    };
    // Joins the arguments into one string, so the trace names the failing case.
    for (const auto& args : cases) {
        std::string joined;
        for (const std::string& arg : args) {
            joined += arg + ' ';
        }
        SCOPED_TRACE(joined);
        const RunResult result = Sim(args);
        // Every case must end as a usage error that points to `--help`, whatever part of the line
        // is wrong.
        EXPECT_EQ(result.code, kExitUsage) << result.err;
        EXPECT_NE(result.err.find("--help' for usage"), std::string::npos) << result.err;
    }
    // Unchanged to the byte, even for cases whose first option is valid: all options are checked
    // before anything is sent.
    EXPECT_EQ(ReadText(state), before);
    // No user-mode file, nor its folder, is made for a usage error.
    EXPECT_FALSE(fs::exists(PerUserFolder()));
}

TEST_F(LightingCommands, AnEffectTheKeyboardDoesNotListIsRefusedBeforeAnyWrite) {
    NewKeyboard({"--effects", "1,2,20"});
    const std::string before = ReadText(state);
    // The brightness comes first on the command line and would be written second.
    const RunResult refused =
        Sim({"--trace", "lighting", "set", "--brightness", "1", "--effect", "5"});
    EXPECT_EQ(refused.code, kExitKeyboardError);
    EXPECT_NE(refused.err.find("does not support effect 5 (Breathing)"), std::string::npos)
        << refused.err;
    // The trace shows no write group at all, and the state file is unchanged.
    EXPECT_TRUE(WriteGroupsOf(refused.err).empty());
    EXPECT_EQ(ReadText(state), before);

    // Effect 20 is in the list; with no `--profile`, the current profile of a fresh keyboard is
    // profile 1, read at index 0.
    ASSERT_EQ(Sim({"lighting", "set", "--effect", "20"}).code, kExitOk);
    EXPECT_EQ(RecordAt(0, record::kEffect), 20);
}

TEST_F(LightingCommands, AFailedWriteEndsTheCommandWithItsExitCode) {
    const std::vector<std::string> args = {"lighting",      "set", "--profile", "1",
                                           "--brightness",  "1",   "--speed",   "4",
                                           "--report-rate", "1"};
    struct Case {
        const char* name;
        std::function<void(device::sim::SimulatedKeyboard&)> fault;
        int code;
        int brightness;  // what the keyboard holds afterwards
    };
    // `brightness` is the value after the failure: the factory 4 when the write was refused, and
    // the written 1 when the keyboard vanished only after it.
    const Case cases[] = {
        // The keyboard refuses the brightness (each of the engine's three attempts): nothing
        // after it is tried.
        {"refused", [](auto& keyboard) { keyboard.AnswerStatus(0xFE, 3); }, kExitKeyboardError, 4},
        // The keyboard goes away after the brightness's begin, write and end.
        {"unplugged", [](auto& keyboard) { keyboard.UnplugAfter(3); }, kExitNoKeyboard, 1},
    };
    // A fresh keyboard for each case, so the second case does not start from what the first one
    // wrote.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewKeyboard({});
        const RunResult result = Faulty(args, c.fault);
        EXPECT_EQ(result.code, c.code) << result.err;
        EXPECT_FALSE(result.err.empty());
        const auto memory = Memory();
        // Speed keeps its factory 2 and report rate its factory 0: once a write fails, no later
        // field is sent.
        EXPECT_EQ(memory.LightingRecord(0)[record::kBrightness], c.brightness);
        EXPECT_EQ(memory.LightingRecord(0)[record::kSpeed], 2);
        EXPECT_EQ(memory.LightingRecord(0)[record::kReportRate], 0);
    }

    // With no keyboard at all, show fails with the no-keyboard code and prints nothing to standard
    // output.
    const RunResult absent =
        Faulty({"lighting", "show"}, [](auto& keyboard) { keyboard.Unplug(); });
    EXPECT_EQ(absent.code, kExitNoKeyboard);
    EXPECT_TRUE(absent.out.empty());
}

TEST_F(LightingCommands, ResetWritesTheFactoryRecordAndTheUserModesWithThePerKeyEffect) {
    struct Case {
        const char* effects;
        bool userModesReset;
    };
    // With effect 20 listed, reset also restores the profile's user-mode file and uploads its
    // mode; without it, the painted file stays.
    for (const Case c : {Case{"1,2,20", true}, Case{"1,2", false}}) {
        SCOPED_TRACE(c.effects);
        // Painting needs the per-key effect, so the file is always painted on a keyboard that
        // lists 20; the case's keyboard replaces it afterwards.
        NewKeyboard({"--effects", "1,2,20"});
        // Removing the folder makes profile 3's file start from the template, so the paint is its
        // only change.
        fs::remove_all(PerUserFolder());
        ASSERT_EQ(Sim({"colours", "paint", "--profile", "3", "A", "123456"}).code, kExitOk);
        const std::string painted = ReadText(UserModeFile(2));
        ASSERT_NE(painted, ReadText(Template()));
        // The same files beside a keyboard of the case's effects that shows the painted colour.
        NewKeyboard({"--effects", c.effects});
        ChangeMemory([&](device::sim::KeyboardMemory& memory) {
            // Every byte of profile 3's record is set to a distinct value, 0xA0 plus its offset,
            // so the written bytes and the kept tail can be told apart.
            for (std::size_t i = 0; i < record::kRecordSize; ++i) {
                RecordByte(memory, 2, i) = static_cast<std::uint8_t>(0xA0 + i);
            }
            // Profile 3's colour area starts at 2 × kColourAreaSize; A is colour index 64, three
            // bytes each, so its bytes start 192 later.
            const std::size_t a = device::kColourAreaSize * 2 + 64 * 3;
            memory.colours[a] = 0x12;
            memory.colours[a + 1] = 0x34;
            memory.colours[a + 2] = 0x56;
        });

        const RunResult reset = Sim({"lighting", "reset", "--profile", "3"});
        ASSERT_EQ(reset.code, kExitOk) << reset.err;
        const auto memory = Memory();
        // The factory record is these eight bytes padded with zeros to 35; from byte 35 on, the
        // record keeps the 0xA0 + i pattern set above.
        std::vector<std::uint8_t> expected = {1, 4, 2, 0, 255, 255, 255, 255};
        expected.resize(35);
        for (std::size_t i = 35; i < record::kRecordSize; ++i) {
            expected.push_back(static_cast<std::uint8_t>(0xA0 + i));
        }
        const auto written = memory.LightingRecord(2);
        EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()), expected);
        // Profile 1 keeps effect 1, so the reset touched only profile 3's record.
        EXPECT_EQ(memory.LightingRecord(0)[record::kEffect], 1);

        EXPECT_EQ(ReadText(UserModeFile(2)), c.userModesReset ? ReadText(Template()) : painted);
        // The template's mode 0 gives A (colour index 64) its colour again on the keyboard.
        const std::string entry = IniDocument(ReadText(Template())).Get("Mode0", "64", "");
        const auto a = ColourBytes(memory, 2, 64);
        const std::string shown =
            std::to_string(a[0]) + "," + std::to_string(a[1]) + "," + std::to_string(a[2]) + ",";
        EXPECT_EQ(entry.rfind(shown, 0) == 0, c.userModesReset) << entry << " / " << shown;
    }
}

TEST_F(LightingCommands, ResetSendsWhatRestoreDefaultsSends) {
    // Restore defaults in the window selects effect 1 in the effect list, which writes the
    // effect and the profile's colourful flag as it stands, then writes the factory record.
    std::vector<std::uint8_t> factory = {1, 4, 2, 0, 255, 255, 255, 255};
    factory.resize(35);
    struct Case {
        const char* name;
        std::uint8_t colourful;  // the profile's byte before the reset
        std::uint8_t selectionWrites;
    };
    // The selection writes the flag as 0 or 1: a byte of 7 is written as 1.
    const Case cases[] = {{"single colour", 0, 0}, {"colourful", 7, 1}};
    // WriteGroupsOf gathers only memory writes, so the expected groups are the same whether or not
    // the keyboard lists the per-key effect.
    for (const char* effects : {"1,2,20", "1,2"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(effects) + " " + c.name);
            NewKeyboard({"--effects", effects});
            ChangeMemory([&](device::sim::KeyboardMemory& memory) {
                // Effect 13 at the start, so the selection of effect 1 changes the effect byte.
                RecordByte(memory, 1, record::kEffect) = 13;
                RecordByte(memory, 1, record::kColourful) = c.colourful;
            });
            const RunResult reset = Sim({"--trace", "lighting", "reset", "--profile", "2"});
            ASSERT_EQ(reset.code, kExitOk) << reset.err;
            // The first group is the selection of effect 1; the second is the factory record
            // written from the profile's first address, 42.
            const std::vector<WriteGroup> expected = {
                {{42, {1}}, {46, {c.selectionWrites}}},
                {{42, factory}},
            };
            EXPECT_EQ(WriteGroupsOf(reset.err), expected);
            const device::sim::KeyboardMemory memory = Memory();
            const auto written = memory.LightingRecord(1);
            EXPECT_TRUE(std::equal(factory.begin(), factory.end(), written.begin()));
        }
    }
}

TEST_F(LightingCommands, AFailedResetSaysWhichPartFailed) {
    std::vector<std::uint8_t> factory = {1, 4, 2, 0, 255, 255, 255, 255};
    factory.resize(35);
    // Profile 2's record begins with the factory bytes only if the reset's record write went
    // through.
    const auto factoryWritten = [&] {
        const device::sim::KeyboardMemory memory = Memory();
        const auto record = memory.LightingRecord(1);
        return std::equal(factory.begin(), factory.end(), record.begin());
    };
    // Effect 13 and brightness 1 differ from the factory record, so each part of the reset that
    // did run shows in the record.
    const auto spoilRecord = [&] {
        ChangeMemory([&](device::sim::KeyboardMemory& memory) {
            RecordByte(memory, 1, record::kEffect) = 13;
            RecordByte(memory, 1, record::kBrightness) = 1;
        });
    };

    // Profile 2's user-mode file cannot be written (root writes anywhere; a folder in its
    // place stops even root): the factory record is on the keyboard all the same.
    ASSERT_EQ(Sim({"colours", "mode", "0", "--profile", "2"}).code, kExitOk);
    // A folder in place of the file, as the comment above explains, makes the file write fail for
    // any user.
    fs::remove(UserModeFile(1));
    fs::create_directory(UserModeFile(1));
    spoilRecord();
    // The record is written first and the file second, so this run ends with a file error after a
    // keyboard write that succeeded.
    const RunResult file = Sim({"lighting", "reset", "--profile", "2"});
    EXPECT_EQ(file.code, kExitFileError) << file.err;
    EXPECT_NE(file.err.find("the factory lighting of profile 2 was written, but its user modes "
                            "could not be reset from the template"),
              std::string::npos)
        << file.err;
    // The error names the file that could not be written.
    EXPECT_NE(file.err.find("UserDengColor_1.userd"), std::string::npos) << file.err;
    EXPECT_TRUE(factoryWritten());
    // Takes away the empty folder, so the next reset can write the file again.
    fs::remove(UserModeFile(1));

    // The keyboard goes away once the factory record is written: the file is the template's,
    // the keyboard lacks the mode's colours.
    spoilRecord();
    // A run with no fault, traced only to count where each report falls in a reset of profile 2.
    const RunResult traced = Sim({"--trace", "lighting", "reset", "--profile", "2"});
    ASSERT_EQ(traced.code, kExitOk) << traced.err;
    // Minus 1 leaves out the begin that opens the colour upload: the keyboard takes every report
    // before that begin and vanishes at it.
    const int beforeUpload = SentBefore(traced.err, device::Command::kWriteKeyColours) - 1;
    spoilRecord();
    const RunResult gone = Faulty({"lighting", "reset", "--profile", "2"},
                                  [&](auto& keyboard) { keyboard.UnplugAfter(beforeUpload); });
    EXPECT_EQ(gone.code, kExitNoKeyboard) << gone.err;
    EXPECT_NE(gone.err.find("the factory lighting of profile 2 was written, but the keyboard did "
                            "not take the colours of its user mode in use"),
              std::string::npos)
        << gone.err;
    EXPECT_TRUE(factoryWritten());
    // The file was reset from the template before the upload failed.
    EXPECT_EQ(ReadText(UserModeFile(1)), ReadText(Template()));

    // The keyboard goes away right after the selection of effect 1 (its write of the effect
    // and of the flag, and its end): the record was not written.
    spoilRecord();
    // SentBefore counts up to and including the selection's begin; the 3 added are its write of
    // the effect, its write of the flag and its end.
    const int beforeRecord = SentBefore(traced.err, device::Command::kWriteMemory) + 3;
    const RunResult cut = Faulty({"lighting", "reset", "--profile", "2"},
                                 [&](auto& keyboard) { keyboard.UnplugAfter(beforeRecord); });
    EXPECT_EQ(cut.code, kExitNoKeyboard) << cut.err;
    EXPECT_NE(cut.err.find("writing the factory lighting of profile 2 failed"), std::string::npos)
        << cut.err;
    // The selection left effect 1, but brightness 1 shows that the factory record never arrived.
    EXPECT_EQ(RecordAt(1, record::kEffect), 1);
    EXPECT_EQ(RecordAt(1, record::kBrightness), 1);
}

TEST_F(LightingCommands, ColoursNeedAKeyboardWithThePerKeyEffect) {
    // A list without 20, so every colours command is refused when the keyboard's effects are
    // checked.
    NewKeyboard({"--effects", "1,2,5"});
    const std::string before = ReadText(state);
    const std::vector<std::vector<std::string>> cases = {
        {"colours", "mode", "3"},
        {"colours", "mode", "0", "--profile", "2"},
        {"colours", "paint", "A", "00FF00"},
        {"colours", "paint", "Fn", "102030", "--profile", "3"},
    };
    for (const auto& args : cases) {
        // Prints the subcommand and its first argument to tell the cases apart.
        SCOPED_TRACE(args[1] + " " + args[2]);
        const RunResult refused = Sim(args);
        EXPECT_EQ(refused.code, kExitKeyboardError) << refused.err;
        EXPECT_NE(refused.err.find("does not support the per-key effect (20)"), std::string::npos)
            << refused.err;
        // Nothing is printed, the state file is unchanged, and no per-user folder is made.
        EXPECT_TRUE(refused.out.empty()) << refused.out;
    }
    EXPECT_EQ(ReadText(state), before);
    EXPECT_FALSE(fs::exists(PerUserFolder()));
}

TEST_F(LightingCommands, ModeMakesAUserModeTheOneInUseAndUploadsIt) {
    // Taken before the mode, so the two profiles not involved can be checked for no change at all.
    const auto before = Memory();
    const RunResult chosen = Sim({"colours", "mode", "4", "--profile", "2"});
    ASSERT_EQ(chosen.code, kExitOk) << chosen.err;
    // The mode's name, "WASD", comes with its number in the output.
    EXPECT_EQ(chosen.out, "Profile 2 uses user mode 4 (\"WASD\")\n");

    // The file of the profile says so, the other profiles' files are the template still.
    const std::string templateText = ReadText(Template());
    // PRESENTMODE in profile 2's file records the mode in use; the other two profiles' files were
    // made from the template and left unchanged.
    EXPECT_EQ(IniDocument(ReadText(UserModeFile(1))).Get("PRESENTMODE", "mode", ""), "4");
    EXPECT_EQ(ReadText(UserModeFile(0)), templateText);
    EXPECT_EQ(ReadText(UserModeFile(2)), templateText);

    // Every key of mode 4 has its colour in profile 2's colour area, and only there.
    const IniDocument modes(templateText);
    const auto memory = Memory();
    int keys = 0;
    for (const std::string& key : modes.Keys("Mode4")) {
        // These keys of the section are not colour indices and carry no colour to compare.
        if (key == "tool" || key == "jcolor" || key == "color") {
            continue;
        }
        const std::string entry = modes.Get("Mode4", key, "");
        // Each remaining key of Mode4 is a colour index, and its entry starts with "r,g,b,", which
        // must match the three bytes the keyboard holds.
        const auto bytes = ColourBytes(memory, 1, std::stoi(key));
        EXPECT_EQ(entry.rfind(std::to_string(bytes[0]) + "," + std::to_string(bytes[1]) + "," +
                                  std::to_string(bytes[2]) + ",",
                              0),
                  0u)
            << "colour index " << key << ": " << entry;
        ++keys;
    }
    // At least 106 indices must be compared, so a mostly empty section cannot pass the loop.
    EXPECT_GE(keys, 106);
    EXPECT_TRUE(std::ranges::equal(memory.ColourArea(0), before.ColourArea(0)));
    EXPECT_TRUE(std::ranges::equal(memory.ColourArea(2), before.ColourArea(2)));

    // A keyboard that refuses to tell its effects is a keyboard error; the mode stays.
    const RunResult refused = Faulty({"colours", "mode", "5", "--profile", "2"},
                                     [](auto& keyboard) { keyboard.AnswerStatus(0xFE, 3); });
    EXPECT_EQ(refused.code, kExitKeyboardError) << refused.err;
    EXPECT_EQ(IniDocument(ReadText(UserModeFile(1))).Get("PRESENTMODE", "mode", ""), "4");
}

TEST_F(LightingCommands, PaintChangesOneKeysColourOnTheKeyboardAndInItsModesEntry) {
    struct Case {
        const char* key;
        int colourIndex;
    };
    // Key names match whatever their case: "fn" and "num +" find their keys, with colour indices
    // 110 and 62.
    const Case cases[] = {{"A", 64}, {"fn", 110}, {"num +", 62}};
    // Profile 3 uses mode 2 first, so the paint changes the Mode2 entries of its file.
    ASSERT_EQ(Sim({"colours", "mode", "2", "--profile", "3"}).code, kExitOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const auto before = Memory();
        const RunResult painted = Sim({"colours", "paint", c.key, "00ff80", "--profile", "3"});
        ASSERT_EQ(painted.code, kExitOk) << painted.err;
        const auto after = Memory();
        for (int profile = 0; profile < 3; ++profile) {
            const auto was = before.ColourArea(profile);
            const auto is = after.ColourArea(profile);
            for (std::size_t i = 0; i < was.size(); ++i) {
                // Only the painted key's three bytes in profile 3 may change; every other byte of
                // all three areas must stay as it was.
                const bool key = profile == 2 && i / 3 == static_cast<std::size_t>(c.colourIndex);
                if (!key) {
                    EXPECT_EQ(is[i], was[i]) << "profile " << profile << " byte " << i;
                }
            }
        }
        // 00ff80 gives the bytes 0, 255, 128; the file's entry stores them followed by a fourth
        // field of 0.
        EXPECT_EQ(ColourBytes(after, 2, c.colourIndex), (std::vector<std::uint8_t>{0, 255, 128}));
        const IniDocument file(ReadText(UserModeFile(2)));
        EXPECT_EQ(file.Get("Mode2", std::to_string(c.colourIndex), ""), "0,255,128,0");
    }
    // Mode 0 of the same file and the other profiles' files are untouched.
    const IniDocument file(ReadText(UserModeFile(2)));
    const IniDocument original(ReadText(Template()));
    // Mode 0's entry for index 64 still matches the template, so the paint touched only the mode
    // in use.
    EXPECT_EQ(file.Get("Mode0", "64", ""), original.Get("Mode0", "64", ""));
    EXPECT_EQ(ReadText(UserModeFile(0)), ReadText(Template()));
}

TEST_F(LightingCommands, PaintSendsTheFilesModeFirstAndReportsWhatFailed) {
    // The keyboard shows colours of no mode; painting one key gives it the whole mode in use.
    ASSERT_EQ(Sim({"colours", "mode", "1"}).code, kExitOk);
    const auto uploaded = Memory();
    ChangeMemory([](device::sim::KeyboardMemory& memory) {
        // Every byte the upload of a mode writes.
        std::fill_n(memory.colours.begin(), lighting::kPieceBytes * lighting::kPieceCount,
                    std::uint8_t{0x77});
    });
    ASSERT_EQ(Sim({"colours", "paint", "Esc", "010203"}).code, kExitOk);
    auto expected = uploaded.colours;
    // Esc's colour index is looked up from kKeyButtonOrder by the row code the test uses, not
    // written as a fixed number.
    const int escIndex = [] {
        for (const model::KeyButtonRow& row : model::kKeyButtonOrder) {
            if (row.code == 0x001) {
                return row.colourIndex;
            }
        }
        return -1;
    }();
    ASSERT_GE(escIndex, 0);
    expected[static_cast<std::size_t>(escIndex) * 3] = 1;
    expected[static_cast<std::size_t>(escIndex) * 3 + 1] = 2;
    expected[static_cast<std::size_t>(escIndex) * 3 + 2] = 3;
    // All the colour memory equals the mode's upload, except Esc, which holds 1, 2, 3.
    EXPECT_EQ(Memory().colours, expected);

    // The reports a colours command sends before the mode's upload begins (opening the
    // keyboard, reading its lighting), as a trace of the same mode sent again shows them.
    const RunResult traced = Sim({"--trace", "colours", "mode", "1", "--profile", "1"});
    ASSERT_EQ(traced.code, kExitOk) << traced.err;
    // Minus 1 leaves out the upload's begin, as in AFailedResetSaysWhichPartFailed: at
    // beforeUpload the keyboard vanishes on that begin.
    const int beforeUpload = SentBefore(traced.err, device::Command::kWriteKeyColours) - 1;

    // The keyboard goes away after the mode's upload (begin, eight pieces, end): the file
    // keeps the colour, and the exit code says the keyboard is gone.
    const RunResult gone = Faulty({"colours", "paint", "B", "0A0B0C", "--profile", "1"},
                                  [&](auto& keyboard) { keyboard.UnplugAfter(beforeUpload + 10); });
    EXPECT_EQ(gone.code, kExitNoKeyboard) << gone.err;
    // B is colour index 90; its entry holds 0A0B0C as 10, 11, 12, so the file was written before
    // the keyboard vanished.
    EXPECT_EQ(IniDocument(ReadText(UserModeFile(0))).Get("Mode1", "90", ""), "10,11,12,0");

    // An upload of the mode cut short, and a keyboard that refuses to tell its effects, stop
    // before the key is painted.
    struct Case {
        const char* name;
        std::function<void(device::sim::SimulatedKeyboard&)> fault;
        int code;
    };
    // Plus 2 lets through the begin and one piece only. A refused lighting read fails before the
    // upload starts.
    const Case cases[] = {
        {"upload cut short", [&](auto& keyboard) { keyboard.UnplugAfter(beforeUpload + 2); },
         kExitNoKeyboard},
        {"lighting read refused", [](auto& keyboard) { keyboard.AnswerStatus(0xFE, 3); },
         kExitKeyboardError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult failed =
            Faulty({"colours", "paint", "C", "0A0B0C", "--profile", "1"}, c.fault);
        EXPECT_EQ(failed.code, c.code) << failed.err;
        // C, colour index 88, did not get the colour in the file, so both failures stop before the
        // file is written.
        EXPECT_NE(IniDocument(ReadText(UserModeFile(0))).Get("Mode1", "88", ""), "10,11,12,0");
    }
}

TEST_F(LightingCommands, AUserModeFileThatCannotBeWrittenIsAFileError) {
    // Mode 0 for profile 2 makes its file first; a folder then takes its place.
    ASSERT_EQ(Sim({"colours", "mode", "0", "--profile", "2"}).code, kExitOk);
    fs::remove(UserModeFile(1));
    fs::create_directory(UserModeFile(1));
    // Index 64 is A. If its bytes stay unchanged, no command in the loop sent any colours.
    const std::vector<std::uint8_t> before = ColourBytes(Memory(), 1, 64);
    const std::vector<std::vector<std::string>> cases = {
        {"colours", "paint", "A", "0D0E0F", "--profile", "2"},
        {"colours", "mode", "3", "--profile", "2"},
        {"lighting", "reset", "--profile", "2"},
    };
    // Paint, mode and reset all fail with the file error and name the file. Going by the comment
    // below the loop, nothing is sent first, since the file's defaults would otherwise have
    // replaced the keyboard's colours.
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const RunResult result = Sim(args);
        EXPECT_EQ(result.code, kExitFileError) << result.err;
        EXPECT_NE(result.err.find("UserDengColor_1.userd"), std::string::npos) << result.err;
    }
    // Nothing was sent: the file's defaults would have replaced the keyboard's colours.
    EXPECT_EQ(ColourBytes(Memory(), 1, 64), before);
}

TEST_F(LightingCommands, HelpDescribesEachCommand) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"lighting", "--help"}, "lighting set [--profile N]"},
        {{"lighting", "show", "--help"}, "\"supported_effects\": [N, ...]"},
        {{"help", "lighting", "set"}, "--colour-choice red|yellow|green|blue"},
        {{"lighting", "reset", "--help"}, "factory lighting"},
        {{"colours", "--help"}, "colours paint KEY RRGGBB"},
        {{"help", "colours", "mode"}, "user mode N (0-9)"},
        {{"colours", "paint", "--help"}, "or Fn"},
    };
    // Each help text exits with success, contains its phrase and ends with the shared exit-codes
    // text, however it is asked for: `--help` after the command, or `help` before it.
    for (const Case& c : cases) {
        const RunResult help = Run(c.args);
        EXPECT_EQ(help.code, kExitOk) << c.says;
        EXPECT_NE(help.out.find(c.says), std::string::npos) << help.out;
        EXPECT_NE(help.out.find(std::string(kExitCodesHelp)), std::string::npos) << c.says;
    }
    // The top-level usage lists both commands, each padded to the width of the command column.
    const std::string usage = Run({"--help"}).out;
    EXPECT_NE(usage.find("  lighting  "), std::string::npos) << usage;
    EXPECT_NE(usage.find("  colours   "), std::string::npos) << usage;
}

}  // namespace
}  // namespace q804::cli
