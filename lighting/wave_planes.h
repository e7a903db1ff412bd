#pragma once

// Waves running over the key grid: four planes of one byte per grid column (bit r is row r;
// bits 6 and 7 lie below the bottom row, where a wave can start unseen). Each plane carries
// the part of a wave that travels one way: P0 down and left, P1 down and right, P2 up and
// right, P3 up and left. Seeded in all four at one cell, they trace a diamond ring that grows
// one cell per move.

#include <array>
#include <cstdint>

#include "lighting/preview_levels.h"
#include "lighting/preview_random.h"
#include "lighting/preview_tables.h"

namespace q804::lighting {

inline constexpr int kWavePlaneCount = 4;

class WavePlanes {
  public:
    using Plane = std::array<std::uint8_t, kGridColumns>;

    void Clear();
    // Sets the bits in one column of all four planes; columns outside the grid are ignored.
    void Seed(int column, std::uint8_t bits);
    // A column of the four planes together; 0 outside the grid.
    std::uint8_t Column(int column) const;
    const Plane& Of(int plane) const { return planes_[static_cast<std::size_t>(plane)]; }

    // One step of a spreading wave: each plane one row on and picking up its neighbour's
    // column, so that the wave also travels sideways.
    void Move();
    // One step of falling rain: P0 and P1 one row down, P2 and P3 one row up, nothing
    // sideways.
    void MoveVertically();

  private:
    std::array<Plane, kWavePlaneCount> planes_{};
};

// Every grid key the planes cover lights up at full brightness; with `colourful` each one
// draws a palette colour of its own, column by column and top to bottom.
void LightFromPlanes(const WavePlanes& planes, bool colourful, PreviewRandom& random,
                     KeyLevels& levels);

}  // namespace q804::lighting
