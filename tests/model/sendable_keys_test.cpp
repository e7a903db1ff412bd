// Which keys a key assignment can carry to the keyboard, against the records the key-table
// encoder really writes for them.

#include "model/sendable_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/key_table_codec.h"

namespace q804::model {
namespace {

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%03X", value);
    return text;
}

struct SendCase {
    const char* name;
    KeyCode code;
    bool sendable;
};

TEST(KeyboardCanSend, KeysModifiersAndMouseYesSystemMediaAndOfficeKeysNo) {
    const SendCase cases[] = {
        // Keys the keyboard cannot send as a key.
        {"Power", 0x15E, false},
        {"Sleep", 0x15F, false},
        {"Wake", 0x163, false},
        {"F13", 0x064, false},
        {"Sys Req", 0x054, false},
        {"Copy", 0x176, false},
        {"Cut", 0x177, false},
        {"Paste", 0x178, false},
        {"Pan Left", 0x16E, false},
        {"Pan Right", 0x16F, false},
        {"Double Click", 0x170, false},
        {"V+ (media pseudo-key)", 0x130, false},
        {"Mail (media pseudo-key)", 0x16C, false},
        {"Zoom+ (office pseudo-key)", 0x175, false},
        {"Excel (last pseudo usage)", 0x17C, false},
        {"PowerPoint", 0x17D, false},
        {"no key", 0x000, false},
        {"G1", 0x200, false},
        {"folds onto B's slot only", 0x1B0, false},
        {"folds onto Right Ctrl's slot only", 0x09D, false},
        // Ordinary keys.
        {"A", 0x01E, true},
        {"Esc", 0x001, true},
        {"Num 5", 0x04C, true},
        {"K45", 0x056, true},
        {"App", 0x15D, true},
        {"Print Screen", 0x137, true},
        {"Pause", 0x045, true},
        {"Num Lock", 0x145, true},
        {"K14 (international key)", 0x07D, true},
        {"KL (language key)", 0x071, true},
        // Modifiers.
        {"Ctrl", 0x01D, true},
        {"Shift", 0x02A, true},
        {"Right Shift", 0x036, true},
        {"Right Alt", 0x138, true},
        {"Win", 0x15B, true},
        {"Right Win", 0x15C, true},
        // Mouse buttons and wheel.
        {"Left Button", 0x171, true},
        {"Right Button", 0x172, true},
        {"Middle Button", 0x173, true},
        {"Roll Up", 0x161, true},
        {"Roll Down", 0x162, true},
    };
    for (const SendCase& c : cases) {
        EXPECT_EQ(KeyboardCanSend(c.code), c.sendable) << c.name << " " << Hex(c.code);
    }
}

// A record the keyboard acts on as a key, told from the HID usage tables rather than from
// the program's own: a mouse button or wheel step, modifier bits, or a keyboard-page usage
// of a real key (0x04-0xA4 keys, 0xE0-0xE7 modifiers).
bool IsLiveKeyRecord(const DeviceKeyRecord& record) {
    switch (record.kind) {
        case 0x01:  // buttons left, right, middle; wheel up, down
            return (record.a == 0x01 &&
                    (record.b == 0x01 || record.b == 0x02 || record.b == 0x04)) ||
                   (record.a == 0x05 && (record.b == 0x01 || record.b == 0xFF));
        case 0x02:
            if (record.a != 0x02) {
                return record.b != 0;
            }
            return (record.b >= 0x04 && record.b <= 0xA4) || (record.b >= 0xE0 && record.b <= 0xE7);
        default:
            return false;
    }
}

TEST(KeyboardCanSend, HoldsExactlyForCodesWhoseRecordIsALiveKeyReadBackAsTheSameKey) {
    // Two rows share their usage with a lower slot and are read back as that key, which is
    // the same key to the keyboard (Break is Pause's usage, and Right Shift has two rows).
    const std::pair<KeyCode, KeyCode> kTwins[] = {{0x136, 0x036}, {0x146, 0x045}};
    for (unsigned value = 0; value <= 0xFFFF; ++value) {
        const auto code = static_cast<KeyCode>(value);
        const DeviceKeyRecord record = KeyRecordOfCode(code);
        const KeyCode readBack = DecodeDeviceKeyRecord(record);
        const bool ownCode = CodeOfKeySlot(KeySlotOfCode(code)) == code;
        const bool expected = ownCode && IsLiveKeyRecord(record) && readBack != kNoKey &&
                              UsageOfKeyCode(readBack) == UsageOfKeyCode(code);
        ASSERT_EQ(KeyboardCanSend(code), expected) << Hex(code);
        if (!expected) {
            continue;
        }
        KeyCode twin = code;
        for (const auto& [later, first] : kTwins) {
            if (later == code) {
                twin = first;
            }
        }
        EXPECT_EQ(Hex(readBack), Hex(twin)) << "read back from " << Hex(code);
    }
}

TEST(KeyboardCanSend, EveryKeyOfTheDrawnKeyboardCanBeGivenToAnother) {
    for (const KeyButtonRow& row : kKeyButtonOrder) {
        EXPECT_TRUE(KeyboardCanSend(row.code)) << "button " << row.button << " " << Hex(row.code);
    }
}

}  // namespace
}  // namespace q804::model
