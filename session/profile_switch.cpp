// The user's profile switch: the questions it asks stay with the window, behind the hooks.

#include "session/keyboard_session.h"

namespace q804::session {

namespace {

// A failed write leaves the profile to be asked again; one the keyboard could not keep is
// said.
bool SwitchOutcome(const Status& switched, const ProfileSwitchHooks& hooks) {
    if (!switched && !switched.error().languageKey.empty() && hooks.showError) {
        hooks.showError(switched.error());
    }
    return switched.ok();
}

}  // namespace

bool KeyboardSession::Switch(int profile, const ProfileSwitchHooks& hooks) {
    return SwitchOutcome(SetCurrentProfile(profile), hooks);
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
    if (hooks.changesPending && hooks.changesPending()) {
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
        if (profile >= 0) {
            Switch(profile, hooks);
        }
    } else {
        if (profile >= 0 && Switch(profile, hooks) && hooks.profileSelected) {
            hooks.profileSelected(profile);
        }
    }
    if (hooks.refreshView) {
        hooks.refreshView();
    }
    return true;
}

}  // namespace q804::session
