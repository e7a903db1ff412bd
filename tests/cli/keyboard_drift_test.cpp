// q804ctl and the keyboards it meets: the working file follows the keyboard a command opens
// (two simulated keyboards, one changed by another program), and an upload killed at any
// point leaves keyboard and working file equal after the next command.

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cli/q804ctl.h"
#include "device/sim/keyboard_memory.h"
#include "model/key_table_codec.h"
#include "model/macro_area.h"
#include "model/profile_file.h"
#include "tests/cli/cli_run.h"
#include "tests/cli/kill_loop.h"
#include "tests/support/temp_dir.h"

namespace q804::cli {
namespace {

namespace fs = std::filesystem;
using q804::testing::TempDir;
using testing::RunCli;
using testing::RunResult;

constexpr model::KeyCode kF1 = 0x03B;
constexpr model::KeyCode kF2 = 0x03C;
constexpr model::KeyCode kF3 = 0x03D;

class KeyboardDrift : public ::testing::Test {
  protected:
    RunResult On(const fs::path& state, std::vector<std::string> args) {
        args.insert(args.begin(), "--simulate=" + state.string());
        return RunCli(args, env);
    }
    static device::sim::KeyboardMemory Memory(const fs::path& state) {
        auto memory = device::sim::LoadStateFile(state);
        EXPECT_TRUE(memory) << memory.error().message;
        return memory ? memory.value() : device::sim::KeyboardMemory{};
    }
    // Whether a key of profile 1 does on the keyboard something else than its factory function.
    static bool Changed(const fs::path& state, model::KeyCode key) {
        const device::sim::KeyboardMemory memory = Memory(state);
        model::KeyTable factory{};
        std::copy(memory.factoryKeyTable.begin(), memory.factoryKeyTable.end(), factory.begin());
        for (int k = 0; k < model::kMatrixPositions; ++k) {
            if (model::PositionKey(factory, k) == key) {
                const std::size_t at = model::KeyRecordOffset(k);
                return !std::equal(memory.KeyTable(0).begin() + at,
                                   memory.KeyTable(0).begin() + at + 3, factory.begin() + at);
            }
        }
        ADD_FAILURE() << "no position for key " << key;
        return false;
    }

    TempDir home;
    fs::path working = home / "data" / "Veltrano Q804 RGB" / "$Profile0";
    std::map<std::string, std::string> env = q804::testing::UserEnvironment(home.path());
};

TEST_F(KeyboardDrift, EachCommandWorksOnTheKeyboardItOpens) {
    const fs::path a = home / "a.state";
    const fs::path b = home / "b.state";
    ASSERT_EQ(RunCli({"sim", "new", a.string()}, env).code, kExitOk);
    ASSERT_EQ(RunCli({"sim", "new", b.string()}, env).code, kExitOk);

    ASSERT_EQ(On(a, {"assign", "F1", "key:A"}).code, kExitOk);
    // A factory-fresh keyboard gets only its own change, and its backup holds only its keys.
    ASSERT_EQ(On(b, {"assign", "F2", "key:B"}).code, kExitOk);
    EXPECT_FALSE(Changed(b, kF1));
    EXPECT_TRUE(Changed(b, kF2));
    const fs::path backup = home / "b.fwc";
    ASSERT_EQ(On(b, {"backup", backup.string()}).code, kExitOk);
    model::WorkingStore saved;
    ASSERT_TRUE(model::LoadStoreFile(backup, saved));
    EXPECT_EQ(saved.EntryAt(0, model::KeySlotOfCode(kF1)), model::AssignmentEntry{});

    // Back on the first keyboard, its own change is still there; the other's never reaches it.
    ASSERT_EQ(On(a, {"assign", "F3", "key:C"}).code, kExitOk);
    EXPECT_TRUE(Changed(a, kF1));
    EXPECT_FALSE(Changed(a, kF2));
    EXPECT_TRUE(Changed(a, kF3));

    // Another program resets the keyboard's keys: the next command does not put F1 back.
    const device::sim::KeyboardMemory changed = Memory(a);
    device::sim::KeyboardMemory reset = changed;
    for (int profile = 0; profile < 3; ++profile) {
        std::copy(reset.factoryKeyTable.begin(), reset.factoryKeyTable.end(),
                  reset.KeyTable(profile).begin());
    }
    ASSERT_TRUE(device::sim::SaveStateFile(a, reset));
    ASSERT_EQ(On(a, {"assign", "F2", "key:B"}).code, kExitOk);
    EXPECT_FALSE(Changed(a, kF1));
    EXPECT_TRUE(Changed(a, kF2));
}

// What the keyboard holds is what the working file holds: the same three key tables, and the
// same macros action for action.
void ExpectKeyboardHoldsTheWorkingFile(const fs::path& state, const fs::path& working,
                                       const std::string& trace) {
    SCOPED_TRACE(trace);
    auto memory = device::sim::LoadStateFile(state);
    ASSERT_TRUE(memory);
    model::AssignmentStore store;
    {
        auto lock = store.working.Lock();
        ASSERT_TRUE(model::LoadStoreFile(working, store.working));
        auto snapshotLock = store.snapshot.Lock();
        ASSERT_TRUE(store.TakeUploadSnapshot());
    }
    model::KeyTable factory{};
    std::copy(memory.value().factoryKeyTable.begin(), memory.value().factoryKeyTable.end(),
              factory.begin());
    for (int profile = 0; profile < 3; ++profile) {
        const model::KeyTable expected = model::EncodeKeyTable(store.snapshot, profile, factory);
        EXPECT_TRUE(
            std::equal(expected.begin(), expected.end(), memory.value().KeyTable(profile).begin()))
            << "key table of profile " << profile + 1;
    }
    auto decoded = model::DecodeMacroArea(memory.value().macroArea, u"M");
    ASSERT_TRUE(decoded);
    const std::vector<model::MacroRecord>& macros = store.snapshot.macros();
    ASSERT_EQ(decoded.value().size(), macros.size());
    for (std::size_t m = 0; m < macros.size(); ++m) {
        ASSERT_EQ(decoded.value()[m].usableActionCount(), macros[m].usableActionCount());
        for (std::size_t i = 0; i < macros[m].usableActionCount(); ++i) {
            EXPECT_EQ(decoded.value()[m].action(i), macros[m].action(i)) << "macro " << m;
        }
    }
}

TEST_F(KeyboardDrift, AnUploadKilledAnywhereIsFinishedByTheNextCommand) {
    const fs::path state = home / "keyboard.state";
    ASSERT_EQ(RunCli({"sim", "new", state.string()}, env).code, kExitOk);
    const fs::path copy = home.Write("copy.txt",
                                     "name = \"Copy\"\nCtrl down 20\nc down 30\n"
                                     "c up 40\nCtrl up 10\n");
    // Two setups to restore in turn: macros that keys of profile 2 play, and none.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(On(state, {"macro", "import", copy.string()}).code, kExitOk);
    }
    ASSERT_EQ(On(state, {"assign", "--profile", "2", "D", "macro:3"}).code, kExitOk);
    ASSERT_EQ(On(state, {"assign", "--profile", "2", "E", "macro:2"}).code, kExitOk);
    const fs::path withMacros = home / "with-macros.fwc";
    ASSERT_EQ(On(state, {"backup", withMacros.string()}).code, kExitOk);
    const fs::path plain = home / "plain.fwc";
    ASSERT_EQ(RunCli({"sim", "new", (home / "fresh.state").string()}, env).code, kExitOk);

    const std::vector<std::vector<std::string>> commands = {
        {"macro", "import", copy.string()}, {"macro", "delete", "1", "--force"},
        {"restore", withMacros.string()},   {"macro", "delete", "2", "--force"},
        {"restore", plain.string()},
    };
    // Each command runs in a child on a keyboard that answers slowly, so that most kill
    // points fall inside its upload; the child is killed at a random point of its run.
    const testing::SlowCli slow(env, state);
    // plain.fwc: the setup of a factory-fresh keyboard, backed up through a command of its own.
    ASSERT_EQ(On(home / "fresh.state", {"backup", "--from-keyboard", plain.string()}).code,
              kExitOk);
    ASSERT_EQ(On(state, {"macro", "list"}).code, kExitOk);  // the working file of this keyboard

    const auto length = slow.TimeWholeRun(commands[0]);
    ASSERT_TRUE(length);
    std::mt19937 random(20261214);
    std::uniform_int_distribution<long> killAt(0, length->count());
    constexpr int kKills = 50;
    int interrupted = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const std::vector<std::string>& command = commands[kill % commands.size()];
        slow.RunAndKill(command, std::chrono::microseconds(killAt(random)));
        const std::string trace =
            "kill " + std::to_string(kill) + " of " + command[0] + " " + command[1];
        // A kill between the working file's change and the keyboard's leaves the mark.
        interrupted += fs::exists(working.parent_path() / "$Profile0.pending") ? 1 : 0;
        const RunResult next = On(state, {"macro", "list"});
        ASSERT_EQ(next.code, kExitOk) << trace << ": " << next.err;
        ExpectKeyboardHoldsTheWorkingFile(state, working, trace);
        if (HasFatalFailure() || HasFailure()) {
            return;
        }
    }
    // The loop proves something only when kills fell inside uploads.
    EXPECT_GE(interrupted, 3);
    std::cout << interrupted << " of " << kKills << " kills fell inside an upload\n";
}

}  // namespace
}  // namespace q804::cli
