/*
 * Tests the lazy cutting of skin pictures. StatePicture::Open checks a file against the window's
 * size without decoding it. Piece decodes only when a new rectangle is asked for, keeps each cut
 * piece, and later lets the decoded picture go. CheckSkinPicture and LoadSkinPicture take a fine
 * "@2x" picture beside the plain one only when it is usable. The fixture writes generated pictures
 * into a temporary folder, and Coordinates colours each pixel by its position, so any piece shows
 * exactly where it was cut from.
 */
#include "ui/skin/state_picture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QMouseEvent>
#include <QPainter>
#include <QtTest/QTest>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"
#include "tests/ui_skin/qt_test_app.h"
#include "ui/skin/png_button.h"
#include "ui/skin/skin_image.h"

namespace q804 {
namespace {

using testing::Shot;
using testing::TempDir;

// Each pixel tells where it lies: red = x, green = y.
QImage Coordinates(int width, int height) {
    // RGB32 pixels are always opaque, so the transparent pixels that blank parts of a piece carry
    // cannot be mistaken for picture pixels. x and y go straight into colour channels and must
    // stay below 256; Coordinates(255, 255) is the largest used here.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixelColor(x, y, QColor(x, y, 77));
        }
    }
    return image;
}

class StatePictureTest : public ::testing::Test {
  protected:
    // The path is returned even when saving failed, so the failure is reported here and again by
    // whatever uses the file. Saving under a name already used replaces that file, which several
    // tests rely on.
    std::filesystem::path Save(const char* name, const QImage& image, const char* format) {
        const std::filesystem::path file = dir_ / name;
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()), format));
        return file;
    }

    QApplication& app_ = testing::TestApp();
    // gtest builds a fresh fixture for each test, so each test writes into a folder of its own.
    TempDir dir_;
};

TEST_F(StatePictureTest, IsDecodedOnlyToCutPiecesAndEachPieceOnce) {
    const auto file = Save("sheet.png", Coordinates(120, 90), "PNG");
    auto opened = StatePicture::Open(file, QSize(120, 90));
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    // Piece and ReleaseDecoded are called on this const copy, so decoding and the store of pieces
    // change behind const.
    const StatePicture picture = opened.value();
    EXPECT_EQ(picture.PictureSize(), QSize(120, 90));
    EXPECT_EQ(picture.File(), file);
    EXPECT_FALSE(picture.Decoded()) << "opening checks the file and decodes nothing";

    const QImage piece = picture.Piece(QRect(10, 20, 6, 4));
    EXPECT_TRUE(picture.Decoded());
    ASSERT_EQ(piece.size(), QSize(6, 4));
    // Worked: the piece at (10, 20) of size 6 x 4 covers x 10..15 and y 20..23, so its corners
    // carry (10, 20) and (15, 23).
    EXPECT_EQ(piece.pixelColor(0, 0), QColor(10, 20, 77));
    EXPECT_EQ(piece.pixelColor(5, 3), QColor(15, 23, 77));
    // An equal cacheKey means the very same image data is handed out, not just equal pixels.
    EXPECT_EQ(picture.Piece(QRect(10, 20, 6, 4)).cacheKey(), piece.cacheKey())
        << "a second button showing the same piece shares it";
    EXPECT_EQ(picture.PieceCount(), 1);

    // Once the decoded picture is dropped, a piece already cut still comes back without decoding.
    // A piece not cut before forces a new decode; its pixel (1, 1) is picture pixel (101, 81).
    picture.ReleaseDecoded();
    EXPECT_FALSE(picture.Decoded());
    EXPECT_EQ(picture.Piece(QRect(10, 20, 6, 4)).cacheKey(), piece.cacheKey())
        << "kept pieces need no decoding";
    EXPECT_FALSE(picture.Decoded());
    EXPECT_EQ(picture.Piece(QRect(100, 80, 2, 2)).pixelColor(1, 1), QColor(101, 81, 77))
        << "a new piece decodes the picture again";
}

TEST_F(StatePictureTest, PiecesBeyondThePictureOrItsAreaAreBlank) {
    // A 40 x 30 picture for a 300 x 200 window: pieces may come from up to 100 pixels
    // beyond the window, but only the picture has pixels.
    const auto file = Save("small.bmp", Coordinates(40, 30), "BMP");
    auto picture = StatePicture::Open(file, QSize(300, 200));
    ASSERT_TRUE(picture.ok());
    // The piece spans (36, 26) to (43, 33). Only its first 4 x 4 pixels lie inside the 40 x 30
    // picture; the rest are transparent.
    const QImage across = picture.value().Piece(QRect(36, 26, 8, 8));
    ASSERT_EQ(across.size(), QSize(8, 8));
    EXPECT_EQ(across.pixelColor(0, 0), QColor(36, 26, 77));
    EXPECT_EQ(across.pixelColor(7, 7).alpha(), 0);
    // Each of these three pieces is null: one lies wholly outside the picture, one has zero width,
    // and one comes from a picture that was never opened.
    EXPECT_TRUE(picture.value().Piece(QRect(200, 150, 10, 10)).isNull());
    EXPECT_TRUE(picture.value().Piece(QRect(10, 10, 0, 5)).isNull());
    EXPECT_TRUE(StatePicture().Piece(QRect(0, 0, 5, 5)).isNull());

    // Larger than its area: what lies beyond the window and its margin is never shown.
    auto large = StatePicture::Open(Save("large.bmp", Coordinates(255, 255), "BMP"), QSize(20, 20));
    ASSERT_TRUE(large.ok());
    // Pixel (9, 9) of this piece is picture pixel (219, 219) and is kept. From (220, 220) on the
    // piece is transparent, although the 255 x 255 picture has pixels there.
    const QImage edge = large.value().Piece(QRect(210, 210, 20, 20));
    EXPECT_EQ(edge.pixelColor(9, 9), QColor(219, 219, 77));
    EXPECT_EQ(edge.pixelColor(10, 10).alpha(), 0);
}

TEST_F(StatePictureTest, TheDecodedPictureGoesSoonAfterTheLastCut) {
    auto picture = StatePicture::Open(Save("sheet.jpg", Coordinates(64, 64), "JPG"), QSize(64, 64));
    ASSERT_TRUE(picture.ok());
    (void)picture.value().Piece(QRect(0, 0, 8, 8));
    ASSERT_TRUE(picture.value().Decoded());
    // qWaitFor keeps processing events while it waits, so a release driven by a timer can fire.
    // The piece already cut stays stored afterwards.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !picture.value().Decoded(); },
                                StatePicture::kKeepDecodedMs * 4));
    EXPECT_EQ(picture.value().PieceCount(), 1);
}

TEST_F(StatePictureTest, AFileThatChangesAfterItsCheckLeavesItsStateBlank) {
    const auto file = Save("sheet.png", Coordinates(40, 30), "PNG");
    auto picture = StatePicture::Open(file, QSize(40, 30));
    ASSERT_TRUE(picture.ok());
    // Replaced while the program runs (an update of the skin), before any face was shown.
    Save("sheet.png", Coordinates(80, 60), "PNG");
    // The file now holds an 80 x 60 picture. Pieces come back null rather than cut from the new
    // pixels, and once the file is gone they are null as well.
    EXPECT_TRUE(picture.value().Piece(QRect(0, 0, 10, 10)).isNull());
    std::filesystem::remove(file);
    EXPECT_TRUE(picture.value().Piece(QRect(5, 5, 10, 10)).isNull());
}

// A fine picture beside the plain one: pieces come from it, twice the pixels each side, and
// paint at the window's size.
TEST_F(StatePictureTest, AtTwiceTheScaleTheFinePictureBesideThePlainOneIsCut) {
    const auto file = Save("sheet.png", Coordinates(60, 40), "PNG");
    Save("sheet@2x.png", Coordinates(120, 80), "PNG");
    auto opened = StatePicture::Open(file, QSize(60, 40), 2);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    EXPECT_EQ(opened.value().PictureSize(), QSize(60, 40));

    // Worked: the logical rectangle (10, 5, 4, 3) becomes fine pixels (20, 10) to (27, 15), which
    // is 8 x 6 pixels at ratio 2.
    const QImage whole = opened.value().Piece(QRect(10, 5, 4, 3));
    ASSERT_EQ(whole.size(), QSize(8, 6));
    EXPECT_EQ(whole.devicePixelRatio(), 2.0);
    EXPECT_EQ(whole.pixelColor(0, 0), QColor(20, 10, 77));
    EXPECT_EQ(whole.pixelColor(7, 5), QColor(27, 15, 77));

    // Half beyond the picture's right edge: the rest is blank, at the same scale.
    const QImage edge = opened.value().Piece(QRect(58, 0, 4, 2));
    ASSERT_EQ(edge.size(), QSize(8, 4));
    EXPECT_EQ(edge.pixelColor(3, 1), QColor(119, 1, 77));
    EXPECT_EQ(edge.pixelColor(4, 1).alpha(), 0);

    // Painted where a button sits, it covers the button's size in window pixels.
    QImage screen(QSize(20, 20) * 2, QImage::Format_RGB32);
    screen.setDevicePixelRatio(2);
    screen.fill(Qt::black);
    QPainter(&screen).drawImage(0, 0, whole);
    EXPECT_EQ(screen.pixelColor(7, 5), QColor(27, 15, 77));
    EXPECT_EQ(screen.pixelColor(8, 5), QColor(Qt::black));
}

TEST_F(StatePictureTest, WithoutAUsableFinePictureThePlainOneIsCut) {
    const auto file = Save("sheet.png", Coordinates(60, 40), "PNG");
    struct Case {
        const char* what;
        std::function<void()> makeFine;
    };
    // Every case must still fall back to the plain picture at scale 1. Only the cases where a file
    // or folder named like the fine picture exists expect a refusal message.
    const Case cases[] = {
        {"none", [] {}},
        {"odd size", [&] { Save("sheet@2x.png", Coordinates(121, 80), "PNG"); }},
        {"not a picture", [&] { dir_.Write("sheet@2x.png", "no picture"); }},
        {"a folder", [&] { std::filesystem::create_directory(dir_ / "sheet@2x.png"); }},
    };
    for (const Case& c : cases) {
        // This clears what the previous case left behind, whether a file or a folder.
        std::filesystem::remove_all(dir_ / "sheet@2x.png");
        c.makeFine();
        auto checked = CheckSkinPicture(file, 2);
        ASSERT_TRUE(checked.ok()) << c.what << ": " << checked.error().message;
        EXPECT_EQ(checked.value().scale, 1) << c.what;
        EXPECT_EQ(checked.value().file, file) << c.what;
        // Only a fine picture that is there but unusable is worth a word.
        const bool there = std::string_view(c.what) != "none";
        EXPECT_EQ(
            checked.value().scaledRefused.find("sheet@2x.png cannot be used") != std::string::npos,
            there)
            << c.what << ": " << checked.value().scaledRefused;
        std::string refused;
        auto loaded = LoadSkinPicture(file, 2, &refused);
        // LoadSkinPicture reports the same refusal text through its out parameter that
        // CheckSkinPicture returns in scaledRefused.
        EXPECT_EQ(refused, checked.value().scaledRefused) << c.what;
        ASSERT_TRUE(loaded.ok()) << c.what;
        EXPECT_EQ(loaded.value().size(), QSize(60, 40)) << c.what;
        EXPECT_EQ(loaded.value().devicePixelRatio(), 1.0) << c.what;
    }
    // With no fine picture, a broken plain one is the error it always was.
    std::filesystem::remove_all(dir_ / "sheet@2x.png");
    dir_.Write("sheet.png", "no picture");
    // Once the fallback is gone, a broken plain picture is an error at the check itself.
    EXPECT_FALSE(CheckSkinPicture(file, 2).ok());
}

TEST_F(StatePictureTest, AFinePictureLoadsWholeAtItsScale) {
    const auto file = Save("chip.png", Coordinates(10, 6), "PNG");
    Save("chip@2x.png", Coordinates(20, 12), "PNG");
    // The 20 x 12 fine picture is loaded whole at ratio 2, so its device independent size matches
    // the 10 x 6 plain one.
    auto loaded = LoadSkinPicture(file, 2);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    EXPECT_EQ(loaded.value().size(), QSize(20, 12));
    EXPECT_EQ(loaded.value().deviceIndependentSize(), QSizeF(10, 6));
    auto plain = LoadSkinPicture(file);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain.value().size(), QSize(10, 6)) << "at scale 1 the fine picture is not read";
}

TEST_F(StatePictureTest, AButtonCutsAFaceOnlyWhenItShowsIt) {
    auto opened = [&](const char* name, QColor colour) {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(colour);
        // Each picture is a single colour, so a sampled pixel tells which face the button drew.
        auto picture = StatePicture::Open(Save(name, image, "PNG"), QSize(60, 40));
        EXPECT_TRUE(picture.ok());
        return picture.value();
    };
    const StatePicture normal = opened("normal.png", Qt::white);
    const StatePicture hover = opened("hover.png", Qt::yellow);
    const StatePicture pressed = opened("pressed.png", Qt::blue);
    QWidget window;
    window.resize(60, 40);
    PaintHookRegistry hooks;
    auto* button = new CPngButton(hooks, &window);
    button->setGeometry(10, 10, 20, 10);
    button->SetPictures(11, 11, normal, hover, pressed, normal, normal);
    window.show();
    // The first paint cuts a piece only from the normal face. The hover face stays undecoded until
    // a mouse move sent straight to the button makes it the face shown.
    EXPECT_EQ(Shot(*button).pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(normal.PieceCount(), 1);
    EXPECT_EQ(hover.PieceCount(), 0) << "a face never shown is never cut";
    EXPECT_FALSE(hover.Decoded());
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &move);
    EXPECT_EQ(Shot(*button).pixelColor(5, 5), QColor(Qt::yellow));
    EXPECT_EQ(hover.PieceCount(), 1);
    EXPECT_EQ(pressed.PieceCount(), 0);
    // PictureOf compares with operator==, which tells apart pictures opened from different files
    // even when their sizes match.
    EXPECT_TRUE(button->PictureOf(CPngButton::Face::kHover) == hover);
    EXPECT_FALSE(button->PictureOf(CPngButton::Face::kHover) == normal);
}

TEST_F(StatePictureTest, PicturesMadeInMemoryAreTheSameWhenTheirPixelsAre) {
    const QImage image = Coordinates(30, 30);
    const StatePicture a(image);
    const StatePicture b(image);
    // In-memory pictures compare equal when they share the same image data. A second Coordinates
    // call makes equal pixels in other data, and that does not count as equal.
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == StatePicture(Coordinates(30, 30))) << "other pixels, though alike";
    EXPECT_TRUE(StatePicture() == StatePicture(QImage()));
    EXPECT_FALSE(a == StatePicture());
    EXPECT_EQ(a.Piece(QRect(3, 4, 2, 2)).pixelColor(0, 0), QColor(3, 4, 77));
}

// Files a skin folder may hold instead of a picture: each is refused when the window opens,
// naming the file, rather than shown as grey or garbage later.
TEST_F(StatePictureTest, RefusesFilesThatAreNoCompletePicture) {
    const QImage picture = Coordinates(64, 48);
    // Saves a whole picture, then truncates it to the fraction keep of its byte size, so the file
    // keeps a valid start but loses its end.
    auto cut = [&](const char* name, const char* format, double keep) {
        const auto file = Save(name, picture, format);
        std::filesystem::resize_file(
            file, static_cast<std::uintmax_t>(
                      static_cast<double>(std::filesystem::file_size(file)) * keep));
        return file;
    };
    std::filesystem::create_directories(dir_ / "folder.jpg");
    // A named pipe carrying a picture's name is among the files that must be refused.
    ASSERT_EQ(::mkfifo((dir_ / "pipe.jpg").c_str(), 0600), 0);
    // Each entry must make Open fail with a message that names the file and with the file as its
    // argument, and LoadSkinPicture must fail on it too.
    const std::filesystem::path bad[] = {
        dir_ / "absent.jpg",
        dir_.Write("empty.jpg", ""),
        dir_.Write("text.jpg", "this is not a picture"),
        dir_ / "folder.jpg",
        dir_ / "pipe.jpg",
        cut("half.jpg", "JPG", 0.5),
        cut("nearly.jpg", "JPG", 0.97),
        cut("half.png", "PNG", 0.5),
        cut("nearly.png", "PNG", 0.99),
        cut("half.bmp", "BMP", 0.5),
        cut("header.bmp", "BMP", 0.01),
        Save("huge.png", QImage(kMaxSkinPictureSide + 1, 1, QImage::Format_Mono), "PNG"),
    };
    for (const auto& file : bad) {
        auto opened = StatePicture::Open(file, QSize(64, 48));
        ASSERT_FALSE(opened.ok()) << file;
        EXPECT_NE(opened.error().message.find(file.string()), std::string::npos)
            << opened.error().message;
        EXPECT_EQ(opened.error().argument, file.string());
        EXPECT_FALSE(LoadSkinPicture(file).ok()) << file;
    }
    // Untruncated files in the same three formats open and load, so the refusals above come from
    // the damage, not from the format.
    for (const char* format : {"JPG", "PNG", "BMP"}) {
        const auto file = Save((std::string("whole.") + format).c_str(), picture, format);
        EXPECT_TRUE(StatePicture::Open(file, QSize(64, 48)).ok()) << format;
        EXPECT_TRUE(LoadSkinPicture(file).ok()) << format;
    }
}

TEST_F(StatePictureTest, AHeaderFarIntoTheFileIsStillFound) {
    // Two comments of almost 64 KiB each before the picture's own header, as a large
    // embedded profile would put there.
    const auto file = Save("commented.jpg", Coordinates(64, 48), "JPG");
    QByteArray bytes = QByteArray::fromStdString(testing::ReadText(file));
    QByteArray comment("\xFF\xFE\xFF\x00", 4);
    comment.append(QByteArray(0xFF00 - 2, 'c'));
    // Two copies of the block go in after the file's first two bytes. Each copy is 4 + 65278
    // bytes, so the picture's own header moves past 130564 bytes into the file.
    bytes.insert(2, comment + comment);
    std::filesystem::remove(file);
    dir_.Write("commented.jpg", bytes.toStdString());
    auto picture = StatePicture::Open(file, QSize(64, 48));
    ASSERT_TRUE(picture.ok()) << picture.error().message;
    EXPECT_EQ(picture.value().PictureSize(), QSize(64, 48));
    EXPECT_EQ(picture.value().Piece(QRect(10, 10, 1, 1)).size(), QSize(1, 1));
}

}  // namespace
}  // namespace q804
