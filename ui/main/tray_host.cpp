#include "ui/main/tray_host.h"

#include <cstdint>

#include "ui/main/app_icons.h"
#include "ui/main/notification_area.h"

namespace q804 {

namespace {

class SystemTray final : public TrayHost {
  public:
    // Made only once an area is here: Qt picks the protocol at the icon's first use.
    bool Create(int iconId, const QString& tooltip) override {
        if (!area_.Available()) {
            return false;
        }
        iconGeneration_ = area_.Generation();
        return icon_.Create(AppIcon(iconId), tooltip);
    }
    void SetIcon(int iconId) override { icon_.SetIcon(AppIcon(iconId)); }
    void Remove() override { icon_.Remove(); }
    // An icon made for an area that was replaced since (a panel restarted) is gone with it.
    bool IsShown() const override {
        return icon_.IsShown() && iconGeneration_ == area_.Generation();
    }
    bool AreaAvailable() const override { return area_.Available(); }
    void LookAtArea() override { area_.Look(); }
    void SetMenu(CTrayIcon::MenuBuilder builder, CTrayIcon::CommandHandler handler,
                 std::function<void()> beforeMenu) override {
        icon_.SetMenuBuilder(std::move(builder));
        icon_.SetCommandHandler(std::move(handler));
        icon_.SetBeforeMenu(std::move(beforeMenu));
    }

  private:
    NotificationArea area_;
    std::uint64_t iconGeneration_ = 0;
    CTrayIcon icon_;
};

}  // namespace

std::unique_ptr<TrayHost> MakeSystemTray() {
    return std::make_unique<SystemTray>();
}

}  // namespace q804
