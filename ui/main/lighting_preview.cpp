/*
 * Drives the drawn keyboard's imitation of the chosen lighting effect. Follow and SetShown record
 * whether the view is on, the effect input and whether the window is visible, and each then calls
 * UpdateTimer, which runs the 50 ms timer only while all three allow an animated effect. Each
 * timeout runs Tick, which steps the preview engine with the last input and hands the keyboard
 * view one colour mark per markable key.
 */
#include "ui/main/lighting_preview.h"

#include <array>
#include <ctime>
#include <optional>

#include "ui/main/keyboard_view.h"

namespace q804 {

namespace {

// Seconds since the epoch, cut to 32 bits; the engine takes it once as its start value and keeps
// the function as its clock.
std::uint32_t SecondsNow() {
    return static_cast<std::uint32_t>(std::time(nullptr));
}

}  // namespace

LightingPreview::LightingPreview(KeyboardView& keyboard, QObject* parent)
    : QObject(parent), keyboard_(keyboard), engine_(SecondsNow(), SecondsNow) {
    timer_.setInterval(kPeriodMs);
    // A coarse timer lets the system bundle the wake-ups; the animation does not need better.
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &LightingPreview::Tick);
}

void LightingPreview::SetShown(bool shown) {
    shown_ = shown;
    UpdateTimer();
}

void LightingPreview::Follow(bool viewOn, const lighting::LightingState& state) {
    // This compares against the input still held from the last call. Turning the view on, or any
    // change of effect, restarts the animation; a change of colour or direction alone keeps it
    // going.
    if ((viewOn && !viewOn_) || state.effect != input_.effect) {
        engine_.Restart();
    }
    viewOn_ = viewOn;
    input_ = {.effect = state.effect,
              .direction = state.direction,
              .colourful = state.colourful,
              .colour = state.colour};
    UpdateTimer();
}

void LightingPreview::UpdateTimer() {
    const bool wanted = viewOn_ && shown_ && lighting::PreviewAnimates(input_.effect);
    if (wanted && !timer_.isActive()) {
        timer_.start();
    } else if (!wanted && timer_.isActive()) {
        timer_.stop();
    }
}

void LightingPreview::Tick() {
    // A tick already queued when the timer stopped must not wipe the per-key effect's colours.
    if (!viewOn_ || !lighting::PreviewAnimates(input_.effect)) {
        return;
    }
    const lighting::PreviewFrame& frame = engine_.Tick(input_);
    std::array<KeyboardView::KeyMark, lighting::kPreviewMarkableCount> marks;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const int id = lighting::kPreviewMarkableKeys[i];
        const lighting::PreviewMark& mark = frame.Of(id);
        // A key whose mark is not shown gets no colour at all, which differs from being given a
        // colour.
        marks[i] = {
            .id = id,
            .colour = mark.shown ? std::optional<std::uint32_t>(mark.colour) : std::nullopt};
    }
    keyboard_.ShowColourMarks(marks);
}

}  // namespace q804
