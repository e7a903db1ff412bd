// The editor's window: its controls and what they are connected to, and the keys and
// desktop programs it handles itself. Opening and closing are in composite_opening.cpp, what
// each page shows in composite_pages.cpp.

#include "ui/editors/composite_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <utility>

#include "ui/editors/composite_layout.h"
#include "ui/editors/key_capture_filter.h"
#include "ui/editors/macro_recorder.h"
#include "ui/skin/color_static.h"
#include "ui/skin/layout/skin_keys.h"
#include "ui/skin/png_button.h"
#include "ui/skin/report_ctrl.h"
#include "ui/skin/skin_style.h"

namespace q804 {

using namespace composite_layout;
using model::editor::Page;

// Base classes are built before members, so services.skinDir is read before services_ takes the
// services by move.
Quorvane_DlgComposite::Quorvane_DlgComposite(EditorServices services, QWidget* parent)
    : CBaseDialog(services.skinDir, std::string(kCompositeSkinFile), parent),
      services_(std::move(services)) {
    setModal(true);
    // The capture filter and the recorder both hold this dialog and call back into it through
    // lambdas that capture this, which is why the destructor shuts them down.
    captureFilter_ = std::make_unique<KeyCaptureFilter>(
        *this, [this](const model::editor::KeyEventWords& words) { return OnCapturedKey(words); });
    recorder_ = std::make_unique<MacroRecorder>(
        *this, [this](const model::MacroAction& action) { OnRecordedAction(action); });
    BuildControls();
}

// Runs before any member is destroyed, so the recorder is stopped and the filter removed while the
// dialog their callbacks reach is still whole.
Quorvane_DlgComposite::~Quorvane_DlgComposite() {
    recorder_->Stop();
    captureFilter_->Remove();
}

// Keeps the widget under its id so Control can find it later; a repeated id replaces the earlier
// entry. The concrete type is returned so callers keep it.
template <typename Widget>
Widget* Quorvane_DlgComposite::Register(int controlId, Widget* control) {
    controls_[controlId] = control;
    return control;
}

CPngButton* Quorvane_DlgComposite::NewImageButton(int controlId) {
    return Register(controlId, new CPngButton(services_.paintHooks, this));
}

// An id never registered gives nullptr rather than inserting an empty entry.
QWidget* Quorvane_DlgComposite::Control(int controlId) const {
    auto found = controls_.find(controlId);
    return found == controls_.end() ? nullptr : found->second;
}

// Sibling widgets created later are stacked above earlier ones, so creating the kind picture first
// is what puts it under every page control.
void Quorvane_DlgComposite::BuildControls() {
    // The kind picture lies under every page control.
    kindPicture_ = NewImageButton(id::kKindPicture);
    // Disabled and without focus, it is only a picture and never acts as a button.
    kindPicture_->setEnabled(false);
    kindPicture_->setFocusPolicy(Qt::NoFocus);

    title_ = NewImageButton(id::kTitle);
    title_->setFocusPolicy(Qt::NoFocus);
    tabKey_ = NewImageButton(id::kTabKey);
    tabMacro_ = NewImageButton(id::kTabMacro);
    tabMedia_ = NewImageButton(id::kTabMedia);
    tabFunction_ = NewImageButton(id::kTabFunction);
    clear_ = NewImageButton(id::kClear);
    osk_ = NewImageButton(id::kOnScreenKeyboard);
    ok_ = NewImageButton(id::kOk);
    cancel_ = NewImageButton(id::kCancel);
    // With no focus on any image button, Tab and Space can never land on one or press it.
    for (CPngButton* button :
         {tabKey_, tabMacro_, tabMedia_, tabFunction_, clear_, osk_, ok_, cancel_}) {
        button->setFocusPolicy(Qt::NoFocus);
    }
    // Neither default nor auto-default, so Enter never presses it.
    apply_ = Register(id::kApply, new QPushButton(this));
    apply_->setAutoDefault(false);
    apply_->setDefault(false);
    // In the style sheet below each colour is formatted as six lowercase hex digits padded with
    // zeros, so a value of 0x1A2B becomes #001a2b.
    apply_->setFocusPolicy(Qt::NoFocus);
    // Drawn in the skin's colours: the layout has no picture for it.
    apply_->setStyleSheet(
        QStringLiteral("QPushButton { background: #%1; color: #%2; border: 1px solid #%3;"
                       " border-radius: 6px; }"
                       "QPushButton:hover { border-color: #%4; }"
                       "QPushButton:disabled { background: #%5; color: #%6; border-color: #%7; }")
            .arg(style::kCapBottom, 6, 16, QChar('0'))
            .arg(style::kText, 6, 16, QChar('0'))
            .arg(style::kCapBorder, 6, 16, QChar('0'))
            .arg(style::kAccent, 6, 16, QChar('0'))
            .arg(style::kCard, 6, 16, QChar('0'))
            .arg(style::kTextDisabled, 6, 16, QChar('0'))
            .arg(style::kCardBorder, 6, 16, QChar('0')));

    // Every label is registered and given the same text colour; fonts are set later in ApplyFonts.
    auto newStatic = [this](int controlId) {
        auto* label = Register(controlId, new ColorStatic(this));
        label->SetTextColour(kStaticColour);
        return label;
    };
    heading_ = newStatic(id::kHeading);
    singleKeyHint_ = newStatic(id::kSingleKeyHint);
    keyboardLabel_ = newStatic(id::kKeyboardLabel);
    mouseLabel_ = newStatic(id::kMouseLabel);
    mediaHint_ = newStatic(id::kMediaHint);
    functionHint_ = newStatic(id::kFunctionHint);
    macroNameLabel_ = newStatic(id::kMacroNameLabel);
    loopCountLabel_ = newStatic(id::kLoopCountLabel);
    recordDelayLabel_ = newStatic(id::kRecordDelayLabel);

    keyField_ = Register(id::kKeyField, new QLineEdit(this));
    keyField_->setReadOnly(true);
    keyField_->setAlignment(Qt::AlignCenter);
    keyField_->setContextMenuPolicy(Qt::NoContextMenu);
    // The field only shows a key's name; focus must not highlight it as if to be typed over.
    connect(keyField_, &QLineEdit::selectionChanged, this, [this] {
        // deselect itself emits selectionChanged again; this check finds nothing selected on that
        // second call, so the handler does not loop.
        if (keyField_->hasSelectedText()) {
            keyField_->deselect();
        }
    });
    chooseKeyboard_ = Register(id::kChooseKeyboard, new QCheckBox(this));
    chooseMouse_ = Register(id::kChooseMouse, new QCheckBox(this));
    mouseList_ = Register(id::kMouseList, new QComboBox(this));
    mediaList_ = Register(id::kMediaList, new QComboBox(this));
    functionList_ = Register(id::kFunctionList, new QComboBox(this));

    // Each macro button is kept both in macroButtons_ and, through NewImageButton, in controls_
    // under the same id.
    macroList_ = Register(id::kMacroList, new QComboBox(this));
    for (const Placement& place : kMacroButtonPlaces) {
        macroButtons_[place.control] = NewImageButton(place.control);
        macroButtons_[place.control]->setFocusPolicy(Qt::NoFocus);
    }
    actionList_ = Register(id::kActionList, new CReportCtrl(this));
    actionList_->SetGridLines(true);
    actionList_->SetFullRowSelect(true);
    actionList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    loopCount_ = Register(id::kLoopCount, new QLineEdit(this));
    // Caps typed input at eight characters; the editor may still correct what is typed.
    loopCount_->setMaxLength(8);
    recordDelay_ = Register(id::kRecordDelay, new QCheckBox(this));

    // Must come after every widget above exists, since ApplyFonts dereferences them all.
    ApplyFonts();

    // Each handler changes the editor model first and then SyncView redraws the controls from it,
    // so the model is the only source of what the page shows.
    connect(tabKey_, &QAbstractButton::clicked, this, [this] {
        editor_.ClickTab(Page::kSingleKey);
        SyncView();
    });
    connect(tabMacro_, &QAbstractButton::clicked, this, [this] {
        editor_.ClickTab(Page::kMacro);
        SyncView();
    });
    connect(tabMedia_, &QAbstractButton::clicked, this, [this] {
        editor_.ClickTab(Page::kMedia);
        SyncView();
    });
    connect(tabFunction_, &QAbstractButton::clicked, this, [this] {
        editor_.ClickTab(Page::kFunction);
        SyncView();
    });
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        editor_.ClickClear();
        SyncView();
    });
    connect(chooseKeyboard_, &QAbstractButton::clicked, this, [this] {
        editor_.ChooseKeyboard();
        SyncView();
    });
    connect(chooseMouse_, &QAbstractButton::clicked, this, [this] {
        editor_.ChooseMouse();
        SyncView();
    });
    // activated fires only on a user's choice, not when code sets the index, so the lists' refresh
    // from the model does not feed back into it.
    connect(mouseList_, &QComboBox::activated, this,
            [this](int index) { editor_.SelectMouseEntry(index); });
    connect(mediaList_, &QComboBox::activated, this,
            [this](int index) { editor_.SelectMediaEntry(index); });
    connect(functionList_, &QComboBox::activated, this,
            [this](int index) { editor_.SelectFunctionEntry(index); });
    WireMacroPage();
    // textEdited is not emitted by setText, so writing the corrected text back does not run this
    // handler again; a correction is written only when the editor returns one.
    connect(loopCount_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (auto corrected = editor_.SetLoopCountText(text.toStdString())) {
            loopCount_->setText(QString::fromStdString(*corrected));
        }
        SyncView();
    });
    // OK commits the edit before closing; Cancel closes without committing.
    connect(ok_, &QAbstractButton::clicked, this, [this] {
        ApplyEdit();
        done(kResultOk);
    });
    connect(cancel_, &QAbstractButton::clicked, this, [this] { done(kResultCancel); });
    // The editor's Apply commits to the working configuration and enables the main
    // window's Apply; only that one writes to the keyboard.
    connect(apply_, &QPushButton::clicked, this, [this] { ApplyEdit(); });
    // Nothing starts while onScreenKeyboard_ is empty; see StartOnScreenKeyboard.
    connect(osk_, &QAbstractButton::clicked, this, [this] { StartOnScreenKeyboard(); });
}

void Quorvane_DlgComposite::ApplyFonts() {
    keyField_->setFont(FontOfPoints(kKeyFieldPoints));
    for (QWidget* list :
         {static_cast<QWidget*>(mouseList_), static_cast<QWidget*>(mediaList_),
          static_cast<QWidget*>(functionList_), static_cast<QWidget*>(macroList_)}) {
        list->setFont(FontOfPoints(kListPoints));
    }
    actionList_->setFont(FontOfPoints(kActionListPoints));
    for (ColorStatic* label :
         {heading_, singleKeyHint_, keyboardLabel_, mouseLabel_, mediaHint_, functionHint_,
          macroNameLabel_, loopCountLabel_, recordDelayLabel_}) {
        label->SetFontFace(kFontFace, kStaticPoints);
    }
}

// Without a gBank hook the bank is 0; any nonzero value becomes 1, so a hook returning 2 gives
// bank 1.
int Quorvane_DlgComposite::Bank() const {
    return services_.gBank ? (services_.gBank() == 0 ? 0 : 1) : 0;
}

int Quorvane_DlgComposite::CurrentProfile() const {
    return services_.session.CurrentProfile();
}

// The text comes from the language service for the given key and language index.
QString Quorvane_DlgComposite::Text(std::string_view key, int languageIndex) const {
    return QString::fromStdString(services_.language.LangText(key, languageIndex));
}

void Quorvane_DlgComposite::keyPressEvent(QKeyEvent* event) {
    // Accepting these keys without calling the base keeps QDialog's own handling, closing on
    // Escape and pressing a default button on Enter, from running.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Neither closes the editor: OK and Cancel are buttons to be clicked.
            event->accept();
            return;
        // F1 shows the help page instead of reaching the base class.
        case Qt::Key_F1:
            OpenHelp();
            event->accept();
            return;
        default:
            CBaseDialog::keyPressEvent(event);
    }
}

// The releases of the same keys are swallowed too, so the base class never sees a release whose
// press it did not get.
void Quorvane_DlgComposite::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    CBaseDialog::keyReleaseEvent(event);
}

void Quorvane_DlgComposite::OpenHelp() {
    const QUrl page =
        QUrl::fromLocalFile(QString::fromStdString((services_.helpDir / "index.html").string()));
    // A supplied openUrl hook takes the place of the desktop's handler for the local index.html in
    // the help folder.
    if (services_.openUrl) {
        services_.openUrl(page);
    } else {
        QDesktopServices::openUrl(page);
    }
}

void Quorvane_DlgComposite::StartOnScreenKeyboard() {
    if (onScreenKeyboard_.isEmpty()) {
        return;
    }
    // A supplied startDetached hook replaces QProcess; either way the program is started with no
    // arguments and whether it started is not checked.
    if (services_.startDetached) {
        services_.startDetached(onScreenKeyboard_);
    } else {
        QProcess::startDetached(onScreenKeyboard_, {});
    }
}

}  // namespace q804
