#pragma once

// The macro files of q804ctl, so that macros can be kept in version control and shared.
//
// Text: an optional "name = ..." line (the name in double quotes, with JSON escapes, keeps
// every character; unquoted it ends at a '#'), an optional "loops = N" line after it (the
// macro's loop count, 1-255), then one action per line: the key's name as
// 'q804ctl keys' lists it (or Left Button, Right Button, Middle Button; 0xNNN for a code
// without a name of its own), "down" or "up", and the delay in milliseconds until the next
// action. '#' starts a comment.
//
// JSON: {"name": "...", "loops": N, "actions": [{"key": "NAME", "event": "down"|"up",
// "delay_ms": N}]}; "loops" may be left out.
//
// Reading applies the editor's rules: at most 2000 actions and 249 characters of name,
// delays rounded down to steps of 10 ms and at most 40000 (the lines that were above it are
// reported), keys the keyboard can play in a macro. Any problem is an error naming its line;
// a loop count outside 1-255 is one too, not clamped as the editor's field does: a file that
// says 300 means something the keyboard cannot play.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "model/key_tables.h"
#include "model/macro_record.h"

namespace q804::cli {

struct MacroFile {
    // Absent or empty: the macro is named as the editor's Add names a new one.
    std::optional<std::u16string> name;
    // Absent in files written before the loop count travelled with the macro.
    std::optional<std::uint8_t> loopCount;
    std::vector<model::MacroAction> actions;
    // Lines whose delay was above 40000 ms and was set to 40000.
    std::vector<int> clampedLines;
};

// Reads either format: JSON when the first thing in it is '{'. Errors are kRefused with
// "line N: ..." (and the editor's language key for the limits).
Result<MacroFile> ReadMacroFile(std::string_view content);

// The name a key is written with: its English name, or 0xNNN when it has none that reads
// back as the same code.
std::string KeyNameForFile(model::KeyCode code);

std::string MacroFileText(std::u16string_view name, std::uint8_t loopCount,
                          std::span<const model::MacroAction> actions);
std::string MacroFileJson(std::u16string_view name, std::uint8_t loopCount,
                          std::span<const model::MacroAction> actions);

}  // namespace q804::cli
