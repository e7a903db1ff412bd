// Writes seed corpora for the fuzz targets into the folder given: valid profile files with
// macros and texts, macro areas with and without names, key tables, the shipped language
// files, skin layouts and settings files, simulated keyboards' state files, a wire trace of
// a session with the simulated keyboard, and the report descriptors of the keyboard's nodes.

#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/macro_text.h"
#include "common/ini_file.h"
#include "device/device_link.h"
#include "device/sim/keyboard_memory.h"
#include "device/sim/simulated_keyboard.h"
#include "device/transfer_engine.h"
#include "device/wire_trace.h"
#include "foundation/settings.h"
#include "lang/language.h"
#include "model/key_table_codec.h"
#include "model/macro_area.h"
#include "model/profile_file.h"
#include "tests/device_hidapi/keyboard_descriptors.h"
#include "ui/skin/layout/skin_keys.h"
#include "ui/skin/layout/skin_layout.h"
#include "ui/skin/layout/skin_rect.h"

namespace {

using namespace q804::model;

// Creates the parent folders first, so each corpus subfolder appears the first time a seed is
// written into it. The file is opened in binary mode so the bytes land unchanged, line ends
// included, which the CRLF seed depends on.
void Write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Reinterprets the characters as bytes and writes exactly text.size() of them, with no terminating
// zero.
void Write(const std::filesystem::path& path, std::string_view text) {
    Write(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Reads the whole file in binary mode. A file that cannot be opened yields an empty string, which
// main takes to mean the language files are missing.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A layout as a skin author writes one: the dialog's background picture and every control
// of the dialog placed on a grid.
template <typename... Lists>
std::string Layout(std::string_view background, const Lists&... lists) {
    // Each key of each list goes into the button section, in order, with a rectangle derived from
    // the running index i. For example, i = 0 gives {12, 20, 24, 18} and i = 1 gives {49, 73, 25,
    // 19}. The modulo keeps x below 712 and y below 420.
    q804::IniDocument layout;
    layout.Set(q804::kSkinScreenSection, q804::kSkinBackgroundKey, background);
    // Shared by all lists, so each later list continues the grid instead of restarting it and
    // landing on the same rectangles.
    int i = 0;
    auto place = [&](std::string_view section, std::string_view key) {
        const q804::SkinRect rect{12 + (i * 37) % 700, 20 + (i * 53) % 400, 24 + i % 40,
                                  18 + i % 20};
        layout.Set(section, key, q804::FormatSkinRect(rect));
        ++i;
    };
    // A generic lambda, so the lists may be of different container types, such as constant arrays
    // and a vector of strings.
    auto placeAll = [&](const auto& keys) {
        for (const auto& key : keys) {
            place(q804::kSkinButtonSection, key);
        }
    };
    (placeAll(lists), ...);
    // Serialised only after every list has been placed.
    return layout.text();
}

// After the image buttons, controls and extra keys, five key slots and every G key from 1 to
// kGKeyCount are placed, continuing the same grid.
std::string MainLayout() {
    std::vector<std::string> keys;
    for (unsigned slot : {0x001u, 0x01Eu, 0x02Au, 0x039u, 0x171u}) {
        keys.push_back(q804::KeySkinKey(slot));
    }
    for (int g = 1; g <= q804::kGKeyCount; ++g) {
        keys.push_back(q804::GKeySkinKey(g));
    }
    std::string text = Layout("main_normal.jpg", q804::kMainImageButtonKeys, q804::kMainControlKeys,
                              q804::kExtraKeySkinKeys, keys);
    // Parsed back into a document so that the mask, link and arrow pictures can be added to the
    // same text.
    q804::IniDocument layout(std::move(text));
    layout.Set(q804::kSkinScreenSection, q804::kSkinMaskKey, "main_mask.png");
    layout.Set(q804::kSkinScreenSection, q804::kSkinLinkKey, "https://example.com/q804");
    // Counts across all prefixes, so each arrow picture gets its own 16-pixel cell. The first
    // prefix takes x = 0 and 16, the next takes 32 and 48.
    int frame = 0;
    for (std::string_view prefix : q804::kArrowPicturePrefixes) {
        for (int n = 1; n <= 2; ++n, ++frame) {
            layout.Set(q804::kSkinPictureSection, q804::ArrowPictureKey(prefix, n),
                       q804::FormatSkinRect({16 * frame, 0, 16, 16}));
        }
    }
    return layout.text();
}

// Starts with the UTF-8 byte-order mark and turns each '\n' into "\r\n", so "a\nb" becomes the
// mark followed by "a\r\nb". A '\r' already present is kept as it is.
std::string WithCrLf(std::string_view text) {
    std::string out = "\xEF\xBB\xBF";
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// A session's reports: the access handshake, the settings, a key table and the macro area,
// as the wire trace shows them.
std::string SessionTrace() {
    // The keyboard is created with firmware 0x0109, two macro units and effects 1, 2 and 20.
    // Calling value() assumes the creation succeeds.
    auto keyboard = q804::device::sim::SimulatedKeyboard::Create(
                        {.firmwareVersion = 0x0109, .macroUnits = 2, .effects = {1, 2, 20}})
                        .value();
    // Init runs before any engine or link is built on the keyboard.
    keyboard->Init();
    std::ostringstream out;
    {
        // The inner scope ends the engine and the link, which are given the keyboard by reference,
        // before keyboard->End() runs.
        q804::device::TransferEngine engine(*keyboard);
        q804::device::DeviceLink link(*keyboard, engine);
        // Registered before the observer and before any transfer.
        link.RegisterDeviceReads();
        // The observer is set before BeginDeviceAccess, so the trace starts with the access
        // handshake. The results of the calls are ignored; the trace holds whatever reports were
        // exchanged.
        engine.SetTraceObserver(q804::device::TraceWriter::ObserverOf(
            std::make_shared<q804::device::TraceWriter>(out)));
        (void)engine.BeginDeviceAccess();
        std::array<std::uint8_t, q804::device::kSettingsSize> settings{};
        (void)engine.ReadDeviceSettings(settings);
        std::array<std::uint8_t, q804::device::kKeyTableSize> table{};
        (void)engine.ReadKeyTable(table, 1);
        // Two units of 0x5A bytes, matching the two macro units the keyboard was created with.
        std::vector<std::uint8_t> macros(2 * q804::device::settings::kMacroUnitBytes, 0x5A);
        (void)engine.WriteMacroArea(macros);
        (void)engine.EndDeviceAccess();
    }
    keyboard->End();
    return out.str();
}

// Each action i has a delay of i * 10 ms, takes its code from the six codes in turn, and
// alternates release 0 and 1. With actions = 4 this gives (0, 0x01E, 0), (10, 0x02A, 1), (20,
// 0x171, 0) and (30, 0x162, 1).
MacroRecord Macro(std::uint16_t id, std::u16string name, std::size_t actions) {
    MacroRecord macro;
    macro.setId(id);
    macro.setName(name);
    macro.setLoopCount(2);
    std::vector<MacroAction> list;
    const std::uint16_t codes[] = {0x01E, 0x02A, 0x171, 0x162, 0x15F, 0x130};
    for (std::size_t i = 0; i < actions; ++i) {
        list.push_back(
            {static_cast<std::uint32_t>(i * 10), codes[i % 6], static_cast<std::uint16_t>(i % 2)});
    }
    macro.setActions(list);
    return macro;
}

}  // namespace

// Exits with 2 on a wrong argument count and with 1 when the language files cannot be read.
// Otherwise it writes every seed under the given folder and returns 0.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds FOLDER\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    AssignmentStore store;
    store.InstallNewDefaultStore();
    // Written from the untouched default store, before any macro or entry is added.
    Write(root / "profile_file" / "default.fwc", BuildStoreFile(store.working));
    // Two macros of 4 and 12 actions, then entries of types 4, 3, 6 and 7. Two of the entries
    // carry a text.
    store.working.macros() = {Macro(1, u"one", 4), Macro(2, u"two", 12)};
    store.working.SetEntry(0, 30, {.type = 4, .extra = 3, .value = 2});
    store.working.SetEntry(1, 31, {.type = 3}, u"/usr/bin/true");
    store.working.SetEntry(2, 32, {.type = 6}, u"hello");
    store.working.SetEntry(2, 33, {.type = 7, .value = 4});
    Write(root / "profile_file" / "full.fwc", BuildStoreFile(store.working));

    for (bool names : {false, true}) {
        const auto sizes = MacroAreaSizes(store.working.macros());
        // Sized exactly to the encoding, with names or without them, as MacroAreaSizes reports.
        std::vector<std::uint8_t> area(names ? sizes.withNames : sizes.withoutNames);
        EncodeMacroArea(area, names, store.working.macros());
        Write(root / "macro_area" / (names ? "named.bin" : "unnamed.bin"), area);
    }
    // A 16-byte area with names on and no macros.
    std::vector<std::uint8_t> empty(16);
    EncodeMacroArea(empty, true, {});
    Write(root / "macro_area" / "empty.bin", empty);

    // Taken first because EncodeKeyTable reads store.snapshot, not store.working.
    store.TakeUploadSnapshot();
    const KeyTable matrix = DefaultMatrix::BuiltIn();
    const KeyTable encoded = EncodeKeyTable(store.snapshot, 0, matrix);
    // The encoded table and the built-in matrix are written one after the other into a single
    // file.
    std::vector<std::uint8_t> pair(encoded.begin(), encoded.end());
    pair.insert(pair.end(), matrix.begin(), matrix.end());
    Write(root / "key_table" / "table_and_matrix.bin", pair);

    // Language files as shipped; the INI target reads the same files followed by the four
    // bytes that choose its edit.
    const std::filesystem::path data = Q804_DATA_DIR;
    const std::string english = ReadText(data / "Lang0409.ini");
    const std::string chinese = ReadText(data / "Lang0804.ini");
    // Both files are required. An empty result from ReadText stops the run before any language or
    // INI seed is written.
    if (english.empty() || chinese.empty()) {
        std::cerr << "fuzz_seeds: no language files in " << data << "\n";
        return 1;
    }
    Write(root / "language" / "Lang0409.ini", english);
    Write(root / "language" / "Lang0804.ini", chinese);

    const std::string mainLayout = MainLayout();
    // The composite and profile layouts use the normal image of their image set as background.
    const std::string compositeLayout = Layout(
        q804::kKeyImageSet.normal, q804::kCompositeImageButtonKeys, q804::kCompositeControlKeys);
    const std::string profileLayout = Layout(
        q804::kProfileImageSet.normal, q804::kProfileImageButtonKeys, q804::kProfileControlKeys);
    Write(root / "skin_layout" / q804::kMainSkinFile, mainLayout);
    Write(root / "skin_layout" / q804::kCompositeSkinFile, compositeLayout);
    Write(root / "skin_layout" / q804::kProfileSkinFile, profileLayout);
    // The profile layout with CRLF line ends and the byte-order mark.
    Write(root / "skin_layout" / "crlf.ini", WithCrLf(profileLayout));
    // Hand-edited skins: controls pushed off the dialog, squeezed to nothing or beyond any
    // screen.
    q804::IniDocument edited(profileLayout);
    // A negative x and width, extreme coordinates with a zero size, a hand-typed value with blanks
    // and a trailing comment, and a width of 40000.
    edited.Set(q804::kSkinButtonSection, "CONTROL_OK", q804::FormatSkinRect({-40, 5, -3, 20}));
    edited.Set(q804::kSkinButtonSection, "FUNC_ADD", q804::FormatSkinRect({32767, -32767, 0, 0}));
    edited.Set(q804::kSkinButtonSection, "FUNC_LOAD", " 7, 8 ,9,10 ; moved");
    edited.Set(q804::kSkinButtonSection, "FUNC_DELETE", q804::FormatSkinRect({1, 2, 40000, 5}));
    Write(root / "skin_layout" / "edited.ini", edited.text());

    q804::IniDocument settingsFile;
    // 2052 is 0x0804 written in decimal, the first entry of kSupportedLanguages.
    settingsFile.Set(q804::kSettingsKeyName, q804::kLanguageIdValue, "2052");
    settingsFile.Set(q804::kSettingsKeyName, "dwProfile", "0x1");
    settingsFile.Set("PROFILES", "Profile1", "/home/user/Q804/Game profile.fwc");
    const std::pair<std::string_view, std::string> iniSeeds[] = {
        {"english.ini", english},
        {"chinese.ini", chinese},
        {"main.ini", mainLayout},
        {"profile.ini", WithCrLf(profileLayout)},
        {"settings.ini", settingsFile.text()},
    };
    using namespace std::string_view_literals;
    // These are string_view literals, so each keeps all four bytes. A plain C string would end
    // "\x01\x02\x00\x08" at its zero byte.
    const std::string_view operations[] = {"\x01\x02\x00\x08"sv, "\x05\x07\x0B\x20"sv,
                                           "\x04\x04\x06\xFF"sv, "\x02\x00\x02\x03"sv};
    int n = 0;
    for (const auto& [name, text] : iniSeeds) {
        // Suffixes are taken round-robin. english.ini gets the first, the next three seeds get the
        // second to fourth, and settings.ini gets the first again.
        const std::string_view operation = operations[n++ % std::size(operations)];
        Write(root / "ini_file" / name, text + std::string(operation));
    }

    namespace sim = q804::device::sim;
    // Built with default options. Calling value() assumes the memory is made.
    auto factory = sim::MakeFactoryMemory({}).value();
    Write(root / "sim_state" / "factory.state", sim::SerializeState(factory));
    auto small =
        sim::MakeFactoryMemory({.firmwareVersion = 0x0108, .macroUnits = 3, .effects = {1, 2, 20}})
            .value();
    // Current profile 2, two bytes of the macro area, and a G-bank report whose first two bytes
    // are set and the rest zero. macroArea[200] needs an area longer than 200 bytes.
    small.settings[q804::device::settings::kCurrentProfile] = 2;
    small.macroArea[0] = 0x01;
    small.macroArea[200] = 0x7F;
    small.gBankReport = std::array<std::uint8_t, q804::device::kGBankReportSize>{0x08, 0x02};
    Write(root / "sim_state" / "small.state", sim::SerializeState(small));
    // A keyboard with no macro units at all.
    Write(root / "sim_state" / "no_macros.state",
          sim::SerializeState(sim::MakeFactoryMemory({.macroUnits = 0}).value()));

    const std::string trace = SessionTrace();
    Write(root / "wire_trace" / "session.txt", trace);
    // Takes the first line with its newline. Without any newline, npos + 1 wraps to 0 and the file
    // is empty.
    Write(root / "wire_trace" / "first_line.txt", trace.substr(0, trace.find('\n') + 1));

    namespace descriptors = q804::device::hidapi::testing;
    Write(root / "report_descriptor" / "shared_node.bin", descriptors::SharedNodeDescriptor());
    Write(root / "report_descriptor" / "consumer.bin", descriptors::ConsumerCollectionBytes(false));
    Write(root / "report_descriptor" / "vendor.bin", descriptors::VendorCollectionBytes());
    Write(root / "report_descriptor" / "led.bin", descriptors::LedCollectionBytes());

    // Macro files in both formats as q804ctl writes them, and one written by hand.
    const std::vector<MacroAction> copy = {{.delayMs = 50, .code = 0x01D},
                                           {.delayMs = 50, .code = 0x02E},
                                           {.delayMs = 50, .code = 0x02E, .release = 1},
                                           {.delayMs = 0, .code = 0x01D, .release = 1}};
    // The same four actions in both formats. The JSON name holds quotes, so the writer's escaping
    // appears in the seed.
    Write(root / "macro_file" / "copy.macro", q804::cli::MacroFileText(u"Copy", 3, copy));
    Write(root / "macro_file" / "copy.json",
          q804::cli::MacroFileJson(u"Copy \"quoted\"", 255, copy));
    // Covers whole-line and trailing comments, key names with blanks, a hex code, mouse buttons
    // and a 40010 ms delay.
    Write(root / "macro_file" / "by_hand.macro",
          "# typed by hand\nname = Greeting  # a comment\nloops = 7 # seven times\n"
          "Left Shift down 10\nH down 40010\nH up 0\nLeft Shift up 0\n0x1E down 10\n"
          "Left Button down 5\nLeft Button up 0\n");
    // Written before the loop count was kept.
    Write(root / "macro_file" / "no_loops.json",
          "{\"name\": \"old\", \"actions\": [{\"key\": \"A\", \"event\": \"down\", "
          "\"delay_ms\": 10}]}");

    // The user-mode template as shipped, and a file the program edited, each followed by the
    // four bytes that choose the change.
    const std::string userModes = ReadText(data / "Skins" / "UserDengColor_3.userd");
    // The shipped template, read from the Skins folder, followed by its four choosing bytes.
    Write(root / "user_modes" / "template.userd", userModes + "\x03\x41\x80\x21");
    // Mode 4, named with a quoted text that has blanks at both ends, with tool, jcolor and two
    // numbered rows.
    q804::IniDocument edited_modes;
    edited_modes.Set("PRESENTMODE", "mode", "4");
    edited_modes.Set("MODENAME", "4", "\" Desk \"");
    edited_modes.Set("Mode4", "tool", "1");
    edited_modes.Set("Mode4", "jcolor", "10,20,30");
    edited_modes.Set("Mode4", "64", "255,0,0,0");
    edited_modes.Set("Mode4", "125", "1,2,3,1");
    Write(root / "user_modes" / "edited.userd", edited_modes.text() + "\x04\x07\x11\x09");

    // Settings files with a profile list, followed by the bytes that name one more file.
    q804::IniDocument profiles(settingsFile.text());
    // The rows give a path with blanks and a '$', a quoted path ending in a blank, a relative
    // path, and a path that is also the LoadedFile value.
    profiles.Set("PROFILES", "PROFILE00", "4");
    profiles.Set("PROFILES", "PROFILE01",
                 "/home/user/.local/share/Veltrano Q804 RGB/$Profile0.fwc");
    profiles.Set("PROFILES", "PROFILE02", "\"/home/user/Q804/ends with a blank \"");
    profiles.Set("PROFILES", "PROFILE03", "relative/is/left/out.fwc");
    profiles.Set("PROFILES", "PROFILE04", "/home/user/Q804/Game.fwc");
    profiles.Set("PROFILES", "LoadedFile", "/home/user/Q804/Game.fwc");
    // The trailing bytes name the extra file. Both are relative paths, with no leading '/'.
    Write(root / "profile_list" / "four_rows.ini", profiles.text() + "home/user/new.fwc");
    Write(root / "profile_list" / "default.ini", settingsFile.text() + "x.fwc");
    return 0;
}
