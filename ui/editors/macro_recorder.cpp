#include "ui/editors/macro_recorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWidget>
#include <array>

#include "model/editor/macro_rules.h"
#include "ui/editors/key_capture_filter.h"

namespace q804 {
namespace {

// Keys that Windows reports by their release alone (Print Screen among them). X11 and
// Wayland send both halves, so their press is added only when a release comes without one.
constexpr std::array<model::KeyCode, 4> kFixUpCodes = {84, 113, 114, 0x137};
// The wait given to an added press: just before its release.
constexpr std::uint64_t kFixUpDelayMs = 2;
// How long a release waits for the press that would show it to be a repeat. The X server
// sends the two together; this only covers their reaching the program apart.
constexpr int kHeldReleaseMs = 50;

bool NeedsFixUp(model::KeyCode code) {
    for (const model::KeyCode fixUp : kFixUpCodes) {
        if (fixUp == code) {
            return true;
        }
    }
    return false;
}

model::KeyCode CodeOfButton(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return model::kMouseLeft;
        case Qt::RightButton:
            return model::kMouseRight;
        case Qt::MiddleButton:
            return model::kMouseMiddle;
        default:
            return model::kNoKey;
    }
}

}  // namespace

MacroRecorder::MacroRecorder(QWidget& window, AddRow addRow)
    : window_(&window), addRow_(std::move(addRow)) {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    clock_ = [timer] { return static_cast<std::uint64_t>(timer->elapsed()); };
    keys_ = std::make_unique<KeyCaptureFilter>(
        window, [this](const model::editor::KeyEventWords& words) { return OnKey(words); });
    heldReleaseTimer_.setSingleShot(true);
    heldReleaseTimer_.setInterval(kHeldReleaseMs);
    connect(&heldReleaseTimer_, &QTimer::timeout, this, [this] { FlushHeldRelease(); });
}

MacroRecorder::~MacroRecorder() {
    // The page that took the rows may be gone already: a release held back is dropped.
    heldRelease_.reset();
    if (recording_) {
        recording_ = false;
        RemoveFilters();
    }
}

void MacroRecorder::Start() {
    if (recording_) {
        return;
    }
    recording_ = true;
    lastEventTime_ = clock_();
    fixUpPressed_.clear();
    heldRelease_.reset();
    keys_->Install();
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
    }
}

void MacroRecorder::Stop() {
    if (!recording_) {
        return;
    }
    FlushHeldRelease();
    recording_ = false;
    RemoveFilters();
}

void MacroRecorder::RemoveFilters() {
    heldReleaseTimer_.stop();
    keys_->Remove();
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool MacroRecorder::OnKey(const model::editor::KeyEventWords& words) {
    const model::KeyCode code = model::KeyCodeOfVirtualKey(words.vk, words.keyData);
    if (code == model::kNoKey || model::IsMediaKeyCode(code)) {
        return false;
    }
    // A held key repeats (as a press, or a release and a press); it was pressed once.
    if (words.autoRepeat) {
        if (words.press && heldRelease_ && heldRelease_->code == code) {
            heldRelease_.reset();
            heldReleaseTimer_.stop();
        }
        return true;
    }
    const std::uint64_t now = clock_();
    if (words.press) {
        Record(code, 0, now);
    } else {
        FlushHeldRelease();
        heldRelease_ = HeldRelease{code, now};
        heldReleaseTimer_.start();
    }
    return true;
}

void MacroRecorder::FlushHeldRelease() {
    heldReleaseTimer_.stop();
    if (heldRelease_) {
        const HeldRelease release = *heldRelease_;
        heldRelease_.reset();
        Add(release.code, 1, release.time);
    }
}

bool MacroRecorder::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A double click arrives as press, release, double click, release: the double click
    // stands for the second press, which the macro leaves out.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || window_.isNull() || widget->window() != window_.data()) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Qt hands a click that a widget ignores on to its parents, through this filter again.
    const MouseMoment moment{static_cast<int>(type), static_cast<int>(mouse->button()),
                             mouse->timestamp(), mouse->globalPosition().toPoint()};
    if (lastMouse_ && *lastMouse_ == moment) {
        return false;
    }
    lastMouse_ = moment;
    const model::KeyCode code = CodeOfButton(mouse->button());
    if (code == model::kNoKey) {
        return false;
    }
    if (mouse->button() == Qt::LeftButton && !recordButton_.isNull() &&
        recordButton_->rect().contains(
            recordButton_->mapFromGlobal(mouse->globalPosition().toPoint()))) {
        return false;
    }
    Record(code, type == QEvent::MouseButtonRelease ? 1 : 0, clock_());
    return false;
}

void MacroRecorder::Record(model::KeyCode code, std::uint16_t release, std::uint64_t time) {
    FlushHeldRelease();
    Add(code, release, time);
}

void MacroRecorder::Add(model::KeyCode code, std::uint16_t release, std::uint64_t now) {
    if (NeedsFixUp(code)) {
        if (release == 0) {
            fixUpPressed_.insert(code);
        } else if (fixUpPressed_.erase(code) == 0) {
            addRow_({model::editor::RecordedDelay(kFixUpDelayMs, recordDelays_), code, 0});
        }
    }
    const std::uint64_t measured = now >= lastEventTime_ ? now - lastEventTime_ : 0;
    addRow_({model::editor::RecordedDelay(measured, recordDelays_), code, release});
    lastEventTime_ = now;
}

}  // namespace q804
