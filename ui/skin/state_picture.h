#pragma once

// StatePicture: one full-window state picture of a skinned dialog, the sheet from which image
// buttons cut the faces they show.
//
// A window's state pictures are as large as the window, one per state (normal, hover,
// pressed, disabled and a few more), while its buttons cover a small part of it and most
// states are never seen in a session. So a picture from the skin folder is checked when its
// window opens, and its file is read and decoded only while pieces are cut from it (a file
// that changed meanwhile leaves its state blank, with a warning); each piece (a button's
// face) is cut once, when first shown, and shared by every button that shows the same piece.
// The decoded picture is dropped again shortly after the last cut (kKeepDecodedMs), so that
// a pointer moving over the keys decodes the hover picture once, not once per key.
//
// Everything here runs on the user-interface thread.

#include <QImage>
#include <QRect>
#include <QSize>
#include <filesystem>
#include <memory>
#include <string>

#include "common/result.h"

namespace q804 {

// The pieces reach this far beyond the client area on every side.
inline constexpr int kStatePictureMargin = 100;

class StatePicture {
  public:
    // How long a decoded picture outlives its last cut.
    static constexpr int kKeepDecodedMs = 1500;

    // No picture: every piece is blank.
    StatePicture() = default;
    // A picture made in memory (by a program or a test), kept whole; pieces may come from
    // anywhere in it. Its device pixel ratio is its scale.
    StatePicture(const QImage& picture);  // NOLINT(google-explicit-constructor)

    // A picture of the skin folder for a window of the client size, its file checked now
    // (see CheckSkinPicture, which also says how `scale` chooses the file) and decoded only
    // while pieces are cut. Pieces come from the picture drawn at the top-left of an area of
    // the client size plus kStatePictureMargin on each side; beyond the picture and the area
    // they are blank. Sizes and rectangles are in pixels of the window, whatever the scale;
    // the pieces carry the picture's scale as their device pixel ratio.
    static Result<StatePicture> Open(const std::filesystem::path& file, QSize clientSize,
                                     int scale = 1);

    bool isNull() const { return source_ == nullptr; }
    // The picture's size in pixels of its window (0 x 0 for no picture).
    QSize PictureSize() const;
    // The skin file it comes from; empty for a picture made in memory.
    std::filesystem::path File() const;
    // Why the scaled picture beside the file was not used (see CheckSkinPicture), or nothing.
    std::string ScaledRefused() const;

    // The piece of the rectangle: the picture's pixels where it covers the rectangle,
    // transparent elsewhere; a null image for an empty rectangle or no picture.
    QImage Piece(const QRect& rect) const;

    // Whether the pixels are decoded now, and drops them now (they are decoded again when
    // the next new piece is cut); the pieces cut so far stay.
    bool Decoded() const;
    void ReleaseDecoded() const;
    // How many different pieces have been cut from the picture.
    int PieceCount() const;

    // The same picture: the same file opened once, or the same pixels made in memory.
    friend bool operator==(const StatePicture& a, const StatePicture& b);

  private:
    struct Source;
    explicit StatePicture(std::shared_ptr<Source> source);

    std::shared_ptr<Source> source_;
};

}  // namespace q804
