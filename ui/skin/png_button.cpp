/*
 * A skinned button that paints a piece cut from one of several state pictures, optionally with a
 * coloured frame and a caption. After painting it calls the registered paint hooks. The look is
 * chosen in a fixed order: disabled, latched, pressed, hover, checked, then normal. Hover is kept
 * in the button's own flags, set on the first mouse move and cleared on leave. A single-shot timer
 * shows the tooltip after each hover begins. Colours are passed as packed 32-bit values with red
 * in the low byte.
 */
#include "ui/skin/png_button.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "ui/skin/skin_style.h"

namespace q804 {

// Unpacks red from bits 0-7, green from 8-15 and blue from 16-23, ignoring the top byte:
// 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF. RefFromColour packs them back the same way and
// drops alpha.
QColor ColourFromRef(std::uint32_t colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

std::uint32_t RefFromColour(const QColor& colour) {
    return static_cast<std::uint32_t>(colour.red()) |
           static_cast<std::uint32_t>(colour.green()) << 8 |
           static_cast<std::uint32_t>(colour.blue()) << 16;
}

namespace {

enum CaptionColourIndex {
    kNormalColour,
    kHoverColour,
    kPressedColour,
    kDisabledColour,
    kCheckedColour
};

Qt::Alignment AlignmentOf(int format) {
    Qt::Alignment alignment;
    // The low two bits choose horizontal alignment; any value other than centre or right means
    // left.
    switch (format & 0x3) {
        case caption::kCentre:
            alignment |= Qt::AlignHCenter;
            break;
        case caption::kRight:
            alignment |= Qt::AlignRight;
            break;
        default:
            alignment |= Qt::AlignLeft;
            break;
    }
    // Vertical placement applies to single lines only, as with the toolkit's text drawing.
    if ((format & caption::kSingleLine) != 0 && (format & caption::kBottom) != 0) {
        alignment |= Qt::AlignBottom;
    } else if ((format & caption::kSingleLine) != 0 && (format & caption::kVCentre) != 0) {
        alignment |= Qt::AlignVCenter;
    } else {
        alignment |= Qt::AlignTop;
    }
    return alignment;
}

}  // namespace

CPngButton::CPngButton(PaintHookRegistry& hooks, QWidget* parent)
    : QAbstractButton(parent), hooks_(hooks) {
    // Mouse tracking delivers moves with no button held, which the hover logic needs. The button
    // never takes keyboard focus.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    const QColor text = QColor::fromRgb(style::kText);
    for (QColor& colour : captionColours_) {
        colour = text;
    }
    // Until SetCaptionStyle is called, every caption colour is the style's text colour except
    // disabled, which is grey.
    captionColours_[kDisabledColour] = QColor(0x7F, 0x7F, 0x7F);
    tooltipTimer_.setSingleShot(true);
    tooltipTimer_.setInterval(kTooltipDelayMs);
    connect(&tooltipTimer_, &QTimer::timeout, this, &CPngButton::ShowTooltip);
}

CPngButton::~CPngButton() {
    HideTooltip();
}

void CPngButton::Redraw(bool redraw) {
    if (redraw) {
        update();
    }
}

void CPngButton::SetPictures(int sourceX, int sourceY, const StatePicture& normal,
                             const StatePicture& hover, const StatePicture& pressed,
                             const StatePicture& disabled, const StatePicture& checked,
                             bool redraw) {
    source_ = QPoint(sourceX, sourceY);
    SetPicturesOnly(normal, hover, pressed, disabled, checked, redraw);
}

void CPngButton::SetPicturesOnly(const StatePicture& normal, const StatePicture& hover,
                                 const StatePicture& pressed, const StatePicture& disabled,
                                 const StatePicture& checked, bool redraw) {
    normal_ = normal;
    hoverPicture_ = hover;
    pressed_ = pressed;
    disabled_ = disabled;
    checkedPicture_ = checked;
    // New pictures reset hover, tracking and the pressed state, so the button shows its normal
    // look until the mouse moves over it again.
    hover_ = false;
    tracking_ = false;
    setDown(false);
    Redraw(redraw);
}

void CPngButton::SetSourcePosition(int x, int y, bool redraw) {
    source_ = QPoint(x, y);
    Redraw(redraw);
}

void CPngButton::SetChecked(bool checked, bool redraw) {
    // This is the button's own flag, used only to choose the picture and caption colour; it does
    // not touch QAbstractButton's checked state.
    checked_ = checked;
    Redraw(redraw);
}

void CPngButton::SetLatchedLook(const StatePicture& pictureA, bool latched,
                                const StatePicture& pictureB, bool variant, bool redraw) {
    latchedA_ = pictureA;
    latchedB_ = pictureB;
    // While latched, the button shows picture A or B whatever its pressed, hover or checked state.
    latched_ = latched;
    variant_ = variant;
    Redraw(redraw);
}

void CPngButton::SetMark(std::uint32_t colour, int value, bool on, bool redraw) {
    marked_ = on;
    markColour_ = colour;
    markValue_ = value > kMaxMarkValue ? kMaxMarkValue : value;
    Redraw(redraw);
}

void CPngButton::SetCaptionStyle(bool on, int sizePoints, const QString& face, const QColor& normal,
                                 const QColor& hover, const QColor& pressed, const QColor& disabled,
                                 const QColor& checked, int format) {
    captionOn_ = on;
    captionPoints_ = sizePoints;
    captionFace_ = face;
    captionColours_[kNormalColour] = normal;
    captionColours_[kHoverColour] = hover;
    captionColours_[kPressedColour] = pressed;
    captionColours_[kDisabledColour] = disabled;
    captionColours_[kCheckedColour] = checked;
    captionFormat_ = format;
    update();
}

void CPngButton::SetCaptionInsets(int left, int right, int top, int bottom) {
    insetLeft_ = left;
    insetRight_ = right;
    insetTop_ = top;
    insetBottom_ = bottom;
    update();
}

void CPngButton::SetCaptionAngle(int tenthsOfDegree, bool rotated) {
    captionAngle_ = tenthsOfDegree;
    rotated_ = rotated;
    update();
}

void CPngButton::SetTooltip(const QString& text, bool activate) {
    // Empty text is ignored entirely, keeping the previous text and activation state. Turning the
    // tooltip off also hides one already shown.
    if (text.isEmpty()) {
        return;
    }
    tooltipText_ = text;
    tooltipActive_ = activate;
    if (!activate) {
        HideTooltip();
    }
}

CPngButton::Face CPngButton::ChosenFace() const {
    if (!isEnabled()) {
        return Face::kDisabled;
    }
    // Latched comes before pressed, so clicking a latched button does not change its look; only
    // disabling does.
    if (latched_) {
        return variant_ ? Face::kLatchedB : Face::kLatchedA;
    }
    if (isDown()) {
        return Face::kPressed;
    }
    if (hover_) {
        return Face::kHover;
    }
    if (checked_) {
        return Face::kChecked;
    }
    return Face::kNormal;
}

const StatePicture& CPngButton::PictureOf(Face face) const {
    switch (face) {
        case Face::kDisabled:
            return disabled_;
        case Face::kLatchedA:
            return latchedA_;
        case Face::kLatchedB:
            return latchedB_;
        case Face::kPressed:
            return pressed_;
        case Face::kHover:
            return hoverPicture_;
        case Face::kChecked:
            return checkedPicture_;
        case Face::kNormal:
            break;
    }
    return normal_;
}

QImage CPngButton::PieceOf(Face face) const {
    // The cut starts one pixel up and left of source_: source (11, 21) cuts a button-sized
    // rectangle from (10, 20).
    return PictureOf(face).Piece(QRect(source_ - QPoint(1, 1), size()));
}

QColor CPngButton::CaptionColour(Face face) const {
    switch (face) {
        case Face::kDisabled:
            return captionColours_[kDisabledColour];
        case Face::kPressed:
            return captionColours_[kPressedColour];
        case Face::kHover:
            return captionColours_[kHoverColour];
        case Face::kChecked:
            return captionColours_[kCheckedColour];
        // The latched faces use the normal caption colour.
        default:
            return captionColours_[kNormalColour];
    }
}

QSize CPngButton::sizeHint() const {
    return size().isValid() ? size() : QSize(16, 16);
}

bool CPngButton::event(QEvent* event) {
    if (event->type() == QEvent::Polish) {
        // Every pixel of the button is its own: the style of a skinned dialog, a style sheet
        // for its standard controls, has nothing to set on it, and polishing the two hundred
        // buttons of the main window is a measurable part of the start.
        setAttribute(Qt::WA_WState_Polished);
        return true;
    }
    return QAbstractButton::event(event);
}

void CPngButton::paintEvent(QPaintEvent*) {
    Face face = ChosenFace();
    {
        // The painter lives in its own block so it is closed before the hooks run; a hook may then
        // open its own painter on the button.
        QPainter painter(this);
        const QImage piece = PieceOf(face);
        if (!piece.isNull()) {
            // Parts of the piece that lie outside the picture are transparent: blank.
            painter.drawImage(0, 0, piece);
        }
        if (marked_) {
            // The state picture is drawn under the frame too, so a repaint after the button
            // was covered shows the same as the paint before it. Four fills, not a stroked
            // rectangle: the preview repaints a hundred frames twenty times a second.
            const QColor colour = ColourFromRef(markColour_);
            const int w = width();
            const int h = height();
            // The band is capped by width and height so a tiny button is not overdrawn. A 30x20
            // button with pen width 3 gets top rows 0-2, bottom rows 17-19 and side bands 14 px
            // tall between them.
            const int band = std::min({kMarkPenWidth, w, h});
            painter.fillRect(0, 0, w, band, colour);
            painter.fillRect(0, h - band, w, band, colour);
            const int side = std::max(0, h - 2 * band);
            painter.fillRect(0, band, band, side, colour);
            painter.fillRect(w - band, band, band, side, colour);
        }
        if (captionOn_) {
            DrawCaption(painter, face);
        }
    }
    hooks_.Call(*this, face == Face::kNormal);
}

void CPngButton::DrawCaption(QPainter& painter, Face face) {
    const QString caption = text();
    if (caption.isEmpty()) {
        return;
    }
    QFont font(captionFace_);
    font.setStyleHint(QFont::SansSerif);
    // Points become pixels at the logical DPI, with at least 1 px: 9 pt at 96 dpi is 12 px.
    font.setPixelSize(
        std::max(1, static_cast<int>(std::lround(captionPoints_ * logicalDpiY() / 72.0))));
    font.setWeight(static_cast<QFont::Weight>(rotated_ ? kRotatedWeight : kNormalWeight));
    painter.setFont(font);
    painter.setPen(CaptionColour(face));
    // adjusted adds each inset to its edge, so the right and bottom insets shrink the box only
    // when negative.
    QRectF box = QRectF(rect()).adjusted(insetLeft_, insetTop_, insetRight_, insetBottom_);
    Qt::Alignment alignment = AlignmentOf(captionFormat_);
    int flags = static_cast<int>(alignment);
    // Word wrap applies only to a multi-line format that also asks for word breaks.
    if ((captionFormat_ & caption::kSingleLine) == 0 && (captionFormat_ & caption::kWordBreak)) {
        flags |= Qt::TextWordWrap;
    }
    if (captionAngle_ == 0) {
        painter.drawText(box, flags, caption);
        return;
    }
    QFontMetricsF metrics(font);
    const double w = metrics.horizontalAdvance(caption);
    const double h = metrics.height();
    // The angle is stored in tenths of a degree, so 900 is 90°. The rotation below uses its
    // negative because the painter turns clockwise for positive angles.
    const double degrees = captionAngle_ / 10.0;
    const double a = degrees * M_PI / 180.0;
    QPointF origin;
    if (rotated_) {
        // The text's top-left corner is the point it turns about; move it so that the turned
        // text lies in the middle of the rectangle.
        double left = box.left();
        double bottom = box.bottom();
        // At 90° cos is 0 and sin is 1, so left moves in by half the free width less half the text
        // height. Bottom moves up by half of the box height minus the text width, when the text
        // fits.
        if (w * std::cos(a) < box.width()) {
            left += (box.width() - w * std::cos(a)) / 2 - h * std::sin(a) / 2;
        }
        if (w * std::sin(a) < box.height()) {
            bottom -= (box.height() - w * std::sin(a)) / 2 - h * std::cos(a) / 2;
        }
        origin = QPointF(left, bottom);
    } else {
        // Unrotated, the turning point is where the text's own box would sit under the caption's
        // alignment.
        QRectF unturned =
            QStyle::alignedRect(layoutDirection(), alignment, QSizeF(w, h).toSize(), box.toRect());
        origin = unturned.topLeft();
    }
    painter.save();
    painter.translate(origin);
    painter.rotate(-degrees);
    painter.drawText(QRectF(0, 0, w + 1, h), Qt::AlignLeft | Qt::AlignTop, caption);
    painter.restore();
}

void CPngButton::mouseMoveEvent(QMouseEvent* event) {
    if (!tracking_) {
        // The first move asks for hover and leave notice; hover follows at once.
        tracking_ = true;
        hover_ = true;
        update();
        // Each hover shows the tooltip afresh after its delay.
        HideTooltip();
        if (tooltipActive_ && !tooltipText_.isEmpty()) {
            tooltipTimer_.start();
        }
    }
    QAbstractButton::mouseMoveEvent(event);
}

void CPngButton::mousePressEvent(QMouseEvent* event) {
    HideTooltip();
    QAbstractButton::mousePressEvent(event);
}

void CPngButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double-click is two clicks: keys clicked quickly must react to each click.
    mousePressEvent(event);
}

void CPngButton::leaveEvent(QEvent* event) {
    hover_ = false;
    // Clearing tracking_ lets the next entry restart hover and the tooltip delay.
    tracking_ = false;
    HideTooltip();
    update();
    QAbstractButton::leaveEvent(event);
}

void CPngButton::changeEvent(QEvent* event) {
    // Disabling hides the tooltip; enabling does not show it again until the next hover.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        HideTooltip();
    }
    QAbstractButton::changeEvent(event);
}

void CPngButton::ShowTooltip() {
    if (!tooltipActive_ || tooltipText_.isEmpty() || !isVisible()) {
        return;
    }
    QPoint at = QCursor::pos();
    // The tooltip appears at the cursor when the cursor is over the button, otherwise below its
    // centre. Passing rect() makes it close when the cursor leaves the button.
    if (!QRect(mapToGlobal(QPoint(0, 0)), size()).contains(at)) {
        at = mapToGlobal(QPoint(width() / 2, height()));
    }
    QToolTip::showText(at, tooltipText_, this, rect());
}

void CPngButton::HideTooltip() {
    tooltipTimer_.stop();
    // Only a visible tooltip showing this button's own text is hidden, so other widgets' tooltips
    // stay.
    if (QToolTip::isVisible() && QToolTip::text() == tooltipText_) {
        QToolTip::hideText();
    }
}

}  // namespace q804
