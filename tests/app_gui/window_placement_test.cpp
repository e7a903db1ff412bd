// The editor belongs to the main window as its transient child: on Wayland, where a program
// cannot place its own windows, that is what lets the compositor put the editor over the
// keyboard window instead of anywhere on the desktop.

#include <gtest/gtest.h>

#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include "tests/app_gui/window_rig.h"
#include "ui/editors/composite_dialog.h"
#include "ui/editors/composite_layout.h"

namespace q804::testing {
namespace {

using Dlg = CQuorvaneDlg;

TEST(WindowPlacement, TheEditorIsATransientChildOfTheMainWindow) {
    WindowRig rig;
    rig.Init();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->isVisible(); }));
    Quorvane_DlgComposite& editor = rig.window->AssignmentEditor();
    bool opened = false;
    QWindow* transientParent = nullptr;
    QTimer::singleShot(0, [&] {
        if (!editor.IsOpen()) {
            return;
        }
        opened = true;
        transientParent = editor.windowHandle()->transientParent();
        QTest::mouseClick(static_cast<QAbstractButton*>(editor.Control(composite_id::kCancel)),
                          Qt::LeftButton);
    });
    QTest::mouseClick(rig.window->Button(Dlg::kIdMacro), Qt::LeftButton);
    QTest::qWait(20);
    ASSERT_TRUE(opened);
    EXPECT_EQ(transientParent, rig.window->windowHandle());
}

}  // namespace
}  // namespace q804::testing
