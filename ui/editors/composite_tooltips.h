#pragma once

// The tooltips of the assignment editor's controls, from the language file: every button,
// list, field and check box says what it does, on every page and in the macro manager.

#include <string_view>

namespace q804 {

class LanguageTables;
class Quorvane_DlgComposite;

struct EditorTooltip {
    int control;
    std::string_view key;  // section TEXT
};

// Sets every tooltip in the language at the position.
void ShowCompositeTooltips(Quorvane_DlgComposite& dialog, LanguageTables& language,
                           int languageIndex);

}  // namespace q804
