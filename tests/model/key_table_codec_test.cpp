/*
 * Checks the conversion between one profile of the assignment store and the keyboard's key table,
 * a block of three-byte records with one per matrix position. Encoding reads the store's upload
 * snapshot rather than its working copy, so the fixture takes a fresh snapshot on every Encode
 * after editing. Entries the format cannot express fall back to the position's record in the
 * default matrix. Decoding rewrites a whole profile of a store image, turning each record into an
 * entry by comparing it with that same matrix.
 */
#include "model/key_table_codec.h"

#include <gtest/gtest.h>

#include "tests/model/builtin_positions.h"

namespace q804::model {
namespace {

using testing::kAPosition;
using testing::kCapsPosition;
using testing::kEscPosition;
using testing::kLeftCtrlPosition;
using testing::kStopPosition;

// Reads one position's record from either an encoded table or the matrix, so the two can be
// compared position by position.
DeviceKeyRecord RecordAt(const KeyTable& table, int position) {
    return ReadDeviceKeyRecord(table, KeyRecordOffset(position));
}

class KeyTableCodec : public ::testing::Test {
  protected:
    AssignmentStore store;
    KeyTable matrix = DefaultMatrix::BuiltIn();

    void SetUp() override { store.InstallNewDefaultStore(); }

    // Edits only the working copy at the key's slot; encoding sees the change after the next
    // snapshot.
    void Set(int profile, KeyCode key, AssignmentEntry entry) {
        store.working.SetEntry(profile, KeySlotOfCode(key), entry);
    }
    // Snapshots on every call, so edits made after an earlier Encode, such as deleting a macro,
    // are picked up.
    KeyTable Encode(int profile) {
        EXPECT_TRUE(store.TakeUploadSnapshot());
        return EncodeKeyTable(store.snapshot, profile, matrix);
    }
};

// With only default entries, each of the three profiles encodes to the matrix byte for byte.
TEST_F(KeyTableCodec, DefaultEntriesGiveTheFactoryTable) {
    for (int profile = 0; profile < 3; ++profile) {
        EXPECT_EQ(Encode(profile), matrix);
    }
}

struct EncodeCase {
    const char* name;
    AssignmentEntry entry;
    DeviceKeyRecord expected;
};

class EncodeEntry : public KeyTableCodec, public ::testing::WithParamInterface<EncodeCase> {};

// Macro ids 5, 9 and 7 sit at positions 0, 1 and 2, and a macro entry encodes the position of the
// macro whose id equals its value, so id 7 becomes {0x05, 0x01, 0x02}.
TEST_P(EncodeEntry, AtTheCapsLockPosition) {
    store.working.macros().resize(3);
    store.working.macros()[0].setId(5);
    store.working.macros()[1].setId(9);
    store.working.macros()[2].setId(7);
    Set(1, 0x03A, GetParam().entry);
    const KeyTable table = Encode(1);
    EXPECT_EQ(RecordAt(table, kCapsPosition), GetParam().expected);
    // Nothing else moved.
    for (int k = 0; k < kMatrixPositions; ++k) {
        if (k != kCapsPosition) {
            ASSERT_EQ(RecordAt(table, k), RecordAt(matrix, k)) << k;
        }
    }
}

// Cases the table cannot express give Caps Lock's factory record 02 02 39: a host-side launch, a
// missing macro or id 0, media value 18 and type 9. Disabled and text blocks give the all-zero
// record.
INSTANTIATE_TEST_SUITE_P(
    Types, EncodeEntry,
    ::testing::Values(
        EncodeCase{"default", {.type = 0}, {0x02, 0x02, 0x39}},
        EncodeCase{"disabled", {.type = 1}, {0, 0, 0}},
        EncodeCase{"right_win", {.type = 2, .value = 0x15C}, {0x02, 0x01, 0x80}},
        EncodeCase{"left_ctrl", {.type = 2, .value = 0x01D}, {0x02, 0x01, 0x01}},
        EncodeCase{"num_5", {.type = 2, .value = 0x04C}, {0x02, 0x02, 0x5D}},
        EncodeCase{"mouse_left", {.type = 2, .value = 0x171}, {0x01, 0x01, 0x01}},
        EncodeCase{"wheel_down", {.type = 2, .value = 0x162}, {0x01, 0x05, 0xFF}},
        EncodeCase{
            "sleep_is_not_a_keyboard_usage", {.type = 2, .value = 0x15F}, {0x02, 0x02, 0x00}},
        EncodeCase{"volume_pseudo_key", {.type = 2, .value = 0x130}, {0x02, 0x02, 0xC0}},
        EncodeCase{"launch_program", {.type = 3, .value = 0}, {0x02, 0x02, 0x39}},
        EncodeCase{"third_macro", {.type = 4, .extra = 2, .value = 7}, {0x05, 0x01, 0x02}},
        EncodeCase{"missing_macro", {.type = 4, .value = 99}, {0x02, 0x02, 0x39}},
        EncodeCase{"macro_id_0", {.type = 4, .value = 0}, {0x02, 0x02, 0x39}},
        EncodeCase{"stop_macro", {.type = 5}, {0x05, 0x02, 0x00}},
        EncodeCase{"text_block", {.type = 6}, {0, 0, 0}},
        EncodeCase{"media_volume_up", {.type = 7, .value = 6}, {0x03, 0xE9, 0x00}},
        EncodeCase{"media_mail", {.type = 7, .value = 17}, {0x03, 0x8A, 0x01}},
        EncodeCase{"media_out_of_range", {.type = 7, .value = 18}, {0x02, 0x02, 0x39}},
        EncodeCase{"function_10", {.type = 8, .value = 10}, {0x05, 0x05, 0x0A}},
        EncodeCase{"unknown_type", {.type = 9, .value = 1}, {0x02, 0x02, 0x39}}),
    [](const auto& param) { return std::string(param.param.name); });

// Both entries carry extra 1, so the record follows the macro's current position, not extra. Esc
// encodes position 0 while id 5 is first; once id 5 is erased, Esc gets its factory record and A,
// pointing at id 9, takes position 0.
TEST_F(KeyTableCodec, KeysOfADeletedMacroGetTheirFactoryRecordNotAnotherMacro) {
    store.working.macros().resize(2);
    store.working.macros()[0].setId(5);
    store.working.macros()[1].setId(9);
    Set(0, 0x001, {.type = 4, .extra = 1, .value = 5});
    Set(0, 0x01E, {.type = 4, .extra = 1, .value = 9});
    ASSERT_EQ(RecordAt(Encode(0), kEscPosition), (DeviceKeyRecord{0x05, 0x01, 0x00}));

    // Macro 5 goes; macro 9 moves up to the first position of the macro area.
    store.working.macros().erase(store.working.macros().begin());
    const KeyTable table = Encode(0);
    EXPECT_EQ(RecordAt(table, kEscPosition), (DeviceKeyRecord{0x02, 0x02, 0x29}));
    EXPECT_EQ(RecordAt(table, kAPosition), (DeviceKeyRecord{0x05, 0x01, 0x00}));

    // With no macros left, A falls back to its factory record as well.
    store.working.macros().clear();
    EXPECT_EQ(RecordAt(Encode(0), kAPosition), (DeviceKeyRecord{0x02, 0x02, 0x04}));
}

// Profile 0 disables A, which encodes as the empty record, while profile 2 keeps A's factory
// record.
TEST_F(KeyTableCodec, OnlyTheAskedProfileIsEncoded) {
    Set(0, 0x01E, {.type = 1});
    EXPECT_EQ(RecordAt(Encode(0), kAPosition), (DeviceKeyRecord{}));
    EXPECT_EQ(RecordAt(Encode(2), kAPosition), (DeviceKeyRecord{0x02, 0x02, 0x04}));
}

// DecodeAt copies the factory table, overwrites one record at position * 3, decodes into profile 2
// and returns the given key's entry.
class DecodeTable : public KeyTableCodec {
  protected:
    StoreImage image = NewDefaultImage();
    AssignmentEntry DecodeAt(int position, DeviceKeyRecord record, KeyCode key) {
        KeyTable table = matrix;
        WriteDeviceKeyRecord(table, static_cast<std::size_t>(position) * 3, record);
        DecodeKeyTable(image, 2, table, matrix);
        return image.Entry(EntryNumber(2, KeySlotOfCode(key)));
    }
};

// The entry set on slot 30 beforehand is reset. Decoding the factory table leaves every slot at
// its default, with extra holding GKeyFunctionCode(slot).
TEST_F(DecodeTable, FactoryTableLeavesTheSliceDefault) {
    image.SetEntry(EntryNumber(2, 30), {.type = 2, .value = 5});
    DecodeKeyTable(image, 2, matrix, matrix);
    for (int slot = 0; slot < kSlotsPerProfile; ++slot) {
        AssignmentEntry expected;
        expected.extra = GKeyFunctionCode(slot);
        ASSERT_EQ(image.Entry(EntryNumber(2, slot)), expected) << slot;
    }
}

TEST_F(DecodeTable, RecordsBecomeEntries) {
    struct Case {
        int position;
        DeviceKeyRecord record;
        KeyCode key;
        AssignmentEntry expected;
    };
    // A record equal to another key's factory record decodes as that key: A's 02 02 04 at Esc
    // gives 0x01E, and Caps Lock's 02 02 39 at Left Ctrl gives 0x03A. Macro record 05 01 02 gives
    // id 3, its position + 1, and records such as 02 02 00 or 05 07 00 come back disabled.
    const Case cases[] = {
        {kEscPosition, {0x02, 0x02, 0x04}, 0x001, {.type = 2, .value = 0x01E}},
        {kEscPosition, {0x03, 0xB5, 0x00}, 0x001, {.type = 7, .value = 4}},
        {kEscPosition, {0x03, 0xB5, 0x01}, 0x001, {.type = 1}},
        {kEscPosition, {0x05, 0x01, 0x02}, 0x001, {.type = 4, .value = 3}},
        {kEscPosition, {0x05, 0x02, 0x00}, 0x001, {.type = 5}},
        {kEscPosition, {0x05, 0x05, 0x0A}, 0x001, {.type = 8, .value = 10}},
        {kEscPosition, {0x05, 0x07, 0x00}, 0x001, {.type = 1}},
        {kEscPosition, {0x01, 0x01, 0x04}, 0x001, {.type = 2, .value = 0x173}},
        {kEscPosition, {0x01, 0x05, 0x01}, 0x001, {.type = 2, .value = 0x161}},
        {kEscPosition, {0x01, 0x02, 0x01}, 0x001, {.type = 1}},
        {kEscPosition, {0x02, 0x01, 0x21}, 0x001, {.type = 2, .value = 0x01D}},
        {kEscPosition, {0x02, 0x02, 0x00}, 0x001, {.type = 1}},
        {kEscPosition, {0x04, 0x82, 0x00}, 0x001, {.type = 1}},  // system keys come back disabled
        {kEscPosition, {0x00, 0x00, 0x00}, 0x001, {.type = 1}},
        {kLeftCtrlPosition, {0x02, 0x02, 0x39}, 0x01D, {.type = 2, .value = 0x03A}},
    };
    for (const Case& c : cases) {
        // Uses a fresh image per case, so one case's decode cannot show up in the next.
        image = NewDefaultImage();
        EXPECT_EQ(DecodeAt(c.position, c.record, c.key), c.expected)
            << "record " << int(c.record.kind) << " " << int(c.record.a) << " " << int(c.record.b);
    }
}

// kStopPosition has no key, so A's record written there must not reach any entry; slot 0 of
// profile 0 stays empty.
TEST_F(DecodeTable, PositionsWithoutAKeyAreSkipped) {
    KeyTable table = matrix;
    WriteDeviceKeyRecord(table, kStopPosition * 3, {0x02, 0x02, 0x04});
    DecodeKeyTable(image, 0, table, matrix);
    EXPECT_EQ(image.Entry(EntryNumber(0, 0)), AssignmentEntry{});
}

// DecodeKeyTable sees only the bytes and the matrix, never the macro list, so macro id 8 at
// position 1 comes back as 2 and its extra is dropped.
TEST_F(KeyTableCodec, ReadingBackWhatWasWrittenLosesOnlyWhatTheFormatCannotHold) {
    store.working.macros().resize(2);
    store.working.macros()[0].setId(4);
    store.working.macros()[1].setId(8);
    Set(0, 0x03A, {.type = 2, .value = 0x15C});          // kept
    Set(0, 0x01E, {.type = 7, .value = 1});              // kept
    Set(0, 0x001, {.type = 4, .extra = 3, .value = 8});  // id becomes position + 1
    Set(0, 0x01F, {.type = 2, .value = 0x01F});          // its own function: back as default
    Set(0, 0x020, {.type = 3});                          // host-side: back as default
    Set(0, 0x014, {.type = 6});                          // text: back as disabled
    StoreImage image = NewDefaultImage();
    DecodeKeyTable(image, 0, Encode(0), matrix);
    auto at = [&](KeyCode key) { return image.Entry(EntryNumber(0, KeySlotOfCode(key))); };
    EXPECT_EQ(at(0x03A), (AssignmentEntry{.type = 2, .value = 0x15C}));
    EXPECT_EQ(at(0x01E), (AssignmentEntry{.type = 7, .value = 1}));
    EXPECT_EQ(at(0x001), (AssignmentEntry{.type = 4, .value = 2}));
    EXPECT_EQ(at(0x01F), AssignmentEntry{});
    EXPECT_EQ(at(0x020), AssignmentEntry{});
    EXPECT_EQ(at(0x014), (AssignmentEntry{.type = 1}));
}

// A new DefaultMatrix holds the built-in table until Replace swaps in a whole other table, and
// Copy returns whichever is current.
TEST(DefaultMatrix, StartsBuiltInAndTakesTheKeyboardsTable) {
    DefaultMatrix defaults;
    EXPECT_EQ(RecordAt(defaults.Copy(), kEscPosition), (DeviceKeyRecord{0x02, 0x02, 0x29}));
    EXPECT_EQ(RecordAt(defaults.Copy(), 0), (DeviceKeyRecord{0x05, 0x00, 0x00}));
    EXPECT_EQ(RecordAt(defaults.Copy(), 125), (DeviceKeyRecord{}));
    KeyTable other{};
    other[0] = 0x06;
    defaults.Replace(other);
    EXPECT_EQ(defaults.Copy(), other);
}

}  // namespace
}  // namespace q804::model
