#pragma once

// CBaseDialog: the skinned dialog every window of the configurator is built on. Its
// layout file names a background picture, drawn as the whole window, and a shape picture
// whose non-white pixels are the window's shape; the window has no frame of its own and
// moves when dragged by its surface.

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "ui/skin/layout/skin_layout.h"
#include "ui/skin/skin_image.h"
#include "ui/skin/window_shape.h"

namespace q804 {

class CPngButton;

class CBaseDialog : public QDialog {
    Q_OBJECT

  public:
    // skinFile is a layout file name in skinDir ("Main.ini", ...).
    CBaseDialog(std::filesystem::path skinDir, std::string skinFile, QWidget* parent = nullptr,
                Qt::WindowFlags flags = Qt::Dialog);

    // Reads the layout file, loads the background and shape pictures, sizes the window to
    // the background and shapes it. A background or shape picture that cannot be read is
    // an error naming the file (its path is the error's argument); the dialog itself never
    // ends the program or tells the user, so the caller decides.
    Status InitSkin();
    // Releases the background picture (done when the dialog closes).
    void ReleaseSkin();

    const SkinLayout& Skin() const { return skin_; }
    const std::filesystem::path& SkinDir() const { return skinDir_; }
    // The scale of the skin pictures the window shows (see PreferredSkinScale).
    int SkinScale() const { return scale_; }
    // The background picture, decoded at its first use; null before the skin is read and
    // after it is released.
    const QImage& Background() const;
    QSize ClientSize() const;

    // A state-picture set from the skin folder, sized for this dialog; the first picture
    // that cannot be used is the error.
    Result<ImageSet> LoadImageSet(const ImageSetNames& names);
    // Whether a picture must have the window's size (a state picture) or is a sheet of
    // pieces of its own size.
    enum class PictureFit { kWholeWindow, kAnySize };
    // One picture of the skin folder as a state picture for this dialog.
    Result<StatePicture> LoadStatePicture(std::string_view name,
                                          PictureFit fit = PictureFit::kWholeWindow);
    // A small picture of the skin folder (a panel's bitmap), whole, at the window's scale.
    Result<QImage> LoadPanelPicture(std::string_view name);

    // What the dialog found wrong with its skin that does not stop it: pictures of another
    // size than the window, controls the layout gives no place or places beyond the
    // window (a skin folder of another version), scaled pictures it could not use. One line each; a
    // line is handed out once in the dialog's life.
    std::vector<std::string> TakeSkinWarnings();

    // The placement operations on this dialog's layout.
    void PlaceFromSkin(QWidget& control, std::string_view key) const;
    void PlaceSkinnedButton(CPngButton& button, std::string_view key,
                            const ImageSet& pictures) const;
    void MoveFromSkin(QWidget& control, std::string_view key) const;
    void PlacePicture(CPngButton& button, std::string_view key, std::string_view key2,
                      const StatePicture& picture) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void done(int result) override;

  private:
    // Notes a control's key for the warnings when the layout has no place for it or places
    // it beyond the window.
    void NoteKey(std::string_view key) const;
    void NoteWarning(const std::string& warning);
    void NotePictureSize(const StatePicture& picture);
    Result<QImage> DecodeBackground() const;

    std::filesystem::path skinDir_;
    std::string skinFile_;
    SkinLayout skin_;
    std::filesystem::path backgroundFile_;
    CheckedPicture backgroundPicture_;
    int scale_ = 1;  // of the skin pictures this window shows, chosen when its skin is read
    mutable bool backgroundDamaged_ = false;  // checked, but its pixels could not be decoded
    mutable QImage background_;
    mutable std::set<std::string> missingKeys_;
    mutable std::set<std::string> outsideKeys_;
    std::vector<std::string> pendingWarnings_;
    std::set<std::string> toldWarnings_;
    bool dragging_ = false;
    QPoint dragOffset_;
};

}  // namespace q804
