// The Caps, Num and Scroll lamps against a source of lock states the test sets: each lamp
// shows its lock's state, a state the source does not tell leaves its lamp out, and a
// source without change notices is asked again until the lamps follow it. Then the lamps
// of the main window, drawn from the skin, on the same kind of source.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWidget>
#include <QtTest/QTest>
#include <array>
#include <vector>

#include "tests/app_gui/fake_lock_source.h"
#include "tests/app_gui/window_rig.h"
#include "ui/main/keyboard_view.h"
#include "ui/main/lock_lamps.h"
#include "ui/skin/paint_hook.h"
#include "ui/skin/png_button.h"

namespace q804::testing {
namespace {

QImage Filled(QColor colour) {
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Three lamps on a bare window, with a set whose pictures tell "off" and "on" apart.
class Lamps : public ::testing::Test {
  protected:
    Lamps() {
        pictures_.normal = Filled(Qt::darkGray);
        pictures_.hover = Filled(Qt::gray);
        pictures_.pressed = Filled(Qt::black);
        pictures_.disabled = Filled(Qt::blue);
        pictures_.checked = pictures_.disabled;
        for (int i = 0; i < 3; ++i) {
            auto* lamp = new CPngButton(hooks_, &window_);
            lamp->SetPictures(1 + 50 * i, 1, pictures_.normal, pictures_.hover, pictures_.pressed,
                              pictures_.disabled, pictures_.checked);
            lamp->setGeometry(50 * i, 0, 40, 20);
            lamps_[static_cast<std::size_t>(i)] = lamp;
        }
    }

    // What a lamp shows in each of its states: lit, off, or nothing (left out).
    enum class Look { kOff, kLit, kLeftOut, kMixed };
    Look LookOf(int i) const {
        CPngButton* lamp = lamps_[static_cast<std::size_t>(i)];
        if (lamp->isHidden()) {
            return Look::kLeftOut;
        }
        using Face = CPngButton::Face;
        const Face faces[] = {Face::kNormal, Face::kHover, Face::kPressed, Face::kChecked};
        const StatePicture& first = lamp->PictureOf(Face::kNormal);
        for (Face face : faces) {
            if (lamp->PictureOf(face) != first) {
                return Look::kMixed;  // hovering or pressing would change the lamp
            }
        }
        if (first == pictures_.disabled) {
            return Look::kLit;
        }
        return first == pictures_.normal ? Look::kOff : Look::kMixed;
    }

    QApplication& app_ = GuiApp();
    PaintHookRegistry hooks_;
    QWidget window_;
    ImageSet pictures_;
    std::array<CPngButton*, 3> lamps_{};
    FakeLockSource source_;
};

TEST_F(Lamps, EachLampShowsItsLockAndOnlyWhatTheSourceTells) {
    using L = Look;
    struct Step {
        LockStates states;
        std::array<Look, 3> looks;
    };
    const std::vector<Step> steps = {
        {{false, false, false}, {L::kOff, L::kOff, L::kOff}},
        {{true, false, false}, {L::kLit, L::kOff, L::kOff}},
        {{true, true, false}, {L::kLit, L::kLit, L::kOff}},
        {{false, true, true}, {L::kOff, L::kLit, L::kLit}},
        // A desktop that stops telling one state: that lamp goes, the others stay.
        {{std::nullopt, true, false}, {L::kLeftOut, L::kLit, L::kOff}},
        {{true, true, false}, {L::kLit, L::kLit, L::kOff}},
        {{false, false, false}, {L::kOff, L::kOff, L::kOff}},
    };
    source_.states = steps.front().states;
    LockLamps lamps(lamps_, pictures_, source_);
    for (std::size_t s = 0; s < steps.size(); ++s) {
        source_.states = steps[s].states;
        lamps.Refresh();
        EXPECT_EQ(lamps.Shown(), steps[s].states) << "step " << s;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(LookOf(i), steps[s].looks[static_cast<std::size_t>(i)])
                << "step " << s << " lamp " << i;
        }
    }
}

TEST_F(Lamps, FollowASourceWithoutNoticesByAskingAgain) {
    LockLamps lamps(lamps_, pictures_, source_);
    ASSERT_EQ(LookOf(1), Look::kOff);
    source_.states.num = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return LookOf(1) == Look::kLit; }, 5000));
    source_.states.num = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return LookOf(1) == Look::kOff; }, 5000));
}

TEST_F(Lamps, ADesktopThatTellsNothingHasNoLampsAndIsNotAskedAgain) {
    source_.states = LockStates{};
    LockLamps lamps(lamps_, pictures_, source_);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(LookOf(i), Look::kLeftOut) << i;
    }
    const int reads = source_.reads;
    QTest::qWait(3 * LockLamps::kPollMs);
    EXPECT_EQ(source_.reads, reads);
}

// Whether the drawn lamp of the main window is lit: its dot, left in the lamp, is the
// accent blue when lit and dark grey when off.
bool DrawnLit(CPngButton& lamp) {
    const QImage shot = lamp.grab().toImage();
    const int y = shot.height() / 2;
    for (int x = 4; x <= 12 && x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c.blue() > 200 && c.red() < 100) {
            return true;
        }
    }
    return false;
}

TEST(MainWindowLamps, ShowTheComputersLockStates) {
    WindowRig rig;
    rig.lockStates.states = {true, false, false};
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    CPngButton& caps = *rig.window->Button(KeyboardView::kIdLockCaps);
    CPngButton& num = *rig.window->Button(KeyboardView::kIdLockNum);
    CPngButton& scroll = *rig.window->Button(KeyboardView::kIdLockScroll);
    EXPECT_TRUE(caps.isVisibleTo(rig.window.get()));
    EXPECT_TRUE(DrawnLit(caps));
    EXPECT_FALSE(DrawnLit(num));
    EXPECT_FALSE(DrawnLit(scroll));

    rig.lockStates.states = {false, true, std::nullopt};
    EXPECT_TRUE(rig.WaitFor([&] { return DrawnLit(num) && !DrawnLit(caps); }));
    EXPECT_FALSE(scroll.isVisibleTo(rig.window.get()));
}

}  // namespace
}  // namespace q804::testing
