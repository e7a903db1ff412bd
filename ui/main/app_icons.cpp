#include "ui/main/app_icons.h"

#include <QPixmap>

#include "shell/shell_messages.h"
#include "tools/skingen/app_icon_art.h"

namespace q804 {

QIcon AppIcon(int iconId) {
    skingen::AppIconColours colours = skingen::NoKeyboardIconColours();
    if (iconId == shell::kIconKeyboard) {
        colours = skingen::KeyboardIconColours();
    } else if (iconId == shell::kIconBusy) {
        colours = skingen::BusyIconColours();
    }
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64}) {
        icon.addPixmap(QPixmap::fromImage(skingen::DrawAppIcon(side, colours)));
    }
    return icon;
}

}  // namespace q804
