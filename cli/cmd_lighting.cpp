// q804ctl lighting and colours: a profile's lighting record (effect, brightness, speed,
// direction, colour, colourful, colour choice, report rate) and the user modes of the
// per-key effect. Every change goes through the session's lighting control, one field at a
// time, as the lighting panel writes them.

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "foundation/per_user.h"
#include "lighting/effects.h"
#include "lighting/lighting_state.h"
#include "lighting/user_modes.h"
#include "model/key_tables.h"
#include "session/lighting_control.h"

namespace q804::cli {

namespace {

using lighting::Colour;

constexpr std::string_view kLightingHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] [--trace] lighting show [--profile N] [--json]\n"
    "       q804ctl [--simulate[=STATE_FILE]] [--trace] lighting set [--profile N] FIELDS...\n"
    "       q804ctl [--simulate[=STATE_FILE]] [--trace] lighting reset [--profile N]\n"
    "\n"
    "Shows or changes the lighting of an on-board profile (1-3; default: the keyboard's\n"
    "current profile). Changes take effect on the keyboard at once. Run\n"
    "'q804ctl lighting show --help', 'q804ctl lighting set --help' or\n"
    "'q804ctl lighting reset --help'.\n"
    "\n";

constexpr std::string_view kShowHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] [--trace] lighting show [--profile N] [--json]\n"
    "\n"
    "Shows the lighting of profile N (1-3; default: the keyboard's current profile) and the\n"
    "effects the keyboard supports.\n"
    "\n"
    "  --profile N  the profile, 1-3\n"
    "  --json       one line of JSON for scripts:\n"
    "               {\"profile\": 1-3, \"effect\": N, \"brightness\": 0-5, \"speed\": 0-5,\n"
    "                \"direction\": 0-255 (255 the first direction, any other the second),\n"
    "                \"colourful\": true|false, \"colour\": \"RRGGBB\", \"report_rate\": 0-3,\n"
    "                \"colour_choice\": 0-3, \"supported_effects\": [N, ...]}\n"
    "\n";

constexpr std::string_view kSetHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] [--trace] lighting set [--profile N] FIELDS...\n"
    "\n"
    "Changes fields of the lighting of profile N (1-3; default: the keyboard's current\n"
    "profile). Every value is checked before anything is written; then the fields given are\n"
    "written one at a time in the order below. Give at least one.\n"
    "\n"
    "  --effect N                    an effect the keyboard supports ('q804ctl info' lists\n"
    "                                them); an effect that has a colourful switch keeps the\n"
    "                                profile's colourful setting\n"
    "  --brightness 0-5\n"
    "  --speed 0-5                   as the keyboard counts it: 0 is the fastest\n"
    "  --direction first|second      first: left, up or outward; second: right, down or inward\n"
    "  --colour RRGGBB               one colour, as hex digits (for example FF8000); turns\n"
    "                                colourful off\n"
    "  --colourful on|off            many colours instead of one\n"
    "  --colour-choice red|yellow|green|blue\n"
    "                                the colour of the Preset Color effect\n"
    "  --report-rate 0-3             the report-rate index\n"
    "\n"
    "A write the keyboard refuses stops the command; the fields before it stay written.\n"
    "\n";

constexpr std::string_view kResetHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] [--trace] lighting reset [--profile N]\n"
    "\n"
    "Gives profile N (1-3; default: the keyboard's current profile) the factory lighting:\n"
    "effect 1, brightness 4, speed 2, the second direction, colourful, white. When the\n"
    "keyboard has the per-key effect, the profile's user modes are reset from the template\n"
    "as well, and the mode in use is sent to the keyboard.\n"
    "\n";

constexpr std::string_view kColoursHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] [--trace] colours mode N [--profile P]\n"
    "       q804ctl [--simulate[=STATE_FILE]] [--trace] colours paint KEY RRGGBB [--profile P]\n"
    "\n"
    "The per-key colours of the per-key effect, kept as ten user modes per profile in the\n"
    "files UserDengColor_0.userd ... UserDengColor_2.userd of the per-user folder. The\n"
    "keyboard holds the colours of the mode in use. Run 'q804ctl colours mode --help' or\n"
    "'q804ctl colours paint --help'.\n"
    "\n";

constexpr std::string_view kModeHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] [--trace] colours mode N [--profile P]\n"
    "\n"
    "Makes user mode N (0-9) the one in use for profile P (1-3; default: the keyboard's\n"
    "current profile) and sends its colours to the keyboard.\n"
    "\n";

constexpr std::string_view kPaintHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] [--trace] colours paint KEY RRGGBB [--profile P]\n"
    "\n"
    "Paints one key of the user mode in use of profile P (1-3; default: the keyboard's\n"
    "current profile) with a colour given as hex digits (for example 00FF00): the key keeps\n"
    "it in the mode's file and the keyboard shows it under the per-key effect. The mode's\n"
    "colours are sent to the keyboard first, so that it shows the mode the file holds.\n"
    "\n"
    "KEY  a key name as 'q804ctl keys' lists it (any letter case), or Fn. The G keys share\n"
    "     one colour and cannot be painted.\n"
    "\n";

constexpr std::array<std::string_view, lighting::kColourChoiceCount> kColourChoiceNames = {
    "red", "yellow", "green", "blue"};

std::optional<int> NumberIn(std::string_view text, int low, int high) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> ProfileNumber(std::string_view text) {
    const auto number = NumberIn(text, 1, kProfileCount);
    return number ? std::optional<int>(*number - 1) : std::nullopt;
}

std::optional<Colour> ParseColour(std::string_view text) {
    if (text.size() != 6 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 3> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, bytes[i], 16);
    }
    return lighting::MakeColour(bytes[0], bytes[1], bytes[2]);
}

std::string ColourHex(Colour colour) {
    const std::array<std::uint8_t, 3> bytes = {lighting::RedOf(colour), lighting::GreenOf(colour),
                                               lighting::BlueOf(colour)};
    std::string text = HexBytes(bytes);
    std::erase(text, ' ');
    return text;
}

bool SameLetters(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The effect's name in the user's language; empty when the language file has none.
std::string EffectName(LanguageTables& language, int code) {
    std::string name = language.LangModeText(std::to_string(code));
    return name == kMissingText ? std::string() : name;
}

std::string EffectText(LanguageTables& language, int code) {
    const std::string name = EffectName(language, code);
    return name.empty() ? std::to_string(code) : std::to_string(code) + " (" + name + ")";
}

// The session with a keyboard connected; otherwise the reason is printed and exitCode says
// how to end. Unlike the key-table commands, lighting needs nothing of the arrival's reads.
session::KeyboardSession* OpenKeyboard(CliContext& context, int& exitCode) {
    auto opened = context.OpenSession();
    if (!opened) {
        exitCode = context.Fail(opened.error());
        return nullptr;
    }
    session::KeyboardSession* keyboard = opened.value();
    if (keyboard->KeyboardCount() <= 0) {
        context.err() << "q804ctl: no keyboard is connected";
        if (std::string problem = keyboard->KeyboardProblem(); !problem.empty()) {
            context.err() << ". " << problem;
        }
        context.err() << '\n';
        exitCode = kExitNoKeyboard;
        return nullptr;
    }
    return keyboard;
}

// The profile asked for, else the keyboard's current one; -1 (with the message printed)
// when the keyboard cannot tell.
int ProfileToUse(CliContext& context, session::KeyboardSession& keyboard,
                 std::optional<int> given) {
    if (given) {
        return *given;
    }
    const int current = keyboard.CurrentProfile();
    if (current < 0) {
        context.err() << "q804ctl: the keyboard's current profile cannot be read\n";
    }
    return current;
}

// Reads the keyboard's lighting; the failure is printed and its exit code returned.
std::optional<session::LightingSnapshot> ReadLighting(CliContext& context,
                                                      session::LightingControl& control,
                                                      int& exitCode) {
    auto read = control.Read();
    if (!read) {
        context.err() << "q804ctl: reading the keyboard's lighting failed\n";
        exitCode = context.Fail(read.error());
        return std::nullopt;
    }
    return std::move(read).value();
}

// The user-mode files live in the per-user folder, which the configurator seeds from the
// template the first time it runs; the tool may be the first program the user runs.
bool EnsureUserModeFiles(CliContext& context, int& exitCode) {
    if (Status made =
            EnsurePerUserFolder(context.perUserPaths(), context.programPaths().userModeTemplate);
        !made) {
        exitCode = context.Fail(Error{made.error().message, ErrorCode::kFile});
        return false;
    }
    return true;
}

// Parses the options of a command, answering --help; a usage error or help ends it.
std::optional<ParsedArguments> Parse(CliContext& context, std::string_view command,
                                     std::span<const std::string> args,
                                     std::span<const OptionSpec> options, std::string_view help,
                                     int& exitCode) {
    auto parsed = ParseArguments(args, options);
    if (!parsed) {
        exitCode = UsageError(context, command, parsed.error().message);
        return std::nullopt;
    }
    if (parsed.value().Has("help")) {
        context.out() << help << kExitCodesHelp;
        exitCode = kExitOk;
        return std::nullopt;
    }
    return std::move(parsed).value();
}

// --profile N, checked; false (with the usage error printed) when it is not 1-3.
bool ProfileOption(CliContext& context, std::string_view command, const ParsedArguments& parsed,
                   std::optional<int>& profile, int& exitCode) {
    if (auto value = parsed.Value("profile")) {
        if (!(profile = ProfileNumber(*value))) {
            exitCode = UsageError(context, command, "--profile is 1, 2 or 3");
            return false;
        }
    }
    return true;
}

// ---- lighting show

void PrintStateJson(std::ostream& out, int profile, const lighting::LightingState& state,
                    const std::vector<int>& effects) {
    JsonWriter json;
    json.BeginObject();
    json.Key("profile").Number(profile + 1);
    json.Key("effect").Number(state.effect);
    json.Key("brightness").Number(state.brightness);
    json.Key("speed").Number(state.speed);
    json.Key("direction").Number(state.direction);
    json.Key("colourful").Bool(state.colourful);
    json.Key("colour").String(ColourHex(state.colour));
    json.Key("report_rate").Number(state.reportRate);
    json.Key("colour_choice").Number(state.colourChoice);
    json.Key("supported_effects").BeginArray();
    for (const int code : effects) {
        json.Number(code);
    }
    json.EndArray().EndObject();
    out << json.text() << '\n';
}

void PrintStateText(std::ostream& out, LanguageTables& language, int profile,
                    const lighting::LightingState& state, const std::vector<int>& effects) {
    const auto choice = static_cast<std::size_t>(state.colourChoice);
    out << "Profile:        " << profile + 1 << '\n';
    out << "Effect:         " << EffectText(language, state.effect) << '\n';
    out << "Brightness:     " << state.brightness << '\n';
    out << "Speed:          " << state.speed << '\n';
    out << "Direction:      " << (state.FirstDirection() ? "first" : "second") << " ("
        << static_cast<int>(state.direction) << ")\n";
    out << "Colourful:      " << (state.colourful ? "on" : "off") << '\n';
    out << "Colour:         " << ColourHex(state.colour) << '\n';
    out << "Colour choice:  "
        << (choice < kColourChoiceNames.size() ? kColourChoiceNames[choice] : "?") << '\n';
    out << "Report rate:    " << state.reportRate << '\n';
    out << "Supported effects: " << effects.size() << '\n';
    for (const int code : effects) {
        const std::string number = std::to_string(code);
        out << "  " << std::string(3 - std::min<std::size_t>(number.size(), 3), ' ') << number;
        if (const std::string name = EffectName(language, code); !name.empty()) {
            out << "  " << name;
        }
        out << '\n';
    }
}

int RunLightingShow(CliContext& context, std::span<const std::string> args) {
    static constexpr OptionSpec kOptions[] = {{"help", false}, {"json", false}, {"profile", true}};
    int exitCode = kExitOk;
    auto parsed = Parse(context, "lighting show", args, kOptions, kShowHelp, exitCode);
    std::optional<int> given;
    if (!parsed || !ProfileOption(context, "lighting show", *parsed, given, exitCode)) {
        return exitCode;
    }
    if (auto problem = PositionalProblem(parsed->positional, 0, "")) {
        return UsageError(context, "lighting show", *problem);
    }

    session::KeyboardSession* keyboard = OpenKeyboard(context, exitCode);
    if (keyboard == nullptr) {
        return exitCode;
    }
    auto snapshot = ReadLighting(context, keyboard->lighting(), exitCode);
    if (!snapshot) {
        return exitCode;
    }
    const int profile = ProfileToUse(context, *keyboard, given);
    if (profile < 0) {
        return kExitKeyboardError;
    }
    const lighting::LightingState state = snapshot->StateOf(profile);
    if (parsed->Has("json")) {
        PrintStateJson(context.out(), profile, state, snapshot->effects);
    } else {
        PrintStateText(context.out(), context.Language(), profile, state, snapshot->effects);
    }
    return kExitOk;
}

// ---- lighting set

struct FieldChanges {
    std::optional<int> effect;
    std::optional<int> brightness;
    std::optional<int> speed;
    std::optional<bool> firstDirection;
    std::optional<Colour> colour;
    std::optional<bool> colourful;
    std::optional<int> colourChoice;
    std::optional<int> reportRate;

    bool Empty() const {
        return !effect && !brightness && !speed && !firstDirection && !colour && !colourful &&
               !colourChoice && !reportRate;
    }
};

// Every option's value checked; the message of the first bad one otherwise.
Result<FieldChanges> ParseFieldChanges(const ParsedArguments& parsed) {
    FieldChanges changes;
    const auto level = [&](std::string_view name, int high,
                           std::optional<int>& field) -> std::optional<std::string> {
        if (auto value = parsed.Value(name)) {
            if (!(field = NumberIn(*value, 0, high))) {
                return "--" + std::string(name) + " is a number from 0 to " + std::to_string(high) +
                       ", not '" + *value + "'";
            }
        }
        return std::nullopt;
    };
    const auto word = [&](std::string_view name, std::span<const std::string_view> words,
                          std::optional<int>& field) -> std::optional<std::string> {
        if (auto value = parsed.Value(name)) {
            auto it = std::find_if(words.begin(), words.end(),
                                   [&](std::string_view w) { return SameLetters(w, *value); });
            if (it == words.end()) {
                std::string allowed;
                for (const std::string_view w : words) {
                    allowed += (allowed.empty() ? "" : ", ") + std::string(w);
                }
                return "--" + std::string(name) + " is one of " + allowed + ", not '" + *value +
                       "'";
            }
            field = static_cast<int>(it - words.begin());
        }
        return std::nullopt;
    };

    // An effect code is one byte; whether the keyboard has it is its own question.
    if (level("effect", 255, changes.effect)) {
        return Error{"--effect is an effect code 1-255 ('q804ctl info' lists the keyboard's)"};
    }
    if (auto problem = level("brightness", lighting::kLevelMax, changes.brightness)) {
        return Error{*problem};
    }
    if (auto problem = level("speed", lighting::kLevelMax, changes.speed)) {
        return Error{*problem};
    }
    static constexpr std::string_view kDirections[] = {"first", "second"};
    std::optional<int> direction;
    if (auto problem = word("direction", kDirections, direction)) {
        return Error{*problem};
    }
    if (direction) {
        changes.firstDirection = *direction == 0;
    }
    if (auto value = parsed.Value("colour")) {
        if (!(changes.colour = ParseColour(*value))) {
            return Error{"--colour is six hex digits RRGGBB (for example FF8000), not '" + *value +
                         "'"};
        }
    }
    static constexpr std::string_view kSwitch[] = {"off", "on"};
    std::optional<int> colourful;
    if (auto problem = word("colourful", kSwitch, colourful)) {
        return Error{*problem};
    }
    if (colourful) {
        changes.colourful = *colourful == 1;
    }
    if (auto problem = word("colour-choice", kColourChoiceNames, changes.colourChoice)) {
        return Error{*problem};
    }
    if (auto problem =
            level("report-rate", device::lighting::kReportRateCount - 1, changes.reportRate)) {
        return Error{*problem};
    }
    return changes;
}

struct NamedChange {
    std::string_view field;
    std::string value;  // as the messages show it
    lighting::LightingChange change;
};

// The writes in the order the fields are applied. The effect keeps the colourful setting the
// keyboard has now, as the effect list of the lighting panel does.
std::vector<NamedChange> ChangesInOrder(const FieldChanges& fields, bool currentColourful,
                                        LanguageTables& language) {
    std::vector<NamedChange> changes;
    if (fields.effect) {
        changes.push_back({"effect", EffectText(language, *fields.effect),
                           lighting::EffectChange(*fields.effect, currentColourful)});
    }
    if (fields.brightness) {
        changes.push_back({"brightness", std::to_string(*fields.brightness),
                           lighting::BrightnessChange(*fields.brightness)});
    }
    if (fields.speed) {
        changes.push_back(
            {"speed", std::to_string(*fields.speed), lighting::SpeedChange(*fields.speed)});
    }
    if (fields.firstDirection) {
        changes.push_back({"direction", *fields.firstDirection ? "first" : "second",
                           lighting::DirectionChange(*fields.firstDirection)});
    }
    if (fields.colour) {
        changes.push_back(
            {"colour", ColourHex(*fields.colour), lighting::ColourChange(*fields.colour)});
    }
    if (fields.colourful) {
        changes.push_back({"colourful", *fields.colourful ? "on" : "off",
                           lighting::ColourfulChange(*fields.colourful)});
    }
    if (fields.colourChoice) {
        changes.push_back(
            {"colour choice",
             std::string(kColourChoiceNames[static_cast<std::size_t>(*fields.colourChoice)]),
             lighting::ColourChoiceChange(*fields.colourChoice)});
    }
    if (fields.reportRate) {
        changes.push_back({"report rate", std::to_string(*fields.reportRate),
                           lighting::ReportRateChange(*fields.reportRate)});
    }
    return changes;
}

int RunLightingSet(CliContext& context, std::span<const std::string> args) {
    static constexpr OptionSpec kOptions[] = {
        {"help", false},         {"profile", true},    {"effect", true}, {"brightness", true},
        {"speed", true},         {"direction", true},  {"colour", true}, {"colourful", true},
        {"colour-choice", true}, {"report-rate", true}};
    int exitCode = kExitOk;
    auto parsed = Parse(context, "lighting set", args, kOptions, kSetHelp, exitCode);
    std::optional<int> given;
    if (!parsed || !ProfileOption(context, "lighting set", *parsed, given, exitCode)) {
        return exitCode;
    }
    if (auto problem = PositionalProblem(parsed->positional, 0, "")) {
        return UsageError(context, "lighting set", *problem);
    }
    auto fields = ParseFieldChanges(*parsed);
    if (!fields) {
        return UsageError(context, "lighting set", fields.error().message);
    }
    if (fields.value().Empty()) {
        return UsageError(context, "lighting set", "give at least one field to change");
    }

    session::KeyboardSession* keyboard = OpenKeyboard(context, exitCode);
    if (keyboard == nullptr) {
        return exitCode;
    }
    session::LightingControl& control = keyboard->lighting();
    const int profile = ProfileToUse(context, *keyboard, given);
    if (profile < 0) {
        return kExitKeyboardError;
    }
    bool colourful = false;
    if (fields.value().effect) {
        auto snapshot = ReadLighting(context, control, exitCode);
        if (!snapshot) {
            return exitCode;
        }
        const int effect = *fields.value().effect;
        if (!snapshot->Supports(effect)) {
            context.err() << "q804ctl: the keyboard does not support effect "
                          << EffectText(context.Language(), effect)
                          << "; 'q804ctl info' lists the effects it has\n";
            return kExitKeyboardError;
        }
        colourful = snapshot->StateOf(profile).colourful;
    }

    std::string done;
    for (const NamedChange& change :
         ChangesInOrder(fields.value(), colourful, context.Language())) {
        if (Status written = control.Write(profile, change.change); !written) {
            context.err() << "q804ctl: writing the " << change.field << " of profile "
                          << profile + 1 << " failed";
            if (!done.empty()) {
                context.err() << " (written before it: " << done << ")";
            }
            context.err() << '\n';
            return context.Fail(written.error());
        }
        done += (done.empty() ? "" : ", ") + std::string(change.field) + " " + change.value;
    }
    context.out() << "Lighting of profile " << profile + 1 << ": " << done << '\n';
    return kExitOk;
}

// ---- lighting reset

int RunLightingReset(CliContext& context, std::span<const std::string> args) {
    static constexpr OptionSpec kOptions[] = {{"help", false}, {"profile", true}};
    int exitCode = kExitOk;
    auto parsed = Parse(context, "lighting reset", args, kOptions, kResetHelp, exitCode);
    std::optional<int> given;
    if (!parsed || !ProfileOption(context, "lighting reset", *parsed, given, exitCode)) {
        return exitCode;
    }
    if (auto problem = PositionalProblem(parsed->positional, 0, "")) {
        return UsageError(context, "lighting reset", *problem);
    }

    session::KeyboardSession* keyboard = OpenKeyboard(context, exitCode);
    if (keyboard == nullptr) {
        return exitCode;
    }
    session::LightingControl& control = keyboard->lighting();
    auto snapshot = ReadLighting(context, control, exitCode);
    if (!snapshot) {
        return exitCode;
    }
    const int profile = ProfileToUse(context, *keyboard, given);
    if (profile < 0) {
        return kExitKeyboardError;
    }
    const bool perKey = snapshot->Supports(lighting::kPerKeyEffect);
    if (perKey && !EnsureUserModeFiles(context, exitCode)) {
        return exitCode;
    }
    if (Status reset = control.Reset(profile, perKey); !reset) {
        context.err() << "q804ctl: resetting the lighting of profile " << profile + 1
                      << " failed\n";
        return context.Fail(reset.error());
    }
    context.out() << "Lighting of profile " << profile + 1 << " reset to the factory lighting"
                  << (perKey ? ", its user modes to the template's" : "") << '\n';
    return kExitOk;
}

// ---- colours mode

int RunColoursMode(CliContext& context, std::span<const std::string> args) {
    static constexpr OptionSpec kOptions[] = {{"help", false}, {"profile", true}};
    int exitCode = kExitOk;
    auto parsed = Parse(context, "colours mode", args, kOptions, kModeHelp, exitCode);
    std::optional<int> given;
    if (!parsed || !ProfileOption(context, "colours mode", *parsed, given, exitCode)) {
        return exitCode;
    }
    if (auto problem = PositionalProblem(parsed->positional, 1, "give a user mode, 0-9")) {
        return UsageError(context, "colours mode", *problem);
    }
    const auto mode = NumberIn(parsed->positional[0], 0, lighting::kUserModeCount - 1);
    if (!mode) {
        return UsageError(context, "colours mode",
                          "the user mode is 0-9, not '" + parsed->positional[0] + "'");
    }

    session::KeyboardSession* keyboard = OpenKeyboard(context, exitCode);
    if (keyboard == nullptr) {
        return exitCode;
    }
    const int profile = ProfileToUse(context, *keyboard, given);
    if (profile < 0) {
        return kExitKeyboardError;
    }
    if (!EnsureUserModeFiles(context, exitCode)) {
        return exitCode;
    }
    session::LightingControl& control = keyboard->lighting();
    const session::UserModeLoad loaded = control.SelectUserMode(profile, *mode);
    if (!loaded.upload) {
        context.err() << "q804ctl: making user mode " << *mode << " the one in use of profile "
                      << profile + 1 << " failed\n";
        return context.Fail(loaded.upload.error());
    }
    const auto names = control.UserModeNames(profile);
    context.out() << "Profile " << profile + 1 << " uses user mode " << loaded.mode.number << " ("
                  << JsonQuote(names[static_cast<std::size_t>(loaded.mode.number)]) << ")\n";
    return kExitOk;
}

// ---- colours paint

// The button of a key that has a colour of its own, or the reason why the name gives none.
Result<model::KeyButtonId> PaintableButton(std::string_view name) {
    if (SameLetters(name, "Fn")) {
        return lighting::kFnButtonId;
    }
    const auto code = model::KeyCodeOfName(name);
    if (!code) {
        return Error{"unknown key '" + std::string(name) + "' (see 'q804ctl keys')"};
    }
    const std::string english = model::EnglishNameOfCode(*code);
    if (*code >= model::kFirstGKeyCode) {
        return Error{"the G keys share one colour and cannot be painted ('" + english + "')"};
    }
    auto row = std::find_if(model::kKeyButtonOrder.begin(), model::kKeyButtonOrder.end(),
                            [&](const model::KeyButtonRow& r) { return r.code == *code; });
    if (row == model::kKeyButtonOrder.end() || !lighting::PaintableColourIndex(row->button)) {
        return Error{"'" + english + "' is no key of the keyboard and has no colour"};
    }
    return row->button;
}

int RunColoursPaint(CliContext& context, std::span<const std::string> args) {
    static constexpr OptionSpec kOptions[] = {{"help", false}, {"profile", true}};
    int exitCode = kExitOk;
    auto parsed = Parse(context, "colours paint", args, kOptions, kPaintHelp, exitCode);
    std::optional<int> given;
    if (!parsed || !ProfileOption(context, "colours paint", *parsed, given, exitCode)) {
        return exitCode;
    }
    if (auto problem = PositionalProblem(parsed->positional, 2, "give a key and a colour")) {
        return UsageError(context, "colours paint", *problem);
    }
    auto button = PaintableButton(parsed->positional[0]);
    if (!button) {
        return UsageError(context, "colours paint", button.error().message);
    }
    const auto colour = ParseColour(parsed->positional[1]);
    if (!colour) {
        return UsageError(context, "colours paint",
                          "the colour is six hex digits RRGGBB (for example 00FF00), not '" +
                              parsed->positional[1] + "'");
    }

    session::KeyboardSession* keyboard = OpenKeyboard(context, exitCode);
    if (keyboard == nullptr) {
        return exitCode;
    }
    const int profile = ProfileToUse(context, *keyboard, given);
    if (profile < 0) {
        return kExitKeyboardError;
    }
    if (!EnsureUserModeFiles(context, exitCode)) {
        return exitCode;
    }
    session::LightingControl& control = keyboard->lighting();
    // Painting changes one key of the mode the file has in use; the keyboard must show that
    // mode, not whatever it was given last.
    const session::UserModeLoad loaded = control.LoadUserMode(profile);
    if (!loaded.upload) {
        context.err() << "q804ctl: sending user mode " << loaded.mode.number << " of profile "
                      << profile + 1 << " to the keyboard failed\n";
        return context.Fail(loaded.upload.error());
    }
    const session::PaintResult painted = control.PaintKey(profile, button.value(), *colour);
    if (!painted.painted) {
        return UsageError(context, "colours paint",
                          "'" + parsed->positional[0] + "' cannot be painted");
    }
    if (!painted.keyboard) {
        context.err() << "q804ctl: the keyboard did not take the key's colour; the user mode's"
                         " file has it\n";
        return context.Fail(painted.keyboard.error());
    }
    if (!painted.file) {
        context.err() << "q804ctl: the keyboard shows the key's colour, but the user mode's"
                         " file could not keep it\n";
        // Whatever the cause, this status is the file's.
        Error error = painted.file.error();
        error.code = ErrorCode::kFile;
        return context.Fail(error);
    }
    context.out() << "Profile " << profile + 1 << ", user mode " << loaded.mode.number << ": "
                  << parsed->positional[0] << " painted " << ColourHex(painted.painted->colour)
                  << '\n';
    return kExitOk;
}

using SubcommandRun = int (*)(CliContext&, std::span<const std::string>);
struct Subcommand {
    std::string_view name;
    SubcommandRun run;
};

int Dispatch(CliContext& context, std::string_view command, std::span<const std::string> args,
             std::span<const Subcommand> subcommands, std::string_view help) {
    if (args.empty()) {
        std::string names;
        for (const Subcommand& sub : subcommands) {
            names += (names.empty() ? "" : ", ") + std::string(sub.name);
        }
        return UsageError(context, command, "give a subcommand: " + names);
    }
    const std::string& name = args.front();
    if (name == "--help" || name == "-h") {
        context.out() << help << kExitCodesHelp;
        return kExitOk;
    }
    for (const Subcommand& sub : subcommands) {
        if (sub.name == name) {
            return sub.run(context, args.subspan(1));
        }
    }
    return UsageError(context, command, "unknown subcommand '" + name + "'");
}

}  // namespace

int RunLighting(CliContext& context, std::span<const std::string> args) {
    static constexpr Subcommand kSubcommands[] = {
        {"show", RunLightingShow}, {"set", RunLightingSet}, {"reset", RunLightingReset}};
    return Dispatch(context, "lighting", args, kSubcommands, kLightingHelp);
}

int RunColours(CliContext& context, std::span<const std::string> args) {
    static constexpr Subcommand kSubcommands[] = {{"mode", RunColoursMode},
                                                  {"paint", RunColoursPaint}};
    return Dispatch(context, "colours", args, kSubcommands, kColoursHelp);
}

}  // namespace q804::cli
