/*
 * Draws the program's icon into a transparent square image of any side by painting on a fixed
 * 32-unit grid that the painter scales to the side, so every size comes from the same shapes. The
 * three colour sets differ only in the body and key colours and in whether the lamp is drawn.
 */
#include "ui/art/app_icon_art.h"

#include <QPainter>

namespace q804::art {

AppIconColours NoKeyboardIconColours() {
    return {QColor(0x4A, 0x4F, 0x57), QColor(0xB8, 0xBE, 0xC6), QColor()};
}

AppIconColours KeyboardIconColours() {
    return {QColor(0x1E, 0x2A, 0x38), QColor(0x3D, 0xD6, 0xC8), QColor()};
}

AppIconColours BusyIconColours() {
    return {QColor(0x1E, 0x2A, 0x38), QColor(0x3D, 0xD6, 0xC8), QColor(0xFF, 0x8C, 0x1A)};
}

QImage DrawAppIcon(int side, const AppIconColours& colours) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A side of 16 gives a factor of 0.5, so the body's rectangle, 1 to 31 across and 8 to 25
    // down, lands at 0.5 to 15.5 and 4 to 12.5.
    p.scale(side / 32.0, side / 32.0);
    // Body, three rows of keys and a space bar.
    p.setPen(Qt::NoPen);
    p.setBrush(colours.body);
    p.drawRoundedRect(QRectF(1, 8, 30, 17), 3, 3);
    p.setBrush(colours.keys);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 7; ++col) {
            p.drawRect(QRectF(3.5 + col * 3.7, 10.5 + row * 3.6, 2.6, 2.4));
        }
    }
    p.drawRect(QRectF(9, 21.3, 14, 2.2));
    // A default-constructed QColor is invalid, so the two sets built with QColor() get no lamp and
    // no white ring.
    if (colours.lamp.isValid()) {
        p.setBrush(colours.lamp);
        p.setPen(QPen(Qt::white, 1.2));
        p.drawEllipse(QRectF(21, 0.5, 10, 10));
    }
    return image;
}

}  // namespace q804::art
