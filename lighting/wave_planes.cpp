/*
 * Holds four bit planes with one byte per grid column, steps them so that seeded bits spread over
 * the key grid, and turns their union into key brightness. Seed ORs the same bits into every
 * plane. Move and MoveVertically shift each byte one row: a left shift is down and a right shift
 * is up, so bits pushed past bit 7 or below bit 0 are lost. Move also pulls in a neighbouring
 * column. LightFromPlanes reads only the OR of the planes that Column returns.
 */
#include "lighting/wave_planes.h"

#include <cstddef>

namespace q804::lighting {

namespace {

enum : std::size_t { kDownLeft = 0, kDownRight = 1, kUpRight = 2, kUpLeft = 3 };

constexpr std::uint8_t Down(std::uint8_t bits) {
    return static_cast<std::uint8_t>(bits << 1);
}
constexpr std::uint8_t Up(std::uint8_t bits) {
    return static_cast<std::uint8_t>(bits >> 1);
}

constexpr std::size_t kLast = kGridColumns - 1;

}  // namespace

void WavePlanes::Clear() {
    for (Plane& plane : planes_) {
        plane.fill(0);
    }
}

void WavePlanes::Seed(int column, std::uint8_t bits) {
    if (column < 0 || column >= kGridColumns) {
        return;
    }
    for (Plane& plane : planes_) {
        plane[static_cast<std::size_t>(column)] |= bits;
    }
}

std::uint8_t WavePlanes::Column(int column) const {
    if (column < 0 || column >= kGridColumns) {
        return 0;
    }
    std::uint8_t together = 0;
    for (const Plane& plane : planes_) {
        together |= plane[static_cast<std::size_t>(column)];
    }
    return together;
}

void WavePlanes::Move() {
    // In place: the leftward planes read the column to their right before it changes, so
    // they go left to right; the rightward ones go right to left.
    Plane& downLeft = planes_[kDownLeft];
    Plane& upLeft = planes_[kUpLeft];
    for (std::size_t c = 0; c < kLast; ++c) {
        // Example: with row 2 (0x04) seeded at column 3, column 2 first becomes 0x04 from the old
        // column 3, then column 3 becomes Down(0x04) = 0x08, which is row 3.
        downLeft[c] = Down(downLeft[c]) | downLeft[c + 1];
        upLeft[c] = Up(upLeft[c]) | upLeft[c + 1];
    }
    // The last column has no right neighbour, so it only shifts; its old bits were already copied
    // into the column before it.
    downLeft[kLast] = Down(downLeft[kLast]);
    upLeft[kLast] = Up(upLeft[kLast]);

    Plane& downRight = planes_[kDownRight];
    Plane& upRight = planes_[kUpRight];
    for (std::size_t c = kLast; c > 0; --c) {
        downRight[c] = Down(downRight[c]) | downRight[c - 1];
        upRight[c] = Up(upRight[c]) | upRight[c - 1];
    }
    // Column 0 has no left neighbour, so it only shifts.
    downRight[0] = Down(downRight[0]);
    upRight[0] = Up(upRight[0]);
}

void WavePlanes::MoveVertically() {
    for (std::size_t c = 0; c <= kLast; ++c) {
        planes_[kDownLeft][c] = Down(planes_[kDownLeft][c]);
        planes_[kDownRight][c] = Down(planes_[kDownRight][c]);
        planes_[kUpRight][c] = Up(planes_[kUpRight][c]);
        planes_[kUpLeft][c] = Up(planes_[kUpLeft][c]);
    }
}

void LightFromPlanes(const WavePlanes& planes, bool colourful, PreviewRandom& random,
                     KeyLevels& levels) {
    for (int c = 0; c < kGridColumns; ++c) {
        const std::uint8_t bits = planes.Column(c);
        if (bits == 0) {
            continue;
        }
        const GridLevelColumn& cells = kKeyGridLevels[static_cast<std::size_t>(c)];
        for (std::size_t r = 0; r < cells.size(); ++r) {
            const std::uint8_t at = cells[r];
            // `bits >> r & 1` parses as (bits >> r) & 1, the bit for row r; cells marked
            // kNoLevelIndex are skipped.
            if ((bits >> r & 1) == 0 || at == kNoLevelIndex) {
                continue;
            }
            levels.brightness[at] = 255;
            if (colourful) {
                // A palette index is drawn only for a lit cell, so the draws come column by
                // column, then row by row.
                levels.palette[at] = random.NextPaletteIndex();
            }
        }
    }
}

}  // namespace q804::lighting
