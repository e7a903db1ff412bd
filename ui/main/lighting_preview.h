#pragma once

// The drawn keyboard imitating the selected lighting effect: a 50 ms timer (1052) steps the
// preview engine and gives the keys the frame's colour marks, touching only the keys whose
// mark changed. The timer runs only while there is something to see: the lighting view on,
// an animated effect, and the window on screen (not hidden in the notification area, not
// minimised).

#include <QObject>
#include <QTimer>

#include "lighting/lighting_state.h"
#include "lighting/preview_engine.h"

namespace q804 {

class KeyboardView;

class LightingPreview : public QObject {
    Q_OBJECT

  public:
    static constexpr int kTimerId = 1052;
    static constexpr int kPeriodMs = 50;

    LightingPreview(KeyboardView& keyboard, QObject* parent);

    // The window became visible or went away (hidden, minimised).
    void SetShown(bool shown);
    // What the panel shows; a new effect, or the view turned on, starts the effect afresh.
    void Follow(bool viewOn, const lighting::LightingState& state);

    bool Running() const { return timer_.isActive(); }
    // Tests: one tick as the timer gives it.
    void TickNow() { Tick(); }

  private:
    void Tick();
    void UpdateTimer();

    KeyboardView& keyboard_;
    QTimer timer_;
    lighting::PreviewEngine engine_;
    lighting::PreviewInput input_;
    bool viewOn_ = false;
    bool shown_ = false;
};

}  // namespace q804
