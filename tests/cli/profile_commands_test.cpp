// The q804ctl commands that change or read the keyboard's configuration, run in-process on a
// simulated keyboard whose state file lies in a temporary folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/assignment_text.h"
#include "cli/q804ctl.h"
#include "common/byte_io.h"
#include "device/sim/keyboard_memory.h"
#include "device/sim/simulated_keyboard.h"
#include "model/key_table_codec.h"
#include "model/profile_file.h"
#include "tests/cli/cli_run.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_dir.h"

namespace q804::cli {
namespace {

namespace fs = std::filesystem;
using q804::testing::ReadText;
using q804::testing::TempDir;

using testing::RunCli;
using testing::RunResult;

// Fixture: each test gets its own temporary home, a fresh simulated keyboard state file inside it,
// and an environment map that points the CLI's user folders at that home, so no test sees
// another's keyboard or files.
class ProfileCommands : public ::testing::Test {
  protected:
    // Making the state file through the CLI's own "sim new" command gives every test the same
    // freshly made keyboard memory; if it fails, the test stops before any command runs against a
    // missing file.
    void SetUp() override { ASSERT_EQ(Run({"sim", "new", state.string()}).code, kExitOk); }

    // Runs the CLI in-process with the fixture's environment; prepare, when given, receives the
    // CliContext before the command runs, so a test can put in its own keyboard service or
    // timings.
    RunResult Run(std::vector<std::string> args,
                  const std::function<void(CliContext&)>& prepare = nullptr) {
        return RunCli(args, env, prepare);
    }
    // Puts --simulate with the fixture's state file in front of the arguments so the command talks
    // to the simulated keyboard; tests call Run directly when they supply a keyboard through
    // prepare or only hand the command a file.
    RunResult Sim(std::vector<std::string> args) {
        args.insert(args.begin(), "--simulate=" + state.string());
        return Run(args);
    }

    // Reads the keyboard memory back from the state file after a command, so tests check what
    // actually reached the keyboard rather than what the CLI printed; a failed load is reported
    // with its message.
    device::sim::KeyboardMemory Memory() const {
        auto memory = device::sim::LoadStateFile(state);
        EXPECT_TRUE(memory) << memory.error().message;
        return memory.value();
    }
    // The record at a key's position in a profile's key table.
    model::DeviceKeyRecord Record(const device::sim::KeyboardMemory& memory, int profile,
                                  model::KeyCode key) {
        // The factory key table gives the key code at each matrix position; copying it into a
        // KeyTable lets PositionKey find the position whose factory key is the requested code, and
        // the profile's record for that key sits at the same position.
        model::KeyTable factory{};
        std::copy(memory.factoryKeyTable.begin(), memory.factoryKeyTable.end(), factory.begin());
        // Linear search over every matrix position; the first position whose factory key matches
        // wins.
        for (int k = 0; k < model::kMatrixPositions; ++k) {
            if (model::PositionKey(factory, k) == key) {
                // Each position takes three bytes in the key table, so position k starts at byte k
                // * 3; for example position 10 starts at byte 30.
                return model::ReadDeviceKeyRecord(memory.KeyTable(profile),
                                                  static_cast<std::size_t>(k) * 3);
            }
        }
        // A code with no factory position fails the test, and the default record returned lets the
        // caller's comparison still run.
        ADD_FAILURE() << "no position for " << key;
        return {};
    }

    // Declared before state and env, so member initialisation order makes the temporary folder
    // exist before their initialisers use it.
    TempDir home;
    fs::path state = home / "keyboard.state";
    // Points the CLI's home-relative locations, including the data folder that holds the working
    // file, at the temporary home; it is passed to every run.
    std::map<std::string, std::string> env = q804::testing::UserEnvironment(home.path());
};

// Each assign must change both the keyboard memory and the working file kept under the data
// folder.
TEST_F(ProfileCommands, AssignReachesTheKeyboardAndTheWorkingFile) {
    EXPECT_EQ(Sim({"assign", "caps lock", "key:Right Win"}).code, kExitOk);
    EXPECT_EQ(Sim({"assign", "G3", "media:Play/Pause"}).code, kExitOk);
    EXPECT_EQ(Sim({"assign", "F1", "mouse:left"}).code, kExitOk);
    // Profile numbers on the command line start at 1: profile 2 here is index 1 in the Record
    // check below.
    EXPECT_EQ(Sim({"assign", "--profile", "2", "A", "function:3"}).code, kExitOk);
    // Assignments without --profile go to the current profile, which on a new keyboard is profile
    // 1, index 0.
    const auto memory = Memory();
    // 0x03A is the code of Caps Lock; the JSON below lists the same key as slot 58, which is 0x3A.
    EXPECT_EQ(Record(memory, 0, 0x03A), (model::DeviceKeyRecord{0x02, 0x01, 0x80}));
    EXPECT_EQ(Record(memory, 0, 0x03B), (model::DeviceKeyRecord{0x01, 0x01, 0x01}));
    EXPECT_EQ(Record(memory, 0, 0x202), (model::DeviceKeyRecord{0x03, 0xCD, 0x00}));
    // 0x01E is the code of A, checked in profile index 1 because the assignment named --profile 2.
    EXPECT_EQ(Record(memory, 1, 0x01E), (model::DeviceKeyRecord{0x05, 0x05, 0x03}));

    // The first profile's working file; show reads it as a file, without using the keyboard.
    const fs::path working = home / "data" / "Veltrano Q804 RGB" / "$Profile0";
    // The JSON is searched as text, so these expectations depend on the exact spacing and field
    // order that show prints.
    const RunResult shown = Run({"show", "--json", working.string()});
    ASSERT_EQ(shown.code, kExitOk) << shown.err;
    EXPECT_NE(
        shown.out.find(
            R"({"slot": 58, "key": "Caps Lock", "type": 2, "type_name": "Key", "extra": 0, "value": 348, "target": "key:Right Win", "text": null})"),
        std::string::npos)
        << shown.out;
    // Only a prefix of the G3 object is pinned; fields after value may change without breaking
    // this check.
    EXPECT_NE(
        shown.out.find(
            R"("slot": 258, "key": "G3", "type": 7, "type_name": "Media", "extra": 771, "value": 1)"),
        std::string::npos);

    // Back to its own function: stored as the default, and the keyboard has the factory record.
    EXPECT_EQ(Sim({"assign", "Caps Lock", "key:Caps Lock"}).code, kExitOk);
    // Assigning Caps Lock its own function writes the factory record back, and show then lists no
    // entry for slot 58, so the working file keeps only keys that differ from their defaults.
    EXPECT_EQ(Record(Memory(), 0, 0x03A), (model::DeviceKeyRecord{0x02, 0x02, 0x39}));
    EXPECT_EQ(Run({"show", "--json", working.string()}).out.find("\"slot\": 58,"),
              std::string::npos);
}

// Every malformed command must exit with the usage code and leave the state file byte for byte as
// it was.
TEST_F(ProfileCommands, BadArgumentsAreUsageErrorsAndChangeNothing) {
    const std::string before = ReadText(state);
    // Cases cover unknown keys and targets, ids and profile numbers out of range, missing file
    // arguments, an empty file name and surplus arguments.
    const std::vector<std::vector<std::string>> cases = {
        {"assign", "NoSuchKey", "disabled"},
        {"assign", "A", "key:NoSuchKey"},
        {"assign", "A", "mouse:side"},
        {"assign", "A", "media:18"},
        {"assign", "A", "function:11"},
        {"assign", "A", "macro:0"},
        {"assign", "A", "macro:1:256"},
        {"assign", "A", "macro:7"},  // no macro 7 in the working configuration
        {"assign", "A", "launch"},
        {"assign", "--profile", "4", "A", "disabled"},
        {"assign", "A"},
        {"profile", "0"},
        {"profile", "1", "2"},
        {"apply", "extra"},
        {"restore"},
        {"backup"},
        {"backup", ""},
        {"show"},
        {"show", "good.fwc", "extra"},
        {"restore", "good.fwc", "extra"},
        {"backup", "a.fwc", "b.fwc"},
        {"assign", "A", "disabled", "extra"},
    };
    // The failure message prints up to the first three arguments so that a failing case can be
    // told apart.
    for (const auto& args : cases) {
        const RunResult result = Sim(args);
        EXPECT_EQ(result.code, kExitUsage) << args[0] << " " << (args.size() > 1 ? args[1] : "")
                                           << " " << (args.size() > 2 ? args[2] : "") << "\n"
                                           << result.err;
    }
    // Compared once after all cases: a write to the keyboard by any case would show up here.
    EXPECT_EQ(ReadText(state), before);
}

// Targets naming keys the keyboard cannot send are refused with a usage error naming the key, and
// neither the keyboard state nor the working file changes.
TEST_F(ProfileCommands, KeysTheKeyboardCannotSendAreRefusedByName) {
    // A prior assignment gives the state file and the working file a known content for the
    // unchanged comparisons below.
    ASSERT_EQ(Sim({"assign", "A", "key:Right Win"}).code, kExitOk);
    const std::string stateBefore = ReadText(state);
    const fs::path working = home / "data" / "Veltrano Q804 RGB" / "$Profile0";
    const std::string workingBefore = ReadText(working);
    struct Case {
        const char* target;
        const char* key;  // as the message names it
    };
    // The message uses the key's own spelling, so "key:power" expects "Power": input is matched
    // regardless of case.
    const Case cases[] = {
        {"key:power", "Power"},
        {"key:Sleep", "Sleep"},
        {"key:Wake", "Wake"},
        {"key:F13", "F13"},
        {"key:Sys Req", "Sys Req"},
        {"key:Copy", "Copy"},
        {"key:Cut", "Cut"},
        {"key:Paste", "Paste"},
        {"key:Pan Left", "Pan Left"},
        {"key:Mute", "Mute"},
        {"key:Double Click", "Double Click"},
        {"key:Zoom+", "Zoom+"},
    };
    // Each case checks both the exit code and the name in the message.
    for (const Case& c : cases) {
        const RunResult result = Sim({"assign", "B", c.target});
        EXPECT_EQ(result.code, kExitUsage) << c.target;
        EXPECT_NE(result.err.find("cannot send '" + std::string(c.key) + "'"), std::string::npos)
            << result.err;
    }
    // A media key points to the target that can send it.
    EXPECT_NE(Sim({"assign", "B", "key:Mute"}).err.find("media:Mute"), std::string::npos);
    // Checked after every refused case, including the extra Mute run above.
    EXPECT_EQ(ReadText(state), stateBefore);
    EXPECT_EQ(ReadText(working), workingBefore);

    // Modifiers and mouse buttons named as keys are sent.
    ASSERT_EQ(Sim({"assign", "B", "key:Right Alt"}).code, kExitOk);
    ASSERT_EQ(Sim({"assign", "C", "key:Middle Button"}).code, kExitOk);
    EXPECT_EQ(Record(Memory(), 0, 0x030), (model::DeviceKeyRecord{0x02, 0x01, 0x40}));
    EXPECT_EQ(Record(Memory(), 0, 0x02E), (model::DeviceKeyRecord{0x01, 0x01, 0x04}));
}

// Calls ParseTarget directly: the refusal comes back as an error value carrying kRefused and the
// language key of its message.
TEST(ParseTarget, AKeyTheKeyboardCannotSendIsRefusedAsBadInput) {
    constexpr int kSlotOfB = 0x30;
    const auto refused = ParseTarget("key:Sleep", kSlotOfB);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ErrorCode::kRefused);
    EXPECT_EQ(refused.error().languageKey, "KEY_CANNOT_SEND");
}

// A backup covers every profile: after the restore, Esc comes back in profile index 0 and Z, set
// with --profile 3, in index 2.
TEST_F(ProfileCommands, BackupAndRestoreRoundTrip) {
    ASSERT_EQ(Sim({"assign", "Esc", "disabled"}).code, kExitOk);
    ASSERT_EQ(Sim({"assign", "--profile", "3", "Z", "stop-macro"}).code, kExitOk);
    const fs::path backup = home / "backup.fwc";
    ASSERT_EQ(Sim({"backup", backup.string()}).code, kExitOk);
    // The backup is checked with the profile file validator before the restore relies on it.
    ASSERT_EQ(model::ValidateProfileFile(backup), model::kProfileValid);

    // Esc is reset between backup and restore, so the disabled record seen afterwards can only
    // have come from the backup.
    ASSERT_EQ(Sim({"assign", "Esc", "default"}).code, kExitOk);
    ASSERT_EQ(Record(Memory(), 0, 0x001), (model::DeviceKeyRecord{0x02, 0x02, 0x29}));
    const RunResult restored = Sim({"restore", backup.string()});
    ASSERT_EQ(restored.code, kExitOk) << restored.err;
    // A disabled key reads back as a default-constructed record.
    EXPECT_EQ(Record(Memory(), 0, 0x001), (model::DeviceKeyRecord{}));
    EXPECT_EQ(Record(Memory(), 2, 0x02C), (model::DeviceKeyRecord{0x05, 0x02, 0x00}));
}

// A plain backup holds what the working file holds, including entries the keyboard memory lacks;
// --from-keyboard builds the file from keyboard memory alone, so only the disabled Esc appears in
// both.
TEST_F(ProfileCommands, BackupSavesWhatTheWindowSavesAndFromKeyboardWhatTheKeyboardHolds) {
    ASSERT_EQ(Sim({"assign", "Esc", "disabled"}).code, kExitOk);
    // A program to start from Caps Lock: only the working configuration knows it.
    const fs::path working = home / "data" / "Veltrano Q804 RGB" / "$Profile0";
    // The Caps Lock entry, type 3 with a text, is written by editing the working file directly.
    model::WorkingStore store;
    ASSERT_TRUE(model::LoadStoreFile(working, store));
    // EntryNumber combines profile index 0 with Caps Lock's slot into the store's flat entry
    // number used by the Numbered accessors.
    const int caps = model::EntryNumber(0, model::KeySlotOfCode(0x03A));
    store.SetEntryNumbered(caps, {.type = 3}, u"/usr/bin/gimp");
    ASSERT_TRUE(model::SaveStoreFile(working, store));

    const fs::path full = home / "full.fwc";
    const fs::path raw = home / "raw.fwc";
    ASSERT_EQ(Sim({"backup", full.string()}).code, kExitOk);
    ASSERT_EQ(Sim({"backup", "--from-keyboard", raw.string()}).code, kExitOk);
    model::WorkingStore fromFull;
    model::WorkingStore fromRaw;
    ASSERT_TRUE(model::LoadStoreFile(full, fromFull));
    ASSERT_TRUE(model::LoadStoreFile(raw, fromRaw));
    EXPECT_EQ(fromFull.TextAt(caps), std::u16string(u"/usr/bin/gimp"));
    // In the raw backup Caps Lock's entry has type 0 and no text.
    EXPECT_EQ(fromRaw.EntryNumbered(caps).type, 0);
    EXPECT_FALSE(fromRaw.TextAt(caps));
    const int esc = model::EntryNumber(0, model::KeySlotOfCode(0x001));
    // Type 1 is what the disabled Esc is stored as, in both files.
    EXPECT_EQ(fromFull.EntryNumbered(esc).type, 1);
    EXPECT_EQ(fromRaw.EntryNumbered(esc).type, 1);
}

// Without a usable language file beside the program the errors still read: the English texts
// built into the program stand in, and the file that could not be used is named once.
TEST_F(ProfileCommands, ErrorsStayReadableWithoutAUsableLanguageFile) {
    // 64 KiB of 'x' is not a valid profile file, so restore fails with a file error whose wording
    // comes from the language texts.
    const fs::path big = home.Write("big.fwc", std::string(64u << 10, 'x'));
    // The language file is looked for beside the program path passed to RunQ804ctl, so the bin
    // folder under home serves as the program's folder.
    const fs::path programDir = home / "bin";
    fs::create_directories(programDir);
    const fs::path language = programDir / "Lang0409.ini";
    // Three unusable language files: none at all, a sparse file of 1 GiB, and 50 MiB of the same
    // repeated byte.
    for (const std::string how : {"missing", "sparse 1 GB", "50 MB of junk"}) {
        // Removed at the start of each round so each case builds its own file.
        fs::remove(language);
        if (how != "missing") {
            std::ofstream out(language, std::ios::binary);
            if (how == "sparse 1 GB") {
                // Seeking to (1 << 30) - 1 = 1073741823 and writing one byte gives a file of 1 GiB
                // with almost no data written.
                out.seekp((1LL << 30) - 1);
                out.put('\n');
            } else {
                out << std::string(50u << 20, '\x9C');
            }
        }
        std::ostringstream out;
        std::ostringstream err;
        const std::vector<std::string> args = {"--simulate=" + state.string(), "restore",
                                               big.string()};
        // RunQ804ctl is called directly, not through RunCli, so the program path, and with it the
        // language file's folder, can be chosen; the lambda serves environment lookups from the
        // fixture's map and returns nullptr for names it lacks.
        const int code = RunQ804ctl(args, out, err, programDir / "q804ctl",
                                    [this](const char* name) -> const char* {
                                        auto it = env.find(name);
                                        return it == env.end() ? nullptr : it->second.c_str();
                                    });
        const std::string text = err.str();
        EXPECT_EQ(code, kExitFileError) << how;
        // No line of the error output may contain "#Error".
        EXPECT_EQ(text.find("#Error"), std::string::npos) << how << ": " << text;
        EXPECT_NE(text.find("The file " + big.string() + " is not a valid profile file"),
                  std::string::npos)
            << how << ": " << text;
        EXPECT_NE(text.find("could not be restored"), std::string::npos) << how << ": " << text;
        // The language file must be named exactly once: a second search starting at named + 1 must
        // find nothing.
        const std::size_t named = text.find(language.string());
        EXPECT_NE(named, std::string::npos) << how << ": " << text;
        EXPECT_EQ(text.find(language.string(), named + 1), std::string::npos)
            << how << ": " << text;
    }
}

// Each unusable file is refused by both restore and show with a message naming the file and the
// reason, and neither the keyboard state nor the working file changes.
TEST_F(ProfileCommands, ADamagedFileIsRefusedBeforeTheKeyboardIsTouched) {
    ASSERT_EQ(Sim({"assign", "Esc", "disabled"}).code, kExitOk);
    const std::string stateBefore = ReadText(state);
    const fs::path working = home / "data" / "Veltrano Q804 RGB" / "$Profile0";
    const std::string workingBefore = ReadText(working);

    // The damaged copy is the working file with byte 31, the header checksum, raised by one, so
    // the checksum check is what fails.
    std::string bytes = ReadText(working);
    bytes[31] = static_cast<char>(bytes[31] + 1);  // checksum
    const fs::path bad = home.Write("bad.fwc", bytes);
    // The first 100 bytes of the file, fewer than a profile file needs.
    const fs::path tooShort = home.Write("short.fwc", bytes.substr(0, 100));
    // A FIFO and a folder carry .fwc names, so refusal has to come from the file's type, not its
    // name; opening a FIFO for reading blocks until a writer appears.
    ASSERT_EQ(::mkfifo((home / "fifo.fwc").c_str(), 0600), 0);
    std::filesystem::create_directory(home / "folder.fwc");

    // The checksum case is first checked on its own for the format message naming the file, then
    // again in the loop for its reason.
    const RunResult badHeader = Sim({"restore", bad.string()});
    EXPECT_EQ(badHeader.code, kExitFileError);
    EXPECT_NE(badHeader.err.find(bad.string()), std::string::npos)
        << badHeader.err;  // the format message
    const std::string notRestored = "could not be restored";
    EXPECT_NE(badHeader.err.find(notRestored), std::string::npos) << badHeader.err;
    struct Case {
        fs::path path;
        std::string reason;
    };
    const Case cases[] = {
        {bad, "its header's checksum is wrong"},
        {tooShort, "it has 100 bytes, too few for a profile file"},
        {home / "fifo.fwc", "it is not a regular file"},
        {home / "folder.fwc", "it is a folder, not a file"},
        {home / "missing.fwc", "it does not exist"},
    };
    // Restore and show must give the same reason text; only restore adds "could not be restored".
    for (const Case& c : cases) {
        // Both name the file and say why it cannot be used.
        const std::string why =
            "cannot use '" + c.path.string() + "' as a profile file: " + c.reason;
        const RunResult restore = Sim({"restore", c.path.string()});
        EXPECT_EQ(restore.code, kExitFileError) << c.path;
        EXPECT_NE(restore.err.find(why), std::string::npos) << restore.err;
        EXPECT_NE(restore.err.find(notRestored), std::string::npos) << restore.err;
        // show restores nothing: it says what is wrong with the file and no more.
        const RunResult show = Run({"show", c.path.string()});
        EXPECT_EQ(show.code, kExitFileError) << c.path;
        EXPECT_NE(show.err.find(why), std::string::npos) << show.err;
        EXPECT_EQ(show.err.find(notRestored), std::string::npos) << show.err;
    }
    EXPECT_EQ(ReadText(state), stateBefore);
    EXPECT_EQ(ReadText(working), workingBefore);
}

// Keys name their macros by id: a file whose macros share an id, or carry one outside 1-100,
// is damaged and refused as such before anything is changed.
TEST_F(ProfileCommands, MacroIdsKeysCannotTellApartAreRefusedAsDamage) {
    // The disabled Esc gives the working file a known content on which every damaged file below is
    // built.
    ASSERT_EQ(Sim({"assign", "Esc", "disabled"}).code, kExitOk);
    const fs::path working = home / "data" / "Veltrano Q804 RGB" / "$Profile0";
    const std::string stateBefore = ReadText(state);
    const std::string workingBefore = ReadText(working);

    // Builds a profile file from the working file plus one macro per id, each with a name, one
    // loop and two actions, and key 0x01E playing macro 1; saving must succeed, so refusing the
    // ids is left to the validator and the commands.
    auto fileWithIds = [&](const std::string& name, std::vector<std::uint16_t> ids) {
        model::WorkingStore store;
        EXPECT_TRUE(model::LoadStoreFile(working, store));
        for (std::uint16_t id : ids) {
            model::MacroRecord macro;
            macro.setId(id);
            // The name uses the id's last digit, so id 101 gives "m1" and id 300 gives "m0".
            macro.setName(u"m" + std::u16string(1, static_cast<char16_t>(u'0' + id % 10)));
            macro.setLoopCount(1);
            macro.setActions(std::vector<model::MacroAction>{{10, 0x1E, 0}, {0, 0x1E, 1}});
            store.macros().push_back(macro);
        }
        // A key plays macro 1, as a key of such a file would.
        store.SetEntry(0, model::KeySlotOfCode(0x01E),
                       model::AssignmentEntry{.type = 4, .extra = 1, .value = 1});
        const fs::path file = home / name;
        EXPECT_TRUE(model::SaveStoreFile(file, store));
        return file;
    };
    // The rejected sets: an id used twice, id 0, ids above 100 (101 and 300), and a repeat that is
    // not adjacent (2, 1, 2).
    const std::vector<fs::path> damaged = {
        fileWithIds("twice.fwc", {1, 1}),    fileWithIds("zero.fwc", {0}),
        fileWithIds("101.fwc", {1, 101}),    fileWithIds("300.fwc", {300}),
        fileWithIds("later.fwc", {2, 1, 2}),
    };
    for (const fs::path& file : damaged) {
        // The validator must call each of these files invalid, as restore and show do below.
        EXPECT_EQ(model::ValidateProfileFile(file), model::kProfileInvalid) << file;
        const RunResult restore = Sim({"restore", file.string()});
        EXPECT_EQ(restore.code, kExitFileError) << file << restore.out;
        EXPECT_NE(restore.err.find("The file " + file.string() + " is not a valid profile file"),
                  std::string::npos)
            << restore.err;
        EXPECT_NE(restore.err.find("could not be restored"), std::string::npos) << restore.err;
        // The message goes on to say which macro of the file has which id.
        EXPECT_NE(restore.err.find(" of the file has the id "), std::string::npos) << restore.err;
        const RunResult show = Run({"show", file.string()});
        EXPECT_EQ(show.code, kExitFileError) << file;
    }
    EXPECT_EQ(ReadText(state), stateBefore);
    EXPECT_EQ(ReadText(working), workingBefore);

    // The same macros numbered apart restore, the key playing the macro of id 1.
    const fs::path apart = fileWithIds("apart.fwc", {2, 1});
    const RunResult restored = Sim({"restore", apart.string()});
    ASSERT_EQ(restored.code, kExitOk) << restored.err;
    EXPECT_EQ(Record(Memory(), 0, 0x01E), (model::DeviceKeyRecord{0x05, 0x01, 0x01}));
}

// profile prints and sets the current profile counting from 1, while the keyboard memory counts
// from 0, so setting 3 reads back as 2.
TEST_F(ProfileCommands, ProfileIsPrintedAndSet) {
    EXPECT_EQ(Sim({"profile"}).out, "1\n");
    EXPECT_EQ(Sim({"profile", "3"}).out, "3\n");
    EXPECT_EQ(Memory().CurrentProfile(), 2);
    // Apply now writes the third profile.
    ASSERT_EQ(Sim({"assign", "B", "disabled"}).code, kExitOk);
    EXPECT_EQ(Record(Memory(), 2, 0x030), (model::DeviceKeyRecord{}));
    EXPECT_EQ(Record(Memory(), 0, 0x030), (model::DeviceKeyRecord{0x02, 0x02, 0x05}));
}

// What 'keys' prints in its text column names a key as well as the English name does.
TEST_F(ProfileCommands, KeysAreTakenByTheTextKeysShows) {
    struct Case {
        std::string text;
        std::string english;
    };
    const Case cases[] = {
        {"Left Ctrl", "Ctrl"},
        {"up arrow", "Up"},
        {"VOLUME DOWN", "V-"},
        {"Calculator", "Calc"},
    };
    for (const Case& c : cases) {
        const RunResult byText = Sim({"assign", c.text, "disabled"});
        ASSERT_EQ(byText.code, kExitOk) << c.text << ": " << byText.err;
        EXPECT_EQ(byText.out, Sim({"assign", c.english, "disabled"}).out) << c.text;
    }
    // The target side also takes the text column, and the printed line uses the English name
    // "Ctrl".
    const RunResult target = Sim({"assign", "A", "key:left ctrl"});
    ASSERT_EQ(target.code, kExitOk) << target.err;
    EXPECT_EQ(target.out, "A in profile 1 -> key:Ctrl\n");
    // The colours command also takes a key by its text.
    EXPECT_EQ(Sim({"colours", "paint", "Up Arrow", "00FF00"}).code, kExitOk);
    // A key without a text of its own is listed with a stand-in, which names no key.
    EXPECT_EQ(Sim({"assign", "Unknown key (0x0064)", "disabled"}).code, kExitUsage);
}

// apply without --all writes only the current profile, with --all all three, and says which it
// wrote.
TEST_F(ProfileCommands, ApplySaysWhichProfilesItWrote) {
    ASSERT_EQ(Sim({"profile", "2"}).code, kExitOk);
    const RunResult current = Sim({"apply"});
    ASSERT_EQ(current.code, kExitOk) << current.err;
    EXPECT_EQ(current.out, "Profile 2 and the macros written to the keyboard\n");
    const RunResult all = Sim({"apply", "--all"});
    ASSERT_EQ(all.code, kExitOk) << all.err;
    EXPECT_EQ(all.out, "Profiles 1, 2, 3 and the macros written to the keyboard\n");
}

// Surplus arguments are named in the error, and an empty file name is a usage error.
TEST_F(ProfileCommands, ExtraAndEmptyArgumentsAreNamed) {
    const RunResult show = Run({"show", "good.fwc", "extra"});
    EXPECT_EQ(show.code, kExitUsage);
    EXPECT_NE(show.err.find("unexpected argument 'extra'"), std::string::npos) << show.err;
    const RunResult profile = Sim({"profile", "1", "2"});
    EXPECT_NE(profile.err.find("unexpected argument '2'"), std::string::npos) << profile.err;
    // An empty file name is refused before any keyboard is looked for.
    const RunResult empty = Run({"backup", ""}, [](CliContext& context) {
        auto keyboard = device::sim::SimulatedKeyboard::Create().value();
        keyboard->Unplug();
        context.UseService(std::move(keyboard));
    });
    EXPECT_EQ(empty.code, kExitUsage) << empty.err;
}

// show on a folder and on a file without read permission both fail with a file error giving the
// reason.
TEST_F(ProfileCommands, UnreadableProfileFilesSayWhy) {
    fs::create_directory(home / "folder.fwc");
    const RunResult folder = Run({"show", (home / "folder.fwc").string()});
    EXPECT_EQ(folder.code, kExitFileError);
    EXPECT_NE(folder.err.find("is a folder"), std::string::npos) << folder.err;
    // Root is not stopped by file permissions, so the permission half is skipped after the folder
    // check has run.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file: no permission to be refused";
    }
    const fs::path locked = home / "locked.fwc";
    // The backup produces a valid profile file, so only its permissions make it unreadable.
    ASSERT_EQ(Sim({"backup", locked.string()}).code, kExitOk);
    fs::permissions(locked, fs::perms::none);
    const RunResult show = Run({"show", locked.string()});
    EXPECT_EQ(show.code, kExitFileError);
    // "Permission denied" is the system's message for a refused open.
    EXPECT_NE(show.err.find("Permission denied"), std::string::npos) << show.err;
}

// Backup refuses targets that are not regular files, with or without --from-keyboard, leaving them
// as they were; links to a regular file or to a path not yet made are written through.
TEST_F(ProfileCommands, BackupWritesOnlyRegularFilesAndFollowsLinks) {
    ASSERT_EQ(::mkfifo((home / "fifo").c_str(), 0600), 0);
    fs::create_directory(home / "folder");
    std::vector<fs::path> refused = {home / "fifo", home / "folder"};
    if (::geteuid() == 0) {  // only root makes device nodes
        // Creating a character device node needs root, so this case is added only then.
        ASSERT_EQ(::mknod((home / "null").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
        refused.push_back(home / "null");
    }
    // A link to the FIFO must be refused as well, so the type is judged on what the link leads to.
    fs::create_symlink(home / "fifo", home / "link-to-fifo");
    refused.push_back(home / "link-to-fifo");
    for (const fs::path& target : refused) {
        for (const char* from : {"", "--from-keyboard"}) {
            std::vector<std::string> args = {"backup", target.string()};
            // An empty from string means a plain backup; otherwise the flag goes before the path.
            if (*from) {
                args.insert(args.begin() + 1, from);
            }
            const RunResult result = Sim(args);
            EXPECT_EQ(result.code, kExitFileError) << target << " " << from;
            EXPECT_NE(result.err.find(target.string()), std::string::npos) << result.err;
            // symlink_status looks at the path itself, so this also checks a link was not replaced
            // by a regular file.
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(target))) << target;
        }
    }
    // A link to a file (or to a file yet to be made) is written through and stays a link.
    ASSERT_EQ(Sim({"backup", (home / "real.fwc").string()}).code, kExitOk);
    fs::create_symlink(home / "real.fwc", home / "link.fwc");
    // A link to new.fwc, which does not exist yet: the backup must create it through the link.
    fs::create_symlink(home / "new.fwc", home / "link-new.fwc");
    for (const char* link : {"link.fwc", "link-new.fwc"}) {
        ASSERT_EQ(Sim({"backup", (home / link).string()}).code, kExitOk) << link;
        EXPECT_TRUE(fs::is_symlink(home / link)) << link;
    }
    // The file made through the dangling link is a valid profile file.
    EXPECT_EQ(model::ValidateProfileFile(home / "new.fwc"), model::kProfileValid);
}

// Another user plants "kb.fwc" in a shared sticky folder leading into the user's private
// folder: the backup is refused (file error naming the link), and the private folder keeps
// its file unchanged and gets no new one.
TEST_F(ProfileCommands, BackupRefusesAnotherUsersLinkInASharedFolder) {
    const fs::path shared = q804::testing::MakeSharedFolder(home.path());
    fs::create_directory(home / "private");
    const fs::path secret = home.Write("private/secret", "mine");
    // One link leads to an existing private file and one to a private path not yet made; both
    // backups must be refused.
    for (const auto& [target, link] : {std::pair{secret, shared / "kb.fwc"},
                                       std::pair{home / "private" / "new", shared / "new.fwc"}}) {
        // Skips the test where a link cannot be made as another user, giving the reason returned.
        if (auto why = q804::testing::MakeLinkAsOtherUser(target, link)) {
            GTEST_SKIP() << *why;
        }
        const RunResult result = Sim({"backup", link.string()});
        EXPECT_EQ(result.code, kExitFileError) << link;
        EXPECT_NE(result.err.find(link.string()), std::string::npos) << result.err;
    }
    // Checked after both links have been tried.
    EXPECT_TRUE(ReadText(secret) == "mine") << "the private file was replaced";
    EXPECT_FALSE(fs::exists(home / "private" / "new"));
}

// A state file whose folder disappears once the keyboard has loaded it cannot be saved back;
// profile and assign must exit with the keyboard-error code, print nothing on standard output and
// name the state file.
TEST_F(ProfileCommands, AKeyboardThatCannotKeepItsMemoryFailsTheCommand) {
    fs::create_directory(home / "gone");
    const fs::path lost = home / "gone" / "kb.state";
    fs::copy_file(state, lost);
    const auto onALostDisk = [&](CliContext& context) {
        context.UseService(device::sim::SimulatedKeyboard::OpenStateFile(lost).value());
        // Removing the folder after the service is put in makes the later save fail, not the
        // opening.
        fs::remove_all(home / "gone");  // its folder goes once the memory is loaded
    };
    const RunResult profile = Run({"profile", "3"}, onALostDisk);
    EXPECT_EQ(profile.code, kExitKeyboardError);
    EXPECT_EQ(profile.out, "");
    EXPECT_NE(profile.err.find(lost.string()), std::string::npos) << profile.err;

    // Made again for the second command, since the first run removed the folder.
    fs::create_directory(home / "gone");
    fs::copy_file(state, lost);
    const RunResult assign = Run({"assign", "A", "disabled"}, onALostDisk);
    EXPECT_EQ(assign.code, kExitKeyboardError);
    EXPECT_EQ(assign.out, "");
    EXPECT_NE(assign.err.find(lost.string()), std::string::npos) << assign.err;
}

// Each of these commands must exit with kExitNoKeyboard when the only keyboard is unplugged,
// backup included.
TEST_F(ProfileCommands, NoKeyboardExitsWithThree) {
    auto unplugged = [](CliContext& context) {
        auto keyboard = device::sim::SimulatedKeyboard::Create().value();
        keyboard->Unplug();
        context.UseService(std::move(keyboard));
    };
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"profile"},
                                               {"apply"},
                                               {"assign", "A", "disabled"},
                                               {"backup", (home / "x.fwc").string()}}) {
        EXPECT_EQ(Run(args, unplugged).code, kExitNoKeyboard) << args[0];
    }
}

// A restore whose keyboard goes away part way through must fail and say so.
TEST_F(ProfileCommands, KeyboardLeavingDuringARestoreIsAnError) {
    const fs::path backup = home / "backup.fwc";
    ASSERT_EQ(Sim({"backup", backup.string()}).code, kExitOk);
    const RunResult result = Run({"restore", backup.string()}, [](CliContext& context) {
        auto keyboard = device::sim::SimulatedKeyboard::Create().value();
        keyboard->UnplugAfter(20);  // the arrival reads (8 reports) and part of the upload
        context.UseService(std::move(keyboard));
        // Short timeouts and pauses keep the failing run quick.
        context.UseTiming({.replyTimeout = std::chrono::milliseconds(50),
                           .retryPause = std::chrono::milliseconds(1),
                           .endAccessPause = std::chrono::milliseconds(0),
                           .takeOverPause = std::chrono::milliseconds(5)});
    });
    // Any code other than kExitOk passes; the error text must contain "failed".
    EXPECT_NE(result.code, kExitOk);
    EXPECT_NE(result.err.find("failed"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace q804::cli
