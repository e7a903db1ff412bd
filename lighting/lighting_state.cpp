/*
 * Turns a profile's raw lighting record into a LightingState and builds the field writes that each
 * panel control sends. DecodeRecord reads each field at its offset in device::lighting and folds
 * out-of-range bytes to the values the header describes. The change builders clamp their input
 * before wrapping it as one-byte writes. ApplyChange copies a change's writes into a record kept
 * on the host, and ResetState runs the factory change through ApplyChange and then DecodeRecord.
 */
#include "lighting/lighting_state.h"

#include <algorithm>

#include "common/byte_io.h"
#include "lighting/effects.h"

namespace q804::lighting {

namespace record = device::lighting;

namespace {

// Reads three consecutive bytes as red, green and blue; the offset plus 2 must lie inside the
// span.
Colour ColourAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return MakeColour(bytes[offset], bytes[offset + 1], bytes[offset + 2]);
}

constexpr int kTriggerEffect = 7;

// Wraps a single one-byte write; the value is cut to its low 8 bits, so callers clamp before
// calling.
LightingChange OneByte(std::size_t field, int value) {
    return {{FieldWrite{field, {static_cast<std::uint8_t>(value)}}}};
}

}  // namespace

LightingState DecodeRecord(std::span<const std::uint8_t, record::kRecordSize> bytes) {
    LightingState state;
    state.effect = ReadU8(bytes, record::kEffect);
    state.brightness = ReadU8(bytes, record::kBrightness);
    state.speed = ReadU8(bytes, record::kSpeed);
    state.direction = ReadU8(bytes, record::kDirection);
    state.colourful = ReadU8(bytes, record::kColourful) != 0;
    state.colour = ColourAt(bytes, record::kColour);
    // Clamped rather than reset: a raw byte past the last rate reads as the last rate,
    // kReportRateCount - 1, not as 0.
    state.reportRate =
        std::min<int>(ReadU8(bytes, record::kReportRate), record::kReportRateCount - 1);
    const int choice = ReadU8(bytes, record::kColourChoice);
    // Unlike the report rate, an out-of-range choice falls back to 0, so a byte of 4 reads as 0,
    // not 3.
    state.colourChoice = choice < kColourChoiceCount ? choice : 0;
    // Under any other effect the trigger flag byte is not read, and triggerFlag keeps its default
    // of 0.
    if (state.effect == kTriggerEffect) {
        const int flag = ReadU8(bytes, record::kTriggerFlag);
        state.triggerFlag = flag <= 1 ? flag : 0;
    }
    const int kind = ReadU8(bytes, record::kTriggerKind);
    state.triggerKind = kind <= 1 ? kind : 0;
    state.colour2 = ColourAt(bytes, record::kColour2);
    state.colour2Random = ReadU8(bytes, record::kColour2Random) != 0;
    state.colour3 = ColourAt(bytes, record::kColour3);
    state.colour3Random = ReadU8(bytes, record::kColour3Random) != 0;
    return state;
}

LightingChange EffectChange(int effect, bool colourful) {
    // The effect byte goes first. The colourful flag is appended only when the effect's behaviour
    // row sets writesColourful, and an effect with no row gets the effect write alone.
    LightingChange change = OneByte(record::kEffect, effect);
    if (const EffectBehaviour* behaviour = BehaviourOf(effect);
        behaviour != nullptr && behaviour->writesColourful) {
        change.writes.push_back(
            FieldWrite{record::kColourful, {static_cast<std::uint8_t>(colourful ? 1 : 0)}});
    }
    return change;
}

LightingChange BrightnessChange(int brightness) {
    // Out-of-range input is clamped, so 9 writes 5 and -2 writes 0.
    return OneByte(record::kBrightness, std::clamp(brightness, 0, kLevelMax));
}

LightingChange SpeedChange(int speed) {
    return OneByte(record::kSpeed, std::clamp(speed, 0, kLevelMax));
}

LightingChange DirectionChange(bool first) {
    return OneByte(record::kDirection, first ? kFirstDirection : kSecondDirection);
}

LightingChange ColourChange(Colour colour) {
    // Colourful is written as 0 before the colour bytes, so picking a colour also switches to
    // single colour.
    LightingChange change = OneByte(record::kColourful, 0);
    change.writes.push_back(
        FieldWrite{record::kColour, {RedOf(colour), GreenOf(colour), BlueOf(colour)}});
    return change;
}

LightingChange ColourfulChange(bool colourful) {
    // The bool converts to byte 1 for true and 0 for false.
    return OneByte(record::kColourful, colourful);
}

LightingChange ColourChoiceChange(int choice) {
    return OneByte(record::kColourChoice, std::clamp(choice, 0, kColourChoiceCount - 1));
}

LightingChange ReportRateChange(int rateIndex) {
    return OneByte(record::kReportRate, std::clamp(rateIndex, 0, record::kReportRateCount - 1));
}

LightingChange ResetChange() {
    // The whole span goes out as one write starting at kEffect, so every byte in it that is not
    // set below is written as 0.
    std::vector<std::uint8_t> bytes(kResetLength, 0);
    bytes[record::kEffect] = kFactoryEffect;
    bytes[record::kBrightness] = 4;
    bytes[record::kSpeed] = 2;
    bytes[record::kDirection] = kSecondDirection;
    // Reads back as colourful, because DecodeRecord treats any nonzero byte as true.
    bytes[record::kColourful] = 0xFF;
    bytes[record::kColour] = 0xFF;
    bytes[record::kColour + 1] = 0xFF;
    bytes[record::kColour + 2] = 0xFF;
    return {{FieldWrite{record::kEffect, std::move(bytes)}}};
}

// Writes apply in order, so a later write to the same offset wins, and any bytes that would fall
// past the record's end are dropped.
void ApplyChange(RecordBytes& bytes, const LightingChange& change) {
    for (const FieldWrite& write : change.writes) {
        for (std::size_t i = 0; i < write.bytes.size() && write.field + i < bytes.size(); ++i) {
            bytes[write.field + i] = write.bytes[i];
        }
    }
}

LightingState ResetState() {
    // Starts from all zeros, so the bytes after the reset span decode as 0 here, whatever the
    // keyboard keeps there.
    RecordBytes bytes{};
    ApplyChange(bytes, ResetChange());
    return DecodeRecord(bytes);
}

}  // namespace q804::lighting
