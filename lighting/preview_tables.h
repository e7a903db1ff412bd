#pragma once

// The fixed tables the drawn keyboard's lighting preview is made of: the colour wheel and
// the intensity curves the effects run through, and the key layouts they walk (the grid of
// columns and rows, the keys in preview order, the rings around O, the demonstration's
// script). Key ids are the main window's key button ids.

#include <array>
#include <cstdint>

#include "lighting/lighting_state.h"
#include "model/key_tables.h"

namespace q804::lighting {

// The colour wheel runs red, yellow, green, cyan, blue, magenta and back to red.
inline constexpr int kWheelSize = 192;
inline constexpr int kPaletteSize = 256;
inline constexpr int kRampSize = 96;
inline constexpr int kPulseSize = 128;
inline constexpr int kBreatheSize = 128;

inline constexpr int kGridColumns = 23;
inline constexpr int kGridRows = 6;
inline constexpr int kPreviewKeyCount = 106;
inline constexpr int kRingCount = 12;
inline constexpr int kRingPlaces = 12;
inline constexpr int kDemoRowCount = 20;
inline constexpr int kDemoRowPlaces = 6;
inline constexpr int kDemoPairCount = 16;

// A place in the grid, a ring or a demonstration row that holds no key.
inline constexpr std::uint16_t kNoPreviewKey = 255;
// The colour index of a key that is not in the preview order.
inline constexpr std::uint8_t kNoLevelIndex = 0xFF;

extern const std::array<Colour, kWheelSize> kColourWheel;
// The wheel, then its first 64 colours again, so that any byte picks a colour.
extern const std::array<Colour, kPaletteSize> kPalette256;
extern const std::array<std::uint8_t, kRampSize> kRamp96;
extern const std::array<std::uint8_t, kPulseSize> kPulse128;
extern const std::array<std::uint8_t, kBreatheSize> kBreathe128;

// Column by column, row 0 (the function-key row) to row 5 (the bottom row). Keys wider than
// one column appear in each column they cover.
using GridColumn = std::array<std::uint16_t, kGridRows>;
extern const std::array<GridColumn, kGridColumns> kKeyGrid;

// The keys a key-by-key effect walks, with the colour index its level is kept under. Fn
// stands where Right Win is on the keyboard.
struct PreviewKey {
    std::uint16_t button;
    std::uint8_t colourIndex;
};
extern const std::array<PreviewKey, kPreviewKeyCount> kPreviewOrder;

// The sparkles' order: positions in kPreviewOrder, 0-103 shuffled, then two more of key 0.
extern const std::array<std::uint8_t, kPreviewKeyCount> kShuffledOrder;

using KeyRing = std::array<std::uint16_t, kRingPlaces>;
extern const std::array<KeyRing, kRingCount> kRingTable;

using DemoRow = std::array<std::uint16_t, kDemoRowPlaces>;
extern const std::array<DemoRow, kDemoRowCount> kDemoRows;
struct DemoPair {
    std::uint16_t first;
    std::uint16_t second;
};
extern const std::array<DemoPair, kDemoPairCount> kDemoPairs;

// Every key a preview can mark, ascending: the keys in preview order (Fn among them) and the
// G keys.
inline constexpr int kPreviewMarkableCount = kPreviewKeyCount + model::kGKeyButtonCount;
extern const std::array<int, kPreviewMarkableCount> kPreviewMarkableKeys;

// The colour index the preview keeps a key's level under: its kPreviewOrder entry's; none
// (kNoLevelIndex) for keys outside kPreviewOrder.
std::uint8_t LevelIndexOf(int button);

// The same for every grid cell, looked up once.
using GridLevelColumn = std::array<std::uint8_t, kGridRows>;
extern const std::array<GridLevelColumn, kGridColumns> kKeyGridLevels;

// Where a key lies in the grid: its first cell column by column, or column -1 when it lies
// outside.
struct GridCell {
    int column = -1;
    int row = -1;
};
GridCell GridCellOf(int button);

}  // namespace q804::lighting
