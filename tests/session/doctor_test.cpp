// The doctor's checks against a fake sysfs tree and a fake device bus (which nodes open, with
// which error): for each way a real keyboard can fail to answer, the verdicts, the advice
// and the exit code.

#include "session/doctor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "session/keyboard_owner.h"
#include "tests/device_hidapi/keyboard_descriptors.h"
#include "tests/support/temp_dir.h"

namespace q804::session {
namespace {

namespace fs = std::filesystem;
using device::hidapi::testing::ConsumerCollectionBytes;
using device::hidapi::testing::SharedNodeDescriptor;
using q804::testing::TempDir;

// The rule file's name as the fixture writes it beside the program or into the rules folder; the
// advice for the case with no rule anywhere spells the same name out literally.
constexpr std::string_view kRuleName = "70-veltrano-q804.rules";
// Stands for the fixture's folder in the expected advice.
constexpr std::string_view kDir = "<DIR>";

class DoctorFixture {
  public:
    DoctorFixture() {
        inputs.sysRoot = dir / "sys";
        inputs.devRoot = dir / "dev";
        inputs.programDir = dir / "prefix/bin";
        inputs.udevRuleDirs = std::vector<fs::path>{dir / "etc/udev/rules.d"};
        // Looks nodes up by file name only, so any path ending in hidraw3 gets hidraw3's error; a
        // name never registered answers ENOENT, like a node that does not exist.
        inputs.openNode = [this](const fs::path& node) {
            auto found = openErrors.find(node.filename().string());
            return found == openErrors.end() ? ENOENT : found->second;
        };
        // Fields in order known, remote, active, seat (as the cases below vary them): a known,
        // local, active login at seat0.
        inputs.seat = LoginSeat{true, false, true, "seat0"};
        inputs.lockFile = dir / "run/keyboard.lock";
        // The lock file's folder must exist, so that the cases that take the keyboard through
        // KeyboardOwner have somewhere to put the lock.
        fs::create_directories(dir / "run");
        // Reads the member talk at call time, not at construction, so a case that replaces f.talk
        // later is what the doctor sees. The counter shows how many times the exchange was
        // attempted.
        inputs.talk = [this] {
            ++talks;
            return talk;
        };
        inputs.programPaths.dataDir = dir / "data";
        inputs.programPaths.skinDir = dir / "data/Skins";
        // The template gets content so it exists; the missing-file case deletes it to turn setup
        // into a problem.
        inputs.programPaths.userModeTemplate = dir.Write("data/Skins/UserDengColor_3.userd", "x");
        dir.Write("data/Lang0409.ini", "[Lang]\n");
        inputs.perUser.folder = dir / "home/Veltrano Q804 RGB";
        inputs.perUser.settingsFile = dir.Write("home/Veltrano Q804 RGB/zmkb.ini", "");
        inputs.version = "9.9.9";
        // By default the exchange succeeds with one detail line, so any case that reaches it gets
        // talk=ok unless it replaces this outcome.
        talk.ok = true;
        talk.details = {"firmware version 0x0109"};
    }

    // The keyboard at USB path 1-2 with one interface; with a driver, one hidraw node per
    // descriptor.
    void PlugIn(bool driver, const std::vector<std::vector<std::uint8_t>>& descriptors) {
        // The ids are written lowercase with a trailing newline, as sysfs holds them; the report
        // later shows them as 0C45:5004.
        const std::string device = "sys/bus/usb/devices/1-2/";
        dir.Write(device + "idVendor", "0c45\n");
        dir.Write(device + "idProduct", "5004\n");
        // Another device on the bus, and the interface listed beside the device as sysfs does.
        dir.Write("sys/bus/usb/devices/1-1/idVendor", "046d\n");
        // Same product id under another vendor, at 1-1: ShowsTheKernelsFactsOfTheKeyboardOnly
        // expects this device to be left out.
        dir.Write("sys/bus/usb/devices/1-1/idProduct", "5004\n");
        // The interface folder is named device:configuration.interface, here 1-2:1.0, inside the
        // device's folder.
        const std::string usbInterface = device + "1-2:1.0/";
        dir.Write(usbInterface + "bInterfaceNumber", "00\n");
        // Without a driver the interface has no driver link and no HID children, which the
        // no-driver case expects to give hid=problem.
        if (!driver) {
            return;
        }
        fs::create_directories(dir / "sys/bus/usb/drivers/usbhid");
        // The driver is a link to a folder named usbhid; the report shows interface 0 with driver
        // usbhid, the name of the link's target.
        fs::create_directory_symlink(dir / "sys/bus/usb/drivers/usbhid",
                                     dir / (usbInterface + "driver"));
        for (std::size_t i = 0; i < descriptors.size(); ++i) {
            // HID children are numbered from .0001; the fixed "000" prefix keeps the four-digit
            // form only for up to nine descriptors.
            const std::string hid = usbInterface + "0003:0C45:5004.000" + std::to_string(i + 1);
            dir.Write(hid + "/report_descriptor",
                      std::string(descriptors[i].begin(), descriptors[i].end()));
            // Descriptor i gets node hidraw(i+3), so the first is hidraw3 with dev "247:3" and the
            // second hidraw4. Registering it with error 0 makes it open until DenyEveryNode runs.
            const std::string name = "hidraw" + std::to_string(i + 3);
            dir.Write(hid + "/hidraw/" + name + "/dev", "247:" + std::to_string(i + 3) + "\n");
            openErrors[name] = 0;
        }
    }

    // Changes only nodes already registered, so it must follow PlugIn; every other name still
    // answers ENOENT.
    void DenyEveryNode() {
        for (auto& [name, error] : openErrors) {
            error = EACCES;
        }
    }

    TempDir dir;
    DoctorInputs inputs;
    std::map<std::string, int> openErrors;
    TalkOutcome talk;
    int talks = 0;
    // Keeps the lock held for as long as the fixture lives, which covers the whole RunDoctor call.
    std::optional<KeyboardOwner> holder;
};

// Joins name=verdict pairs with single spaces in report order, so an expected string fixes both
// each verdict and the order of the checks. Any verdict other than ok or problem prints as n/a.
std::string Verdicts(const DoctorReport& report) {
    std::string text;
    for (const DoctorCheck& check : report.checks) {
        text += (text.empty() ? "" : " ") + check.name + "=" +
                (check.verdict == Verdict::kOk        ? "ok"
                 : check.verdict == Verdict::kProblem ? "problem"
                                                      : "n/a");
    }
    return text;
}

// Returns a pointer into report.checks, valid only while that report lives; null when no check has
// the name.
const DoctorCheck* Find(const DoctorReport& report, std::string_view name) {
    for (const DoctorCheck& check : report.checks) {
        if (check.name == name) {
            return &check;
        }
    }
    return nullptr;
}

// One way the keyboard can fail: how to arrange it, the verdict string expected from Verdicts, and
// the exit code.
struct Case {
    std::string name;
    std::function<void(DoctorFixture&)> arrange;
    std::string verdicts;
    std::string adviceOf;                 // the check whose advice is looked at
    std::vector<std::string> adviceSays;  // what that advice must say
    int exitCode = 0;
};

// Each case gets a new fixture, so files, open errors and the lock never carry over from one case
// to the next.
TEST(Doctor, EachWayAKeyboardFailsGetsItsVerdictsAdviceAndExitCode) {
    // A missing device expects exit code 3, every other problem 1 and a clean run 0; talk is n/a
    // wherever no node can be opened or the keyboard is held.
    const std::vector<Case> cases = {
        {"no device",
         [](DoctorFixture&) {},
         "usb=problem hid=n/a access=n/a owner=ok talk=n/a setup=ok",
         "usb",
         {"Plug the keyboard in"},
         3},
        {"device without hidraw nodes (no driver)",
         [](DoctorFixture& f) { f.PlugIn(false, {}); },
         "usb=ok hid=problem access=n/a owner=ok talk=n/a setup=ok",
         "hid",
         {"No driver took", "sudo modprobe usbhid hidraw", "replug"},
         1},
        {"nodes without permission and no rule",
         [](DoctorFixture& f) {
             // Denying the only node gives access=problem, with no rule in either folder.
             f.PlugIn(true, {SharedNodeDescriptor()});
             f.DenyEveryNode();
         },
         "usb=ok hid=ok access=problem owner=ok talk=n/a setup=ok",
         "access",
         {"Install the udev rule: sudo cp 70-veltrano-q804.rules /etc/udev/rules.d/",
          "udevadm control --reload-rules"},
         1},
        {"rule shipped beside the program, not installed",
         [](DoctorFixture& f) {
             f.PlugIn(true, {SharedNodeDescriptor()});
             f.DenyEveryNode();
             // The rule beside the program is found there, and the advice names its full path,
             // with <DIR> standing for the fixture's folder until the check below fills it in.
             f.dir.Write("prefix/bin/udev/" + std::string(kRuleName), "");
         },
         "usb=ok hid=ok access=problem owner=ok talk=n/a setup=ok",
         "access",
         {"sudo cp " + std::string(kDir) + "/prefix/bin/udev/70-veltrano-q804.rules"},
         1},
        {"rule installed, not applied",
         [](DoctorFixture& f) {
             f.PlugIn(true, {SharedNodeDescriptor()});
             f.DenyEveryNode();
             // The rule is in the rules folder, yet the node still refuses, so the advice tells
             // the user to reload and trigger the rules.
             f.dir.Write("etc/udev/rules.d/" + std::string(kRuleName), "");
         },
         "usb=ok hid=ok access=problem owner=ok talk=n/a setup=ok",
         "access",
         {"installed but not applied",
          "sudo udevadm control --reload-rules && sudo udevadm "
          "trigger"},
         1},
        {"remote session",
         [](DoctorFixture& f) {
             f.PlugIn(true, {SharedNodeDescriptor()});
             f.DenyEveryNode();
             f.dir.Write("etc/udev/rules.d/" + std::string(kRuleName), "");
             // Same installed rule, but the login is remote, so the advice turns to logging in at
             // the keyboard or a group rule.
             f.inputs.seat = LoginSeat{true, true, true, "seat0"};
         },
         "usb=ok hid=ok access=problem owner=ok talk=n/a setup=ok",
         "access",
         {"this login is remote", "log in there", "GROUP=\"plugdev\""},
         1},
        {"inactive session (another user at the seat)",
         [](DoctorFixture& f) {
             f.PlugIn(true, {SharedNodeDescriptor()});
             f.DenyEveryNode();
             f.dir.Write("etc/udev/rules.d/" + std::string(kRuleName), "");
             f.inputs.seat = LoginSeat{true, false, false, "seat0"};
         },
         "usb=ok hid=ok access=problem owner=ok talk=n/a setup=ok",
         "access",
         {"not the active one at seat0", "group rule"},
         1},
        {"remote session, no rule",
         [](DoctorFixture& f) {
             f.PlugIn(true, {SharedNodeDescriptor()});
             f.DenyEveryNode();
             // Remote and no rule: the advice must carry both the install step and the remote
             // note.
             f.inputs.seat = LoginSeat{true, true, true, ""};
         },
         "usb=ok hid=ok access=problem owner=ok talk=n/a setup=ok",
         "access",
         {"Install the udev rule", "But this login is remote", "GROUP=\"plugdev\""},
         1},
        {"session without a seat",
         [](DoctorFixture& f) {
             f.PlugIn(true, {SharedNodeDescriptor()});
             f.DenyEveryNode();
             f.dir.Write("etc/udev/rules.d/" + std::string(kRuleName), "");
             f.inputs.seat = LoginSeat{true, false, true, ""};
         },
         "usb=ok hid=ok access=problem owner=ok talk=n/a setup=ok",
         "access",
         {"has no seat", "group rule"},
         1},
        {"held by the configurator",
         [](DoctorFixture& f) {
             f.PlugIn(true, {SharedNodeDescriptor()});
             // Taken by this very process under the configurator's name with no wait; .value()
             // assumes the lock is free. The advice must name this process's id twice.
             f.holder = KeyboardOwner::Acquire(f.inputs.lockFile, "q804-config",
                                               std::chrono::milliseconds{0})
                            .value();
         },
         "usb=ok hid=ok access=ok owner=problem talk=n/a setup=ok",
         "owner",
         {"The configurator (process " + std::to_string(::getpid()) + ")",
          "make the change in its window", "'kill " + std::to_string(::getpid()) + "'"},
         1},
        {"held by another program",
         [](DoctorFixture& f) {
             f.PlugIn(true, {SharedNodeDescriptor()});
             // Under any other holder's name the advice points at the lock file instead.
             f.holder =
                 KeyboardOwner::Acquire(f.inputs.lockFile, "q804ctl", std::chrono::milliseconds{0})
                     .value();
         },
         "usb=ok hid=ok access=ok owner=problem talk=n/a setup=ok",
         "owner",
         {"Another program holds the keyboard", "keyboard.lock"},
         1},
        {"descriptor without the expected collection",
         [](DoctorFixture& f) { f.PlugIn(true, {ConsumerCollectionBytes(true)}); },
         "usb=ok hid=problem access=ok owner=ok talk=n/a setup=ok",
         "hid",
         {"firmware differs", "q804ctl report FILE"},
         1},
        {"garbled firmware reply",
         [](DoctorFixture& f) {
             // Replaces the fixture's successful outcome with a failed one; since the talk lambda
             // reads f.talk at each call, this is what the doctor receives.
             f.PlugIn(true, {SharedNodeDescriptor()});
             f.talk = TalkOutcome{false,
                                  std::chrono::milliseconds{12},
                                  {"reply 05 00 00 DE AD"},
                                  "the reply does not parse"};
         },
         "usb=ok hid=ok access=ok owner=ok talk=problem setup=ok",
         "talk",
         {"not what this program expects", "q804ctl report FILE"},
         1},
        {"a data file missing",
         [](DoctorFixture& f) {
             f.PlugIn(true, {SharedNodeDescriptor()});
             // Only the template is removed; the keyboard answers, so talk stays ok while setup is
             // a problem.
             fs::remove(f.inputs.programPaths.userModeTemplate);
         },
         "usb=ok hid=ok access=ok owner=ok talk=ok setup=problem",
         "setup",
         {"Reinstall the program", "UserDengColor_3.userd"},
         1},
        {"all ok",
         [](DoctorFixture& f) { f.PlugIn(true, {SharedNodeDescriptor()}); },
         "usb=ok hid=ok access=ok owner=ok talk=ok setup=ok",
         "",
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoctorFixture f;
        c.arrange(f);
        const DoctorReport report = RunDoctor(f.inputs);
        EXPECT_EQ(Verdicts(report), c.verdicts);
        EXPECT_EQ(report.ExitCode(), c.exitCode);
        // Rule for every check in every case: advice is present exactly when the verdict is a
        // problem.
        for (const DoctorCheck& check : report.checks) {
            // A problem always says what to do, and nothing else does.
            EXPECT_EQ(check.advice.empty(), check.verdict != Verdict::kProblem) << check.name;
        }
        // The clean case names no check, so there is no advice to look at.
        if (!c.adviceOf.empty()) {
            const DoctorCheck* check = Find(report, c.adviceOf);
            ASSERT_NE(check, nullptr);
            // Each expected phrase is taken by value so that filling in the placeholder leaves the
            // case untouched; only the first <DIR> is replaced.
            for (std::string says : c.adviceSays) {
                const std::string placeholder = std::string(kDir);
                if (const auto at = says.find(placeholder); at != std::string::npos) {
                    says.replace(at, placeholder.size(), f.dir.path().string());
                }
                EXPECT_NE(check->advice.find(says), std::string::npos)
                    << "advice: " << check->advice << "\nmissing: " << says;
            }
        }
        // The exchange runs only where it can: on an open node nobody else holds.
        EXPECT_EQ(f.talks, c.verdicts.find("talk=n/a") == std::string::npos ? 1 : 0);
    }
}

TEST(Doctor, ShowsTheKernelsFactsOfTheKeyboardOnly) {
    DoctorFixture f;
    std::vector<std::uint8_t> truncated = SharedNodeDescriptor();
    // Dropping the last byte makes the second descriptor fail to parse; its node is still listed,
    // marked as unusable.
    truncated.pop_back();
    f.PlugIn(true, {SharedNodeDescriptor(), truncated});
    const DoctorReport report = RunDoctor(f.inputs);

    // 1-1 shares the product id but has the other vendor, so only 1-2 counts as the keyboard.
    ASSERT_EQ(report.keyboards.size(), 1U);  // not the other vendor's device with the same id
    EXPECT_EQ(report.keyboards[0].usbPath, "1-2");
    ASSERT_EQ(report.keyboards[0].interfaces.size(), 1U);
    EXPECT_EQ(report.keyboards[0].interfaces[0].driver, "usbhid");
    // Both HID children hang off the one interface, so it carries both nodes, including the
    // unusable one.
    ASSERT_EQ(report.keyboards[0].interfaces[0].nodes.size(), 2U);

    const std::vector<std::string>& usb = Find(report, "usb")->details;
    EXPECT_EQ(usb, (std::vector<std::string>{"0C45:5004 at USB path 1-2",
                                             "  interface 0: driver usbhid"}));
    std::string hid;
    for (const std::string& line : Find(report, "hid")->details) {
        hid += line + "\n";
    }
    // Node paths are built under the fixture's dev root, not /dev.
    EXPECT_NE(hid.find((f.dir / "dev/hidraw3").string() + " (interface 0)\n"), std::string::npos)
        << hid;
    EXPECT_NE(hid.find("FF1C:0092 (report ids:"), std::string::npos) << hid;
    EXPECT_NE(hid.find("-> the keyboard's settings"), std::string::npos) << hid;
    EXPECT_NE(hid.find("-> the media keys"), std::string::npos) << hid;
    EXPECT_NE(hid.find("hidraw4 (interface 0): report descriptor unusable: Malformed"),
              std::string::npos)
        << hid;
}

TEST(Doctor, ShowsTheLibrarysCollectionsWhereTheyDifferFromTheDescriptors) {
    DoctorFixture f;
    f.PlugIn(true, {SharedNodeDescriptor()});
    const std::string node = (f.dir / "dev/hidraw3").string();
    // This list matches what the descriptor yields for hidraw3, so no line mentions the library;
    // the hidraw9 entry is not the keyboard's node.
    f.inputs.libraryCollections = [&] {
        return std::vector<device::LibraryCollection>{{"/dev/hidraw3", 0x000C, 0x0001},
                                                      {"/dev/hidraw3", 0xFF1C, 0x0092},
                                                      {"/dev/hidraw3", 0x0008, 0x0089},
                                                      {"/dev/hidraw9", 0x0001, 0x0006}};
    };
    std::vector<std::string> same = Find(RunDoctor(f.inputs), "hid")->details;
    for (const std::string& line : same) {
        EXPECT_EQ(line.find("HID library"), std::string::npos) << line;
    }

    // The library now gives FF1C:0001 where the descriptor has FF1C:0092 and leaves out the third
    // collection, so the difference is listed in the library's own order.
    f.inputs.libraryCollections = [&] {
        return std::vector<device::LibraryCollection>{{"/dev/hidraw3", 0x000C, 0x0001},
                                                      {"/dev/hidraw3", 0xFF1C, 0x0001}};
    };
    const DoctorReport report = RunDoctor(f.inputs);
    const std::vector<std::string>& details = Find(report, "hid")->details;
    EXPECT_NE(std::find(details.begin(), details.end(),
                        "  the HID library lists 000C:0001, FF1C:0001 instead; the program goes "
                        "by the descriptor"),
              details.end());
    // A differing library list is only shown: the verdict follows the descriptor.
    EXPECT_EQ(Find(report, "hid")->verdict, Verdict::kOk);
}

// Reads key=value lines; output without them, such as an empty string or an error message, leaves
// the seat unknown.
TEST(Doctor, ReadsTheLoginSessionAsLoginctlPrintsIt) {
    const LoginSeat local = ParseLoginctl("Remote=no\nActive=yes\nSeat=seat0\n");
    EXPECT_TRUE(local.known);
    EXPECT_FALSE(local.remote);
    EXPECT_TRUE(local.active);
    EXPECT_EQ(local.seat, "seat0");

    const LoginSeat ssh = ParseLoginctl("Remote=yes\nActive=no\nSeat=\n");
    EXPECT_TRUE(ssh.remote);
    EXPECT_FALSE(ssh.active);
    EXPECT_EQ(ssh.seat, "");

    EXPECT_FALSE(ParseLoginctl("").known);
    EXPECT_FALSE(ParseLoginctl("Failed to get session: No such session\n").known);
    // No session id, or one that is not plain: loginctl is not asked.
    EXPECT_FALSE(QueryLoginSeat([](const char*) -> const char* { return nullptr; }).known);
    // A session id containing a semicolon and spaces is not plain, so loginctl is never run and
    // the seat stays unknown.
    EXPECT_FALSE(QueryLoginSeat([](const char*) -> const char* { return "1; rm -rf x"; }).known);
}

}  // namespace
}  // namespace q804::session
