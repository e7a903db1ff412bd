/*
 * Shows an animated busy picture on a skinned dialog. The constructor places the picture and loads
 * its frames. Show starts cycling the frames on a timer, and Hide stops it after a delay unless
 * Show is called again first.
 */
#include "ui/main/busy_indicator.h"

#include "ui/skin/layout/skin_keys.h"
#include "ui/skin/skin_dialog.h"

namespace q804 {

BusyIndicator::BusyIndicator(CBaseDialog& dialog)
    : QObject(&dialog), picture_(new ColorStatic(&dialog)) {
    dialog.PlaceFromSkin(*picture_, "CONTROL_JDTStatic");
    for (int n = 1; n <= kBusyPictureCount; ++n) {
        auto picture = dialog.LoadPanelPicture(BusyPictureName(n));
        // A missing frame stays as an empty image, so frame positions still match the picture
        // numbers.
        frames_.push_back(picture ? picture.value() : QImage());
    }
    picture_->hide();
    timer_.setInterval(kFramePeriodMs);
    connect(&timer_, &QTimer::timeout, this, &BusyIndicator::Advance);
}

void BusyIndicator::Show() {
    ++generation_;
    shown_ = true;
    frame_ = 0;
    picture_->SetPicture(frames_.empty() ? QImage() : frames_.front());
    picture_->show();
    picture_->raise();
    timer_.start();
}

void BusyIndicator::Hide() {
    // Each Show or Hide bumps the generation. A pending hide from an earlier call then sees a
    // mismatch and does nothing.
    const unsigned generation = ++generation_;
    QTimer::singleShot(kHideDelayMs, this, [this, generation] {
        if (generation != generation_) {
            return;  // shown again meanwhile
        }
        timer_.stop();
        picture_->hide();
        shown_ = false;
    });
}

void BusyIndicator::Advance() {
    if (frames_.empty()) {
        return;
    }
    frame_ = (frame_ + 1) % static_cast<int>(frames_.size());
    picture_->SetPicture(frames_[static_cast<std::size_t>(frame_)]);
}

}  // namespace q804
