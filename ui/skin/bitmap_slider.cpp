/*
 * A horizontal slider that draws itself in one of three ways: a whole picture for each position, a
 * thumb picture over a channel picture, or a plain track and knob. The position is kept inside
 * [minimum_, maximum_] by Clamp. ThumbCentre and PositionAt convert between positions and x
 * coordinates across a track inset by Margin() on each side. Mouse, key and wheel input all go
 * through MoveAndNotify, which clamps, repaints and emits sliderNotified with controlId_. The Set*
 * methods only store and repaint, so changes made by the program emit nothing.
 */
#include "ui/skin/bitmap_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/skin/skin_style.h"

namespace q804 {

CBitmapSlider::CBitmapSlider(int controlId, QWidget* parent)
    : QWidget(parent), controlId_(controlId) {
    // A click gives the focus, so that keys and the wheel reach the slider afterwards.
    setFocusPolicy(Qt::ClickFocus);
}

// Reversed bounds are swapped, so SetRange(10, 0) gives 0..10. The current position is pulled into
// the new range without a signal.
void CBitmapSlider::SetRange(int minimum, int maximum) {
    minimum_ = std::min(minimum, maximum);
    maximum_ = std::max(minimum, maximum);
    position_ = Clamp(position_);
    update();
}

void CBitmapSlider::SetPageSize(int page) {
    // The floor of 1 makes Page Up and Page Down always move at least one step, so SetPageSize(0)
    // acts as 1.
    page_ = std::max(1, page);
}

void CBitmapSlider::SetPosition(int position) {
    position_ = Clamp(position);
    update();
}

void CBitmapSlider::SetFacePictures(std::vector<QImage> pictures) {
    // Pictures are indexed by position minus minimum. Positions beyond the end of the vector fall
    // back to the thumb or plain drawing.
    faces_ = std::move(pictures);
    update();
}

void CBitmapSlider::SetThumbPicture(const QImage& thumb, const QImage& channel) {
    thumb_ = thumb;
    channel_ = channel;
    update();
}

void CBitmapSlider::SetMargin(int margin) {
    margin_ = margin;
    update();
}

// A non-negative margin set by SetMargin wins. A negative one means automatic: half the thumb's
// width when there is a thumb and no face pictures, so a 20-px thumb gives 10 and its edges reach
// the widget's edges. Otherwise the margin is half the widget's height.
int CBitmapSlider::Margin() const {
    if (margin_ >= 0) {
        return margin_;
    }
    if (!thumb_.isNull() && faces_.empty()) {
        return static_cast<int>(thumb_.deviceIndependentSize().width()) / 2;
    }
    return height() / 2;
}

int CBitmapSlider::Clamp(int position) const {
    return std::clamp(position, minimum_, maximum_);
}

// Maps positions linearly onto the track. For range 0..10, width 120 and margin 10, the track is
// 100, so position 3 gives 10 + 3*100/10 = 40. An empty range puts the thumb at the margin.
double CBitmapSlider::ThumbCentre(int position) const {
    int range = maximum_ - minimum_;
    double track = width() - 2.0 * Margin();
    if (range <= 0) {
        return Margin();
    }
    return Margin() + (Clamp(position) - minimum_) * track / range;
}

// Inverse of ThumbCentre, rounded to the nearest step. With the numbers above, x = 44 gives
// 34*10/100 = 3.4, which becomes 3. A point left of the margin gives negative steps, which Clamp
// turns into the minimum. A zero-width track also returns the minimum.
int CBitmapSlider::PositionAt(int x) const {
    int range = maximum_ - minimum_;
    double track = width() - 2.0 * Margin();
    if (range <= 0 || track <= 0) {
        return minimum_;
    }
    double steps = (x - Margin()) * range / track;
    return Clamp(minimum_ + static_cast<int>(std::lround(steps)));
}

// This emits even when the position does not change, for example Home pressed while already at the
// minimum.
void CBitmapSlider::MoveAndNotify(int position) {
    position_ = Clamp(position);
    update();
    emit sliderNotified(controlId_, position_);
}

void CBitmapSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    std::size_t index = static_cast<std::size_t>(position_ - minimum_);
    // A null picture at this index falls through to the channel and thumb drawing instead of
    // drawing nothing.
    if (index < faces_.size() && !faces_[index].isNull()) {
        painter.drawImage(0, 0, faces_[index]);
        return;
    }
    if (!channel_.isNull()) {
        painter.drawImage(0, 0, channel_);
    }
    double centre = ThumbCentre(position_);
    if (!thumb_.isNull()) {
        const QSizeF thumb = thumb_.deviceIndependentSize();
        // The thumb is centred on ThumbCentre horizontally and on the widget's height vertically,
        // over the unscaled channel drawn at the top-left.
        painter.drawImage(QPointF(centre - thumb.width() / 2.0, (height() - thumb.height()) / 2.0),
                          thumb_);
        return;
    }
    // No pictures: a plain track and knob in the skin's colours.
    painter.setRenderHint(QPainter::Antialiasing);
    double cy = height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(0x2A2E37));
    // A 6-px track spanning the width between the margins; the accent part drawn next runs from
    // the left margin to the knob's centre.
    painter.drawRoundedRect(QRectF(Margin(), cy - 3, width() - 2.0 * Margin(), 6), 3, 3);
    painter.setBrush(QColor::fromRgb(style::kAccent));
    painter.drawRoundedRect(QRectF(Margin(), cy - 3, centre - Margin(), 6), 3, 3);
    painter.setPen(QPen(QColor::fromRgb(style::kAccent), 2));
    painter.setBrush(QColor::fromRgb(0xF4F7FB));
    painter.drawEllipse(QPointF(centre, cy), 7, 7);
}

void CBitmapSlider::mousePressEvent(QMouseEvent* event) {
    // Only the left button starts a drag; the press jumps the slider straight to the clicked
    // point.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    MoveAndNotify(PositionAt(static_cast<int>(event->position().x())));
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        return;
    }
    int position = PositionAt(static_cast<int>(event->position().x()));
    // Only changes are notified, so moving the mouse within one step emits nothing.
    if (position != position_) {
        MoveAndNotify(position);
    }
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) {
        return;
    }
    dragging_ = false;
    // Ending a drag notifies the final position once more, even if it did not change.
    MoveAndNotify(position_);
}

void CBitmapSlider::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            MoveAndNotify(position_ - 1);
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            MoveAndNotify(position_ + 1);
            break;
        case Qt::Key_PageUp:
            MoveAndNotify(position_ - page_);
            break;
        case Qt::Key_PageDown:
            MoveAndNotify(position_ + page_);
            break;
        case Qt::Key_Home:
            MoveAndNotify(minimum_);
            break;
        case Qt::Key_End:
            MoveAndNotify(maximum_);
            break;
        // Other keys go to the base class, so they can reach the parent.
        default:
            QWidget::keyPressEvent(event);
            break;
    }
}

void CBitmapSlider::wheelEvent(QWheelEvent* event) {
    // Without focus the event is ignored, so it propagates to the parent.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    // 120 units make a notch; a turn towards the user (negative) moves right.
    wheelRemainder_ += event->angleDelta().y();
    // The remainder keeps partial deltas from fine-resolution wheels: two deltas of -60 make one
    // step. A delta of -200 moves one step right and keeps -80.
    while (wheelRemainder_ <= -120) {
        wheelRemainder_ += 120;
        MoveAndNotify(position_ + 1);
    }
    while (wheelRemainder_ >= 120) {
        wheelRemainder_ -= 120;
        MoveAndNotify(position_ - 1);
    }
    event->accept();
}

}  // namespace q804
