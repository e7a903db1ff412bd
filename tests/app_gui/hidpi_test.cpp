// The main window on a screen scaled to 200 %: it shows the skin's @2x pictures pixel for
// pixel, so it is as sharp as the screen allows, and falls back to the plain pictures, enlarged,
// where a fine one is missing or broken.

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QtGlobal>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app_gui/window_rig.h"
#include "ui/editors/composite_dialog.h"
#include "ui/editors/composite_layout.h"
#include "ui/skin/layout/skin_layout.h"
#include "ui/skin/png_button.h"
#include "ui/skin/skin_image.h"

namespace q804::testing {
namespace {

namespace fs = std::filesystem;

// Before the application object exists (it is made in the test environment's set-up): the
// offscreen screen of this program is scaled to 200 %, as a desktop set to 200 % scales it.
[[maybe_unused]] const bool kScreenScaled = qputenv("QT_SCALE_FACTOR", "2");

QImage ReadPicture(const fs::path& file) {
    QImage image(QString::fromStdString(file.string()));
    EXPECT_FALSE(image.isNull()) << file;
    return image.convertToFormat(QImage::Format_RGB32);
}

// Points of the window, a few pixels apart, where the background itself shows: inside the
// window's shape and under no control.
std::vector<QPoint> BackgroundPoints(QWidget& window) {
    QRegion covered;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (child->isVisible()) {
            covered += QRect(child->mapTo(&window, QPoint(0, 0)), child->size());
        }
    }
    const QRegion shape = window.mask().isEmpty() ? QRegion(window.rect()) : window.mask();
    std::vector<QPoint> points;
    for (int y = 2; y < window.height() - 2; y += 7) {
        for (int x = 2; x < window.width() - 2; x += 7) {
            const QRect around(x - 1, y - 1, 3, 3);
            if (shape.contains(around) && !covered.intersects(around)) {
                points.emplace_back(x, y);
            }
        }
    }
    return points;
}

int Distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

// How many of the points show, in the window's 2 x 2 device pixels, the picture's pixels
// at `scale` (1: each window pixel's single pixel, repeated).
int PointsShowing(const QImage& shot, const QImage& picture, int scale,
                  const std::vector<QPoint>& points) {
    int matching = 0;
    for (const QPoint& p : points) {
        bool same = true;
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
                const QRgb shown = shot.pixel(p.x() * 2 + dx, p.y() * 2 + dy);
                const QRgb wanted = scale == 2 ? picture.pixel(p.x() * 2 + dx, p.y() * 2 + dy)
                                               : picture.pixel(p.x(), p.y());
                same = same && Distance(shown, wanted) <= 3;
            }
        }
        matching += same ? 1 : 0;
    }
    return matching;
}

// The share of 2 x 2 blocks of device pixels in the rectangle that are not one colour: none
// where a plain picture was enlarged, many where the detail is drawn at the finer scale.
double FineDetail(const QImage& shot, const QRect& logical) {
    int blocks = 0;
    int fine = 0;
    for (int y = logical.top(); y <= logical.bottom(); ++y) {
        for (int x = logical.left(); x <= logical.right(); ++x) {
            const QRgb first = shot.pixel(2 * x, 2 * y);
            const bool uniform = Distance(first, shot.pixel(2 * x + 1, 2 * y)) <= 6 &&
                                 Distance(first, shot.pixel(2 * x, 2 * y + 1)) <= 6 &&
                                 Distance(first, shot.pixel(2 * x + 1, 2 * y + 1)) <= 6;
            ++blocks;
            fine += uniform ? 0 : 1;
        }
    }
    return blocks == 0 ? 0.0 : static_cast<double>(fine) / blocks;
}

// The visible key buttons' rectangles, in window pixels.
std::vector<QRect> KeyRects(CQuorvaneDlg& window) {
    std::vector<QRect> rects;
    for (CPngButton* button : window.findChildren<CPngButton*>()) {
        if (button->isVisible() && button->width() >= 30 && button->height() >= 30) {
            rects.emplace_back(button->mapTo(&window, QPoint(0, 0)), button->size());
        }
    }
    return rects;
}

struct Shown {
    QImage shot;  // device pixels
    std::vector<QPoint> background;
    double keyDetail = 0;
};

// Opens the window; returns what it wrote to standard error meanwhile (see InitSaying).
std::string OpenWindow(WindowRig& rig) {
    std::string said = rig.InitSaying();
    EXPECT_TRUE(rig.WaitFor([&] { return rig.window->isVisible(); }));
    return said;
}

Shown Shoot(CQuorvaneDlg& window) {
    Shown shown;
    shown.shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    shown.background = BackgroundPoints(window);
    double sum = 0;
    const std::vector<QRect> keys = KeyRects(window);
    for (const QRect& key : keys) {
        sum += FineDetail(shown.shot, key.adjusted(2, 2, -2, -2));
    }
    shown.keyDetail = keys.empty() ? 0 : sum / static_cast<double>(keys.size());
    return shown;
}

Shown OpenAndShoot(WindowRig& rig) {
    OpenWindow(rig);
    return Shoot(*rig.window);
}

fs::path SkinsOf(WindowRig& rig) {
    return rig.window->SkinDir();
}

TEST(HiDpiWindow, TheScreenAsksForTheFinePictures) {
    EXPECT_EQ(PreferredSkinScale(), kHighSkinScale);
    WindowRig rig;
    rig.Init();
    EXPECT_EQ(rig.window->SkinScale(), kHighSkinScale);
}

TEST(HiDpiWindow, TheWindowShowsTheFinePicturesPixelForPixel) {
    WindowRig rig;
    const Shown shown = OpenAndShoot(rig);
    const QImage plain = ReadPicture(SkinsOf(rig) / "main_back.jpg");
    const QImage fine = ReadPicture(SkinsOf(rig) / "main_back@2x.jpg");
    // The window keeps its size in its own pixels; the screen has twice as many each side.
    EXPECT_EQ(rig.window->size(), plain.size());
    ASSERT_EQ(shown.shot.size(), fine.size());
    ASSERT_GT(shown.background.size(), 500u);
    EXPECT_EQ(PointsShowing(shown.shot, fine, 2, shown.background),
              static_cast<int>(shown.background.size()));
    // ... which the plain picture enlarged would not: its edges and shades fall on whole
    // window pixels.
    EXPECT_LT(PointsShowing(shown.shot, plain, 1, shown.background),
              static_cast<int>(shown.background.size()));
    // The keys' faces are cut from the fine state pictures: their legends and edges have
    // detail inside a window pixel.
    EXPECT_GT(shown.keyDetail, 0.05);
}

// Each case takes fine pictures away or breaks one; the window must still open, show the
// plain picture in its place, and name the fine picture it could not use, once.
struct FallbackCase {
    const char* name;
    void (*change)(const fs::path& skins);
    const char* refused;   // the fine picture the log names, or nullptr
    bool plainBackground;  // whether the background is the plain one enlarged
};

void RemoveFinePictures(const fs::path& skins) {
    for (const auto& entry : fs::directory_iterator(skins)) {
        if (entry.path().filename().string().find("@2x") != std::string::npos) {
            fs::remove(entry.path());
        }
    }
}

void Truncate(const fs::path& file) {
    const auto size = fs::file_size(file);
    fs::resize_file(file, size / 2);
}

const FallbackCase kFallbacks[] = {
    {"no_fine_pictures", RemoveFinePictures, nullptr, true},
    {"fine_background_cut_short",
     [](const fs::path& skins) { Truncate(skins / "main_back@2x.jpg"); }, "main_back@2x.jpg", true},
    {"fine_background_not_a_picture",
     [](const fs::path& skins) { std::ofstream(skins / "main_back@2x.jpg") << "not a picture"; },
     "main_back@2x.jpg", true},
    {"fine_background_of_odd_size",
     [](const fs::path& skins) {
         QImage odd(ReadPicture(skins / "main_back@2x.jpg").copy(0, 0, 2663, 967));
         ASSERT_TRUE(odd.save(QString::fromStdString((skins / "main_back@2x.jpg").string())));
     },
     "main_back@2x.jpg", true},
    {"fine_state_picture_cut_short",
     [](const fs::path& skins) { Truncate(skins / "main_normal@2x.jpg"); }, "main_normal@2x.jpg",
     false},
    {"fine_arrows_not_a_picture",
     [](const fs::path& skins) { std::ofstream(skins / "Arrow@2x.jpg") << "not a picture"; },
     "Arrow@2x.jpg", false},
    {"fine_panel_bitmap_cut_short",
     [](const fs::path& skins) { Truncate(skins / "dengup@2x.bmp"); }, "dengup@2x.bmp", false},
};

// The lines of `text` that contain `part`.
std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find(part) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

class HiDpiFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(HiDpiFallback, ThePlainPictureStandsInForAFinePictureThatCannotBeUsed) {
    RigOptions options;
    options.skinChange = GetParam().change;
    WindowRig rig(options);
    const std::string said = OpenWindow(rig);
    const Shown shown = Shoot(*rig.window);
    ASSERT_TRUE(rig.prompter.messages.isEmpty()) << rig.prompter.messages.join("; ").toStdString();
    const QImage background = ReadPicture(
        SkinsOf(rig) / (GetParam().plainBackground ? "main_back.jpg" : "main_back@2x.jpg"));
    // The shot is in pixels of the screen: twice the window's size.
    const int scale = GetParam().plainBackground ? 1 : 2;
    ASSERT_EQ(shown.shot.size(), background.size() * 2 / scale);
    ASSERT_GT(shown.background.size(), 500u);
    EXPECT_EQ(PointsShowing(shown.shot, background, scale, shown.background),
              static_cast<int>(shown.background.size()));
    if (GetParam().refused != nullptr) {
        // Once, and as the shell's warning (which the log file also gets), not as a line of
        // Qt's log that only a terminal would show.
        const std::vector<std::string> lines =
            LinesWith(said, std::string(GetParam().refused) + " cannot be used");
        ASSERT_EQ(lines.size(), 1u) << said;
        EXPECT_EQ(lines.front().rfind("q804-config: ", 0), 0u) << lines.front();
    } else {
        EXPECT_EQ(said.find("cannot be used"), std::string::npos) << said;
    }
}

std::string CaseName(const ::testing::TestParamInfo<FallbackCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, HiDpiFallback, ::testing::ValuesIn(kFallbacks), CaseName);

TEST(HiDpiWindow, TheEditorShowsItsFinePicturesToo) {
    WindowRig rig;
    rig.Init();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->isVisible(); }));
    Quorvane_DlgComposite& editor = rig.window->AssignmentEditor();
    int scale = 0;
    QImage shot;
    std::vector<QPoint> background;
    // The editor is modal: it is looked at from the event loop it runs, then cancelled.
    QTimer::singleShot(0, [&] {
        if (!editor.IsOpen()) {
            return;
        }
        scale = editor.SkinScale();
        shot = editor.grab().toImage().convertToFormat(QImage::Format_RGB32);
        background = BackgroundPoints(editor);
        QTest::mouseClick(static_cast<QAbstractButton*>(editor.Control(composite_id::kCancel)),
                          Qt::LeftButton);
    });
    QTest::mouseClick(rig.window->Button(CQuorvaneDlg::kIdMacro), Qt::LeftButton);
    QTest::qWait(20);
    ASSERT_EQ(scale, kHighSkinScale);
    const QImage fine = ReadPicture(SkinsOf(rig) / "composite_back@2x.jpg");
    ASSERT_EQ(shot.size(), fine.size());
    ASSERT_GT(background.size(), 100u);
    EXPECT_EQ(PointsShowing(shot, fine, 2, background), static_cast<int>(background.size()));
}

TEST(HiDpiWindow, KeysAreSharperWithTheFinePicturesThanWithThePlainOnesEnlarged) {
    WindowRig fineRig;
    const double fine = OpenAndShoot(fineRig).keyDetail;
    RigOptions options;
    options.skinChange = RemoveFinePictures;
    WindowRig plainRig(options);
    const double plain = OpenAndShoot(plainRig).keyDetail;
    EXPECT_GT(fine, plain * 3) << "fine " << fine << ", plain " << plain;
}

}  // namespace
}  // namespace q804::testing
