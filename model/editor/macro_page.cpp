/*
 * Holds the macro page's state on top of a MacroList: the current macro, the selected action row,
 * the loop-count text in the field, and a changed flag that enables the editor's Apply. The loop
 * count stays text while a macro is shown. StoreCurrent writes it into the copy before the current
 * macro changes and before SaveBack, and LoadCurrent fills it from the newly current copy. The
 * action edits reach the current macro's rows through CurrentRows and do nothing when no macro is
 * current.
 */
#include "model/editor/macro_page.h"

#include <algorithm>

#include "model/editor/macro_rules.h"
#include "model/sendable_keys.h"

namespace q804::model::editor {

namespace {

// An empty list with static lifetime, so rows() can return a reference when no macro is current.
const std::vector<MacroAction> kNoRows;

}  // namespace

void MacroPage::Load(const WorkingStore& store) {
    list_.Load(store);
    current_ = -1;
    selectedRow_ = -1;
    loopCountText_ = "1";
    changed_ = false;
}

// loopCountText_ keeps its value here; Load resets it to "1".
void MacroPage::Free() {
    list_.Clear();
    current_ = -1;
    selectedRow_ = -1;
    changed_ = false;
}

const std::vector<MacroAction>& MacroPage::rows() const {
    if (current_ < 0 || current_ >= static_cast<int>(list_.size())) {
        return kNoRows;
    }
    return list_.macros()[static_cast<std::size_t>(current_)].actions;
}

std::vector<MacroAction>* MacroPage::CurrentRows() {
    if (current_ < 0 || current_ >= static_cast<int>(list_.size())) {
        return nullptr;
    }
    return &list_.ActionsAt(static_cast<std::size_t>(current_));
}

bool MacroPage::ValidRow(int row) const {
    return row >= 0 && row < static_cast<int>(rows().size());
}

// Clears the row selection. The count is clamped to kMinLoopCount..kMaxLoopCount before it is
// shown, so a stored count outside that range shows as the nearest bound. With no current macro
// the text keeps its earlier value.
void MacroPage::LoadCurrent() {
    selectedRow_ = -1;
    if (current_ < 0) {
        return;
    }
    const int count = list_.macros()[static_cast<std::size_t>(current_)].loopCount;
    loopCountText_ = std::to_string(std::clamp(count, kMinLoopCount, kMaxLoopCount));
}

// Without this step, the count typed for the macro being left would be lost when current_ moves.
void MacroPage::StoreCurrent() {
    if (current_ < 0 || list_.empty()) {
        return;
    }
    list_.SetLoopCount(static_cast<std::size_t>(current_),
                       static_cast<std::uint8_t>(LoopCountOfText(loopCountText_)));
}

// An index outside the list is ignored. Otherwise the old macro's count is stored before the new
// one is loaded.
void MacroPage::Select(int index) {
    if (index < 0 || index >= static_cast<int>(list_.size())) {
        return;
    }
    StoreCurrent();
    current_ = index;
    LoadCurrent();
}

void MacroPage::SelectRow(int row) {
    selectedRow_ = ValidRow(row) ? row : -1;
}

// Typing into an empty list makes a macro with that name at position 0 and makes it current. When
// the list is not empty but no macro is current, nothing is renamed. changed_ is set in every
// case.
void MacroPage::TypeName(std::u16string_view text) {
    if (list_.empty()) {
        if (list_.Insert(0, text)) {
            current_ = 0;
            LoadCurrent();
        }
    } else if (current_ >= 0) {
        list_.Rename(static_cast<std::size_t>(current_), text);
    }
    changed_ = true;
}

// On an error nothing changes. Otherwise the new macro, at the end, becomes current.
Result<std::size_t> MacroPage::AddMacro(std::u16string_view newNamePrefix) {
    Result<std::size_t> added = list_.Add(newNamePrefix);
    if (!added) {
        return added;
    }
    StoreCurrent();
    current_ = static_cast<int>(added.value());
    LoadCurrent();
    changed_ = true;
    return added;
}

// The macro before the deleted one becomes current: deleting index 2 selects 1, and deleting index
// 0 selects the new index 0.
bool MacroPage::DeleteMacro(const WorkingStore& store, const AskYesNo& ask) {
    if (current_ < 0 || list_.empty()) {
        return false;
    }
    if (!list_.Delete(static_cast<std::size_t>(current_), store, ask)) {
        return false;
    }
    current_ = list_.empty() ? -1 : std::max(current_ - 1, 0);
    LoadCurrent();
    changed_ = true;
    return true;
}

// Refused with no current macro or with kMacroMaxActions rows. A release above 1 becomes 0. Unless
// delayAsGiven is set, the new row takes the delay of the row before it, and that row takes the
// given delay: appending B with 30 after A with 50 gives A 30 and B 50. At position 0 the new
// row's delay is 0 and the given one is dropped.
bool MacroPage::AddActionRow(MacroAction action, ActionRowFlags flags) {
    std::vector<MacroAction>* rows = CurrentRows();
    if (rows == nullptr || rows->size() >= kMacroMaxActions) {
        return false;
    }
    if (action.release > 1) {
        action.release = 0;
    }
    std::size_t position = rows->size();
    if (flags.insertAfterSelection && ValidRow(selectedRow_)) {
        position = static_cast<std::size_t>(selectedRow_) + 1;
    }
    if (!flags.delayAsGiven) {
        const std::uint32_t given = action.delayMs;
        if (position == 0) {
            action.delayMs = 0;
        } else {
            MacroAction& before = (*rows)[position - 1];
            action.delayMs = before.delayMs;
            before.delayMs = given;
        }
    }
    rows->insert(rows->begin() + static_cast<std::ptrdiff_t>(position), action);
    // Without highlight, a selection at or after the insertion point moves down one so it stays on
    // the same action.
    if (flags.highlight) {
        selectedRow_ = static_cast<int>(position);
    } else if (selectedRow_ >= static_cast<int>(position)) {
        ++selectedRow_;  // the selection stays on its row
    }
    if (flags.enableApply) {
        changed_ = true;
    }
    return true;
}

// After the erase the index stays and points at the next row, or moves to the new last row.
// Deleting the only row leaves -1.
void MacroPage::DeleteAction() {
    std::vector<MacroAction>* rows = CurrentRows();
    if (rows == nullptr || !ValidRow(selectedRow_)) {
        return;
    }
    rows->erase(rows->begin() + selectedRow_);
    if (selectedRow_ >= static_cast<int>(rows->size())) {
        selectedRow_ = static_cast<int>(rows->size()) - 1;
    }
    changed_ = true;
}

// Clears only when an asker is given and answers yes.
void MacroPage::ClearActions(const AskYesNo& ask) {
    std::vector<MacroAction>* rows = CurrentRows();
    if (rows == nullptr || rows->empty() || !(ask && ask("MACRO_ACTION_CLEAR_CONFIRM"))) {
        return;
    }
    rows->clear();
    selectedRow_ = -1;
    changed_ = true;
}

// changed_ is set even when nothing moves. The row is erased and reinserted at its target: with
// rows 0-4, moving row 3 to the top puts it at 0 and shifts rows 0-2 down by one.
void MacroPage::MoveAction(RowMove move) {
    std::vector<MacroAction>* rows = CurrentRows();
    changed_ = true;
    if (rows == nullptr || !ValidRow(selectedRow_)) {
        return;
    }
    const int last = static_cast<int>(rows->size()) - 1;
    int target = selectedRow_;
    switch (move) {
        case RowMove::kTop:
            target = 0;
            break;
        case RowMove::kUp:
            target = std::max(selectedRow_ - 1, 0);
            break;
        case RowMove::kDown:
            target = std::min(selectedRow_ + 1, last);
            break;
        case RowMove::kBottom:
            target = last;
            break;
    }
    const MacroAction moved = (*rows)[static_cast<std::size_t>(selectedRow_)];
    rows->erase(rows->begin() + selectedRow_);
    rows->insert(rows->begin() + target, moved);
    selectedRow_ = target;
}

// Unreadable text or a bad row changes nothing and returns no error. A clamped value is stored and
// a warning is returned.
std::optional<Error> MacroPage::EditDelay(int row, std::string_view text) {
    std::vector<MacroAction>* rows = CurrentRows();
    const std::optional<TypedDelay> delay = DelayOfTypedText(text);
    if (rows == nullptr || !ValidRow(row) || !delay) {
        return std::nullopt;
    }
    (*rows)[static_cast<std::size_t>(row)].delayMs = delay->delayMs;
    changed_ = true;
    if (delay->clamped) {
        return DelayClampedWarning();
    }
    return std::nullopt;
}

// The same code returns Ok without marking a change. A code that MacroCanSend rejects returns
// "KEY_CANNOT_SEND" and leaves the row as it was.
Status MacroPage::EditKey(int row, KeyCode code) {
    std::vector<MacroAction>* rows = CurrentRows();
    if (rows == nullptr || !ValidRow(row) || (*rows)[static_cast<std::size_t>(row)].code == code) {
        return Status::Ok();
    }
    if (!MacroCanSend(code)) {
        return Error{"the keyboard cannot play this key in a macro", ErrorCode::kRefused,
                     "KEY_CANNOT_SEND"};
    }
    (*rows)[static_cast<std::size_t>(row)].code = code;
    changed_ = true;
    return Status::Ok();
}

// Only 0 or 1 is accepted, and only when it differs from the row's value.
void MacroPage::EditRelease(int row, std::uint16_t release) {
    std::vector<MacroAction>* rows = CurrentRows();
    if (rows == nullptr || !ValidRow(row) || release > 1 ||
        (*rows)[static_cast<std::size_t>(row)].release == release) {
        return;
    }
    (*rows)[static_cast<std::size_t>(row)].release = release;
    changed_ = true;
}

// The corrected text, when there is one, replaces the typed text and is returned so the field can
// show it. The copy receives the count later, through StoreCurrent.
std::optional<std::string> MacroPage::SetLoopCountText(std::string_view text) {
    std::optional<std::string> corrected = CorrectedLoopCountText(text);
    loopCountText_ = corrected ? *corrected : std::string(text);
    changed_ = true;
    return corrected;
}

// The count in the field is stored first, so the last typed loop count reaches the store.
SaveBackOutcome MacroPage::SaveBack(WorkingStore& store) {
    StoreCurrent();
    return list_.SaveBack(store);
}

}  // namespace q804::model::editor
