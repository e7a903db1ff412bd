// q804ctl info: the keyboards present and what the keyboard's settings block says.

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_writer.h"

namespace q804::cli {

namespace {

// Runs the info command. It parses its options, opens a session, counts the keyboards and reads
// their facts only when at least one is present. It turns session::KeyboardFacts into InfoFacts,
// naming each effect through the language tables, and prints them as one JSON line or as aligned
// text. Both ways of finding no keyboard, a zero count or a kNoKeyboard error from ReadFacts,
// share one branch that ends with kExitNoKeyboard. Any other read error goes through context.Fail.
constexpr std::string_view kInfoHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] [--trace] info [--json]\n"
    "\n"
    "Shows the number of keyboards present and the keyboard's firmware version, current\n"
    "on-board profile (1-3), macro capacity in bytes and the lighting effects it supports.\n"
    "\n"
    "  --json  one line of JSON for scripts:\n"
    "          {\"keyboards\": N, \"firmware_version\": N, \"current_profile\": 1-3 or null,\n"
    "           \"macro_capacity\": bytes, \"effects\": [{\"code\": N, \"name\": \"...\"}]}\n"
    "\n"
    "Examples:\n"
    "  q804ctl info\n"
    "  q804ctl info --json\n"
    "\n";

// One supported effect: its code and whatever LangModeText returns for it. Unlike EffectName in
// the lighting command, a missing-text marker is not filtered out here.
struct Effect {
    int code = 0;
    std::string name;
};

// The default values are what --json prints when no keyboard is found: 0 keyboards, a null
// current_profile because of the -1, zero capacity and no effects.
struct InfoFacts {
    int keyboards = 0;
    int firmwareVersion = 0;
    // Printed one-based: 0 is shown as 1 and 2 as 3, while -1 is shown as null or "unknown".
    int currentProfile = -1;  // 0..2, -1 unknown
    int macroCapacity = 0;
    std::vector<Effect> effects;
};

// Copies the read facts field by field. The macro capacity is cast to int for printing and for
// JsonWriter::Number, and each effect code gets its language text.
InfoFacts FactsOf(const session::KeyboardFacts& read, LanguageTables& language) {
    InfoFacts facts;
    facts.keyboards = read.keyboards;
    facts.firmwareVersion = read.firmwareVersion;
    facts.currentProfile = read.currentProfile;
    facts.macroCapacity = static_cast<int>(read.macroCapacity);
    for (const int code : read.effects) {
        // The language table is keyed by the decimal text of the code; effect 5 is looked up as
        // "5".
        facts.effects.push_back({code, language.LangModeText(std::to_string(code))});
    }
    return facts;
}

void PrintJson(std::ostream& out, const InfoFacts& facts) {
    JsonWriter json;
    json.BeginObject();
    json.Key("keyboards").Number(facts.keyboards);
    json.Key("firmware_version").Number(facts.firmwareVersion);
    json.Key("current_profile");
    // Maps 0..2 to 1..3 and any negative value to JSON null.
    if (facts.currentProfile >= 0) {
        json.Number(facts.currentProfile + 1);
    } else {
        json.Null();
    }
    json.Key("macro_capacity").Number(facts.macroCapacity);
    json.Key("effects").BeginArray();
    for (const Effect& effect : facts.effects) {
        json.BeginObject().Key("code").Number(effect.code).Key("name").String(effect.name);
        json.EndObject();
    }
    json.EndArray().EndObject();
    out << json.text() << '\n';
}

// Formats the low 16 bits as four upper-case hex digits, always zero-padded. For example, 300
// gives shifts 12, 8, 4 and 0, which yield the digits 0, 1, 2 and C, so the result is "0x012C".
// Bits above 15 are dropped.
std::string Hex4(int value) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) {
        text += kDigits[(value >> shift) & 0xF];
    }
    return text;
}

void PrintText(std::ostream& out, const InfoFacts& facts) {
    out << "Keyboards present: " << facts.keyboards << '\n';
    out << "Firmware version:  " << Hex4(facts.firmwareVersion) << '\n';
    out << "Current profile:   "
        << (facts.currentProfile >= 0 ? std::to_string(facts.currentProfile + 1) : "unknown")
        << '\n';
    out << "Macro capacity:    " << facts.macroCapacity << " bytes\n";
    out << "Effects:           " << facts.effects.size() << '\n';
    for (const Effect& effect : facts.effects) {
        const std::string code = std::to_string(effect.code);
        // Right-aligns the code in three columns: "5" gets two spaces and "12" one. The min keeps
        // the size_t subtraction from wrapping for codes of three or more digits.
        out << "  " << std::string(3 - std::min<std::size_t>(code.size(), 3), ' ') << code << "  "
            << effect.name << '\n';
    }
}

}  // namespace

int RunInfo(CliContext& context, std::span<const std::string> args) {
    static constexpr OptionSpec kOptions[] = {{"json", false}, {"help", false}};
    int exitCode = kExitOk;
    auto parsed = ParseOptions(context, "info", args, kOptions, kInfoHelp, exitCode);
    if (!parsed) {
        return exitCode;
    }
    if (auto problem = PositionalProblem(parsed->positional, 0, "")) {
        return UsageError(context, "info", *problem);
    }
    const bool json = parsed->Has("json");

    // The session is opened only after the arguments pass, so a usage error needs no keyboard.
    auto opened = context.OpenSession();
    if (!opened) {
        context.err() << "q804ctl: cannot reach a keyboard\n";
        return context.Fail(opened.error());
    }
    session::KeyboardSession& keyboard = *opened.value();
    const int count = keyboard.KeyboardCount();
    // With a count of 0, a kNoKeyboard error is made here instead of calling ReadFacts, so the
    // branch below handles both ways of finding no keyboard.
    auto read =
        count > 0
            ? keyboard.ReadFacts()
            : Result<session::KeyboardFacts>(Error{"no keyboard found", ErrorCode::kNoKeyboard});
    if (!read && read.error().code == ErrorCode::kNoKeyboard) {
        if (json) {
            // Even without a keyboard, --json still writes one parseable line to stdout, built
            // from the default InfoFacts, while the explanation goes to stderr.
            PrintJson(context.out(), InfoFacts{});
        }
        context.err() << "q804ctl: no keyboard found\n";
        // KeyboardProblem adds the session's own explanation; an empty string adds nothing.
        if (const std::string problem = keyboard.KeyboardProblem(); !problem.empty()) {
            context.err() << problem << '\n';
        }
        return kExitNoKeyboard;
    }
    if (!read) {
        context.err() << "q804ctl: reading the keyboard's settings failed\n";
        // Any failure other than kNoKeyboard is turned into an exit code by context.Fail.
        return context.Fail(read.error());
    }

    const InfoFacts facts = FactsOf(read.value(), context.Language());
    if (json) {
        PrintJson(context.out(), facts);
    } else {
        PrintText(context.out(), facts);
    }
    return kExitOk;
}

}  // namespace q804::cli
