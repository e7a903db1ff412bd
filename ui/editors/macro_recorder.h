#pragma once

// Turns what the user types and clicks in the editor's window into macro actions with the
// time between them. Keys come through the same key-event layer as the single-key page (so a
// recorded key is the key that page would capture); mouse buttons through a filter on the
// application. Like the key capture, it hears only what reaches the editor's window: Linux
// offers no hook that sees every event of the desktop.
//
// Each event goes to AddRow with the time since the previous event (or since the start) as
// its delay; the page puts it after the selected row. Media keys and auto-repeats of a held
// key are not recorded; the media keys go on to the desktop, repeats are swallowed.
//
// On X11 a held key repeats as a release and a press at the same moment, and the toolkit
// cannot always tell such a release from the real one when it arrives. So a key's release is
// held back until the next event, or a short while: a repeated press of the same key right
// after it shows it was part of a repeat, and both are dropped. Otherwise the release is
// recorded with the time it arrived.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "model/key_tables.h"
#include "model/macro_record.h"

class QWidget;

namespace q804 {

class KeyCaptureFilter;

namespace model::editor {
struct KeyEventWords;
}

class MacroRecorder : public QObject {
    Q_OBJECT

  public:
    // A monotonic clock in milliseconds.
    using Clock = std::function<std::uint64_t()>;
    using AddRow = std::function<void(const model::MacroAction&)>;

    MacroRecorder(QWidget& window, AddRow addRow);
    ~MacroRecorder() override;

    // Clicks on this button (the one that stops the recording) are not recorded.
    void SetRecordButton(QWidget* button) { recordButton_ = button; }
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // True: the measured delays; false: the fixed delay of every recorded row.
    void SetRecordDelays(bool on) { recordDelays_ = on; }
    bool recordDelays() const { return recordDelays_; }

    void Start();
    // Records a release still held back, then stops.
    void Stop();
    bool recording() const { return recording_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool OnKey(const model::editor::KeyEventWords& words);
    // Records an event that happened at time; a release held back comes first.
    void Record(model::KeyCode code, std::uint16_t release, std::uint64_t time);
    void Add(model::KeyCode code, std::uint16_t release, std::uint64_t time);
    void FlushHeldRelease();
    void RemoveFilters();

    QPointer<QWidget> window_;
    QPointer<QWidget> recordButton_;
    AddRow addRow_;
    Clock clock_;
    std::unique_ptr<KeyCaptureFilter> keys_;
    bool recording_ = false;
    bool recordDelays_ = false;
    std::uint64_t lastEventTime_ = 0;
    struct HeldRelease {
        model::KeyCode code = model::kNoKey;
        std::uint64_t time = 0;
    };
    std::optional<HeldRelease> heldRelease_;
    QTimer heldReleaseTimer_;
    // Keys that some systems report by their release alone, pressed since the start.
    std::set<model::KeyCode> fixUpPressed_;
    struct MouseMoment {
        int type = 0;
        int button = 0;
        quint64 time = 0;
        QPoint where;
        friend bool operator==(const MouseMoment&, const MouseMoment&) = default;
    };
    std::optional<MouseMoment> lastMouse_;
};

}  // namespace q804
