// Lighting through the session against the simulated keyboard: what reaches the keyboard's
// lighting memory and colour area, report by report, and what the user-mode files keep.

#include "session/lighting_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/byte_io.h"
#include "common/ini_file.h"
#include "device/sim/keyboard_memory.h"
#include "model/key_tables.h"
#include "session/keyboard_session.h"
#include "tests/support/session_rig.h"

namespace q804::session {
namespace {

namespace fs = std::filesystem;
using device::sim::KeyboardMemory;
using device::sim::SimulatedKeyboardConfig;
using lighting::Colour;
using lighting::MakeColour;
using model::ColourIndex;

// The rig seeds every per-user folder from this file, and TemplateColour reads expected colours
// from it.
const fs::path kTemplate = fs::path(Q804_SOURCE_DIR) / "data/Skins/UserDengColor_3.userd";

constexpr model::KeyButtonId kKeyA = 1058;  // colour index 64
constexpr ColourIndex kKeyAIndex = 64;
// These are command bytes as Wire reads them from byte 3 of each outgoing report. Every change in
// these tests is one kBegin … kEnd group.
constexpr std::uint8_t kBegin = 0x01;
constexpr std::uint8_t kEnd = 0x02;
constexpr std::uint8_t kReadMemory = 0x05;
constexpr std::uint8_t kWriteMemory = 0x06;
constexpr std::uint8_t kWriteColours = 0x11;

// One command report as sent: command, length, address, and the data of a write.
struct Sent {
    std::uint8_t command = 0;
    int length = 0;
    int address = 0;
    // Filled only for memory and colour writes, so reads and begin/end reports compare on command,
    // length and address alone.
    std::vector<std::uint8_t> data;
    friend bool operator==(const Sent&, const Sent&) = default;
};

// gtest finds this function and uses it to print a Sent in failure messages, for example {cmd 6
// len 1 @43 5}.
void PrintTo(const Sent& sent, std::ostream* out) {
    *out << "{cmd " << static_cast<int>(sent.command) << " len " << sent.length << " @"
         << sent.address;
    for (std::uint8_t byte : sent.data) {
        *out << ' ' << static_cast<int>(byte);
    }
    *out << '}';
}

// Begin and end carry no length, address or data, so they match only reports whose parsed fields
// are all zero.
const Sent kBeginSent{kBegin, 0, 0, {}};
const Sent kEndSent{kEnd, 0, 0, {}};

// The command reports a session sends, from the moment it is made.
class Wire {
  public:
    explicit Wire(KeyboardSession& session) : session_(session) {
        // Only outgoing ('>') reports are kept. The command is byte 3, the length byte 4, and the
        // address a u16 at byte 5; for the two write commands, `length` data bytes from byte 8 on
        // are copied.
        session_.SetTrace([this](char direction, std::span<const std::uint8_t> report) {
            if (direction != '>') {
                return;
            }
            Sent sent{report[3], report[4], ReadU16(report, 5), {}};
            if (sent.command == kWriteMemory || sent.command == kWriteColours) {
                sent.data.assign(report.begin() + 8, report.begin() + 8 + sent.length);
            }
            // The lock guards sent_ between the trace callback and Take.
            std::lock_guard lock(mutex_);
            sent_.push_back(std::move(sent));
        });
    }
    // The session must outlive the Wire. Tests declare the rig first and the Wire after it, so the
    // Wire is destroyed first and clears the trace before the session goes.
    ~Wire() { session_.SetTrace(nullptr); }

    // Returns every report recorded since the last Take and empties the list, so each check sees
    // only the traffic of the steps since.
    std::vector<Sent> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(sent_, {});
    }

  private:
    KeyboardSession& session_;
    std::mutex mutex_;
    std::vector<Sent> sent_;
};

// Keeps the reports of one command in the order they were sent.
std::vector<Sent> Only(const std::vector<Sent>& sent, std::uint8_t command) {
    std::vector<Sent> kept;
    std::copy_if(sent.begin(), sent.end(), std::back_inserter(kept),
                 [&](const Sent& s) { return s.command == command; });
    return kept;
}

// A session on a simulated keyboard whose per-user folder is seeded from the program's
// template, as a first start does.
struct LightingRig {
    // A constructor cannot use gtest's ASSERT macros, so each failed step throws instead and fails
    // the test that builds the rig.
    explicit LightingRig(const SimulatedKeyboardConfig& config = {},
                         const fs::path& userModeTemplate = kTemplate) {
        auto created = device::sim::SimulatedKeyboard::Create(config);
        if (!created) {
            throw std::runtime_error(created.error().message);
        }
        // The raw pointer is taken before the keyboard object is moved into options.service, so
        // tests keep reaching the simulated memory after the session holds it.
        keyboard = created.value().get();
        SessionOptions options = testing::SimulatedSessionOptions(dir, dir / "unused.state");
        options.paths.userModeTemplate = userModeTemplate;
        options.service = std::move(created).value();
        options.simulator = keyboard;
        perUser = options.perUser;
        auto opened = KeyboardSession::Open(std::move(options));
        if (!opened) {
            throw std::runtime_error(opened.error().message);
        }
        session = std::move(opened).value();
        session->StartEvents({});
        // The per-user folder is always seeded from kTemplate, even when userModeTemplate names
        // another file. A rig built with a missing template still has mode files for every
        // profile.
        if (!EnsurePerUserFolder(perUser, kTemplate)) {
            throw std::runtime_error("the per-user folder cannot be made");
        }
    }
    // Close runs before any member is destroyed, so the session stops while the temporary folder
    // and keyboard still exist.
    ~LightingRig() { session->Close(); }

    LightingControl& lighting() { return session->lighting(); }
    KeyboardMemory Memory() const { return keyboard->Memory(); }
    fs::path UserModeFile(int profile) const { return perUser.UserModeFile(profile); }
    std::string FileText(int profile) const { return testing::ReadText(UserModeFile(profile)); }
    // Parses the whole file on every call. It gives nullopt when the section or key is absent, so
    // comparing that with a string fails visibly.
    std::optional<std::string> Entry(int profile, std::string_view section,
                                     std::string_view key) const {
        const IniDocument document(FileText(profile));
        const auto value = document.Find(section, key);
        return value ? std::optional<std::string>(*value) : std::nullopt;
    }

    testing::TempDir dir;
    device::sim::SimulatedKeyboard* keyboard = nullptr;
    PerUserPaths perUser;
    std::unique_ptr<KeyboardSession> session;
};

// The colour indices of the keys that can be painted: the 106 keys and Fn.
std::set<ColourIndex> PaintableIndices() {
    // The set drops any colour index that several rows share.
    std::set<ColourIndex> indices = {lighting::kFnColourIndex};
    for (const model::KeyButtonRow& row : model::kKeyButtonOrder) {
        indices.insert(row.colourIndex);
    }
    return indices;
}

// The colour indices a mode keeps an entry for: those and the G keys' shared one.
std::set<ColourIndex> KeyIndices() {
    std::set<ColourIndex> indices = PaintableIndices();
    // Paint tests never paint the G keys' index, but base-colour changes recolour it.
    indices.insert(model::kGKeyColourIndex);
    return indices;
}

// Red, green and blue of a "%d,%d,%d,%d" entry of the template.
std::vector<std::uint8_t> TemplateColour(int mode, ColourIndex index) {
    // A missing entry gives "" and so an empty vector. Only the first three fields are kept:
    // "10,10,10,1" becomes {10, 10, 10}, and the fourth field is ignored.
    const std::string entry =
        ReadIniString(kTemplate, "Mode" + std::to_string(mode), std::to_string(index), "");
    std::vector<std::uint8_t> rgb;
    std::stringstream fields(entry);
    std::string field;
    while (rgb.size() < 3 && std::getline(fields, field, ',')) {
        rgb.push_back(static_cast<std::uint8_t>(std::stoi(field)));
    }
    return rgb;
}

std::vector<std::uint8_t> AreaColour(const KeyboardMemory& memory, int profile, ColourIndex index) {
    const auto area = memory.ColourArea(profile);
    // Three bytes per colour index: index 64 is bytes 192 to 194 of the profile's colour area.
    const auto at = static_cast<std::size_t>(index) * 3;
    return {area[at], area[at + 1], area[at + 2]};
}

std::vector<std::uint8_t> Rgb(Colour colour) {
    return {lighting::RedOf(colour), lighting::GreenOf(colour), lighting::BlueOf(colour)};
}

// The eight 54-byte pieces of one profile's colour upload, bracketed by one begin and end.
void ExpectWholeUpload(const std::vector<Sent>& sent, int profile) {
    // Ten reports are expected: begin, eight pieces and end. Each piece holds 18 colours of 3
    // bytes, so the eight pieces cover indices 0 to 143. The address is profile * 512 + piece *
    // 54, so profile 1, piece 2 starts at 512 + 108 = 620.
    ASSERT_EQ(sent.size(), 10u);
    EXPECT_EQ(sent.front(), kBeginSent);
    EXPECT_EQ(sent.back(), kEndSent);
    for (int piece = 0; piece < 8; ++piece) {
        const Sent& s = sent[static_cast<std::size_t>(piece) + 1];
        EXPECT_EQ(s.command, kWriteColours) << "piece " << piece;
        EXPECT_EQ(s.length, 54) << "piece " << piece;
        EXPECT_EQ(s.address, profile * 512 + piece * 18 * 3) << "piece " << piece;
    }
}

// --- The lighting records --------------------------------------------------------------------

TEST(LightingRecords, ReadGivesTheEffectsInTheKeyboardsOrderAndTheThreeRecords) {
    // The effects are given unsorted, and the read must keep that order. Filling the lighting
    // memory with i * 7 + 3 gives neighbouring bytes different values, so a record read from the
    // wrong offset would not match.
    testing::SessionRig rig(SimulatedKeyboardConfig{.effects = {20, 4, 1, 17}});
    rig.keyboard->ModifyMemory([](KeyboardMemory& memory) {
        for (std::size_t i = 0; i < memory.lighting.size(); ++i) {
            memory.lighting[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
    });
    // The expected records come from memory captured before the Wire exists, not from traffic. The
    // three reads of 56 bytes start 42 apart, one for each profile.
    const KeyboardMemory memory = rig.keyboard->Memory();
    Wire wire(*rig.session);

    const auto read = rig.session->lighting().Read();
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read.value().effects, (std::vector<int>{20, 4, 1, 17}));
    EXPECT_TRUE(read.value().Supports(20));
    EXPECT_FALSE(read.value().Supports(2));
    for (int profile = 0; profile < kProfileCount; ++profile) {
        const auto expected = memory.LightingRecord(profile);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                               read.value().records[static_cast<std::size_t>(profile)].begin()))
            << "profile " << profile;
    }
    EXPECT_EQ(Only(wire.Take(), kReadMemory),
              (std::vector<Sent>{
                  {kReadMemory, 56, 0, {}}, {kReadMemory, 56, 42, {}}, {kReadMemory, 56, 84, {}}}));
}

TEST(LightingRecords, ReadFailsWithoutTheSettingsAndReadsNoRecord) {
    testing::SessionRig rig;
    Wire wire(*rig.session);
    // The next three requests are answered with status 0xFE. The settings read fails, and no
    // record read follows it.
    rig.keyboard->AnswerStatus(0xFE, 3);
    EXPECT_FALSE(rig.session->lighting().Read());
    EXPECT_TRUE(Only(wire.Take(), kReadMemory).empty());
}

TEST(LightingRecords, ADraggedSliderWritesEveryPositionOnItsOwn) {
    testing::SessionRig rig;
    Wire wire(*rig.session);
    // Each Write is its own begin/write/end group. Brightness is byte 1 of profile 1's record,
    // which sits at 42, so five writes land at 43 and the last value, 5, stays there.
    for (int brightness = 1; brightness <= 5; ++brightness) {
        ASSERT_TRUE(rig.session->lighting().Write(1, lighting::BrightnessChange(brightness)));
    }
    std::vector<Sent> expected;
    for (std::uint8_t brightness = 1; brightness <= 5; ++brightness) {
        expected.insert(expected.end(),
                        {kBeginSent, {kWriteMemory, 1, 42 + 1, {brightness}}, kEndSent});
    }
    EXPECT_EQ(wire.Take(), expected);
    EXPECT_EQ(rig.keyboard->Memory().lighting[43], 5);
}

struct WriteCase {
    const char* name;
    lighting::LightingChange change;
    std::vector<Sent> writes;  // between one begin and one end, into profile 2's record at 84
};

TEST(LightingRecords, EachChangeIsOneGroupOfOneOrTwoWrites) {
    // The offsets are all relative to profile 2's record at 84. Effect is at +0, speed +2,
    // direction +3, the byte written with "colourful" and before a colour at +4, the colour at +5
    // to +7, report rate at +15, and colour choice at +17.
    const std::vector<WriteCase> cases = {
        {"effect with colourful",
         lighting::EffectChange(7, true),
         {{kWriteMemory, 1, 84, {7}}, {kWriteMemory, 1, 88, {1}}}},
        {"effect", lighting::EffectChange(12, true), {{kWriteMemory, 1, 84, {12}}}},
        {"speed", lighting::SpeedChange(5), {{kWriteMemory, 1, 86, {5}}}},
        {"direction", lighting::DirectionChange(true), {{kWriteMemory, 1, 87, {0xFF}}}},
        {"colour",
         lighting::ColourChange(MakeColour(0x12, 0x34, 0x56)),
         {{kWriteMemory, 1, 88, {0}}, {kWriteMemory, 3, 89, {0x12, 0x34, 0x56}}}},
        {"colour choice", lighting::ColourChoiceChange(3), {{kWriteMemory, 1, 101, {3}}}},
        {"report rate", lighting::ReportRateChange(2), {{kWriteMemory, 1, 99, {2}}}},
    };
    testing::SessionRig rig;
    Wire wire(*rig.session);
    for (const WriteCase& c : cases) {
        const KeyboardMemory before = rig.keyboard->Memory();
        ASSERT_TRUE(rig.session->lighting().Write(2, c.change)) << c.name;
        std::vector<Sent> expected = {kBeginSent};
        expected.insert(expected.end(), c.writes.begin(), c.writes.end());
        expected.push_back(kEndSent);
        EXPECT_EQ(wire.Take(), expected) << c.name;

        // The expected memory is the memory from before with only this case's writes applied. Any
        // write outside them makes the whole lighting memory differ.
        auto lighting = before.lighting;
        for (const Sent& write : c.writes) {
            std::copy(write.data.begin(), write.data.end(),
                      lighting.begin() + static_cast<std::ptrdiff_t>(write.address));
        }
        EXPECT_EQ(rig.keyboard->Memory().lighting, lighting) << c.name;
    }
}

TEST(LightingRecords, ResetWritesTheFactoryLightingAndTheTemplatesModes) {
    LightingRig rig;
    // Filling everything with 0xEE makes any byte the reset did not write show as unchanged. The
    // renames and mode 4 give both profiles' files content that differs from the template.
    rig.keyboard->ModifyMemory([](KeyboardMemory& memory) { memory.lighting.fill(0xEE); });
    ASSERT_TRUE(rig.lighting().RenameUserMode(0, 0, "Profile 0's own"));
    ASSERT_TRUE(rig.lighting().RenameUserMode(1, 0, "Mine"));
    ASSERT_TRUE(rig.lighting().SelectUserMode(1, 4).upload);
    const std::string profile0 = rig.FileText(0);
    Wire wire(*rig.session);

    const LightingReset done = rig.lighting().RestoreDefaults(1);
    ASSERT_TRUE(done.Outcome());
    EXPECT_TRUE(done.perKeyEffect);

    // The factory record is these eight bytes, padded with zeros to 35.
    std::vector<std::uint8_t> reset = {0x01, 0x04, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    reset.resize(35, 0);
    const std::vector<Sent> sent = wire.Take();
    // Effect 1 selected as the effect list selects it, then the factory record.
    const std::vector<Sent> records = Only(sent, kWriteMemory);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back(), (Sent{kWriteMemory, 35, 42, reset}));
    EXPECT_EQ(records.front().data, std::vector<std::uint8_t>{1}) << "the effect selected";
    const auto lighting = rig.Memory().lighting;
    EXPECT_TRUE(std::equal(reset.begin(), reset.end(), lighting.begin() + 42));
    // Only profile 1's 35 bytes, 42 to 76, change. Bytes 0 to 41 (profile 0) and from 77 on keep
    // 0xEE.
    EXPECT_TRUE(
        std::all_of(lighting.begin(), lighting.begin() + 42, [](auto b) { return b == 0xEE; }));
    EXPECT_TRUE(
        std::all_of(lighting.begin() + 77, lighting.end(), [](auto b) { return b == 0xEE; }));

    // The profile's user modes are the template's again, mode 0 in use and on the keyboard.
    EXPECT_EQ(rig.FileText(1), testing::ReadText(kTemplate));
    // Profile 0's file keeps its own rename, so the reset touches only the profile it was given.
    EXPECT_EQ(rig.FileText(0), profile0);
    EXPECT_EQ(rig.lighting().UserModeOf(1).number, 0);
    EXPECT_EQ(Only(sent, kWriteColours).size(), 8u);
    const KeyboardMemory memory = rig.Memory();
    for (ColourIndex index : PaintableIndices()) {
        // The whole colour upload is sent, and every paintable key shows the template's mode 0
        // colour.
        EXPECT_EQ(AreaColour(memory, 1, index), TemplateColour(0, index)) << index;
    }
}

TEST(LightingRecords, ResetWithoutThePerKeyEffectLeavesTheUserModes) {
    // The keyboard offers no per-key effect here. The reset still writes the 35-byte record, but
    // it sends no colours and leaves profile 1's file, with its rename, as it was.
    LightingRig rig(SimulatedKeyboardConfig{.effects = {1, 2, 3}});
    ASSERT_TRUE(rig.lighting().RenameUserMode(1, 0, "Mine"));
    const std::string before = rig.FileText(1);
    Wire wire(*rig.session);
    const LightingReset done = rig.lighting().RestoreDefaults(1);
    ASSERT_TRUE(done.Outcome());
    EXPECT_FALSE(done.perKeyEffect);
    const std::vector<Sent> sent = wire.Take();
    EXPECT_EQ(Only(sent, kWriteMemory).back().length, 35);
    EXPECT_TRUE(Only(sent, kWriteColours).empty());
    EXPECT_EQ(rig.FileText(1), before);
}

// --- User modes ----------------------------------------------------------------------------

TEST(UserModes, AFreshFolderHoldsTheTemplateForEveryProfile) {
    LightingRig rig;
    const std::string templateText = testing::ReadText(kTemplate);
    const std::string firstName = ReadIniString(kTemplate, "MODENAME", "0", "");
    // For each profile, the path the lighting control uses is the rig's file. That file is an
    // exact copy of the template, and loading it succeeds with mode 0.
    for (int profile = 0; profile < kProfileCount; ++profile) {
        EXPECT_EQ(rig.lighting().UserModeFilePath(profile), rig.UserModeFile(profile));
        EXPECT_EQ(rig.FileText(profile), templateText) << profile;
        EXPECT_EQ(rig.lighting().UserModeNames(profile)[0], firstName) << profile;
        const UserModeLoad load = rig.lighting().LoadUserMode(profile);
        EXPECT_TRUE(load.upload) << profile;
        EXPECT_EQ(load.mode.number, 0) << profile;
    }
}

TEST(UserModes, LoadingUploadsTheModeIntoTheProfilesColourArea) {
    LightingRig rig;
    // All colour areas are filled with 0xAB, and mode 2 is chosen by writing the file directly.
    // The load must take both the mode and its colours from the file.
    rig.keyboard->ModifyMemory([](KeyboardMemory& memory) { memory.colours.fill(0xAB); });
    ASSERT_TRUE(WriteIniString(rig.UserModeFile(1), "PRESENTMODE", "mode", "2"));
    Wire wire(*rig.session);

    const UserModeLoad load = rig.lighting().LoadUserMode(1);
    ASSERT_TRUE(load.upload) << load.upload.error().message;
    EXPECT_EQ(load.mode.number, 2);
    EXPECT_EQ(rig.lighting().UserModeOf(1), load.mode);
    ExpectWholeUpload(wire.Take(), 1);

    const KeyboardMemory memory = rig.Memory();
    for (ColourIndex index : PaintableIndices()) {
        EXPECT_EQ(AreaColour(memory, 1, index), TemplateColour(2, index)) << index;
    }
    const auto area = memory.ColourArea(1);
    // These indices lie inside the 144 the eight pieces cover, but they are not paintable keys and
    // are uploaded as zero.
    EXPECT_TRUE(std::all_of(area.begin() + 126 * 3, area.begin() + 144 * 3,
                            [](auto b) { return b == 0; }));  // indices 126-143
    // Bytes from index 144 on are beyond the upload, and profiles 0 and 2 were never written, so
    // both keep 0xAB.
    EXPECT_TRUE(std::all_of(area.begin() + 144 * 3, area.end(), [](auto b) { return b == 0xAB; }));
    for (int other : {0, 2}) {
        const auto untouched = memory.ColourArea(other);
        EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](auto b) {
            return b == 0xAB;
        })) << other;
    }
}

TEST(UserModes, EachProfilesFileDecidesItsModeInUse) {
    LightingRig rig;
    ASSERT_TRUE(WriteIniString(rig.UserModeFile(1), "PRESENTMODE", "mode", "5"));
    // Selecting a mode writes PRESENTMODE to that profile's file. Loading profile 1 then reads its
    // own mode 5 and leaves profile 0's mode 3 in the host copy.
    const UserModeLoad chosen = rig.lighting().SelectUserMode(0, 3);
    ASSERT_TRUE(chosen.upload);
    EXPECT_EQ(chosen.mode.number, 3);
    EXPECT_EQ(rig.Entry(0, "PRESENTMODE", "mode"), "3");

    const UserModeLoad other = rig.lighting().LoadUserMode(1);
    ASSERT_TRUE(other.upload);
    EXPECT_EQ(other.mode.number, 5);
    EXPECT_EQ(rig.Entry(1, "PRESENTMODE", "mode"), "5");
    EXPECT_EQ(rig.lighting().UserModeOf(0).number, 3);

    const KeyboardMemory memory = rig.Memory();
    EXPECT_EQ(AreaColour(memory, 0, kKeyAIndex), TemplateColour(3, kKeyAIndex));
    EXPECT_EQ(AreaColour(memory, 1, kKeyAIndex), TemplateColour(5, kKeyAIndex));
}

TEST(UserModes, RenamingWritesTheProfilesFile) {
    LightingRig rig;
    const std::string profile0 = rig.FileText(0);
    // The second rename replaces the first. Profile 0's file stays byte for byte the same.
    ASSERT_TRUE(rig.lighting().RenameUserMode(2, 6, "N"));
    ASSERT_TRUE(rig.lighting().RenameUserMode(2, 6, "Ne"));
    EXPECT_EQ(rig.Entry(2, "MODENAME", "6"), "Ne");
    EXPECT_EQ(rig.lighting().UserModeNames(2)[6], "Ne");
    EXPECT_EQ(rig.FileText(0), profile0);
}

// A mode in which every key shows the base colour 10,10,10, with the brush in hand and
// green paint.
void WritePlainMode(const LightingRig& rig, int profile) {
    // Mode 1 is in use with tool 0, base colour (jcolor) 10,10,10 and paint colour 0,255,0. Each
    // key entry ends in 1, the mark these tests see on keys that follow the base colour; a painted
    // key gets 0.
    std::string text = "[PRESENTMODE]\nmode=1\n[Mode1]\ntool=0\njcolor=10,10,10\ncolor=0,255,0\n";
    for (ColourIndex index : KeyIndices()) {
        text += std::to_string(index) + "=10,10,10,1\n";
    }
    // The file is written straight into the rig's folder, bypassing LightingControl. LoadUserMode
    // must read it from disk.
    rig.dir.Write(fs::relative(rig.UserModeFile(profile), rig.dir.path()).string(), text);
}

struct PaintCase {
    model::KeyButtonId button;
    ColourIndex index;
};

TEST(UserModes, APaintedKeyGoesToTheKeyboardAndTheFile) {
    LightingRig rig;
    WritePlainMode(rig, 2);
    ASSERT_TRUE(rig.lighting().LoadUserMode(2).upload);
    const Colour orange = MakeColour(0xFF, 0x80, 0x10);
    ASSERT_TRUE(rig.lighting().SetPaintColour(2, orange));
    EXPECT_EQ(rig.Entry(2, "Mode1", "color"), "255,128,16");
    Wire wire(*rig.session);

    // Fn paints colour index 110 and button 1022 paints index 0. Each paint is one 3-byte colour
    // write at profile * 512 + index * 3: key A in profile 2 is 1024 + 192 = 1216. The file entry
    // ends in 0, and the host copy changes too.
    for (const PaintCase& c : {PaintCase{kKeyA, kKeyAIndex}, PaintCase{lighting::kFnButtonId, 110},
                               PaintCase{1022, 0}}) {
        const PaintResult result = rig.lighting().PaintKey(2, c.button);
        ASSERT_TRUE(result.painted) << c.button;
        EXPECT_EQ(result.painted->index, c.index);
        EXPECT_EQ(result.painted->colour, orange);
        EXPECT_TRUE(result.keyboard);
        EXPECT_TRUE(result.file);
        EXPECT_EQ(
            wire.Take(),
            (std::vector<Sent>{
                kBeginSent, {kWriteColours, 3, 2 * 512 + c.index * 3, Rgb(orange)}, kEndSent}))
            << c.button;
        EXPECT_EQ(AreaColour(rig.Memory(), 2, c.index), Rgb(orange)) << c.button;
        EXPECT_EQ(rig.Entry(2, "Mode1", std::to_string(c.index)), "255,128,16,0") << c.button;
        EXPECT_EQ(rig.lighting().UserModeOf(2).colours[static_cast<std::size_t>(c.index)], orange);
    }

    // The G keys are never painted: nothing is sent or written.
    const std::string before = rig.FileText(2);
    for (model::KeyButtonId g : model::kGKeyButtons) {
        EXPECT_FALSE(rig.lighting().PaintKey(2, g).painted) << g;
    }
    EXPECT_TRUE(wire.Take().empty());
    EXPECT_EQ(rig.FileText(2), before);
}

TEST(UserModes, ANewBaseColourRecoloursTheUnpaintedKeysEverywhere) {
    LightingRig rig;
    WritePlainMode(rig, 0);
    LightingControl& lighting = rig.lighting();
    ASSERT_TRUE(lighting.LoadUserMode(0).upload);
    const Colour green = MakeColour(0, 255, 0);
    const Colour blue = MakeColour(0, 0, 255);
    // Key A is painted with the plain mode's paint colour, green, and is marked as painted.
    ASSERT_TRUE(lighting.PaintKey(0, kKeyA).painted);

    Wire wire(*rig.session);
    // Every key index except key A follows the base colour. That includes the G keys' shared
    // index, so all of them are recoloured blue, their file entries keep the ending 1, and the
    // whole colour table is uploaded again.
    const BaseColourResult changed = lighting.SetBaseColour(0, blue);
    EXPECT_TRUE(changed.file);
    EXPECT_TRUE(changed.upload);
    std::set<ColourIndex> unpainted = KeyIndices();
    unpainted.erase(kKeyAIndex);
    EXPECT_EQ(std::set<ColourIndex>(changed.recoloured.begin(), changed.recoloured.end()),
              unpainted);
    ExpectWholeUpload(wire.Take(), 0);

    const KeyboardMemory memory = rig.Memory();
    EXPECT_EQ(AreaColour(memory, 0, kKeyAIndex), Rgb(green));
    EXPECT_EQ(rig.Entry(0, "Mode1", "64"), "0,255,0,0");
    EXPECT_EQ(rig.Entry(0, "Mode1", "jcolor"), "0,0,255");
    for (ColourIndex index : unpainted) {
        EXPECT_EQ(AreaColour(memory, 0, index), Rgb(blue)) << index;
        EXPECT_EQ(rig.Entry(0, "Mode1", std::to_string(index)), "0,0,255,1") << index;
    }

    // The same colour again changes nothing.
    const std::string file = rig.FileText(0);
    // Setting the same base colour again recolours no key, sends no report, and leaves the file
    // unchanged.
    EXPECT_TRUE(lighting.SetBaseColour(0, blue).recoloured.empty());
    EXPECT_TRUE(wire.Take().empty());
    EXPECT_EQ(rig.FileText(0), file);

    // Tool 1 gives the key the base colour back, and with it the next change.
    ASSERT_TRUE(lighting.SetTool(0, lighting::kBaseTool));
    EXPECT_EQ(rig.Entry(0, "Mode1", "tool"), "1");
    // With the base tool, painting key A marks it as following the base colour again. The later
    // white base colour then reaches it on the keyboard and in the file.
    const PaintResult restored = lighting.PaintKey(0, kKeyA);
    ASSERT_TRUE(restored.painted);
    EXPECT_TRUE(restored.painted->base);
    EXPECT_EQ(rig.Entry(0, "Mode1", "64"), "0,0,255,1");
    ASSERT_TRUE(lighting.SetBaseColour(0, lighting::kWhite).upload);
    EXPECT_EQ(AreaColour(rig.Memory(), 0, kKeyAIndex), Rgb(lighting::kWhite));
    EXPECT_EQ(rig.Entry(0, "Mode1", "64"), "255,255,255,1");
}

TEST(UserModes, AKeyboardLostDuringTheUploadIsReportedAndTheFileKept) {
    LightingRig rig;
    LightingControl& lighting = rig.lighting();
    ASSERT_TRUE(lighting.LoadUserMode(0).upload);
    const std::string before = rig.FileText(0);
    const lighting::UserMode mode = lighting.UserModeOf(0);

    // The upload fails with kNoKeyboard. The file and the host copy of the mode are unchanged.
    rig.keyboard->UnplugAfter(4);  // the begin and three pieces
    const Status upload = lighting.UploadKeyColours(0);
    ASSERT_FALSE(upload);
    EXPECT_EQ(upload.error().code, ErrorCode::kNoKeyboard);
    EXPECT_EQ(rig.FileText(0), before);
    EXPECT_EQ(lighting.UserModeOf(0), mode);

    // Loading without the keyboard: the mode is loaded, the file untouched.
    const UserModeLoad load = lighting.LoadUserMode(0);
    EXPECT_FALSE(load.upload);
    EXPECT_EQ(load.mode, mode);
    EXPECT_EQ(rig.FileText(0), before);

    // A new base colour is kept by the file and the host copy even so.
    const Colour purple = MakeColour(128, 0, 128);
    // The file's jcolor and the host copy take the new base colour even though nothing reached the
    // keyboard. The later UploadKeyColours sends that host copy, so a recoloured key shows purple.
    const BaseColourResult changed = lighting.SetBaseColour(0, purple);
    EXPECT_FALSE(changed.upload);
    EXPECT_TRUE(changed.file);
    EXPECT_EQ(rig.Entry(0, "Mode0", "jcolor"), "128,0,128");
    EXPECT_EQ(lighting.UserModeOf(0).base, purple);

    rig.keyboard->Plug();
    ASSERT_TRUE(lighting.UploadKeyColours(0));
    // Checked before front() is used, so an empty list cannot be read.
    ASSERT_FALSE(changed.recoloured.empty());
    EXPECT_EQ(AreaColour(rig.Memory(), 0, changed.recoloured.front()), Rgb(purple));
}

TEST(UserModes, ProfilesOutsideTheKeyboardAreRefusedWithoutTraffic) {
    testing::SessionRig rig;
    LightingControl& lighting = rig.session->lighting();
    const KeyboardMemory before = rig.keyboard->Memory();
    Wire wire(*rig.session);
    // One profile below zero and one past the last profile are tried with every operation that
    // writes to the keyboard.
    for (int profile : {-1, 3}) {
        EXPECT_FALSE(lighting.Write(profile, lighting::BrightnessChange(2))) << profile;
        EXPECT_FALSE(lighting.RestoreDefaults(profile).Outcome()) << profile;
        EXPECT_FALSE(lighting.UploadKeyColours(profile)) << profile;
        EXPECT_FALSE(lighting.LoadUserMode(profile).upload) << profile;
        const PaintResult painted = lighting.PaintKey(profile, kKeyA);
        // Only a paint that reached the keyboard fails this check.
        EXPECT_FALSE(painted.painted && painted.keyboard) << profile;
    }
    EXPECT_TRUE(wire.Take().empty());
    EXPECT_EQ(rig.keyboard->Memory(), before);
}

TEST(UserModes, WithoutAPerUserFolderNoFileIsWritten) {
    testing::TempDir dir;
    auto created = device::sim::SimulatedKeyboard::Create({});
    ASSERT_TRUE(created);
    SessionOptions options = testing::SimulatedSessionOptions(dir, dir / "unused.state");
    options.paths.userModeTemplate = kTemplate;
    // Per-user paths are resolved with a problem and no folders.
    options.perUser = ResolvePerUserPaths(
        {.dataHome = {}, .configHome = {}, .problem = Error{"no home", ErrorCode::kFile}});
    options.service = std::move(created).value();
    auto opened = KeyboardSession::Open(std::move(options));
    ASSERT_TRUE(opened);
    KeyboardSession& session = *opened.value();
    session.StartEvents({});
    LightingControl& lighting = session.lighting();

    const fs::path before = fs::current_path();
    // No ASSERT sits between changing and restoring the working directory, so it is always
    // restored. Anything written to a relative path by the calls below would land in dir, which
    // must stay empty.
    fs::current_path(dir.path());  // where an empty folder would put the files
    const Status renamed = lighting.RenameUserMode(0, 1, "Lost");
    lighting.SelectUserMode(0, 1);
    const PaintResult painted = lighting.PaintKey(0, kKeyA);
    lighting.ResetUserModes(0);
    fs::current_path(before);
    session.Close();

    EXPECT_FALSE(renamed);
    EXPECT_FALSE(painted.file);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// --- Nothing lost, nothing sent from stale values ----------------------------------------------

TEST(UserModeFaults, AResetWithoutTheTemplateChangesNothing) {
    // The template named for resets is missing, while the rig still seeds the mode files from
    // kTemplate.
    LightingRig rig({}, kTemplate.parent_path() / "missing.userd");
    ASSERT_TRUE(rig.lighting().RenameUserMode(1, 0, "Mine"));
    const std::string before = rig.FileText(1);
    const auto lighting = rig.Memory().lighting;
    Wire wire(*rig.session);

    // The reset fails with kFile and names the missing file. Neither profile 1's file nor the
    // lighting memory changes, and no write report is sent; ResetUserModes fails the same way.
    const Status reset = rig.lighting().RestoreDefaults(1).Outcome();
    ASSERT_FALSE(reset);
    EXPECT_EQ(reset.error().code, ErrorCode::kFile);
    EXPECT_NE(reset.error().message.find("missing.userd"), std::string::npos)
        << reset.error().message;
    EXPECT_EQ(rig.FileText(1), before);
    EXPECT_EQ(rig.Memory().lighting, lighting);
    const std::vector<Sent> sent = wire.Take();
    EXPECT_TRUE(Only(sent, kWriteMemory).empty());
    EXPECT_TRUE(Only(sent, kWriteColours).empty());
    EXPECT_FALSE(rig.lighting().ResetUserModes(1).upload);
    EXPECT_EQ(rig.FileText(1), before);
}

TEST(UserModeFaults, AModeFileThatCannotBeReadSendsNothing) {
    LightingRig rig;
    LightingControl& lighting = rig.lighting();
    ASSERT_TRUE(lighting.LoadUserMode(0).upload);
    const Colour green = MakeColour(0, 255, 0);
    // The first four keys are painted green and uploaded, so profile 0's colour area differs from
    // the template's.
    for (const model::KeyButtonRow& row : std::span(model::kKeyButtonOrder).first(4)) {
        ASSERT_TRUE(lighting.PaintKey(0, row.button, green).keyboard);
    }
    const KeyboardMemory painted = rig.Memory();
    // A gigabyte where the file was: no settings file of ours is that large.
    fs::resize_file(rig.UserModeFile(0), std::uintmax_t{1} << 30);
    Wire wire(*rig.session);

    // Load and select both fail with no traffic, and the colour area stays as painted. Colours
    // held from before are not sent in place of the unread file.
    const UserModeLoad load = lighting.LoadUserMode(0);
    ASSERT_FALSE(load.upload);
    EXPECT_EQ(load.upload.error().code, ErrorCode::kFile);
    const UserModeLoad select = lighting.SelectUserMode(0, 3);
    EXPECT_FALSE(select.upload);
    EXPECT_TRUE(wire.Take().empty());
    const KeyboardMemory after = rig.Memory();
    EXPECT_TRUE(std::ranges::equal(after.ColourArea(0), painted.ColourArea(0)));
}

TEST(UserModeFaults, AModeTheKeyboardDidNotTakeLeavesTheFileOnTheModeItShows) {
    LightingRig rig;
    LightingControl& lighting = rig.lighting();
    ASSERT_TRUE(lighting.SelectUserMode(0, 2).upload);
    // The select of mode 5 fails during its upload. The file's PRESENTMODE and the host copy both
    // stay on mode 2, the mode the keyboard still shows.
    rig.keyboard->UnplugAfter(3);  // the begin and two pieces
    EXPECT_FALSE(lighting.SelectUserMode(0, 5).upload);
    EXPECT_EQ(lighting::UserModeFile(rig.UserModeFile(0)).PresentMode(), 2);
    EXPECT_EQ(lighting.UserModeOf(0).number, 2);

    // The next paint goes into the mode the keyboard shows.
    rig.keyboard->Plug();
    const model::KeyButtonId key = model::kKeyButtonOrder[0].button;
    // After the keyboard is plugged back in, the paint is written into Mode2's entry, and Mode5
    // does not get it.
    ASSERT_TRUE(lighting.PaintKey(0, key, MakeColour(0, 0, 255)).file);
    const std::string index = std::to_string(model::kKeyButtonOrder[0].colourIndex);
    EXPECT_EQ(rig.Entry(0, "Mode2", index), "0,0,255,0");
    EXPECT_NE(rig.Entry(0, "Mode5", index), "0,0,255,0");
}

}  // namespace
}  // namespace q804::session
