/*
 * Gives the standard controls in skinned dialogs their dark look in two parts. The first is a
 * style sheet whose @-placeholders are replaced by the colour constants. The second is a proxy
 * style over Fusion that draws what the sheet leaves out: the drop-down lists' frames with their
 * arrow section and chevron, and the check boxes' boxes, ticks and partial marks. SkinControlStyle
 * creates the proxy once, as a child of the application object, and finds it again by its object
 * name. The proxy also filters the focus events of each drop-down list it polishes, and that
 * decides whether the accent ring is drawn.
 */
#include "ui/skin/skin_style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QString>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>

namespace q804::style {
namespace {

// Formats the low 24 bits as "#rrggbb" with lower-case hex digits padded with zeros: 0x1FB5FF
// gives "#1fb5ff" and 0x0B5E8E gives "#0b5e8e".
QString Hex(std::uint32_t rgb) {
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// QColor::fromRgb reads a QRgb and ignores its alpha byte, so the 0xRRGGBB constants give opaque
// colours.
QColor Rgb(std::uint32_t rgb) {
    return QColor::fromRgb(rgb);
}

// The object name by which SkinControlStyle recognises the proxy among the application's children.
constexpr const char* kStyleName = "q804SkinControlStyle";
// Corner radius of a drop-down list's frame outside a cell, and the space left of its text.
constexpr qreal kFieldRadius = 5;
constexpr int kTextInset = 8;
// A drop-down list edited inside a list cell is square, narrower and tighter.
constexpr int kCellDropDownWidth = 18;
// Cells get square corners instead (DrawDropDownList sets the radius to 0 there).
constexpr int kCellTextInset = 4;

// Whether the control is an editor inside a list cell.
bool InCell(const QWidget* widget) {
    // Walks up the parents but stops at the first window, so only an item view in the same window
    // counts. A null widget gives false.
    for (const QWidget* w = widget; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(w) != nullptr) {
            return true;
        }
    }
    return false;
}

// Fusion underneath keeps everything not drawn here the same on every desktop.
class SkinProxy final : public QProxyStyle {
  public:
    // QProxyStyle takes ownership of the Fusion style it is given. Parenting the proxy to the
    // owner keeps it alive as long as the application, and the object name lets SkinControlStyle
    // find it again.
    explicit SkinProxy(QObject* owner)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {
        setParent(owner);
        setObjectName(QLatin1String(kStyleName));
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // Both check indicators, of standalone check boxes and of item-view cells, are drawn
        // entirely by DrawCheckBox; Fusion draws neither.
        if (element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck) {
            DrawCheckBox(*option, *painter);
            return;
        }
        if (element == PE_PanelLineEdit && widget != nullptr &&
            qobject_cast<const QComboBox*>(widget->parentWidget()) != nullptr) {
            return;  // the text field of an editable list lies on the list's own field
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        if (control == CC_ComboBox) {
            // Only an option that casts to QStyleOptionComboBox is drawn here; any other option
            // falls through to Fusion.
            if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
                DrawDropDownList(*combo, *painter, widget);
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        if (control != CC_ComboBox) {
            return QProxyStyle::subControlRect(control, option, sub, widget);
        }
        const QRect r = option->rect;
        switch (sub) {
            // The same rectangle DrawDropDownList paints, so the clickable arrow and the drawn one
            // coincide.
            case SC_ComboBoxArrow:
                return ArrowRect(*option, widget);
            case SC_ComboBoxEditField: {
                const int inset = InCell(widget) ? kCellTextInset : kTextInset;
                const int arrowWidth = ArrowRect(*option, widget).width();
                // Example: a 120×24 list outside a cell has an inset of 8 and an arrow section of
                // 24, so the field starts 8 pixels in, is 120 − 8 − 24 − 2 = 86 wide and 22 high,
                // one pixel in from top and bottom; visualRect mirrors it for right-to-left text.
                return visualRect(option->direction, r,
                                  QRect(r.left() + inset, r.top() + 1,
                                        r.width() - inset - arrowWidth - 2, r.height() - 2));
            }
            default:
                return QProxyStyle::subControlRect(control, option, sub, widget);
        }
    }

    // Only combo boxes get the filter; unpolish removes it again, so a list that moves to another
    // style no longer has its focus mark cleared.
    void polish(QWidget* widget) override {
        QProxyStyle::polish(widget);
        if (qobject_cast<QComboBox*>(widget) != nullptr) {
            widget->installEventFilter(this);
        }
    }

    void unpolish(QWidget* widget) override {
        if (qobject_cast<QComboBox*>(widget) != nullptr) {
            widget->removeEventFilter(this);
        }
        QProxyStyle::unpolish(widget);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt keeps the window's "focus moved by the keyboard" mark until the next Tab; a
        // list focused by a click, by its window opening or by the program is not reached
        // by the keyboard, so it takes the mark away. Coming back from its own open list
        // keeps it.
        if (event->type() == QEvent::FocusIn) {
            // A FocusIn event is a QFocusEvent, so the cast is what Qt delivers for this type.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            const bool byKeyboard =
                reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                reason == Qt::ShortcutFocusReason || reason == Qt::PopupFocusReason;
            if (!byKeyboard) {
                if (auto* widget = qobject_cast<QWidget*>(watched)) {
                    widget->window()->setAttribute(Qt::WA_KeyboardFocusChange, false);
                }
            }
        }
        // The filter only clears the window attribute and never consumes the event, so the list
        // still receives its focus.
        return QProxyStyle::eventFilter(watched, event);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // The list opens as a list under the field, not as a menu over it.
        if (hint == SH_ComboBox_Popup) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

  private:
    // Example: a 120-wide list gets the 24 pixels at its right end, from right − 23 to right;
    // inside a cell the section is 18 wide. A list narrower than the section is all arrow, because
    // the width is capped at the control's. visualRect moves the section to the left end for
    // right-to-left text.
    static QRect ArrowRect(const QStyleOptionComplex& option, const QWidget* widget) {
        const QRect r = option.rect;
        const int width = std::min(InCell(widget) ? kCellDropDownWidth : kDropDownWidth, r.width());
        return visualRect(option.direction, r,
                          QRect(r.right() - width + 1, r.top(), width, r.height()));
    }

    // Paints the whole control in this order: the field filled with the base colour, the arrow
    // section clipped to it, the separating rule, the outline, then the chevron. The border is the
    // accent while the list is keyboard-focused or open, else the hover colour, else the normal or
    // the disabled border colour.
    static void DrawDropDownList(const QStyleOptionComboBox& option, QPainter& painter,
                                 const QWidget* widget) {
        const bool enabled = (option.state & State_Enabled) != 0;
        // State_On is set on a combo box's option while its list is shown.
        const bool open = (option.state & State_On) != 0;
        const bool hover = enabled && (option.state & State_MouseOver) != 0;
        // The accent ring only when the focus came from the keyboard: a list that merely got
        // the focus because its window opened must not look like a field waiting for input.
        const bool keyFocus = enabled && (option.state & State_HasFocus) != 0 &&
                              (option.state & State_KeyboardFocusChange) != 0;
        const bool cell = InCell(widget);
        QColor border = Rgb(enabled ? kFieldBorder : kFieldDisabledBorder);
        if (keyFocus || open) {
            border = Rgb(kAccent);
        } else if (hover) {
            border = Rgb(kFieldHover);
        }
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel outline on pixel centres, so with antialiasing
        // it covers whole pixels instead of blurring across two.
        const QRectF frame = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = cell ? 0 : kFieldRadius;
        QPainterPath outline;
        outline.addRoundedRect(frame, radius, radius);
        painter.fillPath(outline, Rgb(kFieldBase));

        // The arrow's section: a shade lighter than the field, set off by a rule, so that the
        // list reads as a button that opens, not as a text field.
        const QRect arrowRect = ArrowRect(option, widget);
        // The clip keeps the lighter section inside the rounded corners; the nested save and
        // restore drops that clip before the rule and the outline are drawn over the whole frame.
        painter.save();
        painter.setClipPath(outline);
        painter.fillRect(arrowRect, Rgb(hover || open ? kCapBottom : kCard));
        painter.restore();
        // The rule lies on the section's inner edge: its left edge normally, its right edge when
        // mirrored, half a pixel in so that it stays sharp.
        const qreal ruleX =
            option.direction == Qt::RightToLeft ? arrowRect.right() + 0.5 : arrowRect.left() + 0.5;
        painter.setPen(QPen(border, 1));
        painter.drawLine(QPointF(ruleX, frame.top()), QPointF(ruleX, frame.bottom()));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);

        // A chevron, pointing up while the list is open.
        const QPointF centre = QRectF(arrowRect).center();
        // Example: a 24-wide section gives half 4 and rise 2, so the chevron is 8 wide and 4 high;
        // an 18-wide cell section gives half 3 and rise 1.5. While the list is open the rise is
        // negated, and the middle point moves above the ends.
        const qreal half = std::clamp(arrowRect.width() / 6.0, 3.0, 4.5);
        const qreal rise = half / 2.0 * (open ? -1 : 1);
        QPen chevron(Rgb(enabled ? kText : kTextDisabled), 1.8, Qt::SolidLine, Qt::RoundCap,
                     Qt::RoundJoin);
        painter.setPen(chevron);
        const QPointF points[] = {centre + QPointF(-half, -rise), centre + QPointF(0, rise),
                                  centre + QPointF(half, -rise)};
        painter.drawPolyline(points, 3);
        painter.restore();
    }

    // The box side is the smallest of the option's width, its height and kIndicatorSize, centred
    // in the option rectangle. Checked and partly checked boxes are filled with the accent (the
    // dark accent when disabled) and bordered in their fill colour. An unchecked box shows the
    // field colour with a grey border that turns to the accent on hover.
    static void DrawCheckBox(const QStyleOption& option, QPainter& painter) {
        const bool enabled = (option.state & State_Enabled) != 0;
        const bool on = (option.state & State_On) != 0;
        const bool partly = (option.state & State_NoChange) != 0;
        const bool hover = enabled && (option.state & State_MouseOver) != 0;
        const int side = std::min({option.rect.width(), option.rect.height(), kIndicatorSize});
        QRectF box(0, 0, side, side);
        box.moveCenter(QRectF(option.rect).center());
        box.adjust(0.5, 0.5, -0.5, -0.5);
        QColor fill = Rgb(kFieldBase);
        QColor border = Rgb(enabled ? (hover ? kAccent : kFieldHover) : kFieldDisabledBorder);
        if (on || partly) {
            fill = Rgb(enabled ? kAccent : kAccentDark);
            border = fill;
        }
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 3, 3);
        const QColor ink = Rgb(enabled ? kAccentText : kTextDim);
        const qreal w = box.width();
        const qreal h = box.height();
        // Checked is tested first, so a state that is both checked and partly checked shows the
        // tick.
        if (on) {
            // The stroke is a seventh of the side but at least 1.5: a 14-pixel box gives 2. The
            // tick's points are fractions of the box, so it scales with the box.
            QPen tick(ink, std::max(1.5, side / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(tick);
            const QPointF points[] = {box.topLeft() + QPointF(w * 0.24, h * 0.52),
                                      box.topLeft() + QPointF(w * 0.43, h * 0.72),
                                      box.topLeft() + QPointF(w * 0.77, h * 0.30)};
            painter.drawPolyline(points, 3);
        } else if (partly) {
            painter.setPen(QPen(ink, std::max(1.5, side / 7.0), Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(box.topLeft() + QPointF(w * 0.27, h * 0.5),
                             box.topLeft() + QPointF(w * 0.73, h * 0.5));
        }
        painter.restore();
    }
};

}  // namespace

// Needs an existing application object. The search looks only among the application's direct
// children, where the constructor puts the proxy, so every later call returns the style the first
// call created.
QStyle* SkinControlStyle() {
    QCoreApplication* app = QCoreApplication::instance();
    if (auto* existing =
            app->findChild<QStyle*>(QLatin1String(kStyleName), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new SkinProxy(app);
}

QString DarkControlStyleSheet() {
    // Drop-down lists and check boxes carry no frame or indicator rules here: a rule would
    // make the sheet draw them itself, without arrow or tick. SkinControlStyle draws them.
    QString sheet = QStringLiteral(R"(
QComboBox {
    color: @text; selection-background-color: @selection; selection-color: #ffffff;
}
QComboBox:disabled { color: @disabled; }
QComboBox QLineEdit { color: @text; border: none; padding: 0; border-radius: 0; }
QLineEdit {
    background: @field; color: @text; border: 1px solid @fieldBorder; border-radius: 5px;
    padding: 2px 8px; selection-background-color: @selection; selection-color: #ffffff;
}
QLineEdit:hover { border-color: @fieldHover; }
QLineEdit:focus { border-color: @accent; }
QLineEdit:disabled { color: @disabled; border-color: @fieldDisabled; }
QComboBox QAbstractItemView {
    background: #1b1e24; color: @text; border: 1px solid @fieldBorder; outline: 0;
    selection-background-color: @selection; selection-color: #ffffff;
}
QTableView {
    background: @field; alternate-background-color: #15171c; color: @text;
    border: 1px solid @fieldBorder; border-radius: 5px; gridline-color: @grid;
    selection-background-color: @selection; selection-color: #ffffff; outline: 0;
}
QHeaderView { background: #22262e; border: none; }
QTableCornerButton::section { background: #22262e; border: none; }
QHeaderView::section {
    background: #22262e; color: @dim; border: none; border-right: 1px solid @grid;
    border-bottom: 1px solid @grid; padding: 3px 6px;
}
QTableView QLineEdit { border-radius: 0; padding: 0 4px; }
QCheckBox { color: @static; spacing: 6px; }
QCheckBox::indicator, QTableView::indicator { width: @boxpx; height: @boxpx; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: #3a3f4b; border-radius: 3px; min-height: 24px; }
QScrollBar::handle:vertical:hover { background: #4b5262; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:horizontal { background: #3a3f4b; border-radius: 3px; min-width: 24px; }
QMenu {
    background: #1e2128; color: @text; border: 1px solid @fieldBorder; padding: 4px;
}
QMenu::item { padding: 6px 22px 6px 14px; border-radius: 4px; }
QMenu::item:selected { background: @selection; color: #ffffff; }
QMenu::item:disabled { color: @disabled; }
QMenu::separator { height: 1px; background: @grid; margin: 4px 8px; }
QToolTip {
    background: #23272f; color: @text; border: 1px solid @fieldBorder; padding: 4px 6px;
}
)");
    // Longer placeholders that start with a shorter one are replaced first: if "@field" went
    // before "@fieldBorder", it would leave a colour followed by "Border". Placeholders without
    // such an overlap may come in any order.
    sheet.replace(QStringLiteral("@fieldBorder"), Hex(kFieldBorder));
    sheet.replace(QStringLiteral("@fieldHover"), Hex(kFieldHover));
    sheet.replace(QStringLiteral("@fieldDisabled"), Hex(kFieldDisabledBorder));
    sheet.replace(QStringLiteral("@field"), Hex(kFieldBase));
    // With kIndicatorSize at 14 this writes "14px", so the sheet gives the indicator the same size
    // DrawCheckBox clamps its box to.
    sheet.replace(QStringLiteral("@boxpx"), QStringLiteral("%1px").arg(kIndicatorSize));
    sheet.replace(QStringLiteral("@text"), Hex(kText));
    sheet.replace(QStringLiteral("@dim"), Hex(kTextDim));
    sheet.replace(QStringLiteral("@disabled"), Hex(kTextDisabled));
    sheet.replace(QStringLiteral("@selection"), Hex(kSelection));
    sheet.replace(QStringLiteral("@accent"), Hex(kAccent));
    sheet.replace(QStringLiteral("@grid"), Hex(kGrid));
    sheet.replace(QStringLiteral("@static"), Hex(kStaticText));
    return sheet;
}

}  // namespace q804::style
