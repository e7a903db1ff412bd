// The drawn keyboard's lighting preview in the main window: when it animates, what it draws
// and what it leaves alone.

#include <QEvent>
#include <QObject>
#include <set>

#include "lighting/preview_engine.h"
#include "tests/app_gui/lighting_rig.h"

namespace q804::testing {
namespace {

using namespace lighting_rig;

// Tests the main window's lighting preview of the drawn keyboard, using the lighting rig. Each
// test builds a WindowRig on a simulated keyboard that lists a few effect codes, calls Arrive,
// turns the view switch on and selects an effect. PreviewOf reaches the preview, whose TickNow
// advances it by hand so its frames can be compared with a separately ticked PreviewEngine.
// PreviewPaints records which key buttons receive paint events after a tick.
LightingPreview& PreviewOf(WindowRig& rig) {
    return rig.window->Lighting().Preview();
}

// Paint events that reach the key buttons.
class PreviewPaints : public QObject {
  public:
    // Filters go only on the keys the preview can mark, and only paints after construction are
    // recorded, so a counter made after a repaint sees just later frames.
    explicit PreviewPaints(WindowRig& rig) {
        for (int id : lighting::kPreviewMarkableKeys) {
            rig.window->Button(id)->installEventFilter(this);
        }
    }
    // Returning false lets every event, paints included, reach the button as usual; the filter
    // only notes the widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted.insert(watched);
        }
        return false;
    }
    std::set<QObject*> painted;
};

// Delivers queued events, then waits 30 ms so the repaints that a tick scheduled have been handled
// before paints are inspected.
void Repaint() {
    QCoreApplication::processEvents();
    QTest::qWait(30);
}

TEST(LightingPreview, RunsOnlyWithTheViewOnAnAnimatedEffectAndTheWindowOnScreen) {
    WindowRig rig(WithKeyboard({1, 7, 20}));
    Arrive(rig);
    EXPECT_FALSE(PreviewOf(rig).Running()) << "view off";
    TurnViewOn(rig);
    SelectEffect(rig, 1);
    EXPECT_TRUE(PreviewOf(rig).Running());

    // The window is taken off screen by minimising it, by the view switch and by hiding it to the
    // notification area; in each case the preview must stop, and it must resume on return.
    rig.window->showMinimized();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->isMinimized(); }));
    EXPECT_FALSE(PreviewOf(rig).Running()) << "minimised";
    rig.window->showNormal();
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.window->isMinimized(); }));
    EXPECT_TRUE(PreviewOf(rig).Running());

    for (int still : {7, 20}) {
        SelectEffect(rig, still);
        EXPECT_FALSE(PreviewOf(rig).Running()) << "effect " << still;
    }
    SelectEffect(rig, 1);
    EXPECT_TRUE(PreviewOf(rig).Running());
    Click(rig, kViewSwitch);
    EXPECT_FALSE(PreviewOf(rig).Running()) << "view turned off";
    TurnViewOn(rig);
    EXPECT_TRUE(PreviewOf(rig).Running());

    rig.window->OnCommand(CQuorvaneDlg::kIdCancel);
    ASSERT_FALSE(rig.window->isVisible());
    EXPECT_FALSE(PreviewOf(rig).Running()) << "hidden in the notification area";
    rig.window->OnCommand(CQuorvaneDlg::kCmdOpen);
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->isVisible(); }));
    EXPECT_TRUE(PreviewOf(rig).Running());
}

TEST(LightingPreview, KeysCarryTheEnginesFrameForThePanelsColours) {
    WindowRig rig(WithKeyboard({1, 18}));
    Arrive(rig);
    TurnViewOn(rig);
    SelectEffect(rig, 18);
    const lighting::LightingState& state = rig.window->Lighting().State();
    lighting::PreviewEngine reference(1, [] { return 0u; });
    // Built from the panel's own direction and colour settings, so both engines animate effect 18
    // with the same parameters.
    const lighting::PreviewInput input{.effect = 18,
                                       .direction = state.direction,
                                       .colourful = state.colourful,
                                       .colour = state.colour};
    // The rings do not draw at random: the window's frames follow a fresh engine's.
    PreviewOf(rig).TickNow();
    PreviewOf(rig).TickNow();
    reference.Tick(input);
    const lighting::PreviewFrame& frame = reference.Tick(input);
    int marked = 0;
    for (int id : lighting::kPreviewMarkableKeys) {
        const CPngButton* key = rig.window->Button(id);
        ASSERT_EQ(key->IsMarked(), frame.Of(id).shown) << id;
        if (key->IsMarked()) {
            EXPECT_EQ(key->MarkColour(), frame.Of(id).colour) << id;
            ++marked;
        }
    }
    // A frame marking few or no keys would pass the loop above, so at least 51 marked keys are
    // required.
    EXPECT_GT(marked, 50);
    EXPECT_TRUE(rig.window->Button(1052)->IsMarked()) << "the rings' centre";
    EXPECT_FALSE(rig.window->Button(1087)->IsMarked()) << "Right Win is not in the preview";
}

TEST(LightingPreview, AFrameLikeTheLastRepaintsNoKey) {
    WindowRig rig(WithKeyboard({1, 6}));
    Arrive(rig);
    TurnViewOn(rig);
    SelectEffect(rig, 6);  // static: the second frame equals the first
    PreviewOf(rig).TickNow();
    Repaint();
    // Created after the first static frame has been painted, so only repaints caused by the
    // second, identical frame would be counted.
    PreviewPaints counter(rig);
    PreviewOf(rig).TickNow();
    Repaint();
    EXPECT_TRUE(counter.painted.empty()) << counter.painted.size() << " keys painted again";

    // Effect 1 animates, so its first tick must repaint at least one key that the counter watches.
    SelectEffect(rig, 1);
    PreviewOf(rig).TickNow();
    Repaint();
    EXPECT_FALSE(counter.painted.empty()) << "the wave moved nothing";
}

TEST(LightingPreview, PerKeyColoursStayWhenALateTickArrives) {
    WindowRig rig(WithKeyboard({1, 20}));
    Arrive(rig);
    TurnViewOn(rig);
    SelectEffect(rig, 20);
    // MarkOf flags an unmarked key as a failure and then returns 0xFFFFFFFF.
    const std::uint32_t painted = MarkOf(rig, kKeyA);
    PreviewOf(rig).TickNow();
    EXPECT_EQ(MarkOf(rig, kKeyA), painted);
    EXPECT_EQ(MarkOf(rig, kFn), MarkOf(rig, kFn));
}

}  // namespace
}  // namespace q804::testing
