// Report descriptors come from whatever device sits behind a hidraw node, and the report ids
// read from them decide which reader an incoming report reaches. Whatever a descriptor
// holds, the ids of each collection are sorted, each once and never 0, and a descriptor
// made longer by a complete item or collection is judged consistently.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "device/hidapi/report_descriptor.h"

namespace {

using namespace q804::device::hidapi;

void CheckIds(const std::vector<std::uint8_t>& ids, bool numbered) {
    if (!numbered && !ids.empty()) {
        __builtin_trap();  // ids without any Report ID item
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == 0 || (i > 0 && ids[i - 1] >= ids[i])) {
            __builtin_trap();
        }
    }
}

void CheckInfo(const ReportDescriptorInfo& info) {
    for (const TopLevelCollection& collection : info.collections) {
        CheckIds(collection.inputReportIds, info.numberedReports);
        CheckIds(collection.outputReportIds, info.numberedReports);
        CheckIds(collection.featureReportIds, info.numberedReports);
    }
}

std::vector<std::uint8_t> Appended(std::span<const std::uint8_t> bytes,
                                   std::initializer_list<std::uint8_t> tail) {
    std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
    out.insert(out.end(), tail);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto parsed = ParseReportDescriptor(bytes);
    if (size > kMaxReportDescriptorSize) {
        if (parsed) {
            __builtin_trap();  // longer than the kernel allows
        }
        return 0;
    }
    if (!parsed) {
        return 0;
    }
    const ReportDescriptorInfo& info = parsed.value();
    CheckInfo(info);
    if (size + 3 > kMaxReportDescriptorSize) {
        return 0;
    }

    // Whatever follows, the collections before it stay as they were.
    constexpr std::uint8_t kEndCollection = 0xC0;
    const auto closedCollection = Appended(bytes, {0xA1, 0x01, kEndCollection});
    auto longer = ParseReportDescriptor(closedCollection);
    if (!longer || longer.value().collections.size() != info.collections.size() + 1 ||
        !std::equal(info.collections.begin(), info.collections.end(),
                    longer.value().collections.begin()) ||
        longer.value().numberedReports != info.numberedReports) {
        __builtin_trap();
    }
    CheckInfo(longer.value());

    // An End Collection with nothing open, a collection left open and an item cut short are
    // refused.
    if (ParseReportDescriptor(Appended(bytes, {kEndCollection})) ||
        ParseReportDescriptor(Appended(bytes, {0xA1, 0x01})) ||
        ParseReportDescriptor(Appended(bytes, {0x27, 0x01, 0x02}))) {
        __builtin_trap();
    }
    return 0;
}
