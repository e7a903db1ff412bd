/*
 * Keeps the editable store and the upload snapshot, each guarded by its own recursive mutex. The
 * working store holds an optional image, the macro list, one optional text per entry number and a
 * running byte total of those texts, which the string-area header is built from.
 * TakeUploadSnapshot copies the working image and macros into the snapshot with a fresh header.
 * Because the mutexes are recursive, a method that already holds a lock can call others that take
 * it again.
 */
#include "model/assignment_store.h"

#include <algorithm>
#include <new>

namespace q804::model {

// texts_ starts with kEntryCount empty slots, so SetText can index by entry number without growing
// the vector.
WorkingStore::WorkingStore() : texts_(kEntryCount) {}

bool WorkingStore::hasImage() const {
    auto lock = Lock();
    return image_.has_value();
}

void WorkingStore::InstallImage(StoreImage image) {
    auto lock = Lock();
    image_ = std::move(image);
}

AssignmentEntry WorkingStore::EntryNumbered(int entryNumber) const {
    auto lock = Lock();
    if (!image_ || entryNumber < 0 || entryNumber >= kEntryCount) {
        return {};
    }
    return image_->Entry(entryNumber);
}

AssignmentEntry WorkingStore::EntryAt(int profile, int slot) const {
    // Only the slot is checked here; a bad profile is caught by the entry-number range check in
    // EntryNumbered.
    if (slot < 0 || slot >= kSlotsPerProfile) {
        return {};
    }
    return EntryNumbered(EntryNumber(profile, slot));
}

void WorkingStore::SetEntryNumbered(int entryNumber, const AssignmentEntry& entry,
                                    std::u16string_view text) {
    auto lock = Lock();
    if (!image_ || entryNumber < 0 || entryNumber >= kEntryCount) {
        return;
    }
    // The text is replaced before the entry, and it is cleared when the new type owns none, so no
    // text outlives its entry type.
    SetText(entryNumber, OwnsText(entry.type) ? std::optional<std::u16string>(std::u16string(text))
                                              : std::nullopt);
    image_->SetEntry(entryNumber, entry);
}

void WorkingStore::SetEntry(int profile, int slot, const AssignmentEntry& entry,
                            std::u16string_view text) {
    if (slot < 0 || slot >= kSlotsPerProfile) {
        return;
    }
    SetEntryNumbered(EntryNumber(profile, slot), entry, text);
}

// Takes no lock of its own and relies on the caller's. It keeps stringBytes_ equal to the sum of
// TextSize over all texts. Example: storing "abc" adds (3+1)*2 = 8, and replacing it with nullopt
// subtracts those 8 again.
void WorkingStore::SetText(int entryNumber, std::optional<std::u16string> text) {
    auto& slot = texts_[static_cast<std::size_t>(entryNumber)];
    if (slot) {
        stringBytes_ -= TextSize(*slot);
    }
    slot = std::move(text);
    if (slot) {
        stringBytes_ += TextSize(*slot);
    }
}

void WorkingStore::InstallTexts(std::vector<std::optional<std::u16string>> texts) {
    auto lock = Lock();
    // Any length is accepted: a short vector is padded with empty slots and extra ones are cut
    // off.
    texts.resize(kEntryCount);
    stringBytes_ = 0;
    for (int e = 0; e < kEntryCount; ++e) {
        auto& text = texts[static_cast<std::size_t>(e)];
        // Without an image every text is dropped, because no entry can show that it owns one.
        if (text && !(image_ && OwnsText(image_->Entry(e).type))) {
            text.reset();
        }
        if (text) {
            stringBytes_ += TextSize(*text);
        }
    }
    texts_ = std::move(texts);
}

const std::optional<std::u16string>& WorkingStore::TextAt(int entryNumber) const {
    // The returned reference points into texts_, or at this static empty value when out of range;
    // hold the store's lock while using it.
    static const std::optional<std::u16string> kNone;
    auto lock = Lock();
    if (entryNumber < 0 || entryNumber >= kEntryCount) {
        return kNone;
    }
    return texts_[static_cast<std::size_t>(entryNumber)];
}

int WorkingStore::MacroIdAt(int position) const {
    auto lock = Lock();
    if (position < 0 || position >= static_cast<int>(macros_.size())) {
        return 0;
    }
    return macros_[static_cast<std::size_t>(position)].id();
}

namespace {

int PositionOfId(const std::vector<MacroRecord>& macros, int id) {
    auto it = std::find_if(macros.begin(), macros.end(),
                           [id](const MacroRecord& macro) { return macro.id() == id; });
    return it == macros.end() ? 0 : static_cast<int>(it - macros.begin());
}

}  // namespace

int WorkingStore::MacroPositionOfId(int id) const {
    auto lock = Lock();
    return PositionOfId(macros_, id);
}

void WorkingStore::ReleaseWorkingStrings() {
    auto lock = Lock();
    // The slots are emptied rather than erased, so texts_ keeps kEntryCount elements for SetText
    // to index. The macro list, by contrast, is cleared and shrunk to give its memory back.
    std::fill(texts_.begin(), texts_.end(), std::nullopt);
    stringBytes_ = 0;
}

void WorkingStore::ReleaseWorkingMacros() {
    auto lock = Lock();
    macros_.clear();
    macros_.shrink_to_fit();
}

void WorkingStore::ReleaseWorkingImage() {
    auto lock = Lock();
    image_.reset();
}

AssignmentEntry UploadSnapshot::EntryAt(int profile, int slot) const {
    auto lock = Lock();
    // Unlike WorkingStore::EntryAt, this one checks a negative profile explicitly.
    if (!image_ || slot < 0 || slot >= kSlotsPerProfile || profile < 0 ||
        EntryNumber(profile, slot) >= kEntryCount) {
        return {};
    }
    return image_->Entry(EntryNumber(profile, slot));
}

int UploadSnapshot::SnapshotMacroPositionOfId(int id) const {
    auto lock = Lock();
    return PositionOfId(macros_, id);
}

void UploadSnapshot::ReleaseSnapshotMacros() {
    auto lock = Lock();
    macros_.clear();
    macros_.shrink_to_fit();
}

void UploadSnapshot::ReleaseSnapshotImage() {
    auto lock = Lock();
    image_.reset();
}

void AssignmentStore::InstallNewDefaultStore() {
    // Holding the lock across all three calls makes the reset appear as one step to other threads.
    auto lock = working.Lock();
    working.ReleaseWorkingStrings();
    working.ReleaseWorkingMacros();
    working.InstallImage(NewDefaultImage());
}

bool AssignmentStore::TakeUploadSnapshot() {
    auto workingLock = working.Lock();
    // The locks are taken working first, then snapshot, which is the order every caller needs both
    // in.
    auto snapshotLock = snapshot.Lock();
    // The old snapshot is released before copying, so it and the new copy never occupy memory at
    // the same time.
    snapshot.ReleaseSnapshotMacros();
    snapshot.ReleaseSnapshotImage();
    if (!working.image()) {
        return false;
    }
    try {
        // Everything is built in locals and moved in only after every allocation has succeeded, so
        // a bad_alloc leaves the snapshot empty rather than half filled.
        StoreImage copy = *working.image();
        InitStoreHeader(copy, working.macroCount(), working.stringBytes(), 0);
        std::vector<MacroRecord> macros = working.macros();
        snapshot.image_ = std::move(copy);
        snapshot.macros_ = std::move(macros);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool AssignmentStore::IsMacroInUse(const MacroRecord& macro, const AskYesNo& ask) const {
    // A macro made since the editor opened may always be deleted, without any lookup.
    if (macro.isNewMacro() != 0) {
        return true;
    }
    const bool used = !EntriesPlayingMacro(working, macro.id()).empty();
    // An unused macro gives true. A used one gives true only when `ask` is set and answers Yes; an
    // empty `ask` gives false.
    return !used || (ask && ask("MACRO_DELETE_CONFIRM_OF_KEYS"));
}

std::vector<int> EntriesPlayingMacro(const WorkingStore& store, std::uint16_t id) {
    std::vector<int> entries;
    auto lock = store.Lock();
    // Every entry counts, the first profile's first G key included: a deleted macro there
    // would otherwise silently become another macro at the next upload.
    for (int e = 0; e < kEntryCount; ++e) {
        // EntryNumbered takes the same recursive lock again and returns a copy of the entry.
        const AssignmentEntry entry = store.EntryNumbered(e);
        if (entry.kind() == AssignmentType::kMacro && entry.value == id) {
            entries.push_back(e);
        }
    }
    return entries;
}

}  // namespace q804::model
