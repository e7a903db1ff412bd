#pragma once

// The tooltips of the main window's controls, from the language file: every control a user
// can point at says what it does, captioned ones included, since a caption such as "Reset"
// does not say what is reset. The keys take theirs from the assignment looks, the profile
// buttons from the profile in use; this table has the rest.

#include <string_view>

namespace q804 {

class CQuorvaneDlg;
class LanguageTables;

struct ControlTooltip {
    int id;
    std::string_view key;  // section TEXT
};

// Sets every tooltip of the table in the language at the position.
void ShowMainTooltips(CQuorvaneDlg& window, LanguageTables& language, int languageIndex);

}  // namespace q804
