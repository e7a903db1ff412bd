/*
 * Converts between one profile's assignment entries and the keyboard's key table of 3-byte
 * records, one per matrix position. Both directions rely on a matrix of factory records.
 * DefaultMatrix starts with built-in records and later holds the table read from the keyboard.
 * PositionKey decodes a matrix record into a key code, and the code's slot selects the assignment
 * entry. EncodeKeyTable starts from the matrix and overwrites each keyed position with the record
 * its entry asks for. DecodeKeyTable stores an entry only where the keyboard's record differs from
 * the factory one.
 */
#include "model/key_table_codec.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace q804::model {

namespace {

// Pairs a matrix position with its factory record. Positions not listed in kBuiltInRecords stay
// all zero in the built-in table.
struct BuiltInRecord {
    int position;
    DeviceKeyRecord record;
};

// The records known before the keyboard has been asked for its own.
constexpr BuiltInRecord kBuiltInRecords[] = {
    {0, {0x05, 0x00, 0x00}},  {1, {0x05, 0x00, 0x00}},  {2, {0x05, 0x00, 0x00}},
    {3, {0x05, 0x00, 0x00}},  {4, {0x05, 0x00, 0x00}},  {5, {0x05, 0x00, 0x00}},
    {8, {0x02, 0x02, 0x29}},  {9, {0x02, 0x02, 0x35}},  {10, {0x02, 0x02, 0x2B}},
    {11, {0x02, 0x02, 0x39}}, {12, {0x02, 0x01, 0x02}}, {13, {0x02, 0x01, 0x01}},
    {16, {0x02, 0x02, 0x3A}}, {17, {0x02, 0x02, 0x1E}}, {18, {0x02, 0x02, 0x14}},
    {19, {0x02, 0x02, 0x04}}, {20, {0x02, 0x02, 0x1D}}, {21, {0x02, 0x01, 0x08}},
    {24, {0x02, 0x02, 0x3B}}, {25, {0x02, 0x02, 0x1F}}, {26, {0x02, 0x02, 0x1A}},
    {27, {0x02, 0x02, 0x16}}, {28, {0x02, 0x02, 0x1B}}, {29, {0x02, 0x01, 0x04}},
    {32, {0x02, 0x02, 0x3C}}, {33, {0x02, 0x02, 0x20}}, {34, {0x02, 0x02, 0x08}},
    {35, {0x02, 0x02, 0x07}}, {36, {0x02, 0x02, 0x06}}, {37, {0x02, 0x02, 0x2C}},
    {38, {0x02, 0x02, 0x46}}, {40, {0x02, 0x02, 0x3D}}, {41, {0x02, 0x02, 0x21}},
    {42, {0x02, 0x02, 0x15}}, {43, {0x02, 0x02, 0x09}}, {44, {0x02, 0x02, 0x19}},
    {45, {0x02, 0x01, 0x40}}, {46, {0x02, 0x02, 0x47}}, {48, {0x02, 0x02, 0x3E}},
    {49, {0x02, 0x02, 0x22}}, {50, {0x02, 0x02, 0x17}}, {51, {0x02, 0x02, 0x0A}},
    {52, {0x02, 0x02, 0x05}}, {53, {0x05, 0x02, 0x02}}, {54, {0x02, 0x02, 0x2E}},
    {56, {0x02, 0x02, 0x3F}}, {57, {0x02, 0x02, 0x23}}, {58, {0x02, 0x02, 0x1C}},
    {59, {0x02, 0x02, 0x0B}}, {60, {0x02, 0x02, 0x11}}, {61, {0x02, 0x02, 0x65}},
    {62, {0x02, 0x02, 0x48}},
};

// Each listed modifier code gets kind 0x02, a = 0x01 and a single bit in b. Every other code gets
// the all-zero record, and KeyRecordOfCode reads its kind of 0 as "not a modifier".
DeviceKeyRecord ModifierRecord(KeyCode code) {
    switch (code) {
        case 0x01D:
            return {0x02, 0x01, 0x01};
        case 0x02A:
            return {0x02, 0x01, 0x02};
        case 0x038:
            return {0x02, 0x01, 0x04};
        case 0x15B:
            return {0x02, 0x01, 0x08};
        case 0x11D:
            return {0x02, 0x01, 0x10};
        case 0x036:
            return {0x02, 0x01, 0x20};
        case 0x138:
            return {0x02, 0x01, 0x40};
        case 0x15C:
            return {0x02, 0x01, 0x80};
        default:
            return {};
    }
}

}  // namespace

DeviceKeyRecord KeyRecordOfCode(KeyCode code) {
    // Modifiers are tested first so that they travel in bit form rather than as keyboard-page
    // usages.
    if (DeviceKeyRecord modifier = ModifierRecord(code); modifier.kind != 0) {
        return modifier;
    }
    switch (code) {
        case kMouseLeft:
            return {0x01, 0x01, 0x01};
        case kMouseRight:
            return {0x01, 0x01, 0x02};
        case kMouseMiddle:
            return {0x01, 0x01, 0x04};
        case kWheelUp:
            return {0x01, 0x05, 0x01};
        case kWheelDown:
            return {0x01, 0x05, 0xFF};
        default:
            break;
    }
    // Any remaining code uses its usage only when UsageOfKeyCode places it on the keyboard page.
    // Otherwise b is 0, giving 02 02 00.
    const HidUsage usage = UsageOfKeyCode(code);
    return {0x02, 0x02,
            usage.kind == UsageKind::kKeyboard ? static_cast<std::uint8_t>(usage.usage)
                                               : std::uint8_t{0}};
}

namespace {

// Where a macro sits in the list, which is the order the macro area is built in; nothing when
// no macro has the id any more.
std::optional<std::uint8_t> MacroPosition(std::span<const MacroRecord> macros, int id) {
    const auto found = std::find_if(macros.begin(), macros.end(),
                                    [id](const MacroRecord& macro) { return macro.id() == id; });
    if (found == macros.end()) {
        return std::nullopt;
    }
    // The position is the index within the given span, so callers must pass the macros in the
    // order the macro area is built in.
    return static_cast<std::uint8_t>(found - macros.begin());
}

DeviceKeyRecord RecordOfEntry(const AssignmentEntry& entry, const DeviceKeyRecord& factory,
                              std::span<const MacroRecord> macros) {
    // Entries that keep the key as it came return the factory record unchanged. Disabled and
    // text-block entries return the all-zero record.
    switch (entry.kind()) {
        case AssignmentType::kDefault:
        case AssignmentType::kLaunchProgram:
            return factory;
        case AssignmentType::kDisabled:
        case AssignmentType::kTextBlock:
            return {};
        case AssignmentType::kKey:
            return KeyRecordOfCode(static_cast<KeyCode>(entry.value));
        case AssignmentType::kMacro: {
            // A key left pointing at a deleted macro keeps its factory function: position 0
            // would make it play whichever macro now comes first.
            const std::optional<std::uint8_t> position =
                MacroPosition(macros, static_cast<int>(entry.value & 0xFFFF));
            if (!position) {
                return factory;
            }
            return {0x05, 0x01, *position};
        }
        case AssignmentType::kStopMacro:
            return {0x05, 0x02, 0x00};
        case AssignmentType::kMedia:
            if (entry.value < static_cast<std::uint32_t>(kMediaCount)) {
                // The consumer usage is split into a (low byte) and b (high byte). For example,
                // row 0's usage 0x183 gives 03 83 01.
                const std::uint16_t usage = kMediaTable[entry.value].consumerUsage;
                return {0x03, static_cast<std::uint8_t>(usage & 0xFF),
                        static_cast<std::uint8_t>(usage >> 8)};
            }
            return factory;  // no such media function: keep the key working as it came
        case AssignmentType::kFunction:
            // Only the low byte of the value reaches the keyboard.
            return {0x05, 0x05, static_cast<std::uint8_t>(entry.value & 0xFF)};
    }
    // Reached only for a kind() value outside the enumerators handled above.
    return factory;  // an entry type this program does not know
}

}  // namespace

// Starting from the built-in records lets uploads made before the first keyboard read still find a
// key at each listed position.
DefaultMatrix::DefaultMatrix() : table_(BuiltIn()) {}

KeyTable DefaultMatrix::BuiltIn() {
    KeyTable table{};
    for (const BuiltInRecord& entry : kBuiltInRecords) {
        WriteDeviceKeyRecord(table, KeyRecordOffset(entry.position), entry.record);
    }
    return table;
}

KeyTable DefaultMatrix::Copy() const {
    // The lock is held only while copying, so a Replace from the arrival thread cannot change a
    // table that an upload is still encoding.
    std::lock_guard lock(mutex_);
    return table_;
}

void DefaultMatrix::Replace(std::span<const std::uint8_t, device::kKeyTableSize> table) {
    std::lock_guard lock(mutex_);
    // The span's fixed extent equals the table size, so every byte is overwritten.
    std::copy(table.begin(), table.end(), table_.begin());
}

KeyCode PositionKey(const KeyTable& matrix, int position) {
    // DecodeDeviceKeyRecord gives 0 for a record that stands for no key, so such positions yield
    // kNoKey.
    return DecodeDeviceKeyRecord(ReadDeviceKeyRecord(matrix, KeyRecordOffset(position)));
}

KeyTable EncodeKeyTable(const UploadSnapshot& snapshot, int profile, const KeyTable& matrix) {
    // The lock covers both the checks and the encoding, so the image and macro list come from the
    // same snapshot state. With no image or an invalid profile, the matrix is returned unchanged.
    auto lock = snapshot.Lock();
    if (!snapshot.image() || profile < 0 || EntryNumber(profile, 0) >= kEntryCount) {
        return matrix;  // every key as it came
    }
    return EncodeKeyTable(*snapshot.image(), snapshot.macros(), profile, matrix);
}

KeyTable EncodeKeyTable(const StoreImage& image, std::span<const MacroRecord> macros, int profile,
                        const KeyTable& matrix) {
    KeyTable table = matrix;
    // A profile whose first entry number already reaches kEntryCount has no entries in the store.
    // This check is repeated because this overload can be called directly.
    if (profile < 0 || EntryNumber(profile, 0) >= kEntryCount) {
        return table;
    }
    for (int k = 0; k < kMatrixPositions; ++k) {
        const KeyCode key = PositionKey(matrix, k);
        const KeySlot slot = KeySlotOfCode(key);
        // Skipped positions keep their factory record, because the table started as a copy of the
        // matrix.
        if (key == kNoKey || slot == kNoSlot) {
            continue;
        }
        // The factory record is passed down so that entries keeping the key as it came write that
        // exact record back.
        const DeviceKeyRecord factory = ReadDeviceKeyRecord(matrix, KeyRecordOffset(k));
        WriteDeviceKeyRecord(
            table, KeyRecordOffset(k),
            RecordOfEntry(image.Entry(EntryNumber(profile, slot)), factory, macros));
    }
    return table;
}

void DecodeKeyTable(StoreImage& image, int slice,
                    std::span<const std::uint8_t, device::kKeyTableSize> table,
                    const KeyTable& matrix) {
    // The slice is cleared first, so positions skipped below keep what ClearProfileSlice leaves
    // rather than the slice's earlier entries.
    ClearProfileSlice(image, slice);
    for (int k = 0; k < kMatrixPositions; ++k) {
        const DeviceKeyRecord record = ReadDeviceKeyRecord(table, KeyRecordOffset(k));
        // A record equal to the factory record means the key still does its own job, so its entry
        // is left as cleared.
        if (record == ReadDeviceKeyRecord(matrix, KeyRecordOffset(k))) {
            continue;
        }
        const KeySlot slot = KeySlotOfCode(PositionKey(matrix, k));
        // Slot 0 is where kNoKey maps, so positions whose factory record stands for no key are
        // skipped as well.
        if (slot == kNoSlot || slot == 0) {
            continue;
        }
        const int number = EntryNumber(slice, slot);
        // Starting from the stored entry keeps fields other than type and value. Presetting
        // kDisabled means any record not recognised below is stored as disabled.
        AssignmentEntry entry = image.Entry(number);
        entry.type = static_cast<std::uint16_t>(AssignmentType::kDisabled);
        entry.value = 0;
        auto setKey = [&](KeyCode code) {
            entry.type = static_cast<std::uint16_t>(AssignmentType::kKey);
            entry.value = code;
        };
        switch (record.kind) {
            case 0x05:
                if (record.a == 0x01) {
                    entry.type = static_cast<std::uint16_t>(AssignmentType::kMacro);
                    // The macro byte is stored plus one; for example, b = 0 gives value 1.
                    entry.value = record.b + 1u;
                } else if (record.a == 0x02) {
                    entry.type = static_cast<std::uint16_t>(AssignmentType::kStopMacro);
                } else if (record.a == 0x05) {
                    entry.type = static_cast<std::uint16_t>(AssignmentType::kFunction);
                    entry.value = record.b;
                }
                break;
            case 0x03: {
                // Rebuilds the usage in the reverse of RecordOfEntry. For example, 03 CD 00 gives
                // 0x0CD, which matches media index 1. A usage not found in kMediaTable leaves the
                // entry disabled.
                const std::uint16_t usage = static_cast<std::uint16_t>(record.a | (record.b << 8));
                for (int i = 0; i < kMediaCount; ++i) {
                    if (kMediaTable[static_cast<std::size_t>(i)].consumerUsage == usage) {
                        entry.type = static_cast<std::uint16_t>(AssignmentType::kMedia);
                        entry.value = static_cast<std::uint32_t>(i);
                        break;
                    }
                }
                break;
            }
            case 0x01:
                // Only the five mouse and wheel records that KeyRecordOfCode produces are
                // recognised; any other kind 0x01 record stays disabled.
                if (record.a == 0x01 && record.b == 0x01)
                    setKey(kMouseLeft);
                else if (record.a == 0x01 && record.b == 0x02)
                    setKey(kMouseRight);
                else if (record.a == 0x01 && record.b == 0x04)
                    setKey(kMouseMiddle);
                else if (record.a == 0x05 && record.b == 0x01)
                    setKey(kWheelUp);
                else if (record.a == 0x05 && record.b == 0xFF)
                    setKey(kWheelDown);
                break;
            case 0x02:
                if (record.a == 0x02) {
                    // KeyCodeOfUsage returns the lowest-slot key for the usage byte. A byte that
                    // no key uses leaves the entry disabled.
                    if (KeyCode code = KeyCodeOfUsage(UsageKind::kKeyboard, record.b);
                        code != kNoKey) {
                        setKey(code);
                    }
                } else if (record.a == 0x01) {
                    // Only the lowest set bit is kept, so a record with several modifier bits
                    // decodes to one modifier. With b = 0, the result is a key entry with code 0.
                    setKey(ModifierCodeOfBits(record.b));
                }
                break;
            default:
                break;
        }
        // Written for every position that reaches here, including those left disabled.
        image.SetEntry(number, entry);
    }
}

}  // namespace q804::model
