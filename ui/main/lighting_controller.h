#pragma once

// The lighting panel's behaviour: what the keyboard holds, shown in the panel; every control
// turned into its write through the keyboard session; the lighting view with its per-key
// painting and user modes. Keyboard work runs on a worker thread; its results come back to
// the window's thread, where all of this object's state lives.

#include <QObject>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/serial_worker.h"
#include "lighting/effects.h"
#include "lighting/lighting_state.h"
#include "lighting/user_modes.h"
#include "session/lighting_control.h"
#include "ui/main/lighting_preview.h"

namespace q804 {

class ApplicationContext;
class KeyboardView;
class LightingPanel;

// What the controller asks of the window.
struct LightingHooks {
    std::function<void(const std::string& line)> log;
    // Tooltips and assignment marks of every key, as the function view draws them.
    std::function<void()> restoreKeyLooks;
    // Selects the keyboard's current profile again, settling unsaved assignments first;
    // false when that was refused.
    std::function<bool()> reselectProfile;
};

// What a reload read, on the worker's thread or the presence thread.
struct LightingLoad {
    int profile = -1;
    bool userModes = false;
    // How many record writes had been posted when the read was: a write posted later makes
    // the read stale.
    int writesBefore = 0;
    Result<session::LightingSnapshot> snapshot;
    // With the per-key effect and a user-mode reload: the names and the mode in use.
    std::optional<std::array<std::string, lighting::kUserModeCount>> names;
    std::optional<lighting::UserMode> mode;
};

class LightingController : public QObject {
    Q_OBJECT

  public:
    LightingController(ApplicationContext& context, LightingPanel& panel, KeyboardView& keyboard,
                       LightingHooks hooks);
    ~LightingController() override;

    // Ends the keyboard work: jobs not started are dropped. Before the session goes.
    void Stop();
    // Tests: every posted job has run and its result is shown.
    void WaitIdle();
    // Tests: a job for the keyboard worker, run in turn with the controller's own.
    void PostToWorker(std::function<void()> job) { worker_.Post(std::move(job)); }

    bool ViewOn() const { return viewOn_; }
    int Profile() const { return profile_; }
    const lighting::LightingState& State() const { return state_; }

    // Reads the keyboard here and now (the presence thread's arrival) and shows the result on
    // the window's thread: the records, and with the per-key effect the user modes of the
    // profile, whose colours are uploaded.
    void ReloadHere(int profile);
    // The keyboard's own lighting change (timer 1051): the records again, on the worker.
    void Reload();
    // A profile button: the panel follows the profile, and the lighting view turns off.
    void OnProfileSelected(int profile);
    // Restore defaults with the view on: factory lighting for the profile.
    void ResetLighting();
    // A key click in the lighting view; false when the click is not the lighting's (the view
    // is off, or a G key, which opens the editor as ever).
    bool OnKeyClicked(int buttonId);
    // A report-rate button (0-3): latched, and written into the profile's record.
    void WriteReportRate(int index);
    // The effect names in the language of the moment.
    void Relabel();
    // The window is on screen (neither hidden nor minimised): the preview may animate.
    void SetWindowShown(bool shown) { preview_.SetShown(shown); }
    LightingPreview& Preview() { return preview_; }

  private:
    LightingLoad Load(int profile, bool userModes, int writesBefore);
    // Reads again on the worker.
    void PostLoad(int profile, bool userModes);
    void Show(const LightingLoad& load);
    void Connect();
    // Writes a change of the current profile's record on the worker.
    void Write(lighting::LightingChange change, const std::string& what);
    // Runs work on the worker and its result on the window's thread.
    template <typename Work, typename Then>
    void Run(Work work, Then then);
    void ShowKeyColours();
    // Runs a change the user made in the panel now, or, while the panel still shows the
    // values of another profile (a switch whose read is not back yet), once the new profile's
    // values are shown: made now, it would write the other profile's values into this one.
    void WhenShown(std::function<void()> change);
    // The preview follows the panel's effect, direction and colours.
    void FollowPreview() { preview_.Follow(viewOn_, state_); }
    void SetView(bool on);
    void ChooseEffect(int code);
    void ResetShownProfile();
    void OnSlider(int id, int position);
    void OnColourPicked(int pickerId, std::uint32_t colour);
    void OnColourful(int switchId);
    void ShowUserMode(const lighting::UserMode& mode);
    void Failed(const std::string& what, const Status& status);
    void Log(const std::string& line) const;

    ApplicationContext& context_;
    LightingPanel& panel_;
    KeyboardView& keyboard_;
    LightingHooks hooks_;
    SerialWorker worker_;
    std::atomic<int> writesPosted_{0};
    LightingPreview preview_;

    int profile_ = -1;
    // The profile whose values the panel shows: the record in state_, and with the per-key
    // effect the user modes in the list and mode_.
    int shownProfile_ = -1;
    // Changes waiting for the read of profile_ (WhenShown).
    std::vector<std::function<void()>> waiting_;
    // User-mode choices whose load has not come back yet.
    int modeChoicesPending_ = 0;
    bool viewOn_ = false;
    bool perKey_ = false;
    lighting::EffectIndexTable effects_;
    lighting::LightingState state_;
    lighting::UserMode mode_;
};

}  // namespace q804
