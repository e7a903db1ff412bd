// The main window's layout: the drawn keyboard, the frame around it and the lighting
// panel.

#include <string>
#include <utility>

#include "tools/skingen/keyboard_table.h"
#include "tools/skingen/layout_builders.h"
#include "ui/skin/layout/skin_keys.h"

namespace q804::skingen {
namespace {

// The main window is 1332 by 484 pixels, and every rectangle built here is {x, y, w, h} inside it.
constexpr int kMainWidth = 1332;
constexpr int kMainHeight = 484;
// One key unit is 40 pixels. The keyboard table gives positions and widths in quarters of it, so
// one quarter is 10 pixels.
constexpr int kUnit = 40;
// Each cap is drawn 2 pixels inside its cell on every side, which leaves a 4-pixel gap between
// neighbouring caps.
constexpr int kCapInset = 2;
// The outer G column sits at x 30 and the inner one a unit further at 70, ending at 110. The main
// block starts at 120, 10 pixels after that.
constexpr int kGOuterX = 30;
constexpr int kBlockX = 120;
constexpr int kFunctionRowY = 152;
// The strip of lamps and flip buttons starts at 114 and is 26 tall, so it ends at 140, 12 pixels
// above the function-key row at 152.
constexpr int kStripY = 114;
// The lighting panel spans 1058 to 1304, leaving 28 pixels to the window's right edge.
constexpr int kPanelX = 1058;
constexpr int kPanelW = 246;

// The function-key row stands a little apart from the five main rows.
int RowTop(int row) {
    // Row 0 starts at 152 and row 1 at 204, which is 52 below it, a unit plus 12. Each further row
    // adds 40, so row 5 starts at 364.
    return row == 0 ? kFunctionRowY : kFunctionRowY + 52 + (row - 1) * kUnit;
}

// The cell's position and size are shrunk by the inset. For example, x 120, row 1, width 40 and 1
// row give {122, 206, 36, 36}; with rows 2 the height is 76, covering both cells minus the two
// insets.
SkinRect CapRect(int xPixels, int row, int widthPixels, int rows) {
    return SkinRect{xPixels + kCapInset, RowTop(row) + kCapInset, widthPixels - 2 * kCapInset,
                    rows * kUnit - 2 * kCapInset};
}

// The element is built field by field, so a key cap can carry a button id and a slot along with
// its two legends.
Element KeyElement(std::string key, SkinRect rect, Face face, std::string legend,
                   std::string subLegend, int buttonId, unsigned slot) {
    Element e;
    e.key = std::move(key);
    e.rect = rect;
    e.kind = Kind::kKeyButton;
    e.face = face;
    e.legend = std::move(legend);
    e.subLegend = std::move(subLegend);
    e.buttonId = buttonId;
    e.slot = slot;
    return e;
}

void AddKeyboard(DialogLayout& d) {
    // Each table key is placed at x = 120 + xq·10 with width wq·10. The division by 4 is exact
    // because 40 is a multiple of 4. For example, xq 6 and wq 4 give x 180 and width 40, so the
    // cap is 182 wide 36.
    for (const KeyPlace& k : KeyboardKeys()) {
        // The slot comes from the key code. It both names the element's skin key and is stored on
        // the element.
        unsigned slot = SlotOfCode(k.code);
        d.elements.push_back(KeyElement(
            KeySkinKey(slot), CapRect(kBlockX + k.xq * kUnit / 4, k.row, k.wq * kUnit / 4, k.rows),
            Face::kKeyCap, k.legend, k.subLegend, k.buttonId, slot));
    }
    // Fn is added apart from the table, at quarter 47. That gives x 120 + 470 = 590 on row 5, with
    // button id 1174 and slot 0.
    d.elements.push_back(KeyElement("KEY_FN", CapRect(kBlockX + 47 * kUnit / 4, 5, kUnit, 1),
                                    Face::kKeyCap, "Fn", "", 1174, 0));
    // G1-G5 on the inner column beside rows 1-5, G6-G9 on the outer column beside rows 2-5.
    constexpr int kGIds[kGKeyCount] = {1000, 1001, 1002, 1003, 1004, 1140, 1141, 1142, 1143};
    // The kGIds entries are taken by index, so kGIds[j] is the button id of G(j+1).
    for (int j = 0; j < kGKeyCount; ++j) {
        // For j 0 to 4 the key goes in the inner column (x 70) on rows 1 to 5. For j 5 on it goes
        // in the outer column (x 30) on row j − 3, so j 5 lands on row 2 and j 8 on row 5.
        int x = j < 5 ? kGOuterX + kUnit : kGOuterX;
        int row = j < 5 ? j + 1 : j - 3;
        // G keys have an empty main legend and carry their name as the sub-legend, G1, G2 and so
        // on. Their slot is 0.
        d.elements.push_back(KeyElement(GKeySkinKey(j + 1), CapRect(x, row, kUnit, 1), Face::kGKey,
                                        "", "G" + std::to_string(j + 1), kGIds[j], 0));
    }
    // The six small extra keys above F1-F4; they take over from F1-F4 when the layout is
    // flipped.
    for (int i = 0; i < 6; ++i) {
        // The small keys sit on the strip row rather than a keyboard row, so they are placed
        // without CapRect. x = 201 + 27i gives 201 through 336; at 24 wide with 3-pixel gaps, the
        // last ends at 360. Their ids run 1016 to 1021 and their legends D1 to D6.
        d.elements.push_back(KeyElement(std::string(kExtraKeySkinKeys[static_cast<size_t>(i)]),
                                        SkinRect{kBlockX + 2 * kUnit + 1 + i * 27, kStripY, 24, 26},
                                        Face::kSmallKey, "D" + std::to_string(i + 1), "", 1016 + i,
                                        0));
    }
}

void AddMainFrame(DialogLayout& d) {
    // Title bar
    d.elements.push_back(Button("ZELTRA_VER", {262, 17, 120, 16}, Face::kNone));
    // The four window icons are 28 square and start 32 apart, from 1196 to 1292. The close icon
    // ends at 1320, 12 pixels in from the window's right edge.
    d.elements.push_back(
        Button("CONTROL_MENU", {1196, 10, 28, 28}, Face::kWindowIcon, Icon::kMenu));
    d.elements.push_back(
        Button("CONTROL_HELP", {1228, 10, 28, 28}, Face::kWindowIcon, Icon::kHelp));
    d.elements.push_back(
        Button("CONTROL_MINIMIZE", {1260, 10, 28, 28}, Face::kWindowIcon, Icon::kMinimise));
    d.elements.push_back(
        Button("CONTROL_CLOSE", {1292, 10, 28, 28}, Face::kWindowIcon, Icon::kClose));
    // Tool bar
    d.elements.push_back(
        Button("FUNC_PROFILE1", {16, 58, 98, 32}, Face::kSegment, Icon::kNone, "TEXT:PROFILE_1"));
    // The three profile segments are 98 wide and start 102 apart: 16, 118 and 220.
    d.elements.push_back(
        Button("FUNC_PROFILE2", {118, 58, 98, 32}, Face::kSegment, Icon::kNone, "TEXT:PROFILE_2"));
    d.elements.push_back(
        Button("FUNC_PROFILE3", {220, 58, 98, 32}, Face::kSegment, Icon::kNone, "TEXT:PROFILE_3"));
    d.elements.push_back(
        Button("FUNC_PROFILES", {326, 58, 36, 32}, Face::kIconButton, Icon::kProfiles));
    d.elements.push_back(
        Button(std::string(kProfileMenuSkinKey), {366, 58, 168, 32}, Face::kButton, Icon::kNone));
    d.elements.push_back(Button("FUNC_SWITCH", {576, 58, 124, 32}, Face::kButton, Icon::kNone,
                                "TEXT:MAIN_SWITCH_FUNCTION_TEXT"));
    // Of the tool-bar buttons, only this one is put in kPanelHidden. The group is set through
    // back() right after the push, because Button is called here without a group.
    d.elements.back().group = kPanelHidden;
    d.elements.push_back(
        Button("FUNC_MACRO", {708, 58, 160, 32}, Face::kButton, Icon::kNone, "TEXT:PROFILE_MACRO"));
    d.elements.push_back(Button("FUNC_DEFAULT", {874, 58, 160, 32}, Face::kButton, Icon::kNone,
                                "TEXT:PROFILE_DEFAULT"));
    // Strip above the function-key row: G-bank lamp, layout flip, lock lamps
    d.elements.push_back(Button("LOCK_AB", {kGOuterX + 2, kStripY, 76, 26}, Face::kBank));
    // The flip buttons sit relative to the block: 122, 164 and 376. The two arrows added below, at
    // 186 and 362, lie between FLIP_1 and FLIP_2.
    d.elements.push_back(
        Button("FLIP_0", {kBlockX + 2, kStripY, 36, 26}, Face::kIconButton, Icon::kSwap));
    d.elements.push_back(
        Button("FLIP_1", {kBlockX + 44, kStripY, 20, 26}, Face::kIconButton, Icon::kFlipLeft));
    d.elements.push_back(
        Button("FLIP_2", {kBlockX + 256, kStripY, 20, 26}, Face::kIconButton, Icon::kFlipRight));
    // Indicator lamps get their text through legend, set after Button returns. They start 54 apart
    // at 862, 916 and 970, and the last ends at 1020.
    Element lockCaps = Button("LOCK_CAPS", {kBlockX + 742, kStripY, 50, 26}, Face::kIndicator);
    lockCaps.legend = "Caps";
    Element lockNum = Button("LOCK_NUM", {kBlockX + 796, kStripY, 50, 26}, Face::kIndicator);
    lockNum.legend = "Num";
    Element lockScroll = Button("LOCK_SCROLL", {kBlockX + 850, kStripY, 50, 26}, Face::kIndicator);
    lockScroll.legend = "Scroll";
    d.elements.push_back(lockCaps);
    d.elements.push_back(lockNum);
    d.elements.push_back(lockScroll);
    // The rectangle of LEFT_ARROW, 12 by 26, also sizes each sprite in BuildMain's arrow sheet.
    Element left = Control("LEFT_ARROW", {kBlockX + 66, kStripY, 12, 26}, Kind::kArrow, 0);
    Element right = Control("RIGHT_ARROW", {kBlockX + 242, kStripY, 12, 26}, Kind::kArrow, 0);
    d.elements.push_back(left);
    d.elements.push_back(right);
    // Bottom bar
    d.elements.push_back(
        Button("ZELTRA_LINK", {28, 440, 236, 24}, Face::kLink, Icon::kNone, "=LINK"));
    // These are built as link-button controls, then given an icon-button face and an icon. They
    // are 28 square and start 32 apart: 272, 304 and 336.
    Element web = Control("CONTROL_Network", {272, 438, 28, 28}, Kind::kLinkButton, 0);
    web.face = Face::kIconButton;
    web.icon = Icon::kGlobe;
    Element facebook = Control("CONTROL_Facebook", {304, 438, 28, 28}, Kind::kLinkButton, 0);
    facebook.face = Face::kIconButton;
    facebook.icon = Icon::kFacebook;
    Element twitter = Control("CONTROL_twitter", {336, 438, 28, 28}, Kind::kLinkButton, 0);
    twitter.face = Face::kIconButton;
    twitter.icon = Icon::kBird;
    d.elements.push_back(web);
    d.elements.push_back(facebook);
    d.elements.push_back(twitter);
    // The busy picture is kBusySize square, in the kPanelBusy group, and starts with the picture
    // named by BusyPictureName(1).
    d.elements.push_back(Control("CONTROL_JDTStatic", {726, 439, kBusySize, kBusySize},
                                 Kind::kPicture, kPanelBusy, "", BusyPictureName(1)));
    // OK, Cancel and Apply start 94 apart. Apply is 86 wide and ends at 1034, the same right edge
    // as FUNC_DEFAULT (874 + 160), which leaves 24 pixels before the panel.
    d.elements.push_back(
        Button("CONTROL_OK", {760, 436, 88, 32}, Face::kPrimary, Icon::kNone, "TEXT:PROFILE_OK"));
    d.elements.push_back(Button("CONTROL_CANCEL", {854, 436, 88, 32}, Face::kButton, Icon::kNone,
                                "TEXT:PROFILE_CANCLE"));
    d.elements.push_back(Button("CONTROL2_APPLY", {948, 436, 86, 32}, Face::kButton, Icon::kNone,
                                "TEXT:PROFILE_APPLY"));
}

void AddPanel(DialogLayout& d) {
    const int x = kPanelX;
    auto add = [&d](Element e) { d.elements.push_back(std::move(e)); };
    // Title and switch
    add(Control("CONTROL_DengStatic", {x, 70, 160, 24}, Kind::kCaption, kPanelTitle, "LIGHT:Deng"));
    // The on/off picture is right-aligned in the panel: its x is 1058 + 246 − kSwitchWidth.
    add(Control("CONTROL_DengStaPic", {x + kPanelW - kSwitchWidth, 69, kSwitchWidth, kSwitchHeight},
                Kind::kPicture, kPanelTitle, "", std::string(kLightingOnPicture)));
    // Effect list and brightness
    add(Control("CONTROL_XGcombox", {x, 114, kPanelW, 30}, Kind::kCombo, kPanelCommon));
    add(Control("CONTROL_LightStatic", {x, 154, 160, 20}, Kind::kCaption, kPanelCommon,
                "LIGHT:Light"));
    // The brightness row has minus at x, the slider at x + 35, and plus right-aligned at x + 246 −
    // kStepButtonSize. The slider's first picture is kBrightnessFirstPicture + 4.
    add(Control("CONTROL_Sub", {x, 178, kStepButtonSize, kStepButtonSize}, Kind::kPicture,
                kPanelCommon, "", std::string(kMinusPicture)));
    add(Control("CONTROL_LightSlider", {x + 35, 178, kSliderWidth, kSliderHeight}, Kind::kSlider,
                kPanelCommon, "", SliderPictureName(kBrightnessFirstPicture + 4)));
    add(Control("CONTROL_Add",
                {x + kPanelW - kStepButtonSize, 178, kStepButtonSize, kStepButtonSize},
                Kind::kPicture, kPanelCommon, "", std::string(kPlusPicture)));
    // Area A: speed, or the colour of set B, or the colour choice, or the per-key colours,
    // or the direction alone
    add(Control("CONTROL_SpeedStatic", {x, 214, 160, 20}, Kind::kCaption, kPanelSpeed,
                "LIGHT:Speed"));
    // The speed row repeats the brightness row 60 pixels lower. Its slider starts at
    // kSpeedFirstPicture + 3.
    add(Control("CONTROL_Sub2", {x, 238, kStepButtonSize, kStepButtonSize}, Kind::kPicture,
                kPanelSpeed, "", std::string(kMinusPicture)));
    add(Control("CONTROL_SpeedSlider", {x + 35, 238, kSliderWidth, kSliderHeight}, Kind::kSlider,
                kPanelSpeed, "", SliderPictureName(kSpeedFirstPicture + 3)));
    add(Control("CONTROL_Add2",
                {x + kPanelW - kStepButtonSize, 238, kStepButtonSize, kStepButtonSize},
                Kind::kPicture, kPanelSpeed, "", std::string(kPlusPicture)));
    // Area A's rows at 214 and 236 are shared by kPanelSpeed, kPanelColourB, kPanelChoice,
    // kPanelPerKey and kPanelDirection. Controls there overlap and differ only in their group.
    add(Control("CONTROL_FYYSStatic", {x, 214, 110, 20}, Kind::kCaption, kPanelColourB,
                "LIGHT:Color"));
    add(Control("CONTROL_FYYSButton", {x, 236, 110, 28}, Kind::kColourPicker, kPanelColourB));
    add(Control("CONTROL_FYSJSStatic", {x + 130, 214, 116, 20}, Kind::kCaption, kPanelColourB,
                "LIGHT:DC"));
    add(Control("CONTROL_FYSJSStaPic", {x + 130, 236, kChipWidth, kChipHeight}, Kind::kPicture,
                kPanelColourB, "", std::string(kColourfulOffPicture)));
    const char* choiceKeys[4] = {"CONTROL_HONGPIC", "CONTROL_HUANGPIC", "CONTROL_LVPIC",
                                 "CONTROL_LANPIC"};
    // The four choice chips start 63 apart: x, x + 63, x + 126 and x + 189. The first is given
    // kColourChoiceChosenPictures[0]; the others get kColourChoicePictures at their own index.
    for (int i = 0; i < 4; ++i) {
        add(Control(choiceKeys[i], {x + i * 63, 236, kChipWidth, kChipHeight}, Kind::kPicture,
                    kPanelChoice, "",
                    std::string(i == 0 ? kColourChoiceChosenPictures[0]
                                       : kColourChoicePictures[static_cast<size_t>(i)])));
    }
    add(Control("CONTROL_USERysStatic", {x, 214, 110, 20}, Kind::kCaption, kPanelPerKey,
                "LIGHT:Color"));
    add(Control("CONTROL_USERysButton", {x, 236, 110, 28}, Kind::kColourPicker, kPanelPerKey));
    add(Control("CONTROL_USERjsStatic", {x + 130, 214, 116, 20}, Kind::kCaption, kPanelPerKey,
                "LIGHT:JColor"));
    add(Control("CONTROL_USERjsButton", {x + 130, 236, 116, 28}, Kind::kColourPicker,
                kPanelPerKey));
    add(Control("CONTROL_BLFXStatic", {x, 214, 160, 20}, Kind::kCaption, kPanelDirection,
                "LIGHT:FX"));
    add(Control("CONTROL_BLFXLStaPic", {x, 236, kChipWidth, kChipHeight}, Kind::kPicture,
                kPanelDirection, "", std::string(kOutwardInwardPictures.firstOnSecond)));
    add(Control("CONTROL_BLFXRStaPic", {x + 63, 236, kChipWidth, kChipHeight}, Kind::kPicture,
                kPanelDirection, "", std::string(kOutwardInwardPictures.secondOnSecond)));
    // Area B: the colour of set A, or the vertical direction, or the paint tools
    add(Control("CONTROL_HXysStatic", {x, 274, 110, 20}, Kind::kCaption, kPanelColourA,
                "LIGHT:Color"));
    // Area B's rows at 274 and 296 are shared in the same way by kPanelColourA, kPanelDirection3,
    // kPanelPerKey and kPanelHidden.
    add(Control("CONTROL_HXysButton", {x, 296, 110, 28}, Kind::kColourPicker, kPanelColourA));
    add(Control("CONTROL_HXsjsStatic", {x + 130, 274, 116, 20}, Kind::kCaption, kPanelColourA,
                "LIGHT:DC"));
    add(Control("CONTROL_HXsjsStaPic", {x + 130, 296, kChipWidth, kChipHeight}, Kind::kPicture,
                kPanelColourA, "", std::string(kColourfulOffPicture)));
    add(Control("CONTROL_BLFXStatic3", {x, 274, 160, 20}, Kind::kCaption, kPanelDirection3,
                "LIGHT:FX"));
    add(Control("CONTROL_BLFXLStaPic3", {x, 296, kChipWidth, kChipHeight}, Kind::kPicture,
                kPanelDirection3, "", std::string(kUpDownPictures.firstOnFirst)));
    add(Control("CONTROL_BLFXRStaPic3", {x + 63, 296, kChipWidth, kChipHeight}, Kind::kPicture,
                kPanelDirection3, "", std::string(kUpDownPictures.secondOnFirst)));
    // kPanelPerKey has controls in area A, area B and area C (the user-mode combo at 348), so its
    // controls are spread over all three.
    add(Control("CONTROL_USERgjStatic", {x, 274, 160, 20}, Kind::kCaption, kPanelPerKey,
                "LIGHT:Tool"));
    add(Control("CONTROL_USERgjStaPic1", {x, 296, kChipWidth, kChipHeight}, Kind::kPicture,
                kPanelPerKey, "", std::string(kToolPictures[0])));
    add(Control("CONTROL_USERgjStaPic2", {x + 63, 296, kChipWidth, kChipHeight}, Kind::kPicture,
                kPanelPerKey, "", std::string(kToolPictures[1])));
    add(Control("CONTROL_JTysStatic", {x, 274, 110, 20}, Kind::kCaption, kPanelHidden,
                "LIGHT:Color"));
    add(Control("CONTROL_JTysButton", {x, 296, 110, 28}, Kind::kColourPicker, kPanelHidden));
    // Area C: the horizontal direction, or the user-mode list
    add(Control("CONTROL_BLFXStatic2", {x, 334, 160, 20}, Kind::kCaption, kPanelDirection2,
                "LIGHT:FX"));
    // Area C's horizontal-direction chips sit at 356. The per-key combo at y 348 spans the full
    // panel width over the same rows.
    add(Control("CONTROL_BLFXLStaPic2", {x, 356, kChipWidth, kChipHeight}, Kind::kPicture,
                kPanelDirection2, "", std::string(kLeftRightPictures.firstOnFirst)));
    add(Control("CONTROL_BLFXRStaPic2", {x + 63, 356, kChipWidth, kChipHeight}, Kind::kPicture,
                kPanelDirection2, "", std::string(kLeftRightPictures.secondOnFirst)));
    add(Control("CONTROL_umCombo", {x, 348, kPanelW, 30}, Kind::kEditableCombo, kPanelPerKey));
    // Controls the panel keeps hidden: trigger, secondary colours and the swatches
    add(Control("CONTROL_FYCFStatic", {x, 334, 110, 20}, Kind::kCaption, kPanelHidden));
    // These hidden controls overlap area C from 334 to 384. They are given no text or picture,
    // except the swatches below.
    add(Control("CONTROL_FYdjcfStatic", {x, 356, 80, 20}, Kind::kCaption, kPanelHidden));
    add(Control("CONTROL_FYggcfStatc", {x + 130, 356, 80, 20}, Kind::kCaption, kPanelHidden));
    add(Control("CONTROL_FYdjcfStaPic", {x + 84, 354, 24, 24}, Kind::kPicture, kPanelHidden));
    add(Control("CONTROL_FYggcfStaPic", {x + 214, 354, 24, 24}, Kind::kPicture, kPanelHidden));
    add(Control("CONTROL_TSysStatic", {x, 334, 110, 20}, Kind::kCaption, kPanelHidden));
    add(Control("CONTROL_TSysButton", {x, 356, 110, 28}, Kind::kColourPicker, kPanelHidden));
    add(Control("CONTROL_TSsjsStatic", {x + 130, 334, 116, 20}, Kind::kCaption, kPanelHidden));
    add(Control("CONTROL_TSsjsStaPic", {x + 130, 356, kChipWidth, kChipHeight}, Kind::kPicture,
                kPanelHidden));
    add(Control("CONTROL_CDysStatic", {x, 334, 110, 20}, Kind::kCaption, kPanelHidden));
    add(Control("CONTROL_CDysButton", {x, 356, 110, 28}, Kind::kColourPicker, kPanelHidden));
    add(Control("CONTROL_CDsjsStatic", {x + 130, 334, 116, 20}, Kind::kCaption, kPanelHidden));
    add(Control("CONTROL_CDsjsStaPic", {x + 130, 356, kChipWidth, kChipHeight}, Kind::kPicture,
                kPanelHidden));
    // The swatches are kSwatchSize square and start 31 apart from x. Both their keys and their
    // picture names count from 1.
    for (int i = 0; i < kSwatchPictureCount; ++i) {
        add(Control("CONTROL_Color" + std::to_string(i + 1),
                    {x + i * 31, 356, kSwatchSize, kSwatchSize}, Kind::kPicture, kPanelHidden, "",
                    SwatchPictureName(i + 1)));
    }
    // R, G, B fields
    add(Control("CONTROL_RGBStatic", {x, 398, 40, 20}, Kind::kCaption, kPanelRgb, "=RGB"));
    add(Control("COLOR_R", {x + 44, 395, 64, 26}, Kind::kEdit, kPanelRgb, "=255"));
    add(Control("COLOR_G", {x + 113, 395, 64, 26}, Kind::kEdit, kPanelRgb, "=255"));
    add(Control("COLOR_B", {x + 182, 395, 64, 26}, Kind::kEdit, kPanelRgb, "=255"));
    // Report rate
    add(Control("CONTROL_UsbStatic", {x, 428, 160, 18}, Kind::kCaption, kPanelReport, "LIGHT:Usb"));
    // The rate segments are 57 wide and start 63 apart, so the fourth ends at x + 246. Only the
    // last gets the " Hz" suffix, giving "125", "250", "500" and "1000 Hz".
    const char* rates[4] = {"125", "250", "500", "1000"};
    for (int i = 0; i < 4; ++i) {
        Element rate = Button("FUNC_REPORT" + std::to_string(i + 1), {x + i * 63, 448, 57, 22},
                              Face::kLabelSegment);
        rate.legend = std::string(rates[i]) + (i == 3 ? " Hz" : "");
        rate.group = kPanelReport;
        add(rate);
    }
}

}  // namespace

DialogLayout BuildMain() {
    DialogLayout d;
    d.file = std::string(kMainSkinFile);
    d.width = kMainWidth;
    d.height = kMainHeight;
    d.background = "main_back.jpg";
    d.mask = "main_mask.bmp";
    d.link = "https://www.veltrano.com/";
    // The order of these calls is the order of d.elements. AddMainFrame must run before the lookup
    // below, because it is what adds LEFT_ARROW.
    AddKeyboard(d);
    AddMainFrame(d);
    AddPanel(d);
    // Arrow sprites: up and down for each side, two frames each, side by side in one sheet.
    // Positions are one more than the sprite's corner, as image buttons copy from (x-1, y-1).
    const SkinRect& arrow = d.Find("LEFT_ARROW")->rect;
    // arrow refers into d.elements; the loop only appends to d.picturePositions. The order is left
    // up frames 1–2, left down, right up, right down, so column runs 0 to 7.
    int column = 0;
    for (bool rightSide : {false, true}) {
        for (bool up : {true, false}) {
            for (int frame = 1; frame <= 2; ++frame) {
                PicturePosition p;
                p.key = ArrowPictureKey(up ? (rightSide ? "UP_ARROW_RIGHT" : "UP_ARROW_LEFT")
                                           : (rightSide ? "DOWN_ARROW_RIGHT" : "DOWN_ARROW_LEFT"),
                                        frame);
                // With the 12-wide arrow, column 0 gives x 1 and column 7 gives x 85, all at y 1.
                p.rect = SkinRect{column * arrow.w + 1, 1, arrow.w, arrow.h};
                p.up = up;
                p.right = rightSide;
                p.frame = frame;
                d.picturePositions.push_back(p);
                ++column;
            }
        }
    }
    // Eight sprites of 12 by 26 make a sheet 96 wide and 26 tall.
    d.arrowSheetWidth = column * arrow.w;
    d.arrowSheetHeight = arrow.h;
    return d;
}

}  // namespace q804::skingen
