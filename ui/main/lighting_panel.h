#pragma once

// The lighting panel's controls on the main window: placed from the main skin, labelled from
// the LIGHT section, and drawn from a lighting state. The panel only shows and reports: what
// a click means for the keyboard is the lighting controller's business.

#include <QComboBox>
#include <QObject>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lighting/lighting_state.h"
#include "lighting/user_modes.h"
#include "ui/skin/color_static.h"

class QLineEdit;

namespace q804 {

class CBaseDialog;
class CBitmapSlider;
class CSkinColorBtn;
class LanguageTables;

class LightingPanel : public QObject {
    Q_OBJECT

  public:
    static constexpr int kIdViewSwitch = 1167;
    static constexpr int kIdEffectList = 1146;
    static constexpr int kIdBrightness = 1178;
    static constexpr int kIdSpeed = 1179;
    static constexpr int kIdBrightnessUp = 1222;
    static constexpr int kIdBrightnessDown = 1223;
    static constexpr int kIdSpeedUp = 1224;
    static constexpr int kIdSpeedDown = 1225;
    static constexpr int kIdDirectionCaption = 1148;
    static constexpr int kIdFirstDirection = 1149;
    static constexpr int kIdSecondDirection = 1150;
    static constexpr int kIdColourB = 1152;
    static constexpr int kIdColourA = 1155;
    static constexpr int kIdColourfulA = 1156;
    static constexpr int kIdColourfulB = 1175;
    static constexpr int kIdFirstColourChoice = 1194;  // 1194-1197: red, yellow, green, blue
    static constexpr int kIdPaintColour = 1160;
    static constexpr int kIdBaseColour = 1162;
    static constexpr int kIdBrushTool = 1164;
    static constexpr int kIdBaseTool = 1165;
    static constexpr int kIdUserModes = 1198;
    static constexpr int kIdRgbCaption = 1207;
    static constexpr int kIdRed = 1208;  // 1208-1210: R, G, B

    explicit LightingPanel(CBaseDialog& dialog);

    // The control of an id, or nullptr.
    QWidget* Control(int id) const;
    QComboBox& EffectList() { return *effects_; }
    QComboBox& UserModeList() { return *userModes_; }
    CBitmapSlider& Slider(int id) const;
    CSkinColorBtn& Picker(int id) const;
    QLineEdit& RgbField(int index) const;

    // Captions from the LIGHT section in the language at the given position.
    void Relabel(LanguageTables& language, int languageIndex);
    // The effects the keyboard lists, by their MODE names, in its order.
    void ShowEffects(LanguageTables& language, const std::vector<int>& codes);
    // Every control from the state: sliders, pickers, switches, direction, colour choice,
    // the effect's entry (without a selection signal) and which controls show.
    void ShowState(const lighting::LightingState& state, int effectIndex, bool viewOn);
    // The controls of the effect's row while the view is on; none but the switch when off.
    void ShowControlsFor(int effect, bool viewOn);
    void ShowDirection(int effect, std::uint8_t direction);
    void ShowColourful(bool colourful);
    void ShowColourChoice(int choice);
    void ShowColour(lighting::Colour colour);
    void ShowViewSwitch(bool on);
    // The user-mode controls: names, the mode in use, tool and colours.
    void ShowUserModes(const std::array<std::string, lighting::kUserModeCount>& names, int mode);
    void ShowUserMode(const lighting::UserMode& mode);
    void ShowTool(int tool);

  signals:
    void viewSwitchClicked();
    void effectChosen(int index);
    // A slider's position (also from its plus and minus pictures), clamped to 0-5.
    void sliderMoved(int id, int position);
    void directionClicked(bool first);
    void colourPicked(int pickerId, std::uint32_t colour);
    void colourfulClicked(int switchId);
    void colourChoiceClicked(int choice);
    void toolClicked(int tool);
    void userModeChosen(int mode);
    void userModeRenamed(const QString& name);

  private:
    void Connect();
    void SetPicture(int id, std::string_view picture);
    ColorStatic& Static(int id) const;

    CBaseDialog& dialog_;
    std::map<int, QWidget*> controls_;
    std::map<int, std::string_view> captionKeys_;
    std::map<std::string, QImage, std::less<>> pictures_;
    QComboBox* effects_ = nullptr;
    QComboBox* userModes_ = nullptr;
};

}  // namespace q804
