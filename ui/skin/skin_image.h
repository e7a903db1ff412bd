#pragma once

// Skin pictures: loading with clear refusals, and the full-window state pictures from which
// image buttons cut their faces.

#include <QImage>
#include <QSize>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "ui/skin/layout/skin_keys.h"
#include "ui/skin/state_picture.h"

namespace q804 {

// No skin picture is this large; a bigger one is refused before it is decoded, so a broken
// or hostile file cannot make the program allocate gigabytes.
inline constexpr int kMaxSkinPictureSide = 8192;
inline constexpr std::uintmax_t kMaxSkinPictureBytes = 64 * 1024 * 1024;

// Skin pictures come at two scales: "Main.jpg" has one pixel per pixel of its window, and
// "Main@2x.jpg" beside it (kHighSkinScale), where the skin has one, two per pixel on each
// side for screens scaled to 150 % and more. The second is optional: a skin without it, or
// with one that cannot be used, shows its plain pictures, enlarged.

// The scale of picture that suits the screens of this session: kHighSkinScale when any
// screen is scaled to 150 % or more (a picture reduced on a plain screen stays clean, one
// enlarged on a scaled screen blurs), else 1. Needs the application object.
int PreferredSkinScale();

// "dir/Main.jpg" at scale 2: "dir/Main@2x.jpg"; at scale 1, the file itself.
std::filesystem::path ScaledSkinPicture(const std::filesystem::path& file, int scale);

// A picture file looked at, its pixels not yet decoded.
struct CheckedPicture {
    QSize size;                  // in pixels of its window
    int scale = 1;               // pixels of the picture per pixel of the window, each side
    std::filesystem::path file;  // the file looked at: the scaled one where it is used
    // Why a scaled picture beside the plain one was not used; empty when it was, or when
    // there was none.
    std::string scaledRefused;
};

// Checks a picture file as far as that is possible without decoding it, reading its start
// and passing over the rest for its end:
// missing files, folders, empty files, files that are not pictures, pictures with no pixels
// or above kMaxSkinPictureSide, and JPEG, PNG and BMP files whose end is missing (their
// decoders would fill the gap with grey or leave it undefined, without a word) are errors.
// Every error names the file and carries its path as the argument.
// With a `scale` above 1 the scaled picture beside `file` is taken where it exists and passes
// the same checks with a size the scale divides; where it does not, `file` is, and a scaled
// picture that was there but unusable is named in `scaledRefused`.
Result<CheckedPicture> CheckSkinPicture(const std::filesystem::path& file, int scale = 1);

// Reads a checked picture again and decodes it (any format Qt reads: BMP, JPEG, GIF, PNG ...,
// recognised by its content); the image's device pixel ratio is the picture's scale, so it
// paints at its window's size. A file that changed since its check is an error.
Result<QImage> DecodeSkinPicture(const CheckedPicture& picture);

// Reads a picture once, checks it as CheckSkinPicture does, at the scale asked for, and
// decodes it. Why a scaled picture was refused goes to `scaledRefused` where it is given,
// else to Qt's log.
Result<QImage> LoadSkinPicture(const std::filesystem::path& file, int scale = 1,
                               std::string* scaledRefused = nullptr);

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
                              QSize clientSize, int scale = 1);

}  // namespace q804
