#pragma once

// Command/reply traffic with the keyboard: 64-byte command reports written to the vendor
// collection, each answered by a 64-byte reply on the same collection, with retries, status
// mapping and chunked block transfers.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include <string_view>

#include "common/profiles.h"
#include "common/result.h"
#include "device/hid_service.h"
#include "device/wire_layout.h"

namespace q804::device {

// Result codes shared by every operation.
inline constexpr int kResultSuccess = 1;
inline constexpr int kResultNoDevice = 0;  // no keyboard, or waiting failed
inline constexpr int kResultWriteRefused = -1;
inline constexpr int kResultNoReply = -2;
inline constexpr int kResultStatusFF = -102;
inline constexpr int kResultStatusFE = -103;
inline constexpr int kResultBadProfile = -201;

// Plain-English meaning of a result code, for logs and the command-line tool.
const char* DescribeResult(int result);

// A failed result as the error the layers above pass on: "no keyboard" for 0, a keyboard
// error otherwise; the detail names what was being done and the result code. Result codes
// do not travel further up than this.
Error ErrorOfResult(std::string_view what, int result);
// Ok for 1, the error above otherwise.
Status StatusOfResult(std::string_view what, int result);

// Sum of bytes 3..63, modulo 65536.
std::uint16_t ReportChecksum(std::span<const std::uint8_t, kReportSize> report);

struct EngineTiming {
    std::chrono::milliseconds replyTimeout{1000};
    std::chrono::milliseconds retryPause{10};
    std::chrono::milliseconds endAccessPause{10};
    std::chrono::milliseconds takeOverPause{1001};
};

class TransferEngine {
  public:
    explicit TransferEngine(HidService& service, EngineTiming timing = {});

    int GetDeviceCount();

    // One command, one validated reply: 1, 0, -1 or -2. Transactions from different threads
    // are serialised: each holds the engine for its whole exchange.
    int DeviceTransact(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                       std::size_t& replyLength);

    // Reply data from the service's thread (kind 1, tag kTagReply); dropped unless a
    // transaction waits.
    void OnReplyData(std::span<const std::uint8_t> data);

    int BeginDeviceAccess();
    int EndDeviceAccess();
    int ReadDeviceSettings(std::span<std::uint8_t, kSettingsSize> out);
    int WriteDeviceSettings(std::span<const std::uint8_t, kSettingsSize> settings);
    // Lengths above 56 (one report's data), or longer than the data given, are refused with
    // -1 before anything is sent: they could never travel in one report. A length of 0 or
    // less sends a request without data.
    int ReadDeviceMemory(std::span<std::uint8_t, kChunkSize> out, int length,
                         std::uint16_t address);
    int WriteDeviceMemory(std::span<const std::uint8_t> data, int length, std::uint16_t address);
    // Profiles outside 0..2 give -201 and send nothing.
    int ReadKeyTable(std::span<std::uint8_t, kKeyTableSize> out, int profile);
    int WriteKeyTable(std::span<const std::uint8_t, kKeyTableSize> table, int profile);
    // The whole span is transferred in 56-byte chunks; an empty span returns 1 at once, one
    // reaching past the 16-bit address space gives -1 before anything is sent.
    int ReadMacroArea(std::span<std::uint8_t> out);
    int WriteMacroArea(std::span<const std::uint8_t> data);
    int ReadDefaultKeyTable(std::span<std::uint8_t, kKeyTableSize> out);
    // Colours of the profile shown in the main window, from colour index firstKeyIndex on.
    // Lengths as for WriteDeviceMemory; a shown profile outside 0..2 gives -201, a negative
    // first index -1, both before anything is sent.
    int WriteKeyColours(std::span<const std::uint8_t> data, int length, int firstKeyIndex,
                        int shownProfile);

    // Observes every report sent ('>') and every reply received ('<'), on the thread that
    // sends or receives it.
    using TraceObserver = std::function<void(char direction, std::span<const std::uint8_t> report)>;
    void SetTraceObserver(TraceObserver observer);

  private:
    using Report = std::array<std::uint8_t, kReportSize>;

    // Sends a request whose checksum is in place and maps the reply's status.
    int Exchange(const Report& request, Report& reply);
    // Builds, checksums and exchanges one single-report command.
    int SendCommand(Command command, std::uint8_t length, std::uint16_t address,
                    std::span<const std::uint8_t> data, Report& reply);
    // Moves total bytes in 56-byte chunks from base on: a write sends data, a read fills out.
    int ChunkedTransfer(Command command, std::size_t base, std::size_t total,
                        std::span<const std::uint8_t> data, std::span<std::uint8_t> out);
    int ChunkedRead(Command command, std::size_t base, std::span<std::uint8_t> out);
    int ChunkedWrite(Command command, std::size_t base, std::span<const std::uint8_t> data);
    void Trace(char direction, std::span<const std::uint8_t> report);

    HidService& service_;
    const EngineTiming timing_;
    const std::uint32_t countKey_;

    // Held for a whole transaction, so callers on different threads never share the slot.
    std::mutex transactionMutex_;

    // The reply slot. Data arriving from the service land in the engine's own buffer and are
    // copied out by the waiting caller, so a reply that comes after its waiter gave up never
    // writes into memory nobody owns.
    std::mutex slotMutex_;
    std::condition_variable replyArrived_;
    bool replyAwaited_ = false;
    bool replySignalled_ = false;
    Report slotData_{};
    std::size_t slotLength_ = 0;

    std::mutex traceMutex_;
    std::shared_ptr<const TraceObserver> trace_;
};

}  // namespace q804::device
