#include "model/editor/composite_editor.h"

#include <algorithm>

namespace q804::model::editor {

Page PageOfKind(int kind) {
    switch (kind) {
        case kKindMacro:
            return Page::kMacro;
        case kKindMedia:
            return Page::kMedia;
        case kKindFunction:
            return Page::kFunction;
        default:
            return Page::kSingleKey;
    }
}

int KindOfPage(Page page) {
    switch (page) {
        case Page::kMacro:
            return kKindMacro;
        case Page::kMedia:
            return kKindMedia;
        case Page::kFunction:
            return kKindFunction;
        default:
            return kKindKey;
    }
}

bool IsKeptKind(int kind) {
    // Types no page writes, unknown numbers from damaged files included: the editor cannot
    // show what they hold, so it must not rewrite them by accident.
    return kind != kKindNothing && kind != kKindKey && kind != kKindMacro && kind != kKindMedia &&
           kind != kKindFunction;
}

std::optional<int> MouseChoiceOfCode(KeyCode code) {
    auto found = std::find(kMouseChoiceCodes.begin(), kMouseChoiceCodes.end(), code);
    if (found == kMouseChoiceCodes.end()) {
        return std::nullopt;
    }
    return static_cast<int>(found - kMouseChoiceCodes.begin());
}

void CompositeEditor::Open(const EditTarget& target, int profile, const WorkingStore& store) {
    target_ = target;
    profile_ = profile;
    open_ = true;
    ++openCount_;

    // The lists start on their first entries and the loop count at 1 at every opening.
    choice_ = KeyChoice::kKeyboard;
    mouseEntry_ = 0;
    mediaEntry_ = 0;
    functionEntry_ = 0;
    macroPage_.Load(store);
    lastSaveBack_ = {};
    firstMacroVisit_ = true;

    AssignmentEntry entry;
    {
        auto lock = store.Lock();
        entry = store.EntryAt(profile, target.slot);
    }
    openedType_ = entry.type;
    currentKind_ = target.macroOnly ? kKindMacro : entry.type;
    storedValue_ = entry.value;

    // The dialog is reused: what the field showed at the last opening must not look like
    // this key's choice.
    capturedCode_ = kNoKey;
    fieldCode_ = kNoKey;
    ShowPage(true);
    applyEnabled_ = false;
}

void CompositeEditor::Close() {
    if (!open_) {
        return;
    }
    open_ = false;
    --openCount_;
    applyEnabled_ = false;
    macroPage_.Free();
}

void CompositeEditor::ShowPage(bool initial) {
    switch (shownPage()) {
        case Page::kMacro:
            if (initial) {
                const auto byId =
                    storedValue_ != 0 && storedValue_ <= 0xFFFF
                        ? macroPage_.list().PositionOfId(static_cast<std::uint16_t>(storedValue_))
                        : std::nullopt;
                macroPage_.Select(byId ? static_cast<int>(*byId) : 0);
            } else if (firstMacroVisit_) {
                firstMacroVisit_ = false;
                if (macroPage_.current() < 0) {
                    SelectDefaultMacro();
                }
            }
            break;
        case Page::kMedia:
            if (initial) {
                mediaEntry_ =
                    storedValue_ < kMediaTable.size() ? static_cast<int>(storedValue_) : 0;
            }
            break;
        case Page::kFunction:
            if (initial) {
                functionEntry_ =
                    storedValue_ < kFunctionTable.size() ? static_cast<int>(storedValue_) : 0;
            }
            break;
        case Page::kSingleKey:
            if (initial) {
                // Only a key entry's value is a key code; other types keep offsets, ids or
                // nothing there.
                capturedCode_ = openedType_ == kKindKey && storedValue_ <= 0xFFFF
                                    ? static_cast<KeyCode>(storedValue_)
                                    : kNoKey;
            }
            if (currentKind_ == kKindKey && capturedCode_ != kNoKey) {
                if (auto mouse = MouseChoiceOfCode(capturedCode_)) {
                    mouseEntry_ = *mouse;
                    choice_ = KeyChoice::kMouse;
                } else {
                    fieldCode_ = capturedCode_;
                    choice_ = KeyChoice::kKeyboard;
                }
            } else {
                choice_ = KeyChoice::kKeyboard;
            }
            break;
    }
}

void CompositeEditor::SelectDefaultMacro() {
    if (macroPage_.macros().empty()) {
        return;
    }
    // The stored value names a macro only when the entry was one; a media index or a key
    // code there must not pick a macro by accident.
    int choice = 0;
    if (openedType_ == kKindMacro && storedValue_ <= 0xFFFF) {
        if (auto byId = macroPage_.list().PositionOfId(static_cast<std::uint16_t>(storedValue_))) {
            choice = static_cast<int>(*byId);
        }
    }
    macroPage_.Select(choice);
}

bool CompositeEditor::ClickTab(Page page) {
    if (!open_ || !tabEnabled(page)) {
        return false;
    }
    if (page == Page::kSingleKey) {
        // Already there: nothing chosen, a key chosen, or an entry without a page of its own.
        if (shownPage() == Page::kSingleKey) {
            return false;
        }
    } else if (shownPage() == page) {
        return false;
    }
    currentKind_ = KindOfPage(page);
    ShowPage(false);
    applyEnabled_ = true;
    return true;
}

void CompositeEditor::ClickClear() {
    if (!open_ || !clearEnabled()) {
        return;
    }
    ClickTab(Page::kSingleKey);
    if (currentKind_ != kKindNothing) {
        fieldCode_ = kNoKey;
        // The cleared key must not come back through the keyboard choice.
        capturedCode_ = kNoKey;
        currentKind_ = kKindNothing;
        choice_ = KeyChoice::kKeyboard;
    }
}

void CompositeEditor::ChooseKeyboard() {
    if (!capturesKeys()) {
        return;
    }
    if (IsKeptKind(currentKind_) && choice_ == KeyChoice::kKeyboard) {
        return;  // ticking what is ticked changes nothing
    }
    choice_ = KeyChoice::kKeyboard;
    currentKind_ = kKindKey;
    // OK stores what the field shows: a mouse entry's code never appears there.
    capturedCode_ = fieldCode_;
}

void CompositeEditor::ChooseMouse() {
    if (!capturesKeys()) {
        return;
    }
    choice_ = KeyChoice::kMouse;
    currentKind_ = kKindKey;
}

void CompositeEditor::SelectMouseEntry(int index) {
    if (index >= 0 && index < static_cast<int>(kMouseChoiceCodes.size())) {
        mouseEntry_ = index;
    }
}

void CompositeEditor::SelectMediaEntry(int index) {
    if (index >= 0 && index < static_cast<int>(kMediaTable.size())) {
        mediaEntry_ = index;
    }
}

void CompositeEditor::SelectFunctionEntry(int index) {
    if (index >= 0 && index < static_cast<int>(kFunctionTable.size())) {
        functionEntry_ = index;
    }
}

void CompositeEditor::SelectMacro(int index) {
    if (index == macroPage_.current()) {
        return;
    }
    macroPage_.Select(index);
}

std::optional<std::string> CompositeEditor::SetLoopCountText(std::string_view text) {
    std::optional<std::string> corrected = macroPage_.SetLoopCountText(text);
    if (open_) {
        applyEnabled_ = true;
    }
    return corrected;
}

CaptureOutcome CompositeEditor::OnKeyEvent(const KeyEventWords& event) {
    if (!capturesKeys()) {
        return {};
    }
    CaptureOutcome outcome = DecideKeyCapture(event, choice_);
    if (outcome.captured != kNoKey) {
        // The Windows and Menu keys are taken even with the mouse chosen; the field then
        // names them, so the keyboard choice must be what OK stores.
        choice_ = KeyChoice::kKeyboard;
        Capture(outcome.captured);
    }
    return outcome;
}

void CompositeEditor::Capture(KeyCode code) {
    fieldCode_ = code;
    capturedCode_ = code;
    currentKind_ = kKindKey;
    applyEnabled_ = true;
}

std::optional<AssignmentEntry> CompositeEditor::EntryToWrite(const AssignmentEntry& current) const {
    if (IsKeptKind(currentKind_)) {
        return std::nullopt;
    }
    AssignmentEntry entry = current;  // the colour-select flag and the reserved word stay
    entry.type = static_cast<std::uint16_t>(currentKind_);
    entry.extra = GKeyFunctionCode(target_.slot);
    entry.value = 0;
    auto toDefault = [&entry] {
        entry.type = static_cast<std::uint16_t>(AssignmentType::kDefault);
        entry.value = 0;
    };
    switch (currentKind_) {
        case kKindKey:
            if (choice_ == KeyChoice::kKeyboard) {
                // A key given its own meaning is back to its factory function.
                if (capturedCode_ == kNoKey || KeySlotOfCode(capturedCode_) == target_.slot) {
                    toDefault();
                } else {
                    entry.value = capturedCode_;
                }
            } else {
                entry.value = kMouseChoiceCodes[static_cast<std::size_t>(
                    std::clamp(mouseEntry_, 0, static_cast<int>(kMouseChoiceCodes.size()) - 1))];
            }
            break;
        case kKindMacro:
            if (macros().empty()) {
                toDefault();
            } else {
                const int chosen = macroPage_.current();
                entry.value = chosen >= 0 && chosen < static_cast<int>(macros().size())
                                  ? macros()[static_cast<std::size_t>(chosen)].id
                                  : 0;
                entry.extra = static_cast<std::uint16_t>(LoopCountOfText(loopCountText()));
            }
            break;
        case kKindMedia:
            entry.value = static_cast<std::uint32_t>(mediaEntry_);
            break;
        case kKindFunction:
            entry.value = static_cast<std::uint32_t>(functionEntry_);
            break;
        default:
            break;
    }
    return entry;
}

bool CompositeEditor::Apply(WorkingStore& store) {
    if (!open_) {
        return false;
    }
    applyEnabled_ = false;
    macroPage_.ClearChanged();
    // One step under the lock: the macros and the keys that play them change together.
    auto lock = store.Lock();
    lastSaveBack_ = macroPage_.SaveBack(store);
    std::optional<AssignmentEntry> entry = EntryToWrite(store.EntryAt(profile_, target_.slot));
    if (!entry) {
        return false;
    }
    store.SetEntry(profile_, target_.slot, *entry);
    return true;
}

}  // namespace q804::model::editor
