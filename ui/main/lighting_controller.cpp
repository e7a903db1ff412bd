/*
 * Connects the lighting panel and the drawn keyboard to the session's lighting control. Panel
 * signals update state_ (the effect record of profile_) or mode_ (the user mode) and the panel at
 * once. The keyboard work is posted to worker_ through Run, whose second function gets the result
 * back on the controller's thread. Reads run through Load on the worker and end in Show, which
 * refreshes the panel, the key marks and the preview. Show then runs the changes that WhenShown
 * held back while profile_ differed from shownProfile_. writesPosted_ counts posted writes, so a
 * read that a later write overtook is asked for again.
 */
#include "ui/main/lighting_controller.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>
#include <utility>

#include "common/ini_file.h"
#include "model/key_tables.h"
#include "shell/app_context.h"
#include "ui/main/keyboard_view.h"
#include "ui/main/lighting_panel.h"
#include "ui/skin/bitmap_slider.h"

namespace q804 {

namespace {

// Settings entry that records whether the per-key colour view is on: "1" means on, and anything
// else, including a missing entry, means off.
constexpr std::string_view kViewSection = "KEYCOLOR";
constexpr std::string_view kViewKey = "DengCheck";

}  // namespace

LightingController::LightingController(ApplicationContext& context, LightingPanel& panel,
                                       KeyboardView& keyboard, LightingHooks hooks)
    : QObject(&panel),
      context_(context),
      panel_(panel),
      keyboard_(keyboard),
      hooks_(std::move(hooks)),
      preview_(keyboard, this) {
    // preview_ has already been built from the keyboard in the initializer list. Connect only
    // wires the panel's signals.
    Connect();
}

LightingController::~LightingController() {
    // Stopping the worker first means no posted job outlives the controller it captures.
    Stop();
}

void LightingController::Stop() {
    worker_.Stop();
}

void LightingController::WaitIdle() {
    // A result may start more work: wait until neither side has anything left.
    for (int round = 0; round < 4; ++round) {
        worker_.WaitIdle();
        QCoreApplication::processEvents();
    }
}

template <typename Work, typename Then>
void LightingController::Run(Work work, Then then) {
    // work runs on the worker thread. Its result is moved into a queued call, so then runs on the
    // controller's thread in event order.
    worker_.Post([this, work = std::move(work), then = std::move(then)]() mutable {
        auto result = work();
        // The controller outlives its worker's jobs: Stop joins the thread first.
        QMetaObject::invokeMethod(
            this, [then = std::move(then), result = std::move(result)]() mutable { then(result); },
            Qt::QueuedConnection);
    });
}

void LightingController::Connect() {
    // Each click flips the view. SetView may refuse to turn it on.
    connect(&panel_, &LightingPanel::viewSwitchClicked, this, [this] { SetView(!viewOn_); });
    connect(&panel_, &LightingPanel::effectChosen, this, [this](int index) {
        // By its code: the list is filled again when the profile's read comes back.
        if (const int code = effects_.CodeAt(index); code >= 0) {
            WhenShown([this, code] { ChooseEffect(code); });
        }
    });
    connect(&panel_, &LightingPanel::sliderMoved, this, [this](int id, int position) {
        WhenShown([this, id, position] { OnSlider(id, position); });
    });
    connect(&panel_, &LightingPanel::directionClicked, this, [this](bool first) {
        WhenShown([this, first] {
            // The panel changes first, then the write is posted, then the preview follows the new
            // direction.
            state_.direction = first ? lighting::kFirstDirection : lighting::kSecondDirection;
            panel_.ShowDirection(state_.effect, state_.direction);
            Write(lighting::DirectionChange(first), "direction");
            FollowPreview();
        });
    });
    connect(&panel_, &LightingPanel::colourPicked, this,
            [this](int pickerId, std::uint32_t colour) {
                WhenShown([this, pickerId, colour] { OnColourPicked(pickerId, colour); });
            });
    connect(&panel_, &LightingPanel::colourfulClicked, this,
            [this](int switchId) { WhenShown([this, switchId] { OnColourful(switchId); }); });
    connect(&panel_, &LightingPanel::colourChoiceClicked, this, [this](int choice) {
        WhenShown([this, choice] {
            state_.colourChoice = choice;
            panel_.ShowColourChoice(choice);
            Write(lighting::ColourChoiceChange(choice), "colour choice");
        });
    });
    connect(&panel_, &LightingPanel::toolClicked, this, [this](int tool) {
        WhenShown([this, tool] {
            mode_.tool = tool;
            panel_.ShowTool(tool);
            // The profile is captured at click time, so a profile switch before the job runs does
            // not redirect the tool.
            Run([this, profile = profile_,
                 tool] { return context_.session().lighting().SetTool(profile, tool); },
                [this](const Status& saved) { Failed("tool", saved); });
        });
    });
    connect(&panel_, &LightingPanel::userModeChosen, this, [this](int mode) {
        WhenShown([this, mode] {
            // Counted before posting and counted down in each result. Only the result that brings
            // the count to zero is shown.
            ++modeChoicesPending_;
            Run([this, profile = profile_,
                 mode] { return context_.session().lighting().SelectUserMode(profile, mode); },
                [this](const session::UserModeLoad& load) {
                    Failed("user mode", load.upload);
                    // Of quick choices only the last is shown: an earlier one coming back would
                    // move the list's selection away from the mode the user is naming.
                    if (--modeChoicesPending_ == 0) {
                        ShowUserMode(load.mode);
                    }
                });
        });
    });
    connect(&panel_, &LightingPanel::userModeRenamed, this, [this](const QString& name) {
        // The name belongs to the mode the list shows selected, of the profile whose modes it
        // lists: a mode just chosen is selected there before its load comes back into mode_.
        QComboBox& list = panel_.UserModeList();
        const int mode = list.currentIndex();
        // currentIndex is -1 when the list has no selection, so there is no mode to rename.
        if (mode < 0) {
            return;
        }
        // The list shows the new name at once; the line keeps its cursor where the user types.
        const int cursor = list.lineEdit()->cursorPosition();
        list.setItemText(mode, name);
        list.lineEdit()->setCursorPosition(cursor);
        Run(
            [this, profile = shownProfile_, mode, text = name.toStdString()] {
                return context_.session().lighting().RenameUserMode(profile, mode, text);
            },
            [this](const Status& saved) { Failed("user mode name", saved); });
    });
}

void LightingController::Log(const std::string& line) const {
    if (hooks_.log) {
        hooks_.log(line);
    }
}

void LightingController::Failed(const std::string& what, const Status& status) {
    // A success changes nothing.
    if (status) {
        return;
    }
    Log("lighting " + what + ": " + status.error().message);
    // The panel showed the new value at once; with the keyboard refusing it, the panel goes
    // back to what the keyboard holds (a keyboard that is gone keeps the panel as it is).
    if (status.error().code != ErrorCode::kFile) {
        // Reload reads the keyboard again and Show puts the panel back to it.
        Reload();
    }
}

LightingLoad LightingController::Load(int profile, bool userModes, int writesBefore) {
    session::LightingControl& lighting = context_.session().lighting();
    // An invalid profile falls back to 0. The snapshot is always read; names and the mode are read
    // only when userModes is asked and the keyboard supports the per-key effect.
    LightingLoad load{.profile = IsProfileIndex(profile) ? profile : 0,
                      .userModes = userModes,
                      .writesBefore = writesBefore,
                      .snapshot = lighting.Read(),
                      .names = std::nullopt,
                      .mode = std::nullopt};
    if (load.snapshot && load.snapshot.value().Supports(lighting::kPerKeyEffect) && userModes) {
        load.names = lighting.UserModeNames(load.profile);
        const session::UserModeLoad loaded = lighting.LoadUserMode(load.profile);
        // A failed upload is only logged: the names and the mode are still loaded.
        if (!loaded.upload) {
            Log("lighting user mode upload: " + loaded.upload.error().message);
        }
        lighting.RecomputeBaseFlags();
        load.mode = lighting.UserModeOf(load.profile);
    }
    return load;
}

void LightingController::ReloadHere(int profile) {
    // Reads on the calling thread and shows through a queued call. writesBefore is the count now,
    // so Show accepts the read unless a write is posted before it runs.
    LightingLoad load = Load(profile, true, writesPosted_);
    QMetaObject::invokeMethod(
        this, [this, load = std::move(load)] { Show(load); }, Qt::QueuedConnection);
}

void LightingController::Reload() {
    // A read of a profile other than the one shown brings its user modes along.
    PostLoad(profile_, profile_ != shownProfile_);
}

void LightingController::PostLoad(int profile, bool userModes) {
    // writesBefore is taken when the read is posted. For example, if it is posted at 5 and a
    // slider write makes the count 6, Show posts the read again.
    Run([this, profile, userModes,
         writesBefore = writesPosted_.load()] { return Load(profile, userModes, writesBefore); },
        [this](const LightingLoad& load) { Show(load); });
}

void LightingController::Show(const LightingLoad& load) {
    if (!load.snapshot) {
        // The panel keeps what it shows; the keyboard is not there to ask. Changes waiting for
        // the read are dropped: there are no values of their profile to make them from.
        Log("lighting read: " + load.snapshot.error().message);
        if (!waiting_.empty()) {
            Log("lighting: " + std::to_string(waiting_.size()) + " change(s) not made");
            waiting_.clear();
        }
        return;
    }
    if (load.writesBefore != writesPosted_) {
        // A control changed the record after this read was asked for (a report-rate button
        // right after a profile switch, a click while the keyboard's own change is read): what
        // was read is no longer what the keyboard holds.
        PostLoad(load.profile, load.userModes);
        return;
    }
    const session::LightingSnapshot& snapshot = load.snapshot.value();
    profile_ = load.profile;
    // From here the two profiles are equal, so WhenShown runs changes at once instead of holding
    // them.
    shownProfile_ = profile_;
    effects_.Build(snapshot.effects);
    panel_.ShowEffects(context_.language, snapshot.effects);
    perKey_ = snapshot.Supports(lighting::kPerKeyEffect);
    state_ = snapshot.StateOf(profile_);
    const bool wasOn = viewOn_;
    // The view flag is read from the settings file on every read; wasOn keeps the value it had
    // before.
    viewOn_ = ReadIniString(context_.perUser.settingsFile, kViewSection, kViewKey, "0") == "1";
    keyboard_.UpdateReportRate(state_.reportRate);
    // The user-mode list is rebuilt only when both the names and the mode came back.
    if (load.names && load.mode) {
        panel_.ShowUserModes(*load.names, load.mode->number);
    }
    if (load.mode) {
        // Without a loaded mode, mode_ keeps its previous value.
        mode_ = *load.mode;
    }
    panel_.ShowUserMode(mode_);
    panel_.ShowState(state_, effects_.IndexOfCode(state_.effect), viewOn_);
    // With the view on, the marks are cleared and redrawn only for the per-key effect. A view that
    // was on and is now off clears the marks and gives the keys back their assignment looks.
    if (viewOn_) {
        keyboard_.ClearKeyMarks();
        if (state_.effect == lighting::kPerKeyEffect) {
            ShowKeyColours();
        }
    } else if (wasOn) {
        keyboard_.ClearKeyMarks();
        hooks_.restoreKeyLooks();
    }
    FollowPreview();
    Log("lighting " + std::to_string(profile_ + 1) + " effect " + std::to_string(state_.effect));
    // The list is taken out before it runs, so waiting_ is empty while the held changes run.
    for (const std::function<void()>& change : std::exchange(waiting_, {})) {
        change();
    }
}

void LightingController::WhenShown(std::function<void()> change) {
    // While a profile's read is pending, a change waits so it applies to that profile's values and
    // not to the old ones.
    if (shownProfile_ == profile_) {
        change();
    } else {
        waiting_.push_back(std::move(change));
    }
}

void LightingController::OnProfileSelected(int profile) {
    // The view is turned off before switching. An invalid profile keeps the current one, and the
    // read always brings user modes.
    if (viewOn_) {
        SetView(false);
    }
    profile_ = IsProfileIndex(profile) ? profile : profile_;
    PostLoad(profile_, true);
}

void LightingController::SetView(bool on) {
    // Turning the view on needs the reselectProfile hook, when set, to succeed; turning it off
    // always goes ahead.
    if (on && hooks_.reselectProfile && !hooks_.reselectProfile()) {
        return;
    }
    viewOn_ = on;
    if (Status saved =
            WriteIniString(context_.perUser.settingsFile, kViewSection, kViewKey, on ? "1" : "0");
        !saved) {
        Log("lighting view: " + saved.error().message);
    }
    panel_.ShowViewSwitch(on);
    // Marks are cleared both ways. Per-key colours return only when the view goes on under the
    // per-key effect.
    keyboard_.ClearKeyMarks();
    if (!on && hooks_.restoreKeyLooks) {
        hooks_.restoreKeyLooks();
    }
    panel_.ShowControlsFor(state_.effect, on);
    if (on && state_.effect == lighting::kPerKeyEffect) {
        ShowKeyColours();
        panel_.ShowUserMode(mode_);
    }
    FollowPreview();
}

void LightingController::Write(lighting::LightingChange change, const std::string& what) {
    // Counted before the post, so any read already posted finds the count moved and is repeated.
    ++writesPosted_;
    Run(
        [this, profile = profile_, change = std::move(change)] {
            return context_.session().lighting().Write(profile, change);
        },
        [this, what](const Status& written) { Failed(what, written); });
}

void LightingController::ChooseEffect(int code) {
    const int index = effects_.IndexOfCode(code);
    // The code is looked up in the current list, which may have changed since the click.
    if (index < 0) {
        return;  // the keyboard no longer lists it
    }
    {
        // A choice that waited for the profile's read finds the list at that profile's effect.
        const QSignalBlocker quiet(&panel_.EffectList());
        panel_.EffectList().setCurrentIndex(index);
    }
    keyboard_.ClearKeyMarks();
    panel_.ShowDirection(code, state_.direction);
    // The write uses the current colourful flag. state_.effect changes only after the write is
    // posted.
    Write(lighting::EffectChange(code, state_.colourful), "effect");
    state_.effect = code;
    if (viewOn_ && code == lighting::kPerKeyEffect) {
        ShowKeyColours();
    }
    panel_.ShowControlsFor(code, viewOn_);
    FollowPreview();
}

void LightingController::OnSlider(int id, int position) {
    // The position is clamped to 0..kLevelMax first. Ids other than brightness and speed are then
    // ignored.
    position = std::clamp(position, 0, lighting::kLevelMax);
    if (id != LightingPanel::kIdBrightness && id != LightingPanel::kIdSpeed) {
        return;
    }
    // A move that waited for the profile's read finds the slider at that profile's value.
    if (CBitmapSlider& slider = panel_.Slider(id); slider.Position() != position) {
        slider.SetPosition(position);
    }
    if (id == LightingPanel::kIdBrightness) {
        // An unchanged value posts no write and does not count in writesPosted_.
        if (position == state_.brightness) {
            return;
        }
        state_.brightness = position;
        Write(lighting::BrightnessChange(position), "brightness");
    } else if (id == LightingPanel::kIdSpeed) {
        // The slider runs from slow on the left: its position is the inverse of the speed.
        const int speed = lighting::kLevelMax - position;
        if (speed == state_.speed) {
            return;
        }
        state_.speed = speed;
        Write(lighting::SpeedChange(speed), "speed");
    }
}

void LightingController::OnColourPicked(int pickerId, std::uint32_t colour) {
    // Both pickers set a single colour and turn colourful off. Picker B also clears triggerFlag.
    if (pickerId == LightingPanel::kIdColourA || pickerId == LightingPanel::kIdColourB) {
        state_.colourful = false;
        if (pickerId == LightingPanel::kIdColourB) {
            state_.triggerFlag = 0;
        }
        state_.colour = colour;
        panel_.ShowColourful(false);
        panel_.ShowColour(colour);
        Write(lighting::ColourChange(colour), "colour");
        FollowPreview();
    } else if (pickerId == LightingPanel::kIdPaintColour) {
        // The paint colour is kept in mode_ and saved through the session; no key is redrawn.
        mode_.paint = colour;
        Run([this, profile = profile_,
             colour] { return context_.session().lighting().SetPaintColour(profile, colour); },
            [this](const Status& saved) { Failed("paint colour", saved); });
    } else if (pickerId == LightingPanel::kIdBaseColour) {
        // An unchanged base colour posts nothing.
        if (colour == mode_.base) {
            return;
        }
        Run(
            [this, profile = profile_, colour] {
                session::LightingControl& lighting = context_.session().lighting();
                const session::BaseColourResult result = lighting.SetBaseColour(profile, colour);
                // The mode is read back in the same job, so ShowUserMode gets the mode as it
                // stands after the change.
                return std::pair(result, lighting.UserModeOf(profile));
            },
            [this](const std::pair<session::BaseColourResult, lighting::UserMode>& done) {
                // Both results are checked: each failure is logged, and a non-file error reloads.
                Failed("base colour file", done.first.file);
                Failed("base colour upload", done.first.upload);
                ShowUserMode(done.second);
            });
    }
}

void LightingController::OnColourful(int switchId) {
    // Toggles colourful. Switch B also toggles triggerFlag between 0 and 1; any other nonzero
    // value becomes 0.
    state_.colourful = !state_.colourful;
    if (switchId == LightingPanel::kIdColourfulB) {
        state_.triggerFlag = state_.triggerFlag != 0 ? 0 : 1;
    }
    panel_.ShowColourful(state_.colourful);
    Write(lighting::ColourfulChange(state_.colourful), "colourful");
    FollowPreview();
}

void LightingController::ShowUserMode(const lighting::UserMode& mode) {
    mode_ = mode;
    panel_.ShowUserMode(mode_);
    if (viewOn_ && state_.effect == lighting::kPerKeyEffect) {
        ShowKeyColours();
    }
}

void LightingController::ShowKeyColours() {
    keyboard_.ShowKeyColours([this](int id) -> std::optional<std::uint32_t> {
        // Keys with no shown colour index give nullopt and keep their mark.
        const std::optional<model::ColourIndex> index = lighting::ShownColourIndex(id);
        if (!index) {
            return std::nullopt;
        }
        return mode_.colours[static_cast<std::size_t>(*index)];
    });
}

bool LightingController::OnKeyClicked(int buttonId) {
    // false: the view is off or the id is a G key, so the click is not taken here. true: the click
    // belongs to the colour view, whether it paints or not.
    if (!viewOn_ || model::GKeyIndexOfButton(buttonId)) {
        return false;
    }
    // Checked against the effect selected in the list, not against state_.effect.
    if (effects_.CodeAt(panel_.EffectList().currentIndex()) != lighting::kPerKeyEffect) {
        return true;  // painting belongs to the per-key effect only
    }
    Run([this, profile = profile_,
         buttonId] { return context_.session().lighting().PaintKey(profile, buttonId); },
        [this, buttonId](const session::PaintResult& result) {
            // Only a painted key updates mode_ at its colour index, both the colour and the base
            // flag.
            if (result.painted) {
                mode_.colours[static_cast<std::size_t>(result.painted->index)] =
                    result.painted->colour;
                mode_.baseFlags[static_cast<std::size_t>(result.painted->index)] =
                    result.painted->base;
                // The mark is drawn only if the view is still on when the result arrives.
                if (viewOn_) {
                    keyboard_.SetColourMark(buttonId, result.painted->colour);
                }
            }
            // The file result and the keyboard result are reported separately; either may trigger
            // a reload.
            Failed("paint", result.file);
            Failed("paint", result.keyboard);
        });
    return true;
}

void LightingController::WriteReportRate(int index) {
    // Clamped to 0..kReportRateCount-1 before the buttons and the write see it.
    state_.reportRate = std::clamp(index, 0, lighting::kReportRateCount - 1);
    keyboard_.UpdateReportRate(state_.reportRate);
    Write(lighting::ReportRateChange(state_.reportRate), "report rate");
}

void LightingController::ResetLighting() {
    // A reset that waited for a pending read applies to the profile that read shows.
    WhenShown([this] { ResetShownProfile(); });
}

void LightingController::ResetShownProfile() {
    // Restore and reread run in one job. perKey_ decides whether user modes are reread, and
    // writesBefore is taken when the job is posted.
    Run(
        [this, profile = profile_, perKey = perKey_, writesBefore = writesPosted_.load()] {
            // The session writes what restore defaults writes, for the command line too.
            const Status reset =
                context_.session().lighting().RestoreDefaults(profile).Outcome();
            return std::pair(reset, Load(profile, perKey, writesBefore));
        },
        [this](const std::pair<Status, LightingLoad>& done) {
            // Failed runs first and may post a reload; Show then shows what was read after the
            // reset.
            Failed("reset", done.first);
            Show(done.second);
        });
}

void LightingController::Relabel() {
    // Rebuilds the effect labels in the current language from the held codes, keeping the selected
    // index. The blocker stops this from emitting effectChosen.
    const int index = panel_.EffectList().currentIndex();
    std::vector<int> codes;
    for (int i = 0; i < effects_.Size(); ++i) {
        codes.push_back(effects_.CodeAt(i));
    }
    panel_.ShowEffects(context_.language, codes);
    const QSignalBlocker quiet(&panel_.EffectList());
    panel_.EffectList().setCurrentIndex(index);
}

}  // namespace q804
