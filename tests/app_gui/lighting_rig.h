#pragma once

// The lighting panel's tests: a window on a simulated keyboard with the panel filled, and the
// ways to drive its controls and read back what reached the keyboard and the files.

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>
#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>
#include "common/byte_io.h"
#include "common/ini_file.h"
#include "device/sim/keyboard_memory.h"
#include "device/transfer_engine.h"
#include "lighting/lighting_state.h"
#include "tests/app_gui/window_rig.h"
#include "ui/editors/composite_dialog.h"
#include "ui/main/keyboard_view.h"
#include "ui/main/lighting_controller.h"
#include "ui/main/lighting_panel.h"
#include "ui/skin/bitmap_slider.h"
#include "ui/skin/color_static.h"
#include "ui/skin/skin_color_btn.h"
#include "ui/skin/skin_image.h"

namespace q804::testing::lighting_rig {

using lighting::MakeColour;
using Panel = LightingPanel;

inline constexpr std::size_t kRecordSize = 42;
inline constexpr std::size_t kEffectByte = 0;
inline constexpr std::size_t kBrightnessByte = 1;
inline constexpr std::size_t kSpeedByte = 2;
inline constexpr std::size_t kDirectionByte = 3;
inline constexpr std::size_t kColourfulByte = 4;
inline constexpr std::size_t kColourByte = 5;
inline constexpr std::size_t kReportRateByte = 15;
inline constexpr std::size_t kColourChoiceByte = 17;

inline constexpr int kIndexA = 64;  // kKeyA's colour index
inline constexpr int kKeyB = 1075;  // colour index 90
inline constexpr int kIndexB = 90;
inline constexpr int kFn = 1174;
inline constexpr int kIndexFn = 110;
inline constexpr int kG1 = 1000;
inline constexpr int kViewSwitch = Panel::kIdViewSwitch;

using Bytes = std::vector<std::pair<std::size_t, std::uint8_t>>;

// Names the cases of a table by their `name`.
struct ByName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& testCase) const {
        return testCase.param.name;
    }
};

inline RigOptions WithKeyboard(std::vector<std::uint8_t> effects, std::uint8_t currentProfile = 0) {
    RigOptions options;
    options.keyboard.effects = std::move(effects);
    options.keyboard.currentProfile = currentProfile;
    return options;
}

// Sets bytes of a profile's record behind the program's back.
inline void Poke(WindowRig& rig, int profile, const Bytes& bytes) {
    rig.keyboard->ModifyMemory([&](device::sim::KeyboardMemory& memory) {
        for (const auto& [offset, value] : bytes) {
            memory.lighting.at(static_cast<std::size_t>(profile) * kRecordSize + offset) = value;
        }
    });
}

inline std::uint8_t RecordByte(WindowRig& rig, int profile, std::size_t offset) {
    const auto memory = rig.keyboard->Memory();
    return memory.LightingRecord(profile)[offset];
}

inline std::array<std::uint8_t, 3> KeyColour(WindowRig& rig, int profile, int index) {
    const auto memory = rig.keyboard->Memory();
    const auto area = memory.ColourArea(profile);
    const auto at = static_cast<std::size_t>(index) * 3;
    return {area[at], area[at + 1], area[at + 2]};
}

inline std::filesystem::path ModeFile(WindowRig& rig, int profile) {
    return rig.context->perUser.UserModeFile(profile);
}

inline std::string ModeEntry(WindowRig& rig, int profile, std::string_view section,
                             std::string_view key) {
    return ReadIniString(ModeFile(rig, profile), section, key, "<missing>");
}

inline void SetModeEntry(WindowRig& rig, int profile, std::string_view section,
                         std::string_view key, std::string_view value) {
    ASSERT_TRUE(WriteIniString(ModeFile(rig, profile), section, key, value));
}

inline void StoreViewSwitch(WindowRig& rig, bool on) {
    ASSERT_TRUE(
        WriteIniString(rig.context->perUser.settingsFile, "KEYCOLOR", "DengCheck", on ? "1" : "0"));
}

inline std::string StoredViewSwitch(WindowRig& rig) {
    return ReadIniString(rig.context->perUser.settingsFile, "KEYCOLOR", "DengCheck", "<missing>");
}

// Jobs on the lighting worker done and their results shown.
inline void Settle(WindowRig& rig) {
    rig.window->Lighting().WaitIdle();
}

// The window shown on the keyboard, with the panel filled from what it holds.
inline void Arrive(WindowRig& rig) {
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->isVisible(); }));
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->Panel().EffectList().count() > 0; }));
    Settle(rig);
}

inline QWidget* Control(WindowRig& rig, int id) {
    QWidget* control = rig.window->Panel().Control(id);
    EXPECT_NE(control, nullptr) << id;
    return control;
}

inline bool Shown(WindowRig& rig, int id) {
    QWidget* control = Control(rig, id);
    return control != nullptr && control->isVisibleTo(rig.window.get());
}

inline CBitmapSlider& Slider(WindowRig& rig, int id) {
    return rig.window->Panel().Slider(id);
}

inline CSkinColorBtn& Picker(WindowRig& rig, int id) {
    return rig.window->Panel().Picker(id);
}

inline QImage PictureOf(WindowRig& rig, int id) {
    return static_cast<ColorStatic*>(Control(rig, id))->Picture();
}

inline QImage SkinPicture(WindowRig& rig, const std::string& name) {
    auto picture = LoadSkinPicture(rig.context->paths.skinDir / name);
    EXPECT_TRUE(picture) << name;
    return picture ? picture.value() : QImage();
}

inline int ShownEffect(WindowRig& rig) {
    return rig.window->Panel().EffectList().currentData().toInt();
}

// A click on a visible panel control, and what it started has happened.
inline void Click(WindowRig& rig, int id) {
    QWidget* control = Control(rig, id);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->isVisibleTo(rig.window.get())) << id << " is hidden";
    QTest::mouseClick(control, Qt::LeftButton);
    Settle(rig);
}

inline void ClickKey(WindowRig& rig, int buttonId) {
    CPngButton* button = rig.window->Button(buttonId);
    ASSERT_NE(button, nullptr) << buttonId;
    QTest::mouseClick(button, Qt::LeftButton);
    Settle(rig);
}

// Clicks a key; true when the assignment editor opened for it (it is cancelled at once).
inline bool ClickKeyOpensEditor(WindowRig& rig, int buttonId) {
    Quorvane_DlgComposite& editor = rig.window->AssignmentEditor();
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (editor.IsOpen()) {
            opened = true;
            QTest::mouseClick(static_cast<QAbstractButton*>(editor.Control(composite_id::kCancel)),
                              Qt::LeftButton);
        }
    });
    ClickKey(rig, buttonId);
    QTest::qWait(20);
    return opened;
}

inline void SelectEffect(WindowRig& rig, int code) {
    QComboBox& list = rig.window->Panel().EffectList();
    const int index = list.findData(code);
    ASSERT_GE(index, 0) << "effect " << code << " is not listed";
    ASSERT_TRUE(list.isVisibleTo(rig.window.get()));
    list.setCurrentIndex(index);
    Settle(rig);
}

inline void TurnViewOn(WindowRig& rig) {
    if (!rig.window->Lighting().ViewOn()) {
        Click(rig, kViewSwitch);
    }
    ASSERT_TRUE(rig.window->Lighting().ViewOn());
}

inline std::uint32_t MarkOf(WindowRig& rig, int buttonId) {
    CPngButton* button = rig.window->Button(buttonId);
    EXPECT_TRUE(button->IsMarked()) << buttonId << " carries no colour mark";
    return button->IsMarked() ? button->MarkColour() : 0xFFFFFFFF;
}

// Holds the lighting worker back: the keyboard work the window posts after it waits until
// Open (at the latest the gate's end), so what the user does meanwhile meets that work
// unfinished, whatever the timing. Nothing may wait for the worker (Settle) while it is shut.
class WorkerGate {
  public:
    explicit WorkerGate(WindowRig& rig) : state_(std::make_shared<State>()) {
        rig.window->Lighting().PostToWorker([state = state_] {
            std::unique_lock lock(state->mutex);
            state->reached = true;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->open; });
        });
    }
    ~WorkerGate() { Open(); }
    WorkerGate(const WorkerGate&) = delete;
    WorkerGate& operator=(const WorkerGate&) = delete;

    // The worker has done every job posted before the gate; their results are on their way to
    // the window's thread.
    bool WaitReached() {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, std::chrono::seconds(10),
                                        [&] { return state_->reached; });
    }
    void Open() {
        {
            std::lock_guard lock(state_->mutex);
            state_->open = true;
        }
        state_->changed.notify_all();
    }

  private:
    // Shared with the waiting job, which may still be leaving when the gate is gone.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool reached = false;
        bool open = false;
    };
    std::shared_ptr<State> state_;
};

// The memory writes the session sends: address and data.
class WriteLog {
  public:
    struct Write {
        device::Command command;
        int address;
        std::vector<std::uint8_t> data;
    };

    explicit WriteLog(WindowRig& rig) : rig_(rig) {
        rig.context->session().SetTrace([this](char direction, std::span<const std::uint8_t> r) {
            if (direction != '>' || r.size() <= device::report::kData) {
                return;
            }
            const auto command = static_cast<device::Command>(r[device::report::kCommand]);
            if (command != device::Command::kWriteMemory &&
                command != device::Command::kWriteKeyColours) {
                return;
            }
            const std::size_t length =
                std::min<std::size_t>(r[device::report::kLength], r.size() - device::report::kData);
            std::lock_guard lock(mutex_);
            writes_.push_back(
                {command, ReadU16(r, device::report::kAddress),
                 std::vector<std::uint8_t>(
                     r.begin() + device::report::kData,
                     r.begin() + static_cast<std::ptrdiff_t>(device::report::kData + length))});
        });
    }
    ~WriteLog() { rig_.context->session().SetTrace(nullptr); }

    std::vector<Write> Writes() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    // The one-byte lighting-memory writes at an address, in order.
    std::vector<std::uint8_t> BytesWrittenAt(int address) const {
        std::vector<std::uint8_t> values;
        for (const Write& write : Writes()) {
            if (write.command == device::Command::kWriteMemory && write.address == address &&
                write.data.size() == 1) {
                values.push_back(write.data[0]);
            }
        }
        return values;
    }

  private:
    WindowRig& rig_;
    mutable std::mutex mutex_;
    std::vector<Write> writes_;
};

}  // namespace q804::testing::lighting_rig
