// The session's exchanges with the simulated keyboard: current profile, uploads, reads and
// exports, each checked in the keyboard's memory.

#include "session/keyboard_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/byte_io.h"
#include "model/macro_area.h"
#include "model/profile_file.h"
#include "model/profiles.h"
#include "session/working_file.h"
#include "tests/support/keyboard_rig.h"
#include "tests/support/temp_dir.h"

namespace q804::model {
namespace {

using device::sim::KeyboardMemory;
using device::sim::SimulatedKeyboardConfig;
using session::ExportKeyboardToFile;
using session::ProfileContext;
using session::ReadCurrentProfile;
using session::ReadKeyboardBasics;
using session::ReloadFromKeyboard;
using session::ReloadOutcome;
using session::UploadKeyTables;
using session::WriteCurrentProfile;

// One message passed to the show callback. Key and argument are copied into strings because the
// callback only receives string_views. The defaulted == lets a test compare the whole list of
// messages in one EXPECT_EQ.
struct Shown {
    std::string key;
    std::string argument;
    friend bool operator==(const Shown&, const Shown&) = default;
};

// Each test gets a fresh temporary folder, simulated keyboard rig, assignment store and device
// state. The config is handed straight to the rig, and an empty config gives the rig's default
// keyboard.
class KeyboardSync : public ::testing::Test {
  protected:
    explicit KeyboardSync(SimulatedKeyboardConfig config = {}) : rig(config) {}

    // The default store must be installed before any test writes to store.working. The factory
    // table that PositionOf searches comes only from this read, so the ASSERT stops a test whose
    // read does not give 1 before it looks up any key.
    void SetUp() override {
        store.InstallNewDefaultStore();
        ASSERT_EQ(ReadKeyboardBasics(*rig.engine, state).defaultMatrix, 1);
    }

    // Returns the memory by value: it is a snapshot, so keyboard writes made after the call are
    // not seen in it.
    KeyboardMemory Memory() const { return rig.keyboard->Memory(); }

    // Position of a key in the keyboard's factory table.
    int PositionOf(KeyCode key) const {
        const KeyTable matrix = state.defaultMatrix.Copy();
        for (int k = 0; k < kMatrixPositions; ++k) {
            if (PositionKey(matrix, k) == key) {
                return k;
            }
        }
        // The test is marked failed but keeps running. Position 0 is returned so the caller still
        // reads a real record instead of crashing.
        ADD_FAILURE() << "no position for key " << key;
        return 0;
    }
    // Each key takes three bytes in a profile's key table in the simulated memory. A key at
    // factory position 10 is read from bytes 30 to 32.
    DeviceKeyRecord KeyboardRecord(int profile, KeyCode key) const {
        const KeyboardMemory memory = Memory();
        return ReadDeviceKeyRecord(memory.KeyTable(profile),
                                   static_cast<std::size_t>(PositionOf(key)) * 3);
    }

    // The context is tied to this fixture's store, engine and state. Per-user paths sit under
    // dir/data and dir/config, and the template path is one that nothing in these tests creates.
    // The name callback returns u"Macro ", and messages go into shown just as with show.
    ProfileContext Context() {
        return ProfileContext{store,
                              *rig.engine,
                              state,
                              ResolvePerUserPaths({dir / "data", dir / "config"}),
                              dir / "no-template",
                              [] { return std::u16string(u"Macro "); },
                              [this](std::string_view key, std::string_view argument) {
                                  shown.push_back({std::string(key), std::string(argument)});
                              }};
    }

    // The working store's snapshot uploaded with the key tables of these profiles.
    Status Upload(std::initializer_list<int> profiles = {0, 1, 2}) {
        {
            // Working is locked before snapshot while the snapshot is taken; a failed copy becomes
            // a kOutOfMemory error. Both locks are released at the end of the block, so the upload
            // runs without either lock and reads only store.snapshot, never working.
            auto lock = store.working.Lock();
            auto snapshotLock = store.snapshot.Lock();
            if (!store.TakeUploadSnapshot()) {
                return Error{"no memory", ErrorCode::kOutOfMemory};
            }
        }
        // By default all three profiles 0, 1 and 2 are uploaded in that order.
        const std::vector<int> list(profiles);
        return UploadKeyTables(store.snapshot, *rig.engine, state, list, show);
    }

    testing::TempDir dir;
    testing::KeyboardRig rig;
    AssignmentStore store;
    DeviceState state;
    std::vector<Shown> shown;
    // Records every message, so a test can require that none was shown or that exactly one was.
    ShowMessage show = [this](std::string_view key, std::string_view argument) {
        shown.push_back({std::string(key), std::string(argument)});
    };
};

// The macro repeats twice and has `actions` actions. All of them share the first two fields, and
// the third alternates by i % 2, so the default two actions carry 0 and then 1.
MacroRecord Macro(std::uint16_t id, std::u16string name, std::size_t actions = 2) {
    MacroRecord macro;
    macro.setId(id);
    macro.setName(name);
    macro.setLoopCount(2);
    std::vector<MacroAction> list;
    for (std::size_t i = 0; i < actions; ++i) {
        list.push_back({10, 0x01E, static_cast<std::uint16_t>(i % 2)});
    }
    macro.setActions(list);
    return macro;
}

TEST_F(KeyboardSync, ArrivalReadsTheFactoryTableAndCapacity) {
    const KeyboardMemory memory = Memory();
    EXPECT_EQ(state.defaultMatrix.Copy(), memory.factoryKeyTable);
    // Capacity is 128 per macro unit: a keyboard reporting 4 units gives 512.
    EXPECT_EQ(state.macroCapacity.load(), memory.MacroUnits() * 128u);
}

TEST_F(KeyboardSync, CurrentProfileIsReadOnceAndWrittenThrough) {
    // A cache of -1 means not yet read. The first read fills it with 0, and the second read is
    // answered from the cache without a request.
    std::atomic<int> cache{-1};
    EXPECT_EQ(ReadCurrentProfile(*rig.engine, cache), 0);
    const std::size_t requests = rig.keyboard->RequestCount();
    EXPECT_EQ(ReadCurrentProfile(*rig.engine, cache), 0);
    EXPECT_EQ(rig.keyboard->RequestCount(), requests);  // cached

    // Profiles -1 and 3 are outside the range and return 0 without any traffic. Writing 2 returns
    // 1, updates the cache, and changes the keyboard's current profile.
    EXPECT_EQ(WriteCurrentProfile(*rig.engine, cache, -1), 0);
    EXPECT_EQ(WriteCurrentProfile(*rig.engine, cache, 3), 0);
    EXPECT_EQ(rig.keyboard->RequestCount(), requests);  // neither read nor wrote

    EXPECT_EQ(WriteCurrentProfile(*rig.engine, cache, 2), 1);
    EXPECT_EQ(cache.load(), 2);
    EXPECT_EQ(Memory().CurrentProfile(), 2);

    rig.keyboard->AnswerStatus(0xFE, 3);  // the write is refused three times
    rig.keyboard->ModifyMemory([](KeyboardMemory&) {});
    // The cache is fresh and the write fails with -103, after which the cache is still -1. A
    // refused write never fills the cache.
    std::atomic<int> other{-1};
    EXPECT_EQ(WriteCurrentProfile(*rig.engine, other, 1), -103);
    EXPECT_EQ(other.load(), -1);
}

TEST_F(KeyboardSync, AnUploadWritesTheProfilesItIsGiven) {
    // Only profile 1 is uploaded. Its record changes, while profile 0's working-store change never
    // reaches the keyboard, so that record still equals the factory one. The macro area decodes to
    // the single macro "hi", and no message is shown.
    state.currentProfile = 1;
    store.working.SetEntry(1, KeySlotOfCode(0x03A), {.type = 2, .value = 0x15C});
    store.working.SetEntry(0, KeySlotOfCode(0x03A), {.type = 1});
    store.working.macros() = {Macro(4, u"hi")};
    ASSERT_TRUE(Upload({1}));
    EXPECT_EQ(KeyboardRecord(1, 0x03A), (DeviceKeyRecord{0x02, 0x01, 0x80}));
    EXPECT_EQ(KeyboardRecord(0, 0x03A),
              ReadDeviceKeyRecord(Memory().factoryKeyTable, PositionOf(0x03A) * 3u));
    const KeyboardMemory memory = Memory();
    const auto decoded = DecodeMacroArea(memory.macroArea, u"M");
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded.value().size(), 1u);
    EXPECT_EQ(decoded.value()[0].name(), u"hi");
    EXPECT_TRUE(shown.empty());
}

TEST_F(KeyboardSync, MacroCapacityDecidesNamesAndRefusals) {
    store.working.macros() = {Macro(1, u"long name here", 10)};
    const MacroAreaSize sizes = MacroAreaSizes(store.working.macros());
    const std::vector<std::uint8_t> before = Memory().macroArea;

    // The capacity is one byte short of the size without names. The upload is refused with
    // kRefused and EXTRA_MACRO_TOO_LONG, shows no message, and leaves the keyboard's macro area
    // byte for byte as before.
    state.macroCapacity = static_cast<unsigned>(sizes.withoutNames - 1);
    Status refused = Upload();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ErrorCode::kRefused);
    EXPECT_EQ(refused.error().languageKey, "EXTRA_MACRO_TOO_LONG");
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Memory().macroArea, before);

    // At exactly the size without names the upload succeeds. It shows one
    // EXTRA_PROFILE_SPACE_TIGHT message and writes the macros without their names.
    state.macroCapacity = static_cast<unsigned>(sizes.withoutNames);
    EXPECT_TRUE(Upload());
    EXPECT_EQ(shown, (std::vector<Shown>{{"EXTRA_PROFILE_SPACE_TIGHT", ""}}));
    EXPECT_EQ(ReadU16(Memory().macroArea, 6), 0);  // written without names

    state.macroCapacity = 0;  // settings never read: even no macros do not fit
    store.working.macros().clear();
    refused = Upload();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().languageKey, "EXTRA_MACRO_TOO_LONG");
}

TEST_F(KeyboardSync, AFailedStepFailsTheUpload) {
    store.working.SetEntry(0, KeySlotOfCode(0x01E), {.type = 1});
    rig.keyboard->UnplugAfter(3);  // begin, the macro area, the first key table's first chunk
    // Three requests get through and the next one fails. The error is kNoKeyboard, and its message
    // names the step that was running.
    Status failed = Upload();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, ErrorCode::kNoKeyboard);
    EXPECT_NE(failed.error().message.find("key table of profile 1"), std::string::npos)
        << failed.error().message;  // the failing step
}

TEST_F(KeyboardSync, UploadThenExportGivesBackTheAssignments) {
    store.working.macros() = {Macro(7, u"first"), Macro(3, u"second")};
    store.working.SetEntry(0, KeySlotOfCode(0x03A), {.type = 2, .value = 0x15C});
    store.working.SetEntry(1, KeySlotOfCode(0x01E), {.type = 7, .value = 1});
    store.working.SetEntry(2, KeySlotOfCode(0x001), {.type = 4, .extra = 5, .value = 3});
    store.working.SetEntry(2, KeySlotOfCode(0x03B), {.type = 8, .value = 4});
    store.working.SetEntry(0, KeySlotOfCode(0x020), {.type = 3}, u"/usr/bin/gimp");
    const auto original = dir / "original.fwc";
    ASSERT_TRUE(SaveStoreFile(original, store.working));

    // The store that is uploaded is the one as reloaded from the saved file.
    ASSERT_TRUE(LoadStoreFile(original, store.working));
    ASSERT_TRUE(Upload());
    EXPECT_TRUE(shown.empty());

    const auto backup = dir / "backup.fwc";
    // The export reads everything back from the keyboard alone. The file is then checked as a
    // profile file and loaded into a separate store, so the expectations below compare what
    // survived the keyboard.
    ASSERT_TRUE(ExportKeyboardToFile(*rig.engine, state, backup, u"Macro "));
    ASSERT_EQ(ValidateProfileFile(backup), 1);
    AssignmentStore readBack;
    ASSERT_TRUE(LoadStoreFile(backup, readBack.working));
    auto at = [&](int profile, KeyCode key) {
        return readBack.working.EntryAt(profile, KeySlotOfCode(key));
    };
    EXPECT_EQ(at(0, 0x03A), (AssignmentEntry{.type = 2, .value = 0x15C}));
    EXPECT_EQ(at(1, 0x01E), (AssignmentEntry{.type = 7, .value = 1}));
    // The extra field 5 does not come back in the read-back entry.
    EXPECT_EQ(at(2, 0x001), (AssignmentEntry{.type = 4, .value = 2}));  // id 3 sat at position 1
    EXPECT_EQ(at(2, 0x03B), (AssignmentEntry{.type = 8, .value = 4}));
    EXPECT_EQ(at(0, 0x020), AssignmentEntry{});  // host-side launches stay on the host
    ASSERT_EQ(readBack.working.macros().size(), 2u);
    EXPECT_EQ(readBack.working.macros()[1].name(), u"second");
    // The export numbers macros by their position counting from 1. "first" becomes 1 and "second"
    // becomes 2, which is why the entry that pointed to id 3 now holds 2.
    EXPECT_EQ(readBack.working.macros()[1].id(), 2);
    EXPECT_EQ(readBack.working.macros()[1].action(1), store.working.macros()[1].action(1));
}

TEST_F(KeyboardSync, ExportOfAnAreaWithoutItsMarkHasNoMacros) {
    // Clearing byte 0 of the macro area removes its mark. The export still succeeds and writes a
    // valid file of 32832 bytes with no macros.
    rig.keyboard->ModifyMemory([](KeyboardMemory& memory) { memory.macroArea[0] = 0; });
    const auto path = dir / "export.fwc";
    ASSERT_TRUE(ExportKeyboardToFile(*rig.engine, state, path, u"M"));
    EXPECT_EQ(std::filesystem::file_size(path), 32832u);
    EXPECT_EQ(ValidateProfileFile(path), 1);
}

TEST_F(KeyboardSync, ExportOfADamagedAreaIsAnErrorAndKeepsTheOldFile) {
    store.working.macros() = {Macro(1, u"m")};
    ASSERT_TRUE(Upload());
    const auto path = dir / "export.fwc";
    ASSERT_TRUE(ExportKeyboardToFile(*rig.engine, state, path, u"M"));
    const std::string good = testing::ReadText(path);
    // A u16 of 0x7000 is written at offset 16 of a valid macro area. The export then fails with a
    // message containing "damaged", and the earlier export file keeps its exact content.
    rig.keyboard->ModifyMemory(
        [](KeyboardMemory& memory) { WriteU16(memory.macroArea, 16, 0x7000); });
    Status exported = ExportKeyboardToFile(*rig.engine, state, path, u"M");
    EXPECT_FALSE(exported);
    EXPECT_NE(exported.error().message.find("damaged"), std::string::npos);
    EXPECT_EQ(testing::ReadText(path), good);
}

TEST_F(KeyboardSync, ReloadWithoutAKeyboardInstallsADefaultStore) {
    ProfileContext context = Context();
    store.working.SetEntry(0, 5, {.type = 1});
    // With the keyboard unplugged and no current profile known, the reload installs a default
    // store. The entry set before is cleared and the store has an image.
    rig.keyboard->Unplug();
    state.currentProfile = -1;
    EXPECT_EQ(ReloadFromKeyboard(context).kind, ReloadOutcome::Kind::kDefaultStore);
    EXPECT_EQ(store.working.EntryAt(0, 5), AssignmentEntry{});
    EXPECT_TRUE(store.working.hasImage());
}

}  // namespace
}  // namespace q804::model
