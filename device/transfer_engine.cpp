/*
 * Turns keyboard operations into command reports exchanged one at a time over the vendor
 * collection of an HidService. DeviceTransact arms a single reply slot guarded by slotMutex_,
 * writes the report and waits for OnReplyData to fill the slot. It tries each report up to three
 * times when no reply, a reply for another command, or an error status comes back. SendCommand
 * builds one report with length, address, data and checksum; ChunkedTransfer splits a region into
 * kChunkSize pieces at consecutive addresses and stops at the first failure. Results are int codes
 * that StatusOfResult and ErrorOfResult turn into Status and Error.
 */
#include "device/transfer_engine.h"

#include <algorithm>
#include <string>
#include <thread>

#include "common/byte_io.h"

namespace q804::device {

namespace {

// Total tries per request, counting the first.
constexpr int kAttempts = 3;
// A reply must reach its status byte to be judged at all.
constexpr std::size_t kReplyHeaderSize = report::kStatus + 1;
// Addresses travel as 16 bits, so a transfer ending past 0xFFFF is refused before anything is
// sent.
constexpr std::size_t kAddressSpace = 0x10000;

bool IsErrorStatus(std::uint8_t status) {
    return status == report::kStatusErrorFF || status == report::kStatusErrorFE;
}

// Any status other than the two error values counts as success.
int MapStatus(std::uint8_t status) {
    if (status == report::kStatusErrorFF) {
        return kResultStatusFF;
    }
    if (status == report::kStatusErrorFE) {
        return kResultStatusFE;
    }
    return kResultSuccess;
}

// Whether length fits one report and the data given.
bool IsDataLength(int length, std::size_t available) {
    // A length of 0 or below passes whatever the data. A positive length must be at most
    // kChunkSize and at most the bytes available; e.g. 40 with 30 bytes given is refused.
    return length <= static_cast<int>(kChunkSize) &&
           (length <= 0 || static_cast<std::size_t>(length) <= available);
}

}  // namespace

const char* DescribeResult(int result) {
    switch (result) {
        case kResultSuccess:
            return "success";
        case kResultNoDevice:
            return "no keyboard present, or waiting for the reply failed";
        case kResultWriteRefused:
            return "the request was refused before it reached the keyboard";
        case kResultNoReply:
            return "no reply with the matching command after 3 attempts";
        case kResultStatusFF:
            return "the keyboard answered with error status 0xFF";
        case kResultStatusFE:
            return "the keyboard answered with error status 0xFE";
        case kResultBadProfile:
            return "profile index out of range";
        default:
            // Unknown codes get a generic text rather than failing.
            return "unknown result";
    }
}

Error ErrorOfResult(std::string_view what, int result) {
    Error error{std::string(what) + ": " + DescribeResult(result) + " (" + std::to_string(result) +
                ")"};
    // Only kResultNoDevice maps to kNoKeyboard; every other failure, including a bad profile,
    // becomes kKeyboard.
    error.code = result == kResultNoDevice ? ErrorCode::kNoKeyboard : ErrorCode::kKeyboard;
    return error;
}

Status StatusOfResult(std::string_view what, int result) {
    if (result == kResultSuccess) {
        return Status::Ok();
    }
    return ErrorOfResult(what, result);
}

std::uint16_t ReportChecksum(std::span<const std::uint8_t, kReportSize> report) {
    // Sums each byte from the command byte to the end of the report as unsigned, leaving out the
    // report id, and keeps the low 16 bits; e.g. a sum of 0x12345 gives 0x2345.
    unsigned sum = 0;
    for (std::size_t i = report::kCommand; i < kReportSize; ++i) {
        sum += report[i];
    }
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

TransferEngine::TransferEngine(HidService& service, EngineTiming timing)
    : service_(service),
      timing_(timing),
      countKey_(RequestKey(kVendorCollection, false, kTagNone, {})) {}

int TransferEngine::GetDeviceCount() {
    return service_.RequestGetDeviceCount(kVendorCollection, countKey_);
}

void TransferEngine::SetTraceObserver(TraceObserver observer) {
    // The observer is replaced under traceMutex_ and called through a shared_ptr copy, so a
    // replacement during a trace leaves that call its old observer. An empty observer turns
    // tracing off.
    std::shared_ptr<const TraceObserver> next;
    if (observer) {
        next = std::make_shared<const TraceObserver>(std::move(observer));
    }
    std::lock_guard lock(traceMutex_);
    trace_ = std::move(next);
}

void TransferEngine::Trace(char direction, std::span<const std::uint8_t> report) {
    std::shared_ptr<const TraceObserver> observer;
    {
        std::lock_guard lock(traceMutex_);
        observer = trace_;
    }
    if (observer) {
        (*observer)(direction, report);
    }
}

int TransferEngine::DeviceTransact(std::span<const std::uint8_t> request,
                                   std::span<std::uint8_t> reply, std::size_t& replyLength) {
    // replyLength is zeroed first, so every failure reports 0 bytes. transactionMutex_ holds a
    // whole transaction, retries included; presence is checked once, before the first attempt.
    replyLength = 0;
    std::lock_guard transaction(transactionMutex_);
    if (GetDeviceCount() <= 0) {
        return kResultNoDevice;
    }

    // The request is cut or zero-padded to one report, and its key is computed once for all
    // attempts.
    Report sent{};
    std::copy_n(request.begin(), std::min(request.size(), kReportSize), sent.begin());
    const std::uint32_t key = RequestKey(kVendorCollection, false, kTagNone, sent);

    Report received{};
    std::size_t receivedLength = 0;
    for (int attempt = 1;; ++attempt) {
        {
            std::unique_lock slot(slotMutex_);
            if (replyAwaited_) {
                // Another waiter still holds the slot; give it time, then take the slot over.
                slot.unlock();
                std::this_thread::sleep_for(timing_.takeOverPause);
                slot.lock();
                replyAwaited_ = false;
            }
            // The slot is armed before the write, so a reply that arrives while RequestWriteOne is
            // still running is caught.
            replySignalled_ = false;
            slotLength_ = 0;
            replyAwaited_ = true;
        }

        Trace('>', sent);
        // A refused write ends the transaction without retry, and the slot is disarmed so that
        // late data is dropped.
        if (service_.RequestWriteOne(kVendorCollection, sent, key) <= 0) {
            std::lock_guard slot(slotMutex_);
            replyAwaited_ = false;
            return kResultWriteRefused;
        }

        bool arrived = false;
        {
            std::unique_lock slot(slotMutex_);
            // The predicate covers spurious wake-ups and a notify sent before the wait began.
            arrived = replyArrived_.wait_for(slot, timing_.replyTimeout,
                                             [this] { return replySignalled_; });
            if (arrived) {
                received = slotData_;
                receivedLength = slotLength_;
            }
            // Data that come for this attempt from now on find nobody waiting and are dropped.
            replyAwaited_ = false;
        }

        // A reply too short to hold the status byte, or for another command, counts as none and is
        // retried. An error status is retried too, but on the last attempt it is passed on for
        // Exchange to map; e.g. FF three times gives kResultStatusFF, while a timeout on the third
        // try gives kResultNoReply.
        const bool matches = arrived && receivedLength >= kReplyHeaderSize &&
                             received[report::kCommand] == sent[report::kCommand];
        const bool deliver =
            matches && (!IsErrorStatus(received[report::kStatus]) || attempt >= kAttempts);
        if (deliver) {
            // A reply longer than the caller's buffer is cut to fit it.
            const std::size_t count = std::min(receivedLength, reply.size());
            std::copy_n(received.begin(), count, reply.begin());
            replyLength = count;
            return kResultSuccess;
        }
        if (attempt >= kAttempts) {
            return kResultNoReply;
        }
        std::this_thread::sleep_for(timing_.retryPause);
    }
}

void TransferEngine::OnReplyData(std::span<const std::uint8_t> data) {
    // Each arrival is traced, cut to one report, even one that is dropped below.
    Trace('<', data.first(std::min(data.size(), kReportSize)));
    {
        std::lock_guard slot(slotMutex_);
        // A second reply before the waiter took the first would overwrite it; the first one
        // answers the request.
        if (!replyAwaited_ || replySignalled_) {
            return;
        }
        // A shorter reply keeps its shorter length, so DeviceTransact can reject it.
        slotLength_ = std::min(data.size(), kReportSize);
        std::copy_n(data.begin(), slotLength_, slotData_.begin());
        replySignalled_ = true;
    }
    replyArrived_.notify_one();
}

int TransferEngine::Exchange(const Report& request, Report& reply) {
    std::size_t length = 0;
    const int result = DeviceTransact(request, reply, length);
    // Transport failures pass through unchanged; for a delivered reply, the status byte chooses
    // between success and the two error codes.
    if (result != kResultSuccess) {
        return result;
    }
    return MapStatus(reply[report::kStatus]);
}

int TransferEngine::SendCommand(Command command, std::uint8_t length, std::uint16_t address,
                                std::span<const std::uint8_t> data, Report& reply) {
    // Data past kChunkSize is ignored, and length is sent as given whatever the data. reply is
    // zeroed first, so a failed exchange leaves it all zero.
    Report request{};
    request[report::kReportId] = report::kCommandReportId;
    request[report::kCommand] = static_cast<std::uint8_t>(command);
    request[report::kLength] = length;
    WriteU16(request, report::kAddress, address);
    std::copy_n(data.begin(), std::min(data.size(), kChunkSize), request.begin() + report::kData);
    WriteU16(request, report::kChecksum, ReportChecksum(request));
    reply.fill(0);
    return Exchange(request, reply);
}

int TransferEngine::ChunkedTransfer(Command command, std::size_t base, std::size_t total,
                                    std::span<const std::uint8_t> data,
                                    std::span<std::uint8_t> out) {
    // A transfer of nothing succeeds without contacting the keyboard.
    if (total == 0) {
        return kResultSuccess;
    }
    // e.g. base 0xFF00 with total 0x200 would end at 0x10100 and is refused.
    if (base + total > kAddressSpace) {
        return kResultWriteRefused;
    }
    // Cleared once: a short last chunk of a write leaves the previous chunk's tail in place,
    // and that tail is sent and counted in the checksum as the keyboard expects.
    Report request{};
    request[report::kReportId] = report::kCommandReportId;
    request[report::kCommand] = static_cast<std::uint8_t>(command);
    // data and out are both indexed by offset, and callers pass one of them empty; e.g. total 100
    // sends 56 bytes at base, then 44 at base + 56.
    for (std::size_t offset = 0; offset < total; offset += kChunkSize) {
        const std::size_t chunk = std::min(kChunkSize, total - offset);
        request[report::kLength] = static_cast<std::uint8_t>(chunk);
        WriteU16(request, report::kAddress, static_cast<std::uint16_t>(base + offset));
        if (!data.empty()) {
            std::copy_n(data.begin() + offset, chunk, request.begin() + report::kData);
        }
        WriteU16(request, report::kChecksum, ReportChecksum(request));
        Report reply{};
        if (const int result = Exchange(request, reply); result != kResultSuccess) {
            return result;
        }
        // Each read takes exactly chunk bytes from the reply's data field and ignores the rest.
        if (!out.empty()) {
            std::copy_n(reply.begin() + report::kData, chunk, out.begin() + offset);
        }
    }
    return kResultSuccess;
}

int TransferEngine::ChunkedRead(Command command, std::size_t base, std::span<std::uint8_t> out) {
    return ChunkedTransfer(command, base, out.size(), {}, out);
}

int TransferEngine::ChunkedWrite(Command command, std::size_t base,
                                 std::span<const std::uint8_t> data) {
    return ChunkedTransfer(command, base, data.size(), data, {});
}

int TransferEngine::BeginDeviceAccess() {
    Report reply{};
    return SendCommand(Command::kBeginAccess, 0, 0, {}, reply);
}

int TransferEngine::EndDeviceAccess() {
    // The keyboard needs a moment after the last write before it ends the access.
    std::this_thread::sleep_for(timing_.endAccessPause);
    Report reply{};
    return SendCommand(Command::kEndAccess, 0, 0, {}, reply);
}

int TransferEngine::ReadDeviceSettings(std::span<std::uint8_t, kSettingsSize> out) {
    Report reply{};
    // The whole settings block travels in one report's data field.
    const int result =
        SendCommand(Command::kReadSettings, static_cast<std::uint8_t>(kSettingsSize), 0, {}, reply);
    if (result == kResultSuccess) {
        std::copy_n(reply.begin() + report::kData, kSettingsSize, out.begin());
    }
    return result;
}

int TransferEngine::WriteDeviceSettings(std::span<const std::uint8_t, kSettingsSize> settings) {
    Report reply{};
    return SendCommand(Command::kWriteSettings, static_cast<std::uint8_t>(kSettingsSize), 0,
                       settings, reply);
}

int TransferEngine::ReadDeviceMemory(std::span<std::uint8_t, kChunkSize> out, int length,
                                     std::uint16_t address) {
    // A negative length is sent as 0. On success all kChunkSize data bytes are copied out,
    // whatever length was asked for.
    if (!IsDataLength(length, kChunkSize)) {
        return kResultWriteRefused;
    }
    Report reply{};
    const int result = SendCommand(
        Command::kReadMemory, static_cast<std::uint8_t>(std::max(length, 0)), address, {}, reply);
    if (result == kResultSuccess) {
        std::copy_n(reply.begin() + report::kData, kChunkSize, out.begin());
    }
    return result;
}

int TransferEngine::WriteDeviceMemory(std::span<const std::uint8_t> data, int length,
                                      std::uint16_t address) {
    // Only the first count bytes of data are sent; a negative length sends none.
    if (!IsDataLength(length, data.size())) {
        return kResultWriteRefused;
    }
    const std::size_t count = static_cast<std::size_t>(std::max(length, 0));
    Report reply{};
    return SendCommand(Command::kWriteMemory, static_cast<std::uint8_t>(count), address,
                       data.first(count), reply);
}

int TransferEngine::ReadKeyTable(std::span<std::uint8_t, kKeyTableSize> out, int profile) {
    if (!IsProfileIndex(profile)) {
        return kResultBadProfile;
    }
    // Profile p's table starts at p × 378; e.g. profile 2 begins at 756.
    return ChunkedRead(Command::kReadKeyTable, static_cast<std::size_t>(profile) * kKeyTableSize,
                       out);
}

int TransferEngine::WriteKeyTable(std::span<const std::uint8_t, kKeyTableSize> table, int profile) {
    if (!IsProfileIndex(profile)) {
        return kResultBadProfile;
    }
    return ChunkedWrite(Command::kWriteKeyTable, static_cast<std::size_t>(profile) * kKeyTableSize,
                        table);
}

int TransferEngine::ReadMacroArea(std::span<std::uint8_t> out) {
    // The whole span is read from address 0, so it must end within 0x10000 or nothing is read.
    return ChunkedRead(Command::kReadMacroArea, 0, out);
}

int TransferEngine::WriteMacroArea(std::span<const std::uint8_t> data) {
    return ChunkedWrite(Command::kWriteMacroArea, 0, data);
}

int TransferEngine::ReadDefaultKeyTable(std::span<std::uint8_t, kKeyTableSize> out) {
    return ChunkedRead(Command::kReadDefaultKeyTable, 0, out);
}

int TransferEngine::WriteKeyColours(std::span<const std::uint8_t> data, int length,
                                    int firstKeyIndex, int shownProfile) {
    if (!IsProfileIndex(shownProfile)) {
        return kResultBadProfile;
    }
    // profile × 512 plus key index × 3; e.g. profile 1, key 10 gives address 542. A negative key
    // index is clamped here only to keep the arithmetic unsigned; the check below refuses it.
    const std::size_t address = static_cast<std::size_t>(shownProfile) * kColourAreaSize +
                                static_cast<std::size_t>(std::max(firstKeyIndex, 0)) * kColourBytes;
    if (firstKeyIndex < 0 || address >= kAddressSpace || !IsDataLength(length, data.size())) {
        return kResultWriteRefused;
    }
    const std::size_t count = static_cast<std::size_t>(std::max(length, 0));
    Report reply{};
    return SendCommand(Command::kWriteKeyColours, static_cast<std::uint8_t>(count),
                       static_cast<std::uint16_t>(address), data.first(count), reply);
}

}  // namespace q804::device
