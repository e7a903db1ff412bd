// Build-time skin generator: paints every skin picture and writes the three layout files
// into the folder given on the command line; with --icons, paints the program's icon into a
// hicolor icon theme folder at every size a desktop asks for. It needs no display: it always
// runs on Qt's offscreen platform.

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/skingen/panel_bitmaps.h"
#include "tools/skingen/skin_painter.h"
#include "tools/skingen/skin_table.h"
#include "ui/art/app_icon_art.h"
#include "ui/skin/layout/skin_keys.h"
#include "ui/skin/layout/skin_layout.h"

namespace q804::skingen {
namespace {

// JPEG pictures are cut into small pieces and shown beside each other, so they are written
// at a quality where block edges and captions stay clean.
constexpr int kJpegQuality = 95;

bool IsBlackAndWhite(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
            if (pixel != 0 && pixel != 0xFFFFFF) {
                return false;
            }
        }
    }
    return true;
}

class Writer {
  public:
    explicit Writer(QDir dir) : dir_(std::move(dir)) {}

    // The picture under its name at the image's scale (its device pixel ratio).
    void Picture(std::string_view name, const QImage& image) {
        const std::string scaledName =
            ScaledPictureName(name, static_cast<int>(std::lround(image.devicePixelRatio())));
        QString path = dir_.filePath(QString::fromStdString(scaledName));
        QSaveFile file(path);
        bool ok = file.open(QIODevice::WriteOnly);
        if (ok) {
            QImageWriter writer(&file, path.endsWith(QLatin1String(".jpg")) ? "jpeg" : "bmp");
            if (path.endsWith(QLatin1String(".jpg"))) {
                writer.setQuality(kJpegQuality);
            }
            QImage out = image;
            if (path.endsWith(QLatin1String(".bmp"))) {
                // Shape pictures hold only black and white: one bit a pixel is plenty.
                out = image.allGray() && IsBlackAndWhite(image)
                          ? image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)
                          : image.convertToFormat(QImage::Format_RGB888);
            }
            ok = writer.write(out) && file.commit();
        }
        Count(ok, path);
    }

    void Text(const std::string& name, const std::string& text) {
        QString path = dir_.filePath(QString::fromStdString(name));
        QSaveFile file(path);
        bool ok = file.open(QIODevice::WriteOnly) &&
                  file.write(text.data(), static_cast<qint64>(text.size())) ==
                      static_cast<qint64>(text.size()) &&
                  file.commit();
        Count(ok, path);
    }

    int written() const { return written_; }
    int failed() const { return failed_; }

  private:
    void Count(bool ok, const QString& path) {
        if (ok) {
            ++written_;
        } else {
            ++failed_;
            std::fprintf(stderr, "q804-skingen: cannot write %s\n", qPrintable(path));
        }
    }

    QDir dir_;
    int written_ = 0;
    int failed_ = 0;
};

// The layout file and the shape, which is in the window's own pixels at every scale.
void WriteDialog(Writer& out, const DialogLayout& d) {
    out.Text(d.file, LayoutFileText(d));
    out.Picture(d.mask, PaintMask(d));
}

void WriteSet(Writer& out, const DialogLayout& d, int set, const ImageSetNames& names,
              bool ownDisabled, int scale) {
    out.Picture(names.normal, PaintStatePicture(d, set, Look::kNormal, scale));
    out.Picture(names.hover, PaintStatePicture(d, set, Look::kHover, scale));
    out.Picture(names.pressed, PaintStatePicture(d, set, Look::kPressed, scale));
    if (ownDisabled) {
        out.Picture(names.disabled, PaintStatePicture(d, set, Look::kDisabled, scale));
    }
}

void WritePictures(Writer& out, int scale) {
    const DialogLayout& main = MainLayout();
    out.Picture(main.background, PaintBackground(main, scale));
    WriteSet(out, main, kSetMain, kMainImageSet, true, scale);
    out.Picture(kMainArrowPicture, PaintArrowSheet(main, scale));
    out.Picture(kMainColourUnselectedPicture,
                PaintStatePicture(main, kSetMain, Look::kColourOff, scale));
    out.Picture(kMainColourSelectedPicture,
                PaintStatePicture(main, kSetMain, Look::kColourOn, scale));

    const DialogLayout& editor = CompositeLayout();
    out.Picture(editor.background, PaintBackground(editor, scale));
    WriteSet(out, editor, kSetKey, kKeyImageSet, false, scale);
    WriteSet(out, editor, kSetMacro, kMacroImageSet, true, scale);
    WriteSet(out, editor, kSetMacro2, kMacro2ImageSet, true, scale);
    WriteSet(out, editor, kSetMedia, kMediaImageSet, false, scale);
    WriteSet(out, editor, kSetFunction, kFunctionImageSet, false, scale);

    const DialogLayout& profile = ProfileLayout();
    out.Picture(profile.background, PaintBackground(profile, scale));
    WriteSet(out, profile, kSetMain, kProfileImageSet, false, scale);

    for (const auto& [name, image] : PaintPanelBitmaps(scale)) {
        out.Picture(name, image);
    }
}

int Run(const QString& folder) {
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "q804-skingen: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    Writer out(dir);
    for (const DialogLayout* d : {&MainLayout(), &CompositeLayout(), &ProfileLayout()}) {
        WriteDialog(out, *d);
    }
    // Every picture at 1x, and at 2x for screens scaled up.
    for (int scale : {1, kHighSkinScale}) {
        WritePictures(out, scale);
    }
    std::printf("q804-skingen: %d files in %s\n", out.written(), qPrintable(folder));
    return out.failed() == 0 ? 0 : 1;
}

constexpr int kIconSides[] = {16, 22, 24, 32, 48, 64, 128, 256};

int RunIcons(const QString& themeFolder, const QString& iconName) {
    int failed = 0;
    for (int side : kIconSides) {
        const QString size = QString::number(side);
        QDir dir(themeFolder + QStringLiteral("/hicolor/") + size + QLatin1Char('x') + size +
                 QStringLiteral("/apps"));
        const QString path = dir.filePath(iconName + QStringLiteral(".png"));
        QSaveFile file(path);
        const bool ok = dir.mkpath(QStringLiteral(".")) && file.open(QIODevice::WriteOnly) &&
                        art::DrawAppIcon(side, art::KeyboardIconColours()).save(&file, "png") &&
                        file.commit();
        if (!ok) {
            std::fprintf(stderr, "q804-skingen: cannot write %s\n", qPrintable(path));
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace
}  // namespace q804::skingen

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--icons") {
        return q804::skingen::RunIcons(QString::fromLocal8Bit(argv[2]),
                                       QString::fromLocal8Bit(argv[3]));
    }
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: q804-skingen <skin folder>\n"
                     "       q804-skingen --icons <icon theme folder> <icon name>\n");
        return 2;
    }
    return q804::skingen::Run(QString::fromLocal8Bit(argv[1]));
}
