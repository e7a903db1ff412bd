/*
 * Tests the application context: it builds per-user folders, opens a simulated keyboard from a
 * state file, and turns unusable folders into warnings instead of failures. FakeEnvironment
 * answers every environment lookup from a map rooted in a temporary folder. SimulatedOptions
 * passes that lookup to ContextOptions together with a state file made by NewStateFile, so each
 * test stays inside its own folder. The cases cover creating and reusing the default state file,
 * refusing damaged state files, the built-in English texts, and waiting for a keyboard lock held
 * by another program until it is released.
 */
#include "shell/app_context.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "common/file_io.h"
#include "common/ini_file.h"
#include "device/sim/keyboard_memory.h"
#include "device/sim/simulated_keyboard.h"
#include "session/keyboard_owner.h"
#include "session/state_file.h"
#include "tests/support/keyboard_rig.h"
#include "tests/support/temp_dir.h"

namespace q804 {
namespace {

// An environment whose every folder lies in a temporary folder.
class FakeEnvironment {
  public:
    // Every folder variable points under root, so nothing the context creates leaves the test's
    // folder. XDG_RUNTIME_DIR is left unset, so a test that needs a lock folder must Set it
    // itself.
    explicit FakeEnvironment(const std::filesystem::path& root) {
        values_["HOME"] = (root / "home").string();
        values_["XDG_DATA_HOME"] = (root / "data").string();
        values_["XDG_CONFIG_HOME"] = (root / "config").string();
        values_["LANG"] = "en_US.UTF-8";
    }
    void Set(const std::string& name, const std::string& value) { values_[name] = value; }
    // The lambda captures this, so the FakeEnvironment must outlive every ContextOptions built
    // from it. A name that is not in the map gives nullptr, as getenv does for unset variables. A
    // returned pointer may stop being valid once that name is Set again.
    std::function<const char*(const char*)> Getenv() {
        return [this](const char* name) -> const char* {
            auto it = values_.find(name);
            return it == values_.end() ? nullptr : it->second.c_str();
        };
    }

  private:
    std::map<std::string, std::string> values_;
};

// A factory-fresh keyboard's state file.
std::filesystem::path NewStateFile(const std::filesystem::path& path) {
    // If making or saving the factory memory fails, the failure is recorded but the path is still
    // returned, so the test goes on and fails at its later checks.
    auto memory = device::sim::MakeFactoryMemory({});
    EXPECT_TRUE(memory && device::sim::SaveStateFile(path, memory.value()));
    return path;
}

// Simulation is on and the state file is fixed, so no real keyboard is looked for. Tests may still
// replace the executable path or the owner wait afterwards.
ContextOptions SimulatedOptions(FakeEnvironment& env, const std::filesystem::path& state) {
    ContextOptions options;
    options.executable = std::filesystem::path(Q804_RUNTIME_DIR) / "q804-config";
    options.simulate = true;
    options.stateFile = state;
    options.getenv = env.Getenv();
    options.timing = testing::FastTiming();
    return options;
}

TEST(SimulatorStateFile, DefaultStateFileIsMadeOnceInThePerUserFolder) {
    testing::TempDir dir;
    const PerUserPaths paths = ResolvePerUserPaths({dir / "data", dir / "config"});
    // No state file is named and the template path does not exist, so the file must come from
    // DefaultStateFile in the per-user data folder.
    auto keyboard = OpenSimulatedKeyboard(std::nullopt, paths, dir / "no-template");
    ASSERT_TRUE(keyboard) << keyboard.error().message;
    ASSERT_TRUE(std::filesystem::is_regular_file(DefaultStateFile(paths)));
    EXPECT_TRUE(std::filesystem::exists(paths.UserModeFile(0)));  // seeded on the way
    // A second opening finds what the first one left.
    keyboard.value()->ModifyMemory([](device::sim::KeyboardMemory& m) { m.keyTables[0] = 0x42; });
    ASSERT_TRUE(keyboard.value()->Save());
    auto again = OpenSimulatedKeyboard(std::nullopt, paths, dir / "no-template");
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value()->Memory().keyTables[0], 0x42);
}

TEST(SimulatorStateFile, DamagedStateFileIsRefusedAndKept) {
    testing::TempDir dir;
    const PerUserPaths paths = ResolvePerUserPaths({dir / "data", dir / "config"});
    const auto state = dir.Write("broken.state", "not a keyboard");
    // Opening must fail, and the damaged file keeps its exact text rather than being overwritten
    // with a factory state.
    auto keyboard = OpenSimulatedKeyboard(state, paths, {});
    EXPECT_FALSE(keyboard);
    EXPECT_EQ(testing::ReadText(state), "not a keyboard");
}

TEST(ApplicationContext, OpensTheSimulatedKeyboardWithTheModelOnIt) {
    testing::TempDir dir;
    FakeEnvironment env(dir.path());
    ApplicationContext context(SimulatedOptions(env, NewStateFile(dir / "kb.state")));
    // With usable folders the context reports no warnings at all.
    EXPECT_TRUE(context.warnings().empty());
    EXPECT_TRUE(std::filesystem::is_directory(context.perUser.folder));
    ASSERT_TRUE(context.OpenKeyboard());
    session::KeyboardSession& keyboard = context.session();
    ASSERT_TRUE(keyboard.Simulating());
    keyboard.StartEvents({});
    EXPECT_EQ(keyboard.KeyboardCount(), 1);
    // The session works in the context's folders.
    EXPECT_EQ(keyboard.WorkingFile().parent_path(), context.perUser.folder);
    // Reloading writes the working file into perUser.folder, which is why the file exists only
    // after this call.
    EXPECT_EQ(keyboard.ReloadFromKeyboard().kind, session::ReloadOutcome::Kind::kLoaded);
    EXPECT_TRUE(std::filesystem::is_regular_file(keyboard.WorkingFile()));
    EXPECT_EQ(context.Text("MAIN_CAPTION"), "Veltrano Q804 RGB");
}

TEST(ApplicationContext, UnusableFoldersAreWarningsNotFailures) {
    testing::TempDir dir;
    FakeEnvironment env(dir.path());
    // Files where the data and settings folders should be.
    env.Set("XDG_DATA_HOME", dir.Write("data-file", "x").string());
    env.Set("XDG_CONFIG_HOME", dir.Write("config-file", "x").string());
    const std::filesystem::path state = NewStateFile(dir / "kb.state");
    {
        // Nor is there a folder of the user's for the keyboard's lock (it never goes to /tmp):
        // the keyboard is not opened, and the file error says why.
        ApplicationContext context(SimulatedOptions(env, state));
        // The first context sees no XDG_RUNTIME_DIR. OpenKeyboard fails with kFile, and its
        // message names the missing variable.
        const Status opened = context.OpenKeyboard();
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().code, ErrorCode::kFile);
        EXPECT_NE(opened.error().message.find("XDG_RUNTIME_DIR is not set"), std::string::npos)
            << opened.error().message;
    }
    std::filesystem::create_directory(dir / "runtime");
    // The runtime folder is made owner-only (0700) before being set, so the lock can be placed
    // there.
    std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
    env.Set("XDG_RUNTIME_DIR", (dir / "runtime").string());
    ApplicationContext context(SimulatedOptions(env, state));
    // Two warnings are expected: one for the data folder and one for the settings folder.
    EXPECT_EQ(context.warnings().size(), 2u);
    ASSERT_TRUE(context.OpenKeyboard());
    context.session().StartEvents({});
    // Nothing can be kept on disk, but the keyboard still answers and nothing crashes.
    const session::ReloadOutcome outcome = context.session().ReloadFromKeyboard();
    // The reload reports a problem because nothing can be written. The working store still holds
    // the image, and the file standing in the data folder's place keeps its text.
    EXPECT_TRUE(outcome.problem);
    EXPECT_TRUE(context.session().store().working.hasImage());
    EXPECT_EQ(testing::ReadText(dir / "data-file"), "x");
}

// The start-up's messages (a skin that cannot be loaded among them) stay readable without a
// language file: the built-in English texts stand in, and the log names the file once.
TEST(ApplicationContext, StartsWithTheBuiltInEnglishWithoutALanguageFile) {
    testing::TempDir dir;
    FakeEnvironment env(dir.path());
    // The context writes its log to the file named by Q804_SHELL_LOG, and the log is read back
    // below.
    env.Set("Q804_SHELL_LOG", (dir / "shell.log").string());
    ContextOptions options = SimulatedOptions(env, NewStateFile(dir / "kb.state"));
    std::filesystem::create_directories(dir / "bin");
    // The executable is moved into an empty bin folder, so no language file is found next to it.
    options.executable = dir / "bin" / "q804-config";
    ApplicationContext context(std::move(options));
    const std::filesystem::path english = context.paths.dataDir / "Lang0409.ini";
    for (const char* key : {"SKIN_START_ERROR", "MAIN_CAPTION", "KEYBOARD_TRAY_DESC"}) {
        // Each text must equal the entry in the source tree's English file, with "#Error" as the
        // default, so the built-in texts match that file.
        EXPECT_EQ(context.Text(key),
                  ReadIniString(std::filesystem::path(Q804_SOURCE_DIR) / "data" / "Lang0409.ini",
                                "TEXT", key, "#Error"))
            << key;
    }
    const std::string log = testing::ReadText(dir / "shell.log");
    const std::size_t named = log.find(english.string());
    EXPECT_NE(named, std::string::npos) << log;
    // Searching again from just after the first hit must find nothing, so the missing file is
    // named exactly once.
    EXPECT_EQ(log.find(english.string(), named + 1), std::string::npos) << log;
}

// A configurator started while q804ctl holds the keyboard runs without it and says why,
// touches nothing of the keyboard, and takes it as soon as q804ctl lets it go.
TEST(ApplicationContext, TakesTheKeyboardOnceAnotherProgramLetsItGo) {
    testing::TempDir dir;
    FakeEnvironment env(dir.path());
    // The runtime folder is the test folder, so the holder's lock and the context's lock are the
    // same file.
    env.Set("XDG_RUNTIME_DIR", dir.path().string());
    const std::filesystem::path state = NewStateFile(dir / "kb.state");
    // The lock file depends on the effective user id and the state file. Acquiring with a zero
    // wait either succeeds at once or fails.
    auto holder = session::KeyboardOwner::Acquire(
        session::KeyboardLockFile(static_cast<unsigned>(::geteuid()), dir.path().c_str(), &state),
        "q804ctl", std::chrono::milliseconds(0));
    ASSERT_TRUE(holder) << holder.error().message;
    const std::string stateBefore = testing::ReadText(state);

    ContextOptions options = SimulatedOptions(env, state);
    // With a zero owner wait, OpenKeyboard does not block. It still succeeds, but the keyboard
    // stays busy, and KeyboardBusy names the holder.
    options.ownerWait = std::chrono::milliseconds(0);
    ApplicationContext context(std::move(options));
    ASSERT_TRUE(context.OpenKeyboard());
    session::KeyboardSession& keyboard = context.session();
    EXPECT_NE(keyboard.KeyboardBusy().find("q804ctl"), std::string::npos)
        << keyboard.KeyboardBusy();

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> arrivals;
    bool taken = false;
    session::SessionEvents events;
    // These callbacks are guarded by the mutex because the release below is noticed outside the
    // test's own call flow, and the test waits on the condition variable.
    events.keyboardsChanged = [&](int count) {
        std::lock_guard lock(mutex);
        arrivals.push_back(count);
        changed.notify_all();
    };
    events.keyboardTaken = [&] {
        std::lock_guard lock(mutex);
        taken = true;
    };
    keyboard.StartEvents(std::move(events));
    EXPECT_EQ(keyboard.KeyboardCount(), 0);
    // While another program holds the lock, reads and profile changes fail, and the simulated
    // state file is not opened.
    EXPECT_FALSE(keyboard.ReadFacts());
    EXPECT_FALSE(keyboard.SetCurrentProfile(1));
    EXPECT_FALSE(keyboard.Simulating());  // the state file is not even opened

    EXPECT_EQ(testing::ReadText(state), stateBefore);  // nothing was written meanwhile
    // Releasing the lock lets the session take the keyboard. The wait allows up to ten seconds for
    // the first count change. Checking taken there relies on keyboardTaken having run before
    // keyboardsChanged reported.
    holder.value().Release();
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return !arrivals.empty(); }));
        EXPECT_EQ(arrivals, std::vector<int>{1});
        EXPECT_TRUE(taken);
    }
    EXPECT_EQ(keyboard.KeyboardBusy(), "");
    EXPECT_EQ(keyboard.KeyboardCount(), 1);
    EXPECT_TRUE(keyboard.Simulating());
    EXPECT_EQ(keyboard.ReloadFromKeyboard().kind, session::ReloadOutcome::Kind::kLoaded);
    ASSERT_TRUE(keyboard.SetCurrentProfile(1));
    EXPECT_EQ(keyboard.ReadFacts().value().currentProfile, 1);
    // Now the configurator holds it: q804ctl would be refused.
    EXPECT_FALSE(session::KeyboardOwner::Acquire(
        session::KeyboardLockFile(static_cast<unsigned>(::geteuid()), dir.path().c_str(), &state),
        "q804ctl", std::chrono::milliseconds(0)));
}

TEST(ApplicationContext, DamagedStateFileStopsTheKeyboardFromOpening) {
    testing::TempDir dir;
    FakeEnvironment env(dir.path());
    ApplicationContext context(SimulatedOptions(env, dir.Write("kb.state", "garbage")));
    // A state file that cannot be read keeps the keyboard closed, and keyboardOpen agrees.
    EXPECT_FALSE(context.OpenKeyboard());
    EXPECT_FALSE(context.keyboardOpen());
}

}  // namespace
}  // namespace q804
