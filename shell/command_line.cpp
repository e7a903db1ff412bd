/*
 * Turns the configurator's arguments into StartOptions in a single pass and supplies the help and
 * version texts. The kill and start switches match without regard to case in both spellings, while
 * help, version and simulate must match exactly. Unknown arguments are skipped, a repeated switch
 * sets the same flag again, and a later --simulate=FILE replaces the file of an earlier one.
 */
#include "shell/command_line.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "common/version.h"

namespace q804 {

namespace {

// Compares the lengths first, then each byte after tolower. The cast to unsigned char keeps bytes
// above 127 out of tolower as negative values.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

constexpr std::string_view kSimulate = "--simulate";

constexpr std::string_view kUsage =
    "Usage: q804-config [/Start | --start] [/Kill | --kill] [--simulate[=STATE_FILE]]\n"
    "\n"
    "The configurator of the Veltrano Q804 RGB keyboard (USB 0C45:5004). One runs per user:\n"
    "starting it again brings the running one's window to the front.\n"
    "\n"
    "  /Start, --start          start hidden in the notification area, as at login\n"
    "  /Kill, --kill            ask the running configurator to quit, then exit\n"
    "  --simulate[=STATE_FILE]  work on a simulated keyboard whose memory lives in\n"
    "                           STATE_FILE (made by 'q804ctl sim new'); without a file,\n"
    "                           \"simulated-keyboard.state\" in the per-user folder\n"
    "  -h, --help               show this help and exit\n"
    "  --version                show the version and exit\n"
    "\n"
    "Exit status: 0 after a quit or a hand-over to the running configurator, 1 when the\n"
    "window could not start (the reason is on standard error).\n";

}  // namespace

StartOptions ParseCommandLine(std::span<const std::string> arguments) {
    StartOptions options;
    for (const std::string& argument : arguments) {
        // For example "/KILL" and "--Kill" both set kill.
        if (SameIgnoringCase(argument, "/Kill") || SameIgnoringCase(argument, "--kill")) {
            options.kill = true;
        } else if (SameIgnoringCase(argument, "/Start") || SameIgnoringCase(argument, "--start")) {
            options.start = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == kSimulate) {
            options.simulate = true;
        } else if (argument.size() > kSimulate.size() + 1 && argument.starts_with(kSimulate) &&
                   argument[kSimulate.size()] == '=') {
            options.simulate = true;
            options.stateFile = argument.substr(kSimulate.size() + 1);
        }
    }
    return options;
}

std::string CommandLineUsage() {
    return std::string(kUsage);
}

std::string VersionLine() {
    // Ends in a line break like the usage text, so both can be printed as they are.
    return "q804-config " + std::string(kProgramVersion) + "\n";
}

}  // namespace q804
