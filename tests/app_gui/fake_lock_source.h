#pragma once

// Lock states a test sets by hand, told without change notices (the lamps poll it).

#include "ui/main/host_lock_state.h"

namespace q804::testing {

class FakeLockSource : public HostLockSource {
  public:
    LockStates Read() override {
        ++reads;
        return states;
    }

    LockStates states{false, false, false};
    int reads = 0;
};

}  // namespace q804::testing
