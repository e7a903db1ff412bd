// Wire traces are read back by scripts and tests, and users attach them to bug reports after
// editing them. The format admits exactly one spelling of each report, so a line that parses
// prints back as the same line, and a printed report parses as its bytes.
//
// Input: trace text, one line per '\n'; the whole input is also taken as one report's bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/transfer_engine.h"
#include "device/wire_trace.h"

namespace {

using namespace q804::device;

void CheckLine(std::string_view line) {
    // From a buffer of the line's exact size, so that a read past its end is caught.
    const std::vector<char> copy(line.begin(), line.end());
    const auto parsed = ParseTraceLine(std::string_view(copy.data(), copy.size()));
    if (!parsed) {
        return;
    }
    if (parsed->bytes.empty() || parsed->bytes.size() > kReportSize ||
        FormatTraceLine(parsed->direction, parsed->bytes) != line) {
        __builtin_trap();
    }
}

void CheckReport(char direction, std::span<const std::uint8_t> report) {
    const std::string line = FormatTraceLine(direction, report);
    const auto parsed = ParseTraceLine(line);
    const std::span<const std::uint8_t> shown = report.first(std::min(report.size(), kReportSize));
    if (report.empty()) {
        if (parsed) {
            __builtin_trap();  // a line without bytes is no trace line
        }
        return;
    }
    if (!parsed || parsed->direction != direction ||
        !std::equal(parsed->bytes.begin(), parsed->bytes.end(), shown.begin(), shown.end())) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::size_t pos = 0; pos <= text.size();) {
        const std::size_t newline = text.find('\n', pos);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        CheckLine(text.substr(pos, end - pos));
        pos = end + 1;
    }
    const std::span<const std::uint8_t> report(data, size);
    CheckReport(kTraceSent, report);
    CheckReport(kTraceReceived, report);
    return 0;
}
