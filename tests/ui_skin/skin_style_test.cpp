// The standard controls inside a skinned dialog, as drawn: a drop-down list shows an arrow
// in a section of its own (so that it does not read as a text field), a checked box shows
// a tick on the accent fill (not just a filled square), in check boxes and in lists alike,
// and a list shows the accent ring only when the keyboard brought the focus to it.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <vector>

#include "tests/ui_skin/qt_test_app.h"
#include "ui/skin/skin_dialog.h"
#include "ui/skin/skin_style.h"

namespace q804 {
namespace {

using testing::Shot;

QColor Colour(std::uint32_t rgb) {
    return QColor::fromRgb(rgb);
}

// Near a colour, allowing for the blending of an antialiased edge.
bool Near(const QColor& a, const QColor& b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::vector<QPoint> PixelsWhere(const QImage& image, const QRect& area,
                                const std::function<bool(const QColor&)>& test) {
    std::vector<QPoint> points;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (test(image.pixelColor(x, y))) {
                points.emplace_back(x, y);
            }
        }
    }
    return points;
}

bool Bright(const QColor& c) {
    return c.lightness() > 170;
}

class SkinControls : public ::testing::Test {
  protected:
    SkinControls() : dialog_("", "") { dialog_.resize(320, 200); }

    QApplication& app_ = testing::TestApp();
    CBaseDialog dialog_;
};

// The chevron: bright pixels in the arrow section, lower in the middle than at the ends.
void ExpectArrowIn(const QImage& shot, const QRect& section) {
    const std::vector<QPoint> ink = PixelsWhere(shot, section, Bright);
    ASSERT_GE(ink.size(), 8u) << "no arrow in the drop-down section";
    const int centre = section.center().x();
    int middleLowest = -1;
    int endsHighest = shot.height();
    for (const QPoint& p : ink) {
        if (std::abs(p.x() - centre) <= 1) {
            middleLowest = std::max(middleLowest, p.y());
        } else if (std::abs(p.x() - centre) >= 3) {
            endsHighest = std::min(endsHighest, p.y());
        }
    }
    EXPECT_GT(middleLowest, endsHighest) << "the arrow does not point down";
}

TEST_F(SkinControls, DropDownListShowsAnArrowInASectionOfItsOwn) {
    auto* list = new QComboBox(&dialog_);
    list->setGeometry(10, 10, 200, 30);
    dialog_.show();
    const QImage shot = Shot(*list);
    const QRect section(list->width() - style::kDropDownWidth, 0, style::kDropDownWidth,
                        list->height());
    ExpectArrowIn(shot, section.adjusted(2, 2, -2, -2));
    // The empty field holds no ink, and the section is set off from it.
    const QRect field(4, 4, list->width() - style::kDropDownWidth - 8, list->height() - 8);
    EXPECT_TRUE(PixelsWhere(shot, field, Bright).empty());
    EXPECT_NE(shot.pixelColor(field.center()), shot.pixelColor(section.center().x() - 6, 4));
}

TEST_F(SkinControls, EditableDropDownListKeepsItsArrowAndADarkField) {
    auto* list = new QComboBox(&dialog_);
    list->setEditable(true);
    list->setGeometry(10, 10, 200, 30);
    dialog_.show();
    const QImage shot = Shot(*list);
    const QRect section(list->width() - style::kDropDownWidth, 0, style::kDropDownWidth,
                        list->height());
    ExpectArrowIn(shot, section.adjusted(2, 2, -2, -2));
    const QRect field(6, 6, list->width() - style::kDropDownWidth - 12, list->height() - 12);
    EXPECT_TRUE(PixelsWhere(shot, field, Bright).empty()) << "the text field is not dark";
}

// The indicator of a check box, where the style puts it.
QRect IndicatorOf(QCheckBox& box) {
    QStyleOptionButton option;
    option.initFrom(&box);
    return box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
}

// A tick: white strokes over the accent fill, not a filled square; its lowest point left of
// the middle, its right end high up.
void ExpectTick(const QImage& shot, const QRect& box) {
    const QRect inner = box.adjusted(2, 2, -2, -2);
    const std::vector<QPoint> white =
        PixelsWhere(shot, inner, [](const QColor& c) { return c.lightness() > 220; });
    const std::vector<QPoint> fill =
        PixelsWhere(shot, inner, [](const QColor& c) { return Near(c, Colour(style::kAccent)); });
    const auto area = static_cast<std::size_t>(inner.width() * inner.height());
    ASSERT_GE(white.size(), 6u) << "no tick";
    EXPECT_LT(white.size(), area / 2) << "filled, not ticked";
    EXPECT_GE(fill.size(), area / 4) << "no accent fill";
    const QPoint lowest = *std::max_element(white.begin(), white.end(),
                                            [](QPoint a, QPoint b) { return a.y() < b.y(); });
    const QPoint rightmost = *std::max_element(white.begin(), white.end(),
                                               [](QPoint a, QPoint b) { return a.x() < b.x(); });
    EXPECT_LT(lowest.x(), inner.center().x() + 1);
    EXPECT_LT(rightmost.y(), inner.center().y());
}

TEST_F(SkinControls, CheckedBoxShowsATickUncheckedAnEmptyBox) {
    auto* checked = new QCheckBox(&dialog_);
    checked->setGeometry(10, 10, 24, 24);
    checked->setChecked(true);
    auto* unchecked = new QCheckBox(&dialog_);
    unchecked->setGeometry(10, 40, 24, 24);
    dialog_.show();

    ExpectTick(Shot(*checked), IndicatorOf(*checked));
    const QRect box = IndicatorOf(*unchecked);
    const QImage empty = Shot(*unchecked);
    EXPECT_TRUE(PixelsWhere(empty, box.adjusted(2, 2, -2, -2), Bright).empty());
    EXPECT_TRUE(PixelsWhere(empty, box.adjusted(2, 2, -2, -2), [](const QColor& c) {
                    return Near(c, Colour(style::kAccent));
                }).empty());
    // Its frame shows: lighter than the ground it stands on.
    EXPECT_GT(empty.pixelColor(box.left(), box.center().y()).lightness(),
              Colour(style::kWindowBase).lightness() + 20);
}

TEST_F(SkinControls, CheckedRowOfAListShowsATick) {
    auto* list = new QTableWidget(2, 1, &dialog_);
    list->setGeometry(10, 10, 200, 90);
    for (int row = 0; row < 2; ++row) {
        auto* item = new QTableWidgetItem(QString());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(row == 0 ? Qt::Checked : Qt::Unchecked);
        list->setItem(row, 0, item);
    }
    list->clearSelection();
    list->setCurrentCell(-1, -1);
    dialog_.show();
    const QImage shot = list->viewport()->grab().toImage();
    auto boxIn = [&](int row) {
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        const QRect box(cell.left(), cell.top(), style::kIndicatorSize + 8, cell.height());
        return PixelsWhere(shot, box,
                           [](const QColor& c) { return Near(c, Colour(style::kAccent)); });
    };
    const std::vector<QPoint> fill = boxIn(0);
    ASSERT_FALSE(fill.empty()) << "no checked box in the row";
    QRect box;
    for (const QPoint& p : fill) {
        box |= QRect(p, QSize(1, 1));
    }
    ExpectTick(shot, box);
    EXPECT_TRUE(boxIn(1).empty());
}

TEST_F(SkinControls, ListShowsTheFocusRingOnlyForTheKeyboard) {
    auto* list = new QComboBox(&dialog_);
    list->addItems({QStringLiteral("Wave"), QStringLiteral("Flow")});
    list->setGeometry(10, 10, 200, 30);
    auto* other = new QLineEdit(&dialog_);
    other->setGeometry(10, 50, 100, 30);
    dialog_.show();
    dialog_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog_));
    auto border = [&] { return Shot(*list).pixelColor(list->width() / 3, 0); };

    list->setFocus(Qt::ActiveWindowFocusReason);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_NE(border(), Colour(style::kAccent)) << "ring on a list the window focused";

    other->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(other, Qt::Key_Backtab);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(border(), Colour(style::kAccent)) << "no ring on a list reached by the keyboard";

    QTest::mouseClick(other, Qt::LeftButton);
    list->setFocus(Qt::MouseFocusReason);
    EXPECT_NE(border(), Colour(style::kAccent)) << "ring after a click";
}

}  // namespace
}  // namespace q804
