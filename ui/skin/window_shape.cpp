#include "ui/skin/window_shape.h"

#include <utility>
#include <vector>

namespace q804 {

namespace {

bool IsWhite(QRgb colour) {
    return (colour & 0xFFFFFF) == 0xFFFFFF;
}

// Tells the shape's pixels of a row. Shape files are mostly two-colour bitmaps: those, and
// other pictures with a colour table, are read as they are, without turning a
// window-sized picture into 32-bit pixels first (a measurable part of the start).
class ShapeRows {
  public:
    explicit ShapeRows(const QImage& picture) {
        const QImage::Format format = picture.format();
        if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB ||
            format == QImage::Format_Indexed8) {
            image_ = picture;
            for (QRgb colour : picture.colorTable()) {
                whiteIndex_.push_back(IsWhite(colour));
            }
            const auto white = [this](unsigned index) {
                return index < whiteIndex_.size() && whiteIndex_[index];
            };
            if (format != QImage::Format_Indexed8 && white(0) != white(1)) {
                // Eight pixels of the index that is white, or of the other one.
                mono_ = true;
                whiteByte_ = white(0) ? 0x00 : 0xFF;
                shapeByte_ = static_cast<uchar>(~whiteByte_);
            }
        } else {
            image_ = picture.convertToFormat(QImage::Format_RGB32);
        }
    }

    // The runs [start, end) of shape pixels in row y, left to right.
    void Runs(int y, std::vector<std::pair<int, int>>& runs) const {
        runs.clear();
        const uchar* line = image_.constScanLine(y);
        const int width = image_.width();
        int start = -1;
        for (int x = 0; x < width;) {
            // A two-colour row is mostly bytes of eight alike pixels: those go in one step.
            if (mono_ && (x & 7) == 0 && x + 8 <= width) {
                const uchar byte = line[x >> 3];
                if ((start < 0 && byte == whiteByte_) || (start >= 0 && byte == shapeByte_)) {
                    x += 8;
                    continue;
                }
            }
            const bool in = InShape(line, x);
            if (in && start < 0) {
                start = x;
            } else if (!in && start >= 0) {
                runs.emplace_back(start, x);
                start = -1;
            }
            ++x;
        }
        if (start >= 0) {
            runs.emplace_back(start, width);
        }
    }

  private:
    bool InShape(const uchar* line, int x) const {
        unsigned index = 0;
        switch (image_.format()) {
            case QImage::Format_Mono:
                index = (line[x >> 3] >> (7 - (x & 7))) & 1U;
                break;
            case QImage::Format_MonoLSB:
                index = (line[x >> 3] >> (x & 7)) & 1U;
                break;
            case QImage::Format_Indexed8:
                index = line[x];
                break;
            default:
                return !IsWhite(reinterpret_cast<const QRgb*>(line)[x]);
        }
        return index >= whiteIndex_.size() || !whiteIndex_[index];
    }

    QImage image_;
    std::vector<bool> whiteIndex_;
    bool mono_ = false;
    uchar whiteByte_ = 0;
    uchar shapeByte_ = 0;
};

}  // namespace

QRegion ShapeOfPicture(const QImage& picture) {
    if (picture.isNull()) {
        return QRegion();
    }
    // Rows with the same runs make one band of rectangles: a window's outline changes at a
    // few rows only, so the region stays a handful of rectangles.
    const ShapeRows rows(picture);
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> band;
    std::vector<std::pair<int, int>> row;
    int bandTop = 0;
    auto closeBand = [&](int bottom) {
        for (const auto& [left, right] : band) {
            rects.emplace_back(left, bandTop, right - left, bottom - bandTop);
        }
    };
    for (int y = 0; y < picture.height(); ++y) {
        rows.Runs(y, row);
        if (y == 0 || row != band) {
            closeBand(y);
            band.swap(row);
            bandTop = y;
        }
    }
    closeBand(picture.height());
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

}  // namespace q804
