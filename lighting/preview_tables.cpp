/*
 * Builds, at compile time, the lighting preview's colour wheel, palette and intensity curves from
 * short hand-written segments. It also holds the fixed key tables the effects walk: the grid, the
 * preview order with each key's colour index, the shuffle, the rings and the demonstration's rows
 * and pairs. A 228-entry lookup from button id to colour index is built once from kPreviewOrder,
 * and LevelIndexOf, kKeyGridLevels and the compile-time checks all read through it. The
 * static_asserts hold the tables to each other: every key the grid, rings and demo script name
 * must be in kPreviewOrder, no two preview keys may share a colour index, and the shuffle must be
 * a permutation, so an edit that breaks one of these stops the build.
 */
#include "lighting/preview_tables.h"

#include <algorithm>
#include <cstddef>

namespace q804::lighting {

namespace {

// One sixth of the wheel: the channel that comes up and the one that goes down.
constexpr std::array<std::uint8_t, 32> kRising = {
    1,  3,  5,  7,   10,  14,  18,  22,  26,  32,  38,  44,  50,  57,  65,  73,
    81, 89, 99, 109, 119, 129, 140, 152, 164, 176, 188, 200, 213, 227, 241, 255,
};
// kRising starts at 1 and ends at 255, while kFalling starts below 255 and ends at 0, so no
// segment repeats its neighbour's last colour. Segment 0 opens at (255,1,0), segment 1 at
// (248,255,0), and the wheel closes on pure red at index 191.
constexpr std::array<std::uint8_t, 32> kFalling = {
    248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124, 114, 104, 94, 85, 77,
    69,  61,  53,  47,  41,  35,  29,  24,  20,  16,  12,  8,   6,   4,  2,  0,
};

// Each step of the loop fills the same offset in all six 32-entry segments, so 6 × 32 = 192
// entries fill kWheelSize. In each colour one channel sits at 255, one follows kRising or kFalling
// and one is 0. For i = 31, index 95 is (0,255,255) and index 127 is (0,0,255).
constexpr std::array<Colour, kWheelSize> MakeWheel() {
    std::array<Colour, kWheelSize> wheel{};
    for (std::size_t i = 0; i < 32; ++i) {
        const std::uint8_t up = kRising[i];
        const std::uint8_t down = kFalling[i];
        wheel[i] = MakeColour(255, up, 0);
        wheel[32 + i] = MakeColour(down, 255, 0);
        wheel[64 + i] = MakeColour(0, 255, up);
        wheel[96 + i] = MakeColour(0, down, 255);
        wheel[128 + i] = MakeColour(up, 0, 255);
        wheel[160 + i] = MakeColour(255, 0, down);
    }
    return wheel;
}

// The rising half of the ramp; the falling half is the same read backwards.
constexpr std::array<std::uint8_t, kRampSize / 2> kRampHalf = {
    22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
    77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
    158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255,
};

// Writes each half value twice, at i and at 95 − i, so the ramp climbs from 22 to 255 over indices
// 0–47 and falls back over 48–95; indices 47 and 48 both hold 255, as asserted below.
constexpr std::array<std::uint8_t, kRampSize> MakeRamp() {
    std::array<std::uint8_t, kRampSize> ramp{};
    for (std::size_t i = 0; i < kRampHalf.size(); ++i) {
        ramp[i] = kRampHalf[i];
        ramp[kRampSize - 1 - i] = kRampHalf[i];
    }
    return ramp;
}

// Seventeen steps from 0 to 255, filling pulse indices 0–16.
constexpr std::array<std::uint8_t, 17> kPulseAttack = {
    0, 4, 8, 14, 22, 33, 45, 61, 77, 94, 114, 134, 158, 182, 206, 234, 255,
};
// Picks up just under the ramp's last value of 22 and fades to 1 over pulse indices 64–79.
constexpr std::array<std::uint8_t, 16> kPulseTail = {
    20, 18, 16, 14, 12, 10, 9, 8, 7, 6, 5, 4, 3, 2, 2, 1,
};

// A quick rise, the ramp's fall from 248 to 22, a slow tail and silence.
constexpr std::array<std::uint8_t, kPulseSize> MakePulse() {
    // The array is zero-initialised, so the 48 entries left after the attack, fall and tail (17 +
    // 47 + 16 = 80) stay 0 and form the silence.
    std::array<std::uint8_t, kPulseSize> pulse{};
    std::size_t at = 0;
    for (std::uint8_t v : kPulseAttack) {
        pulse[at++] = v;
    }
    // Starts at 47 and decrements before the first read, so it reads kRampHalf[46] (248) down to
    // kRampHalf[0] (22). This skips the 255 the attack already ended on, and the 47 values land at
    // indices 17–63.
    for (std::size_t i = kRampHalf.size() - 1; i-- > 0;) {
        pulse[at++] = kRampHalf[i];
    }
    for (std::uint8_t v : kPulseTail) {
        pulse[at++] = v;
    }
    return pulse;
}

// Sixteen low levels that lead into the ramp's first value of 22.
constexpr std::array<std::uint8_t, 16> kBreatheLow = {
    3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20,
};

// Fills the first half with kBreatheLow, then kRampHalf (16 + 48 = 64 entries, indices 0–63), and
// mirrors it onto the second half, so the curve rises from 3 to 255 and falls back to 3.
constexpr std::array<std::uint8_t, kBreatheSize> MakeBreathe() {
    std::array<std::uint8_t, kBreatheSize> breathe{};
    std::size_t at = 0;
    for (std::uint8_t v : kBreatheLow) {
        breathe[at++] = v;
    }
    for (std::uint8_t v : kRampHalf) {
        breathe[at++] = v;
    }
    // Copies index i to 127 − i for every i below 64; for example, breathe[64] takes breathe[63]
    // (255) and breathe[127] takes breathe[0] (3).
    for (std::size_t i = 0; i < kBreatheSize / 2; ++i) {
        breathe[kBreatheSize - 1 - i] = breathe[i];
    }
    return breathe;
}

// A one-character name for an empty place, so the key tables below stay aligned column by column.
constexpr std::uint16_t _ = kNoPreviewKey;

}  // namespace

constexpr std::array<Colour, kWheelSize> kColourWheel = MakeWheel();

// Repeats the wheel from its start for indices 192–255, so that index 200 gives kColourWheel[8].
constexpr std::array<Colour, kPaletteSize> kPalette256 = [] {
    std::array<Colour, kPaletteSize> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = kColourWheel[i % kWheelSize];
    }
    return palette;
}();

constexpr std::array<std::uint8_t, kRampSize> kRamp96 = MakeRamp();
constexpr std::array<std::uint8_t, kPulseSize> kPulse128 = MakePulse();
constexpr std::array<std::uint8_t, kBreatheSize> kBreathe128 = MakeBreathe();

// A wide key repeats in each column it covers, as 1043 and 1042 do in columns 14 and 15;
// GridCellOf reports only the first of those columns.
constexpr std::array<GridColumn, kGridColumns> kKeyGrid = {{
    {_, _, _, _, 1082, 1083},              // 0
    {_, 1029, 1056, 1069, 1226, 1084},     // 1
    {1022, 1030, 1044, 1058, 1071, 1085},  // 2
    {1010, 1031, 1045, 1059, 1072, _},     // 3
    {1011, 1032, 1046, 1060, 1073, _},     // 4
    {1012, 1033, 1047, 1061, 1074, _},     // 5
    {1013, 1034, 1048, 1062, 1075, 1090},  // 6
    {_, 1035, 1049, 1063, 1076, _},        // 7
    {1014, 1036, 1050, 1064, 1077, _},     // 8
    {1015, 1037, 1051, 1065, 1078, 1086},  // 9
    {1023, 1038, 1052, 1066, 1079, 1086},  // 10
    {1024, 1039, 1053, 1067, 1080, 1174},  // 11
    {1025, 1040, 1054, 1068, _, 1088},     // 12
    {1026, 1041, 1055, 1070, _, _},        // 13
    {1027, 1043, 1042, _, 1227, 1089},     // 14
    {1028, 1043, 1042, _, 1081, 1089},     // 15
    {1091, 1094, 1097, _, _, 1100},        // 16
    {1092, 1095, 1098, _, 1103, 1101},     // 17
    {1093, 1096, 1099, _, _, 1102},        // 18
    {_, 1104, 1108, 1112, 1115, 1120},     // 19
    {_, 1105, 1109, 1113, 1116, 1120},     // 20
    {_, 1106, 1110, 1114, 1117, 1119},     // 21
    {_, 1107, _, 1111, 1118, _},           // 22
}};

// No two entries may share a colourIndex (LevelIndicesDistinct), and every button must lie in
// 1000–1227, because the lookup below is indexed by button − 1000.
constexpr std::array<PreviewKey, kPreviewKeyCount> kPreviewOrder = {{
    // The function row right to left, then round the left edge and along the bottom.
    {1093, 16},
    {1092, 15},
    {1091, 14},
    {1028, 12},
    {1027, 11},
    {1026, 10},
    {1025, 9},
    {1024, 8},
    {1023, 7},
    {1015, 6},
    {1014, 5},
    {1013, 4},
    {1012, 3},
    {1011, 2},
    {1010, 1},
    {1022, 0},
    {1029, 21},
    {1056, 42},
    {1069, 63},
    {1082, 84},
    {1083, 105},
    {1084, 106},
    {1085, 107},
    {1090, 108},
    {1086, 109},
    {1174, 110},
    {1088, 111},
    {1089, 113},
    {1100, 119},
    {1101, 120},
    {1102, 121},
    {1120, 123},
    {1119, 124},
    {1118, 104},
    {1111, 62},
    {1107, 41},
    {1106, 40},
    {1105, 39},
    {1104, 38},
    {1096, 37},
    {1095, 36},
    {1094, 35},
    // The digit row right to left, then the shift row left to right.
    {1043, 34},
    {1041, 33},
    {1040, 32},
    {1039, 31},
    {1038, 30},
    {1037, 29},
    {1036, 28},
    {1035, 27},
    {1034, 26},
    {1033, 25},
    {1032, 24},
    {1031, 23},
    {1030, 22},
    {1044, 43},
    {1058, 64},
    {1226, 85},
    {1071, 86},
    {1072, 87},
    {1073, 88},
    {1074, 89},
    {1075, 90},
    {1076, 91},
    {1077, 92},
    {1078, 93},
    {1079, 94},
    {1080, 95},
    {1227, 96},
    {1081, 97},
    {1103, 99},
    {1115, 101},
    {1116, 102},
    {1117, 103},
    {1114, 82},
    {1110, 61},
    {1109, 60},
    {1108, 59},
    {1099, 58},
    {1098, 57},
    {1097, 56},
    // The top letter row right to left, the home row left to right, the keypad's middle.
    {1042, 55},
    {1055, 54},
    {1054, 53},
    {1053, 52},
    {1052, 51},
    {1051, 50},
    {1050, 49},
    {1049, 48},
    {1048, 47},
    {1047, 46},
    {1046, 45},
    {1045, 44},
    {1059, 65},
    {1060, 66},
    {1061, 67},
    {1062, 68},
    {1063, 69},
    {1064, 70},
    {1065, 71},
    {1066, 72},
    {1067, 73},
    {1068, 74},
    {1070, 76},
    {1112, 80},
    {1113, 81},
}};

// Entries 0–103 are positions into kPreviewOrder, each appearing exactly once; the last two repeat
// position 0, as ShuffleIsPermutation requires.
constexpr std::array<std::uint8_t, kPreviewKeyCount> kShuffledOrder = {
    88, 24, 101, 57, 16, 69, 35,  34, 36, 51, 78, 18,  12,  66, 97, 9,  33, 41, 55, 52, 48, 95,
    77, 70, 10,  23, 39, 3,  102, 17, 65, 22, 31, 4,   85,  76, 15, 60, 54, 21, 83, 94, 6,  61,
    49, 20, 5,   14, 68, 98, 71,  27, 81, 1,  0,  87,  46,  75, 37, 73, 32, 79, 8,  29, 72, 56,
    44, 99, 13,  47, 42, 93, 91,  80, 86, 89, 43, 28,  58,  59, 38, 53, 2,  62, 64, 90, 96, 74,
    92, 40, 25,  26, 7,  30, 50,  84, 45, 67, 19, 103, 100, 82, 11, 63, 0,  0,
};

// Ring 0 is the single key 1052, and each later ring lists further keys. Unused places hold _, and
// every key named here must have a level (TablesHaveLevels).
constexpr std::array<KeyRing, kRingCount> kRingTable = {{
    {1052, _, _, _, _, _, _, _, _, _, _, _},
    {1038, 1051, 1065, 1066, 1053, 1039, _, _, _, _, _, _},
    {1024, 1037, 1050, 1064, 1077, 1078, 1079, 1067, 1054, 1040, _, _},
    {1023, 1036, 1049, 1063, 1076, 1086, 1080, 1068, 1055, 1041, 1025, _},
    {1015, 1035, 1048, 1062, 1075, 1174, 1227, 1070, 1042, 1043, 1026, 1027},
    {1014, 1034, 1047, 1061, 1074, 1090, 1088, 1089, 1097, 1094, 1028, 1081},
    {1013, 1033, 1046, 1060, 1073, 1100, 1103, 1098, 1095, 1091, _, _},
    {1012, 1032, 1045, 1059, 1072, 1101, 1102, 1099, 1096, 1093, 1092, _},
    {1011, 1031, 1044, 1058, 1226, 1071, 1085, 1115, 1112, 1108, 1104, _},
    {1010, 1030, 1056, 1069, 1082, 1084, 1120, 1116, 1113, 1109, 1105, _},
    {1022, 1029, 1083, 1119, 1117, 1114, 1110, 1106, _, _, _, _},
    {1118, 1111, 1107, _, _, _, _, _, _, _, _, _},
}};

// Each row names up to six keys, padded with _. Keys may repeat within and across rows, as 1065
// does three times in row 16.
constexpr std::array<DemoRow, kDemoRowCount> kDemoRows = {{
    {1022, 1118, _, _, _, _},
    {1010, 1119, _, _, _, _},
    {1011, 1120, _, _, _, _},
    {1012, 1102, 1029, 1118, _, _},
    {1013, 1101, 1030, 1117, _, _},
    {1014, 1100, 1031, 1116, _, _},
    {1015, 1089, 1032, 1115, 1056, 1111},
    {1023, 1088, 1033, 1103, 1044, 1114},
    {1024, 1174, 1034, 1081, 1045, 1113},
    {1025, 1086, 1035, 1080, 1046, 1112},
    {1041, 1078, 1036, 1079, 1047, _},
    {1055, 1065, 1037, 1078, 1048, _},
    {1068, 1051, 1038, 1065, 1049, 1070},
    {1080, 1038, 1039, 1051, 1050, 1068},
    {1079, 1039, 1053, 1038, 1051, 1067},
    {1078, 1040, 1066, 1039, 1052, 1066},
    {1065, 1041, 1065, 1053, 1053, 1065},
    {1051, 1055, 1051, 1066, 1054, _},
    {1038, 1068, _, _, _, _},
    {1039, 1080, _, _, _, _},
}};

// Pairs are checked one field at a time below, since DemoPair is a struct and not a key array.
constexpr std::array<DemoPair, kDemoPairCount> kDemoPairs = {{
    {1038, 1080},
    {1039, 1079},
    {1040, 1078},
    {1041, 1065},
    {1055, 1051},
    {1068, 1038},
    {1080, 1039},
    {1079, 1040},
    {1078, 1041},
    {1065, 1055},
    {1051, 1068},
    {1052, 1067},
    {1053, 1066},
    {1054, 1052},
    {1067, 1053},
    {1066, 1054},
}};

namespace {

// Key ids run 1000-1227 on the main window; the lookup covers them all.
constexpr int kFirstButton = 1000;
// 1000 + 228 = 1228, so ids 1000–1227 map to indices 0–227.
constexpr int kButtonSpan = 228;

// Starts all 228 slots at kNoLevelIndex, then writes each preview key's colour index at button −
// 1000; for example, button 1052 lands in slot 52 with index 51.
constexpr std::array<std::uint8_t, kButtonSpan> kLevelIndexByButton = [] {
    std::array<std::uint8_t, kButtonSpan> table{};
    table.fill(kNoLevelIndex);
    for (const PreviewKey& key : kPreviewOrder) {
        table[static_cast<std::size_t>(key.button - kFirstButton)] = key.colourIndex;
    }
    return table;
}();

// Range-checks first, so ids outside 1000–1227, negative ones included, give kNoLevelIndex instead
// of reading past the table.
constexpr std::uint8_t LevelIndexAt(int button) {
    if (button < kFirstButton || button >= kFirstButton + kButtonSpan) {
        return kNoLevelIndex;
    }
    return kLevelIndexByButton[static_cast<std::size_t>(button - kFirstButton)];
}

// --- What the tables promise each other, checked while compiling ---------------------------

static_assert(kColourWheel[0] == MakeColour(255, 1, 0));
// The wheel's last entry is pure red, one step short of the (255,1,0) it starts with.
static_assert(kColourWheel[191] == MakeColour(255, 0, 0));
static_assert(kPalette256[192] == kColourWheel[0] && kPalette256[255] == kColourWheel[63]);
// The ramp's peak is two entries wide, and the ramp ends on the value it began with.
static_assert(kRamp96[47] == 255 && kRamp96[48] == 255 && kRamp96[95] == 22);
// These pin the joins between attack, fall, tail and silence at indices 16/17, 63/64 and 79/80.
static_assert(kPulse128[16] == 255 && kPulse128[17] == 248 && kPulse128[63] == 22 &&
              kPulse128[64] == 20 && kPulse128[79] == 1 && kPulse128[80] == 0);
// These pin the join of the low lead-in and the ramp at 15/16, the peak at 63, and the mirrored
// end at 127.
static_assert(kBreathe128[15] == 20 && kBreathe128[16] == 22 && kBreathe128[63] == 255 &&
              kBreathe128[127] == 3);

// Every key the effects light must have a level to keep.
template <std::size_t N>
constexpr bool AllHaveLevels(const std::array<std::uint16_t, N>& keys) {
    // Blank places pass; only a real key without a preview entry fails the check.
    for (std::uint16_t key : keys) {
        if (key != kNoPreviewKey && LevelIndexAt(key) == kNoLevelIndex) {
            return false;
        }
    }
    return true;
}

// Grid columns, rings and demo rows are all arrays of std::uint16_t, so they share AllHaveLevels;
// pairs are tested field by field.
constexpr bool TablesHaveLevels() {
    for (const GridColumn& column : kKeyGrid) {
        if (!AllHaveLevels(column)) {
            return false;
        }
    }
    for (const KeyRing& ring : kRingTable) {
        if (!AllHaveLevels(ring)) {
            return false;
        }
    }
    for (const DemoRow& row : kDemoRows) {
        if (!AllHaveLevels(row)) {
            return false;
        }
    }
    for (const DemoPair& pair : kDemoPairs) {
        if (LevelIndexAt(pair.first) == kNoLevelIndex ||
            LevelIndexAt(pair.second) == kNoLevelIndex) {
            return false;
        }
    }
    return true;
}
static_assert(TablesHaveLevels());

// Two keys under one colour index would share a level and light each other.
constexpr bool LevelIndicesDistinct() {
    // 256 flags cover every value a std::uint8_t colour index can take, so the indexing needs no
    // bounds check.
    std::array<bool, 256> seen{};
    for (const PreviewKey& key : kPreviewOrder) {
        if (seen[key.colourIndex]) {
            return false;
        }
        seen[key.colourIndex] = true;
    }
    return true;
}
static_assert(LevelIndicesDistinct());

constexpr bool ShuffleIsPermutation() {
    std::array<bool, kPreviewKeyCount> seen{};
    // Only the first 104 entries form the permutation; a value of 104 or more, or a repeated
    // value, fails the check.
    for (std::size_t i = 0; i < 104; ++i) {
        const std::uint8_t at = kShuffledOrder[i];
        if (at >= 104 || seen[at]) {
            return false;
        }
        seen[at] = true;
    }
    // Both trailing entries must be 0.
    return kShuffledOrder[104] == 0 && kShuffledOrder[105] == 0;
}
static_assert(ShuffleIsPermutation());

}  // namespace

// Resolves every cell's level once, so a level can be read by grid position without repeating the
// lookup; blank cells get kNoLevelIndex.
constexpr std::array<GridLevelColumn, kGridColumns> kKeyGridLevels = [] {
    std::array<GridLevelColumn, kGridColumns> levels{};
    for (std::size_t c = 0; c < levels.size(); ++c) {
        for (std::size_t r = 0; r < levels[c].size(); ++r) {
            const std::uint16_t key = kKeyGrid[c][r];
            levels[c][r] = key == kNoPreviewKey ? kNoLevelIndex : LevelIndexAt(key);
        }
    }
    return levels;
}();

// Fills in the 106 preview buttons, then the G key buttons, and sorts the result; the array's
// size, kPreviewKeyCount + model::kGKeyButtonCount, matches the two loops exactly.
constexpr std::array<int, kPreviewMarkableCount> kPreviewMarkableKeys = [] {
    std::array<int, kPreviewMarkableCount> keys{};
    std::size_t at = 0;
    for (const PreviewKey& key : kPreviewOrder) {
        keys[at++] = key.button;
    }
    for (model::KeyButtonId button : model::kGKeyButtons) {
        keys[at++] = button;
    }
    // The sort runs at compile time, and the assert below relies on it: after sorting, any
    // duplicates can only sit next to each other.
    std::sort(keys.begin(), keys.end());
    return keys;
}();

// The marks cover the ids 1000-1227 and nothing else.
static_assert(kPreviewMarkableKeys.front() >= kFirstButton &&
              kPreviewMarkableKeys.back() < kFirstButton + kButtonSpan);
// Because equal ids would be adjacent after sorting, finding no adjacent pair means every id
// appears once, so no G key is also a preview key.
static_assert(std::adjacent_find(kPreviewMarkableKeys.begin(), kPreviewMarkableKeys.end()) ==
              kPreviewMarkableKeys.end());

// The run-time entry to the same lookup; ids outside 1000–1227 give kNoLevelIndex.
std::uint8_t LevelIndexOf(int button) {
    return LevelIndexAt(button);
}

// Scans column by column, and rows 0–5 within each column, so a wide key reports its leftmost
// column. For 1086, listed in columns 9 and 10 at row 5, the result is {9, 5}.
GridCell GridCellOf(int button) {
    for (int c = 0; c < kGridColumns; ++c) {
        for (int r = 0; r < kGridRows; ++r) {
            if (kKeyGrid[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] == button) {
                return {c, r};
            }
        }
    }
    // Both fields of GridCell default to -1.
    return {};
}

}  // namespace q804::lighting
