#pragma once

// Skin pictures: loading with clear refusals, and the full-window state pictures from which
// image buttons cut their faces.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <filesystem>
#include <string_view>

#include "common/result.h"
#include "ui/skin/layout/skin_keys.h"
#include "ui/skin/state_picture.h"

namespace q804 {

// No skin picture is this large; a bigger one is refused before it is decoded, so a broken
// or hostile file cannot make the program allocate gigabytes.
inline constexpr int kMaxSkinPictureSide = 8192;
inline constexpr std::uintmax_t kMaxSkinPictureBytes = 64 * 1024 * 1024;

// A picture file read and looked at, its pixels not yet decoded.
struct CheckedPicture {
    QByteArray bytes;
    QSize size;
};

// Reads a picture file and checks it as far as that is possible without decoding it:
// missing files, folders, empty files, files that are not pictures, pictures with no pixels
// or above kMaxSkinPictureSide, and JPEG, PNG and BMP files whose end is missing (their
// decoders would fill the gap with grey or leave it undefined, without a word) are errors.
// Every error names the file and carries its path as the argument.
Result<CheckedPicture> CheckSkinPicture(const std::filesystem::path& file);

// Decodes a checked picture (any format Qt reads: BMP, JPEG, GIF, PNG ..., recognised by its
// content); `file` names it in the error.
Result<QImage> DecodeSkinPicture(const CheckedPicture& picture, const std::filesystem::path& file);

// Checks a picture as CheckSkinPicture does and decodes it.
Result<QImage> LoadSkinPicture(const std::filesystem::path& file);

// The pictures of a group of image buttons, one per state. The pictures are handles, so
// giving them to a hundred buttons copies no pixels.
struct ImageSet {
    StatePicture normal;
    StatePicture hover;
    StatePicture pressed;
    StatePicture disabled;
    StatePicture checked;
};

// Opens a set from the skin folder for a window of the client size. Each file is opened
// once even when it serves several states; the checked look is the disabled picture (the
// main window's convention); callers with another convention set `checked` afterwards. The
// first picture that cannot be used is the error.
Result<ImageSet> LoadImageSet(const std::filesystem::path& skinDir, const ImageSetNames& names,
                              QSize clientSize);

}  // namespace q804
