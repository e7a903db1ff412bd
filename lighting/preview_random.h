#pragma once

// The preview's own pseudo-random numbers: the classic 32-bit linear congruential generator,
// so that a seed gives the same sparkles and ripple colours on every platform and compiler.

#include <cstdint>

namespace q804::lighting {

class PreviewRandom {
  public:
    constexpr explicit PreviewRandom(std::uint32_t seed = 1) : state_(seed) {}

    constexpr void Seed(std::uint32_t seed) { state_ = seed; }

    // 0-32767.
    constexpr std::uint32_t Next() {
        state_ = state_ * 214013u + 2531011u;
        return state_ >> 16 & 0x7FFF;
    }

    // A palette index 0-254: the palette's last entry is never drawn.
    constexpr std::uint8_t NextPaletteIndex() { return static_cast<std::uint8_t>(Next() % 255); }

  private:
    std::uint32_t state_;
};

}  // namespace q804::lighting
