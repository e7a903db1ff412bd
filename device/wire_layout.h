#pragma once

// The keyboard's wire layouts: the sizes of what travels, the command report's fields, the
// settings block's fields, the command codes and the consumer codes the keyboard sends. Kept
// apart from the transfer engine, so that the data and codec layers (key tables, lighting
// records) read them without the keyboard I/O.

#include <cstddef>
#include <cstdint>

namespace q804::device {

inline constexpr std::size_t kReportSize = 64;
inline constexpr std::size_t kChunkSize = 56;
inline constexpr std::size_t kSettingsSize = 44;
inline constexpr std::size_t kKeyTableSize = 378;
inline constexpr std::size_t kKeyRecordCount = 126;
// Per-key colour area: 512 bytes per profile, three bytes (red, green, blue) per colour index.
inline constexpr std::size_t kColourAreaSize = 512;
inline constexpr std::size_t kColourBytes = 3;

// Command report layout.
namespace report {
inline constexpr std::size_t kReportId = 0;
inline constexpr std::size_t kChecksum = 1;  // u16, sum of bytes 3..63
inline constexpr std::size_t kCommand = 3;
inline constexpr std::size_t kLength = 4;
inline constexpr std::size_t kAddress = 5;  // u16
inline constexpr std::size_t kStatus = 7;
inline constexpr std::size_t kData = 8;
inline constexpr std::uint8_t kCommandReportId = 0x04;
inline constexpr std::uint8_t kStatusErrorFF = 0xFF;
inline constexpr std::uint8_t kStatusErrorFE = 0xFE;
static_assert(kData + kChunkSize == kReportSize);
}  // namespace report

// Settings block layout.
namespace settings {
inline constexpr std::size_t kFirmwareVersion = 8;  // u16
inline constexpr std::size_t kCurrentProfile = 10;
inline constexpr std::size_t kMacroUnits = 11;  // macro area size in 128-byte units
inline constexpr std::size_t kEffects = 12;     // up to 32 effect codes, 0 = empty
inline constexpr std::size_t kEffectSlots = 32;
inline constexpr std::size_t kMacroUnitBytes = 128;
static_assert(kEffects + kEffectSlots == kSettingsSize);
}  // namespace settings

enum class Command : std::uint8_t {
    kBeginAccess = 0x01,
    kEndAccess = 0x02,
    kReadSettings = 0x03,
    kWriteSettings = 0x04,
    kReadMemory = 0x05,
    kWriteMemory = 0x06,
    kReadKeyTable = 0x07,
    kWriteKeyTable = 0x08,
    kReadMacroArea = 0x09,
    kWriteMacroArea = 0x0A,
    kReadDefaultKeyTable = 0x0F,
    kWriteKeyColours = 0x11,
};

// Consumer codes the keyboard sends.
inline constexpr std::uint16_t kConsumerGBankSwitched = 0x02FF;
inline constexpr std::uint16_t kConsumerLightingChanged = 0x0401;
inline constexpr std::uint16_t kConsumerIndicatorOff = 0x1810;
inline constexpr std::uint16_t kConsumerIndicatorOn = 0x1811;

}  // namespace q804::device
