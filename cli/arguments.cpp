/*
 * Parses one command's arguments against a table of OptionSpec, sorting them into positional
 * words, flags and valued options, and rejects the first misuse with an Error. The remaining
 * helpers are checks a command applies to what was parsed: positional count and emptiness, bounded
 * decimal numbers, 1-based profile numbers and ASCII case-insensitive words.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "common/profiles.h"

namespace q804::cli {

Result<ParsedArguments> ParseArguments(std::span<const std::string> args,
                                       std::span<const OptionSpec> options) {
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Anything not starting with "--" is positional, including "-" and single-dash words such
        // as "-x", and so is every argument after a bare "--".
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            parsed.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::string_view body = std::string_view(arg).substr(2);
        // Only the first '=' splits: "--name=a=b" gives the name "name" and the value "a=b".
        const std::size_t equals = body.find('=');
        const std::string_view name = body.substr(0, equals);
        auto spec = std::find_if(options.begin(), options.end(),
                                 [&](const OptionSpec& option) { return option.name == name; });
        if (spec == options.end()) {
            return Error{"unknown option '--" + std::string(name) + "'"};
        }
        // No command lets a later value win over an earlier one: a second one is a mistake.
        if (parsed.Has(name)) {
            return Error{"option '--" + std::string(name) + "' is given twice"};
        }
        if (!spec->takesValue) {
            // Even an empty "--flag=" counts as a value and is refused.
            if (equals != std::string_view::npos) {
                return Error{"option '--" + std::string(name) + "' takes no value"};
            }
            parsed.flags.emplace(name);
            continue;
        }
        if (equals != std::string_view::npos) {
            parsed.values[std::string(name)] = std::string(body.substr(equals + 1));
        } else if (i + 1 < args.size()) {
            // The next argument is taken as the value without a check, so in "--out --force" the
            // value of out is "--force".
            parsed.values[std::string(name)] = args[++i];
        } else {
            return Error{"option '--" + std::string(name) + "' needs a value"};
        }
    }
    return parsed;
}

std::optional<std::string> PositionalProblem(const std::vector<std::string>& positional,
                                             std::size_t wanted, std::string_view missing) {
    // The count is checked before emptiness, so a short list reports `missing` even if one of its
    // arguments is empty.
    if (positional.size() < wanted) {
        return std::string(missing);
    }
    if (positional.size() > wanted) {
        return "unexpected argument '" + positional[wanted] + "'";
    }
    for (const std::string& argument : positional) {
        if (argument.empty()) {
            return "an argument is empty";
        }
    }
    return std::nullopt;
}

std::optional<int> NumberIn(std::string_view text, int low, int high) {
    int value = 0;
    // from_chars rejects a leading '+' and whitespace but accepts '-', so a negative number passes
    // when low allows it. An empty text fails.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> ProfileNumber(std::string_view text) {
    const auto number = NumberIn(text, 1, kProfileCount);
    // The 1-based number becomes the 0-based index: "1" gives 0 and "3" gives 2.
    return number ? std::optional<int>(*number - 1) : std::nullopt;
}

bool SameLetters(std::string_view a, std::string_view b) {
    // The four-iterator form of std::equal returns false when the lengths differ, so "key" and
    // "keys" are not the same.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace q804::cli
