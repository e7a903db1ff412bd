// Builds without a window system whose lock states we can read: the lamps are left out.

#include "ui/main/host_lock_state.h"

namespace q804 {
namespace {

class SilentLockSource final : public HostLockSource {
  public:
    LockStates Read() override { return {}; }
};

}  // namespace

std::unique_ptr<HostLockSource> OpenDesktopLockSource(bool /*windowsOnWayland*/) {
    return std::make_unique<SilentLockSource>();
}

}  // namespace q804
