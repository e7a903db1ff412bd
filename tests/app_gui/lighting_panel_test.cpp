// The lighting panel of the main window, driven through its controls on the simulated
// keyboard; the keyboard's lighting memory, its per-key colour area and the user-mode files
// are read back afterwards.

#include "tests/app_gui/lighting_rig.h"
#include "tests/support/arranged_store.h"

namespace q804::testing {
namespace {

using namespace lighting_rig;

// ---- Arrival

struct ArrivalCase {
    // Names the instance; the remaining fields give the record poked into the current profile and
    // everything the panel must show once the window has arrived.
    const char* name;
    // Profile the simulated keyboard reports as current; the decoy loop below fills the other two
    // of profiles 0 to 2.
    std::uint8_t currentProfile;
    // Offset and value pairs; offsets not listed keep whatever the rig's keyboard holds, so cases
    // that leave bytes 1 and 2 out expect slider positions 4 and 3.
    Bytes record;  // of the current profile; the others hold a decoy
    bool viewOn;
    // Effect code the panel must report as shown, equal to byte 0 of the record in each case.
    int effect;
    // Brightness follows byte 1 directly: 3 gives position 3, 5 gives 5, 0 gives 0.
    int brightnessPosition;
    // Speed runs the other way from byte 2: 1 gives position 4, 5 gives 0, 0 gives 5, so position
    // equals 5 minus the byte in these cases.
    int speedPosition;
    // Taken from byte 15: 1 selects button 1 and 3 selects button 3, and 9 also lands on button 3,
    // as the case comment says.
    int rateButton;  // 0-3
    // Skin picture the first direction control must carry, chosen by the effect and byte 3
    // together.
    std::string firstDirection;
    // Second direction picture; with byte 3 at 255 the first picture carries the chosen look, and
    // with 0 or 7 the second one does.
    std::string secondDirection;
    QPoint directionAt;  // where the first direction picture stands
    // Picture shared by both colourful switches: byte 4 at 0 gives "sjsup.bmp" and 1 gives
    // "sjsdown.bmp".
    std::string colourful;
    int chosenColour;  // id of the colour-choice picture shown chosen
    // From byte 17: 7 shows 1194 with "hongok.bmp", 2 shows 1196, 3 shows 1197, and 1 shows 1195.
    std::string chosenPicture;
    // Built from bytes 5, 6 and 7, so {5,10},{6,20},{7,30} gives (10,20,30); both colour pickers
    // must show it.
    lighting::Colour colour;
    // Control ids that must be visible after arrival; with the view off the list is empty, because
    // the panel is hidden.
    std::vector<int> shown;
    // Control ids that must stay hidden for this effect and view state.
    std::vector<int> hidden;
};

// Each instance builds a fresh rig from one ArrivalCase.
class LightingArrival : public ::testing::TestWithParam<ArrivalCase> {};

// Fills all three profiles, stores the view switch, lets the window arrive, then compares every
// panel control with the case.
TEST_P(LightingArrival, PanelShowsTheCurrentProfilesRecord) {
    const ArrivalCase& c = GetParam();
    // The code list becomes the effect list's item codes, as the LightingEffects test checks with
    // three codes; the second argument sets the keyboard's current profile.
    WindowRig rig(WithKeyboard({1, 2, 3, 4, 5, 6, 12, 17, 18, 20}, c.currentProfile));
    // The decoy records use effect 4, which no case expects, so a panel that read the wrong
    // profile would fail the effect check.
    for (int profile = 0; profile < 3; ++profile) {
        if (profile != c.currentProfile) {
            Poke(rig, profile, {{kEffectByte, 4}, {kBrightnessByte, 1}, {kReportRateByte, 2}});
        }
    }
    // Poked last, though the decoy loop never touches this profile, so order between them does not
    // matter.
    Poke(rig, c.currentProfile, c.record);
    // The stored switch has to be in place before Arrive, which is when the panel first reads it.
    StoreViewSwitch(rig, c.viewOn);
    Arrive(rig);

    // The controller's profile must match the keyboard's current one, including profile 2 in the
    // third case.
    EXPECT_EQ(rig.window->Lighting().Profile(), c.currentProfile);
    EXPECT_EQ(ShownEffect(rig), c.effect);
    EXPECT_EQ(Slider(rig, Panel::kIdBrightness).Position(), c.brightnessPosition);
    EXPECT_EQ(Slider(rig, Panel::kIdSpeed).Position(), c.speedPosition);
    // Exactly one of the four report-rate buttons may carry the checked look; the streamed index
    // pinpoints which one is wrong.
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(rig.window->Button(KeyboardView::ReportRateButtonId(index))->IsCheckedLook(),
                  index == c.rateButton)
            << "report-rate button " << index;
    }
    EXPECT_EQ(PictureOf(rig, Panel::kIdFirstDirection), SkinPicture(rig, c.firstDirection));
    EXPECT_EQ(PictureOf(rig, Panel::kIdSecondDirection), SkinPicture(rig, c.secondDirection));
    // The first direction picture moves with the effect: 1058,296 for effect 12, 1058,356 for
    // effect 1, and 1058,236 for effects 6, 17 and 18.
    EXPECT_EQ(Control(rig, Panel::kIdFirstDirection)->pos(), c.directionAt);
    EXPECT_EQ(PictureOf(rig, Panel::kIdColourfulA), SkinPicture(rig, c.colourful));
    EXPECT_EQ(PictureOf(rig, Panel::kIdColourfulB), SkinPicture(rig, c.colourful));
    // Only the chosen colour-choice picture is compared; the ColourChoiceBlue control case checks
    // the unchosen ones.
    EXPECT_EQ(PictureOf(rig, c.chosenColour), SkinPicture(rig, c.chosenPicture));
    // Both colour pickers reflect the same three bytes, which is why one expected colour serves
    // both.
    EXPECT_EQ(Picker(rig, Panel::kIdColourA).Colour(), c.colour);
    EXPECT_EQ(Picker(rig, Panel::kIdColourB).Colour(), c.colour);
    // The switch picture reports the stored view state: "dengdown.bmp" when on, "dengup.bmp" when
    // off.
    EXPECT_EQ(PictureOf(rig, kViewSwitch),
              SkinPicture(rig, c.viewOn ? "dengdown.bmp" : "dengup.bmp"));
    // The view switch stays visible with the view off, which keeps the panel reachable.
    EXPECT_TRUE(Shown(rig, kViewSwitch));
    for (int id : c.shown) {
        EXPECT_TRUE(Shown(rig, id)) << id;
    }
    for (int id : c.hidden) {
        EXPECT_FALSE(Shown(rig, id)) << id;
    }
}

// Five records cover out-of-range direction, report-rate and colour-choice bytes, a non-zero
// current profile, the view off, and the set-B and colour-choice effects.
INSTANTIATE_TEST_SUITE_P(Records, LightingArrival,
                         ::testing::Values(
                             // Direction 7 counts as the second direction, report rate 9 as the
                             // fourth button, a colour choice of 7 as red.
                             ArrivalCase{"UpDownEffectWithOddBytes",
                                         0,
                                         Bytes{{0, 12},
                                               {1, 3},
                                               {2, 1},
                                               {3, 7},
                                               {4, 0},
                                               {5, 10},
                                               {6, 20},
                                               {7, 30},
                                               {15, 9},
                                               {17, 7}},
                                         true,
                                         12,
                                         3,
                                         4,
                                         3,
                                         "upup.bmp",
                                         "downdown.bmp",
                                         QPoint(1058, 296),
                                         "sjsup.bmp",
                                         1194,
                                         "hongok.bmp",
                                         MakeColour(10, 20, 30),
                                         {1146, 1178, 1222, 1179, 1224, 1149, 1150},
                                         {1155, 1156, 1152, 1160, 1198, 1194}},
                             ArrivalCase{"ThirdProfileOutwardEffect",
                                         2,
                                         Bytes{{0, 18},
                                               {1, 5},
                                               {2, 5},
                                               {3, 255},
                                               {4, 1},
                                               {5, 200},
                                               {6, 0},
                                               {7, 100},
                                               {15, 1},
                                               {17, 2}},
                                         true,
                                         18,
                                         5,
                                         0,
                                         1,
                                         "kuosandown.bmp",
                                         "julong.bmp",
                                         QPoint(1058, 236),
                                         "sjsdown.bmp",
                                         1196,
                                         "lvok.bmp",
                                         MakeColour(200, 0, 100),
                                         {1146, 1178, 1149, 1150},
                                         {1179, 1155, 1152, 1194, 1160}},
                             ArrivalCase{
                                 "LeftRightEffectViewOff",
                                 0,
                                 Bytes{{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {15, 0}, {17, 3}},
                                 false,
                                 1,
                                 0,
                                 5,
                                 0,
                                 "leftup.bmp",
                                 "rightdown.bmp",
                                 QPoint(1058, 356),
                                 "sjsdown.bmp",
                                 1197,
                                 "lanok.bmp",
                                 MakeColour(255, 255, 255),
                                 {},
                                 {1146, 1178, 1179, 1149, 1155, 1208}},
                             ArrivalCase{"ColourSetBEffect",
                                         1,
                                         Bytes{{0, 6}, {3, 255}, {4, 0}, {15, 3}},
                                         true,
                                         6,
                                         4,
                                         3,
                                         3,
                                         "leftdown.bmp",
                                         "rightup.bmp",
                                         QPoint(1058, 236),
                                         "sjsup.bmp",
                                         1194,
                                         "hongok.bmp",
                                         MakeColour(255, 255, 255),
                                         {1146, 1178, 1152, 1175},
                                         {1155, 1156, 1179, 1149}},
                             ArrivalCase{"ColourChoiceEffect",
                                         0,
                                         Bytes{{0, 17}, {4, 0}, {17, 1}},
                                         true,
                                         17,
                                         4,
                                         3,
                                         0,
                                         "leftup.bmp",
                                         "rightdown.bmp",
                                         QPoint(1058, 236),
                                         "sjsup.bmp",
                                         1195,
                                         "huangok.bmp",
                                         MakeColour(255, 255, 255),
                                         {1194, 1195, 1196, 1197},
                                         {1179, 1155, 1152, 1149}}),
                         ByName());

// ---- Captions

// Every caption of the panel, the colour fields' title among them, speaks the language of the
// moment.
TEST(LightingCaptions, RgbTitleComesFromTheLanguageFiles) {
    // The hook is handed the skin folder before the window is built, so the language files already
    // hold the title when the panel first labels itself.
    RigOptions options;
    options.skinChange = [](const std::filesystem::path& skinDir) {
        // The language files lie beside the Skins folder.
        const std::filesystem::path program = skinDir.parent_path();
        // Writes key RGB in section LIGHT of both language files; the assertion stops the test if
        // a file cannot be written.
        ASSERT_TRUE(WriteIniString(program / "Lang0409.ini", "LIGHT", "RGB", "Red Green Blue"));
        ASSERT_TRUE(WriteIniString(program / "Lang0804.ini", "LIGHT", "RGB", "红绿蓝"));
    };
    WindowRig rig(options);
    StoreViewSwitch(rig, true);
    Arrive(rig);
    // The caption must be visible, which needs the view switch stored on before arrival.
    ASSERT_TRUE(Shown(rig, Panel::kIdRgbCaption));
    // Reads the caption text afresh each time, so the second check sees the relabelled value.
    auto title = [&] {
        return static_cast<ColorStatic*>(Control(rig, Panel::kIdRgbCaption))->Text().toStdString();
    };
    // With no language change sent yet, the caption comes from "Lang0409.ini".
    EXPECT_EQ(title(), "Red Green Blue");
    // The title is read right after Send, so relabelling has to be finished when the call returns.
    rig.window->Messages().Send(shell::kMsgRelabel, shell::kCodeLang, 0);  // Chinese
    EXPECT_EQ(title(), "红绿蓝");
}

// ---- Effect list

TEST(LightingEffects, ListFollowsTheKeyboardsCodesAndSelectionWritesThem) {
    // The keyboard reports only three effect codes, so the list must hold exactly three entries.
    WindowRig rig(WithKeyboard({1, 2, 20}));
    Arrive(rig);
    // The list is read straight from the panel, so the checks below see what the user would choose
    // from.
    QComboBox& list = rig.window->Panel().EffectList();
    ASSERT_EQ(list.count(), 3);
    const int codes[] = {1, 2, 20};
    for (int i = 0; i < 3; ++i) {
        // Item data holds the keyboard's code in the keyboard's order, and the text comes from
        // LangModeText keyed by that code as a string.
        EXPECT_EQ(list.itemData(i).toInt(), codes[i]);
        EXPECT_EQ(list.itemText(i).toStdString(),
                  rig.context->language.LangModeText(std::to_string(codes[i])));
    }
    // The view is on before any selection, so the writes below come from a panel the user can see.
    TurnViewOn(rig);

    // The per-key effect writes its code alone; the flag changed behind the panel's back stays.
    Poke(rig, 0, {{kColourfulByte, 0x55}});
    // Index 2 holds code 20, the per-key effect.
    list.setCurrentIndex(2);
    Settle(rig);
    // Code 20 reaches byte 0, while the colourful byte keeps the 0x55 poked behind the panel, so
    // this effect writes its code and nothing else.
    EXPECT_EQ(RecordByte(rig, 0, kEffectByte), 20);
    EXPECT_EQ(RecordByte(rig, 0, kColourfulByte), 0x55);
    // Under the per-key effect these ids must show and the next group must hide; the effect-2 step
    // reverses part of both groups.
    for (int id : {1160, 1162, 1164, 1165, 1198, 1146, 1178}) {
        EXPECT_TRUE(Shown(rig, id)) << id;
    }
    for (int id : {1179, 1224, 1149, 1155, 1152}) {
        EXPECT_FALSE(Shown(rig, id)) << id;
    }

    // Effect 2 writes the panel's colourful flag after its code.
    list.setCurrentIndex(1);
    Settle(rig);
    EXPECT_EQ(RecordByte(rig, 0, kEffectByte), 2);
    // Effect 2 also writes the colourful byte, and it carries the panel's own flag from arrival
    // (1), overwriting the stray 0x55.
    EXPECT_EQ(RecordByte(rig, 0, kColourfulByte), 1);
    for (int id : {1179, 1149, 1155}) {
        EXPECT_TRUE(Shown(rig, id)) << id;
    }
    for (int id : {1160, 1198}) {
        EXPECT_FALSE(Shown(rig, id)) << id;
    }
}

// ---- Sliders

TEST(LightingSliders, DraggingBrightnessWritesEveryStepOnTheWay) {
    // Default rig: profile 0 current and the view off until TurnViewOn.
    WindowRig rig;
    // Brightness starts at 0, so every later position differs from the one before it.
    Poke(rig, 0, {{kBrightnessByte, 0}});
    Arrive(rig);
    TurnViewOn(rig);
    CBitmapSlider& slider = Slider(rig, Panel::kIdBrightness);
    ASSERT_EQ(slider.Position(), 0);
    // Started after arrival and TurnViewOn, so only the drag's writes are recorded.
    WriteLog log(rig);
    // Maps a slider position to a mouse point at that thumb's centre, halfway down the slider.
    auto at = [&](int position) {
        return QPoint(static_cast<int>(slider.ThumbCentre(position)), slider.height() / 2);
    };
    // Press at position 0, move through 1 to 5, release at 5; each move crosses one step.
    QTest::mousePress(&slider, Qt::LeftButton, {}, at(0));
    for (int position = 1; position <= 5; ++position) {
        QTest::mouseMove(&slider, at(position));
    }
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(5));
    Settle(rig);
    EXPECT_EQ(slider.Position(), 5);
    EXPECT_EQ(RecordByte(rig, 0, kBrightnessByte), 5);
    // Each intermediate step is written once, in order, and no write appears for the starting
    // position 0.
    EXPECT_EQ(log.BytesWrittenAt(kBrightnessByte), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
}

// One press or click on a slider or its plus and minus buttons, starting from a known byte.
struct StepCase {
    const char* name;
    // Record byte in profile 0 that the slider reflects and writes.
    std::size_t offset;
    std::uint8_t start;  // in the record at arrival
    // The user action, run after arrival against the rig.
    std::function<void(WindowRig&)> act;
    // Id of the slider whose position is checked.
    int slider;
    // Expected slider position; for speed, byte 2 at arrival means position 3, since speed runs as
    // 5 minus the byte.
    int position;
    std::uint8_t stored;  // 0x33: nothing written
};

class LightingSliderSteps : public ::testing::TestWithParam<StepCase> {};

// Proves that steps stay within 0 to 5 and that a write happens only when the panel's own position
// changes.
TEST_P(LightingSliderSteps, ClampsAndWritesOnlyAChange) {
    const StepCase& c = GetParam();
    WindowRig rig;
    // Effect 1 is set along with the starting byte, so every case starts from the same effect.
    Poke(rig, 0, {{kEffectByte, 1}, {c.offset, c.start}});
    StoreViewSwitch(rig, true);
    Arrive(rig);
    // Changed behind the panel's back, so that a write of any value shows.
    Poke(rig, 0, {{c.offset, 0x33}});
    c.act(rig);
    Settle(rig);
    EXPECT_EQ(Slider(rig, c.slider).Position(), c.position);
    EXPECT_EQ(RecordByte(rig, 0, c.offset), c.stored);
}

// Sends one key press to the slider widget itself, so the slider's own key handling moves it.
void KeyOnSlider(WindowRig& rig, int slider, Qt::Key key) {
    QTest::keyClick(&Slider(rig, slider), key);
}

// Traces: speed starting at 2 is position 3; plus gives 4 and stores 1, minus gives 2 and stores
// 3. Brightness plus at 5 and speed minus at position 0 leave memory at 0x33.
INSTANTIATE_TEST_SUITE_P(
    Steps, LightingSliderSteps,
    ::testing::Values(
        StepCase{"SpeedHomeIsTheFastest", kSpeedByte, 2,
                 [](WindowRig& r) { KeyOnSlider(r, Panel::kIdSpeed, Qt::Key_Home); },
                 Panel::kIdSpeed, 0, 5},
        StepCase{"SpeedEndIsTheSlowest", kSpeedByte, 2,
                 [](WindowRig& r) { KeyOnSlider(r, Panel::kIdSpeed, Qt::Key_End); },
                 Panel::kIdSpeed, 5, 0},
        StepCase{"BrightnessPlus", kBrightnessByte, 3,
                 [](WindowRig& r) { Click(r, Panel::kIdBrightnessUp); }, Panel::kIdBrightness, 4,
                 4},
        StepCase{"BrightnessMinus", kBrightnessByte, 3,
                 [](WindowRig& r) { Click(r, Panel::kIdBrightnessDown); }, Panel::kIdBrightness, 2,
                 2},
        StepCase{"BrightnessPlusAtTheTop", kBrightnessByte, 5,
                 [](WindowRig& r) { Click(r, Panel::kIdBrightnessUp); }, Panel::kIdBrightness, 5,
                 0x33},
        StepCase{"SpeedPlusMovesTowardsFast", kSpeedByte, 2,
                 [](WindowRig& r) { Click(r, Panel::kIdSpeedUp); }, Panel::kIdSpeed, 4, 1},
        StepCase{"SpeedMinusMovesTowardsSlow", kSpeedByte, 2,
                 [](WindowRig& r) { Click(r, Panel::kIdSpeedDown); }, Panel::kIdSpeed, 2, 3},
        StepCase{"SpeedMinusAtTheLeftEnd", kSpeedByte, 5,
                 [](WindowRig& r) { Click(r, Panel::kIdSpeedDown); }, Panel::kIdSpeed, 0, 0x33}),
    ByName());

// ---- Direction, colours, colourful switches, colour choice

struct ControlCase {
    // A click or pick on one panel control, with the profile-0 bytes it must change and the
    // pictures it must redraw.
    const char* name;
    // Poked into profile 0 before arrival; byte 0 picks the effect the control acts under.
    Bytes record;  // profile 0 at arrival
    // Runs after arrival with the view on.
    std::function<void(WindowRig&)> act;
    Bytes written;  // profile 0 afterwards; every other byte stays
    // Control id and skin picture pairs checked after the action.
    std::vector<std::pair<int, std::string>> pictures;
    // Optional extra check; nullptr skips it.
    std::function<void(WindowRig&)> check;
};

class LightingControls : public ::testing::TestWithParam<ControlCase> {};

// Compares the whole lighting memory against the snapshot with only the listed bytes replaced, so
// a stray write anywhere fails.
TEST_P(LightingControls, ClickWritesItsFieldsAndRedrawsThePanel) {
    const ControlCase& c = GetParam();
    WindowRig rig;
    Poke(rig, 0, c.record);
    StoreViewSwitch(rig, true);
    Arrive(rig);
    // Snapshot after arrival, covering all profiles and not only profile 0's record.
    auto expected = rig.keyboard->Memory().lighting;
    for (const auto& [offset, value] : c.written) {
        expected[offset] = value;
    }
    // The action runs before Settle, so anything it starts has finished when memory is read.
    c.act(rig);
    Settle(rig);
    const auto after = rig.keyboard->Memory().lighting;
    // Compares byte by byte; the streamed index names the wrong one.
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i], expected[i]) << "lighting byte " << i;
    }
    for (const auto& [id, picture] : c.pictures) {
        EXPECT_EQ(PictureOf(rig, id), SkinPicture(rig, picture)) << id << " " << picture;
    }
    if (c.check) {
        c.check(rig);
    }
}

// Distinct values, so each of bytes 5, 6 and 7 shows which channel went where.
constexpr lighting::Colour kPicked = MakeColour(12, 34, 56);

// Traces: picking (12,34,56) under effect 1 writes byte 4 as 0 and bytes 5 to 7 as 12, 34, 56, and
// the other picker shows the same colour. Clicking colour choice 3 under effect 17 writes 3 to
// byte 17.
INSTANTIATE_TEST_SUITE_P(
    Controls, LightingControls,
    ::testing::Values(
        ControlCase{"FirstDirection",
                    Bytes{{0, 1}, {3, 0}},
                    [](WindowRig& r) { Click(r, Panel::kIdFirstDirection); },
                    Bytes{{3, 255}},
                    {{1149, "leftdown.bmp"}, {1150, "rightup.bmp"}},
                    nullptr},
        ControlCase{"SecondDirectionOfTheUpDownEffect",
                    Bytes{{0, 12}, {3, 255}},
                    [](WindowRig& r) { Click(r, Panel::kIdSecondDirection); },
                    Bytes{{3, 0}},
                    {{1149, "upup.bmp"}, {1150, "downdown.bmp"}},
                    nullptr},
        ControlCase{
            "ColourOfSetA",
            Bytes{{0, 1}, {4, 1}},
            [](WindowRig& r) { Picker(r, Panel::kIdColourA).Choose(kPicked); },
            Bytes{{4, 0}, {5, 12}, {6, 34}, {7, 56}},
            {{1156, "sjsup.bmp"}, {1175, "sjsup.bmp"}},
            [](WindowRig& r) { EXPECT_EQ(Picker(r, Panel::kIdColourB).Colour(), kPicked); }},
        ControlCase{
            "ColourOfSetB",
            Bytes{{0, 6}, {4, 1}},
            [](WindowRig& r) { Picker(r, Panel::kIdColourB).Choose(kPicked); },
            Bytes{{4, 0}, {5, 12}, {6, 34}, {7, 56}},
            {{1156, "sjsup.bmp"}, {1175, "sjsup.bmp"}},
            [](WindowRig& r) { EXPECT_EQ(Picker(r, Panel::kIdColourA).Colour(), kPicked); }},
        // A picker that reports no colour stands for the colour it shows.
        ControlCase{"AutomaticColourIsTheShownOne",
                    Bytes{{0, 1}, {4, 1}, {5, 7}, {6, 8}, {7, 9}},
                    [](WindowRig& r) { Picker(r, Panel::kIdColourA).Choose(std::nullopt); },
                    Bytes{{4, 0}, {5, 7}, {6, 8}, {7, 9}},
                    {},
                    nullptr},
        ControlCase{"ColourfulSwitchOfSetA",
                    Bytes{{0, 1}, {4, 0}},
                    [](WindowRig& r) { Click(r, Panel::kIdColourfulA); },
                    Bytes{{4, 1}},
                    {{1156, "sjsdown.bmp"}, {1175, "sjsdown.bmp"}},
                    nullptr},
        ControlCase{"ColourfulSwitchOfSetBTwice",
                    Bytes{{0, 6}, {4, 1}},
                    [](WindowRig& r) {
                        // First click turns byte 4 from 1 to 0; this is checked straight away,
                        // before the second click turns it back to 1.
                        Click(r, Panel::kIdColourfulB);
                        EXPECT_EQ(RecordByte(r, 0, kColourfulByte), 0);
                        Click(r, Panel::kIdColourfulB);
                    },
                    Bytes{{4, 1}},
                    {{1156, "sjsdown.bmp"}, {1175, "sjsdown.bmp"}},
                    nullptr},
        ControlCase{
            "ColourChoiceBlue",
            Bytes{{0, 17}, {17, 0}},
            [](WindowRig& r) { Click(r, Panel::kIdFirstColourChoice + 3); },
            Bytes{{17, 3}},
            {{1194, "hong.bmp"}, {1195, "huang.bmp"}, {1196, "lv.bmp"}, {1197, "lanok.bmp"}},
            nullptr}),
    ByName());

// ---- R, G, B fields

struct FieldCase {
    // Text typed into one R, G or B field and the text the field must then hold.
    const char* name;
    // Index passed to RgbField.
    int field;  // 0 R, 1 G, 2 B
    const char* typed;
    const char* shown;
};

class LightingRgbFields : public ::testing::TestWithParam<FieldCase> {};

// Typing only clamps or filters the field; neither the write log nor the keyboard's memory may
// change.
TEST_P(LightingRgbFields, TypingLimitsTheNumberAndSendsNothing) {
    const FieldCase& c = GetParam();
    WindowRig rig;
    StoreViewSwitch(rig, true);
    Arrive(rig);
    // Whole memory snapshot, including the colour area, so any change made by typing shows.
    const device::sim::KeyboardMemory before = rig.keyboard->Memory();
    // Started after arrival, so arrival's own writes are excluded.
    WriteLog log(rig);
    QLineEdit& field = rig.window->Panel().RgbField(c.field);
    // The fields are visible only with the view stored on before arrival.
    ASSERT_TRUE(field.isVisibleTo(rig.window.get()));
    // Selecting all first makes the typed text replace the field's content.
    field.selectAll();
    QTest::keyClicks(&field, c.typed);
    Settle(rig);
    // Traces: "300" and "256" end as "255", "255" and "42" stay as typed, and "4x2" loses the
    // letter and becomes "42".
    EXPECT_EQ(field.text().toStdString(), c.shown);
    EXPECT_TRUE(log.Writes().empty());
    EXPECT_EQ(rig.keyboard->Memory(), before);
}

INSTANTIATE_TEST_SUITE_P(Typed, LightingRgbFields,
                         ::testing::Values(FieldCase{"ThreeHundredInR", 0, "300", "255"},
                                           FieldCase{"JustAboveInG", 1, "256", "255"},
                                           FieldCase{"TopInB", 2, "255", "255"},
                                           FieldCase{"SmallStaysAsTyped", 0, "42", "42"},
                                           FieldCase{"LettersNeverArrive", 1, "4x2", "42"}),
                         ByName());

// ---- The view switch

TEST(LightingView, OffHidesThePanelAndGivesTheKeysTheirAssignmentMarksBack) {
    // Default rig without a stored switch, so the view starts off.
    WindowRig rig;
    // Effect 20 is the per-key effect, which marks key B once the view goes on.
    Poke(rig, 0, {{kEffectByte, 20}});
    Arrive(rig);
    // No switch was stored, so arrival leaves the view off.
    EXPECT_FALSE(rig.window->Lighting().ViewOn());
    // Key A carries an assignment: the function view draws it latched.
    {
        // Entry type kDisabled at code 0x1E of profile 0 gives key A an assignment for the
        // function view to draw.
        model::AssignmentEntry disabled;
        disabled.type = static_cast<std::uint16_t>(model::AssignmentType::kDisabled);
        // The working store's lock is held while ArrangedStore writes the entry, and released at
        // the end of the block.
        auto lock = rig.context->session().store().working.Lock();
        testing::ArrangedStore(rig.context->session()).working.SetEntry(0, 0x1E, disabled);
    }
    // Going to the second profile and back to the first is the path this test uses before waiting
    // for key A to show its assignment.
    ClickKey(rig, KeyboardView::kIdProfile1 + 1);
    ClickKey(rig, KeyboardView::kIdProfile1);
    // WaitFor polls until key A is drawn latched; the test stops if it never is.
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->Button(kKeyA)->IsCheckedLook(); }));

    // Turning the view on stores "1", takes the latched look off key A and lets the per-key effect
    // mark key B.
    Click(rig, kViewSwitch);
    ASSERT_TRUE(rig.window->Lighting().ViewOn());
    EXPECT_EQ(StoredViewSwitch(rig), "1");
    EXPECT_EQ(PictureOf(rig, kViewSwitch), SkinPicture(rig, "dengdown.bmp"));
    EXPECT_FALSE(rig.window->Button(kKeyA)->IsCheckedLook());
    EXPECT_TRUE(rig.window->Button(kKeyB)->IsMarked()) << "the per-key effect colours the keys";
    EXPECT_TRUE(Shown(rig, Panel::kIdEffectList));
    EXPECT_TRUE(Shown(rig, Panel::kIdUserModes));

    // Turning it off again stores "0", brings back key A's latched look and takes every lighting
    // mark off the keys.
    Click(rig, kViewSwitch);
    EXPECT_FALSE(rig.window->Lighting().ViewOn());
    EXPECT_EQ(StoredViewSwitch(rig), "0");
    EXPECT_EQ(PictureOf(rig, kViewSwitch), SkinPicture(rig, "dengup.bmp"));
    EXPECT_TRUE(rig.window->Button(kKeyA)->IsCheckedLook());
    EXPECT_FALSE(rig.window->Button(kKeyB)->IsMarked());
    EXPECT_FALSE(rig.window->Button(kKeyA)->IsMarked());
    EXPECT_TRUE(Shown(rig, kViewSwitch));
    // The switch's caption and the report-rate title stand with the switch and the
    // report-rate buttons, which stay.
    int panelControls = 0;
    // Scans the panel's id range and skips ids with no control, the switch itself, and 1171 and
    // 1204.
    for (int id = 1140; id <= 1230; ++id) {
        QWidget* control = rig.window->Panel().Control(id);
        if (control == nullptr || id == kViewSwitch || id == 1171 || id == 1204) {
            continue;
        }
        ++panelControls;
        EXPECT_FALSE(control->isVisibleTo(rig.window.get())) << id << " still shows";
    }
    // More than 30 controls must have been checked, so the scan cannot pass because the range was
    // empty.
    EXPECT_GT(panelControls, 30);
}

// ---- Per-key painting and user modes

// Profile 0's user mode 0 with a known paint colour (200,0,0) and base colour (10,10,10):
// keys B and Fn show the base colour, key A a colour of its own.
void PreparePaintableMode(WindowRig& rig) {
    // Entries "color" and "jcolor" hold the paint and base colours as "r,g,b"; "tool" 0 is the
    // brush, and clicking the base tool later writes 1.
    SetModeEntry(rig, 0, "Mode0", "color", "200,0,0");
    SetModeEntry(rig, 0, "Mode0", "jcolor", "10,10,10");
    SetModeEntry(rig, 0, "Mode0", "tool", "0");
    // Key entries read "r,g,b,flag": flag 0 marks a key with its own colour and flag 1 a key that
    // follows the base colour, as the base-colour test shows.
    SetModeEntry(rig, 0, "Mode0", std::to_string(kIndexA), "1,2,3,0");
    SetModeEntry(rig, 0, "Mode0", std::to_string(kIndexB), "10,10,10,1");
    SetModeEntry(rig, 0, "Mode0", std::to_string(kIndexFn), "10,10,10,1");
    // Effect 20 with the view on is what lets key clicks paint; under effect 1 they change
    // nothing.
    Poke(rig, 0, {{kEffectByte, 20}});
    StoreViewSwitch(rig, true);
}

using Rgb = std::array<std::uint8_t, 3>;

// A key click with the brush must reach the key's mark, the keyboard's colour area and the mode
// file at once.
TEST(LightingPaint, KeyClickPaintsTheKeyTheKeyboardAndTheFile) {
    WindowRig rig;
    PreparePaintableMode(rig);
    Arrive(rig);
    ASSERT_TRUE(rig.window->Lighting().ViewOn());
    // Key A's three colour bytes must hold 1,2,3 from the mode entry, so arrival uploaded the mode
    // in use.
    EXPECT_EQ(KeyColour(rig, 0, kIndexA), (Rgb{1, 2, 3})) << "the mode in use was uploaded";
    EXPECT_EQ(MarkOf(rig, kKeyB), MakeColour(10, 10, 10));

    // Snapshot of the colour area, so every byte except key A's three can be checked as unchanged.
    const auto before = rig.keyboard->Memory().colours;
    ClickKey(rig, kKeyA);
    EXPECT_EQ(MarkOf(rig, kKeyA), MakeColour(200, 0, 0));
    const auto after = rig.keyboard->Memory().colours;
    // Key index i owns colour bytes 3i, 3i+1 and 3i+2 in the area.
    const std::size_t firstOfA = std::size_t{kIndexA} * 3;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const bool keyA = i >= firstOfA && i < firstOfA + 3;
        // Key A's bytes must become 200, 0, 0 and every other byte must keep its value.
        EXPECT_EQ(after[i], keyA ? (i == firstOfA ? 200 : 0) : before[i]) << "colour byte " << i;
    }
    // The painted key's entry takes the brush colour with flag 0.
    EXPECT_EQ(ModeEntry(rig, 0, "Mode0", std::to_string(kIndexA)), "200,0,0,0");

    // Fn is painted too; a G key still opens the editor and keeps its colour.
    ClickKey(rig, kFn);
    EXPECT_EQ(MarkOf(rig, kFn), MakeColour(200, 0, 0));
    EXPECT_EQ(KeyColour(rig, 0, kIndexFn), (Rgb{200, 0, 0}));
    EXPECT_EQ(ModeEntry(rig, 0, "Mode0", std::to_string(kIndexFn)), "200,0,0,0");
    // Entry "125" and the colour area are snapshotted so the kG1 click can be shown to change
    // neither.
    const std::string gEntry = ModeEntry(rig, 0, "Mode0", "125");
    const auto beforeG = rig.keyboard->Memory().colours;
    EXPECT_TRUE(ClickKeyOpensEditor(rig, kG1));
    EXPECT_EQ(rig.keyboard->Memory().colours, beforeG);
    EXPECT_EQ(ModeEntry(rig, 0, "Mode0", "125"), gEntry);
}

// Selecting effect 1 takes the panel out of painting, so key clicks must leave memory and files
// alone.
TEST(LightingPaint, ClicksUnderAnotherEffectChangeNothing) {
    WindowRig rig;
    PreparePaintableMode(rig);
    Arrive(rig);
    // Called after arrival, so the mode was already uploaded under effect 20 before the switch.
    SelectEffect(rig, 1);
    // Whole memory snapshot, covering the lighting records and the colour area.
    const device::sim::KeyboardMemory before = rig.keyboard->Memory();
    const std::string entryB = ModeEntry(rig, 0, "Mode0", std::to_string(kIndexB));
    // Neither key opens the editor, and neither may paint.
    EXPECT_FALSE(ClickKeyOpensEditor(rig, kKeyB));
    EXPECT_FALSE(ClickKeyOpensEditor(rig, kFn));
    EXPECT_EQ(rig.keyboard->Memory(), before);
    EXPECT_EQ(ModeEntry(rig, 0, "Mode0", std::to_string(kIndexB)), entryB);
    // The preview may colour the key with the effect's frames, never with the brush.
    CPngButton* keyB = rig.window->Button(kKeyB);
    // A mark is allowed only when its colour differs from the brush's 200,0,0.
    EXPECT_FALSE(keyB->IsMarked() && keyB->MarkColour() == MakeColour(200, 0, 0));
}

// A base colour change must recolour the flag-1 keys, leave the painted ones, and skip all writes
// when the colour is the same.
TEST(LightingPaint, BaseColourChangeRecoloursOnlyTheUnpaintedKeys) {
    WindowRig rig;
    PreparePaintableMode(rig);
    Arrive(rig);
    // With tool 0 the click paints key A 200,0,0 and sets its flag to 0.
    ClickKey(rig, kKeyA);  // brush: painted
    // Spoilt on the keyboard: only an upload of the whole table brings it back.
    rig.keyboard->ModifyMemory([](device::sim::KeyboardMemory& memory) {
        memory.colours[0] = 0x77;
        memory.colours[1] = 0x77;
        memory.colours[2] = 0x77;
    });
    // Snapshot of key 0's file entry, which the base change must not alter.
    const std::string entry0 = ModeEntry(rig, 0, "Mode0", "0");

    // Settle after Choose lets any writes the pick sets off finish before the checks.
    Picker(rig, Panel::kIdBaseColour).Choose(MakeColour(0, 99, 0));
    Settle(rig);
    EXPECT_EQ(ModeEntry(rig, 0, "Mode0", "jcolor"), "0,99,0");
    EXPECT_EQ(MarkOf(rig, kKeyB), MakeColour(0, 99, 0));
    EXPECT_EQ(KeyColour(rig, 0, kIndexB), (Rgb{0, 99, 0}));
    // B keeps flag 1 and takes the new base colour; Fn follows the same way.
    EXPECT_EQ(ModeEntry(rig, 0, "Mode0", std::to_string(kIndexB)), "0,99,0,1");
    EXPECT_EQ(MarkOf(rig, kFn), MakeColour(0, 99, 0));
    EXPECT_EQ(KeyColour(rig, 0, kIndexFn), (Rgb{0, 99, 0}));
    // Key A has flag 0, so it keeps 200,0,0 in its mark, its bytes and its entry.
    EXPECT_EQ(MarkOf(rig, kKeyA), MakeColour(200, 0, 0));
    EXPECT_EQ(KeyColour(rig, 0, kIndexA), (Rgb{200, 0, 0}));
    EXPECT_EQ(ModeEntry(rig, 0, "Mode0", std::to_string(kIndexA)), "200,0,0,0");
    EXPECT_EQ(ModeEntry(rig, 0, "Mode0", "0"), entry0);
    // Key index 0's bytes must no longer hold 0x77, so the base change uploaded the whole colour
    // table.
    EXPECT_NE(KeyColour(rig, 0, 0), (Rgb{0x77, 0x77, 0x77})) << "the table was not uploaded";

    // The base tool makes key A a base key again: the next base colour reaches it.
    Click(rig, Panel::kIdBaseTool);
    EXPECT_EQ(ModeEntry(rig, 0, "Mode0", "tool"), "1");
    EXPECT_EQ(PictureOf(rig, Panel::kIdBrushTool), SkinPicture(rig, "user1up.bmp"));
    EXPECT_EQ(PictureOf(rig, Panel::kIdBaseTool), SkinPicture(rig, "user2down.bmp"));
    // With the base tool, clicking key A writes the current base colour and flag 1 into its entry.
    ClickKey(rig, kKeyA);
    EXPECT_EQ(ModeEntry(rig, 0, "Mode0", std::to_string(kIndexA)), "0,99,0,1");
    // Now a flag-1 key, A follows the new base colour into its mark and bytes.
    Picker(rig, Panel::kIdBaseColour).Choose(MakeColour(0, 0, 77));
    Settle(rig);
    EXPECT_EQ(MarkOf(rig, kKeyA), MakeColour(0, 0, 77));
    EXPECT_EQ(KeyColour(rig, 0, kIndexA), (Rgb{0, 0, 77}));

    // The same base colour again changes nothing.
    const auto before = rig.keyboard->Memory().colours;
    WriteLog log(rig);
    Picker(rig, Panel::kIdBaseColour).Choose(MakeColour(0, 0, 77));
    Settle(rig);
    EXPECT_TRUE(log.Writes().empty());
    EXPECT_EQ(rig.keyboard->Memory().colours, before);
}

// The paint picker stores the brush colour in "color", and the next brush click uses it.
TEST(LightingPaint, PaintColourPickerGivesTheBrushItsColour) {
    WindowRig rig;
    PreparePaintableMode(rig);
    Arrive(rig);
    Picker(rig, Panel::kIdPaintColour).Choose(MakeColour(5, 6, 7));
    Settle(rig);
    // The picked colour is saved as "5,6,7" before any key is clicked.
    EXPECT_EQ(ModeEntry(rig, 0, "Mode0", "color"), "5,6,7");
    ClickKey(rig, kKeyB);
    EXPECT_EQ(MarkOf(rig, kKeyB), MakeColour(5, 6, 7));
    EXPECT_EQ(KeyColour(rig, 0, kIndexB), (Rgb{5, 6, 7}));
    // Key B was a flag-1 key; painting it writes flag 0 along with the brush colour.
    EXPECT_EQ(ModeEntry(rig, 0, "Mode0", std::to_string(kIndexB)), "5,6,7,0");
}

// "r,g,b,flag" of a file entry as the colour the keyboard's area holds.
Rgb ColourOfEntry(const std::string& entry) {
    Rgb rgb{};
    std::size_t from = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t comma = entry.find(',', from);
        // The field runs from 'from' up to the next comma; a non-numeric field makes stoi throw.
        rgb[i] = static_cast<std::uint8_t>(std::stoi(entry.substr(from, comma - from)));
        from = comma + 1;
    }
    return rgb;
}

// Each profile keeps its own chosen user mode, and switching profiles uploads that profile's mode.
TEST(LightingUserModes, ChosenModeIsKeptPerProfile) {
    WindowRig rig;
    // Profile 1 starts on mode 5 under the name "Second five", so it differs from profile 0, which
    // starts at mode 0.
    SetModeEntry(rig, 1, "PRESENTMODE", "mode", "5");
    SetModeEntry(rig, 1, "MODENAME", "5", "Second five");
    Poke(rig, 0, {{kEffectByte, 20}});
    StoreViewSwitch(rig, true);
    Arrive(rig);
    QComboBox& list = rig.window->Panel().UserModeList();
    ASSERT_TRUE(list.isVisibleTo(rig.window.get()));
    ASSERT_EQ(list.currentIndex(), 0);
    // Three Down presses move the list from 0 to 3.
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(&list, Qt::Key_Down);
    }
    Settle(rig);
    EXPECT_EQ(list.currentIndex(), 3);
    // The choice is saved for profile 0 only.
    EXPECT_EQ(ModeEntry(rig, 0, "PRESENTMODE", "mode"), "3");
    // Key A of mode 3 is read from the user-mode template, and its colour must reach both the
    // colour area and the key's mark.
    const std::string mode3A =
        ReadIniString(rig.context->paths.userModeTemplate, "Mode3", std::to_string(kIndexA), "");
    ASSERT_FALSE(mode3A.empty());
    EXPECT_EQ(KeyColour(rig, 0, kIndexA), ColourOfEntry(mode3A));
    EXPECT_EQ(MarkOf(rig, kKeyA), MakeColour(ColourOfEntry(mode3A)[0], ColourOfEntry(mode3A)[1],
                                             ColourOfEntry(mode3A)[2]));

    // The second profile button selects profile 1 on the keyboard.
    ClickKey(rig, KeyboardView::kIdProfile1 + 1);
    // Waits for the keyboard itself to report profile 1 before checking the panel.
    ASSERT_TRUE(rig.WaitFor([&] { return rig.keyboard->Memory().CurrentProfile() == 1; }));
    Settle(rig);
    EXPECT_EQ(rig.window->Lighting().Profile(), 1);
    // Leaving the lighting view is part of the profile button's effect.
    EXPECT_FALSE(rig.window->Lighting().ViewOn()) << "a profile button ends the lighting view";
    // The list shows profile 1's saved mode 5 under its stored name.
    EXPECT_EQ(list.currentIndex(), 5);
    EXPECT_EQ(list.itemText(5), "Second five");
    EXPECT_EQ(ModeEntry(rig, 1, "PRESENTMODE", "mode"), "5");
    // Profile 0's saved choice must survive the switch.
    EXPECT_EQ(ModeEntry(rig, 0, "PRESENTMODE", "mode"), "3");
    const std::string mode5A = ModeEntry(rig, 1, "Mode5", std::to_string(kIndexA));
    // Profile 1's colour area holds key A from its own Mode5 entry.
    EXPECT_EQ(KeyColour(rig, 1, kIndexA), ColourOfEntry(mode5A)) << "profile 2's mode uploaded";
}

// Each typed character writes the name and updates the list item and the edit line together; other
// items stay.
TEST(LightingUserModes, TypingANameRenamesTheModeAfterEveryCharacter) {
    WindowRig rig;
    Poke(rig, 0, {{kEffectByte, 20}});
    StoreViewSwitch(rig, true);
    Arrive(rig);
    QComboBox& list = rig.window->Panel().UserModeList();
    const QString second = list.itemText(1);
    ASSERT_EQ(list.currentIndex(), 0);
    // Selecting all makes "J" replace mode 0's name.
    list.lineEdit()->selectAll();
    QTest::keyClicks(list.lineEdit(), "J");
    Settle(rig);
    EXPECT_EQ(ModeEntry(rig, 0, "MODENAME", "0"), "J");
    // Typing continues after the first save, so the name grows to "Jo" in both the file and the
    // list.
    QTest::keyClicks(list.lineEdit(), "o");
    Settle(rig);
    EXPECT_EQ(ModeEntry(rig, 0, "MODENAME", "0"), "Jo");
    EXPECT_EQ(list.itemText(0), "Jo");
    EXPECT_EQ(list.lineEdit()->text(), "Jo");
    // Mode 1's item and stored name are untouched.
    EXPECT_EQ(list.itemText(1), second);
    EXPECT_EQ(ModeEntry(rig, 0, "MODENAME", "1"), second.toStdString());
}

// The chosen mode is loaded on the worker; a name typed before that load is back belongs to
// the mode the list showed selected, not to the one the controller last heard of.
TEST(LightingUserModes, NameTypedRightAfterChoosingAModeRenamesThatMode) {
    // Mode 3's load is held on the worker while the name is typed, so the name must go to the mode
    // the list shows.
    WindowRig rig;
    Poke(rig, 0, {{kEffectByte, 20}});
    StoreViewSwitch(rig, true);
    Arrive(rig);
    QComboBox& list = rig.window->Panel().UserModeList();
    ASSERT_TRUE(list.isVisibleTo(rig.window.get()));
    ASSERT_EQ(list.currentIndex(), 0);
    const QString shownFirst = list.itemText(0);
    const std::string storedFirst = ModeEntry(rig, 0, "MODENAME", "0");
    {
        // The gate holds the worker for this whole block, so the mode load is still outstanding
        // when "X" is typed.
        WorkerGate gate(rig);
        for (int step = 0; step < 3; ++step) {
            QTest::keyClick(&list, Qt::Key_Down);
        }
        // The list already shows mode 3 before its load has returned.
        ASSERT_EQ(list.currentIndex(), 3);
        list.lineEdit()->selectAll();
        QTest::keyClicks(list.lineEdit(), "X");
    }
    // Settle runs after the gate is gone, so the held load and the rename both finish.
    Settle(rig);
    EXPECT_EQ(ModeEntry(rig, 0, "PRESENTMODE", "mode"), "3");
    // The typed name lands on mode 3, and mode 0 keeps its stored name.
    EXPECT_EQ(ModeEntry(rig, 0, "MODENAME", "3"), "X");
    EXPECT_EQ(ModeEntry(rig, 0, "MODENAME", "0"), storedFirst);
    EXPECT_EQ(list.currentIndex(), 3);
    EXPECT_EQ(list.itemText(3), "X");
    // Item 0 still shows its original text.
    EXPECT_EQ(list.itemText(0), shownFirst);
}

// Quick choices: the first one's load comes back while the user names the last one chosen.
TEST(LightingUserModes, EarlierChoiceComingBackLeavesTheNamedModeSelected) {
    // An earlier load returns while the list shows mode 3; the name typed afterwards must still go
    // to mode 3, with the list left on 3.
    WindowRig rig;
    Poke(rig, 0, {{kEffectByte, 20}});
    StoreViewSwitch(rig, true);
    Arrive(rig);
    QComboBox& list = rig.window->Panel().UserModeList();
    const std::string storedSecond = ModeEntry(rig, 0, "MODENAME", "1");
    // This gate is created before the first Down, and the second one after it, so the choices are
    // held in two stages.
    WorkerGate first(rig);
    QTest::keyClick(&list, Qt::Key_Down);
    WorkerGate second(rig);
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Down);
    ASSERT_EQ(list.currentIndex(), 3);
    // Opening the first gate lets the held work run up to where the second gate holds it.
    first.Open();
    ASSERT_TRUE(second.WaitReached());
    // Processing events delivers the earlier load's result to the window before the name is typed.
    QCoreApplication::processEvents();  // mode 2's load is back
    list.lineEdit()->selectAll();
    QTest::keyClicks(list.lineEdit(), "X");
    // Releasing the second gate lets the rest finish before Settle.
    second.Open();
    Settle(rig);
    EXPECT_EQ(ModeEntry(rig, 0, "PRESENTMODE", "mode"), "3");
    EXPECT_EQ(ModeEntry(rig, 0, "MODENAME", "3"), "X");
    // The name of the item at index 1, a mode passed over on the way down, stays as stored.
    EXPECT_EQ(ModeEntry(rig, 0, "MODENAME", "1"), storedSecond);
    EXPECT_EQ(list.currentIndex(), 3);
    EXPECT_EQ(list.lineEdit()->text(), "X");
}

// ---- A change right after a profile switch

// Profile 1 shows the multi-colour wave, profile 2 the single-colour one. The user switches to
// profile 2, turns the view on and changes the panel before profile 2's record is back.
struct SwitchCase {
    // Names the instance.
    const char* name;
    // The change made after switching to profile 2 and turning the view on, while that profile's
    // record is still held.
    std::function<void(WindowRig&)> act;
    Bytes written;  // profile 2 afterwards; every other byte stays
    // Effect code the panel must show afterwards.
    int effect;
    // Expected picture of colourful switch A, taken from profile 2's own flag.
    std::string colourful;
};

class LightingAfterSwitch : public ::testing::TestWithParam<SwitchCase> {};

// The change has to start from profile 2's values even though the panel still holds profile 1's
// when the user acts.
TEST_P(LightingAfterSwitch, ChangeIsMadeFromTheNewProfilesValues) {
    const SwitchCase& c = GetParam();
    WindowRig rig;
    // Both profiles use effect 1 but differ in the colourful byte, so a change built from the
    // wrong profile shows in byte 4.
    Poke(rig, 0, {{kEffectByte, 1}, {kColourfulByte, 1}});
    Poke(rig, 1, {{kEffectByte, 1}, {kColourfulByte, 0}});
    StoreViewSwitch(rig, true);
    Arrive(rig);
    // The panel's state holds profile 0's flag, 1, before the switch.
    ASSERT_TRUE(rig.window->Lighting().State().colourful);
    auto expected = rig.keyboard->Memory().lighting;
    for (const auto& [offset, value] : c.written) {
        // Profile records lie one after another, kRecordSize bytes each, so profile index 1 starts
        // at kRecordSize.
        expected[kRecordSize + offset] = value;
    }
    {
        // While the gate exists, the work that reads profile 2's record is held.
        WorkerGate gate(rig);
        QTest::mouseClick(rig.window->Button(KeyboardView::kIdProfile1 + 1), Qt::LeftButton);
        // The keyboard itself switches at the click, before the record is read back.
        ASSERT_EQ(rig.keyboard->Memory().CurrentProfile(), 1);
        // Turning the view on before the act makes the panel accept the change.
        QTest::mouseClick(Control(rig, kViewSwitch), Qt::LeftButton);
        ASSERT_TRUE(rig.window->Lighting().ViewOn());
        // Runs under the gate, so the panel acts before profile 2's record is back.
        c.act(rig);
    }
    Settle(rig);
    const auto after = rig.keyboard->Memory().lighting;
    // Every lighting byte of every profile is compared, so a write into profile 1's record also
    // fails.
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i], expected[i]) << "lighting byte " << i;
    }
    EXPECT_EQ(rig.window->Lighting().Profile(), 1);
    EXPECT_EQ(ShownEffect(rig), c.effect);
    EXPECT_EQ(PictureOf(rig, Panel::kIdColourfulA), SkinPicture(rig, c.colourful));
}

// Traces: choosing code 2 writes flag 0 from profile 2, not the 1 shown for profile 1; the
// colourful switch writes 1, a toggle of profile 2's 0, and shows "sjsdown.bmp".
INSTANTIATE_TEST_SUITE_P(
    Changes, LightingAfterSwitch,
    ::testing::Values(
        // The wave's code goes with profile 2's own flag, not the one profile 1 showed.
        SwitchCase{"EffectChosen",
                   [](WindowRig& r) {
                       QComboBox& list = r.window->Panel().EffectList();
                       // findData locates code 2 by item data rather than relying on its index.
                       list.setCurrentIndex(list.findData(2));
                   },
                   Bytes{{kEffectByte, 2}, {kColourfulByte, 0}}, 2, "sjsup.bmp"},
        SwitchCase{"ColourfulSwitched",
                   [](WindowRig& r) {
                       QTest::mouseClick(Control(r, Panel::kIdColourfulA), Qt::LeftButton);
                   },
                   Bytes{{kColourfulByte, 1}}, 1, "sjsdown.bmp"}),
    ByName());

// ---- The keyboard's own change, and restore defaults

struct NoticeCase {
    // Names the instance.
    const char* name;
    // How the window learns of the change: the keyboard's consumer code or the simulator's menu
    // command.
    std::function<void(WindowRig&)> notify;
};

class LightingNotice : public ::testing::TestWithParam<NoticeCase> {};

// The record is changed in memory after arrival, and the notice alone must bring the panel up to
// date.
TEST_P(LightingNotice, PanelShowsTheRecordChangedBehindItsBack) {
    WindowRig rig;
    StoreViewSwitch(rig, true);
    Arrive(rig);
    // Effect 1 before the change, so the wait below can detect the update by effect 5.
    ASSERT_EQ(ShownEffect(rig), 1);
    Poke(rig, 0,
         {{kEffectByte, 5},
          {kBrightnessByte, 2},
          {kSpeedByte, 3},
          {kReportRateByte, 2},
          {kColourByte, 1},
          {kColourByte + 1, 2},
          {kColourByte + 2, 3}});
    // The notice runs only after the poke, so any read it sets off sees the new bytes.
    GetParam().notify(rig);
    // WaitFor polls until effect 5 is shown; the test stops if it never is.
    ASSERT_TRUE(rig.WaitFor([&] { return ShownEffect(rig) == 5; }));
    Settle(rig);
    EXPECT_EQ(Slider(rig, Panel::kIdBrightness).Position(), 2);
    // Speed byte 3 becomes position 2, since speed shows as 5 minus the byte.
    EXPECT_EQ(Slider(rig, Panel::kIdSpeed).Position(), 2);
    EXPECT_TRUE(rig.window->Button(KeyboardView::ReportRateButtonId(2))->IsCheckedLook());
    // Colour bytes 1, 2 and 3 at kColourByte onward show as (1,2,3).
    EXPECT_EQ(Picker(rig, Panel::kIdColourA).Colour(), MakeColour(1, 2, 3));
    // Under effect 5 colour picker A is shown and the first direction control is hidden.
    EXPECT_TRUE(Shown(rig, Panel::kIdColourA));
    EXPECT_FALSE(Shown(rig, Panel::kIdFirstDirection));
}

INSTANTIATE_TEST_SUITE_P(From, LightingNotice,
                         ::testing::Values(NoticeCase{"KeyboardsNotification",
                                                      [](WindowRig& r) {
                                                          // Sends the consumer code the keyboard uses to
                                                          // announce a lighting change.
                                                          r.keyboard->SendConsumerCode(
                                                              device::kConsumerLightingChanged);
                                                      }},
                                           NoticeCase{"SimulatorMenu",
                                                      [](WindowRig& r) {
                                                          // Goes through the window's command handler with the
                                                          // simulator's lighting command.
                                                          r.window->OnCommand(
                                                              CQuorvaneDlg::kCmdSimLighting);
                                                      }}),
                         ByName());

// Runs with the view off and on, since restore defaults touches lighting only with the view on.
class LightingRestoreDefaults : public ::testing::TestWithParam<bool> {};

TEST_P(LightingRestoreDefaults, WritesTheFactoryRecordOnlyWithTheViewOn) {
    const bool viewOn = GetParam();
    WindowRig rig;
    // Every byte differs from the factory record, and 0xAA at offsets 35 and 41 lies past the 35
    // bytes that restore writes.
    const Bytes odd = {{0, 5},  {1, 1},  {2, 4},  {3, 255}, {4, 0},     {5, 1},
                       {6, 2},  {7, 3},  {15, 2}, {17, 3},  {18, 1},    {19, 1},
                       {25, 9}, {30, 9}, {33, 1}, {34, 7},  {35, 0xAA}, {41, 0xAA}};
    Poke(rig, 0, odd);
    // A custom name, so the template's name is seen to replace it when the view is on.
    SetModeEntry(rig, 0, "MODENAME", "0", "Mine");
    StoreViewSwitch(rig, viewOn);
    Arrive(rig);
    const auto before = rig.keyboard->Memory().lighting;

    // Answers yes to the confirmation question, so the restore goes ahead.
    rig.prompter.yesNoAnswer = true;
    ClickKey(rig, KeyboardView::kIdDefaults);
    // Waits until the window is neither busy nor holding a pending apply before reading memory.
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.window->Busy() && !rig.window->ApplyPending(); }));
    Settle(rig);

    const auto memory = rig.keyboard->Memory();
    const auto record = memory.LightingRecord(0);
    // With the view off, all lighting memory and the user-mode names stay as they were.
    if (!viewOn) {
        EXPECT_EQ(rig.keyboard->Memory().lighting, before);
        EXPECT_EQ(ModeEntry(rig, 0, "MODENAME", "0"), "Mine");
        return;
    }
    // Factory bytes 0 to 7: effect 1, brightness 4, speed 2, byte 3 at 0, then 0xFF in the
    // colourful byte and all three colour bytes.
    const std::uint8_t factory[] = {1, 4, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    // Bytes 8 to 34 must be zero, which also puts report-rate byte 15 at 0.
    for (std::size_t i = 0; i < 35; ++i) {
        EXPECT_EQ(record[i], i < 8 ? factory[i] : 0) << "byte " << i;
    }
    // Bytes 35 and 41 keep 0xAA, so the write stops at 35 bytes.
    EXPECT_EQ(record[35], 0xAA) << "the factory record is 35 bytes long";
    EXPECT_EQ(record[41], 0xAA);
    // Every byte from kRecordSize onward belongs to another profile and must be unchanged.
    for (std::size_t i = kRecordSize; i < before.size(); ++i) {
        EXPECT_EQ(rig.keyboard->Memory().lighting[i], before[i]) << "other profiles' byte " << i;
    }
    EXPECT_EQ(ShownEffect(rig), 1);
    EXPECT_EQ(Slider(rig, Panel::kIdBrightness).Position(), 4);
    // Colourful byte 0xFF shows "sjsdown.bmp", and colour bytes 0xFF show white.
    EXPECT_EQ(PictureOf(rig, Panel::kIdColourfulA), SkinPicture(rig, "sjsdown.bmp"));
    EXPECT_EQ(Picker(rig, Panel::kIdColourA).Colour(), MakeColour(255, 255, 255));
    // Byte 15 at 0 checks button 0 and leaves the other three unchecked.
    EXPECT_TRUE(rig.window->Button(KeyboardView::ReportRateButtonId(0))->IsCheckedLook());
    for (int index = 1; index < 4; ++index) {
        EXPECT_FALSE(rig.window->Button(KeyboardView::ReportRateButtonId(index))->IsCheckedLook());
    }
    // The template's name for mode 0 replaces "Mine" in both the profile's file and the list.
    const std::string templateName =
        ReadIniString(rig.context->paths.userModeTemplate, "MODENAME", "0", "");
    EXPECT_EQ(ModeEntry(rig, 0, "MODENAME", "0"), templateName) << "user modes from the template";
    EXPECT_EQ(rig.window->Panel().UserModeList().itemText(0).toStdString(), templateName);
}

// Names the two instances "On" and "Off" after the boolean parameter.
INSTANTIATE_TEST_SUITE_P(View, LightingRestoreDefaults, ::testing::Bool(),
                         [](const auto& testCase) { return testCase.param ? "On" : "Off"; });

}  // namespace
}  // namespace q804::testing
