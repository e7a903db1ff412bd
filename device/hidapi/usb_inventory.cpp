/*
 * Reads sysfs under sysRoot/bus/usb/devices for USB devices whose idVendor and idProduct match the
 * keyboard's ids. For each match it collects the interfaces, each with its number and bound
 * driver. Under every HID device of an interface it gathers the hidraw nodes, with the node's
 * report descriptor read and parsed. Nothing here fails as a whole: an unreadable attribute reads
 * as empty text and an unreadable directory as no children. A descriptor that cannot be read or
 * parsed is recorded in descriptorProblem. Directory entries are sorted, so the result does not
 * depend on the order the filesystem lists them in.
 */
#include "device/hidapi/usb_inventory.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "common/file_io.h"
#include "device/hid_service.h"

namespace q804::device::hidapi {
namespace {

namespace fs = std::filesystem;

// sysfs attributes are a line of text; anything longer is not the attribute.
constexpr std::uintmax_t kMaxTextAttributeSize = 4096;
// The report descriptor attribute is declared at the kernel's largest size.
constexpr std::uintmax_t kMaxDescriptorFileSize = 65536;

// Any read failure, including a file over 4096 bytes, gives empty text, which callers treat as an
// absent attribute.
std::string Attribute(const fs::path& file) {
    Result<std::vector<std::uint8_t>> bytes = ReadRegularFile(file, kMaxTextAttributeSize);
    if (!bytes.ok()) {
        return {};
    }
    std::string text(bytes.value().begin(), bytes.value().end());
    // sysfs ends attributes with a newline, so "0c45\n" becomes "0c45".
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// The whole text must be hex: "5004" matches 0x5004, while "5004x" fails because parsing stops
// before the end, and empty text never matches.
bool HasHexValue(const fs::path& file, std::uint16_t expected) {
    const std::string text = Attribute(file);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() &&
           value == expected;
}

std::vector<fs::path> Children(const fs::path& dir) {
    std::vector<fs::path> children;
    std::error_code error;
    // An error ends the walk quietly, so a missing directory yields no children and a failing one
    // yields those read so far.
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        children.push_back(it->path());
    }
    // The sort is by path text, so "hidraw10" comes before "hidraw2".
    std::sort(children.begin(), children.end());
    return children;
}

// The descriptor is read from the HID device directory that holds the hidraw entry. A read failure
// leaves descriptor empty. A parse failure keeps the raw bytes and leaves parsed at its default.
HidrawNodeFacts NodeFacts(const fs::path& hidDevice, const std::string& name,
                          const fs::path& devRoot) {
    HidrawNodeFacts node;
    node.name = name;
    node.node = devRoot / name;
    Result<std::vector<std::uint8_t>> bytes =
        ReadRegularFile(hidDevice / "report_descriptor", kMaxDescriptorFileSize);
    if (!bytes.ok()) {
        node.descriptorProblem = bytes.error().message;
        return node;
    }
    node.descriptor = std::move(bytes).value();
    Result<ReportDescriptorInfo> parsed = ParseReportDescriptor(node.descriptor);
    if (parsed.ok()) {
        node.parsed = std::move(parsed).value();
    } else {
        node.descriptorProblem = parsed.error().message;
    }
    return node;
}

UsbInterfaceFacts InterfaceFacts(const fs::path& interfaceDir, const fs::path& devRoot) {
    UsbInterfaceFacts facts;
    const std::string number = Attribute(interfaceDir / "bInterfaceNumber");
    int value = -1;
    // sysfs gives the interface number in hex, so "0a" is 10; text that does not parse leaves
    // number at -1.
    if (std::from_chars(number.data(), number.data() + number.size(), value, 16).ec ==
        std::errc()) {
        facts.number = value;
    }
    std::error_code error;
    // The driver link's last component is the bound driver's name; no link leaves driver empty.
    const fs::path driver = fs::read_symlink(interfaceDir / "driver", error);
    if (!error) {
        facts.driver = driver.filename().string();
    }
    // The HID devices the driver made ("0003:0C45:5004.0001"), each with its hidraw nodes.
    for (const fs::path& child : Children(interfaceDir)) {
        // A failed check reads as false, so that child is skipped.
        if (!fs::is_directory(child / "hidraw", error)) {
            continue;
        }
        for (const fs::path& hidraw : Children(child / "hidraw")) {
            const std::string name = hidraw.filename().string();
            if (name.starts_with("hidraw")) {
                facts.nodes.push_back(NodeFacts(child, name, devRoot));
            }
        }
    }
    return facts;
}

}  // namespace

std::vector<UsbKeyboardFacts> FindUsbKeyboards(const fs::path& sysRoot, const fs::path& devRoot) {
    std::vector<UsbKeyboardFacts> keyboards;
    for (const fs::path& device : Children(sysRoot / "bus" / "usb" / "devices")) {
        const std::string usbPath = device.filename().string();
        // Interfaces ("1-2:1.0") are listed beside their devices; only devices have ids.
        if (usbPath.find(':') != std::string::npos ||
            !HasHexValue(device / "idVendor", kVendorId) ||
            !HasHexValue(device / "idProduct", kProductId)) {
            continue;
        }
        UsbKeyboardFacts keyboard;
        keyboard.usbPath = usbPath;
        for (const fs::path& child : Children(device)) {
            // Only entries prefixed with the device's name and ':' belong to it: "1-2:1.0" belongs
            // to "1-2", but "1-2.4:1.0" does not.
            if (child.filename().string().starts_with(usbPath + ":")) {
                keyboard.interfaces.push_back(InterfaceFacts(child, devRoot));
            }
        }
        // Interfaces whose number could not be read (-1) sort first.
        std::sort(keyboard.interfaces.begin(), keyboard.interfaces.end(),
                  [](const auto& a, const auto& b) { return a.number < b.number; });
        keyboards.push_back(std::move(keyboard));
    }
    return keyboards;
}

}  // namespace q804::device::hidapi
