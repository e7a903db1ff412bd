#include "model/host_data.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/byte_io.h"
#include "model/assignment_store.h"
#include "model/macro_area.h"

namespace q804::model {

namespace {

// How the keyboard's tables speak of one slot of a profile.
enum class SlotWitness : std::uint8_t {
    kNone,     // no key position stands for the slot: the keyboard knows nothing of it
    kAgrees,   // every position standing for it holds what the previous entry encodes to
    kDiffers,  // some position holds something else: the keyboard was changed behind us
};

using SlotWitnesses = std::array<SlotWitness, kSlotsPerProfile>;

// A read may return more than the area: only the bytes its header counts belong to it.
std::span<const std::uint8_t> AreaAsWritten(std::span<const std::uint8_t> block) {
    if (block.size() >= area::kHeaderSize && ReadU16(block, area::kMagic) == area::kMagicValue) {
        const std::size_t total = ReadU16(block, area::kTotalSize);
        if (total <= block.size()) {
            return block.first(total);
        }
    }
    return block;
}

// Whether the keyboard's area is what an upload of these macros wrote: names are left out
// when they do not fit, so both encodings count.
bool AreaHoldsMacros(std::span<const std::uint8_t> block, std::span<const MacroRecord> macros) {
    const MacroAreaSize sizes = MacroAreaSizes(macros);
    for (const bool withNames : {true, false}) {
        const std::size_t size = withNames ? sizes.withNames : sizes.withoutNames;
        if (size != block.size()) {
            continue;
        }
        std::vector<std::uint8_t> encoded(size);
        EncodeMacroArea(encoded, withNames, macros);
        if (std::equal(encoded.begin(), encoded.end(), block.begin())) {
            return true;
        }
    }
    return false;
}

// The key tables an upload of the previous store sends, through the same encoder.
std::array<KeyTable, kProfileCount> PreviousTables(const LoadedStore& previous,
                                                   const KeyTable& matrix) {
    std::array<KeyTable, kProfileCount> tables{};
    for (int profile = 0; profile < kProfileCount; ++profile) {
        tables[static_cast<std::size_t>(profile)] =
            EncodeKeyTable(previous.image, previous.macros, profile, matrix);
    }
    return tables;
}

SlotWitnesses Witnesses(const KeyTable& keyboard, const KeyTable& previous,
                        const KeyTable& matrix) {
    SlotWitnesses witnesses{};
    for (int k = 0; k < kMatrixPositions; ++k) {
        const KeyCode key = PositionKey(matrix, k);
        const KeySlot slot = KeySlotOfCode(key);
        if (key == kNoKey || slot == kNoSlot) {
            continue;  // sent as its factory record whatever the store says
        }
        SlotWitness& witness = witnesses[static_cast<std::size_t>(slot)];
        const bool same = ReadDeviceKeyRecord(keyboard, KeyRecordOffset(k)) ==
                          ReadDeviceKeyRecord(previous, KeyRecordOffset(k));
        if (!same) {
            witness = SlotWitness::kDiffers;
        } else if (witness == SlotWitness::kNone) {
            witness = SlotWitness::kAgrees;
        }
    }
    return witnesses;
}

// A macro key read from the keyboard names a macro position. Ids read back are position + 1;
// with the previous records kept, it must name the id the kept record at that position has.
// A position past the list names no macro, so it gets no id.
AssignmentEntry WithKeptMacroIds(AssignmentEntry entry, std::span<const MacroRecord> kept) {
    if (entry.kind() == AssignmentType::kMacro) {
        const bool listed = entry.value >= 1 && entry.value <= kept.size();
        entry.value = listed ? kept[entry.value - 1].id() : 0;
    }
    return entry;
}

}  // namespace

LoadedStore KeepHostOnlyData(LoadedStore previous, LoadedStore fromKeyboard,
                             const std::array<KeyTable, kProfileCount>& keyboardTables,
                             std::span<const std::uint8_t> keyboardMacroArea,
                             const KeyTable& matrix) {
    const std::array<KeyTable, kProfileCount> previousTables = PreviousTables(previous, matrix);
    const bool keepMacros = AreaHoldsMacros(AreaAsWritten(keyboardMacroArea), previous.macros);

    LoadedStore merged{std::move(fromKeyboard.image), {}, {}};
    merged.texts.resize(kEntryCount);
    merged.macros = keepMacros ? std::move(previous.macros) : std::move(fromKeyboard.macros);

    for (int profile = 0; profile < kEntryCount / kSlotsPerProfile; ++profile) {
        const auto p = static_cast<std::size_t>(profile);
        // The slices past the keyboard's profiles are never sent: nothing stands for them.
        const SlotWitnesses witnesses =
            profile < kProfileCount ? Witnesses(keyboardTables[p], previousTables[p], matrix)
                                    : SlotWitnesses{};
        for (int slot = 0; slot < kSlotsPerProfile; ++slot) {
            const int number = EntryNumber(profile, slot);
            const AssignmentEntry before = previous.image.Entry(number);
            const bool keyboardChangedIt =
                witnesses[static_cast<std::size_t>(slot)] == SlotWitness::kDiffers;
            const bool idStillMeansIt = keepMacros || before.kind() != AssignmentType::kMacro;
            if (!keyboardChangedIt && idStillMeansIt) {
                merged.image.SetEntry(number, before);
                if (OwnsText(before.type) &&
                    static_cast<std::size_t>(number) < previous.texts.size()) {
                    merged.texts[static_cast<std::size_t>(number)] =
                        std::move(previous.texts[static_cast<std::size_t>(number)]);
                }
                continue;
            }
            AssignmentEntry read = merged.image.Entry(number);
            if (keepMacros) {
                read = WithKeptMacroIds(read, merged.macros);
            }
            read.colourSelected = before.colourSelected;
            merged.image.SetEntry(number, read);
        }
    }
    // Laid out as the working file holds it.
    return LaidOutAsStoreFile(std::move(merged));
}

}  // namespace q804::model
