// The lamps on a real X server (Xvfb): Caps Lock toggled by xdotool turns the Caps lamp on
// and off through the server's indicator notices. Run by run_under_xvfb.sh.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <QtTest/QTest>
#include <array>
#include <memory>

#include "tests/ui_skin/qt_test_app.h"
#include "ui/main/host_lock_state.h"
#include "ui/main/lock_lamps.h"
#include "ui/skin/paint_hook.h"
#include "ui/skin/png_button.h"

namespace q804 {
namespace {

// How long, in milliseconds, each wait in this test may take: xdotool starting, xdotool ending,
// and a lamp following the server.
constexpr int kWaitMs = 5000;

// Runs xdotool and fails the test if it does not start, does not end within kWaitMs, or exits
// non-zero, with its standard error in the message. An ASSERT in this void helper returns from the
// helper only, and the caller carries on.
void Xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForStarted(kWaitMs));
    // qWaitFor keeps the event loop running while it polls, so the lamps can still take the
    // server's notices during the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kWaitMs));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// QImage equality compares pixels, so two pictures filled with the same colour compare equal; the
// lamp checks below rely on that.
QImage Filled(QColor colour) {
    QImage image(60, 20, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(LockLampsOnX11, CapsLockTurnsTheCapsLampOnAndOff) {
    QApplication& app = testing::TestApp();
    (void)app;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X server (run through run_under_xvfb.sh)";
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    // Windows on Wayland beside this X server: its indicators are not their keyboard's.
    EXPECT_EQ(OpenDesktopLockSource(true)->Read(), LockStates{});
    // The X source must report a Caps state and give a valid change descriptor, or the lamps would
    // have nothing to follow.
    std::unique_ptr<HostLockSource> source = OpenDesktopLockSource(false);
    const LockStates first = source->Read();
    ASSERT_TRUE(first.caps.has_value()) << "the X server tells no Caps Lock state";
    ASSERT_GE(source->ChangeDescriptor(), 0);

    PaintHookRegistry hooks;
    QWidget window;
    ImageSet pictures;
    // A lit lamp shows the blue disabled/checked picture and an unlit one shows gray, so comparing
    // the normal face with pictures.disabled shows whether buttons[0], the Caps lamp here, is lit.
    pictures.normal = pictures.hover = pictures.pressed = Filled(Qt::darkGray);
    pictures.disabled = pictures.checked = Filled(Qt::blue);
    std::array<CPngButton*, 3> buttons{};
    for (CPngButton*& button : buttons) {
        button = new CPngButton(hooks, &window);
        button->SetPictures(1, 1, pictures.normal, pictures.hover, pictures.pressed,
                            pictures.disabled, pictures.checked);
    }
    LockLamps lamps(buttons, pictures, *source);
    const bool before = *first.caps;
    // Before any key press, the lamp already matches the state the server first reported.
    EXPECT_EQ(buttons[0]->PictureOf(CPngButton::Face::kNormal) == pictures.disabled, before);

    // The press toggles Caps Lock on the X server itself; the lamp learns of it only through the
    // source.
    Xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return lamps.Shown().caps == !before; }, kWaitMs));
    EXPECT_EQ(buttons[0]->PictureOf(CPngButton::Face::kNormal) == pictures.disabled, !before);

    // A second press brings the server back to its starting state.
    Xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return lamps.Shown().caps == before; }, kWaitMs));
}

}  // namespace
}  // namespace q804
