/*
 * Drives the X server for the GUI tests and measures what reaches the program. WhyNoX11Input
 * checks for the xcb platform and an xdotool binary. Xdotool runs one command while Qt's event
 * loop keeps turning. MoveTo turns a widget point into global pointer coordinates. An XInputLog
 * filters the whole application while it lives, logging key and mouse button events with X
 * timestamps; UserEventTimes then keeps only the events a user made.
 */
#include "tests/editors_gui/x11_driver.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <set>

namespace q804::testing {
namespace {

// Long enough for the longest sequence a test types in one command.
constexpr int kXdotoolTimeoutMs = 20000;

}  // namespace

std::optional<std::string> WhyNoX11Input() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return "needs an X server (run through run_under_xvfb.sh)";
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        return "xdotool is not installed";
    }
    return std::nullopt;
}

::testing::AssertionResult Xdotool(const QStringList& arguments) {
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // Bounds the wait: if xdotool neither finishes nor fails within 20 s, the loop quits anyway
    // and the still-running process is killed below.
    QTimer::singleShot(kXdotoolTimeoutMs, &loop, &QEventLoop::quit);
    process.start(QStringLiteral("xdotool"), arguments);
    // A process that failed to start is already NotRunning, and entering the loop then could only
    // end by the timer.
    if (process.state() != QProcess::NotRunning) {
        loop.exec();
    }
    const QString command = QStringLiteral("xdotool ") + arguments.join(QLatin1Char(' '));
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return ::testing::AssertionFailure() << command.toStdString() << ": did not end";
    }
    // A crash and a non-zero exit both fail, reported with Qt's error text and xdotool's standard
    // error.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return ::testing::AssertionFailure()
               << command.toStdString() << ": " << process.errorString().toStdString() << " "
               << process.readAllStandardError().toStdString();
    }
    // What the last event caused (a click's signal, a closed dialog) is handled too.
    QCoreApplication::processEvents();
    return ::testing::AssertionSuccess();
}

QStringList MoveTo(const QWidget& widget, std::optional<QPoint> at) {
    // With no point given, a 100×40 widget yields its rect centre (49, 19), mapped to screen
    // coordinates.
    const QPoint global = widget.mapToGlobal(at.value_or(widget.rect().center()));
    return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
}

XInputLog::XInputLog() {
    QCoreApplication::instance()->installEventFilter(this);
}

XInputLog::~XInputLog() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool XInputLog::eventFilter(QObject* watched, QEvent* event) {
    // The window gets each event first and hands it to its widgets; taken there, every event
    // is seen once.
    if (!watched->isWindowType()) {
        // Events at the widgets are the same ones the window already handed on, so they are
        // skipped to avoid counting twice.
        return false;
    }
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // On xcb the native scan code is the X key code, which Presses compares against.
            events.push_back({true, event->type() == QEvent::KeyPress, key->isAutoRepeat(),
                              key->nativeScanCode(), key->timestamp()});
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            events.push_back({false, event->type() == QEvent::MouseButtonPress, false,
                              static_cast<quint32>(mouse->button()), mouse->timestamp()});
            break;
        }
        default:
            break;
    }
    // Never consumes anything: every event still reaches the program unchanged.
    return false;
}

int XInputLog::Presses(quint32 xKeyCode) const {
    int presses = 0;
    for (const Event& event : events) {
        presses += event.key && event.press && event.code == xKeyCode ? 1 : 0;
    }
    return presses;
}

std::vector<quint64> XInputLog::UserEventTimes() const {
    std::vector<quint64> times;
    std::set<quint32> down;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event& event = events[i];
        if (!event.key) {
            times.push_back(event.time);
            continue;
        }
        if (event.autoRepeat) {
            continue;
        }
        if (event.press) {
            // A press of a key already down, even one not flagged as a repeat, adds no time.
            if (down.insert(event.code).second) {
                times.push_back(event.time);
            }
            continue;
        }
        // X repeats a held key as a release and press with one timestamp. Example: b pressed at 0,
        // repeat pairs at 500 and 530, released at 900, gives times 0 and 900; b stays in down
        // throughout.
        const bool repeated = i + 1 < events.size() && events[i + 1].key && events[i + 1].press &&
                              events[i + 1].code == event.code && events[i + 1].time == event.time;
        if (!repeated) {
            down.erase(event.code);
            times.push_back(event.time);
        }
    }
    return times;
}

}  // namespace q804::testing
