/*
 * Turns the keyboard's consumer codes into shell actions, and indicator actions into the tray icon
 * to show. Only three codes map to an action; every other code gives kNone. Indicator-on shows the
 * busy icon, and indicator-off restores the icon id the caller saved.
 */
#include "shell/consumer_events.h"

#include "session/keyboard_events.h"
#include "shell/shell_messages.h"

namespace q804 {

ConsumerAction ActionOfConsumerCode(std::uint16_t code) {
    switch (code) {
        case session::kConsumerLightingChanged:
            return ConsumerAction::kReloadLighting;
        case session::kConsumerIndicatorOn:
            return ConsumerAction::kIndicatorOn;
        case session::kConsumerIndicatorOff:
            return ConsumerAction::kIndicatorOff;
        default:
            return ConsumerAction::kNone;  // 0x1801-0x1804 and everything else
    }
}

std::optional<int> TrayIconForIndicator(ConsumerAction action, int savedIconId) {
    switch (action) {
        case ConsumerAction::kIndicatorOn:
            return shell::kIconBusy;
        case ConsumerAction::kIndicatorOff:
            return savedIconId;
        default:
            // kNone and kReloadLighting leave the icon unchanged.
            return std::nullopt;
    }
}

}  // namespace q804
