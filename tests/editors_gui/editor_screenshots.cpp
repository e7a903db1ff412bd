// editor_screenshots <folder>: renders the assignment editor's pages offscreen, each as the
// simulated keyboard and the English texts fill it, into editor-single-key.png,
// editor-macro.png, editor-media.png, editor-function.png and, opened from the macro-edit
// button, editor-macro-manager.png; then a macro named and recorded there through the page's
// own controls, while recording (editor-macro-recording.png) and once stopped
// (editor-macro-recorded.png).

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/settings.h"
#include "lang/language.h"
#include "model/assignment_store.h"
#include "model/device_state.h"
#include "tests/support/arranged_store.h"
#include "tests/support/session_rig.h"
#include "tests/support/temp_dir.h"
#include "tests/ui_skin/qt_test_app.h"
#include "ui/editors/composite_dialog.h"
#include "ui/editors/macro_recorder.h"

namespace {

using namespace q804;

// Builds a macro of eight actions, more rows than the fixture's macros, so the list in the
// screenshot shows presses and releases of several keys.
model::MacroRecord Macro(std::uint16_t id, const char16_t* name, std::uint8_t loops) {
    model::MacroRecord macro;
    macro.setId(id);
    macro.setName(name);
    macro.setLoopCount(loops);
    model::MacroAction actions[] = {{32, 0x01D, 0}, {48, 0x02E, 0}, {20, 0x02E, 1}, {120, 0x01D, 1},
                                    {30, 0x01D, 0}, {52, 0x02F, 0}, {24, 0x02F, 1}, {0, 0x01D, 1}};
    macro.setActions(actions);
    return macro;
}

// Returns false after printing the path when the PNG cannot be written; main then exits with 1.
bool Save(QWidget& dialog, const std::filesystem::path& file) {
    if (!testing::ShapedShot(dialog).save(QString::fromStdString(file.string()), "PNG")) {
        std::fprintf(stderr, "editor_screenshots: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

void Click(Quorvane_DlgComposite& dialog, int control) {
    // The id must name a button; click() runs the click directly, with no mouse events and no need
    // for an active window.
    static_cast<QAbstractButton*>(dialog.Control(control))->click();
}

void SendKey(QWidget& to, QEvent::Type type, Qt::Key key, const QString& text = {},
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(type, key, modifiers, text);
    // sendEvent delivers synchronously, so the widget has handled the key before this returns.
    QApplication::sendEvent(&to, &event);
}

// The macro manager with a macro named by typing and recorded from keys and a click, the
// waits between them as a user's might be: once while recording, once stopped.
bool RecordedMacroShots(Quorvane_DlgComposite& dialog, const std::filesystem::path& out) {
    namespace id = composite_id;
    // 1143 is the key whose editor offers the macro page.
    if (dialog.PrepareOpen(1143) != Quorvane_DlgComposite::kReady) {
        std::fprintf(stderr, "editor_screenshots: the macro manager did not open\n");
        return false;
    }
    dialog.show();
    Click(dialog, id::kMacroAdd);
    // The macro list is an editable combo box; its line edit holds the current macro's name.
    QLineEdit& name = *static_cast<QComboBox*>(dialog.Control(id::kMacroList))->lineEdit();
    name.selectAll();
    // Emptying the field first, so that the typed letters replace the name Add gave rather than
    // extend it.
    SendKey(name, QEvent::KeyPress, Qt::Key_Delete);
    for (const QChar letter : QStringLiteral("Say hi")) {
        // Key_unknown with the letter as text makes the line edit insert that text.
        SendKey(name, QEvent::KeyPress, Qt::Key_unknown, letter);
    }

    // The recorder reads this clock, which starts at 0 and moves only by each event's after, so
    // the shot's delays do not depend on real time.
    std::uint64_t now = 0;
    dialog.Recorder().SetClock([&now] { return now; });
    // The checkbox toggles on each click, so it is clicked only when recording delays is off.
    if (!dialog.Recorder().recordDelays()) {
        Click(dialog, id::kRecordDelay);
    }
    Click(dialog, id::kRecord);
    QWidget& rows = *dialog.Control(id::kActionList);
    struct Event {
        std::uint64_t after;
        QEvent::Type type;
        Qt::Key key;
        const char* text;
    };
    // after is added to the clock before the event: the Shift press comes at 400, the H press at
    // 495, its release at 555.
    const Event events[] = {
        {400, QEvent::KeyPress, Qt::Key_Shift, ""},
        {95, QEvent::KeyPress, Qt::Key_H, "H"},
        {60, QEvent::KeyRelease, Qt::Key_H, "H"},
        {40, QEvent::KeyRelease, Qt::Key_Shift, ""},
        {120, QEvent::KeyPress, Qt::Key_I, "i"},
        {85, QEvent::KeyRelease, Qt::Key_I, "i"},
        {210, QEvent::KeyPress, Qt::Key_Return, "\r"},
        {70, QEvent::KeyRelease, Qt::Key_Return, "\r"},
    };
    for (const Event& event : events) {
        now += event.after;
        // Only the Shift press carries the Shift modifier; every other event is sent with none.
        SendKey(rows, event.type, event.key, QString::fromLatin1(event.text),
                event.key == Qt::Key_Shift && event.type == QEvent::KeyPress ? Qt::ShiftModifier
                                                                             : Qt::NoModifier);
    }
    // A click beside the rows, on the name's label.
    QWidget& label = *dialog.Control(id::kMacroNameLabel);
    // The centre in the label's own coordinates; mapToGlobal gives the matching screen point for
    // the event.
    const QPointF inLabel = label.rect().center();
    for (const auto& [after, type] :
         {std::pair{300, QEvent::MouseButtonPress}, std::pair{45, QEvent::MouseButtonRelease}}) {
        // Press 300 ms after the last key, release 45 ms later.
        now += static_cast<std::uint64_t>(after);
        QMouseEvent click(type, inLabel, label.mapToGlobal(inLabel), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&label, &click);
    }
    // Lets pending work and repaints run so the grab shows the rows just recorded.
    QApplication::processEvents();
    if (!Save(dialog, out / "editor-macro-recording.png")) {
        return false;
    }
    // A second click on the record button stops the recording.
    Click(dialog, id::kRecord);
    QApplication::processEvents();
    const bool saved = Save(dialog, out / "editor-macro-recorded.png");
    // Closed before returning so the dialog is not left open when main ends.
    dialog.CloseIfOpen();
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is made, so the offscreen platform is the one loaded and no display
    // is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked after QApplication has removed its own options from argc and argv; a wrong count
    // exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: editor_screenshots <folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    // The settings live in a temporary folder that goes away with dir.
    testing::TempDir dir;
    SettingsKey settings = SettingsKey::Open(dir / "config");
    LanguageTables language(Q804_RUNTIME_DIR, settings, 0x0409);
    testing::SessionRig rig;
    model::AssignmentStore& store = testing::ArrangedStore(*rig.session);
    // Ids 1 and 2, with 1 and 3 loops, fill the macro list shown in the screenshots.
    store.working.macros().push_back(Macro(1, u"Copy and paste", 1));
    store.working.macros().push_back(Macro(2, u"Build and run", 3));
    PaintHookRegistry hooks;

    // Every shot rewrites the same key of profile 0, so each page opens on the function chosen for
    // it.
    auto entry = [&](std::uint16_t type, std::uint32_t value) {
        model::AssignmentEntry e;
        e.type = type;
        e.value = value;
        store.working.SetEntry(0, 0x3A, e);  // Caps Lock
    };
    EditorServices services{.session = *rig.session,
                            .store = store,
                            .language = language,
                            .paintHooks = hooks,
                            .skinDir = std::filesystem::path(Q804_RUNTIME_DIR) / "Skins",
                            .helpDir = std::filesystem::path(Q804_RUNTIME_DIR) / "Help"};
    // A fixed program path, so the page does not depend on what the machine has installed.
    services.findOnScreenKeyboard = [] { return QStringLiteral("/usr/bin/onboard"); };
    Quorvane_DlgComposite dialog(services);

    struct Shot {
        const char* file;
        std::uint16_t type;
        std::uint32_t value;
        model::KeyButtonId button;
    };
    // Each row gives the PNG file, the entry type and value written before opening, and the key to
    // open; the last has type 0 and opens key 1143.
    const Shot shots[] = {
        {"editor-single-key.png", 2, 0x15C, 1069},  // Caps Lock as Right Win
        {"editor-macro.png", 4, 2, 1069},          {"editor-media.png", 7, 1, 1069},  // Play/Pause
        {"editor-function.png", 8, 8, 1069},       {"editor-macro-manager.png", 0, 0, 1143},
    };
    for (const Shot& shot : shots) {
        entry(shot.type, shot.value);
        // Any state other than kReady ends the program with 1 and leaves the remaining shots
        // unmade.
        if (dialog.PrepareOpen(shot.button) != Quorvane_DlgComposite::kReady) {
            std::fprintf(stderr, "editor_screenshots: the editor did not open\n");
            return 1;
        }
        dialog.show();
        QApplication::processEvents();
        if (!Save(dialog, out / shot.file)) {
            return 1;
        }
        // The same dialog is reused, so it is closed before the next PrepareOpen.
        dialog.CloseIfOpen();
    }
    // Exits with 0 only when every page and both recording shots were saved.
    return RecordedMacroShots(dialog, out) ? 0 : 1;
}
