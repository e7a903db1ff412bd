// The lighting record as the panel reads and writes it, the effects' behaviour, and the user
// lighting modes with their files.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/ini_file.h"
#include "lighting/effects.h"
#include "lighting/lighting_state.h"
#include "lighting/user_modes.h"
#include "model/key_tables.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace q804::lighting {

// Readable failures for the write lists.
void PrintTo(const FieldWrite& write, std::ostream* out) {
    *out << "{field " << write.field << ":";
    // Each byte is widened to int so it prints as a number, not a character. gtest finds this
    // PrintTo through the namespace of FieldWrite.
    for (std::uint8_t byte : write.bytes) {
        *out << ' ' << static_cast<int>(byte);
    }
    *out << '}';
}

namespace {

namespace fs = std::filesystem;
using model::ColourIndex;

// --- The lighting record --------------------------------------------------------------------

// Every field set, and the bytes the program does not use filled with 0xEE.
constexpr RecordBytes kFullRecord = {
    // effect brightness speed direction colourful  red   green blue  (8-14 unused)
    0x07, 0x03, 0x02, 0xFF, 0x01, 0x0A, 0x14, 0x1E, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
    // rate  (16)  choice trigger kind  (20-24 unused)
    0x02, 0xEE, 0x03, 0x01, 0x01, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
    // colour2 r, g, b, random  (29)  colour3 r, g, b, random  (34-41 unused)
    0x28, 0x32, 0x3C, 0x05, 0xEE, 0x46, 0x50, 0x5A, 0x00, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
    0xEE};

// What DecodeRecord must give for kFullRecord. Bytes 0x0A, 0x14, 0x1E at offsets 5-7 become
// 0x1E140A, and byte 0x05 at offset 28 reads as a set random flag. Byte 0x00 at offset 33 reads as
// clear, and direction 0xFF counts as the first direction.
const LightingState kFullState = {
    .effect = 7,
    .brightness = 3,
    .speed = 2,
    .direction = 0xFF,
    .colourful = true,
    .colour = 0x1E140A,  // red in the low byte
    .reportRate = 2,
    .colourChoice = 3,
    .triggerFlag = 1,
    .triggerKind = 1,
    .colour2 = 0x3C3228,
    .colour2Random = true,
    .colour3 = 0x5A5046,
    .colour3Random = false,
};

// The 0xEE filler in the unused bytes must not reach any field.
TEST(DecodeRecord, ReadsEveryFieldAtItsOffset) {
    EXPECT_EQ(DecodeRecord(kFullRecord), kFullState);
    EXPECT_TRUE(kFullState.FirstDirection());
}

// A rule patches some bytes of kFullRecord and edits a copy of kFullState into what decoding the
// patched record must give.
struct ReadingRule {
    const char* name;
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;  // over kFullRecord
    std::function<void(LightingState&)> expect;               // over kFullState
};

// From the cases: direction keeps its raw byte, and report rates 4 and 9 read 3. Colour choices 4
// and 5 read 0, trigger flag and kind values of 2 read 0, and a non-zero flag byte reads as set,
// whatever its value.
TEST(DecodeRecord, ReadsOutOfRangeValuesByTheKeyboardsRules) {
    const std::vector<ReadingRule> rules = {
        {"direction 7 is the second direction, byte kept",
         {{3, 7}},
         [](LightingState& s) { s.direction = 7; }},
        {"direction 0", {{3, 0}}, [](LightingState& s) { s.direction = 0; }},
        {"report rate 9 reads 3", {{15, 9}}, [](LightingState& s) { s.reportRate = 3; }},
        {"report rate 4 reads 3", {{15, 4}}, [](LightingState& s) { s.reportRate = 3; }},
        {"report rate 3 stays", {{15, 3}}, [](LightingState& s) { s.reportRate = 3; }},
        {"colour choice 5 reads 0", {{17, 5}}, [](LightingState& s) { s.colourChoice = 0; }},
        {"colour choice 4 reads 0", {{17, 4}}, [](LightingState& s) { s.colourChoice = 0; }},
        {"trigger flag only under effect 7",
         {{0, 8}},
         [](LightingState& s) {
             // Moving from effect 7 to 8 drops the trigger flag, though byte 18 still holds 1.
             s.effect = 8;
             s.triggerFlag = 0;
         }},
        {"trigger flag 2 is ignored", {{18, 2}}, [](LightingState& s) { s.triggerFlag = 0; }},
        {"trigger kind 2 is ignored", {{19, 2}}, [](LightingState& s) { s.triggerKind = 0; }},
        {"trigger kind 0", {{19, 0}}, [](LightingState& s) { s.triggerKind = 0; }},
        {"single colour", {{4, 0}}, [](LightingState& s) { s.colourful = false; }},
        {"any non-zero flag is set",
         {{4, 0x80}, {28, 0xFF}, {33, 0x02}},
         [](LightingState& s) {
             s.colourful = true;
             s.colour2Random = true;
             s.colour3Random = true;
         }},
    };
    for (const ReadingRule& rule : rules) {
        // Each rule starts from fresh copies, so patches never carry over into the next rule.
        RecordBytes record = kFullRecord;
        for (const auto& [offset, value] : rule.bytes) {
            record[offset] = value;
        }
        LightingState expected = kFullState;
        rule.expect(expected);
        const LightingState read = DecodeRecord(record);
        EXPECT_EQ(read, expected) << rule.name;
        // True only when byte 3 is 0xFF, so direction 7 and direction 0 both read as the second
        // direction.
        EXPECT_EQ(read.FirstDirection(), record[3] == 0xFF) << rule.name;
    }
}

// --- The writes of the panel's controls -----------------------------------------------------

std::vector<std::uint8_t> ResetBytes() {
    // Effect 1, brightness 4, speed 2 and direction 0x00, then 0xFF at offsets 4-7, padded with
    // zeros to 35 bytes. Decoded, this is colourful and white, as the ResetState test below
    // checks.
    std::vector<std::uint8_t> bytes = {0x01, 0x04, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    bytes.resize(35, 0x00);
    return bytes;
}

// writes lists each FieldWrite as a starting offset and the bytes placed from there.
struct ChangeCase {
    const char* name;
    LightingChange change;
    std::vector<FieldWrite> writes;
};

TEST(LightingChanges, EachControlWritesItsFieldsInOrder) {
    // An effect writes offset 0 and, for effects that take the flag, offset 4 as well. A picked
    // colour clears the flag at 4 before its three bytes from offset 5.
    const std::vector<ChangeCase> cases = {
        {"effect without colourful", EffectChange(4, true), {{0, {4}}}},
        {"effect with colourful on", EffectChange(1, true), {{0, {1}}, {4, {1}}}},
        {"effect with colourful off", EffectChange(13, false), {{0, {13}}, {4, {0}}}},
        {"effect 10 has the colour set but writes no flag", EffectChange(10, true), {{0, {10}}}},
        {"per-key effect", EffectChange(20, false), {{0, {20}}}},
        {"brightness", BrightnessChange(5), {{1, {5}}}},
        {"speed", SpeedChange(0), {{2, {0}}}},
        {"first direction", DirectionChange(true), {{3, {0xFF}}}},
        {"second direction", DirectionChange(false), {{3, {0x00}}}},
        {"picked colour: single colour, then red, green, blue",
         ColourChange(MakeColour(0x12, 0x34, 0x56)),
         {{4, {0}}, {5, {0x12, 0x34, 0x56}}}},
        {"colourful on", ColourfulChange(true), {{4, {1}}}},
        {"colourful off", ColourfulChange(false), {{4, {0}}}},
        {"colour choice", ColourChoiceChange(2), {{17, {2}}}},
        {"report rate", ReportRateChange(3), {{15, {3}}}},
        {"factory lighting", ResetChange(), {{0, ResetBytes()}}},
    };
    for (const ChangeCase& c : cases) {
        EXPECT_EQ(c.change.writes, c.writes) << c.name;
    }
    // The reset is a single write of kResetLength bytes from offset 0, not one write per field.
    ASSERT_EQ(ResetChange().writes.size(), 1u);
    EXPECT_EQ(ResetChange().writes[0].bytes.size(), kResetLength);
}

TEST(LightingChanges, OnlyTheColourfulEffectsWriteTheFlagOnSelection) {
    // The same codes as the rows with writesColourful set in EachKnownCodeShowsItsControls; 10
    // uses colour set A but is left out.
    const std::set<int> colourful = {1, 2, 3, 5, 7, 8, 9, 13, 14, 15};
    // Codes 0-40 include unknown ones, which write only the effect byte.
    for (int code = 0; code <= 40; ++code) {
        std::vector<FieldWrite> expected = {{0, {static_cast<std::uint8_t>(code)}}};
        if (colourful.contains(code)) {
            expected.push_back({4, {1}});
        }
        // The flag is always passed as true, so only the code decides whether offset 4 is written.
        EXPECT_EQ(EffectChange(code, true).writes, expected) << "effect " << code;
    }
}

TEST(LightingChanges, ApplyChangeTouchesOnlyTheWrittenBytes) {
    RecordBytes record;
    // Filling with 0xEE makes any byte outside the writes show up as changed.
    record.fill(0xEE);
    ApplyChange(record, ColourChange(MakeColour(0x12, 0x34, 0x56)));
    RecordBytes expected;
    expected.fill(0xEE);
    expected[4] = 0x00;
    expected[5] = 0x12;
    expected[6] = 0x34;
    expected[7] = 0x56;
    EXPECT_EQ(record, expected);

    // The reset overwrites bytes 0-34, and everything from 35 on must still be 0xEE.
    ApplyChange(record, ResetChange());
    const std::vector<std::uint8_t> reset = ResetBytes();
    EXPECT_TRUE(std::equal(reset.begin(), reset.end(), record.begin()));
    EXPECT_TRUE(std::all_of(record.begin() + 35, record.end(), [](auto b) { return b == 0xEE; }));
}

TEST(LightingChanges, ResetStateIsWhatAFreshReadOfTheResetGives) {
    RecordBytes record;
    record.fill(0xEE);
    ApplyChange(record, ResetChange());
    // ResetState must equal a decode of a record after the reset, so the panel shows the same
    // values as a fresh read would.
    const LightingState reset = ResetState();
    EXPECT_EQ(reset, DecodeRecord(record));
    EXPECT_EQ(reset.effect, 1);
    EXPECT_EQ(reset.brightness, 4);
    EXPECT_EQ(reset.speed, 2);
    EXPECT_FALSE(reset.FirstDirection());
    EXPECT_TRUE(reset.colourful);
    EXPECT_EQ(reset.colour, kWhite);
}

// --- Effects -------------------------------------------------------------------------------

struct BehaviourRow {
    // direction is compared only for rows whose controls include kDirectionControls; it defaults
    // to kLeftRight.
    int code;
    unsigned controls;
    bool writesColourful;
    DirectionStyle direction = DirectionStyle::kLeftRight;
};

TEST(Effects, EachKnownCodeShowsItsControls) {
    // Set A is the speed controls together with colour set A.
    constexpr unsigned kSetA = kSpeedControls | kColourSetA;
    const std::vector<BehaviourRow> rows = {
        {1, kSetA | kDirectionControls, true},
        {2, kSetA | kDirectionControls, true},
        {3, kSetA | kDirectionControls, true},
        {4, kSpeedControls, false},
        {5, kSetA, true},
        {6, kColourSetB, false},
        {7, kSetA, true},
        {8, kSetA, true},
        {9, kSetA, true},
        {10, kSetA, false},
        {11, kSpeedControls, false},
        {12, kSpeedControls | kDirectionControls, false, DirectionStyle::kUpDown},
        {13, kSetA, true},
        {14, kSetA, true},
        {15, kSetA, true},
        {16, kColourSetB, false},
        {17, kColourChoiceControls, false},
        {18, kDirectionControls, false, DirectionStyle::kOutwardInward},
        {20, kPerKeyControls, false},
    };
    for (const BehaviourRow& row : rows) {
        const EffectBehaviour* behaviour = BehaviourOf(row.code);
        // ASSERT stops the test at the first code with no behaviour, so behaviour is never null
        // where it is dereferenced below.
        ASSERT_NE(behaviour, nullptr) << "effect " << row.code;
        EXPECT_EQ(behaviour->code, row.code);
        EXPECT_EQ(behaviour->controls, row.controls) << "effect " << row.code;
        EXPECT_EQ(behaviour->writesColourful, row.writesColourful) << "effect " << row.code;
        if (row.controls & kDirectionControls) {
            EXPECT_EQ(behaviour->direction, row.direction) << "effect " << row.code;
        }
    }
    // The per-key effect shows its own controls and no speed.
    EXPECT_TRUE(Shows(20, kPerKeyControls));
    EXPECT_FALSE(Shows(20, kSpeedControls));
}

TEST(Effects, UnknownCodesHaveNoBehaviourAndShowNothing) {
    // 19 lies between known codes, and -1 and 255 lie outside them. Each has no behaviour, and
    // Shows answers false rather than failing.
    for (int code : {0, 19, 21, 32, 255, -1}) {
        EXPECT_EQ(BehaviourOf(code), nullptr) << code;
        EXPECT_FALSE(Shows(code, kSpeedControls)) << code;
        EXPECT_FALSE(Shows(code, kPerKeyControls)) << code;
    }
}

TEST(Effects, DirectionControlsTakeThePlacementOfTheEffect) {
    // Codes 1-3 give "2" and 12 gives "3". Code 18 gives an empty suffix even though it shows
    // direction controls, as do codes without direction and unknown codes.
    const std::vector<std::pair<int, std::string>> placements = {
        {1, "2"}, {2, "2"}, {3, "2"}, {12, "3"}, {18, ""}, {4, ""}, {20, ""}, {0, ""}, {99, ""},
    };
    for (const auto& [code, suffix] : placements) {
        EXPECT_EQ(DirectionPlacementSuffix(code), suffix) << "effect " << code;
    }
}

TEST(EffectIndexTable, ListsTheKeyboardsCodesInItsOrder) {
    EffectIndexTable table;
    // A table that has not been built lists nothing.
    EXPECT_EQ(table.Size(), 0);
    EXPECT_EQ(table.IndexOfCode(0), -1);  // the empty rows hold no code

    const std::vector<int> codes = {1, 2, 20};
    // Build keeps the given order, so a code's index is its place in the list.
    table.Build(codes);
    EXPECT_EQ(table.Size(), 3);
    EXPECT_EQ(table.IndexOfCode(1), 0);
    EXPECT_EQ(table.IndexOfCode(2), 1);
    EXPECT_EQ(table.IndexOfCode(20), 2);
    EXPECT_EQ(table.IndexOfCode(5), -1);
    EXPECT_EQ(table.IndexOfCode(0), -1);
    EXPECT_EQ(table.CodeAt(2), 20);
    // A position past the end or a negative one gives -1.
    EXPECT_EQ(table.CodeAt(3), -1);
    EXPECT_EQ(table.CodeAt(-1), -1);
    EXPECT_TRUE(table.Lists(20));
    EXPECT_FALSE(table.Lists(4));

    // Empty slots are skipped; a new build replaces the old list.
    const std::vector<int> sparse = {0, 12, 0, 4};
    // Code 0 marks an empty slot and is dropped, so 12 and 4 move to positions 0 and 1, and 20
    // from the previous build is gone.
    table.Build(sparse);
    EXPECT_EQ(table.Size(), 2);
    EXPECT_EQ(table.CodeAt(0), 12);
    EXPECT_EQ(table.CodeAt(1), 4);
    EXPECT_EQ(table.IndexOfCode(20), -1);
    EXPECT_EQ(table.CodeAt(2), -1);
}

TEST(EffectIndexTable, HoldsAtMost32Codes) {
    std::vector<int> codes;
    for (int code = 1; code <= 40; ++code) {
        codes.push_back(code);
    }
    EffectIndexTable table;
    // Of the codes 1-40, only the first kEffectSlots are kept: 1-32 stay in order and 33-40 are
    // dropped.
    table.Build(codes);
    EXPECT_EQ(table.Size(), kEffectSlots);
    EXPECT_EQ(table.IndexOfCode(32), 31);
    EXPECT_EQ(table.IndexOfCode(33), -1);
    EXPECT_EQ(table.CodeAt(32), -1);
}

// --- User modes: painting ------------------------------------------------------------------

constexpr model::KeyButtonId kKeyA = 1058;  // colour index 64
constexpr ColourIndex kKeyAIndex = 64;
constexpr model::KeyButtonId kEsc = 1022;  // colour index 0
// A G key's button id, used below as a key that cannot be painted.
constexpr model::KeyButtonId kG1 = 1000;
// The three colours differ, so each result shows which of them it came from.
constexpr Colour kBase = MakeColour(10, 10, 10);
constexpr Colour kPaint = MakeColour(0, 255, 0);
constexpr Colour kNewBase = MakeColour(0, 0, 255);

// The colour indices of the keys that can be painted: the 106 keys and Fn.
std::set<ColourIndex> PaintableIndices() {
    // Fn is not in kKeyButtonOrder, so it is added by hand; the set removes duplicate indices.
    std::set<ColourIndex> indices = {kFnColourIndex};
    for (const model::KeyButtonRow& row : model::kKeyButtonOrder) {
        indices.insert(row.colourIndex);
    }
    return indices;
}

// The colour indices a mode keeps an entry for: those and the G keys' shared one.
std::set<ColourIndex> KeyIndices() {
    std::set<ColourIndex> indices = PaintableIndices();
    // All G keys share this one index, so it is listed once.
    indices.insert(model::kGKeyColourIndex);
    return indices;
}

// Every key showing the base colour, with the brush in hand.
UserMode PlainMode() {
    // Indices outside KeyIndices keep the default values of UserMode.
    UserMode mode;
    mode.number = 1;
    mode.tool = kBrushTool;
    mode.base = kBase;
    mode.paint = kPaint;
    for (ColourIndex index : KeyIndices()) {
        mode.colours[static_cast<std::size_t>(index)] = kBase;
        mode.baseFlags[static_cast<std::size_t>(index)] = true;
    }
    return mode;
}

TEST(UserModePaint, KeysHaveTheirColourIndexAndGKeysAreNeverPainted) {
    // Fn's index is 110, and Fn is both paintable and shown. G keys show the shared index but
    // cannot be painted, and the panel control 1167 has neither index.
    EXPECT_EQ(PaintableColourIndex(kKeyA), kKeyAIndex);
    EXPECT_EQ(PaintableColourIndex(kEsc), 0);
    EXPECT_EQ(PaintableColourIndex(kFnButtonId), 110);
    EXPECT_EQ(ShownColourIndex(kFnButtonId), 110);
    for (model::KeyButtonId g : model::kGKeyButtons) {
        EXPECT_EQ(PaintableColourIndex(g), std::nullopt) << g;
        EXPECT_EQ(ShownColourIndex(g), model::kGKeyColourIndex) << g;
    }
    EXPECT_EQ(PaintableColourIndex(1167), std::nullopt);  // a panel control
    EXPECT_EQ(ShownColourIndex(1167), std::nullopt);

    // KeyColourIndices lists exactly the paintable keys plus the G-key index.
    const auto listed = KeyColourIndices();
    EXPECT_EQ(std::set<ColourIndex>(listed.begin(), listed.end()), KeyIndices());
}

TEST(UserModePaint, TheBrushPaintsAndTheBaseToolRestores) {
    UserMode mode = PlainMode();
    // The brush gives the key the paint colour and clears its base flag. The result reports index,
    // colour and base state for the caller to save or show.
    const auto painted = Paint(mode, kKeyA);
    ASSERT_TRUE(painted);
    EXPECT_EQ(painted->index, kKeyAIndex);
    EXPECT_EQ(painted->colour, kPaint);
    EXPECT_FALSE(painted->base);
    EXPECT_EQ(mode.colours[kKeyAIndex], kPaint);
    EXPECT_FALSE(mode.baseFlags[kKeyAIndex]);

    const auto fn = Paint(mode, kFnButtonId);
    ASSERT_TRUE(fn);
    EXPECT_EQ(fn->index, kFnColourIndex);
    EXPECT_EQ(mode.colours[kFnColourIndex], kPaint);

    // The base tool puts the mode's base colour back and sets the flag again.
    mode.tool = kBaseTool;
    const auto restored = Paint(mode, kKeyA);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->colour, kBase);
    EXPECT_TRUE(restored->base);
    EXPECT_EQ(mode.colours[kKeyAIndex], kBase);
    EXPECT_TRUE(mode.baseFlags[kKeyAIndex]);

    // A given brush colour paints as the brush does, whatever the tool.
    const auto brushed = Paint(mode, kEsc, MakeColour(1, 2, 3));
    ASSERT_TRUE(brushed);
    EXPECT_EQ(brushed->colour, MakeColour(1, 2, 3));
    EXPECT_FALSE(brushed->base);
    EXPECT_EQ(mode.colours[0], MakeColour(1, 2, 3));
    EXPECT_FALSE(mode.baseFlags[0]);
}

TEST(UserModePaint, ClicksThatPaintNothingLeaveTheModeAlone) {
    const UserMode plain = PlainMode();
    struct Click {
        const char* name;
        model::KeyButtonId button;
        int tool;
    };
    // G keys with either tool, a panel control, and tools 2 and -1, which are neither brush nor
    // base tool.
    for (const Click& click : {Click{"G key", kG1, kBrushTool}, Click{"G key", 1143, kBaseTool},
                               Click{"panel control", 1167, kBrushTool},
                               Click{"unknown tool", kKeyA, 2}, Click{"unknown tool", kKeyA, -1}}) {
        UserMode mode = plain;
        mode.tool = click.tool;
        EXPECT_EQ(Paint(mode, click.button), std::nullopt) << click.name;
        // The tool is put back before comparing, so only a change Paint itself made would show.
        mode.tool = plain.tool;
        EXPECT_EQ(mode, plain) << click.name;
    }
}

TEST(UserModePaint, ANewBaseColourRecoloursOnlyTheUnpaintedKeys) {
    UserMode mode = PlainMode();
    // One key is painted first, so not every key shows the base colour.
    ASSERT_TRUE(Paint(mode, kKeyA));

    // The result lists each recoloured index once: every key index, the G-key index included,
    // except the painted one.
    const std::vector<ColourIndex> recoloured = ChangeBaseColour(mode, kNewBase);
    std::set<ColourIndex> expected = KeyIndices();
    expected.erase(kKeyAIndex);
    EXPECT_EQ(std::set<ColourIndex>(recoloured.begin(), recoloured.end()), expected);
    EXPECT_EQ(recoloured.size(), expected.size());  // each once
    EXPECT_EQ(mode.base, kNewBase);
    EXPECT_EQ(mode.colours[kKeyAIndex], kPaint);
    EXPECT_FALSE(mode.baseFlags[kKeyAIndex]);
    for (ColourIndex index : expected) {
        EXPECT_EQ(mode.colours[static_cast<std::size_t>(index)], kNewBase) << index;
        EXPECT_TRUE(mode.baseFlags[static_cast<std::size_t>(index)]) << index;
    }

    // The same colour again changes nothing.
    const UserMode before = mode;
    // An unchanged base colour recolours nothing and returns an empty list.
    EXPECT_TRUE(ChangeBaseColour(mode, kNewBase).empty());
    EXPECT_EQ(mode, before);

    // A key given the base colour back with tool 1 follows the next change.
    mode.tool = kBaseTool;
    ASSERT_TRUE(Paint(mode, kKeyA));
    const std::vector<ColourIndex> again = ChangeBaseColour(mode, kWhite);
    // Restored with the base tool, the key carries the base flag again and so follows the next
    // change to kWhite.
    EXPECT_NE(std::find(again.begin(), again.end(), kKeyAIndex), again.end());
    EXPECT_EQ(mode.colours[kKeyAIndex], kWhite);
}

TEST(UserModePaint, BaseFlagsFollowTheColours) {
    UserMode mode = PlainMode();
    mode.colours[kKeyAIndex] = kPaint;  // painted, flag still set
    mode.baseFlags[0] = false;          // shows the base colour, flag clear
    // Each flag is set from whether the key's colour equals the base, whatever the flag held
    // before.
    RecomputeBaseFlags(mode);
    EXPECT_FALSE(mode.baseFlags[kKeyAIndex]);
    EXPECT_TRUE(mode.baseFlags[0]);
    EXPECT_TRUE(mode.baseFlags[model::kGKeyColourIndex]);
}

TEST(UserModePaint, TheUploadCarriesRedGreenBluePerIndexAndZerosPastTheTable) {
    UserMode mode;
    // Index i gets red i, green 0x80 and blue 255 - i, so every index's bytes differ.
    for (int i = 0; i < kColourIndexCount; ++i) {
        mode.colours[static_cast<std::size_t>(i)] =
            MakeColour(static_cast<std::uint8_t>(i), 0x80, static_cast<std::uint8_t>(255 - i));
    }
    // Red sits in the low byte, so 0x332211 uploads as 11 22 33.
    mode.colours[0] = 0x332211;
    mode.colours[125] = 0x665544;

    const ColourUpload bytes = UploadBytes(mode);
    // 8 × 54 = 432 bytes, three per index for 144 indices, so index 125 starts at byte 375.
    ASSERT_EQ(bytes.size(), 8u * 54u);
    // index 0: 11 22 33; index 1: 01 80 FE; index 125 at byte 375: 44 55 66
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6),
              (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x01, 0x80, 0xFE}));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 375, bytes.begin() + 378),
              (std::vector<std::uint8_t>{0x44, 0x55, 0x66}));
    // Indices 1-124 keep the pattern given above; 0 and 125 were overwritten.
    for (int i = 1; i < 125; ++i) {
        const auto at = static_cast<std::size_t>(i) * 3;
        EXPECT_EQ(bytes[at], i);
        EXPECT_EQ(bytes[at + 1], 0x80);
        EXPECT_EQ(bytes[at + 2], 255 - i);
    }
    // Indices 126-143 belong to no key.
    EXPECT_TRUE(std::all_of(bytes.begin() + 378, bytes.end(), [](auto b) { return b == 0; }));
}

TEST(UserModePaint, EntriesAreWrittenAsDecimalFields) {
    // ColourText writes red, green and blue in decimal, and KeyEntryText adds 1 or 0 for the base
    // flag.
    EXPECT_EQ(ColourText(MakeColour(255, 0, 10)), "255,0,10");
    EXPECT_EQ(ColourText(0), "0,0,0");
    EXPECT_EQ(KeyEntryText(MakeColour(255, 0, 10), true), "255,0,10,1");
    EXPECT_EQ(KeyEntryText(MakeColour(1, 22, 133), false), "1,22,133,0");
}

// --- User-mode files -------------------------------------------------------------------------

class UserModeFileTest : public ::testing::Test {
  protected:
    // Every test in the fixture uses one file name inside its own temporary folder.
    fs::path FilePath() const { return dir / "UserDengColor_0.userd"; }
    UserModeFile File() const { return UserModeFile(FilePath()); }
    // Reads the file's text apart from UserModeFile, so what was written is checked apart from how
    // Load reads it; an absent key gives nullopt.
    std::optional<std::string> Raw(std::string_view section, std::string_view key) const {
        const IniDocument document(testing::ReadText(FilePath()));
        const auto value = document.Find(section, key);
        return value ? std::optional<std::string>(*value) : std::nullopt;
    }

    testing::TempDir dir;
};

void ExpectDefaults(const UserModeFile& file, const char* what) {
    // Defaults: present mode 0 and each name "0". Load keeps the asked-for number and gives the
    // brush tool, base and paint 0, and kDefaultKeyColour on each paintable key. Every flag is
    // set, the G-key index included.
    EXPECT_EQ(file.PresentMode(), 0) << what;
    for (const std::string& name : file.Names()) {
        EXPECT_EQ(name, "0") << what;
    }
    const UserMode mode = file.Load(4);
    EXPECT_EQ(mode.number, 4) << what;
    EXPECT_EQ(mode.tool, kBrushTool) << what;
    EXPECT_EQ(mode.base, 0u) << what;
    EXPECT_EQ(mode.paint, 0u) << what;
    for (ColourIndex index : PaintableIndices()) {
        EXPECT_EQ(mode.colours[static_cast<std::size_t>(index)], kDefaultKeyColour)
            << what << ", index " << index;
    }
    for (ColourIndex index : KeyIndices()) {
        EXPECT_TRUE(mode.baseFlags[static_cast<std::size_t>(index)]) << what << ", index " << index;
    }
}

TEST_F(UserModeFileTest, WhatCannotBeReadGivesTheDefaults) {
    ExpectDefaults(File(), "missing file");

    // The length is given so the leading NUL byte does not end the string.
    dir.Write("UserDengColor_0.userd", std::string("\x00\xFF\xFE[[Mode4\n=\n\x01\x02", 13));
    ExpectDefaults(File(), "garbage");

    // mode=12 is a number yet reads as 0, and tool, jcolor, color and key 64 hold text that is no
    // number.
    dir.Write("UserDengColor_0.userd",
              "[PRESENTMODE]\nmode=12\n[Mode4]\ntool=x\njcolor=a,b,c\ncolor=\n64=banana\n");
    ExpectDefaults(File(), "values that are no numbers");

    dir.Write("UserDengColor_0.userd", "[PRESENTMODE]\nmode=-1\n");
    EXPECT_EQ(File().PresentMode(), 0);
    dir.Write("UserDengColor_0.userd", "[PRESENTMODE]\nmode=9\n");
    EXPECT_EQ(File().PresentMode(), 9);
}

TEST_F(UserModeFileTest, AnyNonZeroBaseFlagReadsAsSet) {
    // The fourth field of a key entry is the base flag: any non-zero value, even a negative one,
    // reads as set.
    const std::vector<std::pair<std::string, bool>> flags = {
        {"1", true}, {"7", true}, {"-1", true}, {"0", false}};
    for (const auto& [flag, base] : flags) {
        dir.Write("UserDengColor_0.userd", "[Mode2]\n64=1,2,3," + flag + "\n");
        const UserMode mode = File().Load(2);
        EXPECT_EQ(mode.colours[kKeyAIndex], MakeColour(1, 2, 3)) << flag;
        EXPECT_EQ(mode.baseFlags[kKeyAIndex], base) << flag;
    }
}

TEST_F(UserModeFileTest, SavedKeysAndToolsReadBackAndKeepTheRest) {
    // A name and a Mode3 entry that the saves below must leave as they are.
    dir.Write("UserDengColor_0.userd", "[MODENAME]\n0=Keep\n[Mode3]\n64=9,9,9,1\n");
    // The file has no Mode4 section, so this is a default mode 4.
    UserMode mode = File().Load(4);
    mode.tool = kBaseTool;
    mode.base = MakeColour(1, 2, 3);
    mode.paint = MakeColour(10, 11, 12);
    mode.colours[kKeyAIndex] = MakeColour(200, 100, 0);
    mode.baseFlags[kKeyAIndex] = false;
    mode.colours[kFnColourIndex] = MakeColour(1, 2, 3);
    mode.baseFlags[kFnColourIndex] = true;
    // SaveKeys writes only the listed indices, and SaveTools writes tool, jcolor from the base and
    // color from the paint.
    const std::vector<ColourIndex> saved = {kKeyAIndex, kFnColourIndex};
    ASSERT_TRUE(File().SaveKeys(mode, saved));
    ASSERT_TRUE(File().SaveTools(mode));

    EXPECT_EQ(Raw("Mode4", "64"), "200,100,0,0");
    EXPECT_EQ(Raw("Mode4", "110"), "1,2,3,1");
    EXPECT_EQ(Raw("Mode4", "tool"), "1");
    EXPECT_EQ(Raw("Mode4", "jcolor"), "1,2,3");
    EXPECT_EQ(Raw("Mode4", "color"), "10,11,12");
    EXPECT_EQ(Raw("Mode4", "0"), std::nullopt);  // only the keys given
    EXPECT_EQ(Raw("Mode3", "64"), "9,9,9,1");
    EXPECT_EQ(Raw("MODENAME", "0"), "Keep");

    // The saved mode reads back with every paintable key equal; keys never saved are defaults on
    // both sides.
    const UserMode read = File().Load(4);
    EXPECT_EQ(read.number, 4);
    EXPECT_EQ(read.tool, mode.tool);
    EXPECT_EQ(read.base, mode.base);
    EXPECT_EQ(read.paint, mode.paint);
    for (ColourIndex index : PaintableIndices()) {
        const auto i = static_cast<std::size_t>(index);
        EXPECT_EQ(read.colours[i], mode.colours[i]) << index;
        EXPECT_EQ(read.baseFlags[i], mode.baseFlags[i]) << index;
    }
}

TEST_F(UserModeFileTest, EveryKeystrokeOfARenameIsWritten) {
    // Another slot is named first, to show later renames leave it alone.
    ASSERT_TRUE(File().Rename(1, "Other"));
    std::string typed;
    for (char c : std::string("Neon")) {
        typed += c;
        // Every growing prefix is written and read back at once, each time through a new
        // UserModeFile, so nothing is held between calls.
        ASSERT_TRUE(File().Rename(3, typed));
        EXPECT_EQ(Raw("MODENAME", "3"), typed);
        EXPECT_EQ(File().Names()[3], typed);
    }
    // An empty name is stored as an empty value rather than removed, and slot 0, never named,
    // still reads "0".
    ASSERT_TRUE(File().Rename(3, ""));
    EXPECT_EQ(Raw("MODENAME", "3"), "");
    EXPECT_EQ(File().Names()[1], "Other");
    EXPECT_EQ(File().Names()[0], "0");
}

TEST_F(UserModeFileTest, NamesKeepTheirBlanksAndQuotes) {
    // Leading and trailing blanks, double and single quotes and a tab must all come back exactly
    // as given.
    for (const std::string name : {" Desk ", "\"Neon\"", "'a'", "x\t"}) {
        ASSERT_TRUE(File().Rename(4, name));
        EXPECT_EQ(File().Names()[4], name);
    }
}

TEST_F(UserModeFileTest, LongNamesAreCutTo259Characters) {
    // 300 characters in, the first 259 kept.
    ASSERT_TRUE(File().Rename(2, std::string(300, 'x')));
    EXPECT_EQ(Raw("MODENAME", "2"), std::string(259, 'x'));
    EXPECT_EQ(File().Names()[2], std::string(259, 'x'));

    // Characters, not bytes: no sequence is cut in half.
    std::string accented;
    for (int i = 0; i < 300; ++i) {
        // Two bytes per character, so cutting at 259 characters keeps 518 bytes.
        accented += "\xC3\xA9";  // e acute
    }
    ASSERT_TRUE(File().Rename(2, accented));
    EXPECT_EQ(Raw("MODENAME", "2"), accented.substr(0, 2 * 259));
}

TEST_F(UserModeFileTest, TheModeInUseIsWritten) {
    ASSERT_TRUE(File().SetPresentMode(7));
    EXPECT_EQ(Raw("PRESENTMODE", "mode"), "7");
    EXPECT_EQ(File().PresentMode(), 7);
}

TEST_F(UserModeFileTest, ResetFromTemplateTakesTheTemplatesContent) {
    // The blank line must survive too, since the reset copies the template byte for byte.
    const std::string templateText = "[PRESENTMODE]\nmode=7\n\n[MODENAME]\n7=Seven\n";
    const fs::path templateFile = dir.Write("template.userd", templateText);
    ASSERT_TRUE(File().Rename(0, "Mine"));
    ASSERT_TRUE(File().ResetFromTemplate(templateFile));
    EXPECT_EQ(testing::ReadText(FilePath()), templateText);
    EXPECT_EQ(File().PresentMode(), 7);
    EXPECT_EQ(File().Names()[7], "Seven");

    // Without a template there is nothing to reset to: the user's modes stay.
    ASSERT_TRUE(File().Rename(0, "Mine again"));
    const std::string before = testing::ReadText(FilePath());
    // A missing template gives a kFile error, and the user's file keeps its text.
    const Status reset = File().ResetFromTemplate(dir / "no-template");
    ASSERT_FALSE(reset);
    EXPECT_EQ(reset.error().code, ErrorCode::kFile);
    EXPECT_EQ(testing::ReadText(FilePath()), before);
}

// Two programs painting at once (two keyboards share the files): each change reads, changes
// and writes the file under one lock, so neither loses the other's keys.
TEST_F(UserModeFileTest, TwoProcessesEditingOneFileKeepEachOthersChanges) {
    // The parent paints indices 0-39 and the child 40-79, so the two sets never overlap.
    const std::span<const ColourIndex> indices = KeyColourIndices();
    constexpr std::size_t kEach = 40;
    ASSERT_GE(indices.size(), 2 * kEach);
    const auto paintFrom = [&](std::size_t first, Colour colour) {
        UserModeFile file = File();
        // Each process loads once and saves one index per SaveKeys call. Its copy in memory misses
        // the other's later keys, so only a save of just the given index, done under the lock,
        // keeps both.
        UserMode mode = file.Load(0);
        for (std::size_t i = first; i < first + kEach; ++i) {
            mode.colours[static_cast<std::size_t>(indices[i])] = colour;
            const std::array<ColourIndex, 1> one = {indices[i]};
            if (!file.SaveKeys(mode, one)) {
                return false;
            }
        }
        return true;
    };
    const Colour first = MakeColour(1, 2, 3);
    const Colour second = MakeColour(4, 5, 6);
    // _exit ends the child without the parent's atexit handlers or stdio flushing; its status
    // reports whether every save succeeded.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(paintFrom(kEach, second) ? 0 : 1);
    }
    const bool painted = paintFrom(0, first);
    int status = 0;
    // The parent waits for the child before any ASSERT can return, so no child is left running.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(painted);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const UserMode mode = File().Load(0);
    int kept = 0;
    for (std::size_t i = 0; i < 2 * kEach; ++i) {
        // Counts keys showing their own painter's colour; all 80 must.
        kept += mode.colours[static_cast<std::size_t>(indices[i])] == (i < kEach ? first : second);
    }
    EXPECT_EQ(kept, static_cast<int>(2 * kEach));
}

using testing::FileSizeLimit;

TEST_F(UserModeFileTest, AChangeThatCannotBeWrittenIsAnErrorAndKeepsTheOldFile) {
    ASSERT_TRUE(File().Rename(0, "Kept"));
    ASSERT_TRUE(File().SetPresentMode(2));
    const std::string before = testing::ReadText(FilePath());
    const fs::path templateFile = dir.Write("template.userd", "[MODENAME]\n0=From template\n");
    UserMode mode = File().Load(2);
    mode.colours[kKeyAIndex] = kPaint;
    mode.tool = kBaseTool;
    const std::vector<ColourIndex> key = {kKeyAIndex};

    // Each kind of write UserModeFile offers is tried three ways: a full disk, a read-only folder
    // and a missing folder.
    const std::vector<std::pair<const char*, std::function<Status(UserModeFile&)>>> changes = {
        {"mode in use", [](UserModeFile& f) { return f.SetPresentMode(5); }},
        {"rename", [](UserModeFile& f) { return f.Rename(0, "Lost name"); }},
        {"keys", [&](UserModeFile& f) { return f.SaveKeys(mode, key); }},
        {"tools", [&](UserModeFile& f) { return f.SaveTools(mode); }},
        {"reset", [&](UserModeFile& f) { return f.ResetFromTemplate(templateFile); }},
    };
    for (const auto& [what, change] : changes) {
        {
            // full is scoped to this block, so the limit ends before the file is read back.
            FileSizeLimit full(8);
            UserModeFile file = File();
            const Status written = change(file);
            EXPECT_FALSE(written) << what << " on a full disk";
        }
        // The old text must be there byte for byte: a failed write must leave neither a cut nor an
        // empty file.
        EXPECT_EQ(testing::ReadText(FilePath()), before) << what << " on a full disk";

        if (::geteuid() != 0) {  // root writes into read-only folders
            // With only read and search rights, the file can be read but nothing can be created in
            // the folder. Rights are given back before the checks, so a failure cannot leave the
            // folder locked for TempDir.
            fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
            UserModeFile file = File();
            const Status written = change(file);
            fs::permissions(dir.path(), fs::perms::owner_all);
            EXPECT_FALSE(written) << what << " in a read-only folder";
            EXPECT_EQ(testing::ReadText(FilePath()), before) << what << " in a read-only folder";
        }

        // The folder does not exist; each change must fail without creating it.
        UserModeFile lost(dir / "gone" / "UserDengColor_0.userd");
        EXPECT_FALSE(change(lost)) << what << " in a missing folder";
        EXPECT_FALSE(fs::exists(dir / "gone")) << what;
    }
}

// The template that ships with the program: ten named modes, each with an entry for every key
// that can be painted, whose base flag tells whether the key shows the mode's base colour.
TEST(UserModeTemplate, EveryModeHoldsEveryKeyConsistently) {
    const fs::path templateFile = fs::path(Q804_SOURCE_DIR) / "data/Skins/UserDengColor_3.userd";
    const IniDocument document(testing::ReadText(templateFile));
    const UserModeFile file(templateFile);
    // The template starts in mode 0.
    EXPECT_EQ(file.PresentMode(), 0);
    // Each mode needs a name, its three tool entries and an entry for every paintable key.
    for (int m = 0; m < kUserModeCount; ++m) {
        const std::string section = "Mode" + std::to_string(m);
        EXPECT_TRUE(document.Find("MODENAME", std::to_string(m))) << m;
        EXPECT_TRUE(document.Find(section, "tool")) << section;
        EXPECT_TRUE(document.Find(section, "jcolor")) << section;
        EXPECT_TRUE(document.Find(section, "color")) << section;
        const UserMode mode = file.Load(m);
        for (ColourIndex index : PaintableIndices()) {
            EXPECT_TRUE(document.Find(section, std::to_string(index))) << section << " " << index;
            const auto i = static_cast<std::size_t>(index);
            // A flag is set exactly when the key's colour equals the mode's base, so a new base
            // colour recolours the right keys.
            EXPECT_EQ(mode.baseFlags[i], mode.colours[i] == mode.base) << section << " " << index;
        }
    }
}

}  // namespace
}  // namespace q804::lighting
