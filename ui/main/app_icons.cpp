/*
 * Draws the application icon at six square sizes, in one of three colour schemes chosen by the
 * shell's icon id.
 */
#include "ui/main/app_icons.h"

#include <QPixmap>

#include "shell/shell_messages.h"
#include "ui/art/app_icon_art.h"

namespace q804 {

QIcon AppIcon(int iconId) {
    // Any other id keeps these no-keyboard colours.
    art::AppIconColours colours = art::NoKeyboardIconColours();
    if (iconId == shell::kIconKeyboard) {
        colours = art::KeyboardIconColours();
    } else if (iconId == shell::kIconBusy) {
        colours = art::BusyIconColours();
    }
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64}) {
        icon.addPixmap(QPixmap::fromImage(art::DrawAppIcon(side, colours)));
    }
    return icon;
}

}  // namespace q804
