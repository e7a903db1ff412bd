#pragma once

// Paints the pictures of the three dialogs from their layout tables.

#include <QImage>
#include <string>

#include "tools/skingen/draw_kit.h"
#include "tools/skingen/skin_table.h"

namespace q804::skingen {

// The "SCREEN" "Main" picture: the dialog's ground, drawn at the dialog's top-left.
// The pictures but the mask come at any `scale`: that many pixels per pixel of the window on
// each side, painted from the same table, for screens scaled up.
QImage PaintBackground(const DialogLayout& dialog, int scale = 1);
// The "SCREEN" "Mask" picture: black where the window is, white (0xFFFFFF) outside.
QImage PaintMask(const DialogLayout& dialog);
// One full-window state picture of an image set. Buttons copy their piece from (x - 1,
// y - 1) of these pictures, so the scene is drawn one pixel up and to the left of the
// background and the pieces sit seamlessly on it.
QImage PaintStatePicture(const DialogLayout& dialog, int imageSet, Look look, int scale = 1);
// "Arrow.jpg": the arrow sprites at their "BUTTONINFO2" positions.
QImage PaintArrowSheet(const DialogLayout& dialog, int scale = 1);

// The layout file's text: "SCREEN" and "BUTTONINFO" (and "BUTTONINFO2") from the table.
std::string LayoutFileText(const DialogLayout& dialog);

}  // namespace q804::skingen
