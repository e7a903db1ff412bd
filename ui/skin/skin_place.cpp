/*
 * Turns rectangles from a dialog's skin layout into Qt geometry and applies them to widgets and
 * image buttons. Each placement function looks up its key in the SkinLayout, then sizes or moves
 * the control; PlaceSkinnedButton and PlacePicture also give the button a source position, from
 * which its picture pieces are cut.
 */
#include "ui/skin/skin_place.h"

#include <QWidget>

#include "ui/skin/png_button.h"

namespace q804 {

QRect ToQRect(const SkinRect& rect) {
    return QRect(rect.x, rect.y, rect.w, rect.h);
}

void PlaceFromSkin(QWidget& control, const SkinLayout& skin, std::string_view key) {
    control.setGeometry(ToQRect(skin.Rect(key)));
}

void PlaceSkinnedButton(CPngButton& button, const SkinLayout& skin, std::string_view key,
                        const ImageSet& pictures) {
    SkinRect rect = skin.Rect(key);
    button.setGeometry(ToQRect(rect));
    button.SetPictures(rect.x, rect.y, pictures.normal, pictures.hover, pictures.pressed,
                       pictures.disabled, pictures.checked, true);
    // The pictures are set before this check, so a button at the default position keeps them but
    // cannot be used.
    if (rect.AtDefaultPosition()) {
        button.setEnabled(false);
    }
}

void MoveFromSkin(QWidget& control, const SkinLayout& skin, std::string_view key) {
    SkinRect rect = skin.Rect(key);
    control.move(rect.x, rect.y);
    control.update();
}

void PlacePicture(CPngButton& button, const SkinLayout& skin, std::string_view key,
                  std::string_view key2, const StatePicture& picture) {
    PlaceFromSkin(button, skin, key);
    SkinRect at = skin.PictureRect(key2);
    button.SetPictures(at.x, at.y, picture, picture, picture, picture, picture, true);
}

}  // namespace q804
