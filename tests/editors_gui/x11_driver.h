#pragma once

// Real input for the tests that run under Xvfb (run_under_xvfb.sh): xdotool moves the X
// server's pointer and presses its keys, so events reach the program as a user's would,
// through the X server and Qt's xcb platform.

#include <gtest/gtest.h>

#include <QObject>
#include <QPoint>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace q804::testing {

// Why real input cannot be given here (no X server, no xdotool), or nothing.
std::optional<std::string> WhyNoX11Input();

// Runs one xdotool command line and keeps the event loop running without pause until it has
// ended, so that every event it sends is handled as soon as it arrives.
::testing::AssertionResult Xdotool(const QStringList& arguments);

// xdotool arguments that put the pointer on a point of a widget (its middle by default).
QStringList MoveTo(const QWidget& widget, std::optional<QPoint> at = std::nullopt);

// How long a test waits for what real input should bring about.
inline constexpr int kX11WaitMs = 3000;
// How far a recorded delay may lie from the wait xdotool made: the X server, the event loop
// and a busy machine all stand between the two.
inline constexpr int kX11DelayToleranceMs = 60;

// X key codes (evdev + 8) of right-hand modifiers: xdotool types a key symbol on whichever
// key carries it, so a key that must be the right-hand one is given by its code.
inline constexpr int kXKeyRightCtrl = 105;
inline constexpr int kXKeyRightShift = 62;

// The key and mouse button events that reach the program's windows, with the X server's
// time of each: how long apart the events really were, whatever delayed the program that
// sent them or the one that receives them.
class XInputLog : public QObject {
  public:
    struct Event {
        bool key = false;
        bool press = false;
        bool autoRepeat = false;
        quint32 code = 0;  // X key code, or mouse button
        quint64 time = 0;  // the X server's milliseconds
    };

    XInputLog();
    ~XInputLog() override;

    // Presses of an X key code, repeats included.
    int Presses(quint32 xKeyCode) const;
    // The times of the events a user made: a held key's repeats (a press, or a release and
    // a press at the same moment) left out.
    std::vector<quint64> UserEventTimes() const;

    std::vector<Event> events;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace q804::testing
