#pragma once

// The keyboard's service while another program holds the keyboard. Until the real service is
// attached it reports no keyboard and sends nothing, so nothing this program does can reach
// the keyboard between the other program's reports; the lasting reads registered meanwhile
// are kept and handed to the real service when it comes, which then announces its keyboards
// to them as an arrival.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "device/hid_service.h"

namespace q804::session {

class DeferredService : public device::HidService {
  public:
    // Takes over a started service; from now on every request goes to it.
    void Attach(std::unique_ptr<device::HidService> inner);
    bool attached() const;

    int Init() override { return 1; }
    void End() override;
    int RequestGetDeviceCount(const device::DeviceFilter& filter, std::uint32_t key) override;
    int RequestWriteOne(const device::DeviceFilter& filter, std::span<const std::uint8_t, 64> data,
                        std::uint32_t key) override;
    void RequestAsyncRead(const device::DeviceFilter& filter, device::NotificationCallback callback,
                          std::uint32_t tag, std::uint32_t key, std::uint32_t& unitId) override;
    void RequestStatusWrite(const device::DeviceFilter& filter,
                            device::NotificationCallback callback, std::uint32_t tag,
                            std::span<const std::uint8_t> data, std::uint32_t key,
                            std::uint32_t& unitId) override;
    void DeleteRequestFromUnitId(std::uint32_t unitId) override;

  private:
    // A lasting read by this service's own id, which callers keep before and after the real
    // service comes; innerUnit is the real service's id for it (0: none yet). Own ids start
    // high so that they never meet the real service's ids of status writes.
    struct Registration {
        device::DeviceFilter filter;
        device::NotificationCallback callback;
        std::uint32_t tag = 0;
        std::uint32_t key = 0;
        std::uint32_t innerUnit = 0;
    };
    std::shared_ptr<device::HidService> Inner() const;

    mutable std::mutex mutex_;
    std::shared_ptr<device::HidService> inner_;
    std::map<std::uint32_t, Registration> registrations_;
    std::uint32_t nextUnit_ = 0x80000001u;
    bool ended_ = false;
};

}  // namespace q804::session
