#pragma once

// The program's icon, a keyboard seen from above, drawn at any size: the running program
// draws its window and tray icons with it, and the skin generator paints the desktop's
// icon files with it, so that the two never differ.

#include <QColor>
#include <QImage>

namespace q804::art {

struct AppIconColours {
    QColor body;
    QColor keys;
    QColor lamp;  // invalid: no lamp
};

// The colours of the program with no keyboard (grey), with a keyboard (teal) and busy with
// it (teal with an orange lamp); the desktop entry shows the keyboard's.
AppIconColours NoKeyboardIconColours();
AppIconColours KeyboardIconColours();
AppIconColours BusyIconColours();

QImage DrawAppIcon(int side, const AppIconColours& colours);

}  // namespace q804::art
