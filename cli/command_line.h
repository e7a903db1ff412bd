#pragma once

// The steps the commands take with their command lines that print to the user: options
// parsed with --help answered, --profile checked, a subcommand chosen. Each prints the usage
// error or the help itself and says through exitCode how the command ends.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "cli/cli_context.h"

namespace q804::cli {

// The options of a command; nothing when a usage error or the help (followed by the exit
// codes) ends it.
std::optional<ParsedArguments> ParseOptions(CliContext& context, std::string_view command,
                                            std::span<const std::string> args,
                                            std::span<const OptionSpec> options,
                                            std::string_view help, int& exitCode);

// --profile N into profile (0-2) when given; false, with the usage error printed, when it is
// not 1-3.
bool ProfileOption(CliContext& context, std::string_view command, const ParsedArguments& parsed,
                   std::optional<int>& profile, int& exitCode);

using SubcommandRun = int (*)(CliContext&, std::span<const std::string>);
struct Subcommand {
    std::string_view name;
    SubcommandRun run;
};

// Runs the subcommand args names with the arguments after it, or answers --help / -h (the
// help followed by the exit codes); a missing or unknown one is a usage error.
int RunSubcommand(CliContext& context, std::string_view command, std::span<const std::string> args,
                  std::span<const Subcommand> subcommands, std::string_view help);

}  // namespace q804::cli
