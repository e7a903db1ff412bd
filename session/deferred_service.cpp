#include "session/deferred_service.h"

#include <vector>

namespace q804::session {

using device::DeviceFilter;
using device::HidNotification;
using device::NotificationCallback;
using device::NotificationKind;

std::shared_ptr<device::HidService> DeferredService::Inner() const {
    std::lock_guard lock(mutex_);
    return inner_;
}

bool DeferredService::attached() const {
    return Inner() != nullptr;
}

void DeferredService::Attach(std::unique_ptr<device::HidService> service) {
    std::shared_ptr<device::HidService> inner(std::move(service));
    std::vector<std::pair<std::uint32_t, Registration>> lasting;
    {
        std::lock_guard lock(mutex_);
        if (ended_ || inner_) {
            inner->End();
            return;
        }
        inner_ = inner;
        lasting.assign(registrations_.begin(), registrations_.end());
    }
    // Handed on outside the lock: the real service may deliver at once, on its own thread,
    // to handlers that ask this service again.
    for (auto& [unit, registration] : lasting) {
        std::uint32_t innerUnit = 0;
        inner->RequestAsyncRead(registration.filter, registration.callback, registration.tag,
                                registration.key, innerUnit);
        std::lock_guard lock(mutex_);
        auto it = registrations_.find(unit);
        if (it == registrations_.end()) {
            inner->DeleteRequestFromUnitId(innerUnit);  // ended meanwhile
        } else {
            it->second.innerUnit = innerUnit;
        }
    }
    // The keyboards were there all along for the real service: to this program they arrive
    // now.
    const DeviceFilter vendor = device::kVendorCollection;
    const int count = inner->RequestGetDeviceCount(
        vendor, device::RequestKey(vendor, false, device::kTagNone, {}));
    if (count <= 0) {
        return;
    }
    for (const auto& [unit, registration] : lasting) {
        HidNotification arrival;
        arrival.kind = NotificationKind::kDeviceSetChanged;
        arrival.tag = registration.tag;
        arrival.count = static_cast<std::uint32_t>(count);
        (void)registration.callback(arrival);  // every callback answers 1
    }
}

void DeferredService::End() {
    std::shared_ptr<device::HidService> inner;
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        inner = inner_;
    }
    if (inner) {
        inner->End();
    }
}

int DeferredService::RequestGetDeviceCount(const DeviceFilter& filter, std::uint32_t key) {
    auto inner = Inner();
    return inner ? inner->RequestGetDeviceCount(filter, key) : 0;
}

int DeferredService::RequestWriteOne(const DeviceFilter& filter,
                                     std::span<const std::uint8_t, 64> data, std::uint32_t key) {
    auto inner = Inner();
    return inner ? inner->RequestWriteOne(filter, data, key) : -1;
}

void DeferredService::RequestAsyncRead(const DeviceFilter& filter, NotificationCallback callback,
                                       std::uint32_t tag, std::uint32_t key,
                                       std::uint32_t& unitId) {
    std::shared_ptr<device::HidService> inner;
    {
        // Noted and checked in one step, so that an Attach meanwhile either finds the read
        // noted or is seen here.
        std::lock_guard lock(mutex_);
        unitId = nextUnit_++;
        registrations_[unitId] = Registration{filter, callback, tag, key, 0};
        inner = inner_;
    }
    if (!inner) {
        return;
    }
    std::uint32_t innerUnit = 0;
    inner->RequestAsyncRead(filter, std::move(callback), tag, key, innerUnit);
    std::lock_guard lock(mutex_);
    if (auto it = registrations_.find(unitId); it != registrations_.end()) {
        it->second.innerUnit = innerUnit;
    }
}

void DeferredService::RequestStatusWrite(const DeviceFilter& filter, NotificationCallback callback,
                                         std::uint32_t tag, std::span<const std::uint8_t> data,
                                         std::uint32_t key, std::uint32_t& unitId) {
    // Without the keyboard there is nobody to write to: no outcome comes, as for a keyboard
    // that is not there. With it, the real service's id is the caller's.
    unitId = 0;
    if (auto inner = Inner()) {
        inner->RequestStatusWrite(filter, std::move(callback), tag, data, key, unitId);
    }
}

void DeferredService::DeleteRequestFromUnitId(std::uint32_t unitId) {
    std::uint32_t innerUnit = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = registrations_.find(unitId);
        if (it == registrations_.end()) {
            innerUnit = unitId;  // one of the real service's own
        } else {
            innerUnit = it->second.innerUnit;
            registrations_.erase(it);
        }
    }
    if (auto inner = Inner(); inner && innerUnit != 0) {
        inner->DeleteRequestFromUnitId(innerUnit);
    }
}

}  // namespace q804::session
