/*
 * Gives the command handlers their shared steps for parsing options, reading --profile and routing
 * to subcommands. Each helper either hands back what the command needs, or sets or returns the
 * exit code the caller must use. Usage problems go through UsageError. --help prints the given
 * help text followed by kExitCodesHelp.
 */
#include "cli/command_line.h"

#include <ostream>

#include "cli/commands.h"

namespace q804::cli {

// Returns nothing both for a parse error and for --help, so a caller must return exitCode whenever
// the result is empty; in the help case exitCode is kExitOk.
std::optional<ParsedArguments> ParseOptions(CliContext& context, std::string_view command,
                                            std::span<const std::string> args,
                                            std::span<const OptionSpec> options,
                                            std::string_view help, int& exitCode) {
    auto parsed = ParseArguments(args, options);
    if (!parsed) {
        exitCode = UsageError(context, command, parsed.error().message);
        return std::nullopt;
    }
    if (parsed.value().Has("help")) {
        context.out() << help << kExitCodesHelp;
        exitCode = kExitOk;
        return std::nullopt;
    }
    return std::move(parsed).value();
}

bool ProfileOption(CliContext& context, std::string_view command, const ParsedArguments& parsed,
                   std::optional<int>& profile, int& exitCode) {
    if (auto value = parsed.Value("profile")) {
        // profile is overwritten even when the value is invalid. An absent --profile leaves it
        // untouched and returns true.
        if (!(profile = ProfileNumber(*value))) {
            exitCode = UsageError(context, command, "--profile is 1, 2 or 3");
            return false;
        }
    }
    return true;
}

int RunSubcommand(CliContext& context, std::string_view command, std::span<const std::string> args,
                  std::span<const Subcommand> subcommands, std::string_view help) {
    if (args.empty()) {
        // With no arguments, the subcommand names are joined with commas in table order, for
        // example "new, dump".
        std::string names;
        for (const Subcommand& sub : subcommands) {
            names += (names.empty() ? "" : ", ") + std::string(sub.name);
        }
        return UsageError(context, command, "give a subcommand: " + names);
    }
    const std::string& name = args.front();
    if (name == "--help" || name == "-h") {
        context.out() << help << kExitCodesHelp;
        return kExitOk;
    }
    for (const Subcommand& sub : subcommands) {
        if (sub.name == name) {
            return sub.run(context, args.subspan(1));
        }
    }
    return UsageError(context, command, "unknown subcommand '" + name + "'");
}

}  // namespace q804::cli
