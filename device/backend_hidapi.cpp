/*
 * Builds the hardware service on hidapi: creation and Init failures become Errors carrying the
 * backend's last error text when it has one, and the collection listing opens its own HidIo for
 * one enumeration.
 */
#include "device/backend.h"
#include "device/hidapi/hidapi_io.h"
#include "device/hidapi/hidapi_service.h"

namespace q804::device {

Result<std::unique_ptr<HidService>> CreateHardwareService() {
    std::unique_ptr<HidService> service = CreateHidapiService();
    if (!service) {
        return Error{"the hidapi backend could not be created"};
    }
    if (service->Init() <= 0) {
        std::string why = HidapiLastError(*service);
        return Error{why.empty() ? "the hidapi backend could not start" : why};
    }
    return service;
}

std::string HardwareServiceProblem(const HidService& service) {
    return HidapiLastError(service);
}

std::vector<LibraryCollection> ListLibraryCollections() {
    std::vector<LibraryCollection> listed;
    std::unique_ptr<hidapi::HidIo> io = hidapi::CreateHidapiIo();
    // A library that cannot start yields an empty list, as a build without a backend does.
    if (!io->Init().ok()) {
        return listed;
    }
    for (const hidapi::HidDeviceEntry& entry : io->Enumerate(kVendorId, kProductId)) {
        listed.push_back({entry.path, entry.usagePage, entry.usage});
    }
    io->Exit();
    return listed;
}

}  // namespace q804::device
