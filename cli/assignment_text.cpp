/*
 * Translates between an AssignmentEntry and the target text a user writes ("default", "disabled",
 * "stop-macro", "key:NAME", "mouse:NAME", "media:N or NAME", "function:N", "macro:ID[:LOOPS]") and
 * names types, slots and entries for output. ParseTarget checks each kind against the model's key,
 * media and function tables and returns an Error naming the accepted forms. TargetOf writes an
 * entry back in the same form, so a listed target can be given again. Mouse actions are stored as
 * key entries with mouse codes, which is why TargetOf looks in the mouse table before the key
 * names.
 */
#include "cli/assignment_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "cli/arguments.h"
#include "model/key_tables.h"
#include "model/sendable_keys.h"

namespace q804::cli {

namespace {

using model::AssignmentEntry;
using model::AssignmentType;

// A mouse action's target name and the key code it is stored under.
struct MouseTarget {
    std::string_view name;
    model::KeyCode code;
};
constexpr std::array<MouseTarget, 5> kMouseTargets = {{
    {"left", model::kMouseLeft},
    {"right", model::kMouseRight},
    {"middle", model::kMouseMiddle},
    {"wheel-up", model::kWheelUp},
    {"wheel-down", model::kWheelDown},
}};

// Unsigned decimal only: from_chars rejects '-' and '+', and trailing text such as "7x" fails the
// end check.
std::optional<unsigned> ParseNumber(std::string_view text) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// A key the keyboard has no key record for would be stored as a key that does nothing.
// Media keys have a target of their own, which the refusal points to.
Error UnsendableKey(model::KeyCode code) {
    // Every media row with this code adds a pointer to its media target.
    std::string message = "the keyboard cannot send '" + model::EnglishNameOfCode(code) +
                          "' as a key; choose another key";
    for (const model::MediaRow& media : model::kMediaTable) {
        if (media.code == code) {
            message += " or the target media:" + std::string(media.name);
        }
    }
    // Refused, with its own tag, so a caller can tell a key the keyboard cannot send from a typing
    // mistake in the target.
    return Error{std::move(message), ErrorCode::kRefused, "KEY_CANNOT_SEND"};
}

// Sets only the type and value; the caller sets extra.
AssignmentEntry Typed(AssignmentType type, std::uint32_t value = 0) {
    AssignmentEntry entry;
    entry.type = static_cast<std::uint16_t>(type);
    entry.value = value;
    return entry;
}

}  // namespace

std::string_view TypeName(std::uint16_t type) {
    static constexpr std::array<std::string_view, 9> kNames = {
        "Default",   "Disabled",  "Key",   "LaunchProgram", "Macro",
        "StopMacro", "TextBlock", "Media", "Function"};
    // Type codes of 9 or more are named "Unknown" rather than indexing past the table.
    return type < kNames.size() ? kNames[type] : "Unknown";
}

std::string SlotName(int slot) {
    std::string name = model::EnglishNameOfCode(model::CodeOfKeySlot(slot));
    // A slot whose key has no English name is shown by number, as "slot 42".
    return name.empty() ? "slot " + std::to_string(slot) : name;
}

std::string KeysOfEntries(const std::vector<int>& entries) {
    std::string text;
    for (int e : entries) {
        // Each entry is a flat index over all profiles: e % kSlotsPerProfile is the slot, and e /
        // kSlotsPerProfile + 1 the profile as users number it.
        text += (text.empty() ? "" : ", ") + SlotName(e % model::kSlotsPerProfile) + " (profile " +
                std::to_string(e / model::kSlotsPerProfile + 1) + ")";
    }
    return text;
}

std::string TargetOf(const AssignmentEntry& entry, std::span<const model::MacroRecord> macros) {
    switch (entry.kind()) {
        case AssignmentType::kDefault:
            return "default";
        case AssignmentType::kDisabled:
            return "disabled";
        case AssignmentType::kKey: {
            // Mouse codes are key entries too, so they are matched first and shown as mouse
            // targets.
            for (const MouseTarget& mouse : kMouseTargets) {
                if (mouse.code == entry.value) {
                    return "mouse:" + std::string(mouse.name);
                }
            }
            const std::string name =
                model::EnglishNameOfCode(static_cast<model::KeyCode>(entry.value));
            // A code with no English name is shown by its number.
            return "key:" + (name.empty() ? std::to_string(entry.value) : name);
        }
        case AssignmentType::kLaunchProgram:
            return "program";
        case AssignmentType::kMacro: {
            const std::string target = "macro:" + std::to_string(entry.value);
            const auto macro =
                std::find_if(macros.begin(), macros.end(),
                             [&](const model::MacroRecord& m) { return m.id() == entry.value; });
            if (macro == macros.end()) {
                // The keyboard gets the key's factory function then (see the key table codec).
                return target + " (no such macro)";
            }
            // The loop count shown is the macro record's own, not the entry's extra word: a macro
            // 5 with 3 loops is "macro:5:3".
            return target + ":" + std::to_string(macro->loopCount());
        }
        case AssignmentType::kStopMacro:
            return "stop-macro";
        case AssignmentType::kTextBlock:
            return "text";
        case AssignmentType::kMedia:
            // An index beyond the media table is shown as a bare number.
            if (entry.value < model::kMediaTable.size()) {
                return "media:" + std::string(model::kMediaTable[entry.value].name);
            }
            return "media:" + std::to_string(entry.value);
        case AssignmentType::kFunction:
            return "function:" + std::to_string(entry.value);
    }
    // Reached for a type value outside the enum's cases, shown by number.
    return "type " + std::to_string(entry.type);
}

Result<AssignmentEntry> ParseTarget(std::string_view target, int slot, LanguageTables* language) {
    // Only the first colon splits: "macro:5:3" gives the kind "macro" and the rest "5:3". Without
    // a colon the rest is empty.
    const std::size_t colon = target.find(':');
    const std::string_view kind = target.substr(0, colon);
    const std::string_view rest =
        colon == std::string_view::npos ? std::string_view() : target.substr(colon + 1);
    AssignmentEntry entry;
    // The plain words are compared with the whole target, so "default:x" is not default and falls
    // through to "unknown target".
    if (SameLetters(target, "default")) {
        entry = Typed(AssignmentType::kDefault);
    } else if (SameLetters(target, "disabled")) {
        entry = Typed(AssignmentType::kDisabled);
    } else if (SameLetters(target, "stop-macro")) {
        entry = Typed(AssignmentType::kStopMacro);
    } else if (SameLetters(kind, "key")) {
        // With language tables the name is read as typed in that layout; without them it is an
        // English key name.
        const auto code = language != nullptr ? model::KeyCodeOfTypedName(rest, *language)
                                              : model::KeyCodeOfName(rest);
        // Codes from kFirstGKeyCode up are reported as unknown keys, the same as a name that
        // matches nothing.
        if (!code || *code >= model::kFirstGKeyCode) {
            return Error{"unknown key '" + std::string(rest) + "' (see 'q804ctl keys')"};
        }
        // A key given its own function is simply back to default.
        if (model::KeySlotOfCode(*code) == slot) {
            entry = Typed(AssignmentType::kDefault);
        } else if (!model::KeyboardCanSend(*code)) {
            return UnsendableKey(*code);
        } else {
            entry = Typed(AssignmentType::kKey, *code);
        }
    } else if (SameLetters(kind, "mouse")) {
        auto it =
            std::find_if(kMouseTargets.begin(), kMouseTargets.end(),
                         [&](const MouseTarget& mouse) { return SameLetters(mouse.name, rest); });
        if (it == kMouseTargets.end()) {
            return Error{"unknown mouse action '" + std::string(rest) +
                         "' (left, right, middle, wheel-up, wheel-down)"};
        }
        entry = Typed(AssignmentType::kKey, it->code);
    } else if (SameLetters(kind, "media")) {
        // A number is tried first and then a case-insensitive name, so "media:3" and a row's name
        // both work.
        std::optional<unsigned> index = ParseNumber(rest);
        for (std::size_t i = 0; !index && i < model::kMediaTable.size(); ++i) {
            if (SameLetters(model::kMediaTable[i].name, rest)) {
                index = static_cast<unsigned>(i);
            }
        }
        // A number past the table is refused as well.
        if (!index || *index >= model::kMediaTable.size()) {
            return Error{"unknown media function '" + std::string(rest) + "' (0-17 or its name)"};
        }
        entry = Typed(AssignmentType::kMedia, *index);
    } else if (SameLetters(kind, "function")) {
        const auto index = ParseNumber(rest);
        if (!index || *index >= static_cast<unsigned>(model::kFunctionCount)) {
            return Error{"unknown keyboard function '" + std::string(rest) + "' (0-10)"};
        }
        entry = Typed(AssignmentType::kFunction, *index);
    } else if (SameLetters(kind, "macro")) {
        const std::size_t second = rest.find(':');
        const auto id = ParseNumber(rest.substr(0, second));
        // Without a count the macro keeps its own (0 here).
        const auto loops = second == std::string_view::npos ? std::optional<unsigned>(0)
                                                            : ParseNumber(rest.substr(second + 1));
        const bool loopsGiven = second != std::string_view::npos;
        // For example, "macro:5" gives id 5 with extra 0 (the macro's own count), and "macro:5:3"
        // gives extra 3. Id 0, an id above 0xFFFF, "macro:5:0" and "macro:5:256" are all refused.
        if (!id || *id == 0 || *id > 0xFFFF || !loops || (loopsGiven && *loops < 1) ||
            *loops > 255) {
            return Error{"a macro target is macro:ID or macro:ID:LOOPS with LOOPS 1-255"};
        }
        entry = Typed(AssignmentType::kMacro, *id);
        entry.extra = static_cast<std::uint16_t>(*loops);
        // It returns early, so the G-key function code below is not written over the loop count.
        return entry;  // a macro's extra word is its loop count, on G keys too
    } else {
        return Error{"unknown target '" + std::string(target) + "'"};
    }
    // Every other kind carries the slot's G-key function code in its extra word.
    entry.extra = model::GKeyFunctionCode(slot);
    return entry;
}

}  // namespace q804::cli
