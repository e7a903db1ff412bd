/*
 * Packs a list of macro records into one compact macro area and unpacks it again. The area is a
 * header (mark, total size, macro count, names flag), a table of 16-bit offsets with one per
 * macro, then each macro's data block: action count, loop count, name length, the packed actions
 * and an optional UTF-16 name. MacroAreaSizes gives the area's length with and without names, so a
 * caller can size the buffer that EncodeMacroArea fills. DecodeMacroArea checks every offset and
 * length against the area's stated total before reading, and numbers the macros from 1 in area
 * order.
 */
#include "model/macro_area.h"

#include <array>
#include <string>

#include "common/byte_io.h"
#include "model/key_table_codec.h"
#include "model/key_tables.h"
#include "model/store_image.h"

namespace q804::model {

namespace {

// The record kind and data bytes an action travels as.
struct PackedAction {
    // Shifted by kKindShift into the action word, and decoded from 3 bits there, so only kinds 0-7
    // come back unchanged.
    std::uint16_t kindBits = 0;
    std::uint8_t d0 = 0;
    std::uint8_t d1 = 0;
};

// Keyboard keys and mouse actions travel as the records a key assignment uses; system keys
// as generic-desktop records with their usage; keys that cannot be sent as kind 0.
PackedAction PackAction(KeyCode code) {
    const HidUsage usage = UsageOfKeyCode(code);
    switch (usage.kind) {
        case UsageKind::kGenericDesktop:
            // The 16-bit usage is split low byte first. For example, usage 0x0123 travels as d0
            // 0x23 and d1 0x01.
            return {4, static_cast<std::uint8_t>(usage.usage & 0xFF),
                    static_cast<std::uint8_t>(usage.usage >> 8)};
        case UsageKind::kKeyboard:
        case UsageKind::kMouse: {
            const DeviceKeyRecord record = KeyRecordOfCode(code);
            return {record.kind, record.a, record.b};
        }
        default:
            // Kind 0 with both data bytes 0.
            return {};
    }
}

// PackAction's answers for every code below 0x300, worked out once per encoding: a full area
// packs up to 200 000 actions, while codes from 0x300 up map to no key and are rare.
class PackedActionTable {
  public:
    // Runs PackAction 768 times, once for each code below 0x300, when the table is built.
    PackedActionTable() {
        for (std::size_t code = 0; code < packed_.size(); ++code) {
            packed_[code] = PackAction(static_cast<KeyCode>(code));
        }
    }
    PackedAction operator()(KeyCode code) const {
        // Codes from 0x300 up are not in the table, so they go through PackAction on every call.
        return code < packed_.size() ? packed_[code] : PackAction(code);
    }

  private:
    std::array<PackedAction, 0x300> packed_;
};

std::size_t NameLength(const MacroRecord& macro) {
    // Counts UTF-16 units, and each unit costs two bytes in the area.
    return macro.name().size();
}

}  // namespace

MacroAreaSize MacroAreaSizes(std::span<const MacroRecord> macros) {
    MacroAreaSize size;
    // The fixed header plus the offset table, at two bytes per macro. Both totals start here.
    size.withNames = size.withoutNames = area::kHeaderSize + 2 * macros.size();
    for (const MacroRecord& macro : macros) {
        const std::size_t data =
            area::kDataActions + area::kPackedActionSize * macro.usableActionCount();
        size.withNames += data + 2 * NameLength(macro);
        size.withoutNames += data;
    }
    return size;
}

void EncodeMacroArea(std::span<std::uint8_t> buffer, bool withNames,
                     std::span<const MacroRecord> macros) {
    // Zero-fills the whole buffer first, so every byte that no field writes reads back as 0.
    std::fill(buffer.begin(), buffer.end(), 0);
    WriteU16(buffer, area::kMagic, area::kMagicValue);
    WriteU16(buffer, area::kTotalSize, static_cast<std::uint16_t>(buffer.size()));
    WriteU16(buffer, area::kMacroCount, static_cast<std::uint16_t>(macros.size()));
    WriteU16(buffer, area::kHasNames, withNames ? 1 : 0);
    // Built once per call, so the 768 lookups are shared by every action of every macro.
    const PackedActionTable pack;
    // The first data block starts right after the offset table.
    std::size_t at = area::kOffsets + 2 * macros.size();
    for (std::size_t m = 0; m < macros.size(); ++m) {
        const MacroRecord& macro = macros[m];
        // Without names, the name length written is 0. DecodeMacroArea then makes up a name from
        // its prefix and the macro's number.
        const std::u16string name = withNames ? macro.name() : std::u16string();
        const std::size_t actionCount = macro.usableActionCount();
        WriteU16(buffer, area::kOffsets + 2 * m, static_cast<std::uint16_t>(at));
        WriteU16(buffer, at + area::kDataActionCount, static_cast<std::uint16_t>(actionCount));
        WriteU8(buffer, at + area::kDataLoopCount, macro.loopCount());
        WriteU8(buffer, at + area::kDataNameLength, static_cast<std::uint8_t>(name.size()));
        at += area::kDataActions;
        for (std::size_t a = 0; a < actionCount; ++a) {
            const MacroAction action = macro.action(a);
            const PackedAction packed = pack(action.code);
            // The delay is stored in whole units and rounded down. Decoding multiplies back, so a
            // delay that is not a multiple of kDelayUnitMs comes back smaller.
            auto word = static_cast<std::uint16_t>((action.delayMs / area::kDelayUnitMs) &
                                                   area::kDelayMask);
            word = static_cast<std::uint16_t>(word | (packed.kindBits << area::kKindShift));
            // Any release value other than 1 is stored as a press. Decoding turns a set press bit
            // into 0 and a clear one into 1.
            if (action.release != 1) {
                word |= area::kPressBit;
            }
            WriteU16(buffer, at, word);
            WriteU8(buffer, at + 2, packed.d0);
            WriteU8(buffer, at + 3, packed.d1);
            at += area::kPackedActionSize;
        }
        // The name follows the macro's last action, which is where DecodeMacroArea reads it
        // (actionsEnd).
        for (char16_t unit : name) {
            WriteU16(buffer, at, static_cast<std::uint16_t>(unit));
            at += 2;
        }
    }
}

Result<std::vector<MacroRecord>> DecodeMacroArea(std::span<const std::uint8_t> block,
                                                 std::u16string_view unnamedPrefix) {
    // Rejects a block too short for the header, or one that lacks the mark.
    if (block.size() < area::kHeaderSize || ReadU16(block, area::kMagic) != area::kMagicValue) {
        return Error{"The macro area does not start with its mark"};
    }
    const std::size_t total = ReadU16(block, area::kTotalSize);
    const std::size_t count = ReadU16(block, area::kMacroCount);
    if (total > block.size() || total < area::kHeaderSize) {
        return Error{"The macro area's size does not match the data read"};
    }
    if (count > static_cast<std::size_t>(kMaxMacros) || area::kOffsets + 2 * count > total) {
        return Error{"The macro area lists more macros than it can hold"};
    }
    // Once total is known to lie inside the block, the block is trimmed to it, so no later read
    // goes past the area's own end.
    block = block.first(total);
    std::vector<MacroRecord> records;
    records.reserve(count);
    for (std::size_t m = 0; m < count; ++m) {
        const std::size_t data = ReadU16(block, area::kOffsets + 2 * m);
        // Makes sure the macro's fixed data fields lie inside the area before they are read.
        if (data + area::kDataActions > total) {
            return Error{"Macro " + std::to_string(m + 1) + " starts outside the macro area"};
        }
        const std::size_t actionCount = ReadU16(block, data + area::kDataActionCount);
        const std::size_t nameLength = block[data + area::kDataNameLength];
        const std::size_t actionsEnd =
            data + area::kDataActions + area::kPackedActionSize * actionCount;
        // The cap of 2000 actions, together with 16-bit offsets, keeps this sum small. A block
        // whose actions or name would cross total is refused, not cut short.
        if (actionCount > kMacroMaxActions || actionsEnd + 2 * nameLength > total) {
            return Error{"Macro " + std::to_string(m + 1) + " runs past the end of the macro area"};
        }
        MacroRecord record;
        record.setLoopCount(block[data + area::kDataLoopCount]);
        // Ids come from the macro's position (1 for the first), not from anything stored in the
        // area.
        record.setId(static_cast<std::uint16_t>(m + 1));
        std::vector<MacroAction> actions(actionCount);
        for (std::size_t a = 0; a < actionCount; ++a) {
            const std::size_t at = data + area::kDataActions + area::kPackedActionSize * a;
            const std::uint16_t word = ReadU16(block, at);
            const DeviceKeyRecord keyRecord{
                static_cast<std::uint8_t>((word >> area::kKindShift) & 7), block[at + 2],
                block[at + 3]};
            actions[a] = MacroAction{(word & area::kDelayMask) * area::kDelayUnitMs,
                                     DecodeDeviceKeyRecord(keyRecord),
                                     static_cast<std::uint16_t>((word & area::kPressBit) ? 0 : 1)};
        }
        record.setActions(actions);
        std::u16string name;
        if (nameLength != 0) {
            for (std::size_t i = 0; i < nameLength; ++i) {
                name.push_back(static_cast<char16_t>(ReadU16(block, actionsEnd + 2 * i)));
            }
        } else {
            // A nameless macro gets the prefix followed by its 1-based number; for example, the
            // third macro gets the prefix followed by "3".
            name = std::u16string(unnamedPrefix);
            for (char digit : std::to_string(m + 1)) {
                name.push_back(static_cast<char16_t>(digit));
            }
        }
        record.setName(name);  // cut to 249 characters
        records.push_back(record);
    }
    return records;
}

}  // namespace q804::model
