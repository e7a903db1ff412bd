#pragma once

// The rules every macro edit follows, whichever front end makes it: the limits and their
// messages, how a typed delay is read, how a new macro is named and numbered. Pure functions;
// the macro list and the macro page apply them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "model/macro_record.h"
#include "model/store_image.h"

namespace q804::model::editor {

using model::kMaxMacroId;

// The loop count field holds 1-255. Text that is not a number counts as below the range.
inline constexpr int kMinLoopCount = 1;
inline constexpr int kMaxLoopCount = 255;
int LoopCountOfText(std::string_view text);
// The text the field must be corrected to, or nothing when it may stay as typed.
std::optional<std::string> CorrectedLoopCountText(std::string_view text);
// Typed delays: 0-40000 ms in steps of 10. The keyboard keeps a delay as a 12-bit count of
// 10 ms, so anything finer or longer would not come back as typed.
inline constexpr std::uint32_t kMaxTypedDelayMs = 40000;
inline constexpr std::uint32_t kDelayStepMs = 10;
// What the recorder writes instead of the measured time when the delay option is off.
inline constexpr std::uint32_t kFixedRecordDelayMs = 50;

// A delay after the typed-delay rule: rounded down to a step, at most 40000.
struct TypedDelay {
    std::uint32_t delayMs = 0;
    bool clamped = false;  // the value was above 40000: the user is told
};
TypedDelay DelayOfTypedValue(std::uint64_t value);
// The delay field holds digits only; empty text (or anything else) changes nothing.
// Numbers too long to read count as above the limit.
std::optional<TypedDelay> DelayOfTypedText(std::string_view text);
// The warning shown for a clamped delay ("MACRO_ACTION_ERR_DELAY_MAX" filled with 40000).
Error DelayClampedWarning();

// A recorded delay: as measured (capped at 40000, the longest typed one), or the fixed
// 50 ms when the user chose not to record delays.
std::uint32_t RecordedDelay(std::uint64_t measuredMs, bool recordDelays);

// Limits; each error carries the message the editor shows for it.
Status CheckCanAddMacro(std::size_t macroCount);   // "MACRO_ERR_MAX" with 100
Status CheckActionCount(std::size_t count);        // "MACRO_ERR_ACTIONS_MAX" with 2000
Status CheckNameLength(std::u16string_view name);  // "MACRO_ERR_NAME_MAX" with 249

// Whether a name begins with the prefix, letters compared without case, as the macro
// list's search does.
bool NameBeginsWith(std::u16string_view name, std::u16string_view prefix);

// The next name for Add: prefix + counter, counting on from counter (which is advanced to
// the number used) past every number whose name begins an existing name, so that "Macro 1"
// is not offered while "Macro 12" exists.
std::u16string NextNewMacroName(std::u16string_view prefix, int& counter,
                                std::span<const std::u16string> existing);

// The smallest id 1-100 that none of the ids use; nothing when all are taken.
std::optional<std::uint16_t> SmallestFreeId(std::span<const std::uint16_t> used);

}  // namespace q804::model::editor
