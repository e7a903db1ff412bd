#pragma once

// What the session's own parts (the lighting) use of the open keyboard: its transfer engine
// under the session's access group, and the rule that a write counts only once the keyboard
// kept it. Made by the keyboard session for its parts; front ends never see it.

#include <functional>
#include <mutex>

#include "common/result.h"
#include "device/transfer_engine.h"

namespace q804::session {

class KeyboardAccess {
  public:
    KeyboardAccess(std::recursive_mutex& group, device::TransferEngine& engine,
                   std::function<Status(Status)> kept)
        : group_(group), engine_(engine), kept_(std::move(kept)) {}

    // Held for a whole begin ... end group, so no other thread's reports land inside it.
    std::unique_lock<std::recursive_mutex> Group() const { return std::unique_lock(group_); }
    device::TransferEngine& engine() const { return engine_; }
    // A write the keyboard took, failed when a simulated keyboard could not keep it.
    Status Kept(Status written) const { return kept_(std::move(written)); }

  private:
    std::recursive_mutex& group_;
    device::TransferEngine& engine_;
    std::function<Status(Status)> kept_;
};

}  // namespace q804::session
