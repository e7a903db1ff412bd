// Opening and closing the editor: its initialisation, placement, texts, and the key-button
// operations the main window calls through it.

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <cstdio>

#include "common/text_format.h"
#include "ui/editors/composite_dialog.h"
#include "ui/editors/composite_layout.h"
#include "ui/editors/composite_tooltips.h"
#include "ui/editors/key_capture_filter.h"
#include "ui/editors/macro_recorder.h"
#include "ui/skin/color_static.h"
#include "ui/skin/layout/skin_keys.h"
#include "ui/skin/png_button.h"
#include "ui/skin/report_ctrl.h"

namespace q804 {

using namespace composite_layout;

namespace {

// A skin file the editor cannot open without: the user is told which, in the language.
Error SkinDialogError(Error error) {
    // Keeps the message and the argument, which names the failing picture, and adds the language
    // key. PrepareOpen then formats the translated text with that argument.
    error.languageKey = "SKIN_DIALOG_ERROR";
    return error;
}

}  // namespace

// The checks run in this order: already open, no target for this button in the bank, colour-select
// mode, no profile, then initialisation. The colour-select view is served before the profile
// check, so it runs even when the profile is negative.
int Quorvane_DlgComposite::PrepareOpen(model::KeyButtonId button) {
    if (editor_.isOpen()) {
        return kNotAKey;  // one opening at a time
    }
    const int bank = Bank();
    std::optional<model::editor::EditTarget> target =
        model::editor::ResolveEditTarget(button, bank);
    if (!target) {
        return kNotAKey;
    }
    const int profile = CurrentProfile();
    // An unset callback counts as colour-select mode being off.
    if (services_.colourSelectMode && services_.colourSelectMode()) {
        std::optional<bool> selected =
            services_.session.ToggleColourSelection(profile, button, bank);
        // When the session toggles nothing, nothing is shown and Apply stays as it was, yet the
        // result is still kColourSelectionServed.
        if (selected) {
            if (services_.showColourSelection) {
                services_.showColourSelection(button, *selected);
            }
            if (services_.enableMainApply) {
                services_.enableMainApply();
            }
        }
        return kColourSelectionServed;
    }
    if (profile < 0) {
        // Without a profile there is no entry to edit; an edit would be lost at OK.
        if (services_.showMessage) {
            services_.showMessage("MAIN_NO_DEVICE_PROMPT");
        }
        return kNotAKey;
    }
    // The key is lit before initialising. Every failure path below turns it off again.
    if (services_.highlightKey) {
        services_.highlightKey(button, true);
    }
    Status initialised = Initialise(*target, profile);
    if (!initialised) {
        const Error& error = initialised.error();
        std::fprintf(stderr, "assignment editor: %s\n", error.message.c_str());
        // When the editor is already open, done undoes the opening, including the highlight.
        // Otherwise only the highlight is removed.
        if (editor_.isOpen()) {
            done(kResultCancel);
        } else if (services_.highlightKey) {
            services_.highlightKey(button, false);
        }
        // The click must not pass in silence: the user learns which file keeps the editor
        // shut, and the main window goes on.
        if (services_.showText) {
            services_.showText(
                error.languageKey.empty()
                    ? QString::fromStdString(error.message)
                    : QString::fromStdString(FormatText(
                          services_.language.LangText(error.languageKey), error.argument)));
        }
        return kNotAKey;
    }
    return kReady;
}

int Quorvane_DlgComposite::OpenForKey(model::KeyButtonId button) {
    const int prepared = PrepareOpen(button);
    if (prepared != kReady) {
        return prepared;
    }
    // Runs the modal loop. The result is whatever done receives, and done also tears the opening
    // down.
    return exec();
}

Status Quorvane_DlgComposite::Initialise(const model::editor::EditTarget& target, int profile) {
    // The skin comes first. LoadImageSets and PlaceControls read what it provides.
    Status skin = InitSkin();
    if (!skin) {
        return SkinDialogError(skin.error());
    }
    // The instance is reused, so the pictures are checked only once. A failure leaves
    // imagesLoaded_ false, and the next opening tries again after the skin is released.
    if (!imagesLoaded_) {
        if (Status loaded = LoadImageSets(); !loaded) {
            ReleaseSkin();
            return SkinDialogError(loaded.error());
        }
        imagesLoaded_ = true;
    }
    // Must follow LoadImageSets, because the image buttons are placed with keyImages_.
    PlaceControls();
    for (const std::string& warning : TakeSkinWarnings()) {
        std::fprintf(stderr, "assignment editor: %s\n", warning.c_str());
    }
    FillLists();

    // FillMacroList reads editor_.macros(), so it must run after Open.
    editor_.Open(target, profile, services_.store.working);
    FillMacroList();
    LoadRecordDelayOption();

    if (editor_.macroOnly()) {
        // In macro-only mode the other tabs, the title and Clear show only the macro2 pictures.
        // Relabel also gives the tabs empty texts.
        for (CPngButton* button : {tabKey_, tabMedia_, tabFunction_, title_, clear_}) {
            button->SetPicturesOnly(macro2Images_.normal, macro2Images_.hover,
                                    macro2Images_.pressed, macro2Images_.disabled,
                                    macro2Images_.checked, true);
        }
    }
    // The labels beside the check boxes carry these texts instead.
    chooseKeyboard_->setText(QString());
    chooseMouse_->setText(QString());
    recordDelay_->setText(QString());

    onScreenKeyboard_ =
        services_.findOnScreenKeyboard ? services_.findOnScreenKeyboard() : QString();
    // Without a callback, the first name in kOnScreenKeyboards found on the search path is used.
    // If none is found, the button stays disabled.
    if (!services_.findOnScreenKeyboard) {
        for (const char* name : kOnScreenKeyboards) {
            onScreenKeyboard_ = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (!onScreenKeyboard_.isEmpty()) {
                break;
            }
        }
    }
    osk_->setEnabled(!onScreenKeyboard_.isEmpty() && !placedAtDefault_.contains(osk_));

    // The state of the previous opening is dropped, so SyncView redraws the page and the action
    // rows from scratch.
    pageShown_.reset();
    actionsShownFor_ = -2;
    SyncView();

    // A macro-only opening is centred on the parent's screen, or on the primary screen. Otherwise
    // the dialog goes beside the key when its rectangle is known. If neither applies, it stays
    // where it was.
    if (editor_.macroOnly()) {
        QScreen* screen = parentWidget() != nullptr && parentWidget()->screen() != nullptr
                              ? parentWidget()->screen()
                              : QGuiApplication::primaryScreen();
        if (screen != nullptr) {
            const QRect area = screen->geometry();
            auto at = model::editor::CentreOnScreen(width(), height(), area.width(), area.height());
            move(area.left() + at.x, area.top() + at.y);
        }
    } else if (services_.keyScreenRect) {
        if (std::optional<QRect> key = services_.keyScreenRect(target.button)) {
            PlaceNextToKey(*key);
        }
    }
    Relabel(services_.language.CurrentLanguageIndex());
    return Status::Ok();
}

// The first set that fails returns its error. The sets already loaded stay assigned, but
// imagesLoaded_ stays false.
Status Quorvane_DlgComposite::LoadImageSets() {
    // The pictures are checked here and decoded only as the pages show them.
    const std::pair<ImageSet*, const ImageSetNames*> sets[] = {
        {&keyImages_, &kKeyImageSet},           {&macroImages_, &kMacroImageSet},
        {&macro2Images_, &kMacro2ImageSet},     {&mediaImages_, &kMediaImageSet},
        {&functionImages_, &kFunctionImageSet},
    };
    for (const auto& [set, names] : sets) {
        auto loaded = LoadImageSet(*names);
        if (!loaded) {
            return loaded.error();
        }
        *set = std::move(loaded).value();
        // A tab shows its page with its pressed look.
        set->checked = set->pressed;
    }
    return Status::Ok();
}

void Quorvane_DlgComposite::PlaceControls() {
    // Cleared and rebuilt on every opening, so a skin whose layout changed is judged again.
    placedAtDefault_.clear();
    for (const Placement& place : kImageButtonPlaces) {
        auto* button = static_cast<CPngButton*>(Control(place.control));
        // Re-enabled first, because a previous opening may have left it disabled.
        button->setEnabled(true);
        PlaceSkinnedButton(*button, place.skinKey, keyImages_);
        if (Skin().Rect(place.skinKey).AtDefaultPosition()) {
            placedAtDefault_.insert(button);
        }
    }
    kindPicture_->setEnabled(false);
    // Disabled and lowered, so the kind picture sits behind the controls and takes no clicks.
    kindPicture_->lower();
    for (const Placement& place : kMacroButtonPlaces) {
        PlaceSkinnedButton(*macroButtons_[place.control], place.skinKey, macroImages_);
        // Every macro button starts disabled. SyncMacroPage enables them as the page allows.
        macroButtons_[place.control]->setEnabled(false);
    }
    for (const Placement& place : kControlPlaces) {
        PlaceFromSkin(*Control(place.control), place.skinKey);
    }
    apply_->setGeometry(kApplyPlace);
}

void Quorvane_DlgComposite::FillLists() {
    LanguageTables& language = services_.language;
    // The blockers keep clearing and refilling from firing change handlers until the end of the
    // method.
    QSignalBlocker blockMouse(mouseList_);
    QSignalBlocker blockMedia(mediaList_);
    QSignalBlocker blockFunction(functionList_);
    mouseList_->clear();
    for (std::string_view key : model::editor::kMouseChoiceTextKeys) {
        mouseList_->addItem(QString::fromStdString(language.LangText(key)));
    }
    mediaList_->clear();
    for (const model::MediaRow& row : model::kMediaTable) {
        mediaList_->addItem(QString::fromStdString(model::KeyNameOfCode(language, row.code)));
    }
    functionList_->clear();
    for (std::string_view key : model::kFunctionTable) {
        functionList_->addItem(QString::fromStdString(language.LangText(key)));
    }
    mouseList_->setCurrentIndex(0);
    mediaList_->setCurrentIndex(0);
    functionList_->setCurrentIndex(0);
    loopCount_->setText(QStringLiteral("1"));

    // Resetting the column count first means a reopened dialog does not add a second set of
    // columns.
    actionList_->setColumnCount(0);
    actionList_->InsertColumn(0, Text("MACRO_KEYS_TISHI", language.CurrentLanguageIndex()),
                              Qt::AlignLeft, 62);
    actionList_->InsertColumn(1, Text("MACRO_ACTION_TISHI", language.CurrentLanguageIndex()),
                              Qt::AlignLeft, 50);
    actionList_->InsertColumn(2, Text("MACRO_DELAY_MS", language.CurrentLanguageIndex()),
                              Qt::AlignLeft, 74);
    // The widths of 62, 50 and 74 are only starting values. The resize modes set here take over.
    FitActionColumns();
}

void Quorvane_DlgComposite::FillMacroList() {
    QSignalBlocker block(macroList_);
    macroList_->clear();
    for (const model::editor::MacroChoice& macro : editor_.macros()) {
        macroList_->addItem(QString::fromStdU16String(macro.name));
    }
}

void Quorvane_DlgComposite::PlaceNextToKey(const QRect& keyRect) {
    // The screen under the key's centre is used, then the primary screen. With neither, the dialog
    // does not move.
    QScreen* screen = QGuiApplication::screenAt(keyRect.center());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->geometry();
    // On this screen's own coordinates, right and bottom exclusive.
    model::editor::ScreenRect key{keyRect.left() - area.left(), keyRect.top() - area.top(),
                                  keyRect.left() - area.left() + keyRect.width(),
                                  keyRect.top() - area.top() + keyRect.height()};
    // For a key at (1930, 100), 40 by 30, on a screen starting at x 1920, the key becomes {10,
    // 100, 50, 130}. The position returned is shifted back by the screen's origin.
    auto at = model::editor::PlaceNextToKey(key, width(), height(), area.width(), area.height());
    move(area.left() + at.x, area.top() + at.y);
}

void Quorvane_DlgComposite::Relabel(int languageIndex) {
    // Fonts are set before the texts, so each caption is laid out in its final font.
    for (CPngButton* button : {tabKey_, tabMacro_, tabMedia_, tabFunction_, ok_, cancel_}) {
        StyleCaption(*button, kCaptionPoints);
    }
    for (auto& [control, button] : macroButtons_) {
        StyleCaption(*button, control == id::kRecord ? kRecordCaptionPoints : kCaptionPoints);
    }
    for (ColorStatic* label :
         {heading_, singleKeyHint_, keyboardLabel_, mouseLabel_, mediaHint_, functionHint_,
          macroNameLabel_, loopCountLabel_, recordDelayLabel_}) {
        label->SetFontFace(kFontFace, kStaticPoints);
    }
    const bool macroOnly = editor_.macroOnly();
    heading_->SetText(Text(macroOnly ? "MACRO_EDIT_TISHI" : "KEY_SETTING_TISHI", languageIndex));
    tabKey_->setText(macroOnly ? QString() : Text("SINGLE_KEY", languageIndex));
    tabMacro_->setText(Text("MACRO_SETTING", languageIndex));
    tabMedia_->setText(macroOnly ? QString() : Text("MULTI_MEDIA", languageIndex));
    tabFunction_->setText(macroOnly ? QString() : Text("FUNCTION_KEY", languageIndex));
    ok_->setText(Text("MACRO_OK", languageIndex));
    cancel_->setText(Text("MACRO_CANCLE", languageIndex));
    apply_->setText(Text("PROFILE_APPLY", languageIndex));
    ShowCompositeTooltips(*this, services_.language, languageIndex);
    singleKeyHint_->SetText(Text("SINGLE_STATIC", languageIndex));
    keyboardLabel_->SetText(Text("IDS_MACRO_KB_KEY", languageIndex));
    mouseLabel_->SetText(Text("IDS_MACRO_MOU_KEY", languageIndex));
    mediaHint_->SetText(Text("MEDIA_EDIT_TISHI", languageIndex));
    functionHint_->SetText(Text("FUNCTION_TISHI", languageIndex));
    macroNameLabel_->SetText(Text("MACRO_NAME_SETTING", languageIndex));
    for (const CaptionKey& caption : kMacroCaptions) {
        macroButtons_[caption.control]->setText(Text(caption.key, languageIndex));
    }
    loopCountLabel_->SetText(Text("MACRO_CYCLES", languageIndex));
    recordDelayLabel_->SetText(Text("RECORD_DELAY", languageIndex));
}

void Quorvane_DlgComposite::RefreshAllKeyTooltips() {
    // Without the callback there is nowhere to show the looks, so nothing is computed.
    if (!services_.showKeyLooks) {
        return;
    }
    // Every key's look comes from the working store for the current profile and bank, so unapplied
    // edits are shown too.
    std::vector<model::editor::KeyLook> looks = model::editor::AllKeyLooks(
        services_.language, services_.store.working, CurrentProfile(), Bank());
    services_.showKeyLooks(looks);
}

void Quorvane_DlgComposite::ResetProfileKeys() {
    // Works on the session, not on an open editor. Afterwards the key looks are redrawn, and the
    // main window's Apply is enabled.
    services_.session.ResetProfileKeys(CurrentProfile(), Bank());
    RefreshAllKeyTooltips();
    if (services_.enableMainApply) {
        services_.enableMainApply();
    }
}

void Quorvane_DlgComposite::CloseIfOpen() {
    if (editor_.isOpen()) {
        done(kResultCancel);
    }
}

// The teardown runs only while the editor is open, so a second call skips it. The base done always
// runs.
void Quorvane_DlgComposite::done(int result) {
    if (editor_.isOpen()) {
        // Recording and key capture end before Close, so no event reaches a closed editor.
        recorder_->Stop();
        captureFilter_->Remove();
        // Read before Close, so the key's highlight can still be removed afterwards.
        const model::KeyButtonId button = editor_.target().button;
        editor_.Close();
        actionList_->DeleteAllItems();
        macroList_->clear();
        apply_->setEnabled(false);
        if (services_.highlightKey) {
            services_.highlightKey(button, false);
        }
    }
    CBaseDialog::done(result);
}

void Quorvane_DlgComposite::reject() {
    // Escape and the window's close go through done, so they get the same teardown as Cancel.
    done(kResultCancel);
}

}  // namespace q804
