/*
 * Carries out the skinned dialog's work. InitSkin reads the layout, checks the background and
 * shape pictures, sizes and masks the window, and leaves the background to be decoded on its first
 * use by Background. The loaders wrap the skin picture functions with this dialog's folder,
 * ClientSize and scale_, and gather warnings in pendingWarnings_, while the placement methods note
 * keys the layout lacks or places beyond the window. TakeSkinWarnings empties both kinds of
 * warning. Loaders called before InitSkin get the widget's own size and scale 1.
 */
#include "ui/skin/skin_dialog.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>

#include "ui/skin/png_button.h"
#include "ui/skin/skin_place.h"
#include "ui/skin/skin_style.h"

namespace q804 {

CBaseDialog::CBaseDialog(std::filesystem::path skinDir, std::string skinFile, QWidget* parent,
                         Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::FramelessWindowHint),
      skinDir_(std::move(skinDir)),
      skinFile_(std::move(skinFile)) {
    // The background picture covers the whole window; nothing is erased under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The sheet draws on the skin's style, which its controls inherit with it.
    setStyle(style::SkinControlStyle());
    setStyleSheet(style::DarkControlStyleSheet());
}

Status CBaseDialog::InitSkin() {
    const std::filesystem::path layoutFile = skinDir_ / skinFile_;
    skin_ = SkinLayout::ReadOrEmpty(layoutFile);
    std::string backgroundName = skin_.BackgroundPicture();
    std::string shapeName = skin_.MaskPicture();
    if (!IsPlainPictureName(backgroundName)) {
        return Error{"no usable background picture in " + layoutFile.string(), ErrorCode::kFile, "",
                     layoutFile.string()};
    }
    if (!IsPlainPictureName(shapeName)) {
        return Error{"no usable shape picture in " + layoutFile.string(), ErrorCode::kFile, "",
                     layoutFile.string()};
    }
    // The background is checked now and decoded for the first paint: a window that starts
    // hidden in the notification area holds no picture it has not shown.
    const std::filesystem::path backgroundFile = skinDir_ / backgroundName;
    // scale_ keeps the preferred scale even when CheckSkinPicture falls back to the plain picture
    // (backgroundPicture_.scale 1), so later loaders still look for scaled pictures.
    scale_ = PreferredSkinScale();
    auto background = CheckSkinPicture(backgroundFile, scale_);
    if (!background) {
        return background.error();
    }
    backgroundFile_ = backgroundFile;
    backgroundPicture_ = background.value();
    backgroundDamaged_ = false;
    NoteWarning(backgroundPicture_.scaledRefused);
    // Dropping any earlier decoded picture makes DecodeBackground decode the newly checked one
    // instead of returning a stale image.
    background_ = QImage();
    // The shape is needed once, for the mask, in pixels of the window; the picture itself is
    // not kept.
    auto shape = shapeName == backgroundName && backgroundPicture_.scale == 1
                     ? DecodeBackground()
                     : LoadSkinPicture(skinDir_ / shapeName);
    // When the shape is the background file at scale 1, DecodeBackground is used, so its decoded
    // image is cached for the first paint. On failure the checked background is dropped too, so
    // ClientSize falls back to the widget size.
    if (!shape) {
        ReleaseSkin();
        return shape.error();
    }
    // This is the picture's window size, the scaled picture's pixels divided by its scale: a 1600
    // x 1200 picture at scale 2 gives an 800 x 600 window.
    setFixedSize(backgroundPicture_.size);
    setMask(ShapeOfPicture(shape.value()));
    update();
    return Status::Ok();
}

Result<QImage> CBaseDialog::DecodeBackground() const {
    // Decoding happens at most once per picture: an empty file means no skin is held, and the
    // damaged flag stops a retry on every paint.
    if (background_.isNull() && !backgroundFile_.empty() && !backgroundDamaged_) {
        auto decoded = DecodeSkinPicture(backgroundPicture_);
        if (!decoded) {
            return decoded.error();
        }
        // The window is opaque and shaped by its mask: the background is copied, never
        // blended, which keeps the repaints of an animated keyboard cheap.
        background_ = decoded.value().convertToFormat(QImage::Format_RGB32);
        // With the ratio set, the painter and callers work in window pixels while the image holds
        // scale times as many.
        background_.setDevicePixelRatio(backgroundPicture_.scale);
    }
    return background_;
}

const QImage& CBaseDialog::Background() const {
    // Only the first failure is reported. After it backgroundDamaged_ holds, DecodeBackground
    // returns the null image without error, and paints fill the plain colour.
    if (auto decoded = DecodeBackground(); !decoded) {
        // Checked when the skin was read, damaged inside: the window shows its plain colour.
        qWarning("%s", decoded.error().message.c_str());
        backgroundDamaged_ = true;
    }
    return background_;
}

QSize CBaseDialog::ClientSize() const {
    // Before InitSkin, after ReleaseSkin, or after a failed shape, the checked size is not valid
    // and the widget's current size stands in.
    return backgroundPicture_.size.isValid() ? backgroundPicture_.size : size();
}

void CBaseDialog::ReleaseSkin() {
    background_ = QImage();
    backgroundPicture_ = CheckedPicture();
    backgroundFile_.clear();
}

Result<ImageSet> CBaseDialog::LoadImageSet(const ImageSetNames& names) {
    auto set = q804::LoadImageSet(skinDir_, names, ClientSize(), scale_);
    if (set) {
        // checked is left out because LoadImageSet copies it from disabled, so its warnings would
        // repeat that picture's.
        for (const StatePicture* picture : {&set.value().normal, &set.value().hover,
                                            &set.value().pressed, &set.value().disabled}) {
            NotePictureSize(*picture);
            NoteWarning(picture->ScaledRefused());
        }
    }
    return set;
}

Result<StatePicture> CBaseDialog::LoadStatePicture(std::string_view name, PictureFit fit) {
    auto picture = StatePicture::Open(skinDir_ / std::string(name), ClientSize(), scale_);
    // A kAnySize sheet has its own size, so it is not compared with the window.
    if (picture && fit == PictureFit::kWholeWindow) {
        NotePictureSize(picture.value());
    }
    if (picture) {
        NoteWarning(picture.value().ScaledRefused());
    }
    return picture;
}

Result<QImage> CBaseDialog::LoadPanelPicture(std::string_view name) {
    std::string refused;
    auto picture = LoadSkinPicture(skinDir_ / std::string(name), scale_, &refused);
    NoteWarning(refused);
    return picture;
}

void CBaseDialog::NoteWarning(const std::string& warning) {
    // A picture serving several states is reported once.
    if (!warning.empty() && std::find(pendingWarnings_.begin(), pendingWarnings_.end(), warning) ==
                                pendingWarnings_.end()) {
        pendingWarnings_.push_back(warning);
    }
}

void CBaseDialog::NotePictureSize(const StatePicture& picture) {
    const QSize size = picture.PictureSize();
    const QSize window = ClientSize();
    // A null picture, or one exactly the window's size, gives no warning.
    if (picture.isNull() || size == window) {
        return;
    }
    NoteWarning(picture.File().string() + " is " + std::to_string(size.width()) + " x " +
                std::to_string(size.height()) + " pixels, its window " +
                std::to_string(window.width()) + " x " + std::to_string(window.height()) +
                ": a picture of another version of the skin; its buttons may show the wrong "
                "faces, or none where it does not reach");
}

void CBaseDialog::NoteKey(std::string_view key) const {
    const SkinRect rect = skin_.Rect(key);
    // The key sets are mutable so that the const placement methods can note keys.
    if (rect.AtDefaultPosition()) {
        missingKeys_.emplace(key);
    } else if (!QRect(QPoint(0, 0), ClientSize()).contains(ToQRect(rect))) {
        outsideKeys_.emplace(key);
    }
}

std::vector<std::string> CBaseDialog::TakeSkinWarnings() {
    auto listed = [](const std::set<std::string>& keys) {
        std::string list;
        for (const std::string& key : keys) {
            list += (list.empty() ? "" : ", ") + key;
        }
        return list;
    };
    const std::string layout = (skinDir_ / skinFile_).string();
    // A moved-from vector is left in a valid but unspecified state, so clear makes it surely empty
    // for the next warnings.
    std::vector<std::string> lines = std::move(pendingWarnings_);
    pendingWarnings_.clear();
    if (!missingKeys_.empty()) {
        lines.push_back(layout + " gives no place for " + std::to_string(missingKeys_.size()) +
                        " controls, which stay off: " + listed(missingKeys_));
    }
    if (!outsideKeys_.empty()) {
        lines.push_back(layout + " places " + std::to_string(outsideKeys_.size()) +
                        " controls beyond its window, which are cut off: " + listed(outsideKeys_));
    }
    std::vector<std::string> fresh;
    for (std::string& line : lines) {
        // insert reports true only for a line never told before. A summary line that gains a key
        // changes its text, so it is handed out again in full.
        if (toldWarnings_.insert(line).second) {
            fresh.push_back(std::move(line));
        }
    }
    return fresh;
}

void CBaseDialog::PlaceFromSkin(QWidget& control, std::string_view key) const {
    NoteKey(key);
    q804::PlaceFromSkin(control, skin_, key);
}

void CBaseDialog::PlaceSkinnedButton(CPngButton& button, std::string_view key,
                                     const ImageSet& pictures) const {
    NoteKey(key);
    q804::PlaceSkinnedButton(button, skin_, key, pictures);
}

void CBaseDialog::MoveFromSkin(QWidget& control, std::string_view key) const {
    // Unlike the other placements, this one does not note its key for the warnings.
    q804::MoveFromSkin(control, skin_, key);
}

void CBaseDialog::PlacePicture(CPngButton& button, std::string_view key, std::string_view key2,
                               const StatePicture& picture) const {
    NoteKey(key);
    q804::PlacePicture(button, skin_, key, key2, picture);
}

void CBaseDialog::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (const QImage& background = Background(); !background.isNull()) {
        // Only the damaged pieces: the lighting preview damages many small ones at a time.
        const int scale = backgroundPicture_.scale;
        // The region's rectangles are in window pixels and the source is in picture pixels: at
        // scale 2, the piece (10, 20, 30 x 5) reads (20, 40, 60 x 10).
        for (const QRect& piece : event->region()) {
            painter.drawImage(QRectF(piece), background,
                              QRectF(piece.topLeft() * scale, piece.size() * scale));
        }
    } else {
        painter.fillRect(rect(), QColor::fromRgb(style::kWindowBase));
    }
}

void CBaseDialog::mousePressEvent(QMouseEvent* event) {
    // A press on the dialog's own surface (controls take their own presses) moves the
    // window, as a title bar would.
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    QWindow* window = windowHandle();
    // startSystemMove returns false where the platform cannot move the window itself, and the drag
    // below takes over.
    if (window != nullptr && window->startSystemMove()) {
        return;
    }
    // No window manager move: follow the mouse ourselves.
    dragging_ = true;
    // Keeping the cursor's offset from the frame's top-left stops the window from jumping so that
    // its corner lands under the cursor.
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CBaseDialog::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        // The button test ends following as soon as the left button is no longer held, even if the
        // release went elsewhere.
        move(event->globalPosition().toPoint() - dragOffset_);
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void CBaseDialog::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QDialog::mouseReleaseEvent(event);
}

void CBaseDialog::done(int result) {
    QDialog::done(result);
    // After release, Background returns null and paints fill the plain colour until InitSkin is
    // run again.
    ReleaseSkin();
}

}  // namespace q804
