/*
 * Tests for the skinned dialog, its picture sets and the window shape. Each test builds a skin in
 * a fresh temporary folder: pictures saved with Qt, a layout written to Test.ini, then a
 * CBaseDialog opened on that folder. InitSkin must succeed before size, mask, placement or
 * painting are checked, and results are read back through the widget's geometry, its mask and
 * grabbed shots. Warnings gathered while loading and placing are drained with TakeSkinWarnings,
 * and opening the same skin again adds none. One test compares ShapeOfPicture with a reference
 * built from Qt's colour mask across picture formats.
 */
#include "ui/skin/skin_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include "tests/support/temp_dir.h"
#include "tests/ui_skin/qt_test_app.h"
#include "ui/skin/png_button.h"
#include "ui/skin/skin_image.h"

namespace q804 {
namespace {

using testing::PixelAt;
using testing::Shot;
using testing::TempDir;

// A 40 x 30 picture in one colour with white corners of 5 x 5 pixels.
QImage CornerPicture(QColor colour) {
    // RGB32 has no alpha, so the whole 40 x 30 area is opaque and only the white corners fall
    // outside a shape taken from non-white pixels.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    // The corners start at 0 and 35 across and at 0 and 25 down, so each 5 x 5 square ends on the
    // picture's edge: the top-right one covers x 35..39.
    for (QPoint corner : {QPoint(0, 0), QPoint(35, 0), QPoint(0, 25), QPoint(35, 25)}) {
        painter.fillRect(QRect(corner, QSize(5, 5)), Qt::white);
    }
    return image;
}

// Each test gets its own TempDir as the skin folder, and app_ is declared before dir_, so the
// application exists before any picture or widget is made.
class SkinDialogTest : public ::testing::Test {
  protected:
    // Saves under the skin folder with an explicit format, so a BMP mask can be written under a
    // .bmp name, and a failed save fails the test.
    void SavePicture(const char* name, const QImage& image, const char* format = "PNG") {
        ASSERT_TRUE(image.save(QString::fromStdString((dir_ / name).string()), format));
    }
    // Every dialog here opens Test.ini, so writing it again replaces the previous layout.
    void WriteLayout(const std::string& text) { dir_.Write("Test.ini", text); }

    QApplication& app_ = testing::TestApp();
    TempDir dir_;
};

TEST_F(SkinDialogTest, TakesItsSizeFromTheBackgroundAndItsShapeFromTheMask) {
    SavePicture("back.png", CornerPicture(Qt::darkBlue));
    // The black 20 x 10 block covers x 10..29 and y 10..19, and the checks below take the pixels
    // on each side of its left and right edges.
    QImage mask(40, 30, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter(&mask).fillRect(QRect(10, 10, 20, 10), Qt::black);
    SavePicture("mask.bmp", mask, "BMP");
    WriteLayout("[SCREEN]\nMain=back.png\nMask=mask.bmp\n");
    CBaseDialog dialog(dir_.path(), "Test.ini");
    ASSERT_TRUE(dialog.InitSkin().ok());
    EXPECT_EQ(dialog.size(), QSize(40, 30));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dialog.mask().contains(QPoint(10, 10)));
    EXPECT_TRUE(dialog.mask().contains(QPoint(29, 19)));
    EXPECT_FALSE(dialog.mask().contains(QPoint(9, 10)));
    EXPECT_FALSE(dialog.mask().contains(QPoint(30, 19)));
    // (20, 15) lies inside both the shape and the dark blue field, away from the white corners.
    EXPECT_EQ(PixelAt(Shot(dialog), 20, 15), QColor(Qt::darkBlue)) << "the background is drawn";
}

TEST_F(SkinDialogTest, WithoutAMaskTheBackgroundsNonWhitePixelsAreTheShape) {
    SavePicture("back.png", CornerPicture(Qt::darkRed));
    WriteLayout("[SCREEN]\nMain=back.png\n");
    CBaseDialog dialog(dir_.path(), "Test.ini");
    ASSERT_TRUE(dialog.InitSkin().ok());
    // (0, 0) and (39, 29) fall in the white top-left and bottom-right corners, while (5, 0) is the
    // first pixel right of the top-left corner.
    EXPECT_FALSE(dialog.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(dialog.mask().contains(QPoint(39, 29)));
    EXPECT_TRUE(dialog.mask().contains(QPoint(5, 0)));
    EXPECT_TRUE(dialog.mask().contains(QPoint(20, 15)));
}

TEST_F(SkinDialogTest, AnUnusableBackgroundOrShapeIsAnErrorForTheCaller) {
    SavePicture("good.png", CornerPicture(Qt::darkGreen));
    dir_.Write("empty.jpg", "");
    dir_.Write("text.jpg", "this is not a picture");
    std::filesystem::create_directories(dir_ / "folder.jpg");
    // A named pipe would block a plain read forever.
    ASSERT_EQ(::mkfifo((dir_ / "pipe.jpg").c_str(), 0600), 0);
    // A picture wider than any skin would be: refused before it is decoded.
    SavePicture("huge.png", QImage(kMaxSkinPictureSide + 1, 1, QImage::Format_Mono));
    // Each layout names one bad background or shape, and each gets a fresh dialog on the rewritten
    // Test.ini.
    const char* layouts[] = {
        "[SCREEN]\nMask=good.png\n",                   // no background named
        "[SCREEN]\nMain=absent.jpg\n",                 // missing
        "[SCREEN]\nMain=empty.jpg\n",                  // zero bytes
        "[SCREEN]\nMain=text.jpg\n",                   // not a picture
        "[SCREEN]\nMain=folder.jpg\n",                 // a folder
        "[SCREEN]\nMain=pipe.jpg\n",                   // a named pipe
        "[SCREEN]\nMain=huge.png\n",                   // too large
        "[SCREEN]\nMain=../good.png\n",                // outside the skin folder
        "[SCREEN]\nMain=good.png\nMask=absent.bmp\n",  // missing shape
        "",                                            // empty layout file
    };
    for (const char* layout : layouts) {
        WriteLayout(layout);
        CBaseDialog dialog(dir_.path(), "Test.ini");
        EXPECT_FALSE(dialog.InitSkin().ok()) << layout;
    }
    // A layout file that does not exist is also an error, not an empty skin.
    CBaseDialog noFile(dir_.path(), "Absent.ini");
    EXPECT_FALSE(noFile.InitSkin().ok());
}

TEST_F(SkinDialogTest, AStatePictureThatCannotBeUsedIsAnErrorNamingIt) {
    SavePicture("normal.png", CornerPicture(Qt::darkCyan));
    dir_.Write("text.jpg", "this is not a picture");
    // The second field is the hover picture, as the error check below shows: the first set fails
    // on a missing hover file, the second on a fourth picture that holds only text.
    const ImageSetNames sets[] = {{"normal.png", "absent.jpg", "normal.png", "normal.png"},
                                  {"normal.png", "normal.png", "normal.png", "text.jpg"}};
    for (const ImageSetNames& names : sets) {
        auto set = LoadImageSet(dir_.path(), names, QSize(40, 30));
        ASSERT_FALSE(set.ok());
        // The expected argument is the full path under the skin folder, so the error tells which
        // of the four files failed.
        const std::string bad =
            (dir_ / (names.hover == "absent.jpg" ? "absent.jpg" : "text.jpg")).string();
        EXPECT_NE(set.error().message.find(bad), std::string::npos) << set.error().message;
        EXPECT_EQ(set.error().argument, bad);
    }
    auto set = LoadImageSet(dir_.path(), {"normal.png", "normal.png", "normal.png", "normal.png"},
                            QSize(40, 30));
    ASSERT_TRUE(set.ok());
    EXPECT_TRUE(set.value().pressed == set.value().normal)
        << "a file serving two states is read once";
    EXPECT_TRUE(set.value().checked == set.value().disabled);
    // Piece cuts a 1 x 1 rectangle at (20, 15), inside the dark cyan field and away from the
    // corners.
    EXPECT_EQ(set.value().normal.Piece(QRect(20, 15, 1, 1)).pixelColor(0, 0), QColor(Qt::darkCyan));
}

TEST_F(SkinDialogTest, SaysWhatInItsSkinComesFromAnotherVersion) {
    SavePicture("back.png", CornerPicture(Qt::darkBlue));
    // At half size, 20 x 15, against the 40 x 30 window set by back.png, this picture raises the
    // size warning.
    SavePicture("small.png", CornerPicture(Qt::darkBlue).scaled(20, 15));
    WriteLayout(
        "[SCREEN]\nMain=back.png\n[BUTTONINFO]\nA=10,20,5,5\nFAR=30,25,20,20\nBAD=x,y\n"
        "UNUSED=1,2,3,4\n");
    CBaseDialog dialog(dir_.path(), "Test.ini");
    ASSERT_TRUE(dialog.InitSkin().ok());
    auto set = dialog.LoadImageSet({"back.png", "small.png", "back.png", "back.png"});
    ASSERT_TRUE(set.ok());
    PaintHookRegistry hooks;
    // A at 10,20 lies inside the window but below the 15-pixel-high small picture. FAR at 30,25
    // with 20 x 20 reaches 50,45, past the 40 x 30 window. BAD does not parse and GONE is absent.
    // UNUSED is never placed and draws no warning.
    for (const char* key : {"A", "FAR", "BAD", "GONE"}) {
        auto* button = new CPngButton(hooks, &dialog);
        dialog.PlaceSkinnedButton(*button, key, set.value());
        (void)Shot(*button);  // every face that lies beyond a picture is blank, never garbage
    }
    // Three warnings come in this order: the picture's size, the controls with no place, then the
    // controls cut off. Each names its file by full path and lists its keys.
    const std::vector<std::string> warnings = dialog.TakeSkinWarnings();
    ASSERT_EQ(warnings.size(), 3U);
    EXPECT_EQ(warnings[0], (dir_ / "small.png").string() +
                               " is 20 x 15 pixels, its window 40 x 30: a picture of another "
                               "version of the skin; its buttons may show the wrong faces, or "
                               "none where it does not reach");
    EXPECT_EQ(warnings[1], (dir_ / "Test.ini").string() +
                               " gives no place for 2 controls, which stay off: BAD, GONE");
    EXPECT_EQ(warnings[2], (dir_ / "Test.ini").string() +
                               " places 1 controls beyond its window, which are cut off: FAR");
    // The next opening places the same controls again: nothing is said twice.
    (void)dialog.LoadImageSet({"back.png", "small.png", "back.png", "back.png"});
    EXPECT_TRUE(dialog.TakeSkinWarnings().empty());
}

// The old way of finding the shape, kept here as the reference.
QRegion ReferenceShape(const QImage& picture) {
    // Converting to RGB32 first lets createMaskFromColor compare against pure white whatever
    // format the picture came in.
    QImage white = picture.convertToFormat(QImage::Format_RGB32)
                       .createMaskFromColor(qRgb(255, 255, 255), Qt::MaskInColor);
    return QRegion(QBitmap::fromImage(white));
}

TEST(WindowShape, IsEveryPixelThatIsNotWhiteInEveryPictureFormat) {
    // An outline with a notch, a hole and a separate island.
    QImage outline(60, 40, QImage::Format_RGB32);
    outline.fill(Qt::white);
    QPainter painter(&outline);
    // Without antialiasing the ellipse edge holds only black and white, so converting to one bit
    // per pixel keeps every pixel on the same side of white.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(2, 2, 40, 34));
    // The island is dark grey, not black, so any non-white colour counts as shape.
    painter.fillRect(QRect(50, 5, 6, 30), QColor(0x20, 0x20, 0x20));
    painter.fillRect(QRect(15, 15, 6, 6), Qt::white);
    painter.end();
    const QRegion expected = ReferenceShape(outline);
    // More than three rectangles shows that the reference region really carries the hole and the
    // island.
    ASSERT_GT(expected.rectCount(), 3);
    struct Case {
        const char* name;
        QImage picture;
    };
    // ThresholdDither keeps each converted pixel pure black or white rather than a dithered
    // pattern.
    const QImage mono = outline.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // The same picture with the other index white: the colour table tells, not the bits.
    QImage swapped = mono;
    swapped.invertPixels();
    swapped.setColorTable({mono.color(1), mono.color(0)});
    const Case cases[] = {
        {"rgb32", outline},
        {"mono", mono},
        {"mono_other_index_white", swapped},
        {"mono_lsb", outline.convertToFormat(QImage::Format_MonoLSB, Qt::ThresholdDither)},
        {"indexed8", outline.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)},
        {"argb32", outline.convertToFormat(QImage::Format_ARGB32)},
        {"rgb888", outline.convertToFormat(QImage::Format_RGB888)},
    };
    // Regions are compared by the area they cover: one area has many lists of rectangles.
    auto same = [](const QRegion& a, const QRegion& b) { return a.xored(b).isEmpty(); };
    for (const Case& c : cases) {
        const QRegion shape = ShapeOfPicture(c.picture);
        EXPECT_TRUE(same(shape, ReferenceShape(c.picture))) << c.name;
        EXPECT_TRUE(same(shape, expected)) << c.name;
        // Uniting with the expected area adds nothing, so the shape lies within it.
        EXPECT_TRUE(same(shape.united(expected), expected)) << c.name;
    }
    // An all-white picture, with index 1 white in its table, has no shape at all.
    QImage white(10, 10, QImage::Format_Mono);
    white.fill(1);
    white.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    EXPECT_TRUE(ShapeOfPicture(white).isEmpty());
}

TEST_F(SkinDialogTest, PlacementOperationsFollowTheLayoutFile) {
    SavePicture("back.png", CornerPicture(Qt::darkBlue));
    WriteLayout(
        "[SCREEN]\nMain=back.png\n[BUTTONINFO]\nA=10,20,30,40\nARROW=5,6,7,8\n"
        "[BUTTONINFO2]\nFRAME1=3,4,1,1\n");
    CBaseDialog dialog(dir_.path(), "Test.ini");
    ASSERT_TRUE(dialog.InitSkin().ok());
    QWidget control(&dialog);
    control.resize(11, 12);
    dialog.MoveFromSkin(control, "A");
    EXPECT_EQ(control.geometry(), QRect(10, 20, 11, 12)) << "move-only keeps the size";
    dialog.PlaceFromSkin(control, "A");
    EXPECT_EQ(control.geometry(), QRect(10, 20, 30, 40));

    QImage sheet(20, 20, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::black);
    sheet.setPixelColor(2, 3, Qt::yellow);
    PaintHookRegistry hooks;
    CPngButton arrow(hooks, &dialog);
    // ARROW gives the button's place from BUTTONINFO, and FRAME1 gives its piece of the sheet from
    // BUTTONINFO2. The test expects FRAME1's 3,4 to pick sheet pixel (2, 3), one left and one up,
    // so the yellow pixel fills the button's top-left.
    dialog.PlacePicture(arrow, "ARROW", "FRAME1", sheet);
    EXPECT_EQ(arrow.geometry(), QRect(5, 6, 7, 8));
    EXPECT_TRUE(arrow.isEnabled());
    EXPECT_EQ(PixelAt(Shot(arrow), 0, 0), QColor(Qt::yellow));
    arrow.SetChecked(true);
    EXPECT_EQ(PixelAt(Shot(arrow), 0, 0), QColor(Qt::yellow)) << "the same piece in every state";
}

// Sends a left-button mouse event straight to the widget with both its local and global position.
// On release no button is still held, as on a real release.
void Mouse(QWidget& widget, QEvent::Type type, QPoint local, QPoint global) {
    QMouseEvent event(type, QPointF(local), QPointF(global), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

TEST_F(SkinDialogTest, DraggingTheSurfaceMovesTheWindow) {
    SavePicture("back.png", CornerPicture(Qt::darkBlue));
    WriteLayout("[SCREEN]\nMain=back.png\n");
    CBaseDialog dialog(dir_.path(), "Test.ini");
    ASSERT_TRUE(dialog.InitSkin().ok());
    dialog.move(100, 100);
    dialog.show();
    QPoint start = dialog.pos();
    // The drag is measured in global positions: the local point stays (20, 15) throughout, while
    // the global one moves by (30, 12), the distance the window is expected to travel.
    QPoint grab = start + QPoint(20, 15);
    Mouse(dialog, QEvent::MouseButtonPress, QPoint(20, 15), grab);
    Mouse(dialog, QEvent::MouseMove, QPoint(20, 15), grab + QPoint(30, 12));
    Mouse(dialog, QEvent::MouseButtonRelease, QPoint(20, 15), grab + QPoint(30, 12));
    EXPECT_EQ(dialog.pos(), start + QPoint(30, 12));
    // Once released, moving the mouse moves nothing.
    Mouse(dialog, QEvent::MouseMove, QPoint(20, 15), grab + QPoint(90, 90));
    EXPECT_EQ(dialog.pos(), start + QPoint(30, 12));
}

TEST_F(SkinDialogTest, ClosingReleasesThePictures) {
    SavePicture("back.png", CornerPicture(Qt::darkBlue));
    WriteLayout("[SCREEN]\nMain=back.png\n");
    CBaseDialog dialog(dir_.path(), "Test.ini");
    ASSERT_TRUE(dialog.InitSkin().ok());
    dialog.show();
    // reject closes the dialog, and the test expects the decoded background to be dropped.
    dialog.reject();
    EXPECT_TRUE(dialog.Background().isNull());
    ASSERT_TRUE(dialog.InitSkin().ok()) << "the next opening reads them again";
    EXPECT_FALSE(dialog.Background().isNull());
}

}  // namespace
}  // namespace q804
