// The main window's keyboard view: the assignment editor behind the key buttons, restore
// defaults, the layout flip, the colour-select view and the report rate.

#include "model/editor/key_looks.h"
#include "shell/shell_messages.h"
#include "ui/editors/composite_dialog.h"
#include "ui/main/keyboard_view.h"
#include "ui/main/lighting_controller.h"
#include "ui/main/lighting_panel.h"
#include "ui/main/main_window.h"
#include "ui/skin/layout/skin_keys.h"

namespace q804 {

void CQuorvaneDlg::CreateEditor() {
    EditorServices services{
        .session = context_.session(),
        .store = context_.session().store(),
        .language = context_.language,
        .paintHooks = paintHooks_,
        .skinDir = context_.paths.skinDir,
        .helpDir = context_.paths.helpDir,
    };
    // Read each time the editor asks, so it follows whichever G-key bank the keyboard view shows
    // at that moment.
    services.gBank = [this] { return static_cast<int>(keyboard_->ShownBank()); };
    services.colourSelectMode = [this] { return colourSelectMode_; };
    // Gives the key's on-screen rectangle in global coordinates; a key the view lacks or has
    // hidden gives no rectangle, so the editor has nothing to place against.
    services.keyScreenRect = [this](model::KeyButtonId id) -> std::optional<QRect> {
        CPngButton* key = keyboard_->Button(id);
        if (key == nullptr || !key->isVisible()) {
            return std::nullopt;
        }
        return QRect(key->mapToGlobal(QPoint(0, 0)), key->size());
    };
    services.enableMainApply = [this] { MarkChanged(); };
    // The flip is read again from the application profile after the looks are shown, so the new
    // looks take the view's current orientation.
    services.showKeyLooks = [this](std::span<const model::editor::KeyLook> looks) {
        keyboard_->ShowLooks(looks);
        keyboard_->ApplyFlip(FlipFlag());
    };
    services.highlightKey = [this](model::KeyButtonId id, bool on) {
        keyboard_->HighlightKey(id, on);
    };
    services.showColourSelection = [this](model::KeyButtonId id, bool selected) {
        keyboard_->ShowColourSelection(id, selected);
    };
    services.showMessage = [this](std::string_view key) { ShowText(key); };
    services.showText = [this](const QString& text) { prompter_->Message(text, QString()); };
    services.askYesNo = [this](const QString& text) { return prompter_->YesNo(text); };
    services.appProfile = &context_.appProfile;
    services.openUrl = [this](const QUrl& url) {
        options_.hooks.openUrl(url);
        return true;
    };
    services.startDetached = [this](const QString& program) {
        return options_.hooks.startDetached(program, {}, QString());
    };
    // Made before the key-click handler is installed, since that handler opens it through editor_.
    editor_ = new Quorvane_DlgComposite(std::move(services), this);
    RegisterEditor(editor_);
    connect(this, &CQuorvaneDlg::relabelled, editor_,
            [this](int languageIndex) { editor_->Relabel(languageIndex); });

    // The lighting controller shares the panel and keyboard view with this window; its hooks let
    // it log, redraw key looks and reselect the session's current profile.
    lighting_ = new LightingController(
        context_, *panel_, *keyboard_,
        LightingHooks{
            .log = [this](const std::string& line) { Log(line); },
            .restoreKeyLooks = [this] { RefreshKeyLooks(); },
            .reselectProfile =
                [this] { return SelectProfile(context_.session().CurrentProfile()); },
        });
    keyboard_->onKeyClicked = [this](int id) {
        // In the lighting view a click paints the key instead of opening the editor.
        if (lighting_->OnKeyClicked(id) || id == KeyboardView::kIdFn) {
            return;
        }
        const int result = editor_->OpenForKey(id);
        // Logs the key id with the editor's result, for example "editor 12 1" for key 12 returning
        // 1.
        Log("editor " + std::to_string(id) + " " + std::to_string(result));
    };
    keyboard_->onProfileClicked = [this](int profile) { OnProfileClicked(profile); };
    keyboard_->onCommand = [this](int id) { OnViewCommand(id); };
}

void CQuorvaneDlg::RefreshKeyLooks() {
    // editor_ is null until CreateEditor has run; the lighting hook can call this too.
    if (editor_ != nullptr) {
        editor_->RefreshAllKeyTooltips();
    }
    if (colourSelectMode_) {
        RedrawColourFlags();
    }
}

void CQuorvaneDlg::OnProfileClicked(int profile) {
    if (profile == context_.session().CachedProfile()) {
        // Selecting the current profile again would only rewrite what the keyboard holds.
        keyboard_->UpdateProfileButtons(profile);
        lighting_->OnProfileSelected(profile);
        return;
    }
    // A switch counts only if SelectProfile succeeds and the session's cached profile is then the
    // one asked for.
    if (!SelectProfile(profile) || context_.session().CachedProfile() != profile) {
        return;  // refused: the buttons stay as they were
    }
    ShowSwitchedProfile(profile);
}

void CQuorvaneDlg::ShowSwitchedProfile(int profile) {
    lighting_->OnProfileSelected(profile);
    keyboard_->UpdateProfileButtons(profile);
    // A profile switch always leaves colour-select mode, so the keys are redrawn without colour
    // flags.
    colourSelectMode_ = false;
    LabelViewSwitch();
    RedrawColourFlags();
}

void CQuorvaneDlg::OnViewCommand(int id) {
    if (id == KeyboardView::kIdDefaults) {
        RestoreDefaults();
    } else if (id == KeyboardView::kIdFlipLeft || id == KeyboardView::kIdFlipRight) {
        ToggleFlip();
    } else if (id == KeyboardView::kIdViewSwitch) {
        ToggleViewSwitch();
    } else if (std::optional<int> rate = KeyboardView::ReportRateIndex(id)) {
        SetReportRate(*rate);
    }
}

void CQuorvaneDlg::RestoreDefaults() {
    // Declining leaves keys, lighting and the Apply state untouched.
    if (!prompter_->YesNo(QString::fromStdString(context_.Text("MAIN_PROMPT_DEFAULT")))) {
        return;
    }
    // The editor resets the profile's keys (the G keys of the bank shown only), redraws the
    // marks and tooltips and enables Apply.
    editor_->ResetProfileKeys();
    // The reset is marked as a change and applied at once, with no separate Apply click.
    MarkChanged();
    Log("restore-defaults");
    Apply();
    if (lighting_->ViewOn()) {
        lighting_->ResetLighting();
    }
}

bool CQuorvaneDlg::FlipFlag() const {
    // A missing key reads as "0"; any stored value other than "0" counts as flipped.
    return context_.appProfile.GetAppProfileString("PROFILES", "Flip", "0") != "0";
}

void CQuorvaneDlg::ToggleFlip() {
    // Toggled from the stored setting, not from the view's state.
    const bool flipped = !FlipFlag();
    if (Status written =
            context_.appProfile.WriteAppProfileString("PROFILES", "Flip", flipped ? "1" : "0");
        !written) {
        // The view still follows the click; the setting is retried with the next one.
        Log("flip: " + written.error().message);
    }
    keyboard_->ApplyFlip(flipped);
}

void CQuorvaneDlg::LabelViewSwitch() {
    if (CPngButton* viewSwitch = keyboard_->Button(KeyboardView::kIdViewSwitch)) {
        viewSwitch->setText(QString::fromStdString(context_.Text(
            colourSelectMode_ ? "MAIN_SWITCH_COLOR_TEXT" : "MAIN_SWITCH_FUNCTION_TEXT")));
        viewSwitch->SetCaptionStyle(true, 9, QStringLiteral("Arial Unicode MS"), Qt::white,
                                    Qt::white, Qt::white, QColor(0x7F, 0x7F, 0x7F), Qt::white);
    }
}

void CQuorvaneDlg::ToggleViewSwitch() {
    // Toggling the mode relabels the switch button and redraws every key with or without colour
    // flags.
    colourSelectMode_ = !colourSelectMode_;
    LabelViewSwitch();
    RedrawColourFlags();
}

void CQuorvaneDlg::RedrawColourFlags() {
    std::vector<model::editor::ColourFlag> flags;
    if (colourSelectMode_) {
        // Flags come from the session's working store for the cached profile and the bank on show;
        // outside colour-select mode the list stays empty.
        flags = model::editor::ColourFlagsOf(context_.session().store().working,
                                             context_.session().CachedProfile(),
                                             static_cast<int>(keyboard_->ShownBank()));
    }
    // Redraws every key, so an empty list clears any earlier flags.
    keyboard_->RedrawAllKeys(flags);
}

void CQuorvaneDlg::SetReportRate(int index) {
    lighting_->WriteReportRate(index);
    // Written through the lighting controller, then logged as for example "report-rate 2" for
    // index 2.
    Log("report-rate " + std::to_string(index));
}

}  // namespace q804
