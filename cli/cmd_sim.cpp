// q804ctl sim: simulated keyboards' state files: "sim new" creates one, "sim dump" shows
// every memory region of one.

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "common/file_target.h"
#include "session/sim_memory.h"

namespace q804::cli {

namespace {

namespace sim = session::sim;

// Printed for "sim --help" or "-h" without kExitCodesHelp, because RunSim handles help itself
// instead of going through RunSubcommand.
constexpr std::string_view kSimHelp =
    "Usage: q804ctl sim new FILE [--firmware HEX] [--macro-units N] [--effects LIST] [--force]\n"
    "       q804ctl sim dump FILE [--json]\n"
    "\n"
    "Creates or shows the state file of a simulated keyboard, for use with\n"
    "'q804ctl --simulate=FILE'. Run 'q804ctl sim new --help' or 'q804ctl sim dump --help'.\n"
    "\n"
    "Examples:\n"
    "  q804ctl sim new kb.state --firmware 0x0108 --macro-units 3 --effects 1,2,20\n"
    "  q804ctl --simulate=kb.state info\n"
    "  q804ctl sim dump kb.state\n"
    "  q804ctl sim new kb.state              # exit 2: it exists; --force replaces it\n"
    "\n";

// The defaults named here are not set in this file. RunNew only overrides the config fields whose
// option is given.
constexpr std::string_view kNewHelp =
    "Usage: q804ctl sim new FILE [--firmware HEX] [--macro-units N] [--effects LIST] [--force]\n"
    "\n"
    "Creates the state file of a factory-fresh simulated keyboard.\n"
    "\n"
    "  --firmware HEX     firmware version, for example 0x0108 (default 0x0109)\n"
    "  --macro-units N    macro area size in units of 128 bytes, 0-255 (default 128)\n"
    "  --effects LIST     supported effect codes, comma-separated, at most 32, each 1-255\n"
    "                     (default 1-18,20 listed one by one)\n"
    "  --force            replace an existing file\n"
    "\n"
    "Examples:\n"
    "  q804ctl sim new old.state --firmware 0x0107 --macro-units 3 --effects 1,2,20\n"
    "  q804ctl sim new old.state --force\n"
    "\n";

// Names the regions in the order PrintDumpText prints them and the keys PrintDumpJson writes.
constexpr std::string_view kDumpHelp =
    "Usage: q804ctl sim dump FILE [--json]\n"
    "\n"
    "Shows every memory region of a simulated keyboard's state file as hex lines with\n"
    "addresses: settings, factory key table, the three key tables, macro area, lighting\n"
    "memory, the three per-key colour areas and the last G-bank report.\n"
    "\n"
    "  --json  one line of JSON for scripts; regions as lower-case hex strings:\n"
    "          {\"settings\", \"factory_key_table\", \"key_tables\": [3], \"macro_area\",\n"
    "           \"lighting\", \"colours\": [3], \"g_bank_report\" (or null),\n"
    "           \"current_profile\": 0-2, \"firmware_version\", \"macro_units\"}\n";

// Bytes per hex line in PrintRegion. The last line of a region holds the remainder, for example 10
// bytes of a 26-byte region.
constexpr std::size_t kHexLineBytes = 16;

// Accepts only text that from_chars consumes completely in the given base, without overflowing
// unsigned, with a value no greater than max. A sign, a trailing character or an empty string
// gives nothing, so with max 255 both "12x" and "300" fail.
std::optional<unsigned> ParseNumber(std::string_view text, int base, unsigned max) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || ec != std::errc() || ptr != end || value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint16_t> ParseFirmware(std::string_view text) {
    // An optional 0x or 0X prefix is dropped first, so "0x0108" and "108" both give 0x0108.
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
    }
    // More than four digits is refused even when the value fits, so "00109" fails while "0109"
    // passes. An empty text after the prefix fails in ParseNumber.
    if (text.size() > 4) {
        return std::nullopt;
    }
    auto value = ParseNumber(text, 16, 0xFFFF);
    return value ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*value)) : std::nullopt;
}

// Splits on commas and parses each item as decimal 1-255. An empty text yields an empty list,
// while an empty item, as in "1,,2", fails as not a code.
Result<std::vector<std::uint8_t>> ParseEffects(std::string_view text) {
    std::vector<std::uint8_t> effects;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        auto code = ParseNumber(item, 10, 255);
        if (!code || *code == 0) {
            return Error{"effect '" + std::string(item) + "' is not a code 1-255"};
        }
        // Duplicates are refused rather than merged, so "1,2,1" fails at the third item.
        if (std::find(effects.begin(), effects.end(), *code) != effects.end()) {
            return Error{"effect " + std::string(item) + " is listed twice"};
        }
        effects.push_back(static_cast<std::uint8_t>(*code));
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
        // Without this check, a trailing comma would simply end the loop; here "1,2," is rejected.
        if (text.empty()) {
            return Error{"the effect list ends with a comma"};
        }
    }
    // The count is checked only after the whole list has parsed, so 33 valid codes fail here and
    // not at any single item.
    if (effects.size() > sim::kEffectSlots) {
        return Error{"a keyboard lists at most 32 effects"};
    }
    return effects;
}

int RunNew(CliContext& context, std::span<const std::string> args) {
    static constexpr OptionSpec kOptions[] = {{"firmware", true},
                                              {"macro-units", true},
                                              {"effects", true},
                                              {"force", false},
                                              {"help", false}};
    // Parses directly instead of through ParseOptions, so --help here prints kNewHelp without
    // kExitCodesHelp.
    auto parsed = ParseArguments(args, kOptions);
    if (!parsed) {
        return UsageError(context, "sim new", parsed.error().message);
    }
    const ParsedArguments& arguments = parsed.value();
    if (arguments.Has("help")) {
        context.out() << kNewHelp;
        return kExitOk;
    }
    if (auto problem = PositionalProblem(arguments.positional, 1, "give the state file to make")) {
        return UsageError(context, "sim new", *problem);
    }

    // Starts from the config's own defaults. Each option below replaces only its own field, and
    // all parsing ends before the file system is touched.
    sim::SimulatedKeyboardConfig config;
    if (auto text = arguments.Value("firmware")) {
        auto version = ParseFirmware(*text);
        if (!version) {
            return UsageError(context, "sim new", "--firmware wants a hex version such as 0x0109");
        }
        config.firmwareVersion = *version;
    }
    if (auto text = arguments.Value("macro-units")) {
        auto units = ParseNumber(*text, 10, 255);
        if (!units) {
            return UsageError(context, "sim new", "--macro-units wants a number 0-255");
        }
        config.macroUnits = static_cast<std::uint8_t>(*units);
    }
    if (auto text = arguments.Value("effects")) {
        auto effects = ParseEffects(*text);
        if (!effects) {
            return UsageError(context, "sim new", "--effects: " + effects.error().message);
        }
        config.effects = std::move(effects).value();
    }

    const std::filesystem::path file = arguments.positional.front();
    std::error_code ec;
    // Checked before memory is built or the target opened, so an existing file without --force
    // fails as a usage error and is left as it was.
    if (std::filesystem::exists(file, ec) && !arguments.Has("force")) {
        return UsageError(context, "sim new",
                          "'" + file.string() + "' already exists (--force replaces it)");
    }
    // The factory memory can still be refused for the config as a whole, and that is also reported
    // as a usage error.
    auto memory = sim::MakeFactoryMemory(config);
    if (!memory) {
        return UsageError(context, "sim new", memory.error().message);
    }
    // The target and the keyboard are both obtained before anything is saved. Their failures go
    // through context.Fail, while a failed save exits with kExitFileError.
    auto target = WritableFileTarget(file);
    if (!target) {
        return context.Fail(target.error());
    }
    // A keyboard in use keeps its memory: the program using it would write it back anyway.
    auto owner = context.TakeSimulatedKeyboard(file);
    if (!owner) {
        return context.Fail(owner.error());
    }
    if (Status saved = sim::SaveStateFile(target.value(), memory.value()); !saved) {
        context.err() << "q804ctl: " << saved.error().message << '\n';
        return kExitFileError;
    }
    // The version is split high byte first, so 0x0109 gives PackedHex the bytes 0x01 then 0x09.
    // The macro size shown is the size of the area actually made, not the unit count.
    context.out() << "Created '" << file.string() << "': firmware 0x"
                  << PackedHex(std::array<std::uint8_t, 2>{
                         static_cast<std::uint8_t>(config.firmwareVersion >> 8),
                         static_cast<std::uint8_t>(config.firmwareVersion & 0xFF)})
                  << ", macro area " << memory.value().macroArea.size() << " bytes, "
                  << config.effects.size() << " effects\n";
    return kExitOk;
}

// One region as hex lines, each starting with the address of its first byte.
void PrintRegion(std::ostream& out, std::string_view title, std::span<const std::uint8_t> bytes,
                 std::size_t baseAddress) {
    out << title << " (" << bytes.size() << " bytes)\n";
    constexpr char kDigits[] = "0123456789ABCDEF";
    // Steps 16 bytes at a time, so an empty region prints only its title line.
    for (std::size_t offset = 0; offset < bytes.size(); offset += kHexLineBytes) {
        const std::size_t address = baseAddress + offset;
        std::string line = "  ";
        // Prints four hex digits of the address from the top nibble down, so only its low 16 bits
        // show; base 0x0C00 at offset 0x20 prints 0C20.
        for (int shift = 12; shift >= 0; shift -= 4) {
            line += kDigits[(address >> shift) & 0xF];
        }
        line += "  ";
        // The last line is shortened to the bytes left, so the subspan never reaches past the
        // region.
        line += HexBytes(bytes.subspan(offset, std::min(kHexLineBytes, bytes.size() - offset)));
        out << line << '\n';
    }
}

void PrintDumpText(std::ostream& out, const sim::KeyboardMemory& memory) {
    out << "Firmware version: " << memory.FirmwareVersion() << " (0x"
        << PackedHex(std::array<std::uint8_t, 2>{
               static_cast<std::uint8_t>(memory.FirmwareVersion() >> 8),
               static_cast<std::uint8_t>(memory.FirmwareVersion() & 0xFF)})
        << ")\n";
    // Counted 1-3 as people and every other command count them; the JSON keeps the raw 0-2.
    out << "Current profile: " << memory.CurrentProfile() + 1 << '\n';
    out << "Macro units: " << static_cast<int>(memory.MacroUnits()) << '\n';
    PrintRegion(out, "settings", memory.settings, 0);
    PrintRegion(out, "factory key table", memory.factoryKeyTable, 0);
    // Key tables are addressed as one run: table 1 starts at kKeyTableSize and table 2 at twice
    // that. The colour areas below follow kColourAreaSize the same way.
    for (int profile = 0; profile < kProfileCount; ++profile) {
        PrintRegion(out, "key table " + std::to_string(profile), memory.KeyTable(profile),
                    static_cast<std::size_t>(profile) * sim::kKeyTableSize);
    }
    PrintRegion(out, "macro area", memory.macroArea, 0);
    PrintRegion(out, "lighting memory", memory.lighting, 0);
    for (int profile = 0; profile < kProfileCount; ++profile) {
        PrintRegion(out, "colour area " + std::to_string(profile), memory.ColourArea(profile),
                    static_cast<std::size_t>(profile) * sim::kColourAreaSize);
    }
    // A missing report is stated in words rather than printed as an empty region.
    if (memory.gBankReport) {
        PrintRegion(out, "G-bank report", *memory.gBankReport, 0);
    } else {
        out << "G-bank report: none received\n";
    }
}

// Writes one JSON object on one line, with every region as a PackedHex string. The three key
// tables and three colour areas are arrays in profile order.
void PrintDumpJson(std::ostream& out, const sim::KeyboardMemory& memory) {
    JsonWriter json;
    json.BeginObject();
    json.Key("settings").String(PackedHex(memory.settings));
    json.Key("factory_key_table").String(PackedHex(memory.factoryKeyTable));
    json.Key("key_tables").BeginArray();
    for (int profile = 0; profile < kProfileCount; ++profile) {
        json.String(PackedHex(memory.KeyTable(profile)));
    }
    json.EndArray();
    json.Key("macro_area").String(PackedHex(memory.macroArea));
    json.Key("lighting").String(PackedHex(memory.lighting));
    json.Key("colours").BeginArray();
    for (int profile = 0; profile < kProfileCount; ++profile) {
        json.String(PackedHex(memory.ColourArea(profile)));
    }
    json.EndArray();
    // The key is always written, as null when no G-bank report was received, so scripts always see
    // the same set of keys.
    json.Key("g_bank_report");
    if (memory.gBankReport) {
        json.String(PackedHex(*memory.gBankReport));
    } else {
        json.Null();
    }
    json.Key("current_profile").Number(memory.CurrentProfile());
    json.Key("firmware_version").Number(memory.FirmwareVersion());
    json.Key("macro_units").Number(memory.MacroUnits());
    json.EndObject();
    out << json.text() << '\n';
}

int RunDump(CliContext& context, std::span<const std::string> args) {
    static constexpr OptionSpec kOptions[] = {{"json", false}, {"help", false}};
    auto parsed = ParseArguments(args, kOptions);
    if (!parsed) {
        return UsageError(context, "sim dump", parsed.error().message);
    }
    const ParsedArguments& arguments = parsed.value();
    if (arguments.Has("help")) {
        context.out() << kDumpHelp;
        return kExitOk;
    }
    if (auto problem = PositionalProblem(arguments.positional, 1, "give the state file to show")) {
        return UsageError(context, "sim dump", *problem);
    }
    // A load error prints its message and exits with kExitFileError, so no partial dump is shown.
    auto memory = sim::LoadStateFile(arguments.positional.front());
    if (!memory) {
        context.err() << "q804ctl: " << memory.error().message << '\n';
        return kExitFileError;
    }
    if (arguments.Has("json")) {
        PrintDumpJson(context.out(), memory.value());
    } else {
        PrintDumpText(context.out(), memory.value());
    }
    return kExitOk;
}

}  // namespace

int RunSim(CliContext& context, std::span<const std::string> args) {
    // With no arguments, the subcommand is asked for before anything else. Only the first argument
    // picks the subcommand, and the rest are passed to it.
    if (args.empty()) {
        return UsageError(context, "sim", "give a subcommand: new or dump");
    }
    const std::string& sub = args.front();
    if (sub == "--help" || sub == "-h") {
        context.out() << kSimHelp;
        return kExitOk;
    }
    if (sub == "new") {
        return RunNew(context, args.subspan(1));
    }
    if (sub == "dump") {
        return RunDump(context, args.subspan(1));
    }
    return UsageError(context, "sim", "unknown subcommand '" + sub + "'");
}

}  // namespace q804::cli
