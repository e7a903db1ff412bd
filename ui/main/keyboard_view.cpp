/*
 * Builds and drives the drawn keyboard of the main window. The constructor makes one CPngButton
 * for every key, G key, Fn, extra key and surrounding control, places each from the dialog's skin,
 * and files it in buttons_ by id. Each click goes to OnClicked, which routes it to
 * onProfileClicked, onKeyClicked or onCommand. The Show, Update and Clear methods only change the
 * pictures, latched state, captions and colour marks of those buttons, which they find through
 * Button. A paint hook is installed in the constructor and cleared in the destructor: through
 * CouplePaint it makes a repainted lamp or flip button repaint the buttons it governs, and makes
 * the flip buttons re-place their arrows.
 */
#include "ui/main/keyboard_view.h"

#include "common/profiles.h"
#include "model/editor/edit_target.h"
#include "model/key_tables.h"
#include "ui/skin/layout/skin_keys.h"
#include "ui/skin/skin_dialog.h"

namespace q804 {

namespace {

// Pairs a button id with the skin key under which the dialog finds that button's place and
// pictures.
struct FrameButton {
    int id;
    std::string_view key;
};

// Buttons of the keyboard view placed with the main set, and their skin keys.
constexpr FrameButton kFrameButtons[] = {
    {KeyboardView::kIdLockCaps, "LOCK_CAPS"},
    {KeyboardView::kIdLockNum, "LOCK_NUM"},
    {KeyboardView::kIdLockScroll, "LOCK_SCROLL"},
    {KeyboardView::kIdGBank, "LOCK_AB"},
    {KeyboardView::kIdFlipIndicator, "FLIP_0"},
    {KeyboardView::kIdFlipLeft, "FLIP_1"},
    {KeyboardView::kIdFlipRight, "FLIP_2"},
    {KeyboardView::kIdProfile1, "FUNC_PROFILE1"},
    {KeyboardView::kIdProfile1 + 1, "FUNC_PROFILE2"},
    {KeyboardView::kIdProfile1 + 2, "FUNC_PROFILE3"},
    {KeyboardView::kIdDefaults, "FUNC_DEFAULT"},
    {KeyboardView::kIdViewSwitch, "FUNC_SWITCH"},
    {1147, "FUNC_REPORT1"},
    {1168, "FUNC_REPORT2"},
    {1169, "FUNC_REPORT3"},
    {1170, "FUNC_REPORT4"},
};

// ApplyFlip enables these four keys when the layout is not flipped and disables them when it is;
// the extra keys always take the opposite state.
constexpr int kLiveFunctionKeys[] = {1010, 1011, 1012, 1013};
// Report-rate buttons by index 0-3. They are the same ids as FUNC_REPORT1-4 in kFrameButtons, so
// they are placed with the main set and their clicks reach OnClicked.
constexpr int kReportRateIds[] = {1147, 1168, 1169, 1170};

// The arrow picture of a side for the flip flag; the frame never changes.
std::string ArrowKeyFor(bool right, bool flipped) {
    // The side chooses RIGHT or LEFT and the flag chooses UP or DOWN; for example, the right side
    // when flipped gives "UP_ARROW_RIGHT".
    const std::string_view prefix = right ? (flipped ? "UP_ARROW_RIGHT" : "DOWN_ARROW_RIGHT")
                                          : (flipped ? "UP_ARROW_LEFT" : "DOWN_ARROW_LEFT");
    // PlaceArrow compares this string with the key shown now, so the same side and flag must
    // always give the same string.
    return ArrowPictureKey(prefix, 1);
}

}  // namespace

KeyboardView::KeyboardView(CBaseDialog& dialog, PaintHookRegistry& hooks, const ImageSet& mainSet,
                           const StatePicture& arrows)
    : QObject(&dialog),
      dialog_(dialog),
      hooks_(hooks),
      main_(mainSet),
      keys_(mainSet),
      arrows_(arrows) {
    // The key look is the main set with two pictures moved: a disabled key shows the normal
    // picture, and a latched key shows the main set's disabled picture. The swap is done before
    // any key is placed with keys_.
    keys_.disabled = mainSet.normal;
    keys_.checked = mainSet.disabled;
    const ImageSet& keys = keys_;
    for (const model::KeyButtonRow& row : model::kKeyButtonOrder) {
        // A key's skin key comes from the slot of its key code, not from its button id.
        Add(row.button, KeySkinKey(static_cast<unsigned>(model::KeySlotOfCode(row.code))), keys);
    }
    for (int j = 0; j < model::kGKeyButtonCount; ++j) {
        // G-key skin keys are numbered from 1. The caption style is set because ShowGBank writes
        // the bank letter and number onto the first five G keys.
        CPngButton* key =
            Add(model::kGKeyButtons[static_cast<std::size_t>(j)], GKeySkinKey(j + 1), keys);
        key->SetCaptionStyle(true, 9, QStringLiteral("Arial Unicode MS"), Qt::white, Qt::white,
                             Qt::white, QColor(0x7F, 0x7F, 0x7F), Qt::white);
    }
    // Fn and the extra keys take the key look as well, so HighlightKey and the colour marks look
    // the same on them.
    Add(kIdFn, "KEY_FN", keys);
    for (int i = 0; i < kExtraKeyCount; ++i) {
        Add(kIdFirstExtraKey + i, kExtraKeySkinKeys[static_cast<std::size_t>(i)], keys);
    }
    for (const FrameButton& button : kFrameButtons) {
        // The surrounding controls keep the main set unchanged.
        Add(button.id, button.key, mainSet);
    }
    // The view switch is shown wherever the skin places it: it is the only way into the
    // colour-select view.
    for (int id : {kIdLeftArrow, kIdRightArrow}) {
        // The arrows are not built through Add: they get no click connection and no object name.
        // Their pictures come from the arrow picture, not from an ImageSet.
        auto* arrow = new CPngButton(hooks_, &dialog_);
        arrow->setEnabled(false);  // an indicator, never clicked
        // The arrow is filed before PlaceArrow, which looks it up through Button. Both arrowKeys_
        // entries start empty, so the first PlaceArrow always places.
        buttons_[id] = arrow;
        PlaceArrow(id == kIdRightArrow);
    }
    // The hook is installed only after every button exists, because CouplePaint looks buttons up
    // by id each time it runs.
    hooks_.Set([this](CPngButton& button, bool drewNormal) { CouplePaint(button, drewNormal); });
    // Shows bank A so that the lamp pictures and the G-key captions are set from the start.
    ShowGBank(session::GBank::kA);
}

KeyboardView::~KeyboardView() {
    // Removes the hook so that the registry stops calling CouplePaint on a view that no longer
    // exists.
    hooks_.Clear();
}

// The object name is the id as decimal text. The lambda captures the id, so OnClicked learns which
// button was pressed. Adding the same id twice replaces the map entry, and the first button stays
// alive as a child of the dialog.
CPngButton* KeyboardView::Add(int id, std::string_view key, const ImageSet& pictures) {
    auto* button = new CPngButton(hooks_, &dialog_);
    dialog_.PlaceSkinnedButton(*button, key, pictures);
    button->setObjectName(QString::number(id));
    connect(button, &QAbstractButton::clicked, this, [this, id] { OnClicked(id); });
    buttons_[id] = button;
    return button;
}

CPngButton* KeyboardView::Button(int id) const {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

int KeyboardView::ReportRateButtonId(int index) {
    return index >= 0 && index < 4 ? kReportRateIds[index] : 0;
}

void KeyboardView::OnClicked(int id) {
    // Profile buttons 1135-1137 report profile indices 0-2. Profiles are checked first, then keys,
    // then commands.
    if (id >= kIdProfile1 && id < kIdProfile1 + 3) {
        if (onProfileClicked) {
            onProfileClicked(id - kIdProfile1);
        }
        return;
    }
    // Fn is a key too: the lighting view paints it, though it takes no assignment.
    const bool isKey = id == kIdFn || model::KeyButtonRowOfId(id).has_value() ||
                       model::GKeyIndexOfButton(id).has_value();
    if (isKey) {
        if (onKeyClicked) {
            onKeyClicked(id);
        }
        return;
    }
    // Any other id does nothing. This covers the lamps, the flip indicator, Fn and the extra keys.
    // The arrows never get here because they have no click connection.
    const bool command = id == kIdDefaults || id == kIdFlipLeft || id == kIdFlipRight ||
                         id == kIdViewSwitch || ReportRateIndex(id).has_value();
    if (command && onCommand) {
        onCommand(id);
    }
    // Fn, the extra keys and the lamps do nothing in the function view.
}

std::optional<int> KeyboardView::ReportRateIndex(int id) {
    // Linear search over the four ids; for example, 1169 gives index 2.
    for (int i = 0; i < 4; ++i) {
        if (kReportRateIds[i] == id) {
            return i;
        }
    }
    return std::nullopt;
}

void KeyboardView::SetColourPictures(const StatePicture& unselected, const StatePicture& selected) {
    colourOff_ = unselected;
    colourOn_ = selected;
}

template <typename Visit>
void KeyboardView::ForEachKey(Visit visit) const {
    // Visits the G keys first and then the ordinary keys. Fn and the extra keys are not visited,
    // so ClearKeyMarks and ShowKeyColours handle Fn themselves.
    for (model::KeyButtonId id : model::kGKeyButtons) {
        visit(static_cast<int>(id));
    }
    for (const model::KeyButtonRow& row : model::kKeyButtonOrder) {
        visit(static_cast<int>(row.button));
    }
}

void KeyboardView::ShowLooks(std::span<const model::editor::KeyLook> looks) {
    for (const model::editor::KeyLook& look : looks) {
        // A look for an id the view does not hold is skipped.
        if (CPngButton* key = Button(look.button)) {
            key->SetChecked(look.marked);
            key->SetTooltip(QString::fromStdString(look.tooltip), true);
        }
    }
}

void KeyboardView::ShowKeyPictures(int id) {
    if (CPngButton* key = Button(id)) {
        // Puts back the five pictures of the key look, undoing a highlight or a colour-select
        // picture.
        key->SetPicturesOnly(keys_.normal, keys_.hover, keys_.pressed, keys_.disabled,
                             keys_.checked);
    }
}

void KeyboardView::HighlightKey(int id, bool on) {
    CPngButton* key = Button(id);
    if (key == nullptr) {
        return;
    }
    if (on) {
        // The normal and latched states both show the hover picture, so the edited key stands out
        // whether or not it is latched.
        key->SetPicturesOnly(keys_.hover, keys_.hover, keys_.pressed, keys_.disabled, keys_.hover);
    } else {
        ShowKeyPictures(id);
    }
}

void KeyboardView::ShowColourSelection(int id, bool selected) {
    if (CPngButton* key = Button(id)) {
        const StatePicture& picture = selected ? colourOn_ : colourOff_;
        // The same picture is used in all five states, so hover or press never changes a
        // colour-select key.
        key->SetPicturesOnly(picture, picture, picture, picture, picture);
    }
}

void KeyboardView::RedrawAllKeys(std::span<const model::editor::ColourFlag> flags) {
    // The order matters: every key first gets its plain pictures, then only the flagged keys are
    // overdrawn. A key missing from flags keeps its plain look.
    ForEachKey([&](int id) { ShowKeyPictures(id); });
    for (const model::editor::ColourFlag& flag : flags) {
        ShowColourSelection(static_cast<int>(flag.button), flag.selected);
    }
}

void KeyboardView::UpdateReportRate(int index) {
    // Indices above 3 latch the fourth button; for example, 7 gives 3. A negative index matches
    // none of the four, so all four are released.
    const int latched = index > 3 ? 3 : index;
    for (int i = 0; i < 4; ++i) {
        Button(kReportRateIds[i])->SetChecked(i == latched);
    }
}

void KeyboardView::ClearKeyMarks() {
    ForEachKey([&](int id) {
        // A mark is cleared by giving colour 0 with the mark flag false.
        Button(id)->SetChecked(false);
        Button(id)->SetMark(0, kColourMarkValue, false);
    });
    // Fn is outside ForEachKey, so it is cleared here separately.
    Button(kIdFn)->SetChecked(false);
    Button(kIdFn)->SetMark(0, kColourMarkValue, false);
}

void KeyboardView::SetColourMark(int id, std::uint32_t colour) {
    if (CPngButton* key = Button(id)) {
        // Repainting is skipped when the key already shows a mark in this colour. This keeps
        // per-frame updates cheap.
        if (!key->IsMarked() || key->MarkColour() != colour) {
            key->SetMark(colour, kColourMarkValue, true);
        }
    }
}

void KeyboardView::ShowColourMarks(std::span<const KeyMark> marks) {
    // Starts as a null rectangle. It grows to the union of the geometries of the keys whose mark
    // changed.
    QRect changed;
    for (const KeyMark& mark : marks) {
        CPngButton* key = Button(mark.id);
        if (key == nullptr) {
            continue;
        }
        // With a colour, the key is unchanged if it is already marked in that colour. Without one,
        // the key is unchanged if it is already unmarked. For example, nullopt on an unmarked key
        // is skipped.
        const bool same =
            mark.colour ? key->IsMarked() && key->MarkColour() == *mark.colour : !key->IsMarked();
        if (same) {
            continue;
        }
        // Unlike SetColourMark, this passes false as a final argument. The repaint comes from the
        // single update of the united rectangle below, which can also cover unchanged keys lying
        // between changed ones.
        key->SetMark(mark.colour.value_or(0), kColourMarkValue, mark.colour.has_value(), false);
        changed |= key->geometry();
    }
    // If no mark changed, no repaint is asked for.
    if (!changed.isNull()) {
        dialog_.update(changed);
    }
}

void KeyboardView::ShowKeyColours(
    const std::function<std::optional<std::uint32_t>(int id)>& colourOf) {
    // Keys for which colourOf gives nullopt keep the mark they have.
    auto show = [&](int id) {
        if (std::optional<std::uint32_t> colour = colourOf(id)) {
            SetColourMark(id, *colour);
        }
    };
    ForEachKey(show);
    show(kIdFn);
}

void KeyboardView::ShowGBank(session::GBank bank) {
    shownBank_ = bank;
    CPngButton* lamp = Button(kIdGBank);
    // In bank B the lamp shows the hover picture in every state, so it looks lit. Bank A gives
    // back the main set's own pictures.
    if (bank == session::GBank::kB) {
        lamp->SetPicturesOnly(main_.hover, main_.hover, main_.hover, main_.hover, main_.hover);
    } else {
        lamp->SetPicturesOnly(main_.normal, main_.hover, main_.pressed, main_.disabled,
                              main_.checked);
    }
    const QChar letter = bank == session::GBank::kB ? QLatin1Char('B') : QLatin1Char('A');
    for (int j = 0; j < model::kGKeyButtonCount; ++j) {
        Button(model::kGKeyButtons[static_cast<std::size_t>(j)])
            ->setText(j < 5 ? QStringLiteral("%1%2").arg(letter).arg(j + 1) : QString());
    }
}

void KeyboardView::UpdateProfileButtons(int profile) {
    if (!IsProfileIndex(profile)) {
        return;
    }
    for (int k = 0; k < kProfileCount; ++k) {
        Button(kIdProfile1 + k)->SetChecked(k == profile);
    }
}

void KeyboardView::ApplyFlip(bool flipped) {
    // flipped_ is stored before the indicator repaints, because CouplePaint reads it to choose
    // which key group to repaint.
    flipped_ = flipped;
    for (int id : kLiveFunctionKeys) {
        Button(id)->setEnabled(!flipped);
    }
    for (int i = 0; i < kExtraKeyCount; ++i) {
        Button(kIdFirstExtraKey + i)->setEnabled(flipped);
    }
    // Repainting the indicator triggers the paint hook, which repaints the enabled group, key 1014
    // and the flip buttons. Those in turn re-place their arrows.
    Button(kIdFlipIndicator)->update();
}

void KeyboardView::PlaceArrow(bool right) {
    // arrowKeys_[0] is the left arrow and arrowKeys_[1] the right.
    std::string key = ArrowKeyFor(right, flipped_);
    std::string& shown = arrowKeys_[right ? 1 : 0];
    if (key == shown) {
        return;  // placing it again would repaint it, and the flip button under it, forever
    }
    // The arrow's place comes from the skin key RIGHT_ARROW or LEFT_ARROW; its picture comes from
    // the arrows_ picture under the chosen key.
    dialog_.PlacePicture(*Button(right ? kIdRightArrow : kIdLeftArrow),
                         right ? "RIGHT_ARROW" : "LEFT_ARROW", key, arrows_);
    // The key is stored only after placing, so the next call with the same flag returns early.
    shown = std::move(key);
}

void KeyboardView::RepaintBeside(const CPngButton& governor, int id) {
    // Where the two overlap the toolkit repaints both together already; asking again there
    // would repaint the governor, which would ask again, without end.
    if (CPngButton* button = Button(id);
        button && !button->geometry().intersects(governor.geometry())) {
        button->update();
    }
}

void KeyboardView::CouplePaint(CPngButton& button, bool drewNormal) {
    // The painted button is identified by comparing its address with the button filed under each
    // id.
    auto is = [&](int id) { return Button(id) == &button; };
    if (is(kIdGBank)) {
        // When the G-bank lamp repaints, every G key repaints with it.
        for (model::KeyButtonId id : model::kGKeyButtons) {
            RepaintBeside(button, static_cast<int>(id));
        }
    } else if (is(kIdEnter)) {
        RepaintBeside(button, kIdBesideEnter);
    } else if (is(kIdFlipIndicator)) {
        // Only the group that is enabled for the current flag is repaint-coupled to the indicator.
        if (flipped_) {
            for (int i = 0; i < kExtraKeyCount; ++i) {
                RepaintBeside(button, kIdFirstExtraKey + i);
            }
        } else {
            for (int id : kLiveFunctionKeys) {
                RepaintBeside(button, id);
            }
        }
        for (int id : {kIdBesideFlipGroups, kIdFlipLeft, kIdFlipRight}) {
            RepaintBeside(button, id);
        }
    } else if (drewNormal && (is(kIdFlipLeft) || is(kIdFlipRight))) {
        PlaceArrow(is(kIdFlipRight));
    }
}

}  // namespace q804
