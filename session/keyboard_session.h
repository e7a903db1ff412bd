#pragma once

// The keyboard session: one object per open keyboard, and the one door to it for both front
// ends. It owns the connection (service, transfer engine, notification link), the
// assignment store, what is known of the keyboard and the profile working file, and offers
// every flow the front ends run: apply, restore, backup, reload on arrival, profile switch,
// the keyboard's facts, report rate.
//
// Each operation that talks to the keyboard holds the session's access group for its whole
// length, so a begin ... end group (an upload, a restore, a lighting change) is never
// interleaved with another thread's reads or writes: a reload on the arrival thread sees
// the keyboard before or after an Apply, never half way. Lock order: access group, then the
// working store, then the upload snapshot. No operation is called with a store lock held.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/profiles.h"
#include "common/result.h"
#include "device/device_link.h"
#include "device/hid_service.h"
#include "device/transfer_engine.h"
#include "foundation/paths.h"
#include "foundation/per_user.h"
#include "foundation/settings.h"
#include "lang/language.h"
#include "model/assignment_store.h"
#include "model/device_state.h"
#include "model/editor/composite_editor.h"
#include "model/editor/macro_list.h"
#include "model/profile_list.h"
#include "session/deferred_service.h"
#include "session/keyboard_owner.h"
#include "session/lighting_control.h"
#include "session/working_file.h"

namespace q804::device::sim {
class SimulatedKeyboard;
}

namespace q804::session {

using GBank = device::GBank;

struct SessionOptions {
    ProgramPaths paths;
    PerUserPaths perUser;
    // Texts for messages and the names of macros read without one.
    LanguageTables* language = nullptr;
    // The simulated keyboard on a state file (the default one in the per-user folder when
    // none is named) instead of real keyboards.
    bool simulate = false;
    std::optional<std::filesystem::path> stateFile;
    // A service to serve the keyboard instead of opening one (tests); started on open. A
    // simulated keyboard given here is what the simulation controls drive.
    std::unique_ptr<device::HidService> service;
    device::sim::SimulatedKeyboard* simulator = nullptr;
    device::EngineTiming timing{};
    // Observes every report (the wire trace); none by default.
    device::TransferEngine::TraceObserver trace;
    // Who holds the keyboard, for the messages of others that find it taken; and how long
    // to wait for a program that holds it now. An empty program name takes no lock (tests
    // with an injected service).
    std::string ownerName;
    std::chrono::milliseconds ownerWait{0};
    // Still held after ownerWait: open without the keyboard (no keyboard is present, nothing
    // is sent, a simulated keyboard's state file is not read) and take it as soon as the other
    // program lets it go, trying every ownerPoll; KeyboardBusy says why meanwhile. Otherwise
    // the open fails (kInUse).
    bool waitForOwner = false;
    std::chrono::milliseconds ownerPoll{200};
    // $XDG_RUNTIME_DIR, where the owner lock lives when it is the user's private folder; the
    // folder "run" in the per-user folder otherwise (PrivateRuntimeFolder).
    std::optional<std::string> runtimeDir;
    // The application profile, where the session notes which listed file's setup the
    // keyboard holds ("LoadedFile"); nothing is noted without one (tests).
    AppProfile* settings = nullptr;
};

// What the keyboard's settings block says.
struct KeyboardFacts {
    int keyboards = 0;
    std::uint16_t firmwareVersion = 0;
    int currentProfile = -1;  // 0..2, or -1 when the keyboard names none of them
    unsigned macroCapacity = 0;
    std::vector<int> effects;  // lighting effect codes the keyboard supports
};

// What happens at the simulated keyboard from the developer's menu.
enum class SimulatorAction {
    kPlug,
    kUnplug,
    kSwitchGBank,
    kLightingChanged,
    kIndicatorOn,
    kIndicatorOff,
};

// The notifications of the keyboard, on the service's thread; none may wait for a reply.
struct SessionEvents {
    // Codes of the consumer collection other than the G-bank switch.
    std::function<void(std::uint16_t code)> consumerCode;
    // The number of keyboards changed.
    std::function<void(int count)> keyboardsChanged;
    // The keyboard switched its G bank.
    std::function<void(GBank bank)> gBankChanged;
    // A session that waited for another program now holds the keyboard; its arrival follows.
    // On the thread that took it.
    std::function<void()> keyboardTaken;
};

// A profile switch worked out before anything changes: the window asks its questions (an
// editor open, unapplied edits) between planning it and committing it.
struct ProfileSwitchPlan {
    int profile = -1;  // 0..2; -1 selects nothing (the view is only refreshed)
    // The setup the profile's file brings, when it is a file of its own.
    std::optional<model::SetupChange> setup;
    // Whether committing takes a while (a whole setup goes to the keyboard), so that the
    // window runs it off its thread.
    bool Long() const { return setup && setup->load; }
};

// What a committed switch did.
struct ProfileSwitchOutcome {
    bool selected = false;  // the profile is the keyboard's now (or none was asked for)
    // The store holds the file's setup now; `uploaded` says whether the keyboard took it too.
    bool setupLoaded = false;
    Status uploaded = Status::Ok();
    // What the user is to be told: a file that cannot be used, a setup that could not be
    // kept or sent, a switch the keyboard did not keep.
    std::optional<Error> tell;
};

class KeyboardSession {
  public:
    // Opens the keyboard's service and takes the keyboard for this program. Fails when the
    // service cannot start, a simulated keyboard's state file is damaged, or another program
    // holds the keyboard (kInUse) and the options do not say to wait for it.
    static Result<std::unique_ptr<KeyboardSession>> Open(SessionOptions options);
    ~KeyboardSession();
    KeyboardSession(const KeyboardSession&) = delete;
    KeyboardSession& operator=(const KeyboardSession&) = delete;

    // --- Notifications
    // Sets the handlers and starts the keyboard's lasting reads.
    void StartEvents(SessionEvents events);
    // Stops the service's thread: no notification arrives after it returns.
    void Close();

    // --- The model the views draw from, to read under the working store's lock. Nothing
    // outside the session writes it: the edits below are the only ways in.
    const model::AssignmentStore& store() const { return store_; }
    const model::DeviceState& deviceState() const { return state_; }
    // Where notices go that do not end an operation ("EXTRA_PROFILE_SPACE_TIGHT",
    // "PROFILE_FORMAT_ERROR"); nowhere by default. Called on the thread of the operation.
    void SetNotice(model::ShowMessage notice);

    // Frees the store's texts, macros and images at quit, each store under its own lock in
    // turn, never nested.
    void ReleaseStore();

    // --- The keyboard
    // Why this program has not got the keyboard yet (another program holds it, naming it;
    // or, once let go, why it could not be opened); empty when it has it.
    std::string KeyboardBusy() const;
    int KeyboardCount();
    GBank ActiveGBank() const;
    // The cached current profile when there is one, else the keyboard's (cached); -1 when
    // it cannot be read.
    int CurrentProfile();
    // The cached profile only, without asking the keyboard (-1 when none is cached).
    int CachedProfile() const { return state_.currentProfile.load(); }
    // Forgets the cached profile (the keyboard went away).
    void ForgetProfile() { state_.currentProfile.store(-1); }
    Status SetCurrentProfile(int profile);
    Result<KeyboardFacts> ReadFacts();
    // What every arrival reads first: the factory key table (a failed read keeps the last one
    // and is an error with "MAIN_DEFAULT_MATRIX_PROMPT") and the macro capacity (a failed
    // read is tried again at the next Apply).
    Status ReadKeyboardBasics();
    // Writes the report rate (0..3) into the lighting record of a profile.
    Status WriteReportRate(int profile, int rateIndex);
    // The keyboard's lighting and the user lighting modes.
    LightingControl& lighting() { return *lighting_; }

    // --- Profiles and files
    std::filesystem::path WorkingFile() const;
    // The working store brought in line with the keyboard, as every arrival and every
    // command-line run does first: when an upload of the working file did not finish (the
    // program was killed, the keyboard unplugged), the working file is sent again; otherwise
    // the store is read from the keyboard, keeping the working file's host-only data.
    ReloadOutcome ReloadFromKeyboard();
    // ReloadFromKeyboard as a status: an error when the keyboard could not be read or the working
    // file's unfinished upload still failed (the store then holds the working file).
    Status LoadWorkingFile();
    // Whether the working file holds settings whose upload was cut short and not yet finished.
    bool WorkingFileNotOnKeyboard() const { return UploadPending(options_.perUser); }
    // Saves the working file and uploads the macros with the current profile's key table, or
    // every profile's when asked or when macros moved in the keyboard's macro area (keys point
    // at macros by their place there). Macros that cannot fit are refused before anything
    // changes. A macro capacity still unknown (its read failed on arrival) is read again
    // first. Until the keyboard took it all, the working file is marked as not on it yet.
    Status Apply(bool allProfiles);
    // The profiles (0-2) whose key tables the last upload that succeeded sent, for telling
    // the user what was written; empty before one.
    const std::vector<int>& LastUploadedProfiles() const { return lastUploadedProfiles_; }
    // Replaces the whole setup, keyboard and working file, with a profile file's. A file that
    // is refused (not a profile file, damaged, macros too large) changes nothing anywhere
    // (kRefused); so does a working file that cannot be saved (kFile). The program no longer
    // takes the setup for one of the listed files' ("LoadedFile" is forgotten).
    Status Restore(const std::filesystem::path& file);
    // The working store as a profile file, texts of program and text entries included.
    Status Backup(const std::filesystem::path& file);
    // What the keyboard holds, as it holds it.
    Status BackupFromKeyboard(const std::filesystem::path& file);
    // The working file back into the store, discarding unsaved edits.
    Status DiscardEdits();
    // Gives a key of a profile a new meaning in the working store (program and text
    // entries with their text). A macro target must name a macro of the store, and its loop
    // count (1-255) becomes the macro's own, which the keyboard plays for every key that
    // plays the macro; those keys' copies of the count follow it.
    Status SetEntry(int profile, int slot, model::AssignmentEntry entry,
                    std::u16string_view text = {});

    // The user's profile switch (profile buttons, profile menu), in two steps. The plan: a
    // profile of 3 or more becomes 0, and the setup the profile's row in the profile list
    // brings; a file that went away or was damaged since it was listed is refused before
    // anything is asked or changed ("PROFILE_FILE_MISSING", ...).
    Result<ProfileSwitchPlan> PlanProfileSwitch(int profile) const;
    // The commit: a setup the plan brings replaces the keyboard's first, the keyboard's own
    // going back into the file it came from (or, from no listed file, into a dated file in
    // the per-user folder, which a notice names); then the profile is selected.
    ProfileSwitchOutcome CommitProfileSwitch(const ProfileSwitchPlan& plan);

    // --- Edits of the working store, which the window's Apply sends later. Each takes the
    // store's lock itself.
    // The assignment editor's OK: its macro page and its key (see CompositeEditor::Apply).
    bool ApplyEditor(model::editor::CompositeEditor& editor);
    // Every key of a profile's G bank back to its factory function.
    void ResetProfileKeys(int profile, int bank);
    // Flips a key's colour-select flag; its new state, or nothing when the key has none.
    std::optional<bool> ToggleColourSelection(int profile, model::KeyButtonId button, int bank);
    // A whole macro change sent at once (q804ctl's import, replace and delete): the edited
    // macros replace the store's, keys of deleted macros having gone back to their factory
    // function, and the working file and the keyboard take it all. Macros that cannot fit are
    // refused before anything changes (kRefused, "EXTRA_MACRO_TOO_LONG"); a list that cannot
    // be made changes nothing (kOutOfMemory). Every profile's table goes when keys outside the
    // current profile changed or macros moved.
    Status SendMacros(model::editor::MacroList& macros);

    // --- The simulated keyboard, when the session runs on one
    bool Simulating() const { return simulator_.load() != nullptr; }
    void Simulate(SimulatorAction action);

    // Observes every report exchanged from now on (nullptr: none).
    void SetTrace(device::TransferEngine::TraceObserver trace) {
        engine_->SetTraceObserver(std::move(trace));
    }

    // For the keyboard's own reports (tests, the trace of q804ctl): the hardware problem
    // that keeps a real keyboard out of reach, or an empty text.
    std::string KeyboardProblem();

  private:
    // Tests arrange the working store directly (tests/support/arranged_store.h).
    friend struct StoreArrangement;

    KeyboardSession() = default;
    std::unique_lock<std::recursive_mutex> AccessGroup() const { return std::unique_lock(access_); }
    std::u16string UnnamedMacroPrefix() const;
    // Keeps the keyboard's setup and loads the plan's; the outcome of a failure.
    std::optional<ProfileSwitchOutcome> LoadSetup(const model::SetupChange& setup);
    // Restore, noting `source` as the listed file the setup came from (nothing: none).
    Status ReplaceSetup(const std::filesystem::path& file,
                        const std::optional<std::filesystem::path>& source);
    // The macro capacity, read again when the arrival's read failed; an error when it cannot be.
    Result<unsigned> MacroCapacity();
    // Saves the working store into the marked working file and uploads it.
    Status SaveAndUpload(bool allProfiles);
    // Snapshots the working store and uploads it; on success the mark is cleared.
    Status Upload(bool allProfiles);
    // Sends the working file whose upload did not finish.
    ReloadOutcome FinishPendingUpload();
    // A write the keyboard took is done only once the keyboard has kept it: a simulated
    // keyboard whose state file cannot be written fails the operation.
    Status Kept(Status written) const;
    void Notice(std::string_view key, std::string_view argument = {}) const;
    // The simulated keyboard or the hardware service, started.
    Result<std::unique_ptr<device::HidService>> StartService();
    // Tries the owner lock every ownerPoll until it is taken or the session closes; then
    // starts the service behind deferred_.
    void WaitForOwner();

    SessionOptions options_;
    std::filesystem::path lockFile_;
    KeyboardOwner owner_;
    std::unique_ptr<device::HidService> service_;
    std::unique_ptr<device::TransferEngine> engine_;
    std::unique_ptr<device::DeviceLink> link_;
    // Set later, on the owner poll's thread, when the session waited for the keyboard.
    std::atomic<device::sim::SimulatedKeyboard*> simulator_{nullptr};
    std::atomic<const device::HidService*> hardware_{nullptr};
    bool stopped_ = false;
    // While another program holds the keyboard: service_ is this, until the poll attaches
    // the real service to it.
    DeferredService* deferred_ = nullptr;
    mutable std::mutex busyMutex_;
    std::string busy_;
    std::thread ownerPoll_;
    std::mutex pollMutex_;
    std::condition_variable pollChanged_;
    bool pollStop_ = false;

    mutable std::recursive_mutex access_;
    model::AssignmentStore store_;
    model::DeviceState state_;
    std::unique_ptr<ProfileContext> profiles_;
    // The macro ids in the order the keyboard's macro area holds them, once known (after a
    // reload or an upload): a key table points at its macros by their place in that order.
    std::optional<std::vector<std::uint16_t>> keyboardMacroIds_;
    std::vector<int> lastUploadedProfiles_;
    std::unique_ptr<LightingControl> lighting_;
    mutable std::mutex noticeMutex_;
    model::ShowMessage notice_;
    std::function<void()> keyboardTaken_;
};

}  // namespace q804::session
