#pragma once

// What a profile's lighting record says, as the lighting panel and q804ctl show it, and the
// writes that change it. A change is one or two writes into the profile's record, which the
// session sends between one begin and one end of device access.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "device/lighting_record.h"

namespace q804::lighting {

// A colour as the lighting code keeps it: red in the low byte, then green, then blue.
using Colour = std::uint32_t;

constexpr Colour MakeColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<Colour>(red) | static_cast<Colour>(green) << 8 |
           static_cast<Colour>(blue) << 16;
}
constexpr std::uint8_t RedOf(Colour c) {
    return static_cast<std::uint8_t>(c & 0xFF);
}
constexpr std::uint8_t GreenOf(Colour c) {
    return static_cast<std::uint8_t>(c >> 8 & 0xFF);
}
constexpr std::uint8_t BlueOf(Colour c) {
    return static_cast<std::uint8_t>(c >> 16 & 0xFF);
}
inline constexpr Colour kWhite = MakeColour(255, 255, 255);

inline constexpr int kLevelMax = 5;  // brightness and speed run 0-5
inline constexpr std::uint8_t kFirstDirection = 255;
inline constexpr std::uint8_t kSecondDirection = 0;
// How a record's direction byte reads, for every reader (panel pictures, preview, q804ctl):
// the keyboard knows only 255 as the first direction, so every other byte is the second.
constexpr bool IsFirstDirection(std::uint8_t direction) {
    return direction == kFirstDirection;
}
inline constexpr int kColourChoiceCount = 4;  // red, yellow, green, blue
inline constexpr int kReportRateCount = device::lighting::kReportRateCount;

using RecordBytes = std::array<std::uint8_t, device::lighting::kRecordSize>;

// The fields of one record, read with the keyboard's rules: a report rate above 3 reads as 3,
// a colour choice above 3 as 0, the trigger flag only under effect 7, the trigger kind only
// when 0 or 1. The direction keeps its raw byte; only 255 is the first direction.
struct LightingState {
    int effect = 0;
    int brightness = 0;
    int speed = 0;
    std::uint8_t direction = kSecondDirection;
    bool colourful = false;
    Colour colour = 0;
    int reportRate = 0;
    int colourChoice = 0;
    int triggerFlag = 0;
    int triggerKind = 0;
    Colour colour2 = 0;
    bool colour2Random = false;
    Colour colour3 = 0;
    bool colour3Random = false;

    bool FirstDirection() const { return IsFirstDirection(direction); }
    friend bool operator==(const LightingState&, const LightingState&) = default;
};

LightingState DecodeRecord(std::span<const std::uint8_t, device::lighting::kRecordSize> record);

// One write into a profile's record: bytes from a field's offset on.
struct FieldWrite {
    std::size_t field = 0;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const FieldWrite&, const FieldWrite&) = default;
};

// What one panel control writes: one or two field writes, sent in this order.
struct LightingChange {
    std::vector<FieldWrite> writes;
};

// The effect as its selection writes it: the effect byte, then for the effects whose row says
// so the current colourful flag.
LightingChange EffectChange(int effect, bool colourful);
LightingChange BrightnessChange(int brightness);
LightingChange SpeedChange(int speed);
LightingChange DirectionChange(bool first);
// A picked colour: single colour first (colourful 0), then the three colour bytes.
LightingChange ColourChange(Colour colour);
LightingChange ColourfulChange(bool colourful);
LightingChange ColourChoiceChange(int choice);
LightingChange ReportRateChange(int rateIndex);
// The effect a reset selects in the effect list (as its selection writes it) before the
// factory record is written.
inline constexpr int kFactoryEffect = 1;
// Factory lighting: effect 1, brightness 4, speed 2, second direction, colourful, white, and
// zeros up to byte 34; the bytes after it stay as they are.
LightingChange ResetChange();
inline constexpr std::size_t kResetLength = 35;

// The record after a change, for mirrors kept on the host.
void ApplyChange(RecordBytes& record, const LightingChange& change);

// The state the panel shows right after a reset: the written bytes, as a fresh read would
// give them.
LightingState ResetState();

}  // namespace q804::lighting
