#pragma once

// One QApplication for a GUI test program, made before the first test and destroyed after
// the last (while Qt's own globals still exist). Tests run on Qt's offscreen platform unless
// the environment names another, so they need no display.

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace q804::testing {

QApplication& TestApp();

// What a widget shows, as a plain image.
inline QImage Shot(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// A window as it shows on the desktop: outside its shape (its mask) the desktop shows
// through, here transparent. On a scaled screen the picture has the screen's pixels.
inline QImage ShapedShot(QWidget& widget) {
    const QImage window = Shot(widget);
    const QRegion shape = widget.mask();
    QImage shot(window.size(), QImage::Format_ARGB32);
    // The shape is in the widget's own pixels, as the painter is with the same ratio.
    shot.setDevicePixelRatio(window.devicePixelRatio());
    shot.fill(Qt::transparent);
    QPainter painter(&shot);
    painter.setClipRegion(shape.isEmpty() ? QRegion(widget.rect()) : shape);
    painter.drawImage(0, 0, window);
    painter.end();
    return shot;
}

inline QColor PixelAt(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

}  // namespace q804::testing
