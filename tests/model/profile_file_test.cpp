/*
 * Tests the reading, checking and writing of profile files. Each test builds file bytes from the
 * default image, damages or reshapes them, and runs them through ValidateProfileFile,
 * LoadStoreFile, ReadStoreFile and ParseStoreFile, or saves a store with SaveStoreFile. The tests
 * check that damaged files are refused with the same reason by the file and memory readers, and
 * that a refused load leaves the target store unchanged. They also check that a save followed by a
 * load gives the same bytes back.
 */
#include "model/profile_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include "common/byte_io.h"
#include "model/profile_list.h"
#include "tests/support/temp_dir.h"

namespace q804::model {
namespace {

using testing::TempDir;

// Copies the bytes of a fresh default image, which is a complete valid file with no macros and no
// texts.
std::vector<std::uint8_t> DefaultFileBytes() {
    StoreImage image = NewDefaultImage();
    return {image.bytes().begin(), image.bytes().end()};
}

// Rewrites the header checksum after a case has changed header bytes, so that only the intended
// rule is broken. The checksum is the low byte of the sum of every byte before it; for a sum of
// 300 it is 44.
void Reseal(std::vector<std::uint8_t>& bytes) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < header::kChecksum; ++i) {
        sum += bytes[i];
    }
    bytes[header::kChecksum] = static_cast<std::uint8_t>(sum);
}

// Writes the bytes unchanged under the temporary folder and returns the full path.
std::filesystem::path WriteBytes(const TempDir& dir, const char* name,
                                 const std::vector<std::uint8_t>& bytes) {
    return dir.Write(name, std::string(bytes.begin(), bytes.end()));
}

// One header rule: how to damage the default bytes, the value ValidateProfileFile must return, and
// whether the format-message callback must fire.
struct HeaderCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    int expected;
    bool formatMessage;
};

class ValidateHeader : public ::testing::TestWithParam<HeaderCase> {};

// Both readers refuse a file alike: each gives the reason, and the file's reader names it.
void ExpectRefusedAlike(const Result<LoadedStore>& fromFile, const Result<LoadedStore>& fromMemory,
                        const std::filesystem::path& path, const char* refusal) {
    EXPECT_NE(fromFile.error().message.find(path.string()), std::string::npos);
    EXPECT_NE(fromFile.error().message.find(refusal), std::string::npos)
        << fromFile.error().message;
    EXPECT_NE(fromMemory.error().message.find(refusal), std::string::npos)
        << fromMemory.error().message;
}

// Checks the return value and counts the callback calls. Any call must name the validated path,
// and the count is either 1 or 0 as the case says.
TEST_P(ValidateHeader, AppliesEveryRule) {
    TempDir dir;
    std::vector<std::uint8_t> bytes = DefaultFileBytes();
    GetParam().damage(bytes);
    const auto path = WriteBytes(dir, "p.fwc", bytes);
    int messages = 0;
    EXPECT_EQ(ValidateProfileFile(path,
                                  [&](const std::filesystem::path& p) {
                                      EXPECT_EQ(p, path);
                                      ++messages;
                                  }),
              GetParam().expected);
    EXPECT_EQ(messages, GetParam().formatMessage ? 1 : 0);
}

// The default image is 32832 bytes long, as the short case (32831) shows. Every damaging case
// reseals the checksum, except the checksum case itself and the cases that change only the length.
const HeaderCase kHeaderCases[] = {
    {"exact_default", [](auto&) {}, 1, false},
    {"checksum_off_by_one", [](auto& b) { b[header::kChecksum] += 1; }, 0, true},
    {"macro_count_101",
     [](auto& b) {
         // The byte length and the announced total are set for 101 records of 16512 bytes after
         // the image, so that only the macro count is out of range.
         WriteU16(b, header::kMacroCount, 101);
         WriteU32(b, header::kTotalSize, 101 * 16512 + 32832);
         b.resize(101 * 16512 + 32832);
         Reseal(b);
     },
     0, true},
    {"flag_2",
     [](auto& b) {
         b[header::kFlag] = 2;
         Reseal(b);
     },
     0, true},
    {"flag_1_accepted",
     [](auto& b) {
         b[header::kFlag] = 1;
         Reseal(b);
     },
     1, false},
    {"total_size_mismatch",
     [](auto& b) {
         // Announces one byte more than the file holds.
         WriteU32(b, header::kTotalSize, 32833);
         Reseal(b);
     },
     0, true},
    {"wrong_magic",
     [](auto& b) {
         b[0] = 'X';
         Reseal(b);
     },
     0, true},
    {"wrong_entry_count",
     [](auto& b) {
         WriteU16(b, header::kEntryCountField, 2047);
         Reseal(b);
     },
     0, true},
    {"string_bytes_past_end",
     [](auto& b) {
         // Announces a 100-byte string area and a matching total of 32832 + 100, but adds no
         // bytes, so the area runs past the end.
         WriteU32(b, header::kStringBytes, 100);
         WriteU32(b, header::kTotalSize, 32932);
         Reseal(b);
     },
     0, true},
    {"longer_than_announced_is_fine", [](auto& b) { b.push_back(0); }, 1, false},
    {"too_short_no_message", [](auto& b) { b.resize(32831); }, 0, false},
    {"empty_no_message", [](auto& b) { b.clear(); }, 0, false},
};

// Names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(Rules, ValidateHeader, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Files that cannot be opened give no format message. A missing file returns 0, while a folder and
// a named pipe both return -2.
TEST(ValidateProfileFile, WhatCannotBeOpened) {
    TempDir dir;
    EXPECT_EQ(ValidateProfileFile(dir / "missing.fwc"), 0);
    EXPECT_EQ(ValidateProfileFile(dir.path()), -2);
    // Needs POSIX named pipes.
    ASSERT_EQ(::mkfifo((dir / "fifo.fwc").c_str(), 0600), 0);
    EXPECT_EQ(ValidateProfileFile(dir / "fifo.fwc"), -2);
}

// Each test starts from a store holding the new default data.
class ProfileFiles : public ::testing::Test {
  protected:
    TempDir dir;
    AssignmentStore store;
    void SetUp() override { store.InstallNewDefaultStore(); }

    // Builds a macro with the given id and name, a loop count of 3 and two actions on the same key
    // code.
    MacroRecord Macro(std::uint16_t id, std::u16string name) {
        MacroRecord macro;
        macro.setId(id);
        macro.setName(name);
        macro.setLoopCount(3);
        const std::vector<MacroAction> actions = {{120, 0x1E, 0}, {0, 0x1E, 1}};
        macro.setActions(actions);
        return macro;
    }
};

TEST_F(ProfileFiles, ProgramPathIsStoredInTheStringArea) {
    // "/bin/true" has 9 UTF-16 units. With its terminator it takes 20 bytes in the string area.
    store.working.SetEntry(0, 30, AssignmentEntry{.type = 3}, u"/bin/true");  // 9 characters
    const auto path = dir / "launch.fwc";
    ASSERT_TRUE(SaveStoreFile(path, store.working));
    // The file is the image followed only by the 20-byte string area.
    EXPECT_EQ(std::filesystem::file_size(path), 32832u + 20);
    EXPECT_EQ(ValidateProfileFile(path), 1);

    AssignmentStore other;
    ASSERT_TRUE(LoadStoreFile(path, other.working));
    EXPECT_EQ(other.working.image()->stringBytes(), 20u);
    // The entry's value holds the text's byte offset in the string area, so the only text sits at
    // 0.
    EXPECT_EQ(other.working.EntryAt(0, 30).value, 0u);
    EXPECT_EQ(other.working.TextAt(30), u"/bin/true");
    EXPECT_EQ(other.working.stringBytes(), 20u);
}

// Mixes macros, a non-text entry and two text entries, including non-ASCII text. It then checks
// that a file saved from the reloaded store is identical to the first file.
TEST_F(ProfileFiles, SaveAndLoadRoundTripByteForByte) {
    store.working.macros() = {Macro(1, u"宏 one"), Macro(2, u"two")};
    store.working.SetEntry(1, 30, AssignmentEntry{.type = 4, .extra = 2, .value = 2});
    store.working.SetEntry(2, 31, AssignmentEntry{.type = 6}, u"hello 世界");
    store.working.SetEntry(2, 32, AssignmentEntry{.type = 3}, u"/usr/bin/gimp");
    const auto first = dir / "a.fwc";
    ASSERT_TRUE(SaveStoreFile(first, store.working));
    ASSERT_EQ(ValidateProfileFile(first), 1);

    AssignmentStore other;
    ASSERT_TRUE(LoadStoreFile(first, other.working));
    const auto second = dir / "b.fwc";
    ASSERT_TRUE(SaveStoreFile(second, other.working));
    EXPECT_EQ(testing::ReadText(first), testing::ReadText(second));
    EXPECT_EQ(other.working.macros().size(), 2u);
    EXPECT_EQ(other.working.macros()[0].name(), u"宏 one");
    EXPECT_EQ(other.working.TextAt(EntryNumber(2, 31)), u"hello 世界");
}

// The layout made without writing the file is the one the file reads back as, for stores the
// file changes: stale offsets and header, texts on entries that own none, owning entries
// without text, empty texts, a NUL inside a text.
TEST_F(ProfileFiles, LaidOutWithoutTheFileAsTheFileReadsBack) {
    // Gives the index into texts that belongs to an entry.
    const auto text = [](int profile, int slot) {
        return static_cast<std::size_t>(EntryNumber(profile, slot));
    };
    struct Case {
        const char* what;
        std::function<void(LoadedStore&)> shape;
    };
    const Case cases[] = {
        {"texts and stale offsets",
         [&](LoadedStore& s) {
             // The values 999 and 7 are offsets the written file will replace.
             s.image.SetEntry(EntryNumber(0, 30), {.type = 3, .value = 999});
             s.texts[text(0, 30)] = u"/usr/bin/gimp";
             s.image.SetEntry(EntryNumber(2, 31), {.type = 6, .value = 7});
             s.texts[text(2, 31)] = u"hello 世界";
         }},
        {"text on an entry that owns none",
         [&](LoadedStore& s) {
             // Type 2 owns no text, so the text given to it is dropped.
             s.image.SetEntry(EntryNumber(1, 40), {.type = 2, .value = 0x1E});
             s.texts[text(1, 40)] = u"not kept";
         }},
        {"owning entry without text, and an empty one",
         [&](LoadedStore& s) {
             s.image.SetEntry(EntryNumber(0, 50), {.type = 6, .value = 4});
             s.image.SetEntry(EntryNumber(0, 51), {.type = 3});
             s.texts[text(0, 51)] = u"";
         }},
        {"NUL inside a text",
         [&](LoadedStore& s) {
             s.image.SetEntry(EntryNumber(3, 10), {.type = 6});
             s.texts[text(3, 10)] = std::u16string(u"before") + u'\0' + u"after";
         }},
        {"macros and a stale header",
         [&](LoadedStore& s) {
             s.macros = {Macro(4, u"four"), Macro(9, u"nine")};
             // Puts header values into the image that disagree with the store's contents, so
             // writing must recompute them.
             InitStoreHeader(s.image, 77, 12345, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The texts vector needs one slot per entry, because the cases index it by entry number.
        LoadedStore loaded{
            NewDefaultImage(), {}, std::vector<std::optional<std::u16string>>(kEntryCount)};
        c.shape(loaded);
        AssignmentStore written;
        // Takes the file path: the store is installed and built into file bytes, and these are
        // parsed again. The result is compared with LaidOutAsStoreFile, which computes the layout
        // directly.
        InstallLoadedStore(written.working, loaded);
        const auto reread = ParseStoreFile(BuildStoreFile(written.working));
        ASSERT_TRUE(reread);
        const LoadedStore laidOut = LaidOutAsStoreFile(loaded);
        EXPECT_TRUE(std::ranges::equal(laidOut.image.bytes(), reread.value().image.bytes()));
        ASSERT_EQ(laidOut.macros.size(), reread.value().macros.size());
        for (std::size_t m = 0; m < laidOut.macros.size(); ++m) {
            EXPECT_TRUE(
                std::ranges::equal(laidOut.macros[m].bytes(), reread.value().macros[m].bytes()));
        }
        EXPECT_EQ(laidOut.texts, reread.value().texts);
    }
}

TEST_F(ProfileFiles, TruncatedFileLeavesTheStoreAlone) {
    store.working.macros() = {Macro(1, u"m")};
    const auto path = dir / "full.fwc";
    ASSERT_TRUE(SaveStoreFile(path, store.working));
    // Cuts the file 100 bytes into the first macro record, well short of the announced size.
    std::filesystem::resize_file(path, 32832 + 100);

    AssignmentStore target;
    target.InstallNewDefaultStore();
    // Marks the target store so that the test can see whether the failed load overwrote it.
    target.working.SetEntry(0, 1, AssignmentEntry{.type = 1});
    Status loaded = LoadStoreFile(path, target.working);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(target.working.EntryAt(0, 1).type, 1);
    EXPECT_TRUE(target.working.macros().empty());
    EXPECT_EQ(ValidateProfileFile(path), 0);
}

TEST_F(ProfileFiles, BadTextOffsetsGiveNoText) {
    // Hand-made file: three text entries, a 12-byte string area.
    std::vector<std::uint8_t> bytes = DefaultFileBytes();
    // Writes an entry in place: entry e starts at byte 64 + 16 * e, with its type as a 16-bit
    // value and its value, a text offset, 4 bytes in.
    auto setEntry = [&](int e, std::uint16_t type, std::uint32_t value) {
        WriteU16(bytes, 64 + 16 * e, type);
        WriteU32(bytes, 64 + 16 * e + 4, value);
    };
    setEntry(10, 3, 0);    // "ab"
    setEntry(11, 6, 7);    // odd offset: the low bit is ignored, "cd"
    setEntry(12, 3, 400);  // outside the area
    setEntry(13, 6, 10);   // the last unit has no terminator inside the area
    // The 12-byte area holds "ab" with its terminator at 0-5, then "cd" at 6-9 and "e" at 10-11,
    // neither followed by a terminator.
    const std::vector<std::uint8_t> area = {'a', 0, 'b', 0, 0, 0, 'c', 0, 'd', 0, 'e', 0};
    WriteU32(bytes, header::kStringBytes, 12);
    // The total grows by exactly the area, so the header stays consistent once the area is
    // appended after resealing.
    WriteU32(bytes, header::kTotalSize, 32832 + 12);
    Reseal(bytes);
    bytes.insert(bytes.end(), area.begin(), area.end());
    const auto path = WriteBytes(dir, "texts.fwc", bytes);
    ASSERT_EQ(ValidateProfileFile(path), 1);
    ASSERT_TRUE(LoadStoreFile(path, store.working));
    EXPECT_EQ(store.working.TextAt(10), u"ab");
    EXPECT_EQ(store.working.TextAt(11), std::nullopt);  // "cd" runs into 'e' with no terminator
    EXPECT_EQ(store.working.TextAt(12), std::nullopt);
    EXPECT_EQ(store.working.TextAt(13), std::nullopt);
    // Only "ab" and its terminator, 6 bytes, are kept, because the other texts were dropped.
    EXPECT_EQ(store.working.stringBytes(), 6u);

    // Saved again, the text-less entries point past the area and stay without text.
    const auto again = dir / "again.fwc";
    ASSERT_TRUE(SaveStoreFile(again, store.working));
    AssignmentStore reread;
    ASSERT_TRUE(LoadStoreFile(again, reread.working));
    EXPECT_EQ(reread.working.TextAt(10), u"ab");
    EXPECT_EQ(reread.working.TextAt(12), std::nullopt);
}

// Keys name their macros by id: a file whose macros share an id, or carry one no key or
// command can name, is damaged for every reader (restore, the profile switch, the lists'
// marks), and nothing of it is loaded.
TEST_F(ProfileFiles, MacroIdsKeysCannotTellApartMakeTheFileDamaged) {
    // The reason text each refusal must contain, or nullptr for an accepted file.
    struct Case {
        const char* name;
        std::vector<std::uint16_t> ids;
        const char* refusal;  // nullptr: the file is usable
    };
    const Case cases[] = {
        {"lowest and highest", {1, 100}, nullptr},
        {"any order", {7, 3, 1}, nullptr},
        {"two macros 1", {1, 1}, "macro 2 of the file has the id 1 of macro 1"},
        {"repeated further on", {2, 5, 2}, "macro 3 of the file has the id 2 of macro 1"},
        {"id 0", {0}, "macro 1 of the file has the id 0; a macro id is 1-100"},
        {"id 101", {1, 101}, "macro 2 of the file has the id 101; a macro id is 1-100"},
        {"id 300", {300}, "has the id 300;"},
        {"id 65535", {3, 65535}, "has the id 65535;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.working.macros().clear();
        for (std::uint16_t id : c.ids) {
            store.working.macros().push_back(Macro(id, u"m"));
        }
        const auto path = dir / "ids.fwc";
        // Saving does not check ids, so every case yields a file whose macros carry exactly the
        // listed ids.
        ASSERT_TRUE(SaveStoreFile(path, store.working));
        const std::string bytes = testing::ReadText(path);

        int messages = 0;
        // Every checking entry point must agree: validation with one message, the file state, the
        // usable status and its language key.
        EXPECT_EQ(ValidateProfileFile(path, [&](const auto&) { ++messages; }),
                  c.refusal ? kProfileInvalid : kProfileValid);
        EXPECT_EQ(messages, c.refusal ? 1 : 0);
        EXPECT_EQ(CheckProfileFile(path),
                  c.refusal ? ProfileFileState::kDamaged : ProfileFileState::kUsable);
        const Status usable = UsableProfileFile(path);
        EXPECT_EQ(usable.ok(), c.refusal == nullptr);
        if (!usable) {
            EXPECT_EQ(usable.error().languageKey, "PROFILE_FORMAT_ERROR");
        }

        // The same bytes go through both readers, the file reader and the parser in memory.
        auto fromFile = ReadStoreFile(path);
        auto fromMemory = ParseStoreFile(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_EQ(fromFile.ok(), c.refusal == nullptr);
        ASSERT_EQ(fromMemory.ok(), c.refusal == nullptr);
        if (c.refusal) {
            ExpectRefusedAlike(fromFile, fromMemory, path, c.refusal);
            AssignmentStore target;
            target.InstallNewDefaultStore();
            // A store already holding a macro must keep it after the refused load.
            target.working.macros() = {Macro(9, u"kept")};
            EXPECT_FALSE(LoadStoreFile(path, target.working));
            ASSERT_EQ(target.working.macros().size(), 1u);
            EXPECT_EQ(target.working.macros()[0].name(), u"kept");
        }
    }
}

// The file reader fills the store's buffers part by part while the parser works on bytes in
// memory; both must accept and refuse the same files.
TEST_F(ProfileFiles, FileAndMemoryReadersAgreeOnDamagedFiles) {
    store.working.macros() = {Macro(1, u"one"), Macro(2, u"two")};
    store.working.SetEntry(0, 40, AssignmentEntry{.type = 6}, u"typed text");
    // The good file holds the image, two macro records and then the string area.
    const std::vector<std::uint8_t> good = BuildStoreFile(store.working);
    // Byte offset where the string area begins: after the image and the two macro records.
    const std::size_t areaStart = kStoreImageSize + 2 * kMacroRecordSize;

    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* refusal;  // nullptr: the file loads
    };
    // Several truncations must give this same reason, whether the cut falls inside a macro or
    // inside the string area.
    const char* const endsEarly = "ends before the size its header gives";
    const Case cases[] = {
        {"intact", [](auto&) {}, nullptr},
        {"longer than announced", [](auto& b) { b.push_back(0x55); }, nullptr},
        {"shorter than the image", [](auto& b) { b.resize(kStoreImageSize - 1); }, "too short"},
        {"cut inside a macro", [](auto& b) { b.resize(kStoreImageSize + kMacroRecordSize + 9); },
         endsEarly},
        {"cut inside the string area", [&](auto& b) { b.resize(areaStart + 3); }, endsEarly},
        {"101 macros announced",
         [](auto& b) {
             WriteU16(b, header::kMacroCount, 101);
             Reseal(b);
         },
         "more than 100 macros"},
        // A header announcing gigabytes of texts must not make the reader allocate them.
        {"huge string area announced",
         [](auto& b) {
             // An area this size cannot fit in the file, so both readers must refuse it as ending
             // early.
             WriteU32(b, header::kStringBytes, 0xFFFF0000u);
             Reseal(b);
         },
         endsEarly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = good;
        c.damage(bytes);
        // Each case overwrites the same file, so a case sees only its own bytes.
        const auto path = WriteBytes(dir, "case.fwc", bytes);
        auto fromFile = ReadStoreFile(path);
        auto fromMemory = ParseStoreFile(bytes);
        ASSERT_EQ(fromFile.ok(), c.refusal == nullptr);
        ASSERT_EQ(fromMemory.ok(), c.refusal == nullptr);
        if (c.refusal) {
            ExpectRefusedAlike(fromFile, fromMemory, path, c.refusal);
            continue;
        }
        // Only accepted cases get here; both readers must give equal images, macros and texts.
        const LoadedStore& a = fromFile.value();
        const LoadedStore& b = fromMemory.value();
        EXPECT_TRUE(std::ranges::equal(a.image.bytes(), b.image.bytes()));
        ASSERT_EQ(a.macros.size(), 2u);
        ASSERT_EQ(b.macros.size(), 2u);
        for (std::size_t m = 0; m < 2; ++m) {
            EXPECT_TRUE(std::ranges::equal(a.macros[m].bytes(), b.macros[m].bytes()));
        }
        EXPECT_EQ(a.macros[1].name(), u"two");
        EXPECT_EQ(a.texts, b.texts);
        EXPECT_EQ(a.texts[static_cast<std::size_t>(EntryNumber(0, 40))], u"typed text");
    }
}

// Two saves must fail without touching the existing file: one whose parent is a regular file, and
// one onto the folder itself.
TEST_F(ProfileFiles, SavingIntoAnUnwritablePlaceKeepsTheOldFile) {
    const auto path = dir / "keep.fwc";
    ASSERT_TRUE(SaveStoreFile(path, store.working));
    const std::string before = testing::ReadText(path);
    EXPECT_FALSE(SaveStoreFile(dir / "keep.fwc" / "child.fwc", store.working));
    EXPECT_FALSE(SaveStoreFile(dir.path(), store.working));
    EXPECT_EQ(testing::ReadText(path), before);
}

}  // namespace
}  // namespace q804::model
