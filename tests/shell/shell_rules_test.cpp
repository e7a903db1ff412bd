// The firmware gate's decisions and the keyboard's own events.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shell/consumer_events.h"
#include "shell/firmware_gate.h"
#include "shell/shell_messages.h"
#include "tests/support/session_rig.h"
#include "tests/support/temp_dir.h"

namespace q804 {
namespace {

// Versions from 0x0001 up to 0x0108 are stopped; 0x0000, a failed read, is let through, as is
// anything from 0x0109 up.
TEST(FirmwareGate, OnlyKnownOldVersionsAreStopped) {
    const std::pair<std::uint16_t, bool> cases[] = {
        {0x0000, false},  // unknown: the read failed
        {0x0001, true},  {0x0100, true},  {0x0108, true},
        {0x0109, false}, {0x0200, false}, {0xFFFF, false},
    };
    for (const auto& [version, tooOld] : cases) {
        EXPECT_EQ(FirmwareTooOld(version), tooOld) << std::hex << version;
    }
}

// The high byte is written in upper-case hex without leading zero, then a dot, then the low byte
// as two hex digits: 0x0109 gives 1.09 and 0x1F0C gives 1F.0C.
TEST(FirmwareGate, VersionsAreWrittenAsTheMakerWritesThem) {
    const std::pair<std::uint16_t, const char*> cases[] = {
        {0x0109, "1.09"}, {0x0100, "1.00"}, {0x0001, "0.01"}, {0x02A5, "2.A5"}, {0x1F0C, "1F.0C"},
    };
    for (const auto& [version, text] : cases) {
        EXPECT_EQ(FirmwareVersionText(version), text) << std::hex << version;
    }
}

// A failing status answer and an unplugged keyboard both come back as 0, the value FirmwareTooOld
// lets through.
TEST(FirmwareGate, ReadsTheVersionAndTreatsAFailedReadAsUnknown) {
    testing::SessionRig rig({.firmwareVersion = 0x0108});
    EXPECT_EQ(ReadFirmwareVersion(*rig.session), 0x0108);
    rig.keyboard->AnswerStatus(0xFE, 3);
    EXPECT_EQ(ReadFirmwareVersion(*rig.session), 0);
    rig.keyboard->Unplug();
    EXPECT_EQ(ReadFirmwareVersion(*rig.session), 0);
}

// A folder of the updater's name and a file without execute permission are both refused; only
// after mode 0755 is it available, and UpdaterPath then names that very file.
TEST(FirmwareGate, UpdaterMustBeAnExecutableFile) {
    testing::TempDir help;
    EXPECT_FALSE(UpdaterAvailable(help.path()));
    std::filesystem::create_directory(help / kUpdaterFileName);
    EXPECT_FALSE(UpdaterAvailable(help.path()));  // a folder of that name
    std::filesystem::remove(help / kUpdaterFileName);
    const auto updater = help.Write(kUpdaterFileName, "#!/bin/sh\n");
    ::chmod(updater.c_str(), 0644);
    EXPECT_FALSE(UpdaterAvailable(help.path()));
    ::chmod(updater.c_str(), 0755);
    EXPECT_TRUE(UpdaterAvailable(help.path()));
    EXPECT_EQ(UpdaterPath(help.path()), updater);
}

// Only 0x0401, 0x1811 and 0x1810 map to actions; the two indicator codes ask for a tray icon,
// reloading the lighting asks for none.
TEST(ConsumerEvents, CodesAndTheIconsTheyAskFor) {
    struct Case {
        std::uint16_t code;
        ConsumerAction action;
        std::optional<int> icon;  // with the presence handler's last icon 141
    };
    const Case cases[] = {
        {0x0401, ConsumerAction::kReloadLighting, std::nullopt},
        {0x1811, ConsumerAction::kIndicatorOn, shell::kIconBusy},
        {0x1810, ConsumerAction::kIndicatorOff, shell::kIconKeyboard},
        {0x1801, ConsumerAction::kNone, std::nullopt},
        {0x1804, ConsumerAction::kNone, std::nullopt},
        {0x0000, ConsumerAction::kNone, std::nullopt},
    };
    for (const Case& c : cases) {
        const ConsumerAction action = ActionOfConsumerCode(c.code);
        EXPECT_EQ(action, c.action) << std::hex << c.code;
        // The last icon passed is shell::kIconKeyboard, so turning the indicator off asks to go
        // back to it.
        EXPECT_EQ(TrayIconForIndicator(action, shell::kIconKeyboard), c.icon) << std::hex << c.code;
    }
}

}  // namespace
}  // namespace q804
