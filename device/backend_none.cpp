/*
 * Every entry point fails or comes back empty, so front ends built without hidapi get an error
 * instead of a service.
 */
#include "device/backend.h"

namespace q804::device {

Result<std::unique_ptr<HidService>> CreateHardwareService() {
    return Error{"hidapi backend not built"};
}

std::string HardwareServiceProblem(const HidService&) {
    return {};
}

std::vector<LibraryCollection> ListLibraryCollections() {
    return {};
}

}  // namespace q804::device
