// The macro page of the editor: the macro list box, add and delete, the action rows with
// their in-place editing, the row buttons and the loop count. Every rule lives in the
// editor's MacroPage; this file hands it the user's clicks and shows the result.

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <cstdio>

#include "model/key_tables.h"
#include "ui/editors/composite_dialog.h"
#include "ui/editors/macro_recorder.h"
#include "ui/skin/png_button.h"
#include "ui/skin/report_ctrl.h"

namespace q804 {
namespace {

namespace id = composite_id;
using model::editor::RowMove;

// The list box's edit text is read up to this length; the name keeps at most 249 of it.
constexpr int kTypedNameRead = 259;
constexpr int kKeyListRows = 20;
constexpr int kActionListRows = 6;
constexpr int kColumnKey = 0;
constexpr int kColumnAction = 1;
constexpr int kColumnDelay = 2;
// The record-delays choice is kept in this section, under a name in the user's language.
constexpr std::string_view kOptionSection = "PROFILES";

}  // namespace

// Connects each macro-page control to the editor's MacroPage. The handlers follow one order:
// change the page, redraw the action rows with ShowActions when they may differ, then call
// SyncView so the buttons, list box and captions match the new state.
void Quorvane_DlgComposite::WireMacroPage() {
    macroList_->setEditable(true);
    // Typing names the current macro; Enter must not add the text as another entry.
    macroList_->setInsertPolicy(QComboBox::NoInsert);
    // Qt emits activated only for a choice the user makes, so SyncMacroPage's own setCurrentIndex
    // never comes back here as a selection.
    connect(macroList_, &QComboBox::activated, this, [this](int index) {
        editor_.SelectMacro(index);
        SyncView();
    });
    // textEdited, unlike textChanged, fires only for typing, so the setEditText calls in
    // OnMacroNameTyped do not run this handler again.
    connect(macroList_->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { OnMacroNameTyped(text); });

    connect(macroButtons_[id::kMacroAdd], &QAbstractButton::clicked, this,
            [this] { OnAddMacro(); });
    connect(macroButtons_[id::kMacroDelete], &QAbstractButton::clicked, this,
            [this] { OnDeleteMacro(); });
    // Checkable, so SyncMacroPage can show the recording state with setChecked. A click also flips
    // the check, and the next SyncView sets it back to what the recorder reports.
    macroButtons_[id::kRecord]->setCheckable(true);
    recorder_->SetRecordButton(macroButtons_[id::kRecord]);
    connect(macroButtons_[id::kRecord], &QAbstractButton::clicked, this,
            [this] { ToggleRecording(); });
    connect(recordDelay_, &QAbstractButton::clicked, this, [this] { ToggleRecordDelayOption(); });
    connect(macroButtons_[id::kDeleteAction], &QAbstractButton::clicked, this, [this] {
        editor_.macroPage().DeleteAction();
        ShowActions();
        SyncView();
    });
    connect(macroButtons_[id::kClearActions], &QAbstractButton::clicked, this, [this] {
        // The page decides whether to ask and with which text key, and AskYesNo gives it the
        // user's answer.
        editor_.macroPage().ClearActions([this](std::string_view key) { return AskYesNo(key); });
        ShowActions();
        SyncView();
    });
    const std::pair<int, RowMove> moves[] = {{id::kMoveTop, RowMove::kTop},
                                             {id::kMoveUp, RowMove::kUp},
                                             {id::kMoveDown, RowMove::kDown},
                                             {id::kMoveBottom, RowMove::kBottom}};
    for (const auto& [control, rowMove] : moves) {
        // Each connection gets its own copy of the move. Focus goes back to the action list after
        // the click, away from the button.
        connect(macroButtons_[control], &QAbstractButton::clicked, this, [this, move = rowMove] {
            editor_.macroPage().MoveAction(move);
            ShowActions();
            actionList_->setFocus(Qt::OtherFocusReason);
            SyncView();
        });
    }

    connect(actionList_, &QTableWidget::itemSelectionChanged, this, [this] {
        // While syncing_ is set, the selection is changing because the dialog is refreshing
        // itself, so it is not passed to the page as the user's choice.
        if (!syncing_) {
            editor_.macroPage().SelectRow(actionList_->GetFirstSelectedItem());
        }
    });
    // The table asks before editing a cell, and OnActionEditRequested picks the kind of editor. An
    // accepted value comes back through OnActionEdited.
    actionList_->SetEditRequestCallback(
        [this](int row, int column) { OnActionEditRequested(row, column); });
    actionList_->SetEditAcceptedCallback(
        [this](int row, int column, const QString& text, int listIndex) {
            OnActionEdited(row, column, text, listIndex);
        });
}

// Redraws the macro page from the editor's state. The controls are written here and never read
// back.
void Quorvane_DlgComposite::SyncMacroPage() {
    const model::editor::MacroPage& page = editor_.macroPage();
    {
        // Blocked so that refilling the list and setting its index do not report a user choice.
        QSignalBlocker block(macroList_);
        // Only a change in the number of macros refills the list box. A rename is written into its
        // entry by OnMacroNameTyped.
        if (macroList_->count() != static_cast<int>(page.macros().size())) {
            FillMacroList();
        }
        macroList_->setCurrentIndex(page.current());
    }
    const bool rowButtons = page.rowButtonsEnabled();
    for (const int control : {id::kRecord, id::kDeleteAction, id::kClearActions, id::kMoveTop,
                              id::kMoveUp, id::kMoveDown, id::kMoveBottom}) {
        // A button whose skin position is at the default stays disabled, whatever the page allows.
        macroButtons_[control]->setEnabled(rowButtons &&
                                           !placedAtDefault_.contains(macroButtons_[control]));
    }
    // Leaving the page ends a recording.
    if (editor_.shownPage() != model::editor::Page::kMacro) {
        // StopRecording calls SyncView only while recording. The nested pass finds the recorder
        // stopped, so the recursion ends after one level.
        StopRecording();
    }
    // While recording, adding, deleting and switching macros are blocked, so every recorded action
    // goes into the macro it was started for.
    const bool recording = recorder_->recording();
    for (const int control : {id::kMacroAdd, id::kMacroDelete}) {
        macroButtons_[control]->setEnabled(!recording &&
                                           !placedAtDefault_.contains(macroButtons_[control]));
    }
    macroList_->setEnabled(!recording);
    CPngButton* record = macroButtons_[id::kRecord];
    record->setChecked(recording);
    // The pressed picture stays while recording, also under the mouse that just clicked it;
    // otherwise the button looks like its neighbours.
    record->SetLatchedLook(macroImages_.pressed, recording, QImage(), false);
    record->setText(Text(recording ? "MACRO_ACTION_STOP_RECORD" : "MACRO_ACTION_RECORD",
                         services_.language.CurrentLanguageIndex()));
    recordDelay_->setChecked(recorder_->recordDelays());
    // Initialise sets actionsShownFor_ to -2, which equals no macro index, even -1 for no current
    // macro, so the first sync after an opening always draws the rows.
    if (actionsShownFor_ != page.current() ||
        actionList_->GetItemCount() != static_cast<int>(page.rows().size())) {
        ShowActions();
    }
}

void Quorvane_DlgComposite::FitActionColumns() {
    // The headings and the texts size the action and delay columns, whatever the language;
    // the key column, whose names are the longest texts, takes the rest of the width.
    QHeaderView* header = actionList_->horizontalHeader();
    // Without this, the delay column, being the last, would stretch as well.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(kColumnKey, QHeaderView::Stretch);
    header->setSectionResizeMode(kColumnAction, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(kColumnDelay, QHeaderView::ResizeToContents);
}

void Quorvane_DlgComposite::OnMacroNameTyped(const QString& text) {
    model::editor::MacroPage& page = editor_.macroPage();
    // With no macros, the sync below may refill the list box and wipe what was typed, so the text
    // is put back afterwards.
    const bool wasEmpty = page.macros().empty();
    page.TypeName(text.left(kTypedNameRead).toStdU16String());
    if (wasEmpty) {
        SyncView();
        macroList_->setEditText(text);
        return;
    }
    const int current = page.current();
    if (current >= 0) {
        // The entry takes the name at its place; the edit text stays as typed, with its cursor.
        const int cursor = macroList_->lineEdit()->cursorPosition();
        QSignalBlocker block(macroList_);
        macroList_->setItemText(
            current,
            QString::fromStdU16String(page.macros()[static_cast<std::size_t>(current)].name));
        macroList_->setEditText(text);
        macroList_->lineEdit()->setCursorPosition(cursor);
    }
    SyncView();
}

void Quorvane_DlgComposite::OnAddMacro() {
    // The page builds the new name from this language text. On an error the list box stays as it
    // was.
    const std::string prefix = services_.language.LangText("MACRO_NEW_PREFIX");
    Result<std::size_t> added =
        editor_.macroPage().AddMacro(QString::fromStdString(prefix).toStdU16String());
    if (!added) {
        ShowError(added.error());
        return;
    }
    FillMacroList();
    SyncView();
}

void Quorvane_DlgComposite::OnDeleteMacro() {
    // The page gets the working store and a confirmation callback. The list is refilled only when
    // the macro really went. The sync runs in either case.
    const bool deleted = editor_.macroPage().DeleteMacro(
        services_.store.working, [this](std::string_view key) { return AskYesNo(key); });
    if (deleted) {
        FillMacroList();
        ShowActions();
    }
    SyncView();
}

void Quorvane_DlgComposite::ToggleRecording() {
    if (recorder_->recording()) {
        recorder_->Stop();
    } else if (editor_.macroPage().rowButtonsEnabled()) {
        recorder_->Start();
    }
    SyncView();
}

void Quorvane_DlgComposite::StopRecording() {
    if (recorder_->recording()) {
        recorder_->Stop();
        SyncView();
    }
}

void Quorvane_DlgComposite::OnRecordedAction(const model::MacroAction& action) {
    // The recorder's action goes in after the selected row, is highlighted and enables Apply. The
    // page is told not to take its delay as given.
    editor_.macroPage().AddActionRow(action, {.highlight = true,
                                              .enableApply = true,
                                              .insertAfterSelection = true,
                                              .delayAsGiven = false});
    ShowActions();
    SyncView();
}

// The option is stored under the text in the current language, so after a language change another
// entry is read. For example, "1" turns delays on, and "2" turns them off and writes "0" back. A
// failed write is only logged.
void Quorvane_DlgComposite::LoadRecordDelayOption() {
    if (services_.appProfile == nullptr) {
        return;
    }
    const std::string name = services_.language.LangText("MACRO_ACTION_RECORD_DELAY");
    const std::string stored = services_.appProfile->GetAppProfileString(kOptionSection, name, "0");
    const bool on = stored == "1";
    recorder_->SetRecordDelays(on);
    // Anything but 0 and 1 is written back as 0.
    if (!services_.appProfile->WriteAppProfileString(kOptionSection, name, on ? "1" : "0")) {
        std::fprintf(stderr, "assignment editor: the record-delays choice was not saved\n");
    }
}

void Quorvane_DlgComposite::ToggleRecordDelayOption() {
    // The recorder's choice changes even without an application profile. Only storing it needs
    // one.
    const bool on = !recorder_->recordDelays();
    recorder_->SetRecordDelays(on);
    if (services_.appProfile != nullptr) {
        const std::string name = services_.language.LangText("MACRO_ACTION_RECORD_DELAY");
        if (!services_.appProfile->WriteAppProfileString(kOptionSection, name, on ? "1" : "0")) {
            std::fprintf(stderr, "assignment editor: the record-delays choice was not saved\n");
        }
    }
    SyncView();
}

void Quorvane_DlgComposite::OnActionEditRequested(int row, int column) {
    const auto& rows = editor_.macroPage().rows();
    // Rows the page no longer has get no editor.
    if (row < 0 || row >= static_cast<int>(rows.size())) {
        return;
    }
    const model::MacroAction& action = rows[static_cast<std::size_t>(row)];
    if (column == kColumnDelay) {
        // Typing a delay is no event to record.
        StopRecording();
        actionList_->StartNumberEdit(row, column);
    } else if (column == kColumnKey) {
        QStringList names;
        for (int position = 0; position < model::kPickerPositionCount; ++position) {
            names << QString::fromStdString(model::PickerNameAt(services_.language, position));
        }
        // Offers every picker position, starting on the position of the row's current code.
        actionList_->StartListEdit(row, column, names, model::PickerPositionOfCode(action.code),
                                   kKeyListRows);
    } else if (column == kColumnAction) {
        // Index 0, the down arrow, stands for a press (release 0). Index 1, the up arrow, stands
        // for a release. OnActionEdited passes the chosen index straight on as the release value.
        actionList_->StartListEdit(row, column,
                                   {QStringLiteral("\u2193"), QStringLiteral("\u2191")},
                                   action.release == 0 ? 0 : 1, kActionListRows);
    }
}

void Quorvane_DlgComposite::OnActionEdited(int row, int column, const QString& text,
                                           int listIndex) {
    model::editor::MacroPage& page = editor_.macroPage();
    if (column == kColumnDelay) {
        // The delay is trimmed and given as text. The page may correct or refuse it, and its
        // warning is shown.
        if (std::optional<Error> warning = page.EditDelay(row, text.trimmed().toStdString())) {
            ShowError(*warning);
        }
    } else if (column == kColumnKey && listIndex >= 0) {
        const model::KeyCode code = model::PickerCodeAt(listIndex);
        const auto& rows = page.rows();
        if (row < static_cast<int>(rows.size()) &&
            rows[static_cast<std::size_t>(row)].code != code) {
            if (Status edited = page.EditKey(row, code); !edited) {
                ShowError(edited.error());
            }
        }
    } else if (column == kColumnAction && (listIndex == 0 || listIndex == 1)) {
        page.EditRelease(row, static_cast<std::uint16_t>(listIndex));
    }
    // The cell shows what the row holds now, also after a refused or corrected edit.
    ShowActions();
    SyncView();
}

void Quorvane_DlgComposite::ShowError(const Error& error) {
    // A language key gives a translated text. Without one, the error's own message is shown.
    QString text = error.languageKey.empty()
                       ? QString::fromStdString(error.message)
                       : QString::fromStdString(services_.language.LangText(error.languageKey));
    if (!error.argument.empty()) {
        // The texts are printf formats with one number or string.
        for (const QString& place : {QStringLiteral("%d"), QStringLiteral("%s")}) {
            if (const qsizetype at = text.indexOf(place); at >= 0) {
                text.replace(at, place.size(), QString::fromStdString(error.argument));
                break;
            }
        }
    }
    // When the service supplies showText, it takes the place of the message box.
    if (services_.showText) {
        services_.showText(text);
    } else {
        QMessageBox::information(this, windowTitle(), text);
    }
}

bool Quorvane_DlgComposite::AskYesNo(std::string_view languageKey) {
    const QString text = QString::fromStdString(services_.language.LangText(languageKey));
    if (services_.askYesNo) {
        return services_.askYesNo(text);
    }
    // No is the default button. Only an explicit Yes returns true.
    return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace q804
