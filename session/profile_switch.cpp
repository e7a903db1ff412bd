// The user's profile switch: the questions it asks stay with the window, behind the hooks.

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

// A failed write leaves the profile to be asked again; one the keyboard could not keep is
// said.
bool SwitchOutcome(const Status& switched, const ProfileSwitchHooks& hooks) {
    if (!switched && !switched.error().languageKey.empty() && hooks.showError) {
        hooks.showError(switched.error());
    }
    return switched.ok();
}

void ShowError(const ProfileSwitchHooks& hooks, const Error& error) {
    if (hooks.showError) {
        hooks.showError(error);
    }
}

void RefreshView(const ProfileSwitchHooks& hooks) {
    if (hooks.refreshView) {
        hooks.refreshView();
    }
}

}  // namespace

bool KeyboardSession::Switch(int profile, const ProfileSwitchHooks& hooks) {
    return SwitchOutcome(SetCurrentProfile(profile), hooks);
}

bool KeyboardSession::LoadSetup(const model::SetupChange& setup, const ProfileSwitchHooks& hooks) {
    // The keyboard's setup, with what was applied since it was loaded, goes back into its
    // file first. A file that went away or no longer holds a profile is not written: it may
    // be something else by now.
    if (!setup.keep) {
        // It came from no listed file: it is kept in a file of its own, and the user is told
        // where, rather than being lost to the file's setup.
        const std::filesystem::path kept = KeptSetupFile(options_.perUser);
        if (Status saved = Backup(kept); !saved) {
            ShowError(hooks, Error{"the current setup could not be kept in '" + kept.string() +
                                       "': " + saved.error().message,
                                   ErrorCode::kFile, "PROFILE_KEEP_FAILED", kept.string()});
            return false;
        }
        Notice("PROFILE_SETUP_KEPT", kept.string());
    } else if (model::CheckProfileFile(*setup.keep) == model::ProfileFileState::kUsable) {
        if (Status kept = Backup(*setup.keep); !kept) {
            const std::string name = setup.keep->string();
            ShowError(hooks, Error{"the current setup could not be kept in '" + name +
                                       "': " + kept.error().message,
                                   ErrorCode::kFile, "PROFILE_KEEP_FAILED", name});
            return false;
        }
    }
    const std::filesystem::path file = setup.file;
    auto work = [this, file] { return ReplaceSetup(file, file); };
    const Status restored = hooks.runLong ? hooks.runLong(work) : work();
    if (!restored && restored.error().code == ErrorCode::kRefused) {
        ShowError(hooks, restored.error());  // nothing was changed
        return false;
    }
    if (hooks.setupLoaded) {
        hooks.setupLoaded(file, restored);
    }
    if (!restored) {
        ShowError(hooks, restored.error());
        return false;
    }
    return true;
}

bool KeyboardSession::SelectProfile(int profile, const ProfileSwitchHooks& hooks) {
    if (profile >= kProfileCount) {
        profile = 0;
    }
    if (hooks.editorOpen && hooks.editorOpen()) {
        if (hooks.showMessage) {
            hooks.showMessage("PROFILE_SEELCT_PROMPT2");
        }
        return false;
    }
    const std::optional<model::SetupChange> setup =
        profile >= 0 && hooks.setupOf ? hooks.setupOf(profile) : std::nullopt;
    // A file that went away or was damaged since it was listed is refused before anything is
    // asked or changed.
    if (setup) {
        if (Status usable = model::UsableProfileFile(setup->file); !usable) {
            ShowError(hooks, usable.error());
            RefreshView(hooks);
            return false;
        }
    }
    // With changes pending the profile manager's row is left as it is: its own changes stay.
    const bool pending = hooks.changesPending && hooks.changesPending();
    if (pending) {
        // A second switch arriving while the question is on screen goes straight through.
        if (!switchQuestionOpen_) {
            switchQuestionOpen_ = true;
            const bool apply = hooks.askYesNo && hooks.askYesNo("PROFILE_SELECT_PROMPT");
            switchQuestionOpen_ = false;
            if (apply) {
                if (hooks.applyNow) {
                    hooks.applyNow();
                }
            } else {
                if (hooks.discardPending) {
                    hooks.discardPending();
                }
                (void)DiscardEdits();  // without a working file there is nothing to go back to
            }
        }
    }
    bool selected = true;
    if (profile >= 0) {
        if (setup && setup->load && !LoadSetup(*setup, hooks)) {
            selected = false;
        } else if (Switch(profile, hooks) && !pending && hooks.profileSelected) {
            hooks.profileSelected(profile);
        }
    }
    RefreshView(hooks);
    return selected;
}

}  // namespace q804::session
