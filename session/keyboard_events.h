#pragma once

// The consumer codes the keyboard sends of its own accord that the session passes on
// (SessionEvents::consumerCode): the front ends tell them apart with these names, without the
// device link that receives them.

#include "device/wire_layout.h"

namespace q804::session {

using device::kConsumerIndicatorOff;
using device::kConsumerIndicatorOn;
using device::kConsumerLightingChanged;

}  // namespace q804::session
