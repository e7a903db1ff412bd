#pragma once

// What the key-by-key preview effects remember of every key between steps: how bright it
// still is and which palette colour it was lit in, under the key's colour index, and how a
// lit key fades out again.

#include <array>
#include <cstdint>

#include "lighting/user_modes.h"

namespace q804::lighting {

struct KeyLevels {
    std::array<std::uint8_t, kColourIndexCount> brightness{};
    std::array<std::uint8_t, kColourIndexCount> palette{};

    void Clear() {
        brightness.fill(0);
        palette.fill(0);
    }
};

// A fade takes bright keys down fast and dim ones slowly, so that a lit key leaves a long,
// soft tail. The two steepest bands differ between the effects; the dim end is common.
struct FadeCurve {
    std::uint8_t high = 20;    // taken off from 128 up
    std::uint8_t middle = 16;  // taken off from 64 to 127
};

inline constexpr FadeCurve kFadeCurveA{20, 16};

constexpr FadeCurve FadeCurveB(std::uint8_t high, std::uint8_t middle) {
    return {high, middle};
}

constexpr std::uint8_t Fade(std::uint8_t b, FadeCurve curve) {
    int next = b;
    if (b >= 128) {
        next = b - curve.high;
    } else if (b >= 64) {
        next = b - curve.middle;
    } else if (b >= 32) {
        next = b - 10;
    } else if (b >= 17) {
        next = b - 5;
    } else if (b >= 1) {
        next = b - 1;
    }
    return static_cast<std::uint8_t>(next < 0 ? 0 : next);
}

}  // namespace q804::lighting
