#pragma once

// Key positions of the built-in factory table (DefaultMatrix::BuiltIn) that the tests of the
// key-table code build their cases on, with the record each one holds.

namespace q804::testing {

inline constexpr int kEscPosition = 8;        // 02 02 29
inline constexpr int kCapsPosition = 11;      // 02 02 39
inline constexpr int kLeftCtrlPosition = 13;  // 02 01 01
inline constexpr int kF1Position = 16;        // 02 02 3A
inline constexpr int kAPosition = 19;         // 02 02 04
inline constexpr int kStopPosition = 53;      // 05 02 02: no key

}  // namespace q804::testing
