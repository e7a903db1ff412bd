/*
 * Implements StatePicture as a shared handle to a Source holding one skin picture: either a
 * checked file, decoded only when a piece is first needed, or an image given in memory. Pieces are
 * cut on demand in window pixels and cached by rectangle in the Source, and they outlive the
 * decoded picture. After kKeepDecodedMs without a cut or decode, a timer on the application object
 * drops a file's decoded pixels; a later uncached piece decodes the file again. Copies of a handle
 * share the Source, its cache and its pixels.
 */
#include "ui/skin/state_picture.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <tuple>

#include "ui/skin/skin_image.h"

namespace q804 {

namespace {

using Clock = std::chrono::steady_clock;
using RectKey = std::tuple<int, int, int, int>;

}  // namespace

struct StatePicture::Source : std::enable_shared_from_this<StatePicture::Source> {
    std::filesystem::path file;  // empty: made in memory, never dropped
    CheckedPicture checked;      // what the check found; the file is read again to decode
    QSize pictureSize;           // in pixels of the window
    int scale = 1;               // pixels of the picture per pixel of the window, each side
    QRect area;                  // where pieces may come from
    QImage decoded;
    // Set after a failed decode, so the file is not read again for every later piece.
    bool decodeFailed = false;
    // Time of the last cut or decode; the release timer measures idleness from it.
    Clock::time_point lastCut;
    // True while a release timer is pending, so decoding again does not start a second timer.
    bool releaseArmed = false;
    // Pieces keyed by x, y, width and height in window pixels, including empty ones; they are kept
    // when the decoded picture is dropped.
    std::map<RectKey, QImage> pieces;

    const QImage* Pixels();
    QImage Cut(const QRect& rect);
    void ArmRelease();
    static void ScheduleRelease(std::weak_ptr<Source> weak, int delayMs);
};

const QImage* StatePicture::Source::Pixels() {
    if (!decoded.isNull()) {
        return &decoded;
    }
    if (file.empty() || decodeFailed) {
        return nullptr;
    }
    auto image = DecodeSkinPicture(checked);
    if (!image) {
        // The file passed its check when the window opened but its pixels are damaged: its
        // state shows no picture rather than garbage, and the user learns why.
        decodeFailed = true;
        qWarning("%s; its state shows no picture", image.error().message.c_str());
        return nullptr;
    }
    // The formats the raster engine copies fastest: the pieces are painted again on every
    // frame of the lighting preview.
    decoded = image.value().convertToFormat(image.value().hasAlphaChannel()
                                                ? QImage::Format_ARGB32_Premultiplied
                                                : QImage::Format_RGB32);
    // The ratio makes painters draw the picture at its window size, and the release countdown
    // starts again with every fresh decode.
    decoded.setDevicePixelRatio(scale);
    ArmRelease();
    return &decoded;
}

QImage StatePicture::Source::Cut(const QRect& rect) {
    // The rectangle is clipped to the permitted area and to the picture. A file's area is its
    // client size plus margins, an in-memory picture's is the picture itself.
    const QRect covered = rect & area & QRect(QPoint(0, 0), pictureSize);
    if (covered.isEmpty()) {
        return QImage();  // nothing of the picture there: the button shows what lies beneath
    }
    const QImage* pixels = Pixels();
    if (pixels == nullptr) {
        return QImage();
    }
    lastCut = Clock::now();
    const auto inPixels = [this](const QRect& r) {
        return QRect(r.topLeft() * scale, r.size() * scale);
    };
    // Example: at scale 2, a rectangle (10, 10, 20, 8) lying wholly inside is copied from picture
    // pixels (20, 20, 40, 16) and tagged with ratio 2.
    if (covered == rect) {
        QImage piece = pixels->copy(inPixels(rect));
        piece.setDevicePixelRatio(scale);
        return piece;
    }
    // A partly covered rectangle gets a transparent piece of its full size with only the covered
    // part drawn in. Source composition copies those pixels, alpha included, instead of blending
    // them over the transparency.
    QImage piece(rect.size() * scale, QImage::Format_ARGB32_Premultiplied);
    piece.setDevicePixelRatio(scale);
    piece.fill(Qt::transparent);
    QPainter painter(&piece);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(covered.topLeft() - rect.topLeft(), covered.size()), *pixels,
                      QRectF(inPixels(covered)));
    return piece;
}

void StatePicture::Source::ArmRelease() {
    lastCut = Clock::now();
    if (releaseArmed || file.empty() || QCoreApplication::instance() == nullptr) {
        return;
    }
    releaseArmed = true;
    ScheduleRelease(weak_from_this(), kKeepDecodedMs);
}

// The timer holds only a weak pointer, so it keeps no Source alive; once the last handle is gone
// it does nothing. If a cut came during the wait, it waits again for the rest: idle for 300 ms
// against a keep time K, it waits K − 300 ms more. It is parented to the application object.
void StatePicture::Source::ScheduleRelease(std::weak_ptr<Source> weak, int delayMs) {
    QTimer::singleShot(delayMs, QCoreApplication::instance(), [weak] {
        std::shared_ptr<Source> source = weak.lock();
        if (!source) {
            return;
        }
        const auto idle =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - source->lastCut)
                .count();
        if (idle < kKeepDecodedMs) {
            ScheduleRelease(weak, static_cast<int>(kKeepDecodedMs - idle));
            return;
        }
        source->decoded = QImage();
        source->releaseArmed = false;
    });
}

StatePicture::StatePicture(std::shared_ptr<Source> source) : source_(std::move(source)) {}

// A null image leaves the handle empty. Otherwise the scale is the device pixel ratio rounded, at
// least 1: a 200×100 image with ratio 2 becomes a 100×50 picture. Its file stays empty, so its
// pixels are never released.
StatePicture::StatePicture(const QImage& picture) {
    if (picture.isNull()) {
        return;
    }
    auto source = std::make_shared<Source>();
    source->decoded = picture;
    source->scale = std::max(1, static_cast<int>(std::lround(picture.devicePixelRatio())));
    source->pictureSize = picture.size() / source->scale;
    source->area = QRect(QPoint(0, 0), source->pictureSize);
    source_ = std::move(source);
}

// Only checks the file; decoding waits for the first piece. The area runs from the origin over the
// client size (negative sides clamped to 0) plus twice kStatePictureMargin in each direction.
Result<StatePicture> StatePicture::Open(const std::filesystem::path& file, QSize clientSize,
                                        int scale) {
    auto checked = CheckSkinPicture(file, scale);
    if (!checked) {
        return checked.error();
    }
    auto source = std::make_shared<Source>();
    source->file = file;
    source->pictureSize = checked.value().size;
    source->scale = checked.value().scale;
    source->checked = std::move(checked).value();
    source->area = QRect(QPoint(0, 0), clientSize.expandedTo(QSize(0, 0)) +
                                           QSize(2 * kStatePictureMargin, 2 * kStatePictureMargin));
    return StatePicture(std::move(source));
}

QSize StatePicture::PictureSize() const {
    return source_ ? source_->pictureSize : QSize(0, 0);
}

std::filesystem::path StatePicture::File() const {
    return source_ ? source_->file : std::filesystem::path();
}

std::string StatePicture::ScaledRefused() const {
    return source_ ? source_->checked.scaledRefused : std::string();
}

// The cache is consulted first. An empty piece, from a rectangle with no picture under it or from
// a failed decode, is cached too and is not cut again.
QImage StatePicture::Piece(const QRect& rect) const {
    if (!source_ || rect.isEmpty()) {
        return QImage();
    }
    const RectKey key{rect.x(), rect.y(), rect.width(), rect.height()};
    auto found = source_->pieces.find(key);
    if (found == source_->pieces.end()) {
        found = source_->pieces.emplace(key, source_->Cut(rect)).first;
    }
    return found->second;
}

bool StatePicture::Decoded() const {
    return source_ && !source_->decoded.isNull();
}

// An in-memory picture keeps its pixels, since there is no file to decode them from again. A
// pending timer is left armed and still fires.
void StatePicture::ReleaseDecoded() const {
    if (source_ && !source_->file.empty()) {
        source_->decoded = QImage();
    }
}

int StatePicture::PieceCount() const {
    return source_ ? static_cast<int>(source_->pieces.size()) : 0;
}

// Handles sharing a Source are equal, and a file-backed Source equals only itself. Two in-memory
// handles compare by their images' cache keys, which copies of a QImage share.
bool operator==(const StatePicture& a, const StatePicture& b) {
    if (a.source_ == b.source_) {
        return true;
    }
    if (!a.source_ || !b.source_ || !a.source_->file.empty() || !b.source_->file.empty()) {
        return false;
    }
    // Two handles made from the same pixels in memory.
    return a.source_->decoded.cacheKey() == b.source_->decoded.cacheKey();
}

}  // namespace q804
