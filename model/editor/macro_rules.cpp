/*
 * Applies the macro editor's limits and field rules as free functions with no shared state. The
 * loop count and delay fields are read through one trimmed, saturating number parser or a
 * digits-only reader, then clamped and, for delays, rounded down to the step. The limit checks
 * return refusals that carry the editor's message key and the limit as its fill. New macro names
 * are found by counting past every number whose name begins an existing name, and new ids by
 * scanning for the smallest free one.
 */
#include "model/editor/macro_rules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

namespace q804::model::editor {

namespace {

// Only ASCII A-Z are folded; every other UTF-16 unit, accented letters included, compares as it
// is.
char16_t FoldCase(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// The ASCII digits of to_string are widened one by one to UTF-16 units.
std::u16string Decimal(int value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// Strips only spaces and tabs from both ends; other whitespace stays and then makes the parse
// fail.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The number a text holds (saturated far outside the loop count range); nothing when it
// holds none.
std::optional<long long> ParseNumber(std::string_view text) {
    // One sign is taken here, since from_chars on an unsigned type accepts none: "-7" gives -7,
    // "+" alone gives nothing, and "--5" fails. Any trailing character such as in "1 2" also
    // fails, because the whole text must be consumed.
    text = Trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    unsigned long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size() ||
        (error != std::errc() && error != std::errc::result_out_of_range)) {
        return std::nullopt;
    }
    // A value too big for unsigned long long, or anything above a million, becomes a million,
    // which is still far above 255, so the sign can be applied without overflow.
    constexpr unsigned long long kSaturation = 1'000'000;
    if (error == std::errc::result_out_of_range || value > kSaturation) {
        value = kSaturation;
    }
    const auto signedValue = static_cast<long long>(value);
    return negative ? -signedValue : signedValue;
}

}  // namespace

int LoopCountOfText(std::string_view text) {
    // Text that holds no number falls back to the minimum before the clamp, so "abc" gives 1,
    // "300" gives 255 and "-4" gives 1.
    const long long value = ParseNumber(text).value_or(kMinLoopCount);
    return static_cast<int>(std::clamp<long long>(value, kMinLoopCount, kMaxLoopCount));
}

std::optional<std::string> CorrectedLoopCountText(std::string_view text) {
    // An emptied field is being typed into; it counts as 1 but is left alone.
    if (Trimmed(text).empty()) {
        return std::nullopt;
    }
    const std::optional<long long> value = ParseNumber(text);
    // For example, "0" and "abc" become "1", "256" becomes "255", and "42" stays as typed.
    if (!value || *value < kMinLoopCount) {
        return std::to_string(kMinLoopCount);
    }
    if (*value > kMaxLoopCount) {
        return std::to_string(kMaxLoopCount);
    }
    return std::nullopt;
}

TypedDelay DelayOfTypedValue(std::uint64_t value) {
    TypedDelay delay;
    // For example, 40005 is clamped to 40000, while 1234 is rounded down to 1230 and is not marked
    // clamped.
    if (value > kMaxTypedDelayMs) {
        delay.clamped = true;
        value = kMaxTypedDelayMs;
    }
    delay.delayMs = static_cast<std::uint32_t>(value - value % kDelayStepMs);
    return delay;
}

std::optional<TypedDelay> DelayOfTypedText(std::string_view text) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // Leading zeros carry nothing; more than ten digits is far above the limit anyway.
    while (text.size() > 1 && text.front() == '0') {
        text.remove_prefix(1);
    }
    // Ten digits are at most 9,999,999,999, so the loop below cannot overflow 64 bits.
    if (text.size() > 10) {
        return DelayOfTypedValue(kMaxTypedDelayMs + 1);
    }
    std::uint64_t value = 0;
    for (char c : text) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return DelayOfTypedValue(value);
}

Error DelayClampedWarning() {
    return Error{"a delay can be at most " + std::to_string(kMaxTypedDelayMs) + " ms",
                 ErrorCode::kRefused, "MACRO_ACTION_ERR_DELAY_MAX",
                 std::to_string(kMaxTypedDelayMs)};
}

// A measured time is only capped here and is not rounded to the 10 ms step.
std::uint32_t RecordedDelay(std::uint64_t measuredMs, bool recordDelays) {
    if (!recordDelays) {
        return kFixedRecordDelayMs;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(measuredMs, kMaxTypedDelayMs));
}

Status CheckCanAddMacro(std::size_t macroCount) {
    // Refuses at or above the limit, so a list holding one fewer than kMaxMacros may still add one
    // more.
    if (macroCount >= static_cast<std::size_t>(kMaxMacros)) {
        return Error{"there can be at most " + std::to_string(kMaxMacros) + " macros",
                     ErrorCode::kRefused, "MACRO_ERR_MAX", std::to_string(kMaxMacros)};
    }
    return Status::Ok();
}

Status CheckActionCount(std::size_t count) {
    // A count equal to the limit passes; only one more is refused.
    if (count > kMacroMaxActions) {
        return Error{"a macro can have at most " + std::to_string(kMacroMaxActions) +
                         " actions; this one has " + std::to_string(count),
                     ErrorCode::kRefused, "MACRO_ERR_ACTIONS_MAX",
                     std::to_string(kMacroMaxActions)};
    }
    return Status::Ok();
}

Status CheckNameLength(std::u16string_view name) {
    // Counts UTF-16 code units, so a character outside the Basic Multilingual Plane counts as two.
    if (name.size() > kMacroNameMaxChars) {
        return Error{"a macro name can have at most " + std::to_string(kMacroNameMaxChars) +
                         " characters; this one has " + std::to_string(name.size()),
                     ErrorCode::kRefused, "MACRO_ERR_NAME_MAX", std::to_string(kMacroNameMaxChars)};
    }
    return Status::Ok();
}

bool NameBeginsWith(std::u16string_view name, std::u16string_view prefix) {
    // An empty prefix matches every name.
    if (name.size() < prefix.size()) {
        return false;
    }
    return std::equal(prefix.begin(), prefix.end(), name.begin(),
                      [](char16_t a, char16_t b) { return FoldCase(a) == FoldCase(b); });
}

std::u16string NextNewMacroName(std::u16string_view prefix, int& counter,
                                std::span<const std::u16string> existing) {
    // Every existing name blocks at most as many numbers as it has characters, so the
    // search ends after a few hundred steps at worst.
    for (;;) {
        // The counter is raised before the first try, so a counter of 0 first offers prefix + "1".
        // With prefix "Macro " and an existing "Macro 12", "Macro 1" clashes and "Macro 2" is
        // returned, and the counter is left at 2.
        ++counter;
        std::u16string candidate = std::u16string(prefix) + Decimal(counter);
        const bool clash = std::any_of(existing.begin(), existing.end(), [&](const auto& name) {
            return NameBeginsWith(name, candidate);
        });
        if (!clash) {
            return candidate;
        }
    }
}

std::optional<std::uint16_t> SmallestFreeId(std::span<const std::uint16_t> used) {
    // Ids outside 1 to kMaxMacroId are ignored and duplicates only mark the same entry, so for
    // used {1, 2, 4, 4} the result is 3.
    std::array<bool, kMaxMacroId + 1> taken{};
    for (std::uint16_t id : used) {
        if (id >= 1 && id <= kMaxMacroId) {
            taken[id] = true;
        }
    }
    for (std::uint16_t id = 1; id <= kMaxMacroId; ++id) {
        if (!taken[id]) {
            return id;
        }
    }
    return std::nullopt;
}

}  // namespace q804::model::editor
