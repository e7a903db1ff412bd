#pragma once

// The simulated keyboard's memory as its state file holds it, for the front ends that make
// and show state files (q804ctl sim). The simulator runs inside the session; its memory
// reaches the front ends only through here.

#include <cstddef>

#include "device/sim/keyboard_memory.h"

namespace q804::session::sim {

using device::sim::KeyboardMemory;
using device::sim::LoadStateFile;
using device::sim::MakeFactoryMemory;
using device::sim::SaveStateFile;
using device::sim::SimulatedKeyboardConfig;

// The region sizes a dump addresses by, and the most effects a keyboard lists.
inline constexpr std::size_t kKeyTableSize = device::kKeyTableSize;
inline constexpr std::size_t kColourAreaSize = device::kColourAreaSize;
inline constexpr std::size_t kEffectSlots = device::settings::kEffectSlots;

}  // namespace q804::session::sim
