/*
 * Fills in the main window's tooltips from one table of control id and language key pairs.
 * ShowMainTooltips looks up each key in the given language. It gives the text to the window's
 * picture button with that id or, if there is none, to the panel's control with that id. An id
 * that matches neither is passed over.
 */
#include "ui/main/main_tooltips.h"

#include "lang/language.h"
#include "ui/main/keyboard_view.h"
#include "ui/main/lighting_panel.h"
#include "ui/main/main_window.h"
#include "ui/skin/png_button.h"

namespace q804 {
namespace {

using Dlg = CQuorvaneDlg;
using Kv = KeyboardView;
using Lp = LightingPanel;

// Several ids share one key. Runs of ids are written as a named first id plus an offset, such as
// the three profile buttons or the six extra keys, so these entries hold only while those ids stay
// consecutive. Each call applies every entry, so changing language replaces all of these tooltips.
constexpr ControlTooltip kMainTooltips[] = {
    // Window buttons
    {Dlg::kIdOk, "TIP_MAIN_OK"},
    {Dlg::kIdCancel, "TIP_MAIN_CANCEL"},
    {Dlg::kIdApply, "MAIN_APPLY_PROMPT"},
    {Dlg::kIdMacro, "TIP_MAIN_MACROS"},
    {Dlg::kIdLink, "TIP_MAIN_LINK"},
    {Dlg::kIdHelp, "MAIN_HELP_PROMPT"},
    {Dlg::kIdMinimize, "MAIN_MINIMIZE_PROMPT"},
    {Dlg::kIdClose, "MAIN_CLOSE_PROMPT"},
    {Dlg::kIdMenu, "MAIN_MENU_PROMPT"},
    {Dlg::kIdWebSite, "TIP_MAIN_WEB_SITE"},
    {Dlg::kIdSocial1, "TIP_MAIN_SOCIAL_1"},
    {Dlg::kIdSocial2, "TIP_MAIN_SOCIAL_2"},
    // Around the keys
    {Kv::kIdProfile1, "TIP_MAIN_PROFILE"},
    {Kv::kIdProfile1 + 1, "TIP_MAIN_PROFILE"},
    {Kv::kIdProfile1 + 2, "TIP_MAIN_PROFILE"},
    {Kv::kIdDefaults, "TIP_MAIN_RESET"},
    {Kv::kIdViewSwitch, "TIP_MAIN_SWITCH"},
    // The report-rate buttons.
    {1147, "TIP_MAIN_REPORT_RATE"},
    {1168, "TIP_MAIN_REPORT_RATE"},
    {1169, "TIP_MAIN_REPORT_RATE"},
    {1170, "TIP_MAIN_REPORT_RATE"},
    {Kv::kIdLockCaps, "TIP_MAIN_LOCK_CAPS"},
    {Kv::kIdLockNum, "TIP_MAIN_LOCK_NUM"},
    {Kv::kIdLockScroll, "TIP_MAIN_LOCK_SCROLL"},
    {Kv::kIdGBank, "TIP_MAIN_G_BANK"},
    {Kv::kIdFlipIndicator, "TIP_MAIN_FLIP_LAYOUT"},
    {Kv::kIdFlipLeft, "TIP_MAIN_FLIP"},
    {Kv::kIdFlipRight, "TIP_MAIN_FLIP"},
    {Kv::kIdLeftArrow, "TIP_MAIN_FLIP_ARROW"},
    {Kv::kIdRightArrow, "TIP_MAIN_FLIP_ARROW"},
    {Kv::kIdFn, "TIP_MAIN_FN"},
    {Kv::kIdFirstExtraKey, "TIP_MAIN_EXTRA_KEY"},
    {Kv::kIdFirstExtraKey + 1, "TIP_MAIN_EXTRA_KEY"},
    {Kv::kIdFirstExtraKey + 2, "TIP_MAIN_EXTRA_KEY"},
    {Kv::kIdFirstExtraKey + 3, "TIP_MAIN_EXTRA_KEY"},
    {Kv::kIdFirstExtraKey + 4, "TIP_MAIN_EXTRA_KEY"},
    {Kv::kIdFirstExtraKey + 5, "TIP_MAIN_EXTRA_KEY"},
    // Lighting panel
    {Lp::kIdViewSwitch, "TIP_LIGHT_VIEW"},
    {Lp::kIdEffectList, "TIP_LIGHT_EFFECT"},
    {Lp::kIdBrightness, "TIP_LIGHT_BRIGHTNESS"},
    {Lp::kIdBrightnessUp, "TIP_LIGHT_BRIGHTER"},
    {Lp::kIdBrightnessDown, "TIP_LIGHT_DIMMER"},
    {Lp::kIdSpeed, "TIP_LIGHT_SPEED"},
    {Lp::kIdSpeedUp, "TIP_LIGHT_FASTER"},
    {Lp::kIdSpeedDown, "TIP_LIGHT_SLOWER"},
    {Lp::kIdFirstDirection, "TIP_LIGHT_DIRECTION"},
    {Lp::kIdSecondDirection, "TIP_LIGHT_DIRECTION"},
    {Lp::kIdColourA, "TIP_LIGHT_COLOR"},
    {Lp::kIdColourB, "TIP_LIGHT_COLOR"},
    {Lp::kIdColourfulA, "TIP_LIGHT_MULTICOLOR"},
    {Lp::kIdColourfulB, "TIP_LIGHT_MULTICOLOR"},
    {Lp::kIdFirstColourChoice, "TIP_LIGHT_PRESET_RED"},
    {Lp::kIdFirstColourChoice + 1, "TIP_LIGHT_PRESET_YELLOW"},
    {Lp::kIdFirstColourChoice + 2, "TIP_LIGHT_PRESET_GREEN"},
    {Lp::kIdFirstColourChoice + 3, "TIP_LIGHT_PRESET_BLUE"},
    {Lp::kIdPaintColour, "TIP_LIGHT_PAINT_COLOR"},
    {Lp::kIdBaseColour, "TIP_LIGHT_BASE_COLOR"},
    {Lp::kIdBrushTool, "TIP_LIGHT_BRUSH"},
    {Lp::kIdBaseTool, "TIP_LIGHT_BASE_TOOL"},
    {Lp::kIdUserModes, "TIP_LIGHT_USER_MODES"},
    {Lp::kIdRed, "TIP_LIGHT_RED"},
    {Lp::kIdRed + 1, "TIP_LIGHT_GREEN"},
    {Lp::kIdRed + 2, "TIP_LIGHT_BLUE"},
};

}  // namespace

// The index is used as given. The window's relabel handler sends only 0 to 3 here; a relabel
// message with parameter 7, for example, arrives as index 0.
void ShowMainTooltips(CQuorvaneDlg& window, LanguageTables& language, int languageIndex) {
    for (const ControlTooltip& entry : kMainTooltips) {
        // The text is looked up for every entry, even when no control ends up using it.
        const QString text = QString::fromStdString(language.LangText(entry.key, languageIndex));
        // Picture buttons are tried first, through their own tooltip setter.
        if (CPngButton* button = window.Button(entry.id)) {
            button->SetTooltip(text, true);
        } else if (QWidget* control = window.Panel().Control(entry.id)) {
            control->setToolTip(text);
        }
    }
}

}  // namespace q804
