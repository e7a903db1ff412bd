/*
 * Gathers the doctor's inputs from the command-line context and turns the resulting report into
 * either JSON or plain text. Diagnose fills session::DoctorInputs with the context's paths,
 * environment and probe functions. It also adds a lambda that opens the keyboard session only when
 * the doctor asks to talk, then hands everything to session::RunDoctor. DoctorJson writes the
 * checks and then the per-keyboard USB facts through the helpers in the anonymous namespace, which
 * nest keyboards, interfaces, hidraw nodes and top-level collections in that order.
 * PrintDoctorText writes only the checks.
 */
#include "cli/doctor_output.h"

#include <ostream>

#include "cli/commands.h"
#include "cli/json_writer.h"
#include "common/version.h"
#include "session/wire_trace.h"

namespace q804::cli {
namespace {

void WriteCollections(JsonWriter& json, const session::ReportDescriptorInfo& info) {
    json.Key("collections").BeginArray();
    for (const session::TopLevelCollection& collection : info.collections) {
        json.BeginObject();
        json.Key("usage_page").Number(collection.usagePage);
        json.Key("usage").Number(collection.usage);
        // Pointers to the three id lists let one loop write all three arrays under their JSON
        // names without copying the vectors.
        for (const auto& [key, ids] :
             {std::pair{"input_report_ids", &collection.inputReportIds},
              std::pair{"output_report_ids", &collection.outputReportIds},
              std::pair{"feature_report_ids", &collection.featureReportIds}}) {
            json.Key(key).BeginArray();
            for (const std::uint8_t id : *ids) {
                json.Number(id);
            }
            json.EndArray();
        }
        json.EndObject();
    }
    json.EndArray();
}

void WriteKeyboards(JsonWriter& json, const session::DoctorReport& report) {
    json.Key("keyboards").BeginArray();
    for (const session::UsbKeyboardFacts& keyboard : report.keyboards) {
        json.BeginObject().Key("usb_path").String(keyboard.usbPath);
        json.Key("interfaces").BeginArray();
        for (const session::UsbInterfaceFacts& usbInterface : keyboard.interfaces) {
            json.BeginObject().Key("number").Number(usbInterface.number).Key("driver");
            // An interface with no driver is written as null rather than an empty string; the same
            // holds below for an empty descriptor problem, and in DoctorJson for empty advice.
            if (usbInterface.driver.empty()) {
                json.Null();
            } else {
                json.String(usbInterface.driver);
            }
            json.Key("nodes").BeginArray();
            for (const session::HidrawNodeFacts& node : usbInterface.nodes) {
                json.BeginObject().Key("node").String(node.node.string());
                // The raw descriptor goes out as packed hex next to the parsed collections, so the
                // JSON carries both what was read and how it was understood.
                json.Key("report_descriptor").String(PackedHex(node.descriptor));
                json.Key("descriptor_problem");
                if (node.descriptorProblem.empty()) {
                    json.Null();
                } else {
                    json.String(node.descriptorProblem);
                }
                WriteCollections(json, node.parsed);
                json.EndObject();
            }
            json.EndArray().EndObject();
        }
        json.EndArray().EndObject();
    }
    json.EndArray();
}

// Only kNotApplicable gets its own JSON spelling; every other verdict uses VerdictName, which the
// text output uses for all verdicts.
std::string_view JsonVerdict(session::Verdict verdict) {
    return verdict == session::Verdict::kNotApplicable ? "not_applicable"
                                                       : session::VerdictName(verdict);
}

}  // namespace

session::DoctorReport Diagnose(CliContext& context) {
    session::DoctorInputs inputs;
    inputs.simulated = context.options().simulate;
    inputs.programDir = context.programPaths().programDir;
    inputs.openNode = session::ProbeNodeOpen;
    inputs.libraryCollections = session::ListLibraryCollections;
    inputs.seat = session::QueryLoginSeat(context.getenv());
    // A lock file that cannot be located does not stop the diagnosis: its message goes into
    // lockProblem for the checks to report.
    if (Result<std::filesystem::path> lock = context.KeyboardLockFile()) {
        inputs.lockFile = lock.value();
    } else {
        inputs.lockProblem = lock.error().message;
    }
    inputs.programPaths = context.programPaths();
    inputs.perUser = context.perUserPaths();
    inputs.version = std::string(kProgramVersion);
    // The lambda captures context by reference, so it is only valid while RunDoctor runs inside
    // this call. A failure to open becomes a TalkOutcome carrying the problem instead of an error,
    // and the wire trace goes to the error stream only with --trace.
    inputs.talk = [&context] {
        Result<session::KeyboardSession*> opened = context.OpenSession();
        if (!opened) {
            session::TalkOutcome outcome;
            outcome.problem = opened.error().message;
            return outcome;
        }
        return session::TalkToKeyboard(
            *opened.value(), context.options().trace ? session::TraceTo(context.err()) : nullptr);
    };
    return session::RunDoctor(inputs);
}

std::string DoctorJson(const session::DoctorReport& report) {
    JsonWriter json;
    json.BeginObject();
    json.Key("version").String(kProgramVersion);
    json.Key("simulated").Bool(report.simulated);
    // The report computes its own exit code, and it is embedded here so that scripts reading the
    // JSON can see it.
    json.Key("exit_code").Number(report.ExitCode());
    json.Key("checks").BeginArray();
    for (const session::DoctorCheck& check : report.checks) {
        json.BeginObject().Key("name").String(check.name);
        json.Key("verdict").String(JsonVerdict(check.verdict));
        json.Key("details").BeginArray();
        for (const std::string& detail : check.details) {
            json.String(detail);
        }
        json.EndArray().Key("advice");
        if (check.advice.empty()) {
            json.Null();
        } else {
            json.String(check.advice);
        }
        json.EndObject();
    }
    json.EndArray();
    WriteKeyboards(json, report);
    json.EndObject();
    return json.text();
}

void PrintDoctorText(std::ostream& out, const session::DoctorReport& report) {
    for (const session::DoctorCheck& check : report.checks) {
        out << check.name << ": " << session::VerdictName(check.verdict) << '\n';
        for (const std::string& detail : check.details) {
            out << "  " << detail << '\n';
        }
        if (!check.advice.empty()) {
            out << "  what to do: " << check.advice << '\n';
        }
    }
}

}  // namespace q804::cli
