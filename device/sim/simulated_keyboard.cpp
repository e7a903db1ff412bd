/*
 * Runs a simulated keyboard behind the HID service interface. Command reports arriving through
 * RequestWriteOne are answered at once against KeyboardMemory by HandleCommand, and the reply,
 * after any requested faults, is queued as a pending notification with a due time. The service
 * thread started by Init runs Run, which waits for the front entry's due time and hands it to
 * Deliver, so callbacks run on that thread rather than the caller's. Registrations map unit ids to
 * callbacks: lasting ones come from RequestAsyncRead, one-shot ones from RequestStatusWrite. All
 * state is guarded by mutex_, and deliverMutex_ is held around each callback.
 */
#include "device/sim/simulated_keyboard.h"

#include <algorithm>

#include "common/byte_io.h"
#include "device/sim/firmware.h"

namespace q804::device::sim {

namespace {

// Replies due within this window are awaited by polling the clock: a timed wait alone
// overshoots by tens of microseconds, which would distort a simulated latency.
constexpr std::chrono::microseconds kSpinWindow{300};
// AnswerWrongCommand toggles this into the reply's command byte so it no longer equals the one
// sent; e.g. a command byte 0x05 comes back as 0x85.
constexpr std::uint8_t kWrongCommandFlip = 0x80;
// Without latency, the next request usually follows a delivery within microseconds; waiting
// this long for it without sleeping spares the exchange a thread wake-up.
constexpr std::chrono::microseconds kIdleSpin{40};

// Matches by vendor and product id alone; only lasting reads with such a filter hear of plug and
// unplug.
bool IsKeyboard(const DeviceFilter& filter) {
    return filter.vendorId == kVendorId && filter.productId == kProductId;
}

// Only these three collections count as present devices; any other filter gets a count of 0.
bool IsCollection(const DeviceFilter& filter) {
    return filter == kVendorCollection || filter == kConsumerCollection || filter == kLedCollection;
}

}  // namespace

// The memory is taken by move. A state file given here is only a place SaveLocked writes to;
// nothing is read from it.
SimulatedKeyboard::SimulatedKeyboard(KeyboardMemory memory,
                                     std::optional<std::filesystem::path> stateFile)
    : memory_(std::move(memory)), stateFile_(std::move(stateFile)) {}

// Stops the service thread and writes back memory still marked dirty.
SimulatedKeyboard::~SimulatedKeyboard() {
    End();
}

Result<std::unique_ptr<SimulatedKeyboard>> SimulatedKeyboard::Create(
    const SimulatedKeyboardConfig& config) {
    // MakeFactoryMemory's error is passed on unchanged. Without a state file, SaveLocked never
    // writes.
    auto memory = MakeFactoryMemory(config);
    if (!memory) {
        return memory.error();
    }
    return std::make_unique<SimulatedKeyboard>(std::move(memory).value());
}

Result<std::unique_ptr<SimulatedKeyboard>> SimulatedKeyboard::OpenStateFile(
    const std::filesystem::path& path) {
    auto memory = LoadStateFile(path);
    if (!memory) {
        return memory.error();
    }
    // The path is kept as the state file, so later saves overwrite the file the memory was loaded
    // from.
    return std::make_unique<SimulatedKeyboard>(std::move(memory).value(), path);
}

int SimulatedKeyboard::Init() {
    // A second call leaves a running thread alone. stopping_ is cleared before the thread starts
    // so Run's loop does not end at once. threadId_ is recorded under the lock, which Run must
    // take first, so OnServiceThread sees the id before any callback runs.
    std::lock_guard lock(mutex_);
    if (!running_) {
        running_ = true;
        stopping_ = false;
        thread_ = std::thread(&SimulatedKeyboard::Run, this);
        threadId_ = thread_.get_id();
    }
    return 1;
}

void SimulatedKeyboard::End() {
    {
        std::lock_guard lock(mutex_);
        if (running_) {
            stopping_ = true;
        }
    }
    wake_.notify_all();
    // From a callback the thread cannot wait for itself; it ends after the callback returns.
    if (thread_.joinable() && !OnServiceThread()) {
        thread_.join();
    }
    // running_ and the queue are cleared only once the thread has been joined. Called from a
    // callback, the thread stays joinable and running_ stays true.
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) {
        running_ = false;
        queue_.clear();
    }
    // A failed write leaves dirty_ set, so the next save point tries again.
    if (dirty_) {
        (void)SaveLocked();  // the outcome stays readable through LastSaveStatus
    }
}

bool SimulatedKeyboard::OnServiceThread() const {
    std::lock_guard lock(mutex_);
    // Compares with the id recorded in Init; once End has cleared running_, this is false on every
    // thread.
    return running_ && std::this_thread::get_id() == threadId_;
}

int SimulatedKeyboard::RequestGetDeviceCount(const DeviceFilter& filter, std::uint32_t) {
    std::lock_guard lock(mutex_);
    return plugged_ && IsCollection(filter) ? 1 : 0;
}

int SimulatedKeyboard::RequestWriteOne(const DeviceFilter& filter,
                                       std::span<const std::uint8_t, 64> data, std::uint32_t) {
    std::lock_guard lock(mutex_);
    // Refused reports return 0 and are not counted: not started, stopping, unplugged, or sent to
    // anything but the vendor collection.
    if (!running_ || stopping_ || !plugged_ || filter != kVendorCollection) {
        return 0;
    }
    ++requestCount_;
    // The due time is taken on arrival, so the latency runs from the request.
    const auto due = Clock::now() + latency_;

    std::array<std::uint8_t, kReportSize> reply{};
    // A status fault replaces the command: HandleCommand is skipped and memory stays as it was.
    if (statusReplies_ > 0) {
        --statusReplies_;
        reply = StatusReply(data, faultStatus_);
    } else {
        const CommandOutcome outcome = HandleCommand(memory_, data);
        reply = outcome.reply;
        dirty_ = dirty_ || outcome.memoryChanged;
        const auto command = static_cast<Command>(data[report::kCommand]);
        // Only an end of access or a settings write saves, so a bracket of chunked writes costs
        // one file write at its end.
        if (dirty_ && (command == Command::kEndAccess || command == Command::kWriteSettings)) {
            (void)SaveLocked();  // the outcome stays readable through LastSaveStatus
        }
    }
    // Faults stack in this order: flipped, resized, dropped. Each uses up one of its own count.
    if (wrongCommandReplies_ > 0) {
        --wrongCommandReplies_;
        reply[report::kCommand] ^= kWrongCommandFlip;
    }
    // A resized reply is cut or zero-padded; with replySize_ 10 only the first 10 bytes go out,
    // with 80 the bytes past kReportSize stay 0.
    std::size_t size = kReportSize;
    if (resizedReplies_ > 0) {
        --resizedReplies_;
        size = replySize_;
    }
    // A dropped reply has already had its command carried out and counted.
    if (dropReplies_ > 0) {
        --dropReplies_;
    } else {
        std::vector<std::uint8_t> bytes(size, 0);
        std::copy_n(reply.begin(), std::min(size, kReportSize), bytes.begin());
        QueueData(kVendorCollection, std::move(bytes), due);
    }
    // The report that brings the countdown to zero still has its reply queued before the unplug;
    // e.g. UnplugAfter(2) answers two reports, then unplugs.
    if (unplugAfter_ > 0 && --unplugAfter_ == 0) {
        SetPluggedLocked(false);
    }
    // The full report size is returned even when the reply was dropped or resized.
    return static_cast<int>(kReportSize);
}

void SimulatedKeyboard::RequestAsyncRead(const DeviceFilter& filter, NotificationCallback callback,
                                         std::uint32_t tag, std::uint32_t, std::uint32_t& unitId) {
    std::lock_guard lock(mutex_);
    // Unit ids start at 1, and DeleteRequestFromUnitId ignores 0. A read is lasting: it receives
    // every matching event until deleted.
    unitId = nextUnitId_++;
    registrations_[unitId] = Registration{filter, std::move(callback), tag, true};
}

void SimulatedKeyboard::RequestStatusWrite(const DeviceFilter& filter,
                                           NotificationCallback callback, std::uint32_t tag,
                                           std::span<const std::uint8_t> data, std::uint32_t,
                                           std::uint32_t& unitId) {
    std::lock_guard lock(mutex_);
    unitId = nextUnitId_++;
    // A one-shot registration: only the outcome queued below reaches it, and Deliver removes it
    // after that call.
    registrations_[unitId] = Registration{filter, std::move(callback), tag, false};

    std::uint32_t written = 0;
    // Only a two-byte report to the LED collection is taken; any other write still gets its
    // notification, with a count of 0.
    if (running_ && plugged_ && filter == kLedCollection && data.size() == kGBankReportSize) {
        std::array<std::uint8_t, kGBankReportSize> report{data[0], data[1]};
        // Saves only when the report differs from the stored one or none was stored, so a repeated
        // report causes no file write.
        if (memory_.gBankReport != report) {
            memory_.gBankReport = report;
            dirty_ = true;
            (void)SaveLocked();  // the outcome stays readable through LastSaveStatus
        }
        written = static_cast<std::uint32_t>(data.size());
    }
    HidNotification outcome{.kind = NotificationKind::kDataArrived,
                            .tag = tag,
                            .count = written,
                            .data = std::vector<std::uint8_t>(data.begin(), data.end()),
                            .consumerCode = 0};
    // Run takes entries strictly in queue order, so this one waits behind any reply still held
    // back by latency.
    queue_.push_back(Pending{Clock::now(), unitId, std::move(outcome)});
    queued_.store(queue_.size(), std::memory_order_release);
    wake_.notify_all();
}

void SimulatedKeyboard::DeleteRequestFromUnitId(std::uint32_t unitId) {
    // Unit id 0 stands for no registration.
    if (unitId == 0) {
        return;
    }
    // From a callback, Deliver already holds deliverMutex_, so only the map lock is taken.
    if (OnServiceThread()) {
        std::lock_guard lock(mutex_);
        registrations_.erase(unitId);
        return;
    }
    // Off the service thread, deliverMutex_ is taken before mutex_, as Deliver does. The call
    // waits out a callback in progress, and no callback for this id starts after it returns.
    std::lock_guard deliver(deliverMutex_);
    std::lock_guard lock(mutex_);
    registrations_.erase(unitId);
}

void SimulatedKeyboard::QueueData(const DeviceFilter& collection, std::vector<std::uint8_t> data,
                                  Clock::time_point due, std::uint16_t consumerCode) {
    // Called with mutex_ held. Each matching lasting registration gets its own copy of the data,
    // all with the same due time; one-shot registrations never receive data here.
    for (const auto& [unitId, registration] : registrations_) {
        if (!registration.lasting || registration.filter != collection) {
            continue;
        }
        HidNotification notification{.kind = NotificationKind::kDataArrived,
                                     .tag = registration.tag,
                                     .count = static_cast<std::uint32_t>(data.size()),
                                     .data = data,
                                     .consumerCode = consumerCode};
        queue_.push_back(Pending{due, unitId, std::move(notification)});
    }
    queued_.store(queue_.size(), std::memory_order_release);
    wake_.notify_all();
}

void SimulatedKeyboard::QueueDeviceSetChanged() {
    // Called with mutex_ held, after plugged_ has changed, so the count carries the new presence,
    // 1 or 0.
    const auto now = Clock::now();
    for (const auto& [unitId, registration] : registrations_) {
        if (!registration.lasting || !IsKeyboard(registration.filter)) {
            continue;
        }
        HidNotification notification{.kind = NotificationKind::kDeviceSetChanged,
                                     .tag = registration.tag,
                                     .count = plugged_ ? 1u : 0u,
                                     .data = {},
                                     .consumerCode = 0};
        queue_.push_back(Pending{now, unitId, std::move(notification)});
    }
    queued_.store(queue_.size(), std::memory_order_release);
    wake_.notify_all();
}

void SimulatedKeyboard::SetPluggedLocked(bool plugged) {
    // A plug while plugged, or an unplug while unplugged, is ignored, so listeners hear only real
    // changes.
    if (plugged_ == plugged) {
        return;
    }
    plugged_ = plugged;
    QueueDeviceSetChanged();
}

void SimulatedKeyboard::Plug() {
    std::lock_guard lock(mutex_);
    SetPluggedLocked(true);
}

void SimulatedKeyboard::Unplug() {
    std::lock_guard lock(mutex_);
    SetPluggedLocked(false);
}

bool SimulatedKeyboard::IsPlugged() const {
    std::lock_guard lock(mutex_);
    return plugged_;
}

void SimulatedKeyboard::UnplugAfter(int requests) {
    std::lock_guard lock(mutex_);
    // A count of 0 or less unplugs at once; a positive count replaces any countdown already
    // running.
    if (requests <= 0) {
        SetPluggedLocked(false);
    } else {
        unplugAfter_ = requests;
    }
}

void SimulatedKeyboard::SendConsumerCode(std::uint16_t code) {
    std::lock_guard lock(mutex_);
    // Nothing happens while unplugged. The code is written into a two-byte report with WriteU16
    // and is also passed as consumerCode.
    if (!plugged_) {
        return;
    }
    std::vector<std::uint8_t> report(2);
    WriteU16(report, 0, code);
    QueueData(kConsumerCollection, std::move(report), Clock::now(), code);
}

void SimulatedKeyboard::InjectVendorReport(std::span<const std::uint8_t> data) {
    std::lock_guard lock(mutex_);
    // Queued even while unplugged, and not counted as a request.
    QueueData(kVendorCollection, std::vector<std::uint8_t>(data.begin(), data.end()), Clock::now());
}

void SimulatedKeyboard::DropReplies(int count) {
    std::lock_guard lock(mutex_);
    // Each call replaces the remaining count; a negative count clears it.
    dropReplies_ = std::max(count, 0);
}

void SimulatedKeyboard::AnswerWrongCommand(int count) {
    std::lock_guard lock(mutex_);
    wrongCommandReplies_ = std::max(count, 0);
}

void SimulatedKeyboard::AnswerStatus(std::uint8_t status, int count) {
    std::lock_guard lock(mutex_);
    faultStatus_ = status;
    statusReplies_ = std::max(count, 0);
}

void SimulatedKeyboard::SetReplySize(std::size_t bytes, int count) {
    std::lock_guard lock(mutex_);
    replySize_ = bytes;
    resizedReplies_ = std::max(count, 0);
}

void SimulatedKeyboard::SetLatency(std::chrono::microseconds latency) {
    std::lock_guard lock(mutex_);
    // A negative latency counts as none.
    latency_ = std::max(latency, std::chrono::microseconds{0});
}

KeyboardMemory SimulatedKeyboard::Memory() const {
    std::lock_guard lock(mutex_);
    return memory_;
}

void SimulatedKeyboard::ModifyMemory(const std::function<void(KeyboardMemory&)>& change) {
    std::lock_guard lock(mutex_);
    // Marks the memory dirty without saving; the change is written at the next save point.
    change(memory_);
    dirty_ = true;
}

std::size_t SimulatedKeyboard::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requestCount_;
}

Status SimulatedKeyboard::Save() {
    std::lock_guard lock(mutex_);
    return SaveLocked();
}

std::optional<std::filesystem::path> SimulatedKeyboard::StateFile() const {
    std::lock_guard lock(mutex_);
    return stateFile_;
}

Status SimulatedKeyboard::LastSaveStatus() const {
    std::lock_guard lock(mutex_);
    return lastSave_;
}

Status SimulatedKeyboard::SaveLocked() {
    // Called with mutex_ held. Without a state file nothing is written and lastSave_ keeps its
    // value.
    if (!stateFile_) {
        return Status::Ok();
    }
    lastSave_ = SaveStateFile(*stateFile_, memory_);
    if (lastSave_.ok()) {
        dirty_ = false;
    }
    return lastSave_;
}

void SimulatedKeyboard::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (queue_.empty()) {
            if (latency_.count() != 0) {
                // The next reply is due a whole latency away: nothing to gain by spinning.
                wake_.wait(lock);
                continue;
            }
            // Without latency, a short spin watches queued_ without holding the lock. After
            // relocking, queue_ is checked again, so an entry pushed after the spin gave up is not
            // slept through.
            lock.unlock();
            const auto until = Clock::now() + kIdleSpin;
            while (queued_.load(std::memory_order_acquire) == 0 && Clock::now() < until) {
                std::this_thread::yield();
            }
            lock.lock();
            if (queue_.empty() && !stopping_) {
                wake_.wait(lock);
            }
            continue;
        }
        // Only the front's due time counts; entries behind it wait even if they are due earlier.
        const Clock::time_point due = queue_.front().due;
        const Clock::time_point now = Clock::now();
        if (now < due) {
            // A due time far off is slept toward until 300 µs before it, then spun; e.g. one 1 ms
            // away sleeps about 700 µs first, one 200 µs away is spun for.
            if (due - now > kSpinWindow) {
                wake_.wait_until(lock, due - kSpinWindow);
            } else {
                lock.unlock();
                while (Clock::now() < due) {
                    std::this_thread::yield();
                }
                lock.lock();
            }
            continue;
        }
        // The entry is popped before the lock is released, so the callback runs without mutex_ and
        // may call back into the service.
        Pending pending = std::move(queue_.front());
        queue_.pop_front();
        queued_.store(queue_.size(), std::memory_order_release);
        lock.unlock();
        Deliver(pending);
        lock.lock();
    }
}

void SimulatedKeyboard::Deliver(const Pending& pending) {
    // deliverMutex_ is taken before the lookup, so a deletion that has returned is never followed
    // by this callback. A one-shot registration is erased before its callback runs, so it fires
    // once.
    std::lock_guard deliver(deliverMutex_);
    NotificationCallback callback;
    {
        std::lock_guard lock(mutex_);
        auto it = registrations_.find(pending.unitId);
        if (it == registrations_.end()) {
            return;
        }
        callback = it->second.callback;
        if (!it->second.lasting) {
            registrations_.erase(it);
        }
    }
    // The callback was copied out and runs without mutex_.
    if (callback) {
        callback(pending.notification);
    }
}

}  // namespace q804::device::sim
