#pragma once

// The shape of a frameless skinned window, from its shape picture.

#include <QImage>
#include <QRegion>

namespace q804 {

// Every pixel that is not pure white (0xFFFFFF).
QRegion ShapeOfPicture(const QImage& picture);

}  // namespace q804
