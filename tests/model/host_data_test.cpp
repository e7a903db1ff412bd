// Reading the keyboard's content back into the working store keeps what only the host knows,
// wherever the keyboard still holds what the host last sent it.

#include "model/host_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "model/macro_area.h"
#include "tests/model/builtin_positions.h"

namespace q804::model {
namespace {

using testing::kAPosition;
using testing::kEscPosition;
using testing::kF1Position;
// The nine G keys of bank A sit on spare positions; bank B has none, as on a keyboard whose
// key table holds one bank only.
constexpr int kFirstGPosition = 64;
constexpr int kSparePosition = kFirstGPosition + kGKeyButtonCount;

constexpr KeyCode kEsc = 0x001;
constexpr KeyCode kTab = 0x00F;
constexpr KeyCode kA = 0x01E;
constexpr KeyCode kB = 0x030;
constexpr KeyCode kR = 0x013;
constexpr KeyCode kCapsLock = 0x03A;
constexpr KeyCode kBackquote = 0x029;
constexpr KeyCode kF1 = 0x03B;
constexpr KeyCode kSleep = 0x15F;
constexpr KeySlot kG1 = kFirstGKeySlot;        // bank A: has a position
constexpr KeySlot kG11 = kFirstGKeySlot + 10;  // bank B: no position
constexpr KeySlot kG12 = kFirstGKeySlot + 11;  // bank B: no position

constexpr std::uint16_t kMacro = static_cast<std::uint16_t>(AssignmentType::kMacro);

const std::u16string kProgram = u"/usr/bin/steam";
const std::u16string kText = u"gg wp";
const std::u16string kBankBText = u"bank b";

KeyTable MatrixWithOneGBank() {
    KeyTable matrix = DefaultMatrix::BuiltIn();
    for (int g = 0; g < kGKeyButtonCount; ++g) {
        WriteDeviceKeyRecord(matrix, static_cast<std::size_t>(kFirstGPosition + g) * 3,
                             {0x06, 0xA2, static_cast<std::uint8_t>(g + 1)});
    }
    return matrix;
}

MacroRecord Macro(std::uint16_t id, std::u16string_view name, std::uint8_t loops,
                  std::vector<MacroAction> actions) {
    MacroRecord macro;
    macro.setId(id);
    macro.setName(name);
    macro.setLoopCount(loops);
    macro.setActions(actions);
    return macro;
}

std::string Describe(const AssignmentEntry& entry) {
    return "type " + std::to_string(entry.type) + " extra " + std::to_string(entry.extra) +
           " value " + std::to_string(entry.value) + " colour " +
           std::to_string(entry.colourSelected) + " reserved " + std::to_string(entry.reserved);
}

std::string TextOf(const LoadedStore& store, int entryNumber) {
    const auto e = static_cast<std::size_t>(entryNumber);
    if (e >= store.texts.size() || !store.texts[e]) {
        return "(none)";
    }
    return std::string(store.texts[e]->begin(), store.texts[e]->end());  // ASCII texts only
}

void ExpectSameStore(const LoadedStore& actual, const LoadedStore& expected) {
    for (int e = 0; e < kEntryCount; ++e) {
        EXPECT_EQ(Describe(actual.image.Entry(e)), Describe(expected.image.Entry(e)))
            << "entry " << e;
        EXPECT_EQ(TextOf(actual, e), TextOf(expected, e)) << "text of entry " << e;
    }
    const auto header = [](const LoadedStore& store) {
        auto bytes = store.image.bytes().first(kStoreHeaderSize);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(header(actual), header(expected));
    ASSERT_EQ(actual.macros.size(), expected.macros.size());
    for (std::size_t m = 0; m < actual.macros.size(); ++m) {
        EXPECT_TRUE(std::ranges::equal(actual.macros[m].bytes(), expected.macros[m].bytes()))
            << "macro " << m;
    }
}

// What the keyboard holds after an upload, and what it is read back as.
struct Readback {
    std::array<KeyTable, kProfileCount> tables{};
    std::vector<std::uint8_t> area;
};

class HostData : public ::testing::Test {
  protected:
    void SetUp() override {
        host.InstallNewDefaultStore();
        WorkingStore& store = host.working;
        store.SetEntry(0, KeySlotOfCode(kCapsLock), {.type = 3, .colourSelected = 1}, kProgram);
        store.SetEntry(0, KeySlotOfCode(kA), {.type = 6, .colourSelected = 1}, kText);
        store.SetEntry(0, KeySlotOfCode(kEsc), {.type = 2, .value = kEsc});  // its own function
        store.SetEntry(1, KeySlotOfCode(kTab), {.type = 2, .value = kSleep});
        store.SetEntry(2, KeySlotOfCode(kBackquote), {.type = kMacro, .extra = 3, .value = 7});
        store.SetEntry(0, kG1, {.type = kMacro, .extra = 5, .value = 4});
        store.SetEntry(2, kG11, {.type = 6}, kBankBText);
        store.SetEntry(1, kG12, {.type = kMacro, .extra = 2, .value = 4});
        // Ids out of list order, delays the keyboard cannot keep, names that may not fit.
        store.macros() = {
            Macro(7, u"Combo", 3, {{125, kA, 0}, {7, kA, 1}}),
            Macro(4, u"Reload", 1, {{33, kR, 0}, {0, kR, 1}}),
        };
    }

    // The working file as Apply saved it.
    LoadedStore Previous() { return ParseStoreFile(BuildStoreFile(host.working)).value(); }

    Readback Upload(bool withNames) {
        EXPECT_TRUE(host.TakeUploadSnapshot());
        Readback content;
        for (int p = 0; p < kProfileCount; ++p) {
            content.tables[static_cast<std::size_t>(p)] = EncodeKeyTable(host.snapshot, p, matrix);
        }
        content.area = EncodeArea(host.snapshot.macros(), withNames);
        return content;
    }

    static std::vector<std::uint8_t> EncodeArea(std::span<const MacroRecord> macros,
                                                bool withNames) {
        const MacroAreaSize sizes = MacroAreaSizes(macros);
        std::vector<std::uint8_t> area(withNames ? sizes.withNames : sizes.withoutNames);
        EncodeMacroArea(area, withNames, macros);
        return area;
    }

    // Decoded as the arrival does: the keyboard's tables and area made into a profile file.
    LoadedStore Arrive(const Readback& content) {
        auto macros = DecodeMacroArea(content.area, u"Macro ");
        EXPECT_TRUE(macros);
        StoreImage image;
        InitStoreHeader(image, static_cast<std::uint16_t>(macros.value().size()), 0, 0);
        WriteHeaderConstantBlock(image);
        for (int p = 0; p < kProfileCount; ++p) {
            DecodeKeyTable(image, p, content.tables[static_cast<std::size_t>(p)], matrix);
        }
        std::vector<std::uint8_t> file(image.bytes().begin(), image.bytes().end());
        for (const MacroRecord& macro : macros.value()) {
            file.insert(file.end(), macro.bytes().begin(), macro.bytes().end());
        }
        return ParseStoreFile(file).value();
    }

    LoadedStore Keep(const LoadedStore& previous, const Readback& content) {
        return KeepHostOnlyData(previous, Arrive(content), content.tables, content.area, matrix);
    }

    static void SetRecord(KeyTable& table, int position, DeviceKeyRecord record) {
        WriteDeviceKeyRecord(table, static_cast<std::size_t>(position) * 3, record);
    }

    KeyTable matrix = MatrixWithOneGBank();
    AssignmentStore host;
};

struct RoundTripCase {
    const char* name;
    bool withNames;
    std::size_t bytesReadPastTheArea;
};

void PrintTo(const RoundTripCase& c, std::ostream* out) {
    *out << c.name;
}

class HostDataRoundTrip : public HostData, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(HostDataRoundTrip, GivesBackThePreviousStore) {
    const LoadedStore previous = Previous();
    Readback content = Upload(GetParam().withNames);
    content.area.resize(content.area.size() + GetParam().bytesReadPastTheArea, 0);

    const LoadedStore arrived = Arrive(content);
    // What reading back alone would lose, so that the round trip below proves something.
    ASSERT_EQ(arrived.image.Entry(EntryNumber(0, KeySlotOfCode(kCapsLock))).type, 0);
    ASSERT_EQ(arrived.image.Entry(EntryNumber(1, KeySlotOfCode(kTab))).type, 1);
    ASSERT_EQ(arrived.macros.at(0).action(0).delayMs, 120u);

    ExpectSameStore(KeepHostOnlyData(previous, arrived, content.tables, content.area, matrix),
                    previous);
}

INSTANTIATE_TEST_SUITE_P(Uploads, HostDataRoundTrip,
                         ::testing::Values(RoundTripCase{"names_fit", true, 0},
                                           RoundTripCase{"tight_without_names", false, 0},
                                           RoundTripCase{"read_past_its_size", false, 40}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(HostData, AKeyChangedOnTheKeyboardTakesItsMeaningAndTheOthersKeepTheirs) {
    const LoadedStore previous = Previous();
    Readback content = Upload(false);
    SetRecord(content.tables[0], kAPosition, {0x02, 0x02, 0x05});  // another program: B

    const LoadedStore kept = Keep(previous, content);

    // As if the user had made the change: the text is gone from the string area and the
    // header, the colour-select flag (a button row's, not the key's) stays.
    host.working.SetEntry(0, KeySlotOfCode(kA), {.type = 2, .value = kB, .colourSelected = 1});
    ExpectSameStore(kept, Previous());
    EXPECT_TRUE(ProfileHeaderIsValid(kept.image.bytes(), kept.image.totalSize()));
}

TEST_F(HostData, AMacroKeyTheKeyboardGainedNamesTheKeptMacrosId) {
    const struct {
        std::uint8_t position;
        std::uint32_t id;
    } cases[] = {{0, 7}, {1, 4}, {9, 0}};  // 9: no such macro, so no id that names another
    const LoadedStore previous = Previous();
    for (const auto& c : cases) {
        Readback content = Upload(true);
        SetRecord(content.tables[1], kF1Position, {0x05, 0x01, c.position});
        const LoadedStore kept = Keep(previous, content);
        ASSERT_EQ(kept.macros.size(), 2u) << "the macro area is unchanged";
        const AssignmentEntry f1 = kept.image.Entry(EntryNumber(1, KeySlotOfCode(kF1)));
        EXPECT_EQ(f1.type, kMacro);
        EXPECT_EQ(f1.value, c.id) << "macro position " << int{c.position};
    }
}

TEST_F(HostData, AChangedMacroAreaDropsThePreviousMacrosAndTheirIds) {
    const LoadedStore previous = Previous();
    Readback content = Upload(false);
    const MacroRecord other = Macro(1, u"Other", 2, {{50, kB, 0}});
    content.area = EncodeArea(std::span(&other, 1), true);

    const LoadedStore kept = Keep(previous, content);

    // The keyboard's macros; macro keys read as it has them, by position and without the
    // loop count typed beside them; the one whose slot no position stands for is dropped.
    // Host-only entries that are no macro keys stay.
    WorkingStore& expected = host.working;
    expected.macros() = DecodeMacroArea(content.area, u"Macro ").value();
    expected.SetEntry(2, KeySlotOfCode(kBackquote), {.type = kMacro, .value = 1});
    expected.SetEntry(0, kG1, {.type = kMacro, .extra = GKeyFunctionCode(kG1), .value = 2});
    expected.SetEntry(1, kG12, {.extra = GKeyFunctionCode(kG12)});
    ExpectSameStore(kept, Previous());
    EXPECT_TRUE(ProfileHeaderIsValid(kept.image.bytes(), kept.image.totalSize()));
}

TEST_F(HostData, EveryPositionOfASlotMustAgreeForItsEntryToBeKept) {
    SetRecord(matrix, kSparePosition, {0x02, 0x02, 0x29});  // a second Esc, after the first
    const LoadedStore previous = Previous();
    Readback content = Upload(true);
    SetRecord(content.tables[0], kEscPosition, {0x02, 0x02, 0x05});

    const LoadedStore kept = Keep(previous, content);

    EXPECT_EQ(Describe(kept.image.Entry(EntryNumber(0, KeySlotOfCode(kEsc)))),
              Describe({.type = 2, .value = kB}));
}

}  // namespace
}  // namespace q804::model
