/*
 * Without X, no probe exists and callers get null.
 */
#include "ui/main/x_tray_probe.h"

namespace q804 {

std::unique_ptr<XTrayProbe> OpenXTrayProbe() {
    return nullptr;
}

}  // namespace q804
