// q804ctl report FILE: what a bug report needs, in one .tar.gz the user can look into first.

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <sstream>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/doctor_output.h"
#include "cli/q804ctl.h"
#include "common/file_io.h"
#include "common/version.h"
#include "foundation/report_bundle.h"

namespace q804::cli {

namespace {

// The bundle lists the files RunReport adds, but the settings entry is named after settingsFile's
// own filename.
constexpr std::string_view kReportHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] report FILE\n"
    "\n"
    "Writes FILE, a new .tar.gz to attach to a bug report, and lists what it put in:\n"
    "  doctor.json  what 'q804ctl doctor --json' says, with the USB and HID facts\n"
    "  doctor.txt   the same as 'q804ctl doctor' prints it\n"
    "  system.txt   the program's version, the distribution (/etc/os-release) and the\n"
    "               kernel release\n"
    "  trace.txt    the wire trace of 'q804ctl --trace info', which only reads\n"
    "  zmkb.ini     the settings file, when there is one\n"
    "Your home folder and user name are replaced by <home> and <user> in every file. Nothing\n"
    "is written to the keyboard, and an existing FILE is left alone (exit code 5).\n"
    "\n"
    "Examples:\n"
    "  q804ctl report q804-report.tar.gz\n"
    "  q804ctl report q804-report.tar.gz   # exit 5: it exists now\n"
    "\n";

// /etc/os-release is a few hundred bytes; anything far larger is not it.
constexpr std::uintmax_t kMaxOsReleaseSize = 65536;
// 1 << 20 is 1048576 bytes.
constexpr std::uintmax_t kMaxSettingsSize = 1 << 20;

std::string FileText(const std::filesystem::path& file, std::uintmax_t limit) {
    Result<std::vector<std::uint8_t>> bytes = ReadRegularFile(file, limit);
    // Any read failure collapses to an empty string, so callers cannot tell a failed read from an
    // empty file.
    return bytes.ok() ? std::string(bytes.value().begin(), bytes.value().end()) : std::string();
}

std::string SystemText() {
    std::string text = "q804ctl " + std::string(kProgramVersion) + "\n";
    // Zero-initialised, and read only when uname succeeds. On failure the kernel line is left out.
    struct utsname names {};
    if (::uname(&names) == 0) {
        text += std::string("kernel: ") + names.sysname + " " + names.release + " " +
                names.machine + "\n";
    }
    const std::string osRelease = FileText("/etc/os-release", kMaxOsReleaseSize);
    // An empty or unreadable os-release shows as "(none)" under its heading.
    text += "\n/etc/os-release:\n" + (osRelease.empty() ? "(none)\n" : osRelease);
    return text;
}

// A short session that only reads, traced: "info" run as its own q804ctl, so that its
// keyboard is let go before the doctor looks at who holds it.
std::string TraceText(CliContext& context) {
    std::vector<std::string> args;
    // The child run gets the same --simulate option as this one, so with a state file it traces
    // the same simulated keyboard.
    if (context.options().simulate) {
        args.push_back(context.options().stateFile
                           ? "--simulate=" + context.options().stateFile->string()
                           : "--simulate");
    }
    args.insert(args.end(), {"--trace", "info"});
    std::ostringstream out;
    std::ostringstream err;
    // Runs a whole q804ctl with its own output and error streams. trace.txt is the header line,
    // then the captured output, then the captured errors, then the exit code.
    const int code =
        RunQ804ctl(args, out, err, context.programPaths().programFile, context.getenv());
    return "$ q804ctl --trace info\n" + out.str() + err.str() + "exit code " +
           std::to_string(code) + "\n";
}

// The names that would tell who the user is.
void UserNames(const CliContext& context, std::vector<std::string>& homes,
               std::vector<std::string>& users) {
    // A one-name list, so HOME is handled like the user names below. Each value found adds one
    // entry, and duplicates between the environment and the password entry are kept.
    for (const char* name : {"HOME"}) {
        if (const char* value = context.getenv()(name)) {
            homes.emplace_back(value);
        }
    }
    for (const char* name : {"USER", "LOGNAME"}) {
        if (const char* value = context.getenv()(name)) {
            users.emplace_back(value);
        }
    }
    // getpwuid can return null, and then only the environment's values are used.
    if (const passwd* entry = ::getpwuid(::geteuid())) {
        homes.emplace_back(entry->pw_dir);
        users.emplace_back(entry->pw_name);
    }
}

}  // namespace

int RunReport(CliContext& context, std::span<const std::string> args) {
    static constexpr OptionSpec kOptions[] = {{"help", false}};
    int exitCode = kExitOk;
    auto parsed = ParseOptions(context, "report", args, kOptions, kReportHelp, exitCode);
    if (!parsed) {
        return exitCode;
    }
    // Exactly one positional argument, the output file, is wanted. With two or more, the second is
    // named as unexpected.
    if (parsed->positional.size() != 1) {
        return UsageError(context, "report",
                          parsed->positional.empty()
                              ? std::string("the file to write is missing")
                              : "unexpected argument '" + parsed->positional[1] + "'");
    }
    const std::filesystem::path file = parsed->positional.front();

    std::vector<BundleFile> files;
    // The trace runs before Diagnose, so its session has let the keyboard go. The insert below
    // then puts the doctor and system files ahead of it, giving the order doctor.json, doctor.txt,
    // system.txt, trace.txt, then the settings file.
    files.push_back({"trace.txt", TraceText(context)});
    const session::DoctorReport report = Diagnose(context);
    std::ostringstream doctorText;
    PrintDoctorText(doctorText, report);
    files.insert(files.begin(), {{"doctor.json", DoctorJson(report) + "\n"},
                                 {"doctor.txt", doctorText.str()},
                                 {"system.txt", SystemText()}});
    const std::filesystem::path settings = context.perUserPaths().settingsFile;
    // No settings path, or a settings file that reads as empty or fails to read, adds no entry.
    if (!settings.empty()) {
        if (std::string text = FileText(settings, kMaxSettingsSize); !text.empty()) {
            files.push_back({settings.filename().string(), std::move(text)});
        }
    }
    std::vector<std::string> homes;
    std::vector<std::string> users;
    UserNames(context, homes, users);
    // Every entry, the trace included, is rewritten before anything is written, so the byte sizes
    // listed below are those of the rewritten text.
    for (BundleFile& entry : files) {
        entry.content = WithoutUser(std::move(entry.content), homes, users);
    }

    if (Status written = WriteTarGz(file, files); !written.ok()) {
        context.err() << "q804ctl report: " << written.error().message << '\n';
        // The error's own exit code is returned, and nothing is listed on standard output.
        return ExitCodeOf(written.error());
    }
    context.out() << "Wrote " << file.string() << " with:\n";
    for (const BundleFile& entry : files) {
        context.out() << "  " << entry.name << " (" << entry.content.size() << " bytes)\n";
    }
    context.out() << "Your home folder and user name are replaced by " << kHomePlaceholder
                  << " and " << kUserPlaceholder << ". Look inside before sending it:\n"
                  << "  tar -xzOf " << file.string() << " | less\n";
    return kExitOk;
}

}  // namespace q804::cli
