// How the macro page looks, on the offscreen platform: the action list's columns and the
// record button's two states.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <vector>

#include "model/macro_record.h"
#include "tests/editors_gui/editor_fixture.h"
#include "ui/editors/macro_recorder.h"
#include "ui/skin/png_button.h"
#include "ui/skin/report_ctrl.h"

namespace q804 {
namespace {

namespace id = composite_id;
using testing::EditorFixture;
using testing::kMacroManager;

// The mean colour of what a widget paints, to tell a button's looks apart.
QColor MeanColour(QWidget& widget) {
    // Converted to RGB32 so every pixel is read as opaque red, green and blue.
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    double red = 0;
    double green = 0;
    double blue = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            red += pixel.red();
            green += pixel.green();
            blue += pixel.blue();
        }
    }
    // Each channel's sum is divided by the pixel count and truncated to an integer.
    const double count = static_cast<double>(image.width()) * image.height();
    return QColor(static_cast<int>(red / count), static_cast<int>(green / count),
                  static_cast<int>(blue / count));
}

// Sum of the absolute channel differences, from 0 for the same colour up to 765.
int ColourDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

class MacroPageLook : public EditorFixture {
  protected:
    // A macro with more rows than the list shows at once, with the longest key names.
    void AddLongMacro() {
        model::MacroRecord macro;
        macro.setId(1);
        macro.setName(u"Long");
        macro.setLoopCount(1);
        std::vector<model::MacroAction> actions;
        // Seven codes, each giving a press with a 40000 ms delay and a release with 10 ms, which
        // makes the 14 rows the test expects.
        const model::KeyCode longNames[] = {0x15C, 0x137, 0x11D, 0x045, 0x152, 0x052, 0x01E};
        for (const model::KeyCode code : longNames) {
            // 40000, the highest delay the page keeps, gives the widest number the delay column
            // must fit.
            actions.push_back({40000, code, 0});
            actions.push_back({10, code, 1});
        }
        macro.setActions(actions);
        store.working.macros().push_back(macro);
    }
    // Opens the macro page and makes the first macro current.
    void OpenOnFirstMacro() {
        ShowFor(kMacroManager);
        auto* macros = Find<QComboBox>(id::kMacroList);
        macros->setCurrentIndex(0);
        // setCurrentIndex alone does not emit activated, which is emitted by hand so the page
        // loads the macro as if the user had picked it.
        emit macros->activated(0);
        // Lets the page fill the action list before a test reads it.
        QCoreApplication::processEvents();
    }
    CReportCtrl& Rows() { return *Find<CReportCtrl>(id::kActionList); }
};

class MacroPageColumns : public MacroPageLook, public ::testing::WithParamInterface<std::uint32_t> {
  protected:
    // Runs after the fixture's constructor has loaded English and before any dialog exists, so the
    // page is built with the parameter's tables.
    MacroPageColumns() { language.emplace(Q804_RUNTIME_DIR, settings, GetParam()); }
};

TEST_P(MacroPageColumns, EveryHeadingAndTextFitsAndTheColumnsFillTheList) {
    AddLongMacro();
    OpenOnFirstMacro();
    CReportCtrl& rows = Rows();
    // Fourteen rows, two per code, more than the list shows at once.
    ASSERT_EQ(rows.GetItemCount(), 14);
    ASSERT_TRUE(rows.verticalScrollBar()->isVisible()) << "the case wants more rows than fit";
    const QHeaderView& header = *rows.horizontalHeader();
    for (int column = 0; column < rows.columnCount(); ++column) {
        const QString heading = rows.horizontalHeaderItem(column)->text();
        // An empty heading would pass the width check trivially, so it fails here.
        ASSERT_FALSE(heading.isEmpty());
        EXPECT_GE(header.sectionSize(column), header.fontMetrics().horizontalAdvance(heading))
            << heading.toStdString();
        for (int row = 0; row < rows.GetItemCount(); ++row) {
            const QString text = rows.GetItemText(row, column);
            EXPECT_GE(header.sectionSize(column), rows.fontMetrics().horizontalAdvance(text))
                << text.toStdString();
        }
    }
    // The columns' total width equals the visible width, leaving neither a gap nor a scroll.
    EXPECT_EQ(header.length(), rows.viewport()->width()) << "no strip left at the right";
    EXPECT_FALSE(rows.horizontalScrollBar()->isVisible());
    // Press and release show one mark each, at the same place in the cell.
    EXPECT_EQ(rows.GetItemText(0, 1), QStringLiteral("\u2193"));
    EXPECT_EQ(rows.GetItemText(1, 1), QStringLiteral("\u2191"));
}

// Runs the column test with the tables for 0x0409 and 0x0804.
INSTANTIATE_TEST_SUITE_P(EnglishAndChinese, MacroPageColumns, ::testing::Values(0x0409u, 0x0804u));

TEST_F(MacroPageLook, TheRecordButtonLooksPressedOnlyWhileRecording) {
    AddLongMacro();
    OpenOnFirstMacro();
    auto* record = Find<CPngButton>(id::kRecord);
    auto* neighbour = Find<CPngButton>(id::kMoveTop);
    ASSERT_TRUE(record->isEnabled());
    // Sampled before any click, as the reference for the two states.
    const QColor idle = MeanColour(*record);
    // Off, it is one of the page's buttons: it looks like the button under it.
    EXPECT_EQ(record->ChosenFace(), CPngButton::Face::kNormal);
    // The threshold 24 is out of a largest distance of 765, small enough to mean the same face.
    EXPECT_LT(ColourDistance(idle, MeanColour(*neighbour)), 24)
        << "record " << idle.name().toStdString() << ", its neighbour "
        << MeanColour(*neighbour).name().toStdString();

    Click(id::kRecord);
    ASSERT_TRUE(Dialog().Recorder().recording());
    EXPECT_TRUE(record->IsLatched());
    EXPECT_NE(record->ChosenFace(), CPngButton::Face::kNormal);
    // More than 12 apart, so the latched face can be told from the idle one.
    EXPECT_GT(ColourDistance(MeanColour(*record), idle), 12)
        << "recording " << MeanColour(*record).name().toStdString() << ", idle "
        << idle.name().toStdString();

    Click(id::kRecord);
    ASSERT_FALSE(Dialog().Recorder().recording());
    EXPECT_FALSE(record->IsLatched());
    EXPECT_EQ(record->ChosenFace(), CPngButton::Face::kNormal);
    // Exact equality: after stopping, the button paints just as it did before recording.
    EXPECT_EQ(MeanColour(*record), idle);
}

}  // namespace
}  // namespace q804
