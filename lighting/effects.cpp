/*
 * Defines the behaviour table for the known effect codes and the lookups over it. It also defines
 * EffectIndexTable, which maps the keyboard's supported codes to list positions and back.
 * BehaviourOf scans the table linearly, and Shows builds on it. Until Build has run, Size is 0 and
 * IndexOfCode and CodeAt give -1.
 */
#include "lighting/effects.h"

#include <algorithm>

namespace q804::lighting {

namespace {

constexpr unsigned kSetA = kColourSetA;
constexpr unsigned kSetB = kColourSetB;
constexpr unsigned kSpeed = kSpeedControls;
constexpr unsigned kDirection = kDirectionControls;

// One row per code from 1 to 18 plus kPerKeyEffect. Any other code, such as 19, gets nullptr from
// BehaviourOf.
constexpr EffectBehaviour kBehaviours[] = {
    {1, kSpeed | kDirection | kSetA, true, DirectionStyle::kLeftRight},
    {2, kSpeed | kDirection | kSetA, true, DirectionStyle::kLeftRight},
    {3, kSpeed | kDirection | kSetA, true, DirectionStyle::kLeftRight},
    {4, kSpeed, false, DirectionStyle::kLeftRight},
    {5, kSpeed | kSetA, true, DirectionStyle::kLeftRight},
    {6, kSetB, false, DirectionStyle::kLeftRight},
    {7, kSpeed | kSetA, true, DirectionStyle::kLeftRight},
    {8, kSpeed | kSetA, true, DirectionStyle::kLeftRight},
    {9, kSpeed | kSetA, true, DirectionStyle::kLeftRight},
    {10, kSpeed | kSetA, false, DirectionStyle::kLeftRight},
    {11, kSpeed, false, DirectionStyle::kLeftRight},
    {12, kSpeed | kDirection, false, DirectionStyle::kUpDown},
    {13, kSpeed | kSetA, true, DirectionStyle::kLeftRight},
    {14, kSpeed | kSetA, true, DirectionStyle::kLeftRight},
    {15, kSpeed | kSetA, true, DirectionStyle::kLeftRight},
    {16, kSetB, false, DirectionStyle::kLeftRight},
    {17, kColourChoiceControls, false, DirectionStyle::kLeftRight},
    {18, kDirection, false, DirectionStyle::kOutwardInward},
    {kPerKeyEffect, kPerKeyControls, false, DirectionStyle::kLeftRight},
};

}  // namespace

const EffectBehaviour* BehaviourOf(int code) {
    auto it = std::find_if(std::begin(kBehaviours), std::end(kBehaviours),
                           [code](const EffectBehaviour& row) { return row.code == code; });
    return it == std::end(kBehaviours) ? nullptr : it;
}

// True when any of the asked bits is set. Shows(4, kSpeedControls | kColourSetA) is true because
// effect 4 has speed controls.
bool Shows(int code, ControlBits controls) {
    const EffectBehaviour* behaviour = BehaviourOf(code);
    return behaviour != nullptr && (behaviour->controls & controls) != 0;
}

const char* DirectionPlacementSuffix(int code) {
    if (code >= 1 && code <= 3) {
        return "2";
    }
    return code == 12 ? "3" : "";
}

// Zero codes are skipped without taking a slot, and codes beyond 32 are dropped. {3, 0, 5} gives
// rows 3 and 5 with size 2. A repeated code keeps both rows, and IndexOfCode finds the first.
void EffectIndexTable::Build(std::span<const int> codes) {
    codes_.fill(0);
    size_ = 0;
    for (int code : codes) {
        if (code != 0 && size_ < kEffectSlots) {
            codes_[static_cast<std::size_t>(size_++)] = code;
        }
    }
}

int EffectIndexTable::IndexOfCode(int code) const {
    for (int i = 0; i < size_; ++i) {
        if (codes_[static_cast<std::size_t>(i)] == code) {
            return i;
        }
    }
    return -1;
}

// Rows past size_ hold the zeros from Build, but they are never returned.
int EffectIndexTable::CodeAt(int index) const {
    return index >= 0 && index < size_ ? codes_[static_cast<std::size_t>(index)] : -1;
}

}  // namespace q804::lighting
