#pragma once

// How q804ctl names assignments: the targets "show" prints are the ones "assign" accepts.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "model/macro_record.h"
#include "model/store_image.h"

namespace q804 {
class LanguageTables;
}

namespace q804::cli {

// "Default", "Disabled", "Key", ... ; "Unknown" for types this program does not know.
std::string_view TypeName(std::uint16_t type);

// The English name of a slot's key ("Caps Lock", "G3"), or "slot N".
std::string SlotName(int slot);

// Keys by entry number, as "A (profile 1), G2 (profile 3)".
std::string KeysOfEntries(const std::vector<int>& entries);

// The target of an entry: "default", "disabled", "key:Right Win", "mouse:left",
// "media:Play/Pause", "function:4", "macro:ID:LOOPS", "stop-macro", "program", "text".
// LOOPS is the count the keyboard plays, the macro's own among these macros (a key's copy
// of it is never sent); a macro that is not among them is marked as missing.
std::string TargetOf(const model::AssignmentEntry& entry,
                     std::span<const model::MacroRecord> macros);

// Parses a target as "assign" takes it. The slot decides the extra word of G keys and
// turns a key assigned to itself into the default. With the language, key:NAME also takes
// the key's text in it (see model::KeyCodeOfTypedName).
Result<model::AssignmentEntry> ParseTarget(std::string_view target, int slot,
                                           LanguageTables* language = nullptr);

}  // namespace q804::cli
