#pragma once

// Command-line arguments of one command: options ("--name", "--name=value" or
// "--name value") and the positional arguments around them; "--" ends the options.

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace q804::cli {

struct OptionSpec {
    std::string_view name;  // without the dashes
    bool takesValue = false;
};

struct ParsedArguments {
    std::vector<std::string> positional;
    std::set<std::string, std::less<>> flags;
    std::map<std::string, std::string, std::less<>> values;

    bool Has(std::string_view name) const { return flags.contains(name) || values.contains(name); }
    std::optional<std::string> Value(std::string_view name) const {
        auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

// Unknown options, an option given twice, a missing value and a value given to a flag are
// errors.
Result<ParsedArguments> ParseArguments(std::span<const std::string> args,
                                       std::span<const OptionSpec> options);

// What is wrong with the positional arguments of a command that takes exactly `wanted` of
// them: `missing` when there are fewer, the first extra argument named when there are more,
// an empty one named when one is empty; nothing when they are right.
std::optional<std::string> PositionalProblem(const std::vector<std::string>& positional,
                                             std::size_t wanted, std::string_view missing);

// A whole decimal number from low to high; nothing for anything else ("", "+1", "2x").
std::optional<int> NumberIn(std::string_view text, int low, int high);

// A profile as users number it (1-3), as the index the program counts with (0-2).
std::optional<int> ProfileNumber(std::string_view text);

// Whether two words are the same but for the case of ASCII letters.
bool SameLetters(std::string_view a, std::string_view b);

}  // namespace q804::cli
