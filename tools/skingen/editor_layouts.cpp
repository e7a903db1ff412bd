// The layouts of the assignment editor and the profile manager.

#include <string>
#include <utility>

#include "tools/skingen/layout_builders.h"
#include "ui/skin/layout/skin_keys.h"

namespace q804::skingen {

// ---------------------------------------------------------------- assignment editor

DialogLayout BuildComposite() {
    // The dialog is 560 by 440, and every rectangle below is {x, y, w, h} in its pixels. For
    // example, the page face at x 16 with width 528 ends at 544, leaving the same 16-pixel margin
    // on the right as on the left.
    DialogLayout d;
    d.file = std::string(kCompositeSkinFile);
    d.width = 560;
    d.height = 440;
    d.background = "composite_back.jpg";
    d.mask = "composite_mask.bmp";
    // The lambda captures d by reference and moves each element to the end of d.elements, so the
    // list keeps the order of the calls below.
    auto add = [&d](Element e) { d.elements.push_back(std::move(e)); };
    // Frame: title, tabs, Clear, on-screen keyboard, OK and Cancel (key set)
    add(Button("CONTROL_TITLE", {16, 8, 220, 30}, Face::kTitle, Icon::kKeyboard));
    // The four tabs are 108 wide and start 112 apart, leaving 4-pixel gaps: 16, 128, 240 and 352.
    // The last one ends at 460, which leaves room before Clear at 472.
    add(Button("CONTROL_KEY", {16, 52, 108, 32}, Face::kTab, Icon::kNone, "TEXT:SINGLE_KEY"));
    add(Button("CONTROL_MACRO", {128, 52, 108, 32}, Face::kTab, Icon::kNone, "TEXT:MACRO_SETTING"));
    add(Button("CONTROL_MEDIA", {240, 52, 108, 32}, Face::kTab, Icon::kNone, "TEXT:MULTI_MEDIA"));
    add(Button("CONTROL_FUNCTION", {352, 52, 108, 32}, Face::kTab, Icon::kNone,
               "TEXT:FUNCTION_KEY"));
    // Clear and the on-screen keyboard are 34 wide and 38 apart, so OSK ends at 544, flush with
    // the page's right edge.
    add(Button("CONTROL_CLEAR", {472, 52, 34, 32}, Face::kIconButton, Icon::kEraser));
    add(Button("CONTROL_OSK", {510, 52, 34, 32}, Face::kIconButton, Icon::kKeyboard));
    // Of the frame's elements, only this caption is given the kEditorFrame group; the buttons
    // around it are built without a group argument.
    add(Control("KEY_SETTING", {18, 92, 300, 22}, Kind::kCaption, kEditorFrame,
                "TEXT:KEY_SETTING_TISHI"));
    // The page face runs from y 118 to 376, and every page control below sits inside it. OK and
    // Cancel sit 16 pixels under it at 392.
    add(Button("CONTROL_MASK", {16, 118, 528, 258}, Face::kPage));
    // OK and Cancel are 100 wide and start 108 apart, so Cancel ends at 544, in line with the page
    // face.
    add(Button("CONTROL_OK", {336, 392, 100, 32}, Face::kPrimary, Icon::kNone, "TEXT:MACRO_OK"));
    add(Button("CONTROL_CANCEL", {444, 392, 100, 32}, Face::kButton, Icon::kNone,
               "TEXT:MACRO_CANCLE"));
    // Single-key page
    add(Control("TISHI_SINGLE_STATIC", {32, 132, 496, 40}, Kind::kCaption, kPageSingleKey,
                "TEXT:SINGLE_STATIC"));
    // The single-key, media, function-key and macro pages all place controls in the same area from
    // y 128 on. They are told apart only by their page group.
    add(Control("FUNC_KEY_INPUT", {32, 176, 496, 50}, Kind::kEdit, kPageSingleKey, "=Caps Lock"));
    // Only the keyboard check box is given "=1"; the mouse check box at 280 is given no text.
    add(Control("FUNC_KEY_RADIO_KB", {32, 244, 20, 20}, Kind::kCheck, kPageSingleKey, "=1"));
    add(Control("FUNC_KEY_RADIO_KB_STATIC", {58, 244, 220, 20}, Kind::kCaption, kPageSingleKey,
                "TEXT:IDS_MACRO_KB_KEY"));
    add(Control("FUNC_KEY_RADIO_MOU", {32, 280, 20, 20}, Kind::kCheck, kPageSingleKey));
    add(Control("FUNC_KEY_RADIO_MOU_STATIC", {58, 280, 220, 20}, Kind::kCaption, kPageSingleKey,
                "TEXT:IDS_MACRO_MOU_KEY"));
    // The mouse combo is indented to x 58, under its caption rather than under the check box.
    add(Control("FUNC_KEY_COMBO_MOU", {58, 310, 250, 30}, Kind::kCombo, kPageSingleKey,
                "TEXT:IDS_KEYBOARD_MOU_LEFT"));
    // Multimedia and function-key pages
    add(Control("MEDIA_SETTING_TISHI", {32, 132, 496, 40}, Kind::kCaption, kPageMedia,
                "TEXT:MEDIA_EDIT_TISHI"));
    // The media page and the function-key page use identical rectangles for their caption and
    // their combo; only the group differs.
    add(Control("FUNC_MEDIA_SELECT", {32, 180, 320, 32}, Kind::kCombo, kPageMedia));
    add(Control("FUNCTION_KEY_SETTING_TISHI", {32, 132, 496, 40}, Kind::kCaption, kPageFunction,
                "TEXT:FUNCTION_TISHI"));
    add(Control("FUNC_FUNCTION_SELECT", {32, 180, 320, 32}, Kind::kCombo, kPageFunction));
    // Macro page (macro set)
    add(Control("MARCO_NAME_SETTING", {32, 128, 200, 20}, Kind::kCaption, kPageMacro,
                "TEXT:MACRO_NAME_SETTING"));
    // The name combo ends at 242. The + and − buttons follow at 248 and 282, each 30 wide with
    // 4-pixel gaps, so the minus button ends at 312, the same right edge as the list below.
    add(Control("FUNC_MACRO_LIST", {32, 152, 210, 30}, Kind::kEditableCombo, kPageMacro));
    // Unlike the plain Control calls, InGroup gives this button both the macro page group and
    // kSetMacro.
    add(InGroup(Button("FUNC_MACRO_ADD", {248, 152, 30, 30}, Face::kIconButton, Icon::kPlus),
                kPageMacro, kSetMacro));
    add(InGroup(Button("FUNC_MACRO_DELETE", {282, 152, 30, 30}, Face::kIconButton, Icon::kMinus),
                kPageMacro, kSetMacro));
    add(Control("FUNC_MACRO_LIST2", {32, 190, 280, 178}, Kind::kList, kPageMacro));
    // Record spans both button columns below it, from 326 to 528, which is the page area's inner
    // right edge (32 + 496).
    add(InGroup(Button("FUNC_MACRO_RECORD", {326, 152, 202, 30}, Face::kButton, Icon::kNone,
                       "TEXT:A_RECORD"),
                kPageMacro, kSetMacro));
    // Six buttons form a two-column grid. The columns start at 326 and 429 (99 wide, 4 apart), and
    // the rows at 190, 222 and 254 (28 tall, 4 apart).
    add(InGroup(
        Button("FUNC_MACRO_UP_TOP", {326, 190, 99, 28}, Face::kButton, Icon::kNone, "TEXT:A_TOP"),
        kPageMacro, kSetMacro));
    add(InGroup(
        Button("FUNC_MACRO_UP", {429, 190, 99, 28}, Face::kButton, Icon::kNone, "TEXT:A_UP"),
        kPageMacro, kSetMacro));
    add(InGroup(
        Button("FUNC_MACRO_DOWN", {326, 222, 99, 28}, Face::kButton, Icon::kNone, "TEXT:A_DOWN"),
        kPageMacro, kSetMacro));
    add(InGroup(Button("FUNC_MACRO_DOWN_BOTTOM", {429, 222, 99, 28}, Face::kButton, Icon::kNone,
                       "TEXT:A_BOTTOM"),
                kPageMacro, kSetMacro));
    add(InGroup(Button("FUNC_MACRO_DELETE2", {326, 254, 99, 28}, Face::kButton, Icon::kNone,
                       "TEXT:A_DELETE"),
                kPageMacro, kSetMacro));
    add(InGroup(
        Button("FUNC_MACRO_CLEAR", {429, 254, 99, 28}, Face::kButton, Icon::kNone, "TEXT:A_CLEAR"),
        kPageMacro, kSetMacro));
    // The cycles caption and its edit box share a row; the edit box starts 2 pixels higher and is
    // 4 taller, so the two are centred on each other.
    add(Control("FUNC_MACRO_CYCLES_PROMPT", {326, 298, 120, 22}, Kind::kCaption, kPageMacro,
                "TEXT:MACRO_CYCLES"));
    add(Control("FUNC_MACRO_CYCLES", {452, 296, 76, 26}, Kind::kEdit, kPageMacro, "=1"));
    add(Control("FUNC_MACRO_RECORD_DELAY", {326, 336, 20, 20}, Kind::kCheck, kPageMacro, "=1"));
    add(Control("FUNC_MACRO_RECORD_DELAY2", {352, 336, 176, 20}, Kind::kCaption, kPageMacro,
                "TEXT:RECORD_DELAY"));
    return d;
}

// ---------------------------------------------------------------- profile manager

DialogLayout BuildProfile() {
    // The profile manager is 480 by 318, and its rectangles use the same {x, y, w, h} form.
    DialogLayout d;
    d.file = std::string(kProfileSkinFile);
    d.width = 480;
    d.height = 318;
    d.background = "profile_back.jpg";
    d.mask = "profile_mask.bmp";
    auto add = [&d](Element e) { d.elements.push_back(std::move(e)); };
    // The list takes group 0 and spans 16 to 464; the right-most button below ends on the same
    // edge.
    add(Control("PROGRAM_LIST", {16, 54, 448, 200}, Kind::kList, 0));
    // The three icon buttons are 36 wide and start 42 apart: 16, 58 and 100.
    add(Button("FUNC_ADD", {16, 270, 36, 32}, Face::kIconButton, Icon::kNewFile));
    add(Button("FUNC_LOAD", {58, 270, 36, 32}, Face::kIconButton, Icon::kOpen));
    add(Button("FUNC_DELETE", {100, 270, 36, 32}, Face::kIconButton, Icon::kTrash));
    // OK, Cancel and Apply are 68 wide and start 72 apart: 252, 324 and 396. Apply ends at 464,
    // the list's right edge.
    add(Button("CONTROL_OK", {252, 270, 68, 32}, Face::kPrimary, Icon::kCheck));
    add(Button("CONTROL_CANCEL", {324, 270, 68, 32}, Face::kButton, Icon::kCross));
    add(Button("CONTROL2_APPLY", {396, 270, 68, 32}, Face::kButton, Icon::kApply));
    return d;
}

}  // namespace q804::skingen
