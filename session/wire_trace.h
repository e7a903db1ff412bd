#pragma once

// The wire trace of a session's transfers, as the front ends switch it on: q804ctl's --trace
// writes it to standard error, the configurator to the file Q804_WIRE_TRACE names. The lines
// are the device layer's; the front ends reach them only here, as they reach the keyboard
// only through the session.

#include <functional>
#include <memory>
#include <ostream>

#include "common/result.h"
#include "device/wire_trace.h"

namespace q804::session {

using TraceObserver = device::TransferEngine::TraceObserver;

// Trace lines written to out, which must outlive the session.
inline TraceObserver TraceTo(std::ostream& out) {
    return device::TraceWriter::ObserverOf(std::make_shared<device::TraceWriter>(out));
}

// None (an empty observer) when Q804_WIRE_TRACE is unset or empty, one appending to the file
// it names otherwise, or an error when that file cannot be opened.
inline Result<TraceObserver> TraceFromEnvironment(
    const std::function<const char*(const char*)>& getenv) {
    return device::TraceObserverFromEnvironment(getenv);
}

}  // namespace q804::session
