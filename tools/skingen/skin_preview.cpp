/*
 * Builds a live preview of one of the three skinned dialogs from a skin directory and the layout
 * tables, and can grab the preview as an image. BuildPreview creates the dialog, loads its skin,
 * reads captions from the language file, and passes control to one builder per dialog. Each
 * builder walks the layout's elements, creates a widget for each kind it shows, fills it with
 * fixed sample content, and has the dialog place it by the element's key. The buttons share the
 * caller's PaintHookRegistry. RenderPreview then grabs the dialog and clears the pixels outside
 * its mask.
 */
#include "tools/skingen/skin_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <cmath>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "tools/skingen/skin_table.h"
#include "ui/skin/bitmap_slider.h"
#include "ui/skin/color_static.h"
#include "ui/skin/layout/skin_keys.h"
#include "ui/skin/png_button.h"
#include "ui/skin/report_ctrl.h"
#include "ui/skin/skin_color_btn.h"
#include "ui/skin/skin_style.h"

namespace q804::skingen {
namespace {

// Any value other than composite or profile selects the main layout.
const DialogLayout& LayoutOf(PreviewDialog dialog) {
    switch (dialog) {
        case PreviewDialog::kComposite:
            return CompositeLayout();
        case PreviewDialog::kProfile:
            return ProfileLayout();
        default:
            return MainLayout();
    }
}

// Turns the layout's caption codes into text, using the language file when one loads.
class Captions {
  public:
    explicit Captions(const std::filesystem::path& file) {
        auto loaded = LoadIniForEditing(file);
        // If the file fails to load, the document stays empty and every lookup falls back to its
        // default.
        if (loaded) {
            document_ = std::move(loaded).value();
        }
    }

    // An empty caption gives empty text, "=LINK" gives the link, and "=text" gives the literal
    // text. Anything else is "SECTION:KEY", looked up with the key itself as the fallback; for
    // example, "TEXT:MACRO_DELAY_MS" reads key MACRO_DELAY_MS in section TEXT. Without a colon,
    // find returns npos and npos + 1 wraps to 0, so both the section and the key are the whole
    // caption.
    QString Text(const std::string& caption, const std::string& link) const {
        if (caption.empty()) {
            return QString();
        }
        if (caption == "=LINK") {
            return QString::fromStdString(link);
        }
        if (caption.front() == '=') {
            return QString::fromStdString(caption.substr(1));
        }
        auto colon = caption.find(':');
        std::string section = caption.substr(0, colon);
        std::string key = caption.substr(colon + 1);
        return QString::fromStdString(document_.Get(section, key, key));
    }

    // Mode names are looked up under MODE by effect number, with "#Error" when an entry is
    // missing.
    QString Mode(int code) const {
        return QString::fromStdString(document_.Get("MODE", std::to_string(code), "#Error"));
    }

  private:
    IniDocument document_;
};

// Returns the panel groups the lighting view shows for an effect. Four base groups are always
// included and each effect adds its own. Effect 19 and any unlisted code get only the base groups.
std::vector<int> PanelGroupsOf(int effect) {
    std::vector<int> groups = {kPanelTitle, kPanelCommon, kPanelReport, kPanelRgb};
    auto add = [&groups](std::initializer_list<int> more) { groups.insert(groups.end(), more); };
    switch (effect) {
        case 1:
        case 2:
        case 3:
            add({kPanelSpeed, kPanelDirection2, kPanelColourA});
            break;
        case 4:
        case 11:
            add({kPanelSpeed});
            break;
        case 5:
        case 7:
        case 8:
        case 9:
        case 10:
        case 13:
        case 14:
        case 15:
            add({kPanelSpeed, kPanelColourA});
            break;
        case 6:
        case 16:
            add({kPanelColourB});
            break;
        case 12:
            add({kPanelSpeed, kPanelDirection3});
            break;
        case 17:
            add({kPanelChoice});
            break;
        case 18:
            add({kPanelDirection});
            break;
        case 20:
            add({kPanelPerKey});
            break;
        default:
            break;
    }
    return groups;
}

bool Contains(const std::vector<int>& groups, int group) {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// A picture that fails to load gives a null QImage, which leaves that control blank.
QImage LoadBitmap(const std::filesystem::path& dir, const std::string& name) {
    auto picture = LoadSkinPicture(dir / name);
    return picture ? picture.value() : QImage();
}

// A preview shows what it can: a set that cannot be opened leaves its buttons blank.
ImageSet SetOrBlank(CBaseDialog& dialog, const ImageSetNames& names) {
    auto set = dialog.LoadImageSet(names);
    return set ? std::move(set).value() : ImageSet{};
}

void StyleCaption(CPngButton& button, int points = 9) {
    button.SetCaptionStyle(true, points, QStringLiteral("Arial Unicode MS"), Qt::white, Qt::white,
                           Qt::white, QColor(0x7F, 0x7F, 0x7F), Qt::white);
}

// A hue wheel colour for the lighting preview's marks.
std::uint32_t WheelColour(double turn) {
    // fmod wraps turns of 1 or more back into [0, 1) so they stay valid hues.
    QColor colour = QColor::fromHsvF(static_cast<float>(std::fmod(turn, 1.0)), 0.85f, 1.0f);
    return RefFromColour(colour);
}

// Builds the main dialog: keys, image and link buttons, the arrow buttons, and then the panel
// controls of the visible groups.
void BuildMain(CBaseDialog& dialog, const DialogLayout& layout, const PreviewOptions& options,
               const Captions& captions, PaintHookRegistry& hooks) {
    const std::filesystem::path& dir = options.skinDir;
    ImageSet main = SetOrBlank(dialog, kMainImageSet);
    // Keys show their normal picture when disabled and the disabled picture when latched.
    ImageSet keys = main;
    // Because of this swap, a disabled key shows the normal picture and a checked key shows the
    // main set's disabled picture, which is where the painter draws keys latched.
    keys.disabled = main.normal;
    keys.checked = main.disabled;
    auto arrowSheet = dialog.LoadStatePicture(kMainArrowPicture, CBaseDialog::PictureFit::kAnySize);
    // If the sheet does not load, the arrows get an empty StatePicture.
    StatePicture arrows = arrowSheet ? arrowSheet.value() : StatePicture();
    // The lighting view shows the groups of the chosen effect; any other view shows only the title
    // and report groups.
    std::vector<int> groups = options.lightingView ? PanelGroupsOf(options.effect)
                                                   : std::vector<int>{kPanelTitle, kPanelReport};
    for (const Element& e : layout.elements) {
        switch (e.kind) {
            case Kind::kKeyButton: {
                auto* key = new CPngButton(hooks, &dialog);
                dialog.PlaceSkinnedButton(*key, e.key, keys);
                if (e.face == Face::kGKey) {
                    // The number is parsed from the sub-legend after its first character. Keys 1
                    // to 5 are captioned A1 to A5, and higher numbers get no caption.
                    int number = std::stoi(e.subLegend.substr(1));
                    key->setText(number <= 5 ? QStringLiteral("A%1").arg(number) : QString());
                    StyleCaption(*key, 9);
                }
                if (e.face == Face::kSmallKey) {
                    key->setEnabled(false);  // layout flip off: F1-F4 are the live keys
                }
                // A few assigned keys, as after the user gave them a macro.
                for (int id : {1045, 1058, 1059, 1060, 1000}) {
                    if (e.buttonId == id) {
                        key->SetChecked(true);
                    }
                }
                if (options.lightingView && options.effect != 0 && e.face != Face::kSmallKey) {
                    // The preview's wave: a frame in a hue that runs across the keyboard.
                    key->SetMark(WheelColour(e.rect.x / 1400.0), 50, true);
                }
                break;
            }
            case Kind::kImageButton:
            case Kind::kLinkButton: {
                // Buttons in the hidden group get no widget at all.
                if (e.group == kPanelHidden) {
                    break;
                }
                auto* button = new CPngButton(hooks, &dialog);
                dialog.PlaceSkinnedButton(*button, e.key, main);
                QString text = captions.Text(e.caption, layout.link);
                if (!text.isEmpty()) {
                    button->setText(text);
                    // Link faces get a 9-point caption and the others 10. Link faces are then
                    // restyled as single-line, vertically centred captions with a 6 px left inset.
                    StyleCaption(*button, e.face == Face::kLink ? 9 : 10);
                    if (e.face == Face::kLink) {
                        button->SetCaptionStyle(true, 9, QStringLiteral("Arial Unicode MS"),
                                                QColor::fromRgb(style::kTextDim), Qt::white,
                                                QColor::fromRgb(style::kAccent), Qt::gray,
                                                Qt::white,
                                                caption::kVCentre | caption::kSingleLine);
                        button->SetCaptionInsets(6, 0, 0, 0);
                    }
                }
                // Fixed sample state: these two buttons are shown checked and the next two
                // disabled.
                if (e.key == "FUNC_PROFILE1" || e.key == "FUNC_REPORT4") {
                    button->SetChecked(true);
                }
                if (e.key == "ZELTRA_VER" || e.key == "CONTROL2_APPLY") {
                    button->setEnabled(false);
                }
                break;
            }
            case Kind::kArrow: {
                auto* arrow = new CPngButton(hooks, &dialog);
                bool right = e.key == "RIGHT_ARROW";
                // Each arrow is placed as a picture using frame 1 of the down-state sprite from
                // the sheet, not an image set.
                dialog.PlacePicture(
                    *arrow, e.key,
                    ArrowPictureKey(right ? "DOWN_ARROW_RIGHT" : "DOWN_ARROW_LEFT", 1), arrows);
                break;
            }
            default: {
                // Every other kind of element is built only when its group is among those shown.
                if (!Contains(groups, e.group)) {
                    break;
                }
                QWidget* control = nullptr;
                if (e.kind == Kind::kCaption) {
                    auto* label = new ColorStatic(&dialog);
                    label->SetText(captions.Text(e.caption, layout.link));
                    label->SetFontFace(QStringLiteral("Arial Unicode MS"),
                                       e.group == kPanelTitle ? 11 : 9, e.group == kPanelTitle);
                    label->SetTextColour(e.group == kPanelTitle ? QColor::fromRgb(style::kText)
                                                                : QColor::fromRgb(style::kTextDim));
                    control = label;
                } else if (e.kind == Kind::kPicture) {
                    auto* picture = new ColorStatic(&dialog);
                    picture->SetPicture(LoadBitmap(dir, e.picture));
                    picture->SetClickable(true);
                    control = picture;
                } else if (e.kind == Kind::kCombo || e.kind == Kind::kEditableCombo) {
                    auto* list = new QComboBox(&dialog);
                    list->setEditable(e.kind == Kind::kEditableCombo);
                    if (e.key == "CONTROL_XGcombox") {
                        for (int code :
                             {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20}) {
                            list->addItem(captions.Mode(code), code);
                        }
                        list->setCurrentIndex(list->findData(options.effect));
                    } else {
                        list->addItem(QStringLiteral("Ocean"));
                    }
                    control = list;
                } else if (e.kind == Kind::kSlider) {
                    bool speed = e.key == "CONTROL_SpeedSlider";
                    auto* slider = new CBitmapSlider(speed ? 1179 : 1178, &dialog);
                    std::vector<QImage> faces;
                    // Six faces for positions 0 to 5, loaded by the same picture names that
                    // PaintPanelBitmaps writes, with a range of 0 to 5 to match.
                    for (int k = 0; k <= 5; ++k) {
                        faces.push_back(LoadBitmap(
                            dir, SliderPictureName(
                                     (speed ? kSpeedFirstPicture : kBrightnessFirstPicture) + k)));
                    }
                    slider->SetFacePictures(std::move(faces));
                    slider->SetMargin(kSliderMargin);
                    slider->SetRange(0, 5);
                    slider->SetPosition(speed ? 3 : 4);
                    control = slider;
                } else if (e.kind == Kind::kColourPicker) {
                    auto* picker = new CSkinColorBtn(&dialog);
                    picker->SetColour(e.key == "CONTROL_USERjsButton" ? 0x301808 : 0xFFB41F);
                    picker->SetAutomaticEnabled(false);
                    control = picker;
                } else if (e.kind == Kind::kEdit) {
                    auto* edit = new QLineEdit(captions.Text(e.caption, layout.link), &dialog);
                    control = edit;
                }
                if (control != nullptr) {
                    dialog.PlaceFromSkin(*control, e.key);
                }
                break;
            }
        }
    }
}

// Builds the editor dialog for one page: frame and page buttons first, then that page's other
// controls.
void BuildComposite(CBaseDialog& dialog, const DialogLayout& layout, const PreviewOptions& options,
                    const Captions& captions, PaintHookRegistry& hooks) {
    ImageSet keySet = SetOrBlank(dialog, kKeyImageSet);
    // In both the key set and the macro set, the checked look reuses the pressed picture.
    keySet.checked = keySet.pressed;
    ImageSet macroSet = SetOrBlank(dialog, kMacroImageSet);
    macroSet.checked = macroSet.pressed;
    ImageSet pageSet = options.editorPage == kPageMacro      ? macroSet
                       : options.editorPage == kPageMedia    ? SetOrBlank(dialog, kMediaImageSet)
                       : options.editorPage == kPageFunction ? SetOrBlank(dialog, kFunctionImageSet)
                                                             : keySet;
    const std::pair<const char*, int> tabs[] = {{"CONTROL_KEY", kPageSingleKey},
                                                {"CONTROL_MACRO", kPageMacro},
                                                {"CONTROL_MEDIA", kPageMedia},
                                                {"CONTROL_FUNCTION", kPageFunction}};
    std::vector<Element> controls;
    for (const Element& e : layout.elements) {
        if (e.kind == Kind::kImageButton) {
            // Buttons of other pages are skipped. Non-button elements of the frame and the current
            // page are collected and built after all the buttons, so as later siblings they stack
            // above them.
            if (e.group != kEditorFrame && e.group != options.editorPage) {
                continue;
            }
            auto* button = new CPngButton(hooks, &dialog);
            bool isMask = e.face == Face::kPage;
            dialog.PlaceSkinnedButton(
                *button, e.key, isMask ? pageSet : (e.imageSet == kSetMacro ? macroSet : keySet));
            if (isMask) {
                // The page mask takes no input and is lowered beneath its siblings, so the page's
                // controls stay on top of it.
                button->setEnabled(false);
                button->lower();
            }
            QString text = captions.Text(e.caption, "");
            if (!text.isEmpty()) {
                button->setText(text);
                StyleCaption(*button, e.key == "FUNC_MACRO_RECORD" ? 8 : 9);
            }
            // Only the tab for the current page is checked; the other tabs are explicitly
            // unchecked.
            for (const auto& [key, page] : tabs) {
                if (e.key == key) {
                    button->SetChecked(page == options.editorPage);
                }
            }
        } else if (e.group == kEditorFrame || e.group == options.editorPage) {
            controls.push_back(e);
        }
    }
    for (const Element& e : controls) {
        QWidget* control = nullptr;
        if (e.kind == Kind::kCaption) {
            auto* label = new ColorStatic(&dialog);
            label->SetText(captions.Text(e.caption, ""));
            label->SetFontFace(QStringLiteral("Arial Unicode MS"), 10.8);
            label->SetTextColour(QColor(0xE4, 0xE4, 0xE4));
            control = label;
        } else if (e.kind == Kind::kEdit) {
            auto* edit = new QLineEdit(captions.Text(e.caption, ""), &dialog);
            if (e.key == "FUNC_KEY_INPUT") {
                QFont big(QStringLiteral("Arial Unicode MS"));
                big.setPixelSize(24);
                edit->setFont(big);
                edit->setAlignment(Qt::AlignCenter);
                edit->setReadOnly(true);
            }
            control = edit;
        } else if (e.kind == Kind::kCheck) {
            auto* check = new QCheckBox(&dialog);
            // A check box starts checked only when its caption is exactly "=1".
            check->setChecked(e.caption == "=1");
            control = check;
        } else if (e.kind == Kind::kCombo || e.kind == Kind::kEditableCombo) {
            auto* list = new QComboBox(&dialog);
            list->setEditable(e.kind == Kind::kEditableCombo);
            QString first = captions.Text(e.caption, "");
            // These three lists replace their caption-derived first item with a fixed sample
            // entry.
            if (e.key == "FUNC_MEDIA_SELECT") {
                first = captions.Text("TEXT:MEDIA_PALYER_1", "");
            } else if (e.key == "FUNC_FUNCTION_SELECT") {
                first = captions.Text("TEXT:FUNC_KEY_DESC1", "");
            } else if (e.key == "FUNC_MACRO_LIST") {
                first = QStringLiteral("Macro 1");
            }
            list->addItem(first);
            control = list;
        } else if (e.kind == Kind::kList) {
            auto* list = new CReportCtrl(&dialog);
            list->InsertColumn(0, captions.Text("TEXT:MACRO_KEYS_TISHI", ""), Qt::AlignLeft, 62);
            list->InsertColumn(1, captions.Text("TEXT:MACRO_ACTION_TISHI", ""), Qt::AlignLeft, 50);
            list->InsertColumn(2, captions.Text("TEXT:MACRO_DELAY_MS", ""), Qt::AlignLeft, 74);
            list->SetGridLines(true);
            list->SetFullRowSelect(true);
            // Sample macro rows with key, down or up arrow, and delay; the up arrows are indented
            // by two spaces.
            const char* rows[][3] = {{"Ctrl", "\u2193", "32"}, {"C", "\u2193", "48"},
                                     {"C", "  \u2191", "20"},  {"Ctrl", "  \u2191", "120"},
                                     {"Ctrl", "\u2193", "30"}, {"V", "\u2193", "52"},
                                     {"V", "  \u2191", "24"},  {"Ctrl", "  \u2191", "0"}};
            for (const auto& row : rows) {
                int at = list->AppendItem(QString::fromUtf8(row[0]));
                list->SetItemText(at, 1, QString::fromUtf8(row[1]));
                list->SetItemText(at, 2, QString::fromUtf8(row[2]));
            }
            list->SetColumnTextColour(0, QColor::fromRgb(style::kTextDim));
            list->SetColumnTextColour(1, QColor::fromRgb(style::kTextDim));
            list->SelectItem(5);
            control = list;
        }
        if (control != nullptr) {
            dialog.PlaceFromSkin(*control, e.key);
        }
    }
}

// Builds the profile dialog: buttons from the profile set and a sample profile list.
void BuildProfile(CBaseDialog& dialog, const DialogLayout& layout, PaintHookRegistry& hooks) {
    ImageSet set = SetOrBlank(dialog, kProfileImageSet);
    for (const Element& e : layout.elements) {
        if (e.kind == Kind::kImageButton) {
            auto* button = new CPngButton(hooks, &dialog);
            dialog.PlaceSkinnedButton(*button, e.key, set);
            if (e.key == "CONTROL2_APPLY") {
                button->setEnabled(false);
            }
        } else if (e.kind == Kind::kList) {
            auto* list = new CReportCtrl(&dialog);
            // The dialog's fixed headers; where no font shows them, their meaning.
            QFont font = list->font();
            // If the list font has a glyph for U+6FC0, the Chinese headers are used; otherwise the
            // English ones are.
            bool cjk = QFontMetrics(font).inFontUcs4(0x6FC0);
            list->InsertColumn(0, cjk ? QStringLiteral("激活") : QStringLiteral("Active"),
                               Qt::AlignLeft, 60);
            list->InsertColumn(1, cjk ? QStringLiteral("名称") : QStringLiteral("Name"),
                               Qt::AlignLeft, 120);
            list->InsertColumn(2, cjk ? QStringLiteral("路径") : QStringLiteral("Path"),
                               Qt::AlignLeft, 230);
            list->SetGridLines(true);
            list->SetFullRowSelect(true);
            list->SetCheckboxes(true);
            list->SetSingleCheck(true);
            // Four sample rows with single checking: row 0 is checked and row 3 selected.
            const char* names[] = {"Q804-Profile", "Q804-Profile", "Q804-Profile", "Gaming"};
            for (int i = 0; i < 4; ++i) {
                int row = list->AppendItem(QString());
                list->SetItemText(row, 1, QString::fromUtf8(names[i]));
                list->SetItemText(row, 2,
                                  QStringLiteral("/home/user/.local/share/Veltrano Q804 RGB/"));
            }
            list->SetItemChecked(0, true);
            list->SelectItem(3);
            dialog.PlaceFromSkin(*list, e.key);
        }
    }
}

}  // namespace

// Returns InitSkin's error unchanged when the skin fails to load; in that case no builder runs.
Result<std::unique_ptr<CBaseDialog>> BuildPreview(PreviewDialog which,
                                                  const PreviewOptions& options,
                                                  PaintHookRegistry& hooks) {
    const DialogLayout& layout = LayoutOf(which);
    auto dialog = std::make_unique<CBaseDialog>(options.skinDir, layout.file);
    Status skin = dialog->InitSkin();
    if (!skin) {
        return skin.error();
    }
    Captions captions(options.languageFile);
    switch (which) {
        case PreviewDialog::kMain:
            BuildMain(*dialog, layout, options, captions, hooks);
            break;
        case PreviewDialog::kComposite:
            BuildComposite(*dialog, layout, options, captions, hooks);
            break;
        case PreviewDialog::kProfile:
            BuildProfile(*dialog, layout, hooks);
            break;
    }
    return dialog;
}

QImage RenderPreview(CBaseDialog& dialog) {
    // Polishing first makes the style apply before the grab. The ARGB32 conversion gives the image
    // an alpha channel to clear.
    dialog.ensurePolished();
    QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Outside the window's shape the desktop shows through.
    QRegion shape = dialog.mask();
    // An empty mask means the window has no shape, and the full grab is kept.
    if (!shape.isEmpty()) {
        QImage outside(shot.size(), QImage::Format_ARGB32);
        outside.fill(Qt::transparent);
        QPainter painter(&outside);
        // Only pixels inside the mask are copied; everything outside stays transparent.
        painter.setClipRegion(shape);
        painter.drawImage(0, 0, shot);
        painter.end();
        shot = outside;
    }
    return shot;
}

}  // namespace q804::skingen
