// The lighting preview on the drawn keyboard: its tables, the wave planes, the fade curves and
// the steps of every effect, checked against values worked out by hand from the tables and
// the effects' rules, and against recorded frames (tests/lighting/golden).
//
// Q804_UPDATE_GOLDEN=1 rewrites the recorded frames from the engine; the hand-worked checks
// below still hold the rewritten files to the rules.

#include "tests/lighting/preview_support.h"

namespace q804::lighting {
namespace {

using namespace preview_test;

// --- The tables ------------------------------------------------------------------------------

TEST(PreviewTables, TheWheelRunsSixSegmentsEachMovingOneChannel) {
    EXPECT_EQ(kColourWheel[0], MakeColour(255, 1, 0));
    EXPECT_EQ(kColourWheel[31], MakeColour(255, 255, 0));
    EXPECT_EQ(kColourWheel[32], MakeColour(248, 255, 0));
    EXPECT_EQ(kColourWheel[100], MakeColour(0, 194, 255));
    EXPECT_EQ(kColourWheel[191], MakeColour(255, 0, 0));

    // Per segment: the channel held at 255, the one held at 0, and whether the third rises
    // (from 1 to 255) or falls (from 248 to 0).
    struct Segment {
        int full;
        int off;
        bool rising;
    };
    constexpr Segment kSegments[] = {{0, 2, true},  {1, 2, false}, {1, 0, true},
                                     {2, 0, false}, {2, 1, true},  {0, 1, false}};
    const auto channel = [](Colour c, int which) {
        return static_cast<int>(which == 0 ? RedOf(c) : which == 1 ? GreenOf(c) : BlueOf(c));
    };
    for (int s = 0; s < 6; ++s) {
        const Segment& seg = kSegments[s];
        const int moving = 3 - seg.full - seg.off;
        SCOPED_TRACE("segment " + std::to_string(s));
        for (int i = 0; i < 32; ++i) {
            const Colour c = kColourWheel[static_cast<std::size_t>(32 * s + i)];
            EXPECT_EQ(channel(c, seg.full), 255) << i;
            EXPECT_EQ(channel(c, seg.off), 0) << i;
            if (i > 0) {
                const int before =
                    channel(kColourWheel[static_cast<std::size_t>(32 * s + i - 1)], moving);
                EXPECT_EQ(channel(c, moving) > before, seg.rising) << i;
            }
        }
        const Colour first = kColourWheel[static_cast<std::size_t>(32 * s)];
        const Colour last = kColourWheel[static_cast<std::size_t>(32 * s + 31)];
        EXPECT_EQ(channel(first, moving), seg.rising ? 1 : 248);
        EXPECT_EQ(channel(last, moving), seg.rising ? 255 : 0);
    }
}

TEST(PreviewTables, ThePaletteRepeatsTheWheelsFirstQuarterAfterIt) {
    for (int i = 0; i < kPaletteSize; ++i) {
        EXPECT_EQ(kPalette256[static_cast<std::size_t>(i)], Wheel(i % kWheelSize)) << i;
    }
    EXPECT_EQ(kPalette256[255], kColourWheel[63]);
}

TEST(PreviewTables, TheIntensityCurves) {
    // Ramp96: rising from 22 to 255, then the same backwards.
    EXPECT_EQ(kRamp96[0], 22);
    EXPECT_EQ(kRamp96[47], 255);
    for (int i = 0; i < kRampSize; ++i) {
        EXPECT_EQ(kRamp96[static_cast<std::size_t>(i)],
                  kRamp96[static_cast<std::size_t>(kRampSize - 1 - i)])
            << i;
    }
    EXPECT_TRUE(std::is_sorted(kRamp96.begin(), kRamp96.begin() + 48, std::less_equal<>()));

    // Pulse128: a rise to 255 at 16, the ramp's fall, a slow tail, and 48 zeros.
    EXPECT_EQ(kPulse128[0], 0);
    EXPECT_EQ(kPulse128[16], 255);
    EXPECT_TRUE(std::is_sorted(kPulse128.begin(), kPulse128.begin() + 17, std::less_equal<>()));
    EXPECT_TRUE(std::equal(kPulse128.begin() + 17, kPulse128.begin() + 64, kRamp96.begin() + 49));
    const std::array<std::uint8_t, 16> tail = {20, 18, 16, 14, 12, 10, 9, 8,
                                               7,  6,  5,  4,  3,  2,  2, 1};
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), kPulse128.begin() + 64));
    EXPECT_TRUE(std::all_of(kPulse128.begin() + 80, kPulse128.end(),
                            [](std::uint8_t v) { return v == 0; }));

    // Breathe128: a low start, the ramp's rise, then all of it backwards.
    const std::array<std::uint8_t, 16> low = {3,  3,  4,  5,  6,  7,  8,  9,
                                              10, 11, 12, 13, 14, 16, 18, 20};
    EXPECT_TRUE(std::equal(low.begin(), low.end(), kBreathe128.begin()));
    EXPECT_TRUE(std::equal(kRamp96.begin(), kRamp96.begin() + 48, kBreathe128.begin() + 16));
    for (int i = 0; i < kBreatheSize; ++i) {
        EXPECT_EQ(kBreathe128[static_cast<std::size_t>(i)],
                  kBreathe128[static_cast<std::size_t>(kBreatheSize - 1 - i)])
            << i;
    }
}

TEST(PreviewTables, TheSparkleOrderShufflesTheFirst104KeysThenTakesKey0Twice) {
    std::vector<int> first(kShuffledOrder.begin(), kShuffledOrder.begin() + 104);
    std::sort(first.begin(), first.end());
    std::vector<int> all(104);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(first, all);
    EXPECT_EQ(kShuffledOrder[104], 0);
    EXPECT_EQ(kShuffledOrder[105], 0);
}

TEST(PreviewTables, ThePreviewOrderKeepsEachKeyUnderItsOwnColourIndex) {
    // Two keys differ from the per-key colour tables: Fn, which has no entry there, uses
    // 110, and Backslash keeps its level under 55, an index no key has, instead of 75.
    const std::map<int, int> ownIndex = {{1174, 110}, {1042, 55}};
    std::set<int> ids;
    std::set<int> indices;
    for (const PreviewKey& key : kPreviewOrder) {
        ids.insert(key.button);
        indices.insert(key.colourIndex);
        const auto own = ownIndex.find(key.button);
        const int expected =
            own != ownIndex.end() ? own->second : model::ColourIndexOfButton(key.button);
        EXPECT_EQ(int{key.colourIndex}, expected) << key.button;
    }
    EXPECT_EQ(ids.size(), kPreviewOrder.size());
    EXPECT_EQ(indices.size(), kPreviewOrder.size());
    EXPECT_TRUE(ids.contains(1174));
    for (const int absent : {1087, 1057, 1016, 1017, 1018, 1019, 1020, 1021}) {
        EXPECT_FALSE(ids.contains(absent)) << absent;
    }

    // The keys a preview can mark: these and the G keys.
    std::set<int> markable = ids;
    markable.insert(model::kGKeyButtons.begin(), model::kGKeyButtons.end());
    EXPECT_EQ(std::vector<int>(markable.begin(), markable.end()),
              std::vector<int>(kPreviewMarkableKeys.begin(), kPreviewMarkableKeys.end()));
}

// --- Wave planes -----------------------------------------------------------------------------

using Cells = std::set<std::pair<int, int>>;  // (column, row), rows 0-7

Cells CellsOf(const WavePlanes& planes) {
    Cells cells;
    for (int c = 0; c < kGridColumns; ++c) {
        for (int r = 0; r < 8; ++r) {
            if ((planes.Column(c) >> r & 1) != 0) {
                cells.insert({c, r});
            }
        }
    }
    return cells;
}

Cells CellsOfPlane(const WavePlanes& planes, int plane) {
    Cells cells;
    for (int c = 0; c < kGridColumns; ++c) {
        for (int r = 0; r < 8; ++r) {
            if ((planes.Of(plane)[static_cast<std::size_t>(c)] >> r & 1) != 0) {
                cells.insert({c, r});
            }
        }
    }
    return cells;
}

TEST(WavePlanes, EachPlaneCarriesOneQuarterOfTheRipple) {
    WavePlanes planes;
    planes.Seed(11, 1u << 2);
    planes.Move();
    EXPECT_EQ(CellsOfPlane(planes, 0), (Cells{{10, 2}, {11, 3}}));  // down and left
    EXPECT_EQ(CellsOfPlane(planes, 1), (Cells{{12, 2}, {11, 3}}));  // down and right
    EXPECT_EQ(CellsOfPlane(planes, 2), (Cells{{12, 2}, {11, 1}}));  // up and right
    EXPECT_EQ(CellsOfPlane(planes, 3), (Cells{{10, 2}, {11, 1}}));  // up and left
}

TEST(WavePlanes, ASeedGrowsADiamondRingOneCellPerMoveCutOffAtTheEdges) {
    // Near the edges nothing wraps round to the other side and nothing comes back in.
    const std::pair<int, int> seeds[] = {{11, 2}, {0, 0}, {22, 7}, {3, 6}};
    for (const auto& [column, row] : seeds) {
        WavePlanes planes;
        planes.Seed(column, static_cast<std::uint8_t>(1u << row));
        for (int n = 0; n <= 12; ++n) {
            Cells ring;
            for (int c = 0; c < kGridColumns; ++c) {
                for (int r = 0; r < 8; ++r) {
                    if (std::abs(c - column) + std::abs(r - row) == n) {
                        ring.insert({c, r});
                    }
                }
            }
            EXPECT_EQ(CellsOf(planes), ring)
                << "seed (" << column << ", " << row << ") after " << n << " moves";
            planes.Move();
        }
    }
}

TEST(WavePlanes, RainMovesStraightUpOrDownAndFallsOffTheEnds) {
    WavePlanes planes;
    planes.Seed(5, 0x81);  // rows 0 and 7
    planes.MoveVertically();
    for (int p = 0; p < kWavePlaneCount; ++p) {
        const Cells expected = p < 2 ? Cells{{5, 1}} : Cells{{5, 6}};
        EXPECT_EQ(CellsOfPlane(planes, p), expected) << "plane " << p;
    }
    planes.Clear();
    EXPECT_TRUE(CellsOf(planes).empty());
}

// --- Fade curves -----------------------------------------------------------------------------

TEST(PreviewFade, CurvesTakeOffLessTheDimmerTheKey) {
    struct Case {
        std::uint8_t b;
        FadeCurve curve;
        std::uint8_t after;
    };
    const FadeCurve b3020 = FadeCurveB(30, 20);
    const Case cases[] = {
        {255, kFadeCurveA, 235}, {128, kFadeCurveA, 108}, {127, kFadeCurveA, 111},
        {64, kFadeCurveA, 48},   {63, kFadeCurveA, 53},   {32, kFadeCurveA, 22},
        {31, kFadeCurveA, 26},   {17, kFadeCurveA, 12},   {16, kFadeCurveA, 15},
        {1, kFadeCurveA, 0},     {0, kFadeCurveA, 0},     {255, b3020, 225},
        {128, b3020, 98},        {127, b3020, 107},       {64, b3020, 44},
        {63, b3020, 53},         {17, b3020, 12},         {1, b3020, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fade(c.b, c.curve), c.after)
            << "b " << int{c.b} << " curve (" << int{c.curve.high} << ", " << int{c.curve.middle}
            << ")";
    }
}

// --- The effects -----------------------------------------------------------------------------

// Single keys of the first frames, worked out by hand from the tables.
TEST(PreviewEffects, FirstFramesMatchHandWorkedColours) {
    struct Case {
        int effect;
        std::uint8_t direction;
        bool colourful;
        int tick;
        int key;
        std::optional<Colour> mark;
    };
    const Case cases[] = {
        // Column wave: phase 9 then 18; backwards 183 then 174.
        {1, kFirst, true, 1, 1082, MakeColour(0xFF, 0x20, 0x00)},   // wheel 9
        {1, kFirst, true, 1, 1029, MakeColour(0xFF, 0x63, 0x00)},   // wheel 18
        {1, kFirst, true, 1, 1052, MakeColour(0x00, 0xCE, 0xFF)},   // column 10: wheel 99
        {1, kFirst, true, 1, 1107, MakeColour(0xFF, 0x49, 0x00)},   // column 22: wheel 15
        {1, kFirst, true, 2, 1107, MakeColour(0xFF, 0xA4, 0x00)},   // wheel 24
        {1, kSecond, true, 1, 1082, MakeColour(0xFF, 0x00, 0x18)},  // wheel 183
        {1, kSecond, true, 1, 1029, MakeColour(0xFF, 0x01, 0x00)},  // wheel 0
        {1, kSecond, true, 2, 1082, MakeColour(0xFF, 0x00, 0x55)},  // wheel 174
        {1, kFirst, false, 1, 1082, MakeColour(0x2A, 0x15, 0x0A)},  // ramp 7 = 42
        // Pulse: colourful wheel 4; single colour 94, 206, 234 along the columns, the
        // second direction's column 0 in the silence.
        {2, kFirst, true, 1, 1082, MakeColour(0xFF, 0x0A, 0x00)},
        {2, kFirst, false, 1, 1082, Scaled(kOrange, 94)},
        {2, kFirst, false, 1, 1029, Scaled(kOrange, 206)},
        {2, kFirst, false, 1, 1022, Scaled(kOrange, 234)},
        {2, kSecond, false, 1, 1082, std::nullopt},
        {2, kSecond, false, 1, 1107, Scaled(kOrange, 248)},
        {2, kSecond, false, 2, 1082, Scaled(kOrange, 14)},
        // Key wave: key 0 (1093) wheel 4.
        {3, kFirst, true, 1, 1093, MakeColour(0xFF, 0x0A, 0x00)},
        // Whole keyboard, G keys too: wheel 2 or 190.
        {4, kFirst, true, 1, 1000, MakeColour(0xFF, 0x05, 0x00)},
        {4, kSecond, true, 1, 1143, MakeColour(0xFF, 0x00, 0x02)},
        // Breathing: 4 then 6.
        {5, kFirst, false, 1, 1000, MakeColour(0x04, 0x02, 0x01)},
        {5, kFirst, false, 2, 1174, MakeColour(0x06, 0x03, 0x01)},
        {5, kFirst, true, 1, 1082, MakeColour(0x04, 0x00, 0x00)},
        {5, kFirst, true, 1, 1000, std::nullopt},  // no column, no colour of its own
        // Static: column 21 wheel 189, column 22 back at wheel 0.
        {6, kFirst, true, 1, 1106, MakeColour(0xFF, 0x00, 0x04)},
        {6, kFirst, true, 1, 1107, MakeColour(0xFF, 0x01, 0x00)},
        {6, kFirst, false, 1, 1004, kOrange},
        // Colour flow: key 0 from 33, key 5 from 6 (198 - 192), key 63 (1076) from 192,
        // which is not above 192 and so wraps to 0 on its first step.
        {11, kFirst, true, 1, 1093, MakeColour(0xC2, 0xFF, 0x00)},
        {11, kFirst, true, 1, 1026, MakeColour(0xFF, 0x20, 0x00)},
        {11, kFirst, true, 1, 1076, MakeColour(0xFF, 0x01, 0x00)},
        {11, kFirst, true, 2, 1076, MakeColour(0xFF, 0x07, 0x00)},
        // Row wave: row 0 wheel 3, row 5 wheel 163.
        {12, kFirst, true, 1, 1022, MakeColour(0xFF, 0x07, 0x00)},
        {12, kFirst, true, 1, 1083, MakeColour(0xFF, 0x00, 0xCE)},
        // Rings: ring 0 wheel 23, ring 11 wheel 62.
        {18, kFirst, true, 1, 1052, MakeColour(0xFF, 0x98, 0x00)},
        {18, kFirst, true, 1, 1118, MakeColour(0x02, 0xFF, 0x00)},
        // Demonstration, colourful: palette 0, 11, 22, 33 at brightness 225.
        {14, kFirst, true, 1, 1022, MakeColour(0xE1, 0x00, 0x00)},
        {14, kFirst, true, 1, 1118, MakeColour(0xE1, 0x26, 0x00)},
        {14, kFirst, true, 2, 1010, MakeColour(0xE1, 0x7B, 0x00)},
        {14, kFirst, true, 2, 1119, MakeColour(0xCE, 0xE1, 0x00)},
    };
    for (const Case& c : cases) {
        Rig rig;
        Marks marks;
        for (int t = 1; t <= c.tick; ++t) {
            marks = rig.Tick(c.effect, c.direction, c.colourful, kOrange);
        }
        const auto it = marks.find(c.key);
        const std::string where = "effect " + std::to_string(c.effect) + " direction " +
                                  std::to_string(c.direction) + " colourful " +
                                  std::to_string(c.colourful) + " tick " + std::to_string(c.tick) +
                                  " key " + std::to_string(c.key);
        if (c.mark) {
            ASSERT_NE(it, marks.end()) << where;
            EXPECT_EQ(Hex(it->second), Hex(*c.mark)) << where;
        } else {
            EXPECT_EQ(it, marks.end()) << where;
        }
    }
}

TEST(PreviewEffects, TheColumnWaveTravelsOneWayPerDirection) {
    // Row 2 of columns 2-13 holds one key per column.
    for (const std::uint8_t direction : {kFirst, kSecond}) {
        for (const bool colourful : {true, false}) {
            Rig rig;
            const std::vector<Marks> frames = rig.Ticks(10, 1, direction, colourful);
            for (std::size_t t = 0; t + 1 < frames.size(); ++t) {
                for (int c = 2; c < 13; ++c) {
                    const int here = kKeyGrid[static_cast<std::size_t>(c)][2];
                    const int right = kKeyGrid[static_cast<std::size_t>(c + 1)][2];
                    // First direction: towards column 0; second: away from it.
                    const int from = direction == kFirst ? right : here;
                    const int to = direction == kFirst ? here : right;
                    EXPECT_EQ(frames[t + 1].at(to), frames[t].at(from))
                        << "direction " << int{direction} << " colourful " << colourful << " tick "
                        << t + 2 << " column " << c;
                }
            }
        }
    }
}

TEST(PreviewEffects, BreathingInColoursShowsEveryColumnSevenWheelStepsOnAtFullBrightness) {
    // Breathe128 peaks at 64, two steps a tick.
    Rig rig;
    Marks marks;
    for (int t = 1; t <= 32; ++t) {
        marks = rig.Tick(5, kFirst, true);
    }
    for (int c = 0; c < kGridColumns; ++c) {
        for (const int key : KeysOfColumn(c)) {
            // 1086 and the like span two columns and show the later.
            if (c + 1 < kGridColumns && std::ranges::count(KeysOfColumn(c + 1), key) != 0) {
                continue;
            }
            EXPECT_EQ(Hex(marks.at(key)), Hex(Wheel(7 * c))) << "column " << c << " key " << key;
        }
    }
}

TEST(PreviewEffects, InputsAnEffectDoesNotUseChangeNothing) {
    struct Case {
        int effect;
        PreviewInput a;
        PreviewInput b;
    };
    const Case cases[] = {
        {4, {4, kFirst, true, kOrange}, {4, kFirst, false, kWhite}},
        {5, {5, kFirst, true, kOrange}, {5, kSecond, true, kWhite}},
        {5, {5, kFirst, false, kOrange}, {5, kSecond, false, kOrange}},
        {6, {6, kFirst, false, kOrange}, {6, kSecond, false, kOrange}},
        {10, {10, kFirst, true, kOrange}, {10, kSecond, true, kWhite}},
        {11, {11, kFirst, true, kOrange}, {11, kSecond, false, kWhite}},
        {12, {12, kFirst, true, kOrange}, {12, kFirst, false, kWhite}},
        {13, {13, kFirst, false, kOrange}, {13, kSecond, false, kOrange}},
        {14, {14, kFirst, true, kOrange}, {14, kSecond, true, kWhite}},
        {15, {15, kFirst, true, kOrange}, {15, kSecond, true, kWhite}},
        {16, {16, kFirst, false, kOrange}, {16, kSecond, false, kOrange}},
        {18, {18, kSecond, true, kOrange}, {18, kSecond, false, kWhite}},
    };
    for (const Case& c : cases) {
        Rig one;
        Rig other;
        for (int t = 1; t <= 60; ++t) {
            const Marks a = MarksOf(one.engine.Tick(c.a));
            const Marks b = MarksOf(other.engine.Tick(c.b));
            ASSERT_EQ(a, b) << "effect " << c.effect << " tick " << t << ": "
                            << FirstDifference(a, b);
        }
    }
}

// A direction byte reads as the lighting record reads it, and as the panel's direction
// pictures show it: 255 is the first direction, every other byte the second. Every effect
// that moves one way or the other runs exactly as with 255 or as with 0.
TEST(PreviewEffects, EveryDirectionByteRunsTheWayTheRecordReadsIt) {
    struct Case {
        std::uint8_t byte;
        bool first;
    };
    const Case cases[] = {{0, false},   {1, false},   {127, false},
                          {128, false}, {254, false}, {255, true}};
    constexpr int kTicks = 8;
    for (const int effect : {1, 2, 3, 4, 12, 18}) {
        for (const bool colourful : {true, false}) {
            Rig firstRig;
            Rig secondRig;
            const std::vector<Marks> first = firstRig.Ticks(kTicks, effect, kFirst, colourful);
            const std::vector<Marks> second = secondRig.Ticks(kTicks, effect, kSecond, colourful);
            ASSERT_NE(first, second) << "effect " << effect << " colourful " << colourful;
            for (const Case& c : cases) {
                const std::string where = "effect " + std::to_string(effect) + " colourful " +
                                          std::to_string(colourful) + " direction byte " +
                                          std::to_string(c.byte);
                RecordBytes record{};
                record[device::lighting::kDirection] = c.byte;
                EXPECT_EQ(DecodeRecord(record).FirstDirection(), c.first) << where;
                EXPECT_EQ(IsFirstDirection(c.byte), c.first) << where;

                Rig rig;
                const std::vector<Marks> frames = rig.Ticks(kTicks, effect, c.byte, colourful);
                const std::vector<Marks>& expected = c.first ? first : second;
                for (std::size_t t = 0; t < frames.size(); ++t) {
                    ASSERT_EQ(frames[t], expected[t]) << where << " tick " << t + 1 << ": "
                                                      << FirstDifference(expected[t], frames[t]);
                }
            }
        }
    }
}

TEST(PreviewEffects, EffectsWithoutAnimationClearTheMarks) {
    for (const int effect : {7, 8, 9, 17, 20, 0, 19, 21, 255, 1000, -1}) {
        Rig rig;
        rig.Tick(4);  // every key marked
        for (int t = 0; t < 3; ++t) {
            EXPECT_TRUE(rig.Tick(effect).empty()) << "effect " << effect;
        }
    }
}

TEST(PreviewEffects, RipplesRiseFromBelowTheSpaceBar) {
    // The seed lies below the bottom row under column 9: nothing shows on the first tick,
    // then the ring reaches row 5, and spreads one cell a tick while lit keys fade.
    Rig rig;
    const std::vector<Marks> frames = rig.Ticks(4, 13, kFirst, false, kWhite);
    EXPECT_TRUE(frames[0].empty()) << Describe(frames[0]);
    EXPECT_EQ(frames[1], (Marks{{1086, MakeColour(235, 235, 235)}})) << Describe(frames[1]);
    EXPECT_EQ(KeysAt(frames[2], 235), (std::set<int>{1078, 1086}));
    EXPECT_EQ(frames[2].size(), 2u);
    EXPECT_EQ(KeysAt(frames[3], 235), (std::set<int>{1065, 1077, 1079, 1174}));
    EXPECT_EQ(KeysAt(frames[3], 215), (std::set<int>{1078, 1086}));
    EXPECT_EQ(frames[3].size(), 6u);
}

TEST(PreviewEffects, RainFallsFromRowZeroSevenColumnsOnEachTick) {
    Rig rig;
    const std::vector<Marks> frames = rig.Ticks(2, 15, kFirst, false, kWhite);
    // Drops at columns 10, 13 and 16.
    EXPECT_EQ(KeysAt(frames[0], 235), (std::set<int>{1023, 1026, 1091}));
    EXPECT_EQ(frames[0].size(), 3u);
    // Then at 3, 6 and 9 (16 + 7 wrapped to 0, plus 3, 6, 9); the first drops one row down,
    // and the start's drop has risen from below the grid into row 5 of column 9.
    EXPECT_EQ(KeysAt(frames[1], 235), (std::set<int>{1010, 1013, 1015, 1038, 1041, 1094, 1086}));
    EXPECT_EQ(KeysAt(frames[1], 215), (std::set<int>{1023, 1026, 1091}));
    EXPECT_EQ(frames[1].size(), 10u);
}

TEST(PreviewEffects, CornerRipplesStartAtTheTopLeft) {
    Rig rig;
    const std::vector<Marks> frames = rig.Ticks(2, 16, kFirst, false, kWhite);
    EXPECT_TRUE(frames[0].empty()) << Describe(frames[0]);  // column 1 has no row-0 key
    EXPECT_EQ(KeysAt(frames[1], 235), (std::set<int>{1022, 1029}));
    EXPECT_EQ(frames[1].size(), 2u);
}

// What one tick of the demonstration lit afresh (brightness 255, drawn at 225 after the
// first fade), white single colour.
std::set<int> DemoLit(const Marks& marks) {
    return KeysAt(marks, 225);
}

TEST(PreviewEffects, TheDemonstrationRunsItsFivePhasesAndStartsOver) {
    Rig rig;
    const std::vector<Marks> frames = rig.Ticks(121, 14, kFirst, false, kWhite);
    const auto lit = [&](int tick) { return DemoLit(frames[static_cast<std::size_t>(tick - 1)]); };
    // 0: the rows, one a tick.
    EXPECT_EQ(lit(1), (std::set<int>{1022, 1118}));
    EXPECT_EQ(lit(20), (std::set<int>{1039, 1080}));
    // 1: 31 pairs, the last one pair 14.
    EXPECT_EQ(lit(21), (std::set<int>{1038, 1080}));
    EXPECT_EQ(lit(51), (std::set<int>{1067, 1053}));
    // Key 1066, last lit by pair 12 at tick 49, is dark after 27 fades (tick 75); tick 76
    // sees it, 77 seeds the ripple at 1053, 78 lights it.
    for (int t = 52; t <= 77; ++t) {
        EXPECT_TRUE(lit(t).empty()) << "tick " << t << ": " << Describe(frames[t - 1u]);
    }
    EXPECT_EQ(lit(78), (std::set<int>{1053}));
    EXPECT_EQ(lit(79), (std::set<int>{1039, 1052, 1054, 1067}));
    // 3 ends when the ring reaches 1083, 14 cells away: tick 92.
    EXPECT_FALSE(lit(91).contains(1083));
    EXPECT_TRUE(lit(92).contains(1083));
    // 4: nothing new until 1083 is dark (tick 118), then row 0 again at tick 120.
    for (int t = 93; t <= 119; ++t) {
        EXPECT_TRUE(lit(t).empty()) << "tick " << t << ": " << Describe(frames[t - 1u]);
    }
    EXPECT_EQ(lit(120), (std::set<int>{1022, 1118}));
    EXPECT_EQ(lit(121), (std::set<int>{1010, 1119}));
}

TEST(PreviewEffects, ChoosingTheDemonstrationAgainStartsItOver) {
    Rig rig;
    rig.Ticks(60, 14, kFirst, false, kWhite);  // among the pairs
    rig.engine.Restart();
    rig.Tick(1, kFirst, false, kWhite);
    rig.engine.Restart();
    EXPECT_EQ(DemoLit(rig.Tick(14, kFirst, false, kWhite)), (std::set<int>{1022, 1118}));
    EXPECT_EQ(DemoLit(rig.Tick(14, kFirst, false, kWhite)), (std::set<int>{1010, 1119}));
}

TEST(PreviewEffects, SparklesFollowTheShuffledOrderAcrossRestarts) {
    Rig rig;
    rig.seconds = 1;
    // Entries 1-3 of the order; seed 1 gives 41, 18467 and 6334, palette 41, 107 and 214.
    EXPECT_EQ(rig.Tick(10, kFirst, true), (Marks{{1086, MakeColour(0x7B, 0xEB, 0x00)},
                                                 {1067, MakeColour(0x00, 0x69, 0xEB)},
                                                 {1226, MakeColour(0xEB, 0x81, 0x00)}}));
    // The counter belongs to the program run: choosing the effect again goes on from 4.
    rig.engine.Restart();
    EXPECT_EQ(KeysAt(rig.Tick(10, kFirst, false, kWhite), 235), (std::set<int>{1029, 1081, 1107}));
    for (int t = 3; t < 35; ++t) {
        rig.Tick(10, kFirst, false, kWhite);
    }
    // Tick 35 takes entries 103-105: key 63 (1076) and key 0 twice; tick 36 wraps to 0-2.
    EXPECT_EQ(KeysAt(rig.Tick(10, kFirst, false, kWhite), 235), (std::set<int>{1076, 1093}));
    EXPECT_EQ(KeysAt(rig.Tick(10, kFirst, false, kWhite), 235), (std::set<int>{1049, 1086, 1067}));
}

TEST(PreviewEffects, SparkleColoursComeFromTheClockAlone) {
    // Each tick reseeds from the seconds: within one second the new sparkles repeat the
    // same three colours, and the engine's own seed plays no part.
    Rig a(1);
    Rig b(99);
    a.seconds = b.seconds = 500;
    const Marks first = a.Tick(10);
    const Marks second = a.Tick(10);
    EXPECT_EQ(second, b.Ticks(2, 10).back());
    std::vector<Colour> lit1;
    std::vector<Colour> lit2;
    for (const int e : {1, 2, 3}) {
        lit1.push_back(first.at(kPreviewOrder[kShuffledOrder[static_cast<std::size_t>(e)]].button));
        lit2.push_back(
            second.at(kPreviewOrder[kShuffledOrder[static_cast<std::size_t>(e + 3)]].button));
    }
    EXPECT_EQ(lit1, lit2);

    Rig later(1);
    later.seconds = 501;
    EXPECT_NE(later.Ticks(2, 10).back(), second);
}

TEST(PreviewEffects, AGivenSeedGivesTheSameFramesAndAnotherSeedOthers) {
    const auto run = [](std::uint32_t seed) {
        Rig rig(seed);
        std::vector<Marks> frames;
        for (const int effect : {13, 16, 15, 14, 10}) {
            rig.engine.Restart();
            for (int t = 0; t < 50; ++t) {
                rig.seconds = static_cast<std::uint32_t>(t / 20);
                frames.push_back(rig.Tick(effect, kFirst, true));
            }
        }
        return frames;
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

TEST(PreviewEffects, ATickFromInsideAStepIsSkipped) {
    // The clock is the only call out of a step; a tick that comes back through it must not
    // run a second step.
    PreviewEngine* self = nullptr;
    PreviewEngine nested(1, [&self] {
        if (self != nullptr) {
            self->Tick({1, kFirst, true, kOrange});
        }
        return 3u;
    });
    self = &nested;
    PreviewEngine plain(1, [] { return 3u; });
    for (const int effect : {10, 1, 10, 1}) {
        const PreviewInput input{effect, kFirst, true, kOrange};
        EXPECT_EQ(MarksOf(nested.Tick(input)), MarksOf(plain.Tick(input))) << effect;
    }
}

}  // namespace
}  // namespace q804::lighting
