// The keyboard session's flows against the simulated keyboard: arrivals that keep what only
// the program knows, a damaged macro area, the macro capacity, profile switches, backups.

#include "session/keyboard_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_io.h"
#include "common/utf.h"
#include "device/sim/keyboard_memory.h"
#include "foundation/settings.h"
#include "model/key_tables.h"
#include "model/macro_area.h"
#include "model/profile_file.h"
#include "tests/support/arranged_store.h"
#include "tests/support/session_rig.h"

namespace q804::session {
namespace {

using device::sim::KeyboardMemory;
using model::AssignmentEntry;
using model::KeySlotOfCode;

// Key codes the tests turn into key slots with KeySlotOfCode; ArrivalKeepsWhatOnlyTheProgramKnows
// also looks for kKeyS among the factory key table's positions.
constexpr model::KeyCode kCapsLock = 0x03A;
constexpr model::KeyCode kKeyA = 0x01E;
constexpr model::KeyCode kKeyS = 0x01F;
constexpr model::KeyCode kKeyD = 0x020;
constexpr model::KeyCode kF1 = 0x03B;

// Builds a macro with the given id and name, loop count 3 and two actions on key A. Only the first
// action gets the given delay, so a test that reads action(0).delayMs sees exactly the number
// passed here.
model::MacroRecord Macro(std::uint16_t id, std::u16string name, std::uint32_t delayMs) {
    model::MacroRecord macro;
    macro.setId(id);
    macro.setName(name);
    macro.setLoopCount(3);
    const std::vector<model::MacroAction> actions = {{delayMs, kKeyA, 0}, {0, kKeyA, 1}};
    macro.setActions(actions);
    return macro;
}

// Every test in this fixture starts from a rig whose session has already read the keyboard's
// basics and loaded its working file.
class Session : public ::testing::Test {
  protected:
    // A fatal ASSERT in SetUp keeps the test body from running, so no test works on a session that
    // failed to start.
    void SetUp() override {
        ASSERT_TRUE(keyboard().ReadKeyboardBasics());
        ASSERT_TRUE(keyboard().LoadWorkingFile());  // the working file, made from the keyboard
    }

    // The rig owns the session; this only hands out a reference to it.
    KeyboardSession& keyboard() { return *rig.session; }
    // Reaches the session's working store directly. Code that replaces the macro list takes Lock()
    // first, while the small readers below read without it.
    model::WorkingStore& working() { return testing::ArrangedStore(keyboard()).working; }
    // Reads the working store, not the keyboard memory, so after a reload it shows what the
    // session chose to keep.
    AssignmentEntry At(int profile, model::KeyCode key) {
        return working().EntryAt(profile, KeySlotOfCode(key));
    }
    // Goes through SetEntry, which can refuse an entry (see
    // EntriesAreCheckedBeforeTheyReachTheStore). An ASSERT here leaves only this helper, so the
    // calling test goes on after the failure is recorded.
    void Set(int profile, model::KeyCode key, AssignmentEntry entry,
             std::u16string_view text = {}) {
        ASSERT_TRUE(keyboard().SetEntry(profile, KeySlotOfCode(key), entry, text));
    }
    // Returns a copy of the simulated memory, so tests can hold a snapshot from before a step and
    // compare it with one from after.
    KeyboardMemory Memory() const { return rig.keyboard->Memory(); }

    // What the user keeps in the program only, applied to the keyboard.
    void ApplyHostOnlySetup() {
        {
            // The braces hold the lock only while the macro list is replaced, and release it
            // before SetEntry and Apply run.
            auto lock = working().Lock();
            working().macros() = {Macro(9, u"Greeting", 125)};
        }
        // The type 3 and type 6 entries carry text. The tests expect both texts back after a
        // reload, but BackupFromKeyboard shows CapsLock read from the keyboard as type 0 with no
        // text.
        Set(0, kCapsLock, {.type = 3}, u"/usr/bin/gimp");
        Set(0, kKeyS, {.type = 6}, u"hunter2");
        Set(0, kF1, {.type = 4, .extra = 7, .value = 9});
        // Writes the whole arrangement to the simulated keyboard, so the next reload has both the
        // keyboard's data and the host's own data to merge.
        ASSERT_TRUE(keyboard().Apply(true));
    }

    // A macro area whose header announces more macros than it holds.
    void DamageTheMacroArea() {
        // Edits the simulated memory directly, behind the session's back, the way another program
        // or a fault would.
        rig.keyboard->ModifyMemory([](KeyboardMemory& memory) {
            // The header's count of 200 disagrees with the area's contents, which is what
            // ReloadFromKeyboard reports as KEYBOARD_MACROS_DAMAGED.
            WriteU16(memory.macroArea, model::area::kMacroCount, 200);
        });
    }

    // Gives the tests the simulated keyboard, the session, a temporary folder, the settings and
    // the notices the session posted.
    testing::SessionRig rig;
};

// A reload from the keyboard must bring back the host-only entries, their texts and the macro's
// exact delay, while a key changed on the keyboard itself takes the keyboard's value.
TEST_F(Session, ArrivalKeepsWhatOnlyTheProgramKnows) {
    ApplyHostOnlySetup();
    // kLoaded means the store was rebuilt from the keyboard rather than kept as it was.
    ASSERT_EQ(keyboard().ReloadFromKeyboard().kind, session::ReloadOutcome::Kind::kLoaded);

    EXPECT_EQ(At(0, kCapsLock).type, 3);
    EXPECT_EQ(At(0, kKeyS).type, 6);
    EXPECT_EQ(At(0, kF1), (AssignmentEntry{.type = 4, .extra = 7, .value = 9}));
    // TextAt yields an empty optional for an entry with no text, which the EXPECT_FALSE further
    // down relies on.
    const auto text = [&](model::KeyCode key) {
        return working().TextAt(model::EntryNumber(0, KeySlotOfCode(key)));
    };
    EXPECT_EQ(text(kCapsLock), std::u16string(u"/usr/bin/gimp"));
    EXPECT_EQ(text(kKeyS), std::u16string(u"hunter2"));
    ASSERT_EQ(working().macros().size(), 1u);
    EXPECT_EQ(working().macros()[0].id(), 9);
    EXPECT_EQ(working().macros()[0].action(0).delayMs, 125u);  // the keyboard keeps 120

    // Another program changes a key on the keyboard: that key follows the keyboard.
    rig.keyboard->ModifyMemory([&](KeyboardMemory& memory) {
        // The factory table maps matrix positions to keys. Each position k owns three bytes
        // starting at k * 3 in keyTables, and every position whose factory key is S gets the same
        // three new bytes.
        const model::KeyTable matrix = memory.factoryKeyTable;
        for (int k = 0; k < model::kMatrixPositions; ++k) {
            if (model::PositionKey(matrix, k) == kKeyS) {  // S now types B
                memory.keyTables[static_cast<std::size_t>(k) * 3] = 0x02;
                memory.keyTables[static_cast<std::size_t>(k) * 3 + 1] = 0x02;
                memory.keyTables[static_cast<std::size_t>(k) * 3 + 2] = 0x05;
            }
        }
    });
    ASSERT_EQ(keyboard().ReloadFromKeyboard().kind, session::ReloadOutcome::Kind::kLoaded);
    // S now holds the keyboard's entry, and its old text is dropped with it. CapsLock was not
    // touched on the keyboard, so it keeps its program path.
    EXPECT_EQ(At(0, kKeyS), (AssignmentEntry{.type = 2, .value = 0x030}));
    EXPECT_FALSE(text(kKeyS));
    EXPECT_EQ(text(kCapsLock), std::u16string(u"/usr/bin/gimp"));
}

// When the macro area cannot be read, the session keeps its working file instead of falling back
// to factory data. The next Apply then writes the user's setup and a valid macro area.
TEST_F(Session, ADamagedMacroAreaNeverLeadsToUploadingDefaults) {
    Set(0, kCapsLock, {.type = 2, .value = 0x15C});
    ASSERT_TRUE(keyboard().Apply(true));
    // Snapshot of the key tables as applied, so the later Apply can be shown to have written D's
    // change.
    const KeyboardMemory applied = Memory();
    DamageTheMacroArea();

    const session::ReloadOutcome outcome = keyboard().ReloadFromKeyboard();
    // kKeptWorkingFile leaves the store untouched, and the problem carries the language key for
    // the window.
    EXPECT_EQ(outcome.kind, session::ReloadOutcome::Kind::kKeptWorkingFile);
    ASSERT_TRUE(outcome.problem);
    EXPECT_EQ(outcome.problem->languageKey, "KEYBOARD_MACROS_DAMAGED");
    EXPECT_EQ(At(0, kCapsLock), (AssignmentEntry{.type = 2, .value = 0x15C}));

    // The next Apply writes the user's configuration back, not the factory's, and repairs
    // the macro area.
    Set(0, kKeyD, {.type = 1});
    ASSERT_TRUE(keyboard().Apply(true));
    EXPECT_NE(Memory().keyTables, applied.keyTables);  // D changed
    // A clean kLoaded right after Apply shows the macro area header was rewritten to agree with
    // its contents.
    ASSERT_EQ(keyboard().ReloadFromKeyboard().kind, session::ReloadOutcome::Kind::kLoaded);
    EXPECT_EQ(At(0, kCapsLock), (AssignmentEntry{.type = 2, .value = 0x15C}));
    EXPECT_EQ(At(0, kKeyD).type, 1);
}

// With no working file to fall back on, a damaged macro area still lets the key tables be read
// (kKeyTablesOnly), and a working file is written again.
TEST_F(Session, ADamagedMacroAreaWithoutAWorkingFileKeepsTheKeyTables) {
    Set(0, kCapsLock, {.type = 2, .value = 0x15C});
    ASSERT_TRUE(keyboard().Apply(true));
    // Removing the file leaves ReloadFromKeyboard no saved store to keep.
    std::filesystem::remove(keyboard().WorkingFile());
    DamageTheMacroArea();

    const session::ReloadOutcome outcome = keyboard().ReloadFromKeyboard();
    EXPECT_EQ(outcome.kind, session::ReloadOutcome::Kind::kKeyTablesOnly);
    EXPECT_EQ(At(0, kCapsLock), (AssignmentEntry{.type = 2, .value = 0x15C}));
    EXPECT_TRUE(std::filesystem::exists(keyboard().WorkingFile()));  // Apply can save again
}

// A failed basics read leaves the macro capacity at 0. Apply must then read it again rather than
// check macros against a capacity of 0.
TEST(SessionCapacity, AnUnknownMacroCapacityIsReadAgainAtApply) {
    testing::SessionRig rig;
    KeyboardSession& keyboard = *rig.session;
    // The arrival's settings read fails: the capacity stays unknown.
    rig.keyboard->AnswerStatus(0xFE, 6);  // the factory table's first chunk, then the settings
    EXPECT_FALSE(keyboard.ReadKeyboardBasics());
    ASSERT_EQ(keyboard.deviceState().macroCapacity.load(), 0u);
    // Loading the working file does not depend on the failed basics read.
    ASSERT_TRUE(keyboard.LoadWorkingFile());

    ASSERT_TRUE(keyboard.SetEntry(0, KeySlotOfCode(kCapsLock), {.type = 1}));
    ASSERT_TRUE(keyboard.Apply(false));
    // The capacity is counted as 128 bytes per macro unit in the keyboard's settings.
    EXPECT_EQ(keyboard.deviceState().macroCapacity.load(),
              rig.keyboard->Memory().MacroUnits() * 128u);
}

// A macro too long for the capacity is refused with its language key, and the keyboard's macro
// area is not written at all.
TEST_F(Session, TooManyMacrosAreRefusedWithTheirText) {
    rig.keyboard->ModifyMemory([](KeyboardMemory& memory) {
        // Set after SetUp, so ReadKeyboardBasics is called again to pick up the one-unit capacity.
        memory.settings[device::settings::kMacroUnits] = 1;  // 128 bytes
    });
    ASSERT_TRUE(keyboard().ReadKeyboardBasics());
    {
        auto lock = working().Lock();
        // Forty actions do not fit into the 128 bytes of one unit. Apply refuses them, and the
        // macro area snapshot shows nothing was written.
        std::vector<model::MacroAction> many(40, {10, kKeyA, 0});
        model::MacroRecord macro = Macro(1, u"long", 10);
        macro.setActions(many);
        working().macros() = {macro};
    }
    const KeyboardMemory before = Memory();
    Status applied = keyboard().Apply(false);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().code, ErrorCode::kRefused);
    EXPECT_EQ(applied.error().languageKey, "EXTRA_MACRO_TOO_LONG");
    EXPECT_EQ(Memory().macroArea, before.macroArea);
}

// Restore keeps apart a file it cannot parse (kRefused, MAIN_PROMPT_INPORT) and a good file with
// no keyboard to write to (kNoKeyboard).
TEST_F(Session, RestoreTellsARefusedFileFromAKeyboardFailure) {
    const auto bad = rig.dir.Write("bad.fwc", "not a profile file");
    Status restored = keyboard().Restore(bad);
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error().code, ErrorCode::kRefused);
    EXPECT_EQ(restored.error().languageKey, "MAIN_PROMPT_INPORT");

    // Gives the backup a changed entry in profile 2 before Game-style restore is tried on an
    // unplugged keyboard.
    Set(1, kKeyA, {.type = 7, .value = 2});
    const auto good = rig.dir / "good.fwc";
    ASSERT_TRUE(keyboard().Backup(good));
    rig.keyboard->Unplug();
    restored = keyboard().Restore(good);
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error().code, ErrorCode::kNoKeyboard);
}

// Backup saves the working store, with texts and macro names. BackupFromKeyboard saves only what
// the keyboard reports, so host-only entries come back empty from it.
TEST_F(Session, BackupKeepsTheWorkingStoreAndBackupFromKeyboardWhatTheKeyboardHolds) {
    ApplyHostOnlySetup();
    const auto working = rig.dir / "working.fwc";
    const auto raw = rig.dir / "raw.fwc";
    ASSERT_TRUE(keyboard().Backup(working));
    ASSERT_TRUE(keyboard().BackupFromKeyboard(raw));

    model::WorkingStore fromWorking;
    model::WorkingStore fromKeyboard;
    // Both backups load with the same reader, so the difference comes only from where each backup
    // took its data.
    ASSERT_TRUE(model::LoadStoreFile(working, fromWorking));
    ASSERT_TRUE(model::LoadStoreFile(raw, fromKeyboard));
    const int caps = model::EntryNumber(0, KeySlotOfCode(kCapsLock));
    EXPECT_EQ(fromWorking.TextAt(caps), std::u16string(u"/usr/bin/gimp"));
    EXPECT_EQ(fromWorking.macros()[0].name(), u"Greeting");
    EXPECT_EQ(fromKeyboard.EntryNumbered(caps).type, 0);  // the keyboard knows no programs
    EXPECT_FALSE(fromKeyboard.TextAt(caps));
}

// Macros read without a name are named from MACRO_NEW_PREFIX in the language file as it reads at
// that moment, not as it was read at startup.
TEST(SessionLanguage, MacrosWithoutANameAreNamedInTheLanguageOfTheMoment) {
    testing::TempDir data;
    const auto file = data / "Lang0409.ini";
    data.Write("Lang0409.ini", "[TEXT]\nMACRO_NEW_PREFIX=Old\n");
    SettingsKey settings = SettingsKey::Open(data / "config");
    // The language tables read from the folder where Lang0409.ini was just written.
    LanguageTables language(data.path(), settings, 0x0409);

    // sim is taken before the keyboard moves into the options, so the test can still change its
    // memory after the session owns it.
    auto created = device::sim::SimulatedKeyboard::Create({});
    ASSERT_TRUE(created);
    device::sim::SimulatedKeyboard& sim = *created.value();
    testing::TempDir dir;
    SessionOptions options = testing::SimulatedSessionOptions(dir, dir / "unused.state");
    options.service = std::move(created).value();
    options.language = &language;
    auto opened = KeyboardSession::Open(std::move(options));
    ASSERT_TRUE(opened);
    KeyboardSession& session = *opened.value();
    // Opened sessions here start events before reading the basics, as the rig's session does for
    // the fixture.
    session.StartEvents({});
    ASSERT_TRUE(session.ReadKeyboardBasics());
    // One macro on the keyboard, written without its name.
    const model::MacroRecord macro = Macro(1, u"gone", 10);
    // The buffer is sized for an area without names, and EncodeMacroArea is told to write none, so
    // the keyboard holds a macro with no name.
    const model::MacroAreaSize sizes = model::MacroAreaSizes(std::span(&macro, 1));
    std::vector<std::uint8_t> area(sizes.withoutNames);
    model::EncodeMacroArea(area, false, std::span(&macro, 1));
    // Only the start of the macro area is overwritten, with the encoded bytes.
    sim.ModifyMemory([&](KeyboardMemory& memory) {
        std::copy(area.begin(), area.end(), memory.macroArea.begin());
    });

    ASSERT_TRUE(session.LoadWorkingFile());
    // With no name on the keyboard, the macro gets the prefix "Old" followed by 1.
    EXPECT_EQ(session.store().working.macros().at(0).name(), u"Old1");

    // The language file changes while the program runs; the next arrival without a working
    // file to keep names from uses the new text.
    data.Write("Lang0409.ini", "[TEXT]\nMACRO_NEW_PREFIX=Brand new\n");
    // Removing the working file leaves the reload no names to carry over, so the new prefix is
    // used.
    std::filesystem::remove(session.WorkingFile());
    ASSERT_EQ(session.ReloadFromKeyboard().kind, session::ReloadOutcome::Kind::kLoaded);
    EXPECT_EQ(session.store().working.macros().at(0).name(), u"Brand new1");
    session.Close();
}

// When the simulated keyboard's state file can no longer be written, every write that changes
// keyboard memory fails with KEYBOARD_MEMORY_NOT_KEPT and the state file's path.
TEST(SessionStateFile, AKeyboardThatCannotKeepItsMemoryFailsTheWrite) {
    testing::TempDir dir;
    std::filesystem::create_directory(dir / "keyboard");
    const auto state = dir / "keyboard" / "kb.state";
    // A factory memory saved to the state file gives the session a keyboard whose memory lives in
    // that file.
    auto memory = device::sim::MakeFactoryMemory({});
    ASSERT_TRUE(memory && device::sim::SaveStateFile(state, memory.value()));
    auto opened = KeyboardSession::Open(testing::SimulatedSessionOptions(dir, state));
    ASSERT_TRUE(opened) << opened.error().message;
    KeyboardSession& session = *opened.value();
    session.StartEvents({});
    ASSERT_TRUE(session.ReadKeyboardBasics());
    ASSERT_TRUE(session.LoadWorkingFile());
    // Succeeds while the folder exists; the same call after removal must fail.
    ASSERT_TRUE(session.SetCurrentProfile(1));  // kept

    // The state file's folder goes away (an unmounted disk, a folder made read-only).
    std::filesystem::remove_all(dir / "keyboard");
    // Each write must fail with the keyboard error code and the state file's path as its argument;
    // `what` names the call in a failure message.
    const auto expectNotKept = [&](const Status& written, const char* what) {
        ASSERT_FALSE(written) << what;
        EXPECT_EQ(written.error().code, ErrorCode::kKeyboard) << what;
        EXPECT_EQ(written.error().languageKey, "KEYBOARD_MEMORY_NOT_KEPT") << what;
        EXPECT_EQ(written.error().argument, state.string()) << what;
    };
    expectNotKept(session.SetCurrentProfile(2), "profile");
    ASSERT_TRUE(session.SetEntry(0, KeySlotOfCode(kKeyA), {.type = 1}));
    expectNotKept(session.Apply(false), "apply");
    expectNotKept(session.WriteReportRate(0, 2), "report rate");
    // The profile switch says so too, for the window to tell.
    const ProfileSwitchOutcome switched = session.CommitProfileSwitch({.profile = 0, .setup = {}});
    EXPECT_FALSE(switched.selected);  // not kept: not the keyboard's profile
    ASSERT_TRUE(switched.tell);
    EXPECT_EQ(switched.tell->languageKey, "KEYBOARD_MEMORY_NOT_KEPT");
    session.Close();
}

// When no per-user folder can be resolved, loading the working file fails and reloading still
// reads the keyboard, but neither writes a file anywhere.
TEST(SessionFolders, WithoutAFolderOfTheUsersOwnNoFileIsWritten) {
    testing::TempDir dir;
    auto created = device::sim::SimulatedKeyboard::Create({});
    ASSERT_TRUE(created);
    SessionOptions options = testing::SimulatedSessionOptions(dir, dir / "unused.state");
    // Both homes are empty and a problem is set, standing for a user with no home folder.
    options.perUser = ResolvePerUserPaths(
        {.dataHome = {}, .configHome = {}, .problem = Error{"no home", ErrorCode::kFile}});
    options.service = std::move(created).value();
    auto opened = KeyboardSession::Open(std::move(options));
    ASSERT_TRUE(opened);
    KeyboardSession& session = *opened.value();
    session.StartEvents({});
    ASSERT_TRUE(session.ReadKeyboardBasics());

    const std::filesystem::path before = std::filesystem::current_path();
    // An empty folder would resolve to a relative path, so the working directory is moved to dir,
    // where such a file would appear.
    std::filesystem::current_path(dir.path());  // where an empty folder would put the file
    Status loaded = session.LoadWorkingFile();
    const session::ReloadOutcome reloaded = session.ReloadFromKeyboard();
    // The directory is restored before any ASSERT, since a fatal failure would leave the test
    // early while still inside dir.
    std::filesystem::current_path(before);

    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().code, ErrorCode::kFile);
    EXPECT_EQ(reloaded.kind, session::ReloadOutcome::Kind::kLoaded);  // the keyboard is read
    ASSERT_TRUE(reloaded.problem);
    // The reload carries the path problem's own message, so the window can tell why nothing was
    // saved.
    EXPECT_EQ(reloaded.problem->message, "no home");
    EXPECT_FALSE(std::filesystem::exists(dir / "$Profile0"));
    EXPECT_FALSE(std::filesystem::exists(session.WorkingFile()));
    session.Close();
}

// PlanProfileSwitch maps a requested profile to a plan, and with a profile list it adds a setup
// change.
TEST_F(Session, ProfileSwitchPlans) {
    const auto planOf = [&](int profile) {
        Result<ProfileSwitchPlan> plan = keyboard().PlanProfileSwitch(profile);
        EXPECT_TRUE(plan) << profile;
        return plan ? plan.value() : ProfileSwitchPlan{};
    };
    EXPECT_EQ(planOf(3).profile, 0);  // 3 and above select the first profile
    // -1 passes through unchanged; committing it selects nothing.
    EXPECT_EQ(planOf(-1).profile, -1);
    EXPECT_FALSE(planOf(1).setup);  // no profile list: the keyboard's profiles alone

    // Each commit writes the selected profile to the keyboard, which Memory() then shows.
    ASSERT_TRUE(keyboard().CommitProfileSwitch(planOf(3)).selected);
    EXPECT_EQ(Memory().CurrentProfile(), 0);
    ASSERT_TRUE(keyboard().CommitProfileSwitch(planOf(2)).selected);
    EXPECT_EQ(Memory().CurrentProfile(), 2);
    const ProfileSwitchOutcome none = keyboard().CommitProfileSwitch(planOf(-1));
    EXPECT_TRUE(none.selected);  // selects nothing, changes nothing
    EXPECT_FALSE(none.tell);
    EXPECT_EQ(Memory().CurrentProfile(), 2);

    // With a profile list, a row's own file brings its setup, and the file the keyboard's
    // setup came from takes it back first.
    const std::filesystem::path game = rig.dir / "Game.fwc";
    const std::filesystem::path work = rig.dir / "Work.fwc";
    ASSERT_TRUE(keyboard().Backup(game));
    // Row 0 is the working file and row 1 is Game. Row 2 is Work, which this test never writes, so
    // that row names a missing file.
    const std::vector<std::filesystem::path> rows{keyboard().WorkingFile(), game, work};
    ASSERT_TRUE(model::WriteProfileRows(rig.settings, rows));
    // Marking Work as loaded makes it the file the keyboard's setup is said to come from, so the
    // plan keeps the outgoing setup there.
    ASSERT_TRUE(model::WriteLoadedProfileFile(rig.settings, work));
    const ProfileSwitchPlan toGame = planOf(1);
    ASSERT_TRUE(toGame.setup);
    EXPECT_EQ(toGame.setup->file, game);
    EXPECT_TRUE(toGame.setup->load);
    EXPECT_EQ(toGame.setup->keep, std::optional<std::filesystem::path>(work));
    EXPECT_TRUE(toGame.Long());
    // The working file's row needs no setup change.
    EXPECT_FALSE(planOf(0).setup);  // the working file's row

    // A row whose file went away is refused before anything is asked or changed.
    Result<ProfileSwitchPlan> gone = keyboard().PlanProfileSwitch(2);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().languageKey, "PROFILE_FILE_MISSING");
}

// A profile file of its own brings its setup: the keyboard's setup goes back into the file
// it came from, the new one is uploaded whole, then the profile is switched.
class SetupSwitch : public Session {
  protected:
    // Work gets the keyboard's setup as SetUp leaves it. Game differs only in key A of profile 2.
    void SetUp() override {
        Session::SetUp();
        // Work: the keyboard's setup now. Game: key A of profile 2 sends B.
        ASSERT_TRUE(keyboard().Backup(work));
        Set(1, kKeyA, {.type = 1, .value = 0x30});
        ASSERT_TRUE(keyboard().Backup(game));
        // DiscardEdits drops the key A change from the store, so only Game's file holds it.
        ASSERT_TRUE(keyboard().DiscardEdits());
    }

    // Profile 2, whose row names Game's file.
    ProfileSwitchPlan ToGame(bool load = true) {
        // A plan built by hand, not by PlanProfileSwitch, so tests can spoil Game's file after the
        // "plan" and choose keep and load freely.
        return {.profile = 1, .setup = model::SetupChange{game, load, keep}};
    }
    // Commits, noting what the window would be told and which setups the store took.
    bool Commit(const ProfileSwitchPlan& plan) {
        // Collects the language keys the window would be told and the names of files loaded into
        // the store, marked when the upload did not follow.
        const ProfileSwitchOutcome outcome = keyboard().CommitProfileSwitch(plan);
        if (outcome.tell) {
            shown.push_back(outcome.tell->languageKey);
        }
        if (outcome.setupLoaded) {
            loaded.push_back(plan.setup->file.filename().string() +
                             (outcome.uploaded ? "" : " (not uploaded)"));
        }
        return outcome.selected;
    }

    std::filesystem::path work = rig.dir / "Work.fwc";
    std::filesystem::path game = rig.dir / "Game.fwc";
    // Work by default; tests that reset it model a setup that came from no listed file.
    std::optional<std::filesystem::path> keep = work;
    std::vector<std::string> shown;
    std::vector<std::string> loaded;
};

// The outgoing setup goes into Work, then Game's setup is uploaded in full, then profile 2 is
// selected.
TEST_F(SetupSwitch, KeepsTheOutgoingSetupThenUploadsTheNewOneAndSwitches) {
    Set(0, kF1, {.type = 2});  // applied while Work was the setup
    ASSERT_TRUE(keyboard().Apply(false));
    EXPECT_TRUE(Commit(ToGame()));
    EXPECT_EQ(loaded, std::vector<std::string>{"Game.fwc"});
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Memory().CurrentProfile(), 1);
    EXPECT_EQ(At(1, kKeyA), (AssignmentEntry{.type = 1, .value = 0x30}));
    // F1's applied change belongs to Work, so Game's profile 1 has an empty entry there.
    EXPECT_EQ(At(0, kF1), AssignmentEntry{});  // Game's own profile 1
    // The keyboard holds Game's setup in all three profiles, and Work kept what was applied.
    model::WorkingStore kept;
    ASSERT_TRUE(model::LoadStoreFile(work, kept));
    EXPECT_EQ(kept.EntryAt(0, KeySlotOfCode(kF1)).type, 2);
    const auto onKeyboard = Memory();
    // Restoring Game changes none of the key tables, which shows all three profiles already held
    // Game's setup.
    ASSERT_TRUE(keyboard().Restore(game));
    EXPECT_EQ(Memory().keyTables, onKeyboard.keyTables);
}

// The loaded file is recorded in the profile listing, so a later switch keeps the keyboard's setup
// in Game.
TEST_F(SetupSwitch, NotesTheFileItLoadedSoThatTheNextSwitchKeepsItsSetupThere) {
    EXPECT_TRUE(Commit(ToGame()));
    // Built from the same rig folder as the session's options, so the listing is read from the
    // same per-user paths.
    const PerUserPaths perUser =
        testing::SimulatedSessionOptions(rig.dir, rig.dir / "unused.state").perUser;
    EXPECT_EQ(model::ReadProfileListing(rig.settings, perUser).loaded, game);
}

// With no file to keep into, the outgoing setup is saved to a new file beside the working file and
// announced in a PROFILE_SETUP_KEPT notice carrying its path.
TEST_F(SetupSwitch, ASetupOfNoListedFileIsKeptBeforeAFilesSetupReplacesIt) {
    keep.reset();
    Set(0, kF1, {.type = 2});
    ASSERT_TRUE(keyboard().Apply(false));
    EXPECT_TRUE(Commit(ToGame()));
    EXPECT_EQ(At(0, kF1), AssignmentEntry{});  // Game's setup now

    ASSERT_EQ(rig.notices.size(), 1u);
    const std::string prefix = "PROFILE_SETUP_KEPT|";
    // rfind from position 0 is 0 only when the notice starts with the prefix.
    ASSERT_EQ(rig.notices[0].rfind(prefix, 0), 0u) << rig.notices[0];
    const std::filesystem::path kept = rig.notices[0].substr(prefix.size());
    EXPECT_EQ(kept.parent_path(), keyboard().WorkingFile().parent_path());
    model::WorkingStore before;
    ASSERT_TRUE(model::LoadStoreFile(kept, before));
    EXPECT_EQ(before.EntryAt(0, KeySlotOfCode(kF1)).type, 2);
}

// When Game's file is spoiled after the plan was made, the commit fails with a language key and
// leaves the store, the keyboard, Work and the loaded list as they were.
TEST_F(SetupSwitch, AFileThatWentBadAfterThePlanChangesNothing) {
    const struct {
        const char* what;
        std::function<void()> spoil;
        const char* message;
    } cases[] = {
        {"damaged", [&] { rig.dir.Write("Game.fwc", std::string(40000, 'x')); },
         "PROFILE_FORMAT_ERROR"},
        {"too short", [&] { rig.dir.Write("Game.fwc", "short"); }, "PROFILE_FORMAT_ERROR"},
        {"missing", [&] { std::filesystem::remove(game); }, "PROFILE_FILE_MISSING"},
        {"a folder", [&] { std::filesystem::create_directory(game); }, "PROFILE_FILE_UNREADABLE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's file or folder so each spoil starts from nothing at Game's
        // path.
        std::filesystem::remove_all(game);
        c.spoil();
        shown.clear();
        // An unapplied edit must survive the failed commit unchanged, neither applied nor
        // discarded.
        Set(0, kKeyD, {.type = 2});  // an edit not applied yet
        const std::vector<std::uint8_t> store(working().image()->bytes().begin(),
                                              working().image()->bytes().end());
        const auto memory = Memory();
        const std::string workBefore = testing::ReadText(work);
        EXPECT_FALSE(Commit(ToGame()));  // planned while the file was good
        EXPECT_EQ(shown, std::vector<std::string>{c.message});
        EXPECT_TRUE(std::ranges::equal(working().image()->bytes(), store));
        EXPECT_EQ(Memory(), memory);
        EXPECT_EQ(testing::ReadText(work), workBefore);
        EXPECT_TRUE(loaded.empty());
    }
}

// A keep file that no longer parses as a profile file is not overwritten, and the switch still
// goes ahead.
TEST_F(SetupSwitch, AKeepFileThatIsNoProfileFileAnyMoreIsLeftAlone) {
    rig.dir.Write("Work.fwc", "the user put something else here");
    EXPECT_TRUE(Commit(ToGame()));
    EXPECT_EQ(testing::ReadText(work), "the user put something else here");
    EXPECT_EQ(Memory().CurrentProfile(), 1);
}

// With load false, Game's file is only checked. Neither the store nor the key tables change, yet
// the profile is selected.
TEST_F(SetupSwitch, TheFileTheKeyboardHoldsIsCheckedButNotLoadedAgain) {
    keep.reset();
    const auto tables = Memory().keyTables;
    EXPECT_TRUE(Commit(ToGame(false)));
    EXPECT_TRUE(loaded.empty());
    EXPECT_EQ(Memory().keyTables, tables);
    EXPECT_EQ(Memory().CurrentProfile(), 1);
    std::filesystem::remove(game);
    // A missing file fails even a check-only switch, and the current profile stays where it was.
    EXPECT_FALSE(Commit({.profile = 2, .setup = model::SetupChange{game, false, std::nullopt}}));
    EXPECT_EQ(shown, std::vector<std::string>{"PROFILE_FILE_MISSING"});
    EXPECT_EQ(Memory().CurrentProfile(), 1);
}

// The simulated keyboard drops out during the commit: Game is loaded into the store but not
// uploaded, the window is told, and the profile is not selected.
TEST_F(SetupSwitch, AnUploadThatFailsLeavesTheProfileAndSaysSo) {
    rig.keyboard->UnplugAfter(3);
    EXPECT_FALSE(Commit(ToGame()));
    EXPECT_EQ(loaded, std::vector<std::string>{"Game.fwc (not uploaded)"});
    ASSERT_EQ(shown.size(), 1u);
    // Reconnects before reading memory; the current profile is still 0.
    rig.keyboard->Plug();
    EXPECT_EQ(Memory().CurrentProfile(), 0);
}

// SetEntry checks entries before they reach the store: a type 4 entry with value 42 and profile
// index 3 are both refused.
TEST_F(Session, EntriesAreCheckedBeforeTheyReachTheStore) {
    Status set = keyboard().SetEntry(0, KeySlotOfCode(kKeyA), {.type = 4, .value = 42});
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().code, ErrorCode::kRefused);
    EXPECT_FALSE(keyboard().SetEntry(3, KeySlotOfCode(kKeyA), {.type = 1}));
    // Neither refused call changed key A in the store.
    EXPECT_EQ(At(0, kKeyA), AssignmentEntry{});
}

}  // namespace
}  // namespace q804::session
