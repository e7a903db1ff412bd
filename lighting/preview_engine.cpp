/*
 * Handles the preview engine's frame and its painting helpers. Tick guards against re-entry,
 * initialises the wave state on the first tick or after Restart, clears the frame and dispatches
 * to the selected effect's step, which paints through Mark and its variants. Marks live in a fixed
 * array indexed by button id minus 1000. Every painting helper drops ids outside that range, and
 * Of returns an unshown mark for them.
 */
#include "lighting/preview_engine.h"

#include <cstddef>
#include <utility>

namespace q804::lighting {

namespace {

// A shared unshown mark that Of returns by reference for ids outside the frame.
constexpr PreviewMark kNoMark{};

// Valid only after InFrame has passed; for example, button 1005 maps to slot 5.
constexpr std::size_t SlotOf(int button) {
    return static_cast<std::size_t>(button - kPreviewFirstButton);
}

// True for ids 1000 through 1227, which are the 228 slots of the marks array.
constexpr bool InFrame(int button) {
    return button >= kPreviewFirstButton && button < kPreviewFirstButton + kPreviewButtonSpan;
}

// Effect 15 starts with a drop rising from below the bottom row, effect 16 with a ripple from
// the top left corner.
constexpr int kRainSeedColumn = 9;
constexpr std::uint8_t kRainSeedBits = 0x40;
constexpr int kCornerSeedColumn = 1;
constexpr std::uint8_t kCornerSeedBits = 0x01;

}  // namespace

const PreviewMark& PreviewFrame::Of(int buttonId) const {
    return InFrame(buttonId) ? marks[SlotOf(buttonId)] : kNoMark;
}

PreviewEngine::PreviewEngine(std::uint32_t seed, std::function<std::uint32_t()> seconds)
    : seconds_(std::move(seconds)), random_(seed) {}

const PreviewFrame& PreviewEngine::Tick(const PreviewInput& input) {
    // The seconds callback is the only way back in while a step runs.
    if (stepping_) {
        return frame_;
    }
    stepping_ = true;
    // Initialisation waits for the next tick, so Restart only has to clear the flag.
    if (!initialised_) {
        Initialise();
    }
    // Every step paints onto a blank frame, so any key a step does not paint ends up unshown.
    frame_.marks.fill(PreviewMark{});
    Step(input);
    stepping_ = false;
    return frame_;
}

// Resets the demonstration script and the sparkle, rain and corner state, and reseeds the rain and
// corner planes. The ripple planes and levels, the demonstration planes and levels, and the phase
// counters are left as they are.
void PreviewEngine::Initialise() {
    demo_ = Demonstration{};
    sparkleRainLevels_.Clear();
    cornerLevels_.Clear();
    rainPlanes_.Clear();
    cornerPlanes_.Clear();
    rainPlanes_.Seed(kRainSeedColumn, kRainSeedBits);
    cornerPlanes_.Seed(kCornerSeedColumn, kCornerSeedBits);
    initialised_ = true;
}

void PreviewEngine::Step(const PreviewInput& input) {
    switch (input.effect) {
        case 1:
            StepColumnWave(input);
            break;
        case 2:
            StepPulse(input);
            break;
        case 3:
            StepKeyWave(input);
            break;
        case 4:
            StepWholeKeyboard(input);
            break;
        case 5:
            StepBreathing(input);
            break;
        case 6:
            StepStatic(input);
            break;
        case 10:
            StepSparkles(input);
            break;
        case 11:
            StepColourFlow();
            break;
        case 12:
            StepRowWave(input);
            break;
        case 13:
            StepRipples(input);
            break;
        case 14:
            StepDemonstration(input);
            break;
        case 15:
            StepRain(input);
            break;
        case 16:
            StepCornerRipples(input);
            break;
        case 18:
            StepRings(input);
            break;
        default:
            // 7, 8, 9 and 17 do not animate, 20 shows the per-key colours the window draws
            // itself, and codes without a behaviour show nothing: no marks for any of them.
            break;
    }
}

// --- Painting -------------------------------------------------------------------------------

void PreviewEngine::Mark(int button, Colour colour) {
    if (InFrame(button)) {
        frame_.marks[SlotOf(button)] = {true, colour};
    }
}

// A v of 0 clears the slot instead of painting black, so the key shows no mark at all.
void PreviewEngine::MarkDimmed(int button, Colour base, std::uint8_t v) {
    if (v != 0) {
        Mark(button, ScaleColour(base, v));
    } else if (InFrame(button)) {
        // Dark, even where an earlier column of a wide key has just lit it.
        frame_.marks[SlotOf(button)] = PreviewMark{};
    }
}

void PreviewEngine::MarkColumn(int column, Colour colour) {
    // Grid cells that hold kNoPreviewKey are gaps and are skipped.
    for (std::uint16_t key : kKeyGrid[static_cast<std::size_t>(column)]) {
        if (key != kNoPreviewKey) {
            Mark(key, colour);
        }
    }
}

// Paints every key in kPreviewOrder and then every G key button in the same colour.
void PreviewEngine::MarkEveryKey(Colour colour) {
    for (const PreviewKey& key : kPreviewOrder) {
        Mark(key.button, colour);
    }
    for (model::KeyButtonId button : model::kGKeyButtons) {
        Mark(button, colour);
    }
}

void PreviewEngine::DrawLevels(const KeyLevels& levels, const PreviewInput& input) {
    for (const PreviewKey& key : kPreviewOrder) {
        // Levels are indexed by colour index, not by button, so any keys that share a colour index
        // show the same brightness.
        const std::uint8_t b = levels.brightness[key.colourIndex];
        // In colourful mode each key takes the palette colour it was lit in; otherwise every key
        // uses the panel colour, dimmed by its stored brightness.
        const Colour base =
            input.colourful ? kPalette256[levels.palette[key.colourIndex]] : input.colour;
        MarkDimmed(key.button, base, b);
    }
}

}  // namespace q804::lighting
