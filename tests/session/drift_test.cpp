// The keyboard and the working file never drift apart: macros that move take every key table
// pointing at them along, a restore changes everything or nothing, what the program remembers
// of a setup's file follows the setup, an upload cut short is finished at the next start, and
// the working store follows what the keyboard holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/key_table_codec.h"
#include "model/key_tables.h"
#include "model/macro_area.h"
#include "model/profile_file.h"
#include "model/profile_list.h"
#include "session/keyboard_session.h"
#include "session/working_file.h"
#include "tests/support/arranged_store.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/session_rig.h"

namespace q804::session {
namespace {

using device::sim::KeyboardMemory;
using device::sim::SimulatedKeyboardConfig;
using model::AssignmentEntry;
using model::KeySlotOfCode;
using q804::testing::ReadText;

constexpr model::KeyCode kKeyA = 0x01E;
constexpr model::KeyCode kKeyS = 0x01F;
constexpr model::KeyCode kKeyD = 0x020;
constexpr model::KeyCode kKeyE = 0x012;
constexpr model::KeyCode kCapsLock = 0x03A;

model::MacroRecord Macro(std::uint16_t id, std::u16string name, std::size_t actions = 2) {
    model::MacroRecord macro;
    macro.setId(id);
    macro.setName(name);
    std::vector<model::MacroAction> list;
    for (std::size_t i = 0; i < actions; ++i) {
        list.push_back({10, kKeyA, static_cast<std::uint16_t>(i % 2)});
    }
    macro.setActions(list);
    return macro;
}

class Drift : public ::testing::Test {
  protected:
    explicit Drift(const SimulatedKeyboardConfig& config = {}) : rig(config) {}

    void SetUp() override {
        ASSERT_TRUE(keyboard().ReadKeyboardBasics());
        ASSERT_TRUE(keyboard().LoadWorkingFile());
    }

    KeyboardSession& keyboard() { return *rig.session; }
    model::WorkingStore& working() { return testing::ArrangedStore(keyboard()).working; }
    KeyboardMemory Memory() const { return rig.keyboard->Memory(); }
    PerUserPaths PerUser() const {
        return testing::SimulatedSessionOptions(rig.dir, rig.dir / "unused.state").perUser;
    }
    std::string WorkingFileText() { return ReadText(keyboard().WorkingFile()); }

    void SetMacros(std::vector<model::MacroRecord> macros) {
        auto lock = working().Lock();
        working().macros() = std::move(macros);
    }
    std::vector<std::u16string> MacroNames() {
        auto lock = working().Lock();
        std::vector<std::u16string> names;
        for (const model::MacroRecord& macro : working().macros()) {
            names.push_back(macro.name());
        }
        return names;
    }
    void Set(int profile, model::KeyCode key, AssignmentEntry entry) {
        ASSERT_TRUE(keyboard().SetEntry(profile, KeySlotOfCode(key), entry));
    }
    AssignmentEntry At(int profile, model::KeyCode key) {
        return working().EntryAt(profile, KeySlotOfCode(key));
    }

    // What the keyboard holds, read back as a store (macro entries name the macro's place,
    // counted from 1).
    std::unique_ptr<model::WorkingStore> OnKeyboard() {
        auto raw = std::make_unique<model::WorkingStore>();
        const auto file = rig.dir / "on-keyboard.fwc";
        EXPECT_TRUE(keyboard().BackupFromKeyboard(file));
        EXPECT_TRUE(model::LoadStoreFile(file, *raw));
        return raw;
    }
    // The name of the macro a key plays on the keyboard; empty when it plays none.
    std::u16string MacroPlayedOnKeyboard(int profile, model::KeyCode key) {
        const auto raw = OnKeyboard();
        const AssignmentEntry entry = raw->EntryAt(profile, KeySlotOfCode(key));
        if (entry.kind() != model::AssignmentType::kMacro) {
            return u"";
        }
        for (const model::MacroRecord& macro : raw->macros()) {
            if (macro.id() == (entry.value & 0xFFFF)) {
                return macro.name();
            }
        }
        return u"(nothing at place " + std::u16string(1, char16_t(u'0' + entry.value)) + u")";
    }

    testing::SessionRig rig;
};

TEST_F(Drift, MacrosThatMoveTakeEveryKeyTablePointingAtThemAlong) {
    SetMacros({Macro(1, u"base"), Macro(2, u"x"), Macro(3, u"y"), Macro(4, u"z")});
    Set(1, kKeyD, {.type = 4, .extra = 1, .value = 3});  // profile 2: D plays y, E plays z
    Set(1, kKeyE, {.type = 4, .extra = 1, .value = 4});
    ASSERT_TRUE(keyboard().Apply(true));
    ASSERT_EQ(MacroPlayedOnKeyboard(1, kKeyD), u"y");

    // x is deleted in the macro page; Apply on profile 1 sends the macros with its table.
    SetMacros({Macro(1, u"base"), Macro(3, u"y"), Macro(4, u"z")});
    ASSERT_TRUE(keyboard().Apply(false));
    EXPECT_EQ(MacroPlayedOnKeyboard(1, kKeyD), u"y");
    EXPECT_EQ(MacroPlayedOnKeyboard(1, kKeyE), u"z");

    // A macro added at the end moves none: the other profiles' tables stay as they are.
    rig.keyboard->ModifyMemory([](KeyboardMemory& memory) { memory.KeyTable(2)[0] ^= 0x01; });
    const KeyboardMemory before = Memory();
    SetMacros({Macro(1, u"base"), Macro(3, u"y"), Macro(4, u"z"), Macro(5, u"new")});
    ASSERT_TRUE(keyboard().Apply(false));
    const KeyboardMemory after = Memory();
    EXPECT_TRUE(std::ranges::equal(after.KeyTable(2), before.KeyTable(2)));
}

TEST_F(Drift, ARestoreWhoseWorkingFileCannotBeSavedChangesNothing) {
    SetMacros({Macro(1, u"mine")});
    ASSERT_TRUE(keyboard().Apply(true));
    SetMacros({Macro(1, u"a"), Macro(2, u"b"), Macro(3, u"c")});
    const auto other = rig.dir / "other.fwc";
    ASSERT_TRUE(keyboard().Backup(other));
    ASSERT_TRUE(keyboard().DiscardEdits());

    const KeyboardMemory before = Memory();
    const std::string file = WorkingFileText();
    Status restored;
    {
        testing::FileSizeLimit fullDisk(4096);  // the mark fits, the working file does not
        restored = keyboard().Restore(other);
    }
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error().code, ErrorCode::kFile) << restored.error().message;
    EXPECT_EQ(Memory(), before);
    EXPECT_EQ(WorkingFileText(), file);
    EXPECT_EQ(MacroNames(), std::vector<std::u16string>{u"mine"});
    EXPECT_FALSE(UploadPending(PerUser()));
}

class SmallKeyboard : public Drift {
  protected:
    SmallKeyboard() : Drift(SimulatedKeyboardConfig{.macroUnits = 8}) {}  // 1 KB of macros
};

TEST_F(SmallKeyboard, ARefusedRestoreChangesNothingAnywhere) {
    SetMacros({Macro(1, u"mine")});
    ASSERT_TRUE(keyboard().Apply(true));
    std::vector<model::MacroRecord> seven;
    for (std::uint16_t id = 1; id <= 7; ++id) {
        seven.push_back(Macro(id, u"big", 40));
    }
    SetMacros(seven);
    const auto big = rig.dir / "big.fwc";
    ASSERT_TRUE(keyboard().Backup(big));
    ASSERT_TRUE(keyboard().DiscardEdits());
    const model::StoreImage image = model::NewDefaultImage();
    std::string damaged(image.bytes().begin(), image.bytes().end());
    damaged[31] ^= 1;  // the header's checksum
    const auto listed = rig.dir / "Listed.fwc";
    ASSERT_TRUE(model::WriteLoadedProfileFile(rig.settings, listed));

    const struct {
        const char* what;
        std::filesystem::path file;
        const char* key;
    } cases[] = {
        {"macros too large for the keyboard", big, "EXTRA_MACRO_TOO_LONG"},
        {"a damaged header", rig.dir.Write("damaged.fwc", damaged), "MAIN_PROMPT_INPORT"},
        {"too short", rig.dir.Write("short.fwc", "tiny"), "MAIN_PROMPT_INPORT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const KeyboardMemory before = Memory();
        const std::string file = WorkingFileText();
        const Status restored = keyboard().Restore(c.file);
        ASSERT_FALSE(restored);
        EXPECT_EQ(restored.error().code, ErrorCode::kRefused);
        EXPECT_EQ(restored.error().languageKey, c.key);
        EXPECT_EQ(Memory(), before);
        EXPECT_EQ(WorkingFileText(), file);
        EXPECT_EQ(MacroNames(), std::vector<std::u16string>{u"mine"});
        EXPECT_EQ(model::ReadProfileListing(rig.settings, PerUser()).loaded, listed);
        EXPECT_FALSE(UploadPending(PerUser()));
    }
}

TEST_F(Drift, ARestoreForgetsTheListedFileTheSetupCameFrom) {
    const auto listed = rig.dir / "Listed.fwc";
    ASSERT_TRUE(model::WriteLoadedProfileFile(rig.settings, listed));
    Set(0, kCapsLock, {.type = 2, .value = 0x15C});
    const auto restored = rig.dir / "restored.fwc";
    ASSERT_TRUE(keyboard().Backup(restored));
    ASSERT_TRUE(keyboard().Restore(restored));
    // The next profile switch must not keep the restored setup in Listed.fwc.
    EXPECT_EQ(model::ReadProfileListing(rig.settings, PerUser()).loaded, std::nullopt);
}

TEST_F(Drift, AnUploadCutShortIsSentAgainAtTheNextStart) {
    Set(0, kCapsLock, {.type = 2, .value = 0x15C});
    rig.keyboard->UnplugAfter(3);  // begin, the macro area, the first key table's first chunk
    ASSERT_FALSE(keyboard().Apply(true));
    ASSERT_TRUE(UploadPending(PerUser()));

    // Still unplugged at the next start: it says so, and the store holds the working file.
    ASSERT_TRUE(keyboard().DiscardEdits());
    Set(0, kCapsLock, AssignmentEntry{});
    const ReloadOutcome unplugged = keyboard().ReloadFromKeyboard();
    EXPECT_EQ(unplugged.kind, ReloadOutcome::Kind::kNotYetSent);
    ASSERT_TRUE(unplugged.problem);
    EXPECT_EQ(unplugged.problem->languageKey, "WORKING_FILE_NOT_SENT");
    EXPECT_EQ(At(0, kCapsLock), (AssignmentEntry{.type = 2, .value = 0x15C}));

    rig.keyboard->Plug();
    ASSERT_TRUE(keyboard().LoadWorkingFile());
    EXPECT_FALSE(UploadPending(PerUser()));
    EXPECT_EQ(OnKeyboard()->EntryAt(0, KeySlotOfCode(kCapsLock)),
              (AssignmentEntry{.type = 2, .value = 0x15C}));
    EXPECT_EQ(At(0, kCapsLock), (AssignmentEntry{.type = 2, .value = 0x15C}));
}

TEST_F(Drift, TheWorkingStoreFollowsAKeyboardChangedElsewhere) {
    Set(0, kKeyA, {.type = 2, .value = kCapsLock});
    ASSERT_TRUE(keyboard().Apply(true));
    // Another program (or another computer) makes S type B.
    rig.keyboard->ModifyMemory([&](KeyboardMemory& memory) {
        const model::KeyTable matrix = memory.factoryKeyTable;
        for (int k = 0; k < model::kMatrixPositions; ++k) {
            if (model::PositionKey(matrix, k) == kKeyS) {
                const std::size_t at = model::KeyRecordOffset(k);
                memory.KeyTable(0)[at] = 0x02;
                memory.KeyTable(0)[at + 1] = 0x02;
                memory.KeyTable(0)[at + 2] = 0x05;
            }
        }
    });
    ASSERT_TRUE(keyboard().LoadWorkingFile());  // what each command-line run does first
    EXPECT_EQ(At(0, kKeyS), (AssignmentEntry{.type = 2, .value = 0x030}));
    EXPECT_EQ(At(0, kKeyA), (AssignmentEntry{.type = 2, .value = kCapsLock}));
}

}  // namespace
}  // namespace q804::session
