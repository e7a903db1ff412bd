#pragma once

// The doctor's diagnosis as q804ctl gathers and prints it; shared by "doctor" and "report",
// whose bundle carries the same JSON.

#include <iosfwd>
#include <string>

#include "cli/cli_context.h"
#include "session/doctor.h"

namespace q804::cli {

// Runs every check on this machine (or on the simulated keyboard with --simulate).
session::DoctorReport Diagnose(CliContext& context);

// The JSON contract "q804ctl doctor --help" describes, on one line.
std::string DoctorJson(const session::DoctorReport& report);
void PrintDoctorText(std::ostream& out, const session::DoctorReport& report);

}  // namespace q804::cli
