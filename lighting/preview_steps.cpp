// One step of each animated preview effect. A step moves the effect's own counters on, then
// paints the frame that PreviewEngine::Tick has just cleared.

#include <cstddef>

#include "lighting/preview_engine.h"

namespace q804::lighting {

namespace {

// The first direction runs the tables forward, the second back; a byte is read as the
// record reads it, so the preview moves the way the direction pictures point.
constexpr int Advance(int phase, int by, int length, std::uint8_t direction) {
    // Reduces the phase into range first. With length 100, phase 3 and by 7, the first direction
    // gives 10 and the second gives (3 - 7 + 100) % 100 = 96. A by larger than length could make
    // the second direction negative.
    const int from = phase % length;
    return IsFirstDirection(direction) ? (from + by) % length : (from - by + length) % length;
}

// A direction-free advance for the effects that ignore the direction byte.
constexpr int Forward(int phase, int by, int length) {
    return (phase % length + by) % length;
}

// Maps any integer, negative ones included, into 0 to length - 1. For example, Wrap(-3, 10) is 7,
// where a plain -3 % 10 would give -3.
constexpr int Wrap(int at, int length) {
    return (at % length + length) % length;
}

// Offsets past the wheel wrap around, so callers can add column or key offsets freely.
constexpr Colour WheelAt(int at) {
    return kColourWheel[static_cast<std::size_t>(Wrap(at, kWheelSize))];
}

template <std::size_t N>
constexpr std::uint8_t IntensityAt(const std::array<std::uint8_t, N>& table, int at) {
    return table[static_cast<std::size_t>(Wrap(at, static_cast<int>(N)))];
}

// Fades every entry, including colour indices that no key uses.
void FadeAll(KeyLevels& levels, FadeCurve curve) {
    for (std::uint8_t& b : levels.brightness) {
        b = Fade(b, curve);
    }
}

// Effect 13 and 16 fade the same way; the demonstration lingers longer on its bright keys.
constexpr FadeCurve kRippleFade = FadeCurveB(20, 16);
constexpr FadeCurve kDemoFade = FadeCurveB(30, 20);

constexpr int kFlowStart = 33;
constexpr int kFlowStep = 3;

// Effect 13's ripples leave from below the grid under column 9, alternately from the top row
// and from below the bottom row.
constexpr int kRippleColumn = 9;
constexpr std::uint8_t kTopRow = 0x01;
constexpr std::uint8_t kBelowGrid = 0x40;
constexpr int kCornerLeft = 1;
constexpr int kCornerRight = 22;

constexpr int kSparklesPerStep = 3;
constexpr int kRainDropsPerStep = 3;
constexpr int kRainDropSpacing = 3;
constexpr int kRainShift = 7;

// The demonstration's script.
constexpr int kDemoRowSteps = kDemoRowCount;
// Phase 1 lights this many key pairs, cycling through kDemoPairs again whenever the table has
// fewer entries.
constexpr int kDemoPairSteps = 31;
constexpr std::uint8_t kDemoRowPaletteStep = 11;
constexpr std::uint8_t kDemoPairPaletteStep = 1;
constexpr int kDemoRippleKey = 1053;
constexpr int kDemoPairsWaitKey = 1066;
constexpr int kDemoRippleEndKey = 1083;

// Sets the key to full brightness in the current palette colour and moves the caller's palette on
// by paletteStep, wrapping at 256. A button with no level index is skipped and leaves the palette
// unchanged.
void Light(KeyLevels& levels, int button, std::uint8_t& palette, std::uint8_t paletteStep) {
    const std::uint8_t at = LevelIndexOf(button);
    if (at == kNoLevelIndex) {
        return;
    }
    levels.brightness[at] = 255;
    levels.palette[at] = palette;
    palette = static_cast<std::uint8_t>(palette + paletteStep);
}

// Unlike Light, this has no kNoLevelIndex check; the script calls it only with its fixed keys.
std::uint8_t BrightnessOf(const KeyLevels& levels, int button) {
    return levels.brightness[LevelIndexOf(button)];
}

}  // namespace

void PreviewEngine::StepColumnWave(const PreviewInput& input) {
    if (input.colourful) {
        // Each column sits 9 wheel entries after the one before, so a rainbow spans the keyboard
        // while the phase slides it along.
        columnWavePhase_ = Advance(columnWavePhase_, 9, kWheelSize, input.direction);
        for (int c = 0; c < kGridColumns; ++c) {
            MarkColumn(c, WheelAt(columnWavePhase_ + 9 * c));
        }
        return;
    }
    // Single colour uses the same scheme over the ramp table, with columns 7 entries apart; each
    // entry scales the panel colour.
    columnWavePhase_ = Advance(columnWavePhase_, 7, kRampSize, input.direction);
    for (int c = 0; c < kGridColumns; ++c) {
        MarkColumn(c, ScaleColour(input.colour, IntensityAt(kRamp96, columnWavePhase_ + 7 * c)));
    }
}

void PreviewEngine::StepPulse(const PreviewInput& input) {
    if (input.colourful) {
        pulsePhase_ = Advance(pulsePhase_, 4, kWheelSize, input.direction);
        for (int c = 0; c < kGridColumns; ++c) {
            MarkColumn(c, WheelAt(pulsePhase_ + 5 * c));
        }
        return;
    }
    // The pulse always runs forward; which way it travels is in the column offsets alone.
    pulsePhase_ = Forward(pulsePhase_, 4, kPulseSize);
    const int sign = IsFirstDirection(input.direction) ? 1 : -1;
    for (int c = 0; c < kGridColumns; ++c) {
        // Column c reads the pulse table 5 * (c + 1) entries ahead of the phase in the first
        // direction, and as far behind it in the second. An intensity of 0 leaves the column dark
        // through MarkDimmed.
        const std::uint8_t v = IntensityAt(kPulse128, pulsePhase_ + sign * 5 * (c + 1));
        for (std::uint16_t key : kKeyGrid[static_cast<std::size_t>(c)]) {
            if (key != kNoPreviewKey) {
                MarkDimmed(key, input.colour, v);
            }
        }
    }
}

void PreviewEngine::StepKeyWave(const PreviewInput& input) {
    // Both tables share one phase counter. The length is chosen on each tick, so Advance folds the
    // phase into the new table's range when colourful is toggled.
    const int length = input.colourful ? kWheelSize : kRampSize;
    keyWavePhase_ = Advance(keyWavePhase_, 4, length, input.direction);
    for (int k = 0; k < kPreviewKeyCount; ++k) {
        const int button = kPreviewOrder[static_cast<std::size_t>(k)].button;
        // Each key in preview order sits 5 entries further along the table than the key before it.
        const int at = keyWavePhase_ + 5 * k;
        Mark(button,
             input.colourful ? WheelAt(at) : ScaleColour(input.colour, IntensityAt(kRamp96, at)));
    }
}

void PreviewEngine::StepWholeKeyboard(const PreviewInput& input) {
    wholePhase_ = Advance(wholePhase_, 2, kWheelSize, input.direction);
    // Effect 4 always uses the wheel; the colourful flag and the colour are not read.
    MarkEveryKey(WheelAt(wholePhase_));
}

void PreviewEngine::StepBreathing(const PreviewInput& input) {
    // Breathing ignores the direction, and the whole keyboard shares one intensity per step.
    breathePhase_ = Forward(breathePhase_, 2, kBreatheSize);
    const std::uint8_t v = IntensityAt(kBreathe128, breathePhase_);
    if (!input.colourful) {
        MarkEveryKey(ScaleColour(input.colour, v));
        return;
    }
    for (int c = 0; c < kGridColumns; ++c) {
        // Colourful breathing fixes each column's hue 7 wheel entries apart; only the brightness
        // moves.
        MarkColumn(c, ScaleColour(WheelAt(7 * c), v));
    }
}

void PreviewEngine::StepStatic(const PreviewInput& input) {
    if (!input.colourful) {
        MarkEveryKey(input.colour);
        return;
    }
    // The last column closes the rainbow on the colour the first one starts with.
    for (int c = 0; c < kGridColumns; ++c) {
        MarkColumn(c, WheelAt(c < kGridColumns - 1 ? 9 * c : 0));
    }
}

void PreviewEngine::StepSparkles(const PreviewInput& input) {
    // Reseeded from the clock each time: sparkles within one second share their colours.
    sparkleRandom_.Seed(seconds_ ? seconds_() : 0);
    for (int i = 0; i < kSparklesPerStep; ++i) {
        // Lights three keys per step in the fixed shuffled order, so each key comes round again
        // after about kPreviewKeyCount / 3 steps.
        sparkleAt_ = (sparkleAt_ + 1) % kPreviewKeyCount;
        const std::uint8_t k = kShuffledOrder[static_cast<std::size_t>(sparkleAt_)];
        const std::uint8_t at = kPreviewOrder[k].colourIndex;
        sparkleRainLevels_.brightness[at] = 255;
        sparkleRainLevels_.palette[at] = sparkleRandom_.NextPaletteIndex();
    }
    // Keys lit this step fade before they are drawn, so they first show at 255 - 20 = 235.
    FadeAll(sparkleRainLevels_, kFadeCurveA);
    DrawLevels(sparkleRainLevels_, input);
}

void PreviewEngine::StepColourFlow() {
    // On the first call only, key k starts 33 * (k + 1) entries into the wheel, folded back by one
    // wheel length whenever the running total passes kWheelSize.
    if (!flowStarted_) {
        int at = 0;
        for (std::uint8_t& index : flow_) {
            at += kFlowStart;
            if (at > kWheelSize) {
                at -= kWheelSize;
            }
            index = static_cast<std::uint8_t>(at);
        }
        flowStarted_ = true;
    }
    for (std::size_t k = 0; k < flow_.size(); ++k) {
        // Each key moves 3 entries per step. On reaching the wheel's end it snaps to 0 instead of
        // carrying the remainder over.
        int at = flow_[k] + kFlowStep;
        if (at >= kWheelSize) {
            at = 0;
        }
        flow_[k] = static_cast<std::uint8_t>(at);
        Mark(kPreviewOrder[k].button, kColourWheel[static_cast<std::size_t>(at)]);
    }
}

void PreviewEngine::StepRowWave(const PreviewInput& input) {
    // Every key in a row shares one colour, and rows sit 32 wheel entries apart.
    rowWavePhase_ = Advance(rowWavePhase_, 3, kWheelSize, input.direction);
    for (const GridColumn& column : kKeyGrid) {
        for (int r = 0; r < kGridRows; ++r) {
            const std::uint16_t key = column[static_cast<std::size_t>(r)];
            if (key != kNoPreviewKey) {
                Mark(key, WheelAt(rowWavePhase_ + 32 * r));
            }
        }
    }
}

void PreviewEngine::StepRipples(const PreviewInput& input) {
    // Seeded once per engine, not per Initialise, so a restart keeps the ripple where it was.
    if (!ripplesSeeded_) {
        ripplePlanes_.Seed(kRippleColumn, kBelowGrid);
        ripplesSeeded_ = true;
    }
    // A ripple that has run out at the top starts the next one there, and one that has
    // sunk below the grid starts the next one from below.
    const std::uint8_t column = ripplePlanes_.Column(kRippleColumn);
    // The column's bits are compared as a whole, so only a lone bit at the top row or below the
    // grid starts the next ripple.
    if (column == kTopRow || column == kBelowGrid) {
        ripplePlanes_.Seed(kRippleColumn, column);
    }
    // Keys are lit from the planes before the planes move, and fading comes last, so a newly lit
    // key first shows at 235.
    LightFromPlanes(ripplePlanes_, input.colourful, random_, rippleLevels_);
    ripplePlanes_.Move();
    FadeAll(rippleLevels_, kRippleFade);
    DrawLevels(rippleLevels_, input);
}

void PreviewEngine::StepDemonstration(const PreviewInput& input) {
    switch (demo_.phase) {
        case 0: {
            // Phase 0 lights one row per step, each key 11 palette entries after the one before,
            // until all kDemoRowCount rows are done.
            for (std::uint16_t key : kDemoRows[static_cast<std::size_t>(demo_.steps)]) {
                if (key != kNoPreviewKey) {
                    Light(demoLevels_, key, demo_.palette, kDemoRowPaletteStep);
                }
            }
            if (++demo_.steps == kDemoRowSteps) {
                // The palette carries over between phases, so the colours keep running on.
                demo_ = {.phase = 1, .steps = 0, .palette = demo_.palette};
            }
            break;
        }
        case 1:
            if (demo_.steps < kDemoPairSteps) {
                const DemoPair& pair =
                    kDemoPairs[static_cast<std::size_t>(demo_.steps % kDemoPairCount)];
                Light(demoLevels_, pair.first, demo_.palette, kDemoPairPaletteStep);
                Light(demoLevels_, pair.second, demo_.palette, kDemoPairPaletteStep);
                ++demo_.steps;
            } else if (BrightnessOf(demoLevels_, kDemoPairsWaitKey) == 0) {
                demo_.phase = 2;
            }
            break;
        case 2: {
            // Added to what the planes hold: a ripple cut short by a change of effect goes
            // on spreading beside the new one.
            const GridCell cell = GridCellOf(kDemoRippleKey);
            demoPlanes_.Seed(cell.column, static_cast<std::uint8_t>(1u << cell.row));
            demo_.phase = 3;
            break;
        }
        case 3:
            LightFromPlanes(demoPlanes_, input.colourful, random_, demoLevels_);
            demoPlanes_.Move();
            // The ripple has arrived once the end key has just been lit to 255; this check runs
            // before the fade below.
            if (BrightnessOf(demoLevels_, kDemoRippleEndKey) == 255) {
                demo_.phase = 4;
            }
            break;
        default:
            // Phases 4 and above wait for the end key to go dark, then restart the script from the
            // row sweep.
            if (BrightnessOf(demoLevels_, kDemoRippleEndKey) == 0) {
                demo_ = {.phase = 0, .steps = 0, .palette = demo_.palette};
            }
            break;
    }
    // Every phase fades and draws, including the phases that only wait.
    FadeAll(demoLevels_, kDemoFade);
    DrawLevels(demoLevels_, input);
}

void PreviewEngine::StepRain(const PreviewInput& input) {
    // Seeds three drops, 3 columns apart, starting 7 columns past the previous step's last drop.
    // With rainColumn_ at 0, the columns are 10, 13 and 16, each taken modulo kGridColumns.
    const int start = (rainColumn_ + kRainShift) % kGridColumns;
    for (int d = 1; d <= kRainDropsPerStep; ++d) {
        rainColumn_ = (start + d * kRainDropSpacing) % kGridColumns;
        rainPlanes_.Seed(rainColumn_, kTopRow);
    }
    LightFromPlanes(rainPlanes_, input.colourful, random_, sparkleRainLevels_);
    // The planes move only vertically here, so each drop stays in its column as it falls.
    rainPlanes_.MoveVertically();
    FadeAll(sparkleRainLevels_, kFadeCurveA);
    DrawLevels(sparkleRainLevels_, input);
}

void PreviewEngine::StepCornerRipples(const PreviewInput& input) {
    // Each corner starts a new ripple once the other's has come all the way across.
    if (cornerPlanes_.Column(kCornerLeft) == kTopRow) {
        cornerPlanes_.Seed(kCornerLeft, kTopRow);
    }
    if (cornerPlanes_.Column(kCornerRight) == kBelowGrid) {
        cornerPlanes_.Seed(kCornerRight, kBelowGrid);
    }
    LightFromPlanes(cornerPlanes_, input.colourful, random_, cornerLevels_);
    cornerPlanes_.Move();
    FadeAll(cornerLevels_, kFadeCurveA);
    DrawLevels(cornerLevels_, input);
}

void PreviewEngine::StepRings(const PreviewInput& input) {
    // Ring k takes the wheel colour 21 * (k + 1) entries past the phase, so neighbouring rings
    // differ by 21 entries.
    ringPhase_ = Advance(ringPhase_, 2, kWheelSize, input.direction);
    for (int k = 0; k < kRingCount; ++k) {
        const Colour colour = WheelAt(ringPhase_ + 21 * (k + 1));
        for (std::uint16_t key : kRingTable[static_cast<std::size_t>(k)]) {
            if (key != kNoPreviewKey) {
                Mark(key, colour);
            }
        }
    }
}

}  // namespace q804::lighting
