#pragma once

// The lighting preview on the drawn keyboard: every tick of the window's 50 ms timer advances
// the selected effect one step and gives the key buttons colour marks that imitate it. Only
// the panel's effect, direction, colourful flag and colour go in; the keyboard is not asked.
// A key painted at intensity 0 is dark and carries no mark.

#include <array>
#include <cstdint>
#include <functional>

#include "lighting/lighting_state.h"
#include "lighting/preview_levels.h"
#include "lighting/preview_random.h"
#include "lighting/preview_tables.h"
#include "lighting/wave_planes.h"
#include "model/key_tables.h"

namespace q804::lighting {

struct PreviewInput {
    int effect = 0;
    std::uint8_t direction = 0;
    bool colourful = false;
    Colour colour = 0;
};

// The key button ids the marks cover: 1000-1227.
inline constexpr int kPreviewFirstButton = 1000;
inline constexpr int kPreviewButtonSpan = 228;

struct PreviewMark {
    bool shown = false;
    Colour colour = 0;
    friend bool operator==(const PreviewMark&, const PreviewMark&) = default;
};

struct PreviewFrame {
    std::array<PreviewMark, kPreviewButtonSpan> marks{};
    // No mark for ids outside 1000-1227.
    const PreviewMark& Of(int buttonId) const;
};

// Each channel times v / 255.
constexpr Colour ScaleColour(Colour base, std::uint8_t v) {
    const auto part = [v](std::uint8_t channel) {
        return static_cast<std::uint8_t>(channel * v / 255);
    };
    return MakeColour(part(RedOf(base)), part(GreenOf(base)), part(BlueOf(base)));
}

// The effects whose preview changes from step to step, or (6) needs a first step to show;
// the others leave the keys without marks, and the per-key effect (20) shows its own colours.
constexpr bool PreviewAnimates(int effect) {
    switch (effect) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
        case 18:
            return true;
        default:
            return false;
    }
}

class PreviewEngine {
  public:
    // `seconds` gives the time in whole seconds that the sparkle effect reseeds its generator
    // from at every step; the generator of the other pseudo-random parts starts from `seed`.
    PreviewEngine(std::uint32_t seed, std::function<std::uint32_t()> seconds);

    // An effect was selected: the next tick initialises again.
    void Restart() { initialised_ = false; }

    // One tick (timer 1052 with the lighting view on): initialises when needed, runs the
    // effect's step; returns the marks of every key after it (for effect 20: nothing marked;
    // the window does not animate it).
    const PreviewFrame& Tick(const PreviewInput& input);

  private:
    void Initialise();
    void Step(const PreviewInput& input);

    // The effect steps, one per behaviour (preview_steps.cpp).
    void StepColumnWave(const PreviewInput& input);
    void StepPulse(const PreviewInput& input);
    void StepKeyWave(const PreviewInput& input);
    void StepWholeKeyboard(const PreviewInput& input);
    void StepBreathing(const PreviewInput& input);
    void StepStatic(const PreviewInput& input);
    void StepSparkles(const PreviewInput& input);
    void StepColourFlow();
    void StepRowWave(const PreviewInput& input);
    void StepRipples(const PreviewInput& input);
    void StepDemonstration(const PreviewInput& input);
    void StepRain(const PreviewInput& input);
    void StepCornerRipples(const PreviewInput& input);
    void StepRings(const PreviewInput& input);

    // Painting the frame.
    void Mark(int button, Colour colour);
    void MarkDimmed(int button, Colour base, std::uint8_t v);
    void MarkColumn(int column, Colour colour);
    void MarkEveryKey(Colour colour);
    void DrawLevels(const KeyLevels& levels, const PreviewInput& input);

    std::function<std::uint32_t()> seconds_;
    PreviewRandom random_;
    PreviewRandom sparkleRandom_;
    PreviewFrame frame_;
    bool initialised_ = false;
    bool stepping_ = false;

    // Phase counters, one per routine; they keep running across effect changes.
    int columnWavePhase_ = 0;
    int pulsePhase_ = 0;
    int keyWavePhase_ = 0;
    int wholePhase_ = 0;
    int breathePhase_ = 0;
    int rowWavePhase_ = 0;
    int ringPhase_ = 0;
    int sparkleAt_ = 0;
    int rainColumn_ = 0;

    // Effect 11's running wheel index of each key in preview order, started once.
    bool flowStarted_ = false;
    std::array<std::uint8_t, kPreviewKeyCount> flow_{};

    // Effect 14's script.
    struct Demonstration {
        int phase = 0;
        int steps = 0;
        std::uint8_t palette = 0;
    };
    Demonstration demo_;

    // Effect 13 seeds its first ripple once per program run.
    bool ripplesSeeded_ = false;

    KeyLevels sparkleRainLevels_;  // effects 10 and 15
    KeyLevels rippleLevels_;       // effect 13
    KeyLevels demoLevels_;         // effect 14
    KeyLevels cornerLevels_;       // effect 16
    WavePlanes ripplePlanes_;
    WavePlanes demoPlanes_;
    WavePlanes rainPlanes_;
    WavePlanes cornerPlanes_;
};

}  // namespace q804::lighting
