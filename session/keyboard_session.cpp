/*
 * Ties one keyboard to one program run. Open takes the per-user keyboard lock, opens the simulated
 * or hardware service, or a placeholder when another program holds the lock and waiting is
 * allowed. It then builds the transfer engine, device link, profile context and lighting control
 * on that service. Operations that talk to the keyboard take the access group and work through the
 * engine, and writes pass through Kept, so a simulated keyboard's failed save counts as failure.
 * Upload remembers the order of the macro ids on the keyboard, so a later upload can send only the
 * current profile's table when no macro moved. Close stops the waiting thread before ending the
 * service.
 */
#include "session/keyboard_session.h"

#include <unistd.h>

#include <algorithm>
#include <array>

#include "common/byte_io.h"
#include "common/utf.h"
#include "device/backend.h"
#include "device/lighting_record.h"
#include "device/sim/simulated_keyboard.h"
#include "model/profile_file.h"
#include "model/profiles.h"
#include "session/deferred_service.h"
#include "session/keyboard_io.h"
#include "session/state_file.h"

namespace q804::session {

Result<std::unique_ptr<KeyboardSession>> KeyboardSession::Open(SessionOptions options) {
    std::unique_ptr<KeyboardSession> session(new KeyboardSession());
    KeyboardSession& s = *session;
    s.options_ = std::move(options);
    SessionOptions& o = s.options_;

    std::unique_ptr<device::HidService> service = std::move(o.service);
    // An injected simulated keyboard is one too: its controls and its state file count.
    s.simulator_ = o.simulator != nullptr
                       ? o.simulator
                       : dynamic_cast<device::sim::SimulatedKeyboard*>(service.get());
    if (!o.ownerName.empty()) {
        // An empty owner name skips locking altogether. Inside, the lock is named after the state
        // file only when simulating, so each state file has its own lock and the real keyboard has
        // one per user.
        const std::filesystem::path stateFile =
            o.simulate ? o.stateFile.value_or(DefaultStateFile(o.perUser))
                       : std::filesystem::path();
        auto folder =
            PrivateRuntimeFolder(o.runtimeDir ? o.runtimeDir->c_str() : nullptr, o.perUser);
        if (!folder) {
            return folder.error();
        }
        s.lockFile_ = KeyboardLockFile(static_cast<unsigned>(::geteuid()), folder.value(),
                                       o.simulate ? &stateFile : nullptr);
        auto owner = KeyboardOwner::Acquire(s.lockFile_, o.ownerName, o.ownerWait);
        if (owner) {
            s.owner_ = std::move(owner).value();
        } else if (owner.error().code == ErrorCode::kInUse && o.waitForOwner && !service) {
            s.busy_ = owner.error().message;
        } else {
            return owner.error();
        }
    }

    bool started = false;
    if (!s.busy_.empty()) {
        // Nothing is opened, not even the state file, until the other program is done.
        auto deferred = std::make_unique<DeferredService>();
        // deferred_ is only a pointer into the placeholder that service_ comes to own, kept so
        // that WaitForOwner can attach the real service later.
        s.deferred_ = deferred.get();
        service = std::move(deferred);
    } else if (!service) {
        auto made = s.StartService();
        if (!made) {
            return made.error();
        }
        service = std::move(made).value();
        started = true;
    }
    // A service made by StartService is already initialised; an injected one or the placeholder is
    // started here.
    if (!started && service->Init() <= 0) {
        return Error{"the keyboard service could not start", ErrorCode::kNoKeyboard};
    }
    s.service_ = std::move(service);
    s.engine_ = std::make_unique<device::TransferEngine>(*s.service_, o.timing);
    s.link_ = std::make_unique<device::DeviceLink>(*s.service_, *s.engine_);
    if (o.trace) {
        s.engine_->SetTraceObserver(o.trace);
    }
    s.store_.InstallNewDefaultStore();
    // The lambdas capture the session by reference; the session owns the profile context and
    // lighting control, so it outlives every call they make.
    s.profiles_ = std::make_unique<ProfileContext>(ProfileContext{
        s.store_, *s.engine_, s.state_, o.perUser, o.paths.userModeTemplate,
        [&s] { return s.UnnamedMacroPrefix(); },
        [&s](std::string_view key, std::string_view argument) { s.Notice(key, argument); }});
    s.lighting_ = std::make_unique<LightingControl>(
        KeyboardAccess(s.access_, *s.engine_,
                       [&s](Status written) { return s.Kept(std::move(written)); }),
        o.perUser, o.paths.userModeTemplate);
    if (s.deferred_ != nullptr) {
        // The poll thread starts last, once the engine and link exist; Close joins it before the
        // session's members go.
        s.ownerPoll_ = std::thread([&s] { s.WaitForOwner(); });
    }
    return session;
}

Result<std::unique_ptr<device::HidService>> KeyboardSession::StartService() {
    const SessionOptions& o = options_;
    if (o.simulate) {
        auto keyboard = OpenSimulatedKeyboard(o.stateFile, o.perUser, o.paths.userModeTemplate);
        if (!keyboard) {
            // Say what is wrong with the file: it is the user's to mend.
            return Error{keyboard.error().message, ErrorCode::kFile};
        }
        if (keyboard.value()->Init() <= 0) {
            return Error{"the keyboard service could not start", ErrorCode::kNoKeyboard};
        }
        // Set only once Init has succeeded, so Kept and Simulate never reach a simulated keyboard
        // that failed to start.
        simulator_ = keyboard.value().get();
        return std::unique_ptr<device::HidService>(std::move(keyboard).value());
    }
    auto hardware = device::CreateHardwareService();
    if (!hardware) {
        return Error{hardware.error().message, ErrorCode::kNoKeyboard};
    }
    // Remembered so that KeyboardProblem can ask the hardware service about itself.
    hardware_ = hardware.value().get();
    return std::move(hardware).value();
}

void KeyboardSession::WaitForOwner() {
    std::unique_lock lock(pollMutex_);
    // pollMutex_ guards only pollStop_; it is dropped around Acquire so that Close never waits
    // behind a lock attempt.
    while (!pollStop_) {
        lock.unlock();
        // A zero wait makes this a single try: a held lock comes back at once as an error, and the
        // loop then sleeps for ownerPoll.
        auto owner = KeyboardOwner::Acquire(lockFile_, options_.ownerName, {});
        if (owner) {
            owner_ = std::move(owner).value();
            auto started = StartService();
            {
                std::lock_guard busy(busyMutex_);
                // An empty busy_ tells KeyboardBusy the keyboard is now this program's; a failed
                // start puts the start error there instead.
                busy_ = started ? std::string() : started.error().message;
            }
            if (!started) {
                // A state file damaged meanwhile: said by KeyboardBusy; let go, so that the
                // user can mend it with q804ctl.
                owner_.Release();
                return;
            }
            std::function<void()> taken;
            {
                std::lock_guard events(noticeMutex_);
                // The callback is copied under noticeMutex_ and called outside it, since
                // StartEvents may set it from another thread.
                taken = keyboardTaken_;
            }
            if (taken) {
                taken();
            }
            // Announces the keyboard to the lasting reads: the arrival the window handles.
            deferred_->Attach(std::move(started).value());
            return;
        }
        lock.lock();
        // wait_for returns early once Close sets pollStop_ and notifies, so shutdown does not sit
        // out a whole poll interval.
        pollChanged_.wait_for(lock, options_.ownerPoll, [this] { return pollStop_; });
    }
}

std::string KeyboardSession::KeyboardBusy() const {
    std::lock_guard lock(busyMutex_);
    return busy_;
}

KeyboardSession::~KeyboardSession() {
    Close();
}

void KeyboardSession::Close() {
    // The poll thread is joined before the service ends, so that it cannot attach a freshly
    // started service after End.
    if (ownerPoll_.joinable()) {
        {
            std::lock_guard lock(pollMutex_);
            pollStop_ = true;
        }
        pollChanged_.notify_all();
        ownerPoll_.join();
    }
    // stopped_ lets Close run twice, once explicitly and once from the destructor, while ending
    // the service only once.
    if (!stopped_ && service_) {
        stopped_ = true;
        service_->End();
    }
}

void KeyboardSession::StartEvents(SessionEvents events) {
    // The callbacks are set before RegisterDeviceReads, so the first report the link receives
    // already finds them.
    link_->onConsumerCode = std::move(events.consumerCode);
    link_->onDeviceSetChanged = std::move(events.keyboardsChanged);
    link_->onGBankChanged = std::move(events.gBankChanged);
    {
        std::lock_guard lock(noticeMutex_);
        keyboardTaken_ = std::move(events.keyboardTaken);
    }
    link_->RegisterDeviceReads();
}

void KeyboardSession::SetNotice(model::ShowMessage notice) {
    std::lock_guard lock(noticeMutex_);
    notice_ = std::move(notice);
}

void KeyboardSession::Notice(std::string_view key, std::string_view argument) const {
    // The callback is copied under the lock and called outside it, so a notice that calls
    // SetNotice or Notice again does not deadlock on noticeMutex_.
    model::ShowMessage notice;
    {
        std::lock_guard lock(noticeMutex_);
        notice = notice_;
    }
    if (notice) {
        notice(key, argument);
    }
}

Status KeyboardSession::Kept(Status written) const {
    device::sim::SimulatedKeyboard* simulator = simulator_.load();
    // A failed write, or any keyboard that is not simulated, passes through unchanged; for the
    // simulator a write counts only if its last save of the state file succeeded.
    if (!written || simulator == nullptr) {
        return written;
    }
    if (Status saved = simulator->LastSaveStatus(); !saved) {
        // A simulator without a state file gives an empty name in the message.
        const std::string file = simulator->StateFile().value_or("").string();
        return Error{"the simulated keyboard cannot keep its memory in " + file + ": " +
                         saved.error().message,
                     ErrorCode::kKeyboard, "KEYBOARD_MEMORY_NOT_KEPT", file};
    }
    return written;
}

void KeyboardSession::ReleaseStore() {
    {
        // The working and snapshot parts are released under their own locks one after the other,
        // never with both held at once.
        auto lock = store_.working.Lock();
        store_.working.ReleaseWorkingStrings();
        store_.working.ReleaseWorkingMacros();
        store_.working.ReleaseWorkingImage();
    }
    auto lock = store_.snapshot.Lock();
    store_.snapshot.ReleaseSnapshotMacros();
    store_.snapshot.ReleaseSnapshotImage();
}

std::u16string KeyboardSession::UnnamedMacroPrefix() const {
    if (options_.language == nullptr) {
        return u"Macro ";
    }
    return Utf8ToUtf16(options_.language->LangText("MACRO_NEW_PREFIX"));
}

int KeyboardSession::KeyboardCount() {
    return engine_->GetDeviceCount();
}

GBank KeyboardSession::ActiveGBank() const {
    return link_->ActiveGBank();
}

int KeyboardSession::CurrentProfile() {
    if (const int cached = state_.currentProfile.load(); cached >= 0) {
        return cached;  // no need to wait for another thread's group
    }
    // Only a cache miss takes the group and asks the keyboard, and a successful read fills the
    // cache.
    auto group = AccessGroup();
    return ReadCurrentProfile(*engine_, state_.currentProfile);
}

Status KeyboardSession::SetCurrentProfile(int profile) {
    // Checked before taking the group, so a bad index never waits for another thread.
    if (!IsProfileIndex(profile)) {
        return Error{"there is no profile " + std::to_string(profile + 1), ErrorCode::kRefused};
    }
    auto group = AccessGroup();
    return Kept(device::StatusOfResult(
        "selecting the profile", WriteCurrentProfile(*engine_, state_.currentProfile, profile)));
}

Result<KeyboardFacts> KeyboardSession::ReadFacts() {
    namespace layout = device::settings;
    auto group = AccessGroup();
    KeyboardFacts facts;
    facts.keyboards = engine_->GetDeviceCount();
    std::array<std::uint8_t, device::kSettingsSize> settings{};
    // Facts are read fresh from the keyboard and leave the caches in state_ untouched.
    if (int result = engine_->ReadDeviceSettings(settings); result != device::kResultSuccess) {
        return device::ErrorOfResult("reading the keyboard's settings", result);
    }
    facts.firmwareVersion = ReadU16(settings, layout::kFirmwareVersion);
    const int profile = settings[layout::kCurrentProfile];
    // A profile byte outside the valid indices gives -1 rather than a profile the keyboard does
    // not have.
    facts.currentProfile = IsProfileIndex(profile) ? profile : -1;
    facts.macroCapacity =
        settings[layout::kMacroUnits] * static_cast<unsigned>(layout::kMacroUnitBytes);
    for (std::size_t i = 0; i < layout::kEffectSlots; ++i) {
        // Slots holding 0 are skipped, so the list holds only the effect codes that are set.
        if (const int code = settings[layout::kEffects + i]; code != 0) {
            facts.effects.push_back(code);
        }
    }
    return facts;
}

Status KeyboardSession::ReadKeyboardBasics() {
    auto group = AccessGroup();
    const ArrivalReadResult read = session::ReadKeyboardBasics(*engine_, state_);
    // Only the factory table's failure is reported; a failed settings read leaves the stored
    // capacity as it was, and MacroCapacity tries again when it is 0.
    if (read.defaultMatrix != device::kResultSuccess) {
        Error error =
            device::ErrorOfResult("reading the keyboard's factory key table", read.defaultMatrix);
        error.languageKey = "MAIN_DEFAULT_MATRIX_PROMPT";
        return error;
    }
    return Status::Ok();
}

Status KeyboardSession::WriteReportRate(int profile, int rateIndex) {
    if (!IsProfileIndex(profile)) {
        return Error{"no keyboard profile to write the report rate to", ErrorCode::kFailed};
    }
    // rateIndex must lie in 0..kReportRateCount-1; the write itself goes through the lighting
    // control for that profile.
    if (rateIndex < 0 || rateIndex >= device::lighting::kReportRateCount) {
        return Error{"there is no report rate " + std::to_string(rateIndex), ErrorCode::kRefused};
    }
    return lighting_->Write(profile, lighting::ReportRateChange(rateIndex));
}

std::filesystem::path KeyboardSession::WorkingFile() const {
    // The working configuration lives in profile file 0 of the per-user paths.
    return model::ProfileFilePath(options_.perUser, 0);
}

namespace {

std::vector<std::uint16_t> MacroIds(std::span<const model::MacroRecord> macros) {
    std::vector<std::uint16_t> ids;
    ids.reserve(macros.size());
    for (const model::MacroRecord& macro : macros) {
        ids.push_back(macro.id());
    }
    return ids;
}

// Whether every macro the keyboard holds keeps its place: only then do the key tables not
// sent still point at the macros they played.
bool MacroPlacesKept(const std::vector<std::uint16_t>& onKeyboard,
                     const std::vector<std::uint16_t>& sent) {
    // Example: keyboard {3,5}, sent {3,5,7} keeps every place, so the result is true; sent {5,3}
    // or {3} does not, so every table is sent.
    return onKeyboard.size() <= sent.size() &&
           std::equal(onKeyboard.begin(), onKeyboard.end(), sent.begin());
}

}  // namespace

Result<unsigned> KeyboardSession::MacroCapacity() {
    if (state_.macroCapacity.load() == 0) {
        // The arrival's read of the settings failed: without the capacity every upload
        // would be refused as too long.
        (void)session::ReadKeyboardBasics(*engine_, state_);
    }
    // A capacity still 0 after the second try is unknown, and that is returned as an error, not as
    // a capacity.
    if (const unsigned capacity = state_.macroCapacity.load(); capacity != 0) {
        return capacity;
    }
    return Error{"the keyboard's macro capacity cannot be read", ErrorCode::kKeyboard};
}

ReloadOutcome KeyboardSession::ReloadFromKeyboard() {
    auto group = AccessGroup();
    // A pending upload with a valid working file is sent instead of reading the keyboard, so edits
    // saved ahead of an upload that never finished are not replaced by the keyboard's content.
    if (UploadPending(options_.perUser) &&
        model::ValidateProfileFile(WorkingFile()) == model::kProfileValid) {
        return FinishPendingUpload();
    }
    ReloadOutcome outcome = session::ReloadFromKeyboard(*profiles_);
    // The keyboard's macro order is recorded only when its content was loaded; any other outcome
    // leaves it unknown, and the next upload then sends all three tables.
    if (outcome.kind == ReloadOutcome::Kind::kLoaded) {
        auto lock = store_.working.Lock();
        keyboardMacroIds_ = MacroIds(store_.working.macros());
    } else {
        keyboardMacroIds_.reset();
    }
    return outcome;
}

ReloadOutcome KeyboardSession::FinishPendingUpload() {
    ReloadOutcome outcome;
    // The file is loaded into store_.working, which Upload then snapshots and sends.
    if (Status loaded = model::LoadStoreFile(WorkingFile(), store_.working); !loaded) {
        outcome.kind = ReloadOutcome::Kind::kDefaultStore;
        outcome.problem = Error{loaded.error().message, ErrorCode::kFile};
        return outcome;
    }
    (void)MacroCapacity();  // an unknown capacity fails the upload, which says so
    // All three profiles are sent, since what the keyboard holds beside this file is not known.
    if (Status sent = Upload(true); !sent) {
        outcome.kind = ReloadOutcome::Kind::kNotYetSent;
        outcome.problem =
            Error{"the working configuration is not on the keyboard yet: " + sent.error().message,
                  ErrorCode::kKeyboard, "WORKING_FILE_NOT_SENT"};
        return outcome;
    }
    outcome.kind = ReloadOutcome::Kind::kSentWorkingFile;
    return outcome;
}

Status KeyboardSession::LoadWorkingFile() {
    auto group = AccessGroup();
    if (Status folder = EnsurePerUserFolder(options_.perUser, options_.paths.userModeTemplate);
        !folder) {
        return Error{folder.error().message, ErrorCode::kFile};
    }
    // ReloadFromKeyboard takes the access group again from inside this one.
    const ReloadOutcome outcome = ReloadFromKeyboard();
    // Only these two kinds are failures; every other outcome returns Ok.
    if (outcome.kind == ReloadOutcome::Kind::kDefaultStore ||
        outcome.kind == ReloadOutcome::Kind::kNotYetSent) {
        return *outcome.problem;
    }
    return Status::Ok();
}

Status KeyboardSession::Upload(bool allProfiles) {
    // The working lock comes before the snapshot lock and is dropped as soon as the snapshot is
    // taken.
    auto workingLock = store_.working.Lock();
    auto snapshotLock = store_.snapshot.Lock();
    if (!store_.TakeUploadSnapshot()) {
        return Error{"out of memory for the upload snapshot", ErrorCode::kOutOfMemory};
    }
    workingLock.unlock();  // the snapshot lock alone keeps what is sent stable
    const std::vector<std::uint16_t> ids = MacroIds(store_.snapshot.macros());
    std::vector<int> profiles;
    // All three tables go when asked, when the keyboard's macro order is unknown, or when any
    // macro on it would move; otherwise only the current profile's table is sent.
    if (allProfiles || !keyboardMacroIds_ || !MacroPlacesKept(*keyboardMacroIds_, ids)) {
        profiles = {0, 1, 2};
    } else {
        const int current = ReadCurrentProfile(*engine_, state_.currentProfile);
        if (current < 0) {
            return Error{"the keyboard's current profile cannot be read", ErrorCode::kKeyboard};
        }
        profiles = {current};
    }
    // Kept makes a write the simulator could not save count as a failure, so the ids below are
    // recorded only for content that lasts.
    const Status sent =
        Kept(UploadKeyTables(store_.snapshot, *engine_, state_, profiles, profiles_->notice));
    if (!sent) {
        // What reached the keyboard is unknown now: the next upload sends every table.
        keyboardMacroIds_.reset();
        return sent;
    }
    // On success the sent order becomes the keyboard's known macro order, and the pending-upload
    // mark is cleared.
    keyboardMacroIds_ = ids;
    lastUploadedProfiles_ = std::move(profiles);
    ClearUploadPending(options_.perUser);
    return sent;
}

Status KeyboardSession::SaveAndUpload(bool allProfiles) {
    // The capacity is needed first, so that macros too long for the keyboard are refused before
    // the working file is written.
    const Result<unsigned> capacity = MacroCapacity();
    if (!capacity) {
        return capacity.error();
    }
    {
        auto lock = store_.working.Lock();
        if (Status fits = MacrosFit(store_.working.macros(), capacity.value()); !fits) {
            return fits;
        }
        // The working file is saved ahead of the upload, so an upload that fails leaves it on disk
        // for ReloadFromKeyboard to send next time.
        if (Status saved = SaveWorkingFileAhead(options_.perUser, store_.working); !saved) {
            return saved;
        }
    }
    return Upload(allProfiles);
}

Status KeyboardSession::Apply(bool allProfiles) {
    auto group = AccessGroup();
    return SaveAndUpload(allProfiles);
}

Status KeyboardSession::Restore(const std::filesystem::path& file) {
    return ReplaceSetup(file, std::nullopt);
}

Status KeyboardSession::ReplaceSetup(const std::filesystem::path& file,
                                     const std::optional<std::filesystem::path>& source) {
    auto group = AccessGroup();
    // Each bad file the validator reports becomes a PROFILE_FORMAT_ERROR notice carrying its path.
    const int valid = model::ValidateProfileFile(file, [&](const std::filesystem::path& bad) {
        Notice("PROFILE_FORMAT_ERROR", bad.string());
    });
    if (valid != model::kProfileValid) {
        return Error{"'" + file.string() + "' is not a usable profile file", ErrorCode::kRefused,
                     "MAIN_PROMPT_INPORT"};
    }
    auto read = model::ReadStoreFile(file);
    if (!read) {
        return Error{read.error().message, ErrorCode::kRefused, "MAIN_PROMPT_INPORT"};
    }
    const Result<unsigned> capacity = MacroCapacity();
    if (!capacity) {
        return capacity.error();
    }
    if (Status fits = MacrosFit(read.value().macros, capacity.value()); !fits) {
        return fits;
    }
    // What the program remembers of where the keyboard's setup came from changes with it, or
    // the next profile switch would keep this setup in a file it never came from.
    std::optional<std::filesystem::path> noted;
    // The previous note is read before it is overwritten, so that putNoteBack can restore it if
    // saving the working file fails.
    if (options_.settings != nullptr) {
        noted = model::ReadProfileListing(*options_.settings, options_.perUser).loaded;
        if (Status note = model::WriteLoadedProfileFile(*options_.settings, source); !note) {
            return Error{note.error().message, ErrorCode::kFile};
        }
    }
    const auto putNoteBack = [&] {
        if (options_.settings != nullptr) {
            (void)model::WriteLoadedProfileFile(*options_.settings, noted);  // as it was
        }
    };
    // The file is first installed into a separate store and saved from there, so a failed save
    // leaves store_.working as it was.
    model::WorkingStore incoming;
    model::InstallLoadedStore(incoming, read.value());
    if (Status saved = SaveWorkingFileAhead(options_.perUser, incoming); !saved) {
        putNoteBack();
        return saved;
    }
    // Only after the save does the working store take the file's content; Upload(true) sends every
    // profile, since every table may change.
    model::InstallLoadedStore(store_.working, std::move(read).value());
    return Upload(true);
}

Status KeyboardSession::Backup(const std::filesystem::path& file) {
    // Saves the working store, not what the keyboard holds, and does so without the access group.
    return model::BackupToFile(store_.working, file);
}

Status KeyboardSession::BackupFromKeyboard(const std::filesystem::path& file) {
    auto group = AccessGroup();
    return ExportKeyboardToFile(*engine_, state_, file, UnnamedMacroPrefix());
}

Status KeyboardSession::DiscardEdits() {
    // Edits are dropped by reloading the working file from disk; the keyboard is not read.
    auto file = model::ReadStoreFile(WorkingFile());
    if (!file) {
        return Error{file.error().message, ErrorCode::kFile};
    }
    model::InstallLoadedStore(store_.working, std::move(file).value());
    return Status::Ok();
}

Status KeyboardSession::SetEntry(int profile, int slot, model::AssignmentEntry entry,
                                 std::u16string_view text) {
    if (!IsProfileIndex(profile)) {
        return Error{"there is no profile " + std::to_string(profile + 1), ErrorCode::kRefused};
    }
    // One working lock covers the macro lookup, the loop-count update of every key that plays it
    // and the entry write, so all the copies stay in step.
    auto lock = store_.working.Lock();
    if (entry.kind() == model::AssignmentType::kMacro) {
        auto& macros = store_.working.macros();
        const auto macro =
            std::find_if(macros.begin(), macros.end(),
                         [&](const model::MacroRecord& m) { return m.id() == entry.value; });
        if (macro == macros.end()) {
            return Error{"the working configuration has no macro " + std::to_string(entry.value),
                         ErrorCode::kRefused};
        }
        // The keyboard plays a macro as often as its record says; the key's copy of the count
        // is never sent. The editor sets both from its one field, and so does this, for
        // every key that plays the macro, so that no copy tells of a count nobody plays.
        if (entry.extra >= 1 && entry.extra <= 255) {
            macro->setLoopCount(static_cast<std::uint8_t>(entry.extra));
            for (int e : model::EntriesPlayingMacro(store_.working, macro->id())) {
                model::AssignmentEntry other = store_.working.EntryNumbered(e);
                other.extra = entry.extra;
                store_.working.SetEntryNumbered(e, other);
            }
        } else {
            // A count outside 1..255 leaves the macro alone and copies its count into the key;
            // example: extra 0 on a macro looping 3 times is stored as 3.
            entry.extra = macro->loopCount();
        }
    }
    // The per-key colour selection belongs to the lighting view and stays as it was.
    entry.colourSelected = store_.working.EntryAt(profile, slot).colourSelected;
    store_.working.SetEntry(profile, slot, entry, text);
    return Status::Ok();
}

void KeyboardSession::Simulate(SimulatorAction action) {
    // Nothing happens without a simulated keyboard: on real hardware, or while the placeholder
    // still waits for the lock.
    device::sim::SimulatedKeyboard* simulator = simulator_.load();
    if (simulator == nullptr) {
        return;
    }
    // Each action is one simulator call: plug, unplug, or one consumer code sent of the keyboard's
    // own accord.
    switch (action) {
        case SimulatorAction::kPlug:
            simulator->Plug();
            break;
        case SimulatorAction::kUnplug:
            simulator->Unplug();
            break;
        case SimulatorAction::kSwitchGBank:
            simulator->SendConsumerCode(device::kConsumerGBankSwitched);
            break;
        case SimulatorAction::kLightingChanged:
            simulator->SendConsumerCode(device::kConsumerLightingChanged);
            break;
        case SimulatorAction::kIndicatorOn:
            simulator->SendConsumerCode(device::kConsumerIndicatorOn);
            break;
        case SimulatorAction::kIndicatorOff:
            simulator->SendConsumerCode(device::kConsumerIndicatorOff);
            break;
    }
}

std::string KeyboardSession::KeyboardProblem() {
    // Empty when no hardware service was opened, as under simulation or while still waiting for
    // the lock.
    const device::HidService* hardware = hardware_.load();
    return hardware != nullptr ? device::HardwareServiceProblem(*hardware) : std::string();
}

}  // namespace q804::session
