// The user's profile switch, planned and then committed: the questions it asks in between
// are the window's.

#include <ctime>
#include <string>

#include "session/keyboard_session.h"

namespace q804::session {

namespace {

// A new file in the per-user folder for a setup that belongs to no listed file, named after
// the moment it was kept ("Setup 2026-12-14 09.30.05.fwc", a number added if that is taken).
std::filesystem::path KeptSetupFile(const PerUserPaths& paths) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M.%S", &local);
    std::filesystem::path file = paths.folder / ("Setup " + std::string(stamp) + ".fwc");
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(file, ec); ++n) {
        file = paths.folder / ("Setup " + std::string(stamp) + " (" + std::to_string(n) + ").fwc");
    }
    return file;
}

Error KeepFailed(const std::filesystem::path& file, const Error& why) {
    return Error{"the current setup could not be kept in '" + file.string() + "': " + why.message,
                 ErrorCode::kFile, "PROFILE_KEEP_FAILED", file.string()};
}

}  // namespace

Result<ProfileSwitchPlan> KeyboardSession::PlanProfileSwitch(int profile) const {
    ProfileSwitchPlan plan{.profile = profile >= kProfileCount ? 0 : profile, .setup = {}};
    if (plan.profile >= 0 && options_.settings != nullptr) {
        plan.setup =
            model::SetupChangeFor(model::ReadProfileListing(*options_.settings, options_.perUser),
                                  WorkingFile(), plan.profile);
    }
    if (plan.setup) {
        if (Status usable = model::UsableProfileFile(plan.setup->file); !usable) {
            return usable.error();
        }
    }
    return plan;
}

std::optional<ProfileSwitchOutcome> KeyboardSession::LoadSetup(const model::SetupChange& setup) {
    ProfileSwitchOutcome failed;
    // The keyboard's setup, with what was applied since it was loaded, goes back into its
    // file first. A file that went away or no longer holds a profile is not written: it may
    // be something else by now.
    if (!setup.keep) {
        // It came from no listed file: it is kept in a file of its own, and the user is told
        // where, rather than being lost to the file's setup.
        const std::filesystem::path kept = KeptSetupFile(options_.perUser);
        if (Status saved = Backup(kept); !saved) {
            failed.tell = KeepFailed(kept, saved.error());
            return failed;
        }
        Notice("PROFILE_SETUP_KEPT", kept.string());
    } else if (model::CheckProfileFile(*setup.keep) == model::ProfileFileState::kUsable) {
        if (Status kept = Backup(*setup.keep); !kept) {
            failed.tell = KeepFailed(*setup.keep, kept.error());
            return failed;
        }
    }
    const Status restored = ReplaceSetup(setup.file, setup.file);
    if (restored) {
        return std::nullopt;
    }
    // A refused file changed nothing; any other failure left the store holding the file's
    // setup without the keyboard having all of it.
    failed.setupLoaded = restored.error().code != ErrorCode::kRefused;
    failed.uploaded = restored;
    failed.tell = restored.error();
    return failed;
}

ProfileSwitchOutcome KeyboardSession::CommitProfileSwitch(const ProfileSwitchPlan& plan) {
    auto group = AccessGroup();
    ProfileSwitchOutcome outcome;
    if (plan.profile < 0) {
        outcome.selected = true;
        return outcome;
    }
    if (plan.setup) {
        // The file may have changed while the window asked its question.
        if (Status usable = model::UsableProfileFile(plan.setup->file); !usable) {
            outcome.tell = usable.error();
            return outcome;
        }
        if (plan.setup->load) {
            if (std::optional<ProfileSwitchOutcome> failed = LoadSetup(*plan.setup)) {
                return *failed;
            }
            outcome.setupLoaded = true;
        }
    }
    const Status switched = SetCurrentProfile(plan.profile);
    outcome.selected = switched.ok();
    // A failed write leaves the profile to be asked again; one the keyboard could not keep
    // is said.
    if (!switched && !switched.error().languageKey.empty()) {
        outcome.tell = switched.error();
    }
    return outcome;
}

}  // namespace q804::session
