/*
 * Pairs each editor control id with a language key in a fixed table and, on each call, sets every
 * control's tooltip to that key's text in the chosen language. Ids the dialog returns no widget
 * for are skipped. Skinned picture buttons take the text through their own tooltip call; any other
 * widget takes it as a standard Qt tooltip.
 */
#include "ui/editors/composite_tooltips.h"

#include "lang/language.h"
#include "ui/editors/composite_dialog.h"
#include "ui/skin/png_button.h"

namespace q804 {
namespace {

namespace id = composite_id;

// The loop does not check which page is shown, so controls on hidden pages and in the macro
// manager get their text too, each in table order.
constexpr EditorTooltip kEditorTooltips[] = {
    {id::kTitle, "TIP_EDIT_TITLE"},
    {id::kTabKey, "TIP_EDIT_TAB_KEY"},
    {id::kTabMacro, "TIP_EDIT_TAB_MACRO"},
    {id::kTabMedia, "TIP_EDIT_TAB_MEDIA"},
    {id::kTabFunction, "TIP_EDIT_TAB_FUNCTION"},
    {id::kClear, "COMPOSITE_PROMPT_CLEAR"},
    {id::kOnScreenKeyboard, "COMPOSITE_PROMPT_OSK"},
    {id::kOk, "TIP_EDIT_OK"},
    {id::kCancel, "TIP_EDIT_CANCEL"},
    {id::kApply, "TIP_EDIT_APPLY"},
    // Single key
    {id::kKeyField, "TIP_EDIT_KEY_FIELD"},
    {id::kChooseKeyboard, "TIP_EDIT_CHOOSE_KEY"},
    {id::kChooseMouse, "TIP_EDIT_CHOOSE_MOUSE"},
    {id::kMouseList, "TIP_EDIT_MOUSE_LIST"},
    // Multimedia and keyboard functions
    {id::kMediaList, "TIP_EDIT_MEDIA_LIST"},
    {id::kFunctionList, "TIP_EDIT_FUNCTION_LIST"},
    // Macros
    {id::kMacroList, "TIP_EDIT_MACRO_LIST"},
    {id::kMacroAdd, "TIP_EDIT_MACRO_ADD"},
    {id::kMacroDelete, "TIP_EDIT_MACRO_DELETE"},
    {id::kActionList, "TIP_EDIT_ACTIONS"},
    {id::kRecord, "TIP_EDIT_RECORD"},
    {id::kDeleteAction, "TIP_EDIT_DELETE_ACTION"},
    {id::kClearActions, "TIP_EDIT_CLEAR_ACTIONS"},
    {id::kMoveTop, "TIP_EDIT_MOVE_TOP"},
    {id::kMoveUp, "TIP_EDIT_MOVE_UP"},
    {id::kMoveDown, "TIP_EDIT_MOVE_DOWN"},
    {id::kMoveBottom, "TIP_EDIT_MOVE_BOTTOM"},
    {id::kRecordDelay, "TIP_EDIT_RECORD_DELAY"},
    {id::kLoopCount, "TIP_EDIT_LOOP_COUNT"},
};

}  // namespace

void ShowCompositeTooltips(Quorvane_DlgComposite& dialog, LanguageTables& language,
                           int languageIndex) {
    for (const EditorTooltip& entry : kEditorTooltips) {
        QWidget* control = dialog.Control(entry.control);
        // A null control is passed over rather than ending the loop, so the controls after it
        // still get their text.
        if (control == nullptr) {
            continue;
        }
        const QString text = QString::fromStdString(language.LangText(entry.key, languageIndex));
        // qobject_cast gives null for any widget that is not a CPngButton, so only skin buttons
        // take this branch.
        if (auto* button = qobject_cast<CPngButton*>(control)) {
            button->SetTooltip(text, true);
        } else {
            control->setToolTip(text);
        }
    }
}

}  // namespace q804
