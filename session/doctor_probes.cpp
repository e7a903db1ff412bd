// What the doctor learns from the running system: the keyboard's answer to one harmless
// read, the library's view of the nodes, whether a node opens, and the login's seat.

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <system_error>

#include "device/hid_service.h"
#include "session/doctor.h"
#include "session/wire_trace.h"

namespace q804::session {

namespace fs = std::filesystem;

// Installs a trace that writes every report into `replies` and passes it on to the caller's trace.
// After the read, it puts back the caller's trace alone, so that trace stays on the session.
TalkOutcome TalkToKeyboard(KeyboardSession& keyboard, device::TransferEngine::TraceObserver trace) {
    TalkOutcome outcome;
    std::ostringstream replies;
    keyboard.SetTrace(
        [own = TraceTo(replies), trace](char direction, std::span<const std::uint8_t> report) {
            own(direction, report);
            if (trace) {
                trace(direction, report);
            }
        });
    const auto start = std::chrono::steady_clock::now();
    // When the session sees no keyboard, no read is tried at all; the outcome then carries a
    // kNoKeyboard error.
    Result<KeyboardFacts> facts =
        keyboard.KeyboardCount() > 0
            ? keyboard.ReadFacts()
            : Result<KeyboardFacts>(Error{"the keyboard did not come up", ErrorCode::kNoKeyboard});
    // The time covers only the read, not the swapping of traces.
    outcome.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    keyboard.SetTrace(trace);
    if (facts) {
        outcome.ok = true;
        std::array<char, 8> version{};
        // Keeps the low 16 bits as four hex digits, so 0x1A gives "firmware version 0x001A".
        std::snprintf(version.data(), version.size(), "%04X",
                      facts.value().firmwareVersion & 0xFFFFU);
        outcome.details.push_back("firmware version 0x" + std::string(version.data()));
        outcome.details.push_back("macro capacity " + std::to_string(facts.value().macroCapacity) +
                                  " bytes");
        outcome.details.push_back(std::to_string(facts.value().effects.size()) +
                                  " lighting effects");
        return outcome;
    }
    outcome.problem = facts.error().message;
    // Adds the session's own account of the keyboard, when it has one, after the read's error.
    if (const std::string problem = keyboard.KeyboardProblem(); !problem.empty()) {
        outcome.problem += ": " + problem;
    }
    // The replies, so that a reply this program does not understand can be read in the report.
    std::istringstream lines(replies.str());
    for (std::string line; std::getline(lines, line);) {
        // Only the lines the trace begins with "<" are kept. Skipping the leading '<' and spaces
        // turns "< 01 02" into "reply 01 02", and a line of nothing but markers gives "reply ".
        if (line.starts_with("<")) {
            const std::size_t bytes = line.find_first_not_of("< ");
            outcome.details.push_back("reply " +
                                      (bytes == std::string::npos ? "" : line.substr(bytes)));
        }
    }
    return outcome;
}

std::vector<device::LibraryCollection> ListLibraryCollections() {
    return device::ListLibraryCollections();
}

int ProbeNodeOpen(const fs::path& node) {
    // O_NONBLOCK keeps the open from waiting. The descriptor is closed at once, so only the errno
    // of the attempt is learned.
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    return 0;
}

// Reads KEY=VALUE lines; a last line without a newline is still read, and lines without '=' are
// skipped. Any one of the three keys marks the session known, and only "yes" counts as true.
// "Remote=no\nActive=yes\nSeat=seat0" gives known, local, active, seat "seat0".
LoginSeat ParseLoginctl(std::string_view output) {
    LoginSeat seat;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        const std::string_view line = output.substr(0, end);
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "Remote") {
            seat.remote = value == "yes";
            seat.known = true;
        } else if (key == "Active") {
            seat.active = value == "yes";
            seat.known = true;
        } else if (key == "Seat") {
            seat.seat = std::string(value);
            seat.known = true;
        }
    }
    return seat;
}

LoginSeat QueryLoginSeat(const std::function<const char*(const char*)>& getenv) {
    // A missing or empty XDG_SESSION_ID, or no getenv at all, gives the default, unknown session.
    const char* id = getenv ? getenv("XDG_SESSION_ID") : nullptr;
    if (id == nullptr || *id == '\0') {
        return {};
    }
    const std::string_view name(id);
    // The id goes onto a shell command line: letters and digits only.
    for (const char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            return {};
        }
    }
    const std::string command =
        "loginctl show-session " + std::string(name) + " -p Remote -p Active -p Seat 2>/dev/null";
    // pclose runs when the pointer goes away, on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) {
        return {};
    }
    std::string output;
    std::array<char, 256> buffer{};
    std::size_t got = 0;
    // Reads the whole output in 256-byte pieces before parsing it; a failed loginctl leaves it
    // empty, which parses as unknown.
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
        output.append(buffer.data(), got);
    }
    return ParseLoginctl(output);
}

}  // namespace q804::session
