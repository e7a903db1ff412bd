// What a user can tell about the controls of the running program: every control of the
// main window (in each lighting effect's layout, with the layout flipped or not), of the
// assignment editor on each of its pages and of the profile manager carries a tooltip from
// the language file, in both languages; and the effect list looks like a list, not like a
// field waiting for input, until the keyboard brings the focus to it.
//
// The rule: every visible, enabled control (button, check box, drop-down list, list, field,
// slider, clickable picture) has a tooltip of its own. Captions do not excuse one: "Reset"
// or "125" does not say what is reset or counted. Parts of a control (a list's headers, an
// editable drop-down list's text field) count as the control.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest/QTest>
#include <string>

#include "shell/shell_messages.h"
#include "tests/app_gui/lighting_rig.h"
#include "ui/main/profile_dialog.h"
#include "ui/skin/report_ctrl.h"
#include "ui/skin/skin_style.h"

namespace q804::testing {
namespace {

using namespace lighting_rig;
namespace id = composite_id;

bool IsControl(const QWidget* w) {
    if (qobject_cast<const QAbstractButton*>(w) != nullptr ||
        qobject_cast<const QComboBox*>(w) != nullptr ||
        qobject_cast<const QAbstractItemView*>(w) != nullptr ||
        qobject_cast<const QLineEdit*>(w) != nullptr ||
        qobject_cast<const QAbstractSlider*>(w) != nullptr ||
        qobject_cast<const CBitmapSlider*>(w) != nullptr) {
        return true;
    }
    // A picture of the lighting panel that takes clicks; captions let them through.
    return qobject_cast<const ColorStatic*>(w) != nullptr &&
           !w->testAttribute(Qt::WA_TransparentForMouseEvents);
}

QString TooltipOf(const QWidget* w) {
    if (const auto* button = qobject_cast<const CPngButton*>(w)) {
        return button->TooltipActive() ? button->TooltipText() : QString();
    }
    return w->toolTip();
}

std::string Describe(const QWidget* w) {
    const QRect g = w->geometry();
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        text = button->text();
    }
    return std::string(w->metaObject()->className()) + " '" + w->objectName().toStdString() +
           "' \"" + text.toStdString() + "\" at " + std::to_string(g.x()) + "," +
           std::to_string(g.y()) + " " + std::to_string(g.width()) + "x" +
           std::to_string(g.height());
}

// The controls of a window a user can see and use, and those of them that say nothing when
// pointed at.
struct Walk {
    int controls = 0;
    std::vector<std::string> unexplained;
};

Walk WalkControls(QWidget& window) {
    Walk walk;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!IsControl(w) || w->isWindow() || !w->isVisibleTo(&window) || !w->isEnabled()) {
            continue;
        }
        bool part = false;
        for (QWidget* up = w->parentWidget(); up != nullptr && up != &window;
             up = up->parentWidget()) {
            part = part || IsControl(up);
        }
        if (part) {
            continue;
        }
        ++walk.controls;
        const QString tip = TooltipOf(w).trimmed();
        if (tip.isEmpty() || tip.contains(QLatin1String(kMissingText))) {
            walk.unexplained.push_back(Describe(w) +
                                       (tip.isEmpty() ? "" : ": " + tip.toStdString()));
        }
    }
    return walk;
}

// `atLeast`: the controls the walk must find, so that a walk finding nothing cannot pass.
void ExpectAllExplained(QWidget& window, const std::string& where, int atLeast) {
    const Walk walk = WalkControls(window);
    EXPECT_GE(walk.controls, atLeast) << where;
    for (const std::string& control : walk.unexplained) {
        ADD_FAILURE() << where << ": no tooltip on " << control;
    }
}

struct Language {
    const char* name;
    int index;  // position in the supported languages
};

class ControlHelp : public ::testing::TestWithParam<Language> {
  protected:
    void SetUp() override {
        Arrive(rig);
        rig.window->HandleMessage(shell::kMsgRelabel, shell::kCodeLang, GetParam().index);
    }
    std::string Lang(std::string_view key) {
        return rig.context->language.LangText(key, GetParam().index);
    }

    WindowRig rig;
};

// The 106 keys, the nine G keys and Fn, and the buttons around them (146 today).
constexpr int kKeysAndAround = 106 + 9 + 1 + 24;

TEST_P(ControlHelp, EveryControlOfTheMainWindowSaysWhatItDoes) {
    CQuorvaneDlg& window = *rig.window;
    ExpectAllExplained(window, "function view", kKeysAndAround);
    // The strip above the keys, flipped: the extra keys D1-D6 take part.
    ClickKey(rig, KeyboardView::kIdFlipLeft);
    ExpectAllExplained(window, "flipped layout", kKeysAndAround + 2);
    ClickKey(rig, KeyboardView::kIdFlipLeft);
    // The lighting panel in the layout of every effect the keyboard lists.
    TurnViewOn(rig);
    QComboBox& effects = window.Panel().EffectList();
    for (int i = 0; i < effects.count(); ++i) {
        effects.setCurrentIndex(i);
        Settle(rig);
        ExpectAllExplained(window, "effect " + effects.itemText(i).toStdString(),
                           kKeysAndAround + 10);
    }
    // The captions that do not say it themselves.
    EXPECT_EQ(window.Button(KeyboardView::kIdDefaults)->TooltipText().toStdString(),
              Lang("TIP_MAIN_RESET"));
    EXPECT_EQ(window.Button(KeyboardView::kIdViewSwitch)->TooltipText().toStdString(),
              Lang("TIP_MAIN_SWITCH"));
}

TEST_P(ControlHelp, EveryControlOfTheEditorSaysWhatItDoesOnEveryPage) {
    Quorvane_DlgComposite& editor = rig.window->AssignmentEditor();
    ASSERT_EQ(editor.PrepareOpen(kKeyA), Quorvane_DlgComposite::kReady);
    editor.show();
    auto click = [&](int control) {
        auto* button = qobject_cast<QAbstractButton*>(editor.Control(control));
        ASSERT_NE(button, nullptr) << control;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const std::pair<int, const char*> pages[] = {{id::kTabKey, "single key"},
                                                 {id::kTabMacro, "macro"},
                                                 {id::kTabMedia, "multimedia"},
                                                 {id::kTabFunction, "function"}};
    for (const auto& [tab, name] : pages) {
        click(tab);
        ExpectAllExplained(editor, name, 9);
    }
    click(id::kTabKey);
    click(id::kChooseMouse);  // the mouse list comes alive
    ExpectAllExplained(editor, "single key, mouse action", 11);
    editor.CloseIfOpen();

    // The macro manager, with a macro to work on.
    ASSERT_EQ(editor.PrepareOpen(1143), Quorvane_DlgComposite::kReady);
    editor.show();
    click(id::kMacroAdd);
    ExpectAllExplained(editor, "macro manager", 15);
    editor.CloseIfOpen();
}

TEST_P(ControlHelp, EveryControlOfTheProfileManagerSaysWhatItDoes) {
    CQuorvane_DlgProfile& manager = rig.window->ProfileManager();
    ASSERT_TRUE(manager.PrepareOpen());
    manager.show();
    manager.List().SelectItem(0);
    ExpectAllExplained(manager, "profile manager", 6);
    manager.CloseIfOpen();
}

INSTANTIATE_TEST_SUITE_P(Languages, ControlHelp,
                         ::testing::Values(Language{"Chinese", 0}, Language{"English", 1}),
                         [](const auto& language) { return std::string(language.param.name); });

// ---------------------------------------------------------------- the effect list's focus

bool BorderIsAccent(QComboBox& list) {
    const QImage shot = list.grab().toImage();
    return shot.pixelColor(shot.width() / 3, 0) == QColor::fromRgb(style::kAccent);
}

TEST(EffectList, OpensWithoutAFocusRingAndShowsOneWhenTheKeyboardBringsTheFocus) {
    WindowRig rig;
    Arrive(rig);
    TurnViewOn(rig);
    QComboBox& list = rig.window->Panel().EffectList();
    rig.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.window.get()));
    // As the window opens: the list is the first control that takes the focus.
    list.setFocus(Qt::ActiveWindowFocusReason);
    ASSERT_TRUE(list.hasFocus());
    EXPECT_FALSE(BorderIsAccent(list));

    // Still usable from the keyboard: Tab reaches it, and then it shows the ring.
    QTest::keyClick(&list, Qt::Key_Tab);
    for (int presses = 0; presses < 40 && !list.hasFocus(); ++presses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_TRUE(list.hasFocus()) << "Tab never reaches the effect list";
    EXPECT_TRUE(BorderIsAccent(list));
    QTest::keyClick(&list, Qt::Key_F4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.view()->isVisible(); }));

    // The open list marks its current entry with the selection colour alone, without the
    // dotted focus frame of a field.
    QAbstractItemView& view = *list.view();
    const QRect row = view.visualRect(view.currentIndex());
    ASSERT_TRUE(row.isValid());
    const QImage shot = view.viewport()->grab().toImage();
    const QColor edge = shot.pixelColor(row.left() + 2, row.top());
    for (int x = row.left() + 2; x < row.right() - 2; ++x) {
        EXPECT_EQ(shot.pixelColor(x, row.top()), edge) << "x " << x;
    }
    list.hidePopup();
}

}  // namespace
}  // namespace q804::testing
