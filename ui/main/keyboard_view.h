#pragma once

// The drawn keyboard of the main window: the 106 key buttons, the nine G keys, Fn, the six
// extra keys, and the buttons around them (profiles, restore defaults, report rate, lock and
// G-bank lamps, layout flip, view switch).
//
// The seam to the editors: a click on a key or G key calls onKeyClicked with the button id
// (the assignment editor opens from there); a click on a profile button calls
// onProfileClicked with the profile index. The view reads the working store to draw which
// keys carry an assignment; it never writes it.

#include <QObject>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "model/editor/key_looks.h"
#include "session/keyboard_session.h"
#include "ui/skin/paint_hook.h"
#include "ui/skin/png_button.h"
#include "ui/skin/skin_image.h"

namespace q804 {

class CBaseDialog;

class KeyboardView : public QObject {
    Q_OBJECT

  public:
    // Button ids of the controls around the keys.
    static constexpr int kIdLockCaps = 1125;
    static constexpr int kIdLockNum = 1126;
    static constexpr int kIdLockScroll = 1127;
    static constexpr int kIdGBank = 1128;
    static constexpr int kIdFlipIndicator = 1129;
    static constexpr int kIdFlipLeft = 1130;
    static constexpr int kIdFlipRight = 1131;
    static constexpr int kIdLeftArrow = 1132;
    static constexpr int kIdRightArrow = 1133;
    static constexpr int kIdProfile1 = 1135;  // 1135-1137: profiles 1-3
    static constexpr int kIdDefaults = 1138;
    static constexpr int kIdViewSwitch = 1144;
    static constexpr int kIdFn = 1174;
    static constexpr int kIdFirstExtraKey = 1016;  // 1016-1021
    static constexpr int kExtraKeyCount = 6;
    // Key 1014 lies beside both flip groups; the Enter key 1070 beside key 1055.
    static constexpr int kIdBesideFlipGroups = 1014;
    static constexpr int kIdEnter = 1070;
    static constexpr int kIdBesideEnter = 1055;
    // What the colour marks are drawn with.
    static constexpr int kColourMarkValue = 50;

    // Places every button from the dialog's skin: the keys with the key look (their disabled
    // look is the normal picture, their latched look the disabled picture), the rest with
    // the main set. The view installs the paint hook of `hooks` for its repaint couplings
    // and removes it again when it goes.
    KeyboardView(CBaseDialog& dialog, PaintHookRegistry& hooks, const ImageSet& mainSet,
                 const StatePicture& arrows);
    ~KeyboardView() override;

    std::function<void(int buttonId)> onKeyClicked;
    std::function<void(int profile)> onProfileClicked;
    // Restore defaults, the layout flip buttons, the view switch and the report-rate buttons.
    std::function<void(int buttonId)> onCommand;

    // The two colour-select pictures (flag clear, flag set) of the colour-select view.
    void SetColourPictures(const StatePicture& unselected, const StatePicture& selected);

    // nullptr for ids the view does not hold.
    CPngButton* Button(int id) const;
    // The report-rate button of index 0-3.
    static int ReportRateButtonId(int index);
    // The index 0-3 of a report-rate button id.
    static std::optional<int> ReportRateIndex(int id);

    // The G-bank lamp and the G-key captions ("A1"-"A5" or "B1"-"B5", G6-G9 blank).
    void ShowGBank(session::GBank bank);
    // Latches the button of the profile and releases the two others; other values change
    // nothing.
    void UpdateProfileButtons(int profile);
    // Flag 0: F1-F4 (1010-1013) live and the extra keys off; 1 the other way round. The
    // flip indicator is redrawn, and through the paint hook the keys and arrows follow.
    void ApplyFlip(bool flipped);
    bool Flipped() const { return flipped_; }
    session::GBank ShownBank() const { return shownBank_; }

    // Latched state and tooltip of each listed key and G key.
    void ShowLooks(std::span<const model::editor::KeyLook> looks);
    // The edited key: normal, hover and latched looks all show the hover picture.
    void HighlightKey(int id, bool on);
    // One key drawn with the colour-select picture of its flag.
    void ShowColourSelection(int id, bool selected);
    // Every key and G key with its ordinary pictures, then the keys whose colour-select
    // flags are given with their colour-select pictures (none outside the colour-select
    // view).
    void RedrawAllKeys(std::span<const model::editor::ColourFlag> flags);
    // Latches the report-rate button of the index (above 3 counts as 3).
    void UpdateReportRate(int index);
    // Removes the latched state and the colour mark of every G key, key and Fn.
    void ClearKeyMarks();
    // The lighting view's colour of a key, as a frame in the colour (red in the low byte);
    // a key whose mark is that colour already is not drawn again.
    void SetColourMark(int id, std::uint32_t colour);
    // A whole frame of colour marks (nullopt: no mark), shown at once: the part of the window
    // holding the keys whose mark changed is repainted in one piece, which costs far less
    // than a hundred separate repaints twenty times a second.
    struct KeyMark {
        int id = 0;
        std::optional<std::uint32_t> colour;
    };
    void ShowColourMarks(std::span<const KeyMark> marks);
    // Every key, G key and Fn whose colour is given.
    void ShowKeyColours(const std::function<std::optional<std::uint32_t>(int id)>& colourOf);

  private:
    CPngButton* Add(int id, std::string_view key, const ImageSet& pictures);
    void OnClicked(int id);
    void ShowKeyPictures(int id);
    // The paint hook: a repainted indicator repaints what it governs.
    void CouplePaint(CPngButton& button, bool drewNormal);
    void RepaintBeside(const CPngButton& governor, int id);
    // The arrow beside a flip button, cut from the arrow picture for the flip flag.
    void PlaceArrow(bool right);
    template <typename Visit>
    void ForEachKey(Visit visit) const;

    CBaseDialog& dialog_;
    PaintHookRegistry& hooks_;
    ImageSet main_;
    ImageSet keys_;
    StatePicture arrows_;
    // The arrow picture key each arrow shows now (left, right).
    std::string arrowKeys_[2];
    bool flipped_ = false;
    StatePicture colourOff_;
    StatePicture colourOn_;
    std::map<int, CPngButton*> buttons_;
    session::GBank shownBank_ = session::GBank::kA;
};

}  // namespace q804
