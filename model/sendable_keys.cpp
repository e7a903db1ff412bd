#include "model/sendable_keys.h"

namespace q804::model {

namespace {

constexpr bool IsPseudoKeyUsage(std::uint16_t usage) {
    return usage >= kFirstPseudoKeyUsage && usage <= kLastPseudoKeyUsage;
}

}  // namespace

bool KeyboardCanSend(KeyCode code) {
    // A code outside the key code space folds onto some row's slot (0x1B0 onto B's); that
    // row's usage is not this code's.
    if (CodeOfKeySlot(KeySlotOfCode(code)) != code) {
        return false;
    }
    switch (code) {
        case kMouseLeft:
        case kMouseRight:
        case kMouseMiddle:
        case kWheelUp:
        case kWheelDown:
            return true;
        default:
            break;
    }
    // The modifiers are among these: their usages 0xE0-0xE7 lie on the keyboard page too.
    const HidUsage usage = UsageOfKeyCode(code);
    return usage.kind == UsageKind::kKeyboard && !IsPseudoKeyUsage(usage.usage);
}

bool MacroCanSend(KeyCode code) {
    if (KeyboardCanSend(code)) {
        return true;
    }
    const HidUsage usage = UsageOfKeyCode(code);
    return usage.kind == UsageKind::kGenericDesktop && usage.usage != 0 &&
           CodeOfKeySlot(KeySlotOfCode(code)) == code;
}

}  // namespace q804::model
