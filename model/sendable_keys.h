#pragma once

// Which key codes a key can be given as its new meaning. A key assignment reaches the
// keyboard as a modifier, mouse-button or wheel record, or as a keyboard-page usage; the
// keyboard has no key record for anything else. System keys and keys without a usage would
// arrive as a record that does nothing, and the media and office pseudo-keys as usage bytes
// that the keyboard page gives to other keys. Both front ends refuse such keys rather than
// store a key that silently stops working.

#include <cstdint>

#include "model/key_tables.h"

namespace q804::model {

// The device usage bytes that stand for the media and office pseudo-keys (0xC0 + consumer
// table index, then Zoom-, Zoom+, Word and Excel). They are not keyboard-page usages.
inline constexpr std::uint8_t kFirstPseudoKeyUsage = kFirstConsumerDeviceUsage;
inline constexpr std::uint8_t kLastPseudoKeyUsage = 0xD5;

// True when a key assignment to this code gives a live record on the keyboard: the eight
// modifiers, the three mouse buttons, the two wheel steps and every key with a real
// keyboard-page usage. False for no key, G keys, codes that only fold onto another key's
// slot, and everything above.
bool KeyboardCanSend(KeyCode code);

// True when a macro action with this code plays on the keyboard: every key a key assignment
// can send, and the system keys (Power, Sleep, Wake), which the macro area carries as
// generic-desktop records although no key record can hold them.
bool MacroCanSend(KeyCode code);

}  // namespace q804::model
