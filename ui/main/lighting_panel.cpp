/*
 * Builds every control of the lighting panel from one table, where each row's kind decides the
 * widget created, its skin placement and its starting visibility, and keeps them in a map by id
 * that all later lookups go through. Pictures the panel swaps at run time are loaded once into a
 * cache keyed by name. Connect turns widget signals into the panel's own signals. The Show methods
 * then draw a lighting state, silencing the lists while they set them so that a programmatic
 * change is never reported as a user's choice. ShowControlsFor decides visibility from the
 * effect's behaviour groups plus two fixed id lists.
 */
#include "ui/main/lighting_panel.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <algorithm>
#include <string>

#include "lighting/effects.h"

#include "lang/language.h"
#include "ui/skin/bitmap_slider.h"
#include "ui/skin/layout/skin_keys.h"
#include "ui/skin/skin_color_btn.h"
#include "ui/skin/skin_dialog.h"
#include "ui/skin/skin_style.h"

namespace q804 {

namespace {

// Picks which widget class the constructor creates for a table row.
enum class Kind { kCaption, kPicture, kCombo, kEditableCombo, kSlider, kPicker, kEdit };

// One table row. The id is the key in controls_. A non-empty lightKey makes the caption relabelled
// by Relabel, and picture is the bitmap set at creation. Shown is the visibility before the
// constructor's final ShowControlsFor, which overrides it.
struct PanelControl {
    int id;
    std::string_view key;
    Kind kind;
    std::string_view lightKey;  // caption from the LIGHT section
    std::string_view picture;   // bitmap of a picture control
    bool shown;                 // shown whatever the effect
};

// Slider faces: one picture per position, brightness from "0.bmp", speed from "6.bmp".
constexpr int kBrightnessFirstPicture = 0;
// A slider's faces are pictures first to first+5, given by SliderPictureName: brightness uses 0-5
// and speed uses 6-11.
constexpr int kSpeedFirstPicture = 6;
// One face per position; SetRange makes the positions 0 to 5.
constexpr int kSliderPositions = 6;
constexpr int kSliderMargin = 12;

// Rows are created in this order. Ids must be unique, since a repeated id would replace the
// earlier control in controls_. Pictures left empty here, such as the direction and tool pictures,
// are set later by ShowDirection and ShowTool.
constexpr PanelControl kControls[] = {
    {1171, "CONTROL_DengStatic", Kind::kCaption, "Deng", "", true},
    {1167, "CONTROL_DengStaPic", Kind::kPicture, "", kLightingOffPicture, true},
    {1146, "CONTROL_XGcombox", Kind::kCombo, "", "", true},
    {1172, "CONTROL_LightStatic", Kind::kCaption, "Light", "", true},
    {1178, "CONTROL_LightSlider", Kind::kSlider, "", "", true},
    {1222, "CONTROL_Add", Kind::kPicture, "", kPlusPicture, true},
    {1223, "CONTROL_Sub", Kind::kPicture, "", kMinusPicture, true},
    {1166, "CONTROL_SpeedStatic", Kind::kCaption, "Speed", "", false},
    {1179, "CONTROL_SpeedSlider", Kind::kSlider, "", "", false},
    {1224, "CONTROL_Add2", Kind::kPicture, "", kPlusPicture, false},
    {1225, "CONTROL_Sub2", Kind::kPicture, "", kMinusPicture, false},
    {1148, "CONTROL_BLFXStatic", Kind::kCaption, "FX", "", false},
    {1149, "CONTROL_BLFXLStaPic", Kind::kPicture, "", "", false},
    {1150, "CONTROL_BLFXRStaPic", Kind::kPicture, "", "", false},
    {1154, "CONTROL_HXysStatic", Kind::kCaption, "Color", "", false},
    {1155, "CONTROL_HXysButton", Kind::kPicker, "", "", false},
    {1173, "CONTROL_HXsjsStatic", Kind::kCaption, "DC", "", false},
    {1156, "CONTROL_HXsjsStaPic", Kind::kPicture, "", kColourfulOffPicture, false},
    {1151, "CONTROL_FYYSStatic", Kind::kCaption, "Color", "", false},
    {1152, "CONTROL_FYYSButton", Kind::kPicker, "", "", false},
    {1176, "CONTROL_FYSJSStatic", Kind::kCaption, "DC", "", false},
    {1175, "CONTROL_FYSJSStaPic", Kind::kPicture, "", kColourfulOffPicture, false},
    {1194, "CONTROL_HONGPIC", Kind::kPicture, "", "hong.bmp", false},
    {1195, "CONTROL_HUANGPIC", Kind::kPicture, "", "huang.bmp", false},
    {1196, "CONTROL_LVPIC", Kind::kPicture, "", "lv.bmp", false},
    {1197, "CONTROL_LANPIC", Kind::kPicture, "", "lan.bmp", false},
    {1159, "CONTROL_USERysStatic", Kind::kCaption, "Color", "", false},
    {1160, "CONTROL_USERysButton", Kind::kPicker, "", "", false},
    {1161, "CONTROL_USERjsStatic", Kind::kCaption, "JColor", "", false},
    {1162, "CONTROL_USERjsButton", Kind::kPicker, "", "", false},
    {1163, "CONTROL_USERgjStatic", Kind::kCaption, "Tool", "", false},
    {1164, "CONTROL_USERgjStaPic1", Kind::kPicture, "", "", false},
    {1165, "CONTROL_USERgjStaPic2", Kind::kPicture, "", "", false},
    {1198, "CONTROL_umCombo", Kind::kEditableCombo, "", "", false},
    {1157, "CONTROL_JTysStatic", Kind::kCaption, "", "", false},
    {1158, "CONTROL_JTysButton", Kind::kPicker, "", "", false},
    {1204, "CONTROL_UsbStatic", Kind::kCaption, "Usb", "", true},
    {1207, "CONTROL_RGBStatic", Kind::kCaption, "RGB", "", true},
    {1208, "COLOR_R", Kind::kEdit, "", "", true},
    {1209, "COLOR_G", Kind::kEdit, "", "", true},
    {1210, "COLOR_B", Kind::kEdit, "", "", true},
};

// Which effects show a control: the rows of the effect behaviour table, by control.
unsigned GroupOf(int id) {
    // Each case lists the ids of one behaviour group. An id in no group returns 0, so it can show
    // only through kCommonIds or kAlwaysIds.
    switch (id) {
        case 1166:
        case 1179:
        case 1224:
        case 1225:
            return lighting::kSpeedControls;
        case 1148:
        case 1149:
        case 1150:
            return lighting::kDirectionControls;
        case 1154:
        case 1155:
        case 1173:
        case 1156:
            return lighting::kColourSetA;
        case 1151:
        case 1152:
        case 1176:
        case 1175:
            return lighting::kColourSetB;
        case 1194:
        case 1195:
        case 1196:
        case 1197:
            return lighting::kColourChoiceControls;
        case 1159:
        case 1160:
        case 1161:
        case 1162:
        case 1163:
        case 1164:
        case 1165:
        case 1198:
            return lighting::kPerKeyControls;
        default:
            return 0;
    }
}

// Shown with the view on, whatever the effect.
constexpr int kCommonIds[] = {1146, 1172, 1178, 1222, 1223, 1207, 1208, 1209, 1210};
// Shown whatever the view: the switch and its caption, and the title of the report-rate
// buttons, which stay on the keyboard view.
constexpr int kAlwaysIds[] = {1171, 1167, 1204};

// Parallel to kDirectionIds: index i pairs a skin key with the control moved by it, so both arrays
// must keep the same order and length.
constexpr std::string_view kDirectionKeys[] = {"CONTROL_BLFXStatic", "CONTROL_BLFXLStaPic",
                                               "CONTROL_BLFXRStaPic"};
constexpr int kDirectionIds[] = {1148, 1149, 1150};

// An effect without a behaviour, and the left-right style, both end at the left-right pictures.
const DirectionPictureNames& DirectionPicturesOf(int effect) {
    const lighting::EffectBehaviour* behaviour = lighting::BehaviourOf(effect);
    const auto style =
        behaviour != nullptr ? behaviour->direction : lighting::DirectionStyle::kLeftRight;
    switch (style) {
        case lighting::DirectionStyle::kUpDown:
            return kUpDownPictures;
        case lighting::DirectionStyle::kOutwardInward:
            return kOutwardInwardPictures;
        case lighting::DirectionStyle::kLeftRight:
            break;
    }
    return kLeftRightPictures;
}

}  // namespace

// The dialog is the parent of this object and of every widget created below, so Qt deletes them
// with it.
LightingPanel::LightingPanel(CBaseDialog& dialog) : QObject(&dialog), dialog_(dialog) {
    // A picture that fails to load becomes a null QImage, which leaves the control blank rather
    // than failing.
    auto bitmap = [&dialog](std::string_view name) {
        auto picture = dialog.LoadPanelPicture(name);
        return picture ? picture.value() : QImage();
    };
    for (const PanelControl& c : kControls) {
        QWidget* control = nullptr;
        switch (c.kind) {
            case Kind::kCaption: {
                auto* caption = new ColorStatic(&dialog);
                // Only the view-switch caption 1171 is size 11, bold and in the bright text
                // colour; every other caption is size 9 in the dim colour.
                caption->SetFontFace(QStringLiteral("Arial Unicode MS"), c.id == 1171 ? 11 : 9,
                                     c.id == 1171);
                caption->SetTextColour(
                    QColor::fromRgb(c.id == 1171 ? style::kText : style::kTextDim));
                control = caption;
                break;
            }
            case Kind::kPicture: {
                auto* picture = new ColorStatic(&dialog);
                if (!c.picture.empty()) {
                    picture->SetPicture(bitmap(c.picture));
                }
                control = picture;
                break;
            }
            case Kind::kCombo:
            case Kind::kEditableCombo: {
                auto* list = new QComboBox(&dialog);
                list->setEditable(c.kind == Kind::kEditableCombo);
                // Both lists are kept for direct access. The user-mode list is editable, but
                // NoInsert stops an edited name from being added as a new entry; renames are
                // reported through textEdited instead.
                if (c.id == kIdEffectList) {
                    effects_ = list;
                } else if (c.id == kIdUserModes) {
                    userModes_ = list;
                    list->setInsertPolicy(QComboBox::NoInsert);
                }
                control = list;
                break;
            }
            case Kind::kSlider: {
                auto* slider = new CBitmapSlider(c.id, &dialog);
                // For example, the speed slider asks for pictures 6 to 11 and the brightness
                // slider for 0 to 5.
                const int first = c.id == kIdSpeed ? kSpeedFirstPicture : kBrightnessFirstPicture;
                std::vector<QImage> faces;
                for (int k = 0; k < kSliderPositions; ++k) {
                    faces.push_back(bitmap(SliderPictureName(first + k)));
                }
                slider->SetFacePictures(std::move(faces));
                slider->SetMargin(kSliderMargin);
                slider->SetRange(0, kSliderPositions - 1);
                control = slider;
                break;
            }
            case Kind::kPicker: {
                auto* picker = new CSkinColorBtn(&dialog);
                picker->SetAutomaticEnabled(false);
                picker->SetOtherEnabled(true);
                control = picker;
                break;
            }
            case Kind::kEdit: {
                // Starts at 255. The validator accepts zero to three digits, so an empty field
                // passes; values above 255 are clamped in Connect.
                auto* field = new QLineEdit(QStringLiteral("255"), &dialog);
                // Digits only: anything else never reaches the field.
                field->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("[0-9]{0,3}")), field));
                control = field;
                break;
            }
        }
        // Every control is placed from its skin key before its visibility is set and it is stored
        // by id.
        dialog.PlaceFromSkin(*control, c.key);
        control->setVisible(c.shown);
        controls_[c.id] = control;
        // Only captions with a LIGHT key are relabelled; caption 1157 has none and keeps whatever
        // text it has.
        if (!c.lightKey.empty()) {
            captionKeys_[c.id] = c.lightKey;
        }
    }
    // Caches a picture by name so SetPicture can swap it without reloading; emplace keeps the
    // first load if a name repeats.
    auto keep = [&](std::string_view name) { pictures_.emplace(std::string(name), bitmap(name)); };
    for (std::string_view name :
         {kLightingOnPicture, kLightingOffPicture, kColourfulOnPicture, kColourfulOffPicture}) {
        keep(name);
    }
    for (const DirectionPictureNames* names :
         {&kLeftRightPictures, &kUpDownPictures, &kOutwardInwardPictures}) {
        for (std::string_view name : {names->firstOnFirst, names->secondOnFirst,
                                      names->firstOnSecond, names->secondOnSecond}) {
            keep(name);
        }
    }
    for (std::size_t i = 0; i < kColourChoicePictures.size(); ++i) {
        keep(kColourChoicePictures[i]);
        keep(kColourChoiceChosenPictures[i]);
    }
    for (std::string_view name : kToolPictures) {
        keep(name);
    }
    // Connect must run after the loop: it reaches controls through at(), which throws for an id
    // not yet stored, and it uses effects_ and userModes_. The final call hides everything except
    // kAlwaysIds, whatever the table's shown flags say.
    Connect();
    ShowTool(lighting::kBrushTool);
    ShowControlsFor(0, false);
}

void LightingPanel::Connect() {
    // The list reports -1 when it is emptied; that is not passed on as a choice.
    connect(effects_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) {
            emit effectChosen(index);
        }
    });
    // Both sliders forward their notification with their own control id.
    for (int id : {kIdBrightness, kIdSpeed}) {
        connect(&Slider(id), &CBitmapSlider::sliderNotified, this,
                [this](int controlId, int position) { emit sliderMoved(controlId, position); });
    }
    // The plus and minus pictures step their slider as its arrow keys do.
    const std::array<std::pair<int, int>, 4> steps = {{{kIdBrightnessUp, kIdBrightness},
                                                       {kIdBrightnessDown, kIdBrightness},
                                                       {kIdSpeedUp, kIdSpeed},
                                                       {kIdSpeedDown, kIdSpeed}}};
    for (const auto& [picture, target] : steps) {
        // Plus pictures step +1 and minus pictures -1. The clamp keeps 0-5, so plus at position 5
        // stays at 5 but still emits sliderMoved(id, 5).
        const int step = picture == kIdBrightnessUp || picture == kIdSpeedUp ? 1 : -1;
        Static(picture).SetClickable(true);
        connect(&Static(picture), &ColorStatic::clicked, this, [this, sliderId = target, step] {
            CBitmapSlider& slider = Slider(sliderId);
            const int position =
                std::clamp(slider.Position() + step, slider.Minimum(), slider.Maximum());
            slider.SetPosition(position);
            emit sliderMoved(sliderId, position);
        });
    }
    // Takes any handler type, so each lambda below can capture what it needs.
    auto clickable = [this](int id, auto handler) {
        Static(id).SetClickable(true);
        connect(&Static(id), &ColorStatic::clicked, this, handler);
    };
    clickable(kIdViewSwitch, [this] { emit viewSwitchClicked(); });
    clickable(kIdFirstDirection, [this] { emit directionClicked(true); });
    clickable(kIdSecondDirection, [this] { emit directionClicked(false); });
    clickable(kIdColourfulA, [this] { emit colourfulClicked(kIdColourfulA); });
    clickable(kIdColourfulB, [this] { emit colourfulClicked(kIdColourfulB); });
    // The colour choices take consecutive ids from kIdFirstColourChoice, one per choice index.
    for (int choice = 0; choice < lighting::kColourChoiceCount; ++choice) {
        clickable(kIdFirstColourChoice + choice,
                  [this, choice] { emit colourChoiceClicked(choice); });
    }
    clickable(kIdBrushTool, [this] { emit toolClicked(lighting::kBrushTool); });
    clickable(kIdBaseTool, [this] { emit toolClicked(lighting::kBaseTool); });
    for (int id : {kIdColourA, kIdColourB, kIdPaintColour, kIdBaseColour}) {
        connect(&Picker(id), &CSkinColorBtn::colourPicked, this,
                [this, id](std::uint32_t colour) { emit colourPicked(id, colour); });
    }
    // activated fires only on a user's selection, not on setCurrentIndex, so the panel's own index
    // changes are not reported.
    connect(userModes_, &QComboBox::activated, this,
            [this](int mode) { emit userModeChosen(mode); });
    // The list is editable, so lineEdit() exists; textEdited reports typing only, not setText.
    connect(userModes_->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { emit userModeRenamed(text); });
    // Index 0-2 reaches ids 1208-1210 through RgbField.
    for (int i = 0; i < 3; ++i) {
        QLineEdit* field = &RgbField(i);
        // With the field as context, the connection ends with the field. setText does not emit
        // textEdited, so the clamp does not retrigger itself. For example, typing 300 becomes 255;
        // three digits allow at most 999 before clamping.
        connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
            // The fields hold a colour component: more than 255 is 255.
            if (text.toInt() > 255) {
                field->setText(QStringLiteral("255"));
            }
        });
    }
}

// Unlike the typed accessors below, an unknown id gives nullptr here rather than an exception.
QWidget* LightingPanel::Control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

// at() throws std::out_of_range for an unknown id, and the static_cast is unchecked, so callers
// must pass the id of a control of that kind.
ColorStatic& LightingPanel::Static(int id) const {
    return *static_cast<ColorStatic*>(controls_.at(id));
}

CBitmapSlider& LightingPanel::Slider(int id) const {
    return *static_cast<CBitmapSlider*>(controls_.at(id));
}

CSkinColorBtn& LightingPanel::Picker(int id) const {
    return *static_cast<CSkinColorBtn*>(controls_.at(id));
}

QLineEdit& LightingPanel::RgbField(int index) const {
    return *static_cast<QLineEdit*>(controls_.at(kIdRed + index));
}

// A name missing from the cache gives a null image, which blanks the control.
void LightingPanel::SetPicture(int id, std::string_view picture) {
    auto it = pictures_.find(picture);
    Static(id).SetPicture(it == pictures_.end() ? QImage() : it->second);
}

// Only captions that have a LIGHT key are visited.
void LightingPanel::Relabel(LanguageTables& language, int languageIndex) {
    for (const auto& [id, key] : captionKeys_) {
        Static(id).SetText(QString::fromStdString(language.LangLightText(key, languageIndex)));
    }
}

// The blocker keeps the refill from emitting effectChosen. Each entry's data is its effect code
// and the list keeps the order of codes, so a list index maps back to its code.
void LightingPanel::ShowEffects(LanguageTables& language, const std::vector<int>& codes) {
    const QSignalBlocker quiet(effects_);
    effects_->clear();
    for (int code : codes) {
        effects_->addItem(QString::fromStdString(language.LangModeText(std::to_string(code))),
                          code);
    }
}

// The speed slider is drawn inverted: position is kLevelMax minus speed, so a speed of kLevelMax
// sits at position 0.
void LightingPanel::ShowState(const lighting::LightingState& state, int effectIndex, bool viewOn) {
    Slider(kIdBrightness).SetPosition(state.brightness);
    Slider(kIdSpeed).SetPosition(lighting::kLevelMax - state.speed);
    ShowColour(state.colour);
    ShowColourful(state.colourful);
    ShowColourChoice(state.colourChoice);
    // The direction controls are moved and drawn before visibility is decided for the effect.
    ShowDirection(state.effect, state.direction);
    {
        // A scoped blocker, so only this index change is silent.
        const QSignalBlocker quiet(effects_);
        effects_->setCurrentIndex(effectIndex);
    }
    ShowViewSwitch(viewOn);
    ShowControlsFor(state.effect, viewOn);
}

void LightingPanel::ShowControlsFor(int effect, bool viewOn) {
    const lighting::EffectBehaviour* behaviour = lighting::BehaviourOf(effect);
    // With the view off, or an effect without a behaviour, no group shows.
    const unsigned groups = viewOn && behaviour != nullptr ? behaviour->controls : 0;
    for (const auto& [id, control] : controls_) {
        const bool always = std::ranges::find(kAlwaysIds, id) != std::end(kAlwaysIds);
        // An effect the program does not know still leaves the list, so that another one can
        // be chosen.
        const bool common = viewOn && std::ranges::find(kCommonIds, id) != std::end(kCommonIds) &&
                            (behaviour != nullptr || id == kIdEffectList);
        // A control shows if it is always shown, common to the view, or in any group the effect
        // lists; for example, a behaviour including kSpeedControls shows 1166, 1179, 1224 and
        // 1225.
        control->setVisible(always || common || (GroupOf(id) & groups) != 0);
    }
}

void LightingPanel::ShowDirection(int effect, std::uint8_t direction) {
    // The effect's suffix selects a skin key for each direction control, moving all three to that
    // effect's layout.
    const std::string suffix = lighting::DirectionPlacementSuffix(effect);
    for (std::size_t i = 0; i < std::size(kDirectionIds); ++i) {
        dialog_.MoveFromSkin(*controls_.at(kDirectionIds[i]),
                             std::string(kDirectionKeys[i]) + suffix);
    }
    const DirectionPictureNames& names = DirectionPicturesOf(effect);
    // The direction byte is reduced to first or second. Each picture then has one image for when
    // the first direction holds and one for when the second does.
    const bool first = lighting::IsFirstDirection(direction);
    SetPicture(kIdFirstDirection, first ? names.firstOnFirst : names.firstOnSecond);
    SetPicture(kIdSecondDirection, first ? names.secondOnFirst : names.secondOnSecond);
}

void LightingPanel::ShowColourful(bool colourful) {
    // Both colourful switches always show the same state.
    for (int id : {kIdColourfulA, kIdColourfulB}) {
        SetPicture(id, colourful ? kColourfulOnPicture : kColourfulOffPicture);
    }
}

void LightingPanel::ShowColourChoice(int choice) {
    for (int i = 0; i < lighting::kColourChoiceCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Only the chosen index gets its chosen picture; a choice outside the range highlights
        // none.
        SetPicture(kIdFirstColourChoice + i,
                   i == choice ? kColourChoiceChosenPictures[at] : kColourChoicePictures[at]);
    }
}

void LightingPanel::ShowColour(lighting::Colour colour) {
    // Both colour pickers show the same colour, as their set colour and as their automatic colour.
    for (int id : {kIdColourA, kIdColourB}) {
        Picker(id).SetColour(colour);
        Picker(id).SetAutomaticColour(colour);
    }
}

void LightingPanel::ShowViewSwitch(bool on) {
    SetPicture(kIdViewSwitch, on ? kLightingOnPicture : kLightingOffPicture);
}

void LightingPanel::ShowUserModes(const std::array<std::string, lighting::kUserModeCount>& names,
                                  int mode) {
    // Rebuilds the names silently. The mode should be an index into names; -1 leaves nothing
    // selected.
    const QSignalBlocker quiet(userModes_);
    userModes_->clear();
    for (const std::string& name : names) {
        userModes_->addItem(QString::fromStdString(name));
    }
    userModes_->setCurrentIndex(mode);
}

void LightingPanel::ShowUserMode(const lighting::UserMode& mode) {
    {
        const QSignalBlocker quiet(userModes_);
        userModes_->setCurrentIndex(mode.number);
    }
    Picker(kIdBaseColour).SetColour(mode.base);
    Picker(kIdBaseColour).SetAutomaticColour(mode.base);
    Picker(kIdPaintColour).SetColour(mode.paint);
    Picker(kIdPaintColour).SetAutomaticColour(mode.paint);
    ShowTool(mode.tool);
}

void LightingPanel::ShowTool(int tool) {
    // Any tool other than the base tool is drawn as the brush. The brush takes tool picture 0, or
    // 2 when the base tool is chosen; the base takes 1, or 3 when chosen.
    const bool base = tool == lighting::kBaseTool;
    SetPicture(kIdBrushTool, base ? kToolPictures[2] : kToolPictures[0]);
    SetPicture(kIdBaseTool, base ? kToolPictures[3] : kToolPictures[1]);
}

}  // namespace q804
