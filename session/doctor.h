#pragma once

// The diagnosis of a keyboard that does not answer: checks from the USB bus up to one
// harmless exchange, each with a verdict and, for a problem, the one thing to do about it.
// Every fact comes in through DoctorInputs (the roots of sysfs and /dev, how a node is
// opened, the login session, the lock file, the exchange), so that the checks run the same
// on a fake tree as on the machine. Nothing here writes to the keyboard.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/backend.h"
#include "device/hidapi/usb_inventory.h"
#include "foundation/paths.h"
#include "foundation/per_user.h"
#include "session/keyboard_session.h"

namespace q804::session {

// The kernel's facts, for the front ends that show them.
using UsbKeyboardFacts = device::hidapi::UsbKeyboardFacts;
using UsbInterfaceFacts = device::hidapi::UsbInterfaceFacts;
using HidrawNodeFacts = device::hidapi::HidrawNodeFacts;
using ReportDescriptorInfo = device::hidapi::ReportDescriptorInfo;
using TopLevelCollection = device::hidapi::TopLevelCollection;

enum class Verdict { kOk, kProblem, kNotApplicable };

struct DoctorCheck {
    std::string name;  // "usb", "hid", "access", "owner", "talk", "setup"
    Verdict verdict = Verdict::kOk;
    std::vector<std::string> details;  // what was found, one fact a line
    std::string advice;                // for a problem: what to do, one line
};

// The login session as loginctl sees it; uaccess grants the nodes to the active local
// session at a seat, and to no other.
struct LoginSeat {
    bool known = false;
    bool remote = false;
    bool active = true;
    std::string seat;  // empty: a session without a seat
};

// The outcome of the harmless exchange.
struct TalkOutcome {
    bool ok = false;
    std::chrono::milliseconds took{0};
    std::vector<std::string> details;  // firmware version, ... or the replies in hex
    std::string problem;
};

struct DoctorInputs {
    bool simulated = false;
    std::filesystem::path sysRoot = "/sys";
    std::filesystem::path devRoot = "/dev";
    std::filesystem::path programDir;
    // The folders udev reads its rules from; the system's when not given.
    std::optional<std::vector<std::filesystem::path>> udevRuleDirs;
    // errno of opening the node for reading and writing (closed at once), 0 when it opens.
    std::function<int(const std::filesystem::path&)> openNode;
    LoginSeat seat;
    // The keyboard's owner lock; empty when it cannot be known (then the reason is in
    // lockProblem).
    std::filesystem::path lockFile;
    std::string lockProblem;
    // The keyboard's collections as the HID library lists them, shown beside the parsed
    // descriptor's; none when not given.
    std::function<std::vector<device::LibraryCollection>()> libraryCollections;
    // The exchange, run only when a node is open to this user (or the keyboard is
    // simulated).
    std::function<TalkOutcome()> talk;
    ProgramPaths programPaths;
    PerUserPaths perUser;
    std::string version;
};

struct DoctorReport {
    std::vector<DoctorCheck> checks;
    std::vector<device::hidapi::UsbKeyboardFacts> keyboards;
    bool simulated = false;

    // 0 when no check found a problem, 3 when no keyboard is on the bus, 1 otherwise.
    int ExitCode() const;
};

DoctorReport RunDoctor(const DoctorInputs& inputs);

std::string_view VerdictName(Verdict verdict);

// The harmless exchange on an open session: the firmware version and the device information
// reads, timed; on failure the replies as the wire trace shows them, in hex.
// `trace`, when given, sees the exchange as well and stays on the session afterwards (the
// user's --trace).
TalkOutcome TalkToKeyboard(KeyboardSession& keyboard,
                           device::TransferEngine::TraceObserver trace = nullptr);

// The keyboard's collections as the program's HID library lists them now.
std::vector<device::LibraryCollection> ListLibraryCollections();

// errno of opening a node for reading and writing, 0 when it opens; closes it at once.
int ProbeNodeOpen(const std::filesystem::path& node);

// The fields Remote, Active and Seat of "loginctl show-session ID -p Remote -p Active -p
// Seat".
LoginSeat ParseLoginctl(std::string_view output);
// The login session of XDG_SESSION_ID, asked of loginctl; unknown without one.
LoginSeat QueryLoginSeat(const std::function<const char*(const char*)>& getenv);

}  // namespace q804::session
