/*
 * Parses the global options, finds the command named after them in a fixed table, and runs it with
 * a CliContext built from those options. Global options must come before the command name: the
 * first argument that does not start with '-' is taken as the command, and everything after it
 * goes to the command untouched. 'help COMMAND ...' is rewritten into the command's own --help.
 * Usage errors go to the error stream and return kExitUsage, while --help and --version print to
 * the output stream and return kExitOk.
 */
#include "cli/q804ctl.h"

#include <algorithm>
#include <array>
#include <ostream>

#include "cli/commands.h"
#include "common/version.h"

namespace q804::cli {

namespace {

// Later commands join this table; each lives in a file of its own.
constexpr std::array<CommandSpec, 16> kCommands = {{
    {"info", "show the keyboards present and the keyboard's settings", RunInfo},
    {"keys", "list every key with its code, slot, button, usage and names", RunKeys},
    {"show", "show what a profile file (*.fwc) holds", RunShow},
    {"backup", "save the keyboard's profiles and macros to a profile file", RunBackup},
    {"restore", "write a profile file's profiles and macros to the keyboard", RunRestore},
    {"profile", "print or set the keyboard's current profile", RunProfile},
    {"profiles", "list the profile files of the configurator's profile manager", RunProfiles},
    {"assign", "give a key a new meaning and write it to the keyboard", RunAssign},
    {"apply", "write the working configuration to the keyboard", RunApply},
    {"macro", "list, export, import or delete the macros", RunMacro},
    {"lighting", "show, change or reset a profile's lighting", RunLighting},
    {"colours", "choose a user mode of per-key colours, or paint a key", RunColours},
    {"preview", "print the frames of the lighting preview of an effect", RunPreview},
    {"sim", "create or inspect a simulated keyboard's state file", RunSim},
    {"doctor", "say why a keyboard does not answer, and what to do", RunDoctor},
    {"report", "gather what a bug report needs into a .tar.gz", RunReport},
}};

// Printed by PrintUsage ahead of the command list, which follows the 'Commands:' heading this text
// ends with.
constexpr std::string_view kUsage =
    "Usage: q804ctl [--simulate[=STATE_FILE]] [--trace] COMMAND [ARGUMENTS]\n"
    "\n"
    "Configures the Veltrano Q804 RGB keyboard (USB 0C45:5004).\n"
    "\n"
    "Global options:\n"
    "  --simulate[=STATE_FILE]  use a simulated keyboard whose memory lives in STATE_FILE\n"
    "                           (made by 'q804ctl sim new STATE_FILE'); without a file,\n"
    "                           \"simulated-keyboard.state\" in the per-user folder,\n"
    "                           created on first use\n"
    "  --trace                  write every report sent (\"> \") and received (\"< \") to\n"
    "                           standard error\n"
    "  --help                   show this help\n"
    "  --version                show the version\n"
    "\n"
    "Commands:\n";

void PrintUsage(std::ostream& out) {
    out << kUsage;
    for (const CommandSpec& command : kCommands) {
        // The pad is 10 minus the name's length, so every name must be at most ten characters;
        // 'profiles' (8 characters) gets 2 spaces before its summary.
        out << "  " << command.name << std::string(10 - command.name.size(), ' ') << command.summary
            << '\n';
    }
    out << "\nRun 'q804ctl COMMAND --help' for a command's arguments and examples; an example\n"
           "that ends with '# exit N' is refused, with exit code N.\n\n"
        << kExitCodesHelp
        << "The configurator keeps its keyboard for as long as it runs: quit it first, or make\n"
           "the change in its window.\n";
}

// Exact-name linear search; the pointer refers into the static table and is nullptr for an unknown
// name.
const CommandSpec* FindCommand(std::string_view name) {
    auto it = std::find_if(kCommands.begin(), kCommands.end(),
                           [&](const CommandSpec& command) { return command.name == name; });
    return it == kCommands.end() ? nullptr : &*it;
}

// Each global usage error names the problem, points to --help and yields kExitUsage.
int GlobalUsageError(std::ostream& err, std::string_view message) {
    err << "q804ctl: " << message << "\nRun 'q804ctl --help' for usage.\n";
    return kExitUsage;
}

}  // namespace

int RunQ804ctl(std::span<const std::string> args, std::ostream& out, std::ostream& err,
               const std::filesystem::path& executable, CliContext::Getenv getenv_,
               const std::function<void(CliContext&)>& prepare) {
    GlobalOptions options;
    std::size_t next = 0;
    // Stops at the first non-option argument. --help and --version end the run at once, even when
    // later arguments are wrong, while --trace and --simulate only fill options.
    for (; next < args.size(); ++next) {
        const std::string& arg = args[next];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(out);
            return kExitOk;
        }
        if (arg == "--version") {
            out << "q804ctl " << kProgramVersion << '\n';
            return kExitOk;
        }
        // As with a command's options, a second one is a mistake, not a change of mind.
        if (arg == "--trace") {
            if (options.trace) {
                return GlobalUsageError(err, "option '--trace' is given twice");
            }
            options.trace = true;
        } else if (arg == "--simulate" || arg.starts_with("--simulate=")) {
            if (options.simulate) {
                return GlobalUsageError(err, "option '--simulate' is given twice");
            }
            options.simulate = true;
            // Bare '--simulate' leaves stateFile unset, so the default state file is used;
            // '--simulate=x.state' takes the text after the 11 characters of '--simulate=', here
            // 'x.state'.
            if (arg != "--simulate") {
                const std::string file = arg.substr(std::string_view("--simulate=").size());
                if (file.empty()) {
                    return GlobalUsageError(err, "--simulate= needs a state file");
                }
                options.stateFile = file;
            }
        } else if (arg.starts_with("-")) {
            // Any other dash argument before the command is refused, so a command's own options
            // must follow its name.
            return GlobalUsageError(err, "unknown option '" + arg + "'");
        } else {
            break;
        }
    }
    // Options with no command, or no arguments at all, print the usage to the error stream because
    // the run is an error.
    if (next == args.size()) {
        PrintUsage(err);
        return kExitUsage;
    }

    std::string_view name = args[next];
    std::span<const std::string> rest = args.subspan(next + 1);
    std::vector<std::string> helpArgs;
    if (name == "help") {
        if (rest.empty()) {
            PrintUsage(out);
            return kExitOk;
        }
        // "help COMMAND [SUBCOMMAND]" is "COMMAND [SUBCOMMAND] --help".
        name = rest.front();
        // For example, 'help macro export' becomes the command 'macro' with the arguments 'export
        // --help'.
        helpArgs.assign(rest.begin() + 1, rest.end());
        // --help is added only when absent, so 'help macro --help' still passes a single --help.
        if (std::find(helpArgs.begin(), helpArgs.end(), "--help") == helpArgs.end()) {
            helpArgs.push_back("--help");
        }
        // rest now views helpArgs, which lives until the command has returned.
        rest = helpArgs;
    }
    const CommandSpec* command = FindCommand(name);
    if (command == nullptr) {
        return GlobalUsageError(err, "unknown command '" + std::string(name) + "'");
    }
    // The context is built only once the command is known; prepare, when set, is called with it
    // before the command runs.
    CliContext context(options, out, err, executable, std::move(getenv_));
    if (prepare) {
        prepare(context);
    }
    // The command's result is returned unchanged, and main uses it as the process exit code.
    return command->run(context, rest);
}

}  // namespace q804::cli
