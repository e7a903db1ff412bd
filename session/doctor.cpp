/*
 * Runs a fixed chain of diagnostic checks on the keyboard and gathers them into a DoctorReport,
 * reading every fact through DoctorInputs. RunDoctor finds the keyboards under the given sysfs and
 * /dev roots, then runs the usb, hid, access, owner, talk and setup checks in that order. Two
 * checks pass their outcome on through output flags. AccessCheck sets usable when a node carrying
 * the vendor collection opens, and OwnerCheck sets free when the lock could be taken. Only when
 * both flags hold does the talk exchange run; a simulated keyboard skips the USB checks and counts
 * as usable from the start.
 */
#include "session/doctor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <system_error>

#include "device/hid_service.h"
#include "device/hidapi/udev_rule.h"
#include "session/keyboard_owner.h"
#include "session/wire_trace.h"

namespace q804::session {
namespace {

namespace fs = std::filesystem;
using device::hidapi::HidrawNodeFacts;
using device::hidapi::TopLevelCollection;
using device::hidapi::UsbKeyboardFacts;

// Appended to the advice wherever the keyboard answers or describes itself in a way this program
// does not know, in HidCheck and in TalkCheck.
constexpr std::string_view kSendReport =
    "send the output of 'q804ctl report FILE' with a bug report";
// The configurator's name in the lock file (shell/app_context.cpp).
constexpr std::string_view kConfiguratorName = "q804-config";
// A group rule an administrator can write where uaccess grants nothing.
constexpr std::string_view kGroupRule =
    "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"0c45\", ATTRS{idProduct}==\"5004\", "
    "GROUP=\"plugdev\", MODE=\"0660\"";

// Masks to the low 16 bits, so at most four hex digits and the terminator fit the 8-byte buffer;
// 0xFF1C gives "FF1C", 0x12345 gives "2345", and 0x5 gives "0005".
std::string Hex4(unsigned value) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%04X", value & 0xFFFFU);
    return text.data();
}

// Joins ids as comma-separated decimals, for example {1, 2, 5} to "1,2,5"; an empty list gives an
// empty string.
std::string IdList(const std::vector<std::uint8_t>& ids) {
    std::string text;
    for (const std::uint8_t id : ids) {
        text += (text.empty() ? "" : ",") + std::to_string(id);
    }
    return text;
}

// A collection matches a filter by usage page and usage alone; its report ids play no part in the
// match.
bool Is(const TopLevelCollection& collection, const device::DeviceFilter& filter) {
    return collection.usagePage == filter.usagePage && collection.usage == filter.usage;
}

// What the program uses a collection for; empty for one it leaves alone.
std::string_view UseOf(const TopLevelCollection& collection) {
    if (Is(collection, device::kVendorCollection)) {
        return "the keyboard's settings";
    }
    if (Is(collection, device::kConsumerCollection)) {
        return "the media keys";
    }
    if (Is(collection, device::kLedCollection)) {
        return "the G-bank lamp";
    }
    // An empty view tells DescribeCollection to append no "->" part.
    return {};
}

// Builds "PAGE:USAGE", then the non-empty id lists joined by "; ", then the use. For example, page
// 0x000C, usage 0x0001 and input ids {2} with no other ids give "000C:0001 (report ids: input 2)".
// The parenthesis is left out when all three lists are empty.
std::string DescribeCollection(const TopLevelCollection& collection) {
    std::string text = Hex4(collection.usagePage) + ":" + Hex4(collection.usage);
    std::string ids;
    for (const auto& [label, list] : {std::pair{"input", &collection.inputReportIds},
                                      std::pair{"output", &collection.outputReportIds},
                                      std::pair{"feature", &collection.featureReportIds}}) {
        if (!list->empty()) {
            ids += (ids.empty() ? "" : "; ") + std::string(label) + " " + IdList(*list);
        }
    }
    if (!ids.empty()) {
        text += " (report ids: " + ids + ")";
    }
    if (const std::string_view use = UseOf(collection); !use.empty()) {
        text += " -> " + std::string(use);
    }
    return text;
}

// Flattens the nodes of every interface of every keyboard. The pointers point into `keyboards`, so
// they stay valid only while that vector lives unchanged.
std::vector<const HidrawNodeFacts*> NodesOf(const std::vector<UsbKeyboardFacts>& keyboards) {
    std::vector<const HidrawNodeFacts*> nodes;
    for (const UsbKeyboardFacts& keyboard : keyboards) {
        for (const auto& usbInterface : keyboard.interfaces) {
            for (const HidrawNodeFacts& node : usbInterface.nodes) {
                nodes.push_back(&node);
            }
        }
    }
    return nodes;
}

// True as soon as any parsed collection of the node is the vendor collection the settings use.
bool CarriesVendor(const HidrawNodeFacts& node) {
    for (const TopLevelCollection& collection : node.parsed.collections) {
        if (Is(collection, device::kVendorCollection)) {
            return true;
        }
    }
    return false;
}

// The reason goes into the details, and the advice stays empty.
DoctorCheck NotApplicable(std::string name, std::string why) {
    return DoctorCheck{std::move(name), Verdict::kNotApplicable, {std::move(why)}, {}};
}

// The verdict is a problem only when no keyboard was found. An interface without a driver is
// listed here but does not change the verdict; HidCheck uses that fact to choose its advice.
DoctorCheck UsbCheck(const std::vector<UsbKeyboardFacts>& keyboards) {
    DoctorCheck check{"usb", Verdict::kOk, {}, {}};
    if (keyboards.empty()) {
        check.verdict = Verdict::kProblem;
        check.details.push_back("no USB device 0C45:5004 is present");
        check.advice =
            "Plug the keyboard in; if it is plugged in, try another port or cable and look for "
            "USB errors in 'sudo dmesg'.";
        return check;
    }
    for (const UsbKeyboardFacts& keyboard : keyboards) {
        check.details.push_back("0C45:5004 at USB path " + keyboard.usbPath);
        for (const auto& usbInterface : keyboard.interfaces) {
            check.details.push_back(
                "  interface " + std::to_string(usbInterface.number) + ": " +
                (usbInterface.driver.empty() ? "no driver" : "driver " + usbInterface.driver));
        }
    }
    return check;
}

// The library's names for a node's collections beside the descriptor's, when they differ:
// the program goes by the descriptor, and a reader of the report should see both.
void CompareWithLibrary(const HidrawNodeFacts& node,
                        const std::vector<device::LibraryCollection>& library,
                        std::vector<std::string>& details) {
    // Keeps the library entries whose path's file name is the node's name, so an entry for
    // "/dev/hidraw3" counts for a node named "hidraw3".
    std::vector<std::string> listed;
    for (const device::LibraryCollection& entry : library) {
        if (fs::path(entry.path).filename() == node.name) {
            listed.push_back(Hex4(entry.usagePage) + ":" + Hex4(entry.usage));
        }
    }
    std::vector<std::string> declared;
    for (const TopLevelCollection& collection : node.parsed.collections) {
        declared.push_back(Hex4(collection.usagePage) + ":" + Hex4(collection.usage));
    }
    // Sorting and removing duplicates make the comparison one of sets, so a different order or a
    // repeated entry is not reported as a difference.
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    std::sort(declared.begin(), declared.end());
    declared.erase(std::unique(declared.begin(), declared.end()), declared.end());
    // No note is added when the library lists nothing for this node, when the node's descriptor
    // could not be used (its declared list would be incomplete), or when both sets agree.
    if (listed.empty() || !node.descriptorProblem.empty() || listed == declared) {
        return;
    }
    std::string names;
    for (const std::string& name : listed) {
        names += (names.empty() ? "" : ", ") + name;
    }
    details.push_back("  the HID library lists " + names +
                      " instead; the program goes by the descriptor");
}

DoctorCheck HidCheck(const std::vector<UsbKeyboardFacts>& keyboards,
                     const std::vector<device::LibraryCollection>& library) {
    DoctorCheck check{"hid", Verdict::kOk, {}, {}};
    bool vendorFound = false;
    std::vector<std::string> driverless;
    for (const UsbKeyboardFacts& keyboard : keyboards) {
        for (const auto& usbInterface : keyboard.interfaces) {
            // Driverless interface numbers decide the advice below when no hidraw node exists at
            // all.
            if (usbInterface.driver.empty()) {
                driverless.push_back(std::to_string(usbInterface.number));
            }
            for (const HidrawNodeFacts& node : usbInterface.nodes) {
                std::string line =
                    node.node.string() + " (interface " + std::to_string(usbInterface.number) + ")";
                if (!node.descriptorProblem.empty()) {
                    line += ": report descriptor unusable: " + node.descriptorProblem;
                }
                check.details.push_back(line);
                for (const TopLevelCollection& collection : node.parsed.collections) {
                    check.details.push_back("  collection " + DescribeCollection(collection));
                }
                CompareWithLibrary(node, library, check.details);
                // The vendor collection only has to appear on one node across all keyboards.
                vendorFound = vendorFound || CarriesVendor(node);
            }
        }
    }
    // Having no node at all takes precedence over a missing vendor collection. The advice differs
    // by whether some interface had no driver, which calls for loading usbhid as well as hidraw.
    if (NodesOf(keyboards).empty()) {
        check.verdict = Verdict::kProblem;
        check.details.push_back("the kernel made no hidraw node for the keyboard");
        check.advice = driverless.empty()
                           ? "Load the hidraw driver ('sudo modprobe hidraw'), then replug the "
                             "keyboard."
                           : "No driver took the keyboard's interfaces: load the HID driver "
                             "('sudo modprobe usbhid hidraw'), then replug the keyboard.";
        return check;
    }
    // The details gathered above are kept, so the report still shows what each node declares.
    if (!vendorFound) {
        check.verdict = Verdict::kProblem;
        check.details.push_back("no node has the vendor collection FF1C:0092 the settings use");
        check.advice = "This keyboard's firmware differs from the one this program knows: " +
                       std::string(kSendReport) + ".";
    }
    return check;
}

// Only a known session can give nothing. The default LoginSeat has known false, so when loginctl
// could not be asked, no seat advice is added.
bool SeatGivesNothing(const LoginSeat& seat) {
    return seat.known && (seat.remote || !seat.active || seat.seat.empty());
}

// Meant for sessions where SeatGivesNothing holds; otherwise it falls through to calling the
// session inactive. A remote login is named first, then a seatless one.
std::string SeatReason(const LoginSeat& seat) {
    if (seat.remote) {
        return "this login is remote (SSH, remote desktop)";
    }
    if (seat.seat.empty()) {
        return "this login session has no seat";
    }
    return "this login session is not the active one at " + seat.seat;
}

DoctorCheck AccessCheck(const DoctorInputs& inputs, const std::vector<UsbKeyboardFacts>& keyboards,
                        bool& usable) {
    DoctorCheck check{"access", Verdict::kOk, {}, {}};
    // Cleared first, so that the early not-applicable return leaves the talk check skipped.
    usable = false;
    const std::vector<const HidrawNodeFacts*> nodes = NodesOf(keyboards);
    if (nodes.empty()) {
        return NotApplicable("access", "no hidraw node to open");
    }
    const HidrawNodeFacts* denied = nullptr;
    std::string otherFailure;
    bool vendorOpen = false;
    for (const HidrawNodeFacts* node : nodes) {
        // Without an openNode function every node counts as opening.
        const int error = inputs.openNode ? inputs.openNode(node->node) : 0;
        if (error == 0) {
            check.details.push_back(node->node.string() + ": opens for reading and writing");
            vendorOpen = vendorOpen || CarriesVendor(*node);
            continue;
        }
        check.details.push_back(node->node.string() + ": " + std::strerror(error));
        // The first denied node is kept for the permission message, and only the first other
        // failure is turned into advice.
        if (error == EACCES || error == EPERM) {
            denied = denied != nullptr ? denied : node;
        } else if (otherFailure.empty()) {
            otherFailure = "Cannot open " + node->node.string() + ": " + std::strerror(error) +
                           "; replug the keyboard and run the doctor again.";
        }
    }
    // Only a node carrying the vendor collection makes the keyboard usable; other nodes that open
    // do not count.
    usable = vendorOpen;
    // A denial outranks any other open failure in both verdict and advice.
    if (denied != nullptr) {
        check.verdict = Verdict::kProblem;
        const std::optional<device::hidapi::UdevRuleLocation> rule = device::hidapi::LocateUdevRule(
            inputs.programDir, inputs.udevRuleDirs.value_or(device::hidapi::UdevRuleDirectories()));
        check.details.push_back(rule ? std::string("udev rule: ") + rule->file.string() +
                                           (rule->active ? " (installed)" : " (not installed)")
                                     : "udev rule: not found");
        if (inputs.seat.known) {
            check.details.push_back(std::string("login session: ") +
                                    (inputs.seat.remote ? "remote" : "local") + ", " +
                                    (inputs.seat.active ? "active" : "inactive") + ", seat " +
                                    (inputs.seat.seat.empty() ? "none" : inputs.seat.seat));
        }
        // If the rule is already installed and this session is one it grants nothing to,
        // installing it is no remedy. The advice is then a login at the seat, or a group rule.
        if (rule && rule->active && SeatGivesNothing(inputs.seat)) {
            check.advice = SeatReason(inputs.seat) +
                           ", and the udev rule grants the keyboard only to the active login "
                           "at the computer's own seat: log in there, or ask the administrator "
                           "for a group rule such as " +
                           std::string(kGroupRule) + " with your user in that group.";
        } else {
            check.advice = device::hidapi::PermissionDeniedMessage(denied->node.string(), rule);
            // Installing the rule alone would not help this login: say so now, not after.
            if (SeatGivesNothing(inputs.seat)) {
                check.advice += " But " + SeatReason(inputs.seat) +
                                ", which the rule grants nothing: log in at the computer's own "
                                "seat, or ask the administrator for a group rule such as " +
                                std::string(kGroupRule) + ".";
            }
        }
    } else if (!otherFailure.empty()) {
        check.verdict = Verdict::kProblem;
        check.advice = otherFailure;
    }
    return check;
}

// The holder's process id out of the lock's "name (process N)".
std::string ProcessOf(const std::string& message) {
    // Takes the text between "(process " and the next ")", so "q804-config (process 1234)" gives
    // "1234". A missing marker or a missing closing parenthesis gives an empty string.
    const std::string marker = "(process ";
    const std::size_t at = message.find(marker);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = at + marker.size();
    const std::size_t end = message.find(')', start);
    return end == std::string::npos ? std::string() : message.substr(start, end - start);
}

// Tries the lock with no wait and releases it at once, so the doctor never keeps the keyboard from
// its owner. `free` is set only on that success.
DoctorCheck OwnerCheck(const DoctorInputs& inputs, bool& free) {
    free = false;
    // An empty lock path means the lock cannot be known; the reason kept in lockProblem becomes
    // the advice, and `free` stays false.
    if (inputs.lockFile.empty()) {
        return DoctorCheck{
            "owner", Verdict::kProblem, {"the keyboard's lock cannot be used"}, inputs.lockProblem};
    }
    Result<KeyboardOwner> owner =
        KeyboardOwner::Acquire(inputs.lockFile, "q804ctl doctor", std::chrono::milliseconds{0});
    if (owner) {
        owner.value().Release();
        free = true;
        return DoctorCheck{"owner", Verdict::kOk, {"no other program holds the keyboard"}, {}};
    }
    DoctorCheck check{"owner", Verdict::kProblem, {owner.error().message}, {}};
    // For a failure other than the lock being in use, the error's own message is the best advice
    // there is.
    if (owner.error().code != ErrorCode::kInUse) {
        check.advice = owner.error().message;
        return check;
    }
    const std::string process = ProcessOf(owner.error().message);
    // The configurator is recognised by its name in the holder's message, and only then is its
    // window suggested. The kill hint appears only when a process id could be read.
    if (owner.error().message.find(kConfiguratorName) != std::string::npos) {
        check.advice = "The configurator" + (process.empty() ? "" : " (process " + process + ")") +
                       " holds the keyboard: make the change in its window, or quit it" +
                       (process.empty() ? "" : " ('kill " + process + "')") +
                       " and run q804ctl again.";
    } else {
        check.advice = "Another program holds the keyboard, as " + inputs.lockFile.string() +
                       " says: wait for it to finish, or end it" +
                       (process.empty() ? "" : " ('kill " + process + "')") + ".";
    }
    return check;
}

DoctorCheck TalkCheck(const DoctorInputs& inputs) {
    if (!inputs.talk) {
        return NotApplicable("talk", "no exchange was asked for");
    }
    const TalkOutcome outcome = inputs.talk();
    DoctorCheck check{"talk", outcome.ok ? Verdict::kOk : Verdict::kProblem, outcome.details, {}};
    // The time is recorded whether or not the exchange succeeded.
    check.details.push_back("took " + std::to_string(outcome.took.count()) + " ms");
    if (!outcome.ok) {
        // Put first, so the cause heads the details ahead of the replies.
        check.details.insert(check.details.begin(), outcome.problem);
        check.advice =
            "The keyboard's reply is not what this program expects: " + std::string(kSendReport) +
            ".";
    }
    return check;
}

// Uses the error_code overload, so a missing or unreachable path gives false rather than throwing.
// Readability is asked of the system with access(R_OK).
bool Readable(const fs::path& path) {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error) && ::access(path.c_str(), R_OK) == 0;
}

bool HasLanguageFile(const fs::path& dataDir) {
    std::error_code error;
    // Stops at the first iteration error, so a missing or unreadable data folder counts as having
    // no language file.
    for (fs::directory_iterator it(dataDir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("Lang") && name.ends_with(".ini") && Readable(it->path())) {
            return true;
        }
    }
    return false;
}

// A settings file that does not exist yet is not a problem, but one that exists and cannot be read
// is. When the per-user folder itself failed, the settings file is not looked at.
DoctorCheck SetupCheck(const DoctorInputs& inputs) {
    DoctorCheck check{"setup", Verdict::kOk, {"version " + inputs.version}, {}};
    std::vector<std::string> missing;
    if (inputs.perUser.problem) {
        missing.push_back("the per-user folder: " + inputs.perUser.problem->message);
    } else {
        check.details.push_back("per-user folder: " + inputs.perUser.folder.string());
        std::error_code error;
        if (!fs::exists(inputs.perUser.settingsFile, error)) {
            check.details.push_back("settings file: not written yet");
        } else if (Readable(inputs.perUser.settingsFile)) {
            check.details.push_back("settings file: " + inputs.perUser.settingsFile.string());
        } else {
            missing.push_back("the settings file " + inputs.perUser.settingsFile.string() +
                              " cannot be read");
        }
    }
    const ProgramPaths& paths = inputs.programPaths;
    check.details.push_back("data folder: " + paths.dataDir.string());
    if (!HasLanguageFile(paths.dataDir)) {
        missing.push_back("no language file (Lang*.ini) in " + paths.dataDir.string());
    }
    std::error_code error;
    if (!fs::is_directory(paths.skinDir, error)) {
        missing.push_back("no skins folder " + paths.skinDir.string());
    }
    if (!Readable(paths.userModeTemplate)) {
        missing.push_back("the user-mode template " + paths.userModeTemplate.string() +
                          " cannot be read");
    }
    // Every missing item goes into the details, but the advice names only the first.
    if (!missing.empty()) {
        check.verdict = Verdict::kProblem;
        check.details.insert(check.details.end(), missing.begin(), missing.end());
        check.advice = "Reinstall the program: " + missing.front() + ".";
    }
    return check;
}

}  // namespace

std::string_view VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::kOk:
            return "ok";
        case Verdict::kProblem:
            return "problem";
        case Verdict::kNotApplicable:
            return "not applicable";
    }
    // Reached only for a value outside the enumerators; it reads as a problem.
    return "problem";
}

int DoctorReport::ExitCode() const {
    constexpr int kAllOk = 0;
    constexpr int kProblem = 1;
    constexpr int kNoKeyboard = 3;
    // Checked before the problems, so with no keyboard on the bus the code is 3 even though the
    // usb check reported a problem. A simulated report never gives 3.
    if (!simulated && keyboards.empty()) {
        return kNoKeyboard;
    }
    for (const DoctorCheck& check : checks) {
        if (check.verdict == Verdict::kProblem) {
            return kProblem;
        }
    }
    return kAllOk;
}

DoctorReport RunDoctor(const DoctorInputs& inputs) {
    DoctorReport report;
    report.simulated = inputs.simulated;
    // A simulated keyboard counts as usable from the start, since no access check runs for it.
    bool usable = inputs.simulated;
    if (inputs.simulated) {
        constexpr std::string_view kSimulated = "the simulated keyboard is not on USB";
        report.checks.push_back(NotApplicable("usb", std::string(kSimulated)));
        report.checks.push_back(NotApplicable("hid", std::string(kSimulated)));
        report.checks.push_back(NotApplicable("access", std::string(kSimulated)));
    } else {
        report.keyboards = device::hidapi::FindUsbKeyboards(inputs.sysRoot, inputs.devRoot);
        report.checks.push_back(UsbCheck(report.keyboards));
        if (report.keyboards.empty()) {
            report.checks.push_back(NotApplicable("hid", "no keyboard on USB"));
            report.checks.push_back(NotApplicable("access", "no keyboard on USB"));
        } else {
            report.checks.push_back(
                HidCheck(report.keyboards, inputs.libraryCollections
                                               ? inputs.libraryCollections()
                                               : std::vector<device::LibraryCollection>{}));
            report.checks.push_back(AccessCheck(inputs, report.keyboards, usable));
        }
    }
    bool free = false;
    report.checks.push_back(OwnerCheck(inputs, free));
    // The reasons to skip the talk are tried in order: no keyboard, then no usable vendor node,
    // then the lock held elsewhere.
    if (!inputs.simulated && report.keyboards.empty()) {
        report.checks.push_back(NotApplicable("talk", "no keyboard on USB"));
    } else if (!usable) {
        report.checks.push_back(NotApplicable("talk", "no node of the keyboard's settings opens"));
    } else if (!free) {
        report.checks.push_back(NotApplicable("talk", "another program holds the keyboard"));
    } else {
        report.checks.push_back(TalkCheck(inputs));
    }
    report.checks.push_back(SetupCheck(inputs));
    return report;
}

}  // namespace q804::session
