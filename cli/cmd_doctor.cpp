// q804ctl doctor: why a keyboard does not answer, and what to do about it.

#include <ostream>

#include "cli/arguments.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/doctor_output.h"

namespace q804::cli {

namespace {

// Runs the doctor command. It parses the --json and --help options, rejects any other word, asks
// Diagnose for a report, and prints that report as one JSON line or as text. When ParseOptions
// yields nothing, exitCode already holds the code the command ends with. The help text is the
// contract scripts rely on, for the check names, the verdicts and the exit codes 0, 3 and 1.
constexpr std::string_view kDoctorHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] doctor [--json]\n"
    "\n"
    "Checks, from the USB bus up, why a keyboard does not answer, and says for each problem\n"
    "what to do. Each check ends ok, problem or not applicable:\n"
    "  usb     a USB device 0C45:5004 (read from sysfs), its interfaces and their drivers\n"
    "  hid     its hidraw nodes, their report descriptors' collections and report ids, and\n"
    "          which node the program uses for what\n"
    "  access  whether this user can open each node; if not, why (the udev rule missing or\n"
    "          not applied, a remote or inactive login) and the commands that help\n"
    "  owner   whether another program (the configurator, another q804ctl) holds it\n"
    "  talk    with access, the firmware version and device information reads, timed\n"
    "  setup   the per-user folder, the settings file, the data files and the version\n"
    "With --simulate, usb, hid and access do not apply. Nothing is written to the keyboard.\n"
    "Exit code 0 when no check finds a problem, 3 when no keyboard is on USB, 1 otherwise.\n"
    "\n"
    "  --json  one line of JSON for scripts:\n"
    "          {\"version\": \"...\", \"simulated\": BOOL, \"exit_code\": N,\n"
    "           \"checks\": [{\"name\": \"usb|hid|access|owner|talk|setup\",\n"
    "                       \"verdict\": \"ok|problem|not_applicable\",\n"
    "                       \"details\": [\"...\"], \"advice\": \"...\" or null}],\n"
    "           \"keyboards\": [{\"usb_path\": \"...\", \"interfaces\": [{\"number\": N,\n"
    "             \"driver\": \"...\" or null, \"nodes\": [{\"node\": \"/dev/hidrawN\",\n"
    "             \"report_descriptor\": \"hex\", \"descriptor_problem\": \"...\" or null,\n"
    "             \"collections\": [{\"usage_page\": N, \"usage\": N, \"input_report_ids\": [N],\n"
    "               \"output_report_ids\": [N], \"feature_report_ids\": [N]}]}]}]}]}\n"
    "\n"
    "Examples:\n"
    "  q804ctl doctor\n"
    "  q804ctl --simulate doctor --json\n"
    "\n";

}  // namespace

int RunDoctor(CliContext& context, std::span<const std::string> args) {
    // The second member is false for both, so neither option takes a value, unlike "profile" in
    // the lighting commands.
    static constexpr OptionSpec kOptions[] = {{"json", false}, {"help", false}};
    int exitCode = kExitOk;
    // exitCode stays kExitOk unless ParseOptions changes it, and it is only returned when parsed
    // is empty.
    auto parsed = ParseOptions(context, "doctor", args, kOptions, kDoctorHelp, exitCode);
    if (!parsed) {
        return exitCode;
    }
    // A count of 0 means any positional word, for example "doctor usb", is a usage error.
    if (auto problem = PositionalProblem(parsed->positional, 0, "")) {
        return UsageError(context, "doctor", *problem);
    }
    // The report is built once, before the format is chosen, so the JSON and the text describe the
    // same diagnosis.
    const session::DoctorReport report = Diagnose(context);
    if (parsed->Has("json")) {
        context.out() << DoctorJson(report) << '\n';
    } else {
        PrintDoctorText(context.out(), report);
    }
    // The exit code comes from the report rather than kExitOk, so a check that finds a problem
    // makes the command end non-zero even though printing succeeded.
    return report.ExitCode();
}

}  // namespace q804::cli
