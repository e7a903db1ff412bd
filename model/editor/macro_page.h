#pragma once

// The macro page of the assignment editor without its window: the macro list box, the
// current macro, its action rows with their selection, the loop count field, and every edit
// the page and the recorder make. The window draws this state and hands it the user's
// clicks; the recorder adds its rows through AddActionRow.
//
// The rows of the current macro are the actions of its copy: an edit lands in the copy at
// once, and the loop count field is written into the copy when another macro is chosen,
// before Add, and at the save-back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "model/assignment_store.h"
#include "model/editor/macro_list.h"
#include "model/key_tables.h"

namespace q804::model::editor {

// How AddActionRow places a row.
struct ActionRowFlags {
    bool highlight = false;             // the new row becomes the selected one
    bool enableApply = false;           // the editor's Apply is enabled
    bool insertAfterSelection = false;  // after the selected row instead of at the end
    // The row keeps the action's delay. Otherwise the delay given is the wait between the row
    // before and the new row: the row before takes it, and the new row takes over the wait
    // the row before had, so the timing of what follows stays as it was.
    bool delayAsGiven = false;
};

enum class RowMove { kTop, kUp, kDown, kBottom };

class MacroPage {
  public:
    // Copies every macro of the store; no macro is current. The new-name counter lives on.
    void Load(const WorkingStore& store);
    // Frees the copies and rows (the editor closes).
    void Free();

    const MacroList& list() const { return list_; }
    const std::vector<MacroChoice>& macros() const { return list_.macros(); }
    // Index of the current macro, -1 for none.
    int current() const { return current_; }
    // The current macro's rows; none without a current macro.
    const std::vector<MacroAction>& rows() const;
    // The selected row, -1 for none.
    int selectedRow() const { return selectedRow_; }
    // Record, delete action, clear, and the four moves work only on a current macro.
    bool rowButtonsEnabled() const { return current_ >= 0; }
    const std::string& loopCountText() const { return loopCountText_; }
    // Something changed that Apply would write.
    bool changed() const { return changed_; }
    void ClearChanged() { changed_ = false; }

    // The user chose a macro in the list (an index outside it changes nothing).
    void Select(int index);
    void SelectRow(int row);

    // Typing in the list box: renames the current macro; in an empty list it creates a macro
    // with the typed name.
    void TypeName(std::u16string_view text);
    // Add (the new macro becomes current), "MACRO_ERR_MAX" at 100 with nothing changed.
    Result<std::size_t> AddMacro(std::u16string_view newNamePrefix);
    // Delete the current macro, asking first when keys play it; the one before becomes
    // current. False when nothing was deleted.
    bool DeleteMacro(const WorkingStore& store, const AskYesNo& ask);

    // The one way rows are added; false when there is no current macro or it has 2000 rows.
    bool AddActionRow(MacroAction action, ActionRowFlags flags);
    // Removes the selected row; the next one (or the one before, for the last) is selected.
    void DeleteAction();
    // Removes every row once the user agreed ("MACRO_ACTION_CLEAR_CONFIRM", default No).
    void ClearActions(const AskYesNo& ask);
    // Moves the selected row, which stays selected.
    void MoveAction(RowMove move);
    // A typed delay for a row (digits only; empty text changes nothing), rounded down to a
    // step of 10. Returns the warning to show when it was above 40000 and set to 40000.
    std::optional<Error> EditDelay(int row, std::string_view text);
    // A key chosen for a row; "KEY_CANNOT_SEND" for a key no macro can play.
    Status EditKey(int row, KeyCode code);
    // Press (0) or release (1) chosen for a row.
    void EditRelease(int row, std::uint16_t release);
    // The loop count field changed: returns the text it must be corrected to (1-255).
    std::optional<std::string> SetLoopCountText(std::string_view text);

    // Writes the loop count field into the current macro's copy.
    void StoreCurrent();
    // MacroSaveBack: the loop count field first, then the copies into the store.
    SaveBackOutcome SaveBack(WorkingStore& store);

  private:
    void LoadCurrent();
    std::vector<MacroAction>* CurrentRows();
    bool ValidRow(int row) const;

    MacroList list_;
    int current_ = -1;
    int selectedRow_ = -1;
    std::string loopCountText_ = "1";
    bool changed_ = false;
};

}  // namespace q804::model::editor
