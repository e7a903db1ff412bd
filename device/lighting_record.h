#pragma once

// The keyboard's lighting records: one 42-byte record per profile in the lighting memory,
// profile p at p x 42, read and written with the memory commands. Declared once here, for the
// program and for the simulated keyboard alike. Bytes not named are not used by the program
// and are written back as read.

#include <cstddef>
#include <cstdint>

#include "common/profiles.h"
#include "device/wire_layout.h"

namespace q804::device::lighting {

inline constexpr std::size_t kRecordSize = 42;

inline constexpr std::size_t kEffect = 0;
inline constexpr std::size_t kBrightness = 1;  // 0-5
inline constexpr std::size_t kSpeed = 2;       // 0-5
inline constexpr std::size_t kDirection = 3;   // 255 first direction, anything else second
inline constexpr std::size_t kColourful = 4;   // 0 single colour
inline constexpr std::size_t kColour = 5;      // red, green, blue
// 8-14 unused
inline constexpr std::size_t kReportRate = 15;  // 0-3; above 3 reads as 3
// 16 unused
inline constexpr std::size_t kColourChoice = 17;  // 0 red, 1 yellow, 2 green, 3 blue
inline constexpr std::size_t kTriggerFlag = 18;
inline constexpr std::size_t kTriggerKind = 19;
// 20-24 unused
inline constexpr std::size_t kColour2 = 25;
inline constexpr std::size_t kColour2Random = 28;
// 29 unused
inline constexpr std::size_t kColour3 = 30;
inline constexpr std::size_t kColour3Random = 33;
// 34-41 unused
static_assert(kColour3Random < kRecordSize);

inline constexpr int kReportRateCount = 4;

// Where a field of a profile's record lies in the lighting memory.
constexpr std::uint16_t RecordAddress(int profile, std::size_t field = 0) {
    return static_cast<std::uint16_t>(static_cast<std::size_t>(profile) * kRecordSize + field);
}
static_assert(RecordAddress(kProfileCount - 1, kRecordSize - 1) + kChunkSize <= 0xFFFF);

}  // namespace q804::device::lighting
