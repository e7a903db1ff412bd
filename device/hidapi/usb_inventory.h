#pragma once

// What the kernel made of the keyboards plugged in, read from sysfs rather than asked of
// hidapi: a keyboard whose HID nodes were never made is still on the USB bus, and that is
// the first thing a user without a working keyboard needs to know.

#include <filesystem>
#include <string>
#include <vector>

#include "device/hidapi/report_descriptor.h"

namespace q804::device::hidapi {

struct HidrawNodeFacts {
    std::string name;            // "hidraw3"
    std::filesystem::path node;  // <devRoot>/hidraw3
    std::vector<std::uint8_t> descriptor;
    // Empty when the descriptor was read and parsed; otherwise why not.
    std::string descriptorProblem;
    ReportDescriptorInfo parsed;
};

struct UsbInterfaceFacts {
    int number = -1;
    std::string driver;  // empty when no driver is bound
    std::vector<HidrawNodeFacts> nodes;
};

struct UsbKeyboardFacts {
    std::string usbPath;  // the kernel's name of the port chain, "1-2.4"
    std::vector<UsbInterfaceFacts> interfaces;
};

// Every USB device with the keyboard's vendor and product ids under
// <sysRoot>/bus/usb/devices, with its interfaces and their hidraw nodes; the nodes' paths are
// made under devRoot. Sorted by USB path, interfaces by number, nodes by name.
std::vector<UsbKeyboardFacts> FindUsbKeyboards(const std::filesystem::path& sysRoot,
                                               const std::filesystem::path& devRoot);

}  // namespace q804::device::hidapi
