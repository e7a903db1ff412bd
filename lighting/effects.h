#pragma once

// The lighting effects the program gives a behaviour: which panel controls each one shows,
// what its selection writes and how its direction is drawn. The keyboard tells which codes
// it supports; the names come from the language file.

#include <array>
#include <cstdint>
#include <span>

namespace q804::lighting {

inline constexpr int kPerKeyEffect = 20;
inline constexpr int kEffectSlots = 32;

// Panel controls an effect shows besides the effect list and brightness (bit set).
enum ControlBits : unsigned {
    kSpeedControls = 1u << 0,
    kDirectionControls = 1u << 1,
    kColourSetA = 1u << 2,  // colour picker and colourful switch of set A
    kColourSetB = 1u << 3,  // the same for set B
    kColourChoiceControls = 1u << 4,
    kPerKeyControls = 1u << 5,
};

// How the two direction pictures are drawn and where they stand.
enum class DirectionStyle { kLeftRight, kUpDown, kOutwardInward };

struct EffectBehaviour {
    int code = 0;
    unsigned controls = 0;
    bool writesColourful = false;  // the selection writes the colourful flag after the code
    DirectionStyle direction = DirectionStyle::kLeftRight;
};

// The behaviour of a code; nullptr for a code the program does not know (its selection hides
// the whole panel).
const EffectBehaviour* BehaviourOf(int code);
bool Shows(int code, ControlBits controls);

// Which placement the direction controls take: "" (the plain keys), "2" (effects 1-3) or
// "3" (effect 12), appended to the skin keys.
const char* DirectionPlacementSuffix(int code);

// The keyboard's supported codes in list order: row i holds the code shown at list index i.
class EffectIndexTable {
  public:
    // Takes the non-zero codes in the keyboard's order, at most 32.
    void Build(std::span<const int> codes);
    int Size() const { return size_; }
    // -1 when the code is not listed.
    int IndexOfCode(int code) const;
    // -1 outside the list.
    int CodeAt(int index) const;
    bool Lists(int code) const { return IndexOfCode(code) >= 0; }

  private:
    std::array<int, kEffectSlots> codes_{};
    int size_ = 0;
};

}  // namespace q804::lighting
