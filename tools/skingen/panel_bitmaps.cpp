/*
 * Paints the lighting panel's bitmaps and returns each with its picture name. PaintPanelBitmaps
 * calls small painters in a fixed order and pairs each image with a name from the skin keys. Every
 * painter starts from Blank, an opaque canvas filled with the card colour, and then draws with
 * antialiasing in window pixels. The chip painters share ChipFrame for their rounded frame.
 * SliderThumbCentre is the one rule shared with other code: SliderFace uses it for both the thumb
 * and the tick dots.
 */
#include "tools/skingen/panel_bitmaps.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include "tools/skingen/draw_kit.h"
#include "tools/skingen/skin_table.h"
#include "ui/skin/layout/skin_keys.h"
#include "ui/skin/skin_style.h"

namespace q804::skingen {
namespace {

using namespace q804::style;

// Bitmaps have no transparency: each is painted on the panel card's colour.
QImage Blank(int w, int h, int scale) {
    QImage image = Canvas(w, h, scale);
    // The fill comes before any drawing, so antialiased edges blend into the card colour rather
    // than into whatever Canvas left in the image.
    image.fill(Rgb(kCard));
    return image;
}

// Draws a pill track with a round knob. When on, the track gets a vertical gradient and the knob
// sits at the right end. When off, the track has a flat fill and the knob sits at the left.
QImage Switch(bool on, int scale) {
    QImage image = Blank(kSwitchWidth, kSwitchHeight, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offsets put the 1 px pen on pixel centres. The knob's diameter, kSwitchHeight
    // - 5, is 2 px more than the track's height, kSwitchHeight - 7, so it overhangs the track by
    // one pixel above and below while staying 2.5 px inside the bitmap.
    QRectF track(1.5, 3.5, kSwitchWidth - 3, kSwitchHeight - 7);
    p.setPen(QPen(on ? Rgb(0x56CCFF) : Rgb(0x434957), 1));
    if (on) {
        QLinearGradient fill(track.topLeft(), track.bottomLeft());
        fill.setColorAt(0, Rgb(0x2EBDFF));
        fill.setColorAt(1, Rgb(0x0E86C8));
        p.setBrush(fill);
    } else {
        p.setBrush(Rgb(0x2A2E37));
    }
    // A corner radius of half the height turns both ends into full semicircles.
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    double knobRadius = kSwitchHeight / 2.0 - 2.5;
    // The knob centre sits one radius plus 2 px in from the chosen end, so the knob's edge stays 2
    // px from the bitmap side.
    QPointF knob(on ? kSwitchWidth - 2 - knobRadius : 2 + knobRadius, kSwitchHeight / 2.0);
    p.setPen(Qt::NoPen);
    // A translucent black disc 1 px below the knob, drawn first, so only its lower rim shows as a
    // shadow.
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(knob + QPointF(0, 1), knobRadius, knobRadius);
    p.setBrush(on ? Rgb(0xFFFFFF) : Rgb(0x9AA1AE));
    p.drawEllipse(knob, knobRadius, knobRadius);
    return image;
}

// Draws one slider position: a dark track, a gradient fill up to the thumb, tick dots when the
// range is short, and a haloed thumb.
QImage SliderFace(int position, int range, int scale) {
    QImage image = Blank(kSliderWidth, kSliderHeight, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    double cy = kSliderHeight / 2.0;
    double left = kSliderMargin;
    double right = kSliderWidth - kSliderMargin;
    double thumb = SliderThumbCentre(position, range, kSliderWidth, kSliderMargin);
    QRectF track(left, cy - 3, right - left, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(Rgb(0x2A2E37));
    p.drawRoundedRect(track, 3, 3);
    // At position 0 the thumb sits on the left margin, so there is nothing to fill and the fill
    // step is skipped.
    if (thumb > left) {
        // The gradient spans the whole track rather than just the filled part, so a given x keeps
        // the same colour at every position and the fill only reaches kAccent when the thumb is at
        // the far right.
        QLinearGradient fill(track.topLeft(), track.topRight());
        fill.setColorAt(0, Rgb(0x0E6FA8));
        fill.setColorAt(1, Rgb(kAccent));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(left, cy - 3, thumb - left, 6), 3, 3);
    }
    // Ranges up to 6 (at most seven positions) get a dot at each position, and dots at or before
    // the current position are lit. Longer ranges, such as a wide fine slider, get no dots.
    if (range <= 6) {
        for (int k = 0; k <= range; ++k) {
            double x = SliderThumbCentre(k, range, kSliderWidth, kSliderMargin);
            p.setBrush(k <= position ? Rgb(0xCFEFFF, 200) : Rgb(0x4A505D));
            p.drawEllipse(QPointF(x, cy), 1.3, 1.3);
        }
    }
    // The halo has radius 11 and the thumb, drawn after it, has radius 7, so the halo shows as a 4
    // px ring fading from alpha 110 to 0.
    QRadialGradient halo(QPointF(thumb, cy), 11);
    halo.setColorAt(0, Rgb(kAccent, 110));
    halo.setColorAt(1, Rgb(kAccent, 0));
    p.setBrush(halo);
    p.drawEllipse(QPointF(thumb, cy), 11, 11);
    p.setPen(QPen(Rgb(kAccent), 2));
    p.setBrush(Rgb(0xF4F7FB));
    p.drawEllipse(QPointF(thumb, cy), 7, 7);
    return image;
}

// A round button holding a plus or minus icon, with the icon inset 6 px from each side.
QImage StepButton(bool plus, int scale) {
    QImage image = Blank(kStepButtonSize, kStepButtonSize, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Rgb(0x434957), 1));
    p.setBrush(Rgb(0x262A32));
    p.drawEllipse(QRectF(1.5, 1.5, kStepButtonSize - 3, kStepButtonSize - 3));
    DrawIcon(p, QRectF(6, 6, kStepButtonSize - 12, kStepButtonSize - 12),
             plus ? Icon::kPlus : Icon::kMinus, Rgb(kText));
    return image;
}

// The common frame of the direction, colourful, colour-choice and tool pictures.
void ChipFrame(QPainter& p, bool chosen) {
    // ChipFrame sets antialiasing itself because the chip painters only call Blank, which does not
    // set it.
    p.setRenderHint(QPainter::Antialiasing);
    // The 0.5 px inset keeps the 1 px outline on pixel centres.
    QRectF r(0.5, 0.5, kChipWidth - 1, kChipHeight - 1);
    if (chosen) {
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        fill.setColorAt(0, Rgb(0x1A8FD0));
        fill.setColorAt(1, Rgb(0x0D5F8F));
        p.setPen(QPen(Rgb(0x56CCFF), 1));
        p.setBrush(fill);
    } else {
        p.setPen(QPen(Rgb(0x3A3F4B), 1));
        p.setBrush(Rgb(0x262A32));
    }
    p.drawRoundedRect(r, 6, 6);
}

// Selects which arrow or pair of arrows DirectionChip draws.
enum class Glyph { kLeft, kRight, kUp, kDown, kOutward, kInward };

// Draws a shaft from `from` to `to` and two barbs at `to`. The barbs are built from the unit
// vector u along the shaft and its normal n. The length divides u, so the ends must differ; every
// caller here passes ends at least 12 px apart.
void DrawArrow(QPainter& p, QPointF from, QPointF to, const QColor& ink) {
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    QPointF d = to - from;
    double length = std::hypot(d.x(), d.y());
    QPointF u(d.x() / length, d.y() / length);
    QPointF n(-u.y(), u.x());
    // For a rightward arrow u = (1, 0) and n = (0, 1), so the barbs end at to + (-5, 4) and to +
    // (-5, -4).
    p.drawLine(to, to - u * 5 + n * 4);
    p.drawLine(to, to - u * 5 - n * 4);
}

QImage DirectionChip(Glyph glyph, bool chosen, int scale) {
    QImage image = Blank(kChipWidth, kChipHeight, scale);
    QPainter p(&image);
    ChipFrame(p, chosen);
    QColor ink = chosen ? Rgb(0xFFFFFF) : Rgb(kTextDim);
    QPointF c(kChipWidth / 2.0, kChipHeight / 2.0);
    switch (glyph) {
        case Glyph::kLeft:
            DrawArrow(p, c + QPointF(12, 0), c - QPointF(12, 0), ink);
            break;
        case Glyph::kRight:
            DrawArrow(p, c - QPointF(12, 0), c + QPointF(12, 0), ink);
            break;
        case Glyph::kUp:
            DrawArrow(p, c + QPointF(0, 8), c - QPointF(0, 8), ink);
            break;
        case Glyph::kDown:
            DrawArrow(p, c - QPointF(0, 8), c + QPointF(0, 8), ink);
            break;
        // Two arrows run from 4 px to 16 px on each side of the centre and point away from it,
        // with a 2 px dot in the middle. The inward case below mirrors this, running from 17 px to
        // 5 px and pointing at the centre.
        case Glyph::kOutward:
            DrawArrow(p, c - QPointF(4, 0), c - QPointF(16, 0), ink);
            DrawArrow(p, c + QPointF(4, 0), c + QPointF(16, 0), ink);
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawEllipse(c, 2, 2);
            break;
        case Glyph::kInward:
            DrawArrow(p, c - QPointF(17, 0), c - QPointF(5, 0), ink);
            DrawArrow(p, c + QPointF(17, 0), c + QPointF(5, 0), ink);
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawEllipse(c, 2, 2);
            break;
    }
    return image;
}

// A hue-wheel disc on a chip frame. When off, the chip's frame is unchosen and the wheel is muted.
QImage ColourfulChip(bool on, int scale) {
    QImage image = Blank(kChipWidth, kChipHeight, scale);
    QPainter p(&image);
    ChipFrame(p, on);
    QPointF c(kChipWidth / 2.0, kChipHeight / 2.0);
    // The conical gradient starts at 90 degrees. The eight stops sit at i / 7, so the first and
    // last colours, which are equal, land at 0 and 1 and the wheel shows no seam.
    QConicalGradient wheel(c, 90);
    const std::uint32_t hues[] = {0xFF3B3B, 0xFFB224, 0xF4F43A, 0x3BE36B,
                                  0x2AD4FF, 0x4A6BFF, 0xC04BFF, 0xFF3B3B};
    for (int i = 0; i < 8; ++i) {
        QColor hue = Rgb(hues[i]);
        if (!on) {
            // The off state keeps each stop's hue but drops it to saturation 70 and value 150 out
            // of 255.
            hue = QColor::fromHsv(hue.hsvHue(), 70, 150);
        }
        wheel.setColorAt(i / 7.0, hue);
    }
    p.setPen(QPen(on ? Rgb(0xFFFFFF) : Rgb(0x4A505D), 1.5));
    p.setBrush(wheel);
    p.drawEllipse(c, 8, 8);
    return image;
}

// A disc in the given colour. When chosen, it gets a white rim and a dark tick mark.
QImage ChoiceChip(std::uint32_t colour, bool chosen, int scale) {
    QImage image = Blank(kChipWidth, kChipHeight, scale);
    QPainter p(&image);
    ChipFrame(p, chosen);
    QPointF c(kChipWidth / 2.0, kChipHeight / 2.0);
    p.setPen(QPen(chosen ? Rgb(0xFFFFFF) : Rgb(0x14161B), 1.5));
    p.setBrush(Rgb(colour));
    p.drawEllipse(c, 8, 8);
    if (chosen) {
        p.setPen(QPen(Rgb(0x14161B), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The tick runs from 4 px left of centre down to (-1, 3) and then up to (4, -3).
        p.drawPolyline(QPolygonF()
                       << c + QPointF(-4, 0) << c + QPointF(-1, 3) << c + QPointF(4, -3));
    }
    return image;
}

// Draws a brush or the eraser icon inside a 16 px box centred on the chip.
QImage ToolChip(bool brush, bool chosen, int scale) {
    QImage image = Blank(kChipWidth, kChipHeight, scale);
    QPainter p(&image);
    ChipFrame(p, chosen);
    QColor ink = chosen ? Rgb(0xFFFFFF) : Rgb(kTextDim);
    QRectF box(kChipWidth / 2.0 - 8, kChipHeight / 2.0 - 8, 16, 16);
    if (brush) {
        // A paint brush: handle, ferrule and a filled tip.
        p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
        // The handle runs from just inside the box's top-right corner to just above and right of
        // the centre.
        p.drawLine(box.topRight() + QPointF(-1, 1), box.center() + QPointF(1.5, -1.5));
        // The tip is a closed path. It starts and ends at the same point past the handle's end,
        // and its two curves meet at the box's bottom-left corner.
        QPainterPath tip;
        tip.moveTo(box.center() + QPointF(2.5, -0.5));
        tip.lineTo(box.center() + QPointF(-0.5, -3.5));
        tip.cubicTo(box.center() + QPointF(-5, -1), box.center() + QPointF(-4, 4),
                    box.bottomLeft() + QPointF(1, -1));
        tip.cubicTo(box.center() + QPointF(-1, 6), box.center() + QPointF(4, 3),
                    box.center() + QPointF(2.5, -0.5));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPath(tip);
    } else {
        DrawIcon(p, box, Icon::kEraser, ink);
    }
    return image;
}

// A rounded square in the given colour with a grey 1 px outline.
QImage Swatch(std::uint32_t colour, int scale) {
    QImage image = Blank(kSwatchSize, kSwatchSize, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Rgb(0x4A505D), 1));
    p.setBrush(Rgb(colour));
    p.drawRoundedRect(QRectF(1.5, 1.5, kSwatchSize - 3, kSwatchSize - 3), 5, 5);
    return image;
}

// One frame of a ten-dot spinner of radius 9.
QImage BusyFrame(int frame, int scale) {
    QImage image = Blank(kBusySize, kBusySize, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPointF c(kBusySize / 2.0, kBusySize / 2.0);
    // Ten dots round a circle; the lit one runs round with the frames, trailed by two.
    for (int i = 0; i < 10; ++i) {
        // Dot i sits at i * 36 - 90 degrees. Dot 0 is therefore at the top, and because y grows
        // downward the dots run clockwise.
        double a = (i * 36 - 90) * M_PI / 180;
        QPointF dot = c + QPointF(9 * std::cos(a), 9 * std::sin(a));
        // age counts the frames since dot i was lit; the + 10 keeps the modulo non-negative when
        // frame < i. For example, at frame 3 dot 3 has age 0 (alpha 255, radius 2.4), dot 2 has
        // alpha 170, dot 1 has 100, and the rest have 45.
        int age = (frame - i + 10) % 10;
        int alpha = age == 0 ? 255 : age == 1 ? 170 : age == 2 ? 100 : 45;
        p.setPen(Qt::NoPen);
        p.setBrush(Rgb(kAccent, alpha));
        p.drawEllipse(dot, age == 0 ? 2.4 : 2.0, age == 0 ? 2.4 : 2.0);
    }
    return image;
}

}  // namespace

// Maps positions 0..range linearly onto [margin, width - margin]. For example, with width 100 and
// margin 10, position 2 of 5 gives 10 + 2 * 80 / 5 = 42, and position 5 gives 90.
double SliderThumbCentre(int position, int range, int width, int margin) {
    // A zero or negative range would divide by zero, so every position is put on the left margin
    // instead.
    if (range <= 0) {
        return margin;
    }
    return margin + static_cast<double>(position) * (width - 2 * margin) / range;
}

// Builds every panel bitmap at `scale`, in a fixed order, as name and image pairs.
std::vector<std::pair<std::string, QImage>> PaintPanelBitmaps(int scale) {
    std::vector<std::pair<std::string, QImage>> out;
    auto add = [&out](std::string_view name, QImage image) {
        out.emplace_back(std::string(name), std::move(image));
    };
    add(kLightingOffPicture, Switch(false, scale));
    add(kLightingOnPicture, Switch(true, scale));
    // Brightness and speed both have range 5, giving six faces each for positions 0 to 5. The fine
    // slider gets kFineSliderRange + 1 faces.
    for (int k = 0; k <= 5; ++k) {
        add(SliderPictureName(kBrightnessFirstPicture + k), SliderFace(k, 5, scale));
        add(SliderPictureName(kSpeedFirstPicture + k), SliderFace(k, 5, scale));
    }
    for (int k = 0; k <= kFineSliderRange; ++k) {
        add(SliderPictureName(kFineFirstPicture + k), SliderFace(k, kFineSliderRange, scale));
    }
    add(kPlusPicture, StepButton(true, scale));
    add(kMinusPicture, StepButton(false, scale));
    // Direction: "down" pictures are the chosen ones.
    add(kLeftRightPictures.firstOnFirst, DirectionChip(Glyph::kLeft, true, scale));
    // Within each group, a glyph is drawn chosen when its own half matches the "On" half of the
    // name (firstOnFirst, secondOnSecond) and plain otherwise.
    add(kLeftRightPictures.firstOnSecond, DirectionChip(Glyph::kLeft, false, scale));
    add(kLeftRightPictures.secondOnFirst, DirectionChip(Glyph::kRight, false, scale));
    add(kLeftRightPictures.secondOnSecond, DirectionChip(Glyph::kRight, true, scale));
    add(kUpDownPictures.firstOnFirst, DirectionChip(Glyph::kUp, true, scale));
    add(kUpDownPictures.firstOnSecond, DirectionChip(Glyph::kUp, false, scale));
    add(kUpDownPictures.secondOnFirst, DirectionChip(Glyph::kDown, false, scale));
    add(kUpDownPictures.secondOnSecond, DirectionChip(Glyph::kDown, true, scale));
    add(kOutwardInwardPictures.firstOnFirst, DirectionChip(Glyph::kOutward, true, scale));
    add(kOutwardInwardPictures.firstOnSecond, DirectionChip(Glyph::kOutward, false, scale));
    add(kOutwardInwardPictures.secondOnFirst, DirectionChip(Glyph::kInward, false, scale));
    add(kOutwardInwardPictures.secondOnSecond, DirectionChip(Glyph::kInward, true, scale));
    add(kColourfulOffPicture, ColourfulChip(false, scale));
    add(kColourfulOnPicture, ColourfulChip(true, scale));
    // Each of the four choice colours is painted twice, plain and chosen, under parallel name
    // arrays that share the index i.
    const std::uint32_t choices[4] = {0xFF3B3B, 0xFFD23B, 0x3BE36B, 0x3B7BFF};
    for (std::size_t i = 0; i < 4; ++i) {
        add(kColourChoicePictures[i], ChoiceChip(choices[i], false, scale));
        add(kColourChoiceChosenPictures[i], ChoiceChip(choices[i], true, scale));
    }
    // The tool indices are not grouped by tool: 0 and 2 are the brush and 1 and 3 the eraser, each
    // pair with one chosen and one plain picture.
    add(kToolPictures[0], ToolChip(true, true, scale));    // user1down
    add(kToolPictures[1], ToolChip(false, false, scale));  // user2up
    add(kToolPictures[2], ToolChip(true, false, scale));   // user1up
    add(kToolPictures[3], ToolChip(false, true, scale));   // user2down
    const std::uint32_t swatches[kSwatchPictureCount] = {0xFF3B3B, 0xFF8A24, 0xFFE03B, 0x3BE36B,
                                                         0x2AD4FF, 0x3B6BFF, 0xB04BFF, 0xFFFFFF};
    // Swatch names are numbered from 1 while the colour array is indexed from 0.
    for (int i = 0; i < kSwatchPictureCount; ++i) {
        add(SwatchPictureName(i + 1), Swatch(swatches[i], scale));
    }
    // Busy names are numbered from 1 and frames from 0. BusyFrame's pattern repeats every ten
    // frames.
    for (int i = 0; i < kBusyPictureCount; ++i) {
        add(BusyPictureName(i + 1), BusyFrame(i, scale));
    }
    return out;
}

}  // namespace q804::skingen
