// q804ctl lighting: a profile's lighting record (effect, brightness, speed, direction,
// colour, colourful, colour choice, report rate). Every change goes through the session's
// lighting control, one field at a time, as the lighting panel writes them.

#include <algorithm>
#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/lighting_common.h"
#include "cli/model_session.h"
#include "lighting/effects.h"
#include "lighting/lighting_state.h"
#include "session/lighting_control.h"

namespace q804::cli {

namespace {

using lighting::Colour;

// Groups three subcommands under "lighting", dispatched by RunSubcommand. Each subcommand parses
// its own options with its own help, resolves --profile through ProfileOption, rejects
// positionals, opens the keyboard with OpenConnectedKeyboard and settles a zero-based profile with
// ProfileToUse, where a negative result ends the command with kExitKeyboardError. show reads a
// lighting snapshot and prints one profile's state and the supported effects. set checks every
// value before opening the keyboard, reads a snapshot only when the effect changes, then writes
// the fields one by one through LightingControl::Write, stopping at the first refusal. reset hands
// everything to RestoreDefaults and reports the first stage that failed.
constexpr std::string_view kLightingHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] [--trace] lighting show [--profile N] [--json]\n"
    "       q804ctl [--simulate[=STATE_FILE]] [--trace] lighting set [--profile N] FIELDS...\n"
    "       q804ctl [--simulate[=STATE_FILE]] [--trace] lighting reset [--profile N]\n"
    "\n"
    "Shows or changes the lighting of an on-board profile (1-3; default: the keyboard's\n"
    "current profile). Changes take effect on the keyboard at once. Run\n"
    "'q804ctl lighting show --help', 'q804ctl lighting set --help' or\n"
    "'q804ctl lighting reset --help'.\n"
    "\n"
    "Examples:\n"
    "  q804ctl lighting show\n"
    "  q804ctl lighting set --effect 5 --brightness 3 --colour FF8000\n"
    "  q804ctl lighting show --json --profile 2\n"
    "  q804ctl lighting set --brightness 9     # exit 2: brightness is 0-5\n"
    "  q804ctl lighting reset\n"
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

// The field order in this help matches ChangesInOrder, and "checked before anything is written" is
// kept by ParseFieldChanges running before the keyboard is opened.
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
    "as well, and the mode in use is sent to the keyboard. The writes are those of the\n"
    "configurator's restore defaults; a failure names the part that was not done.\n"
    "\n";

// Range passed to NumberIn for --effect. Whether the keyboard actually has the code is checked
// separately, against the snapshot.
constexpr int kLowestEffectCode = 1;
constexpr int kHighestEffectCode = 255;

// An array index is a colour-choice number: red 0, yellow 1, green 2, blue 3. word() maps a name
// to its index, and PrintStateText maps an index back to its name.
constexpr std::array<std::string_view, lighting::kColourChoiceCount> kColourChoiceNames = {
    "red", "yellow", "green", "blue"};

// The effect's name in the user's language; empty when the language file has none.
std::string EffectName(LanguageTables& language, int code) {
    // The key is the decimal text of the code, as in the info command.
    std::string name = language.LangModeText(std::to_string(code));
    // The kMissingText marker becomes empty, so callers can fall back to the bare code.
    return name == kMissingText ? std::string() : name;
}

std::string EffectText(LanguageTables& language, int code) {
    const std::string name = EffectName(language, code);
    // For example, code 5 named NAME gives "5 (NAME)", and a code with no name gives just "5".
    return name.empty() ? std::to_string(code) : std::to_string(code) + " (" + name + ")";
}

// ---- lighting show

void PrintStateJson(std::ostream& out, int profile, const lighting::LightingState& state,
                    const std::vector<int>& effects) {
    JsonWriter json;
    json.BeginObject();
    // Profiles are zero-based inside the program and one-based in output.
    json.Key("profile").Number(profile + 1);
    json.Key("effect").Number(state.effect);
    json.Key("brightness").Number(state.brightness);
    json.Key("speed").Number(state.speed);
    // The raw direction byte is written as it is; the text output interprets it with
    // FirstDirection instead.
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
    // A negative colourChoice becomes a huge size_t, which fails the bounds check below and prints
    // "?" rather than indexing out of range.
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
        // Same three-column right alignment as the info command's effect list.
        out << "  " << std::string(3 - std::min<std::size_t>(number.size(), 3), ' ') << number;
        // An effect the language file does not name prints only its code.
        if (const std::string name = EffectName(language, code); !name.empty()) {
            out << "  " << name;
        }
        out << '\n';
    }
}

int RunLightingShow(CliContext& context, std::span<const std::string> args) {
    static constexpr OptionSpec kOptions[] = {{"help", false}, {"json", false}, {"profile", true}};
    int exitCode = kExitOk;
    auto parsed = ParseOptions(context, "lighting show", args, kOptions, kShowHelp, exitCode);
    std::optional<int> given;
    // Short-circuits: ProfileOption runs only on a successful parse, and either failure leaves the
    // code to return in exitCode.
    if (!parsed || !ProfileOption(context, "lighting show", *parsed, given, exitCode)) {
        return exitCode;
    }
    if (auto problem = PositionalProblem(parsed->positional, 0, "")) {
        return UsageError(context, "lighting show", *problem);
    }

    session::KeyboardSession* keyboard = OpenConnectedKeyboard(context, exitCode);
    if (keyboard == nullptr) {
        return exitCode;
    }
    // The snapshot holds the states of the profiles and the keyboard's effect list, and is read
    // before the profile is settled.
    auto snapshot = ReadLighting(context, keyboard->lighting(), exitCode);
    if (!snapshot) {
        return exitCode;
    }
    // Either given minus one or the keyboard's current profile. A negative value means none could
    // be settled, and this command prints nothing more for that case.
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
    // An empty optional means the field was not given. firstDirection is true for "first", and
    // colourChoice is an index into kColourChoiceNames.
    std::optional<int> effect;
    std::optional<int> brightness;
    std::optional<int> speed;
    std::optional<bool> firstDirection;
    std::optional<Colour> colour;
    std::optional<bool> colourful;
    std::optional<int> colourChoice;
    std::optional<int> reportRate;

    // Lets set reject a command with no fields before any keyboard is opened.
    bool Empty() const {
        return !effect && !brightness && !speed && !firstDirection && !colour && !colourful &&
               !colourChoice && !reportRate;
    }
};

// Every option's value checked; the message of the first bad one otherwise.
Result<FieldChanges> ParseFieldChanges(const ParsedArguments& parsed) {
    FieldChanges changes;
    // Parses a level with NumberIn from 0 to high. The assignment in the condition both stores the
    // result and tests it. For example, --speed 7 returns "--speed is a number from 0 to HIGH, not
    // '7'", with HIGH replaced by the bound, and an absent option returns no message.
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
    // Finds the value among words using SameLetters and stores its index. On no match, it returns
    // a message listing the allowed words joined by ", ", such as "first, second".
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
            // The index is the word's position, so "second" gives 1.
            field = static_cast<int>(it - words.begin());
        }
        return std::nullopt;
    };

    // An effect code is one byte, and 0 marks an empty slot of the keyboard's list, never an
    // effect; whether the keyboard has the code is its own question.
    if (auto value = parsed.Value("effect")) {
        // NumberIn yields nothing outside 1..255, which produces the fixed message below.
        if (!(changes.effect = NumberIn(*value, kLowestEffectCode, kHighestEffectCode))) {
            return Error{"--effect is an effect code 1-255 ('q804ctl info' lists the keyboard's)"};
        }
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
        // Index 0 is "first", so it becomes true.
        changes.firstDirection = *direction == 0;
    }
    if (auto value = parsed.Value("colour")) {
        if (!(changes.colour = ParseColour(*value))) {
            return Error{"--colour is six hex digits RRGGBB (for example FF8000), not '" + *value +
                         "'"};
        }
    }
    // "off" comes first so that index 1 means on.
    static constexpr std::string_view kSwitch[] = {"off", "on"};
    std::optional<int> colourful;
    if (auto problem = word("colourful", kSwitch, colourful)) {
        return Error{*problem};
    }
    if (colourful) {
        changes.colourful = *colourful == 1;
    }
    // Stores the index directly, for example "green" becomes 2.
    if (auto problem = word("colour-choice", kColourChoiceNames, changes.colourChoice)) {
        return Error{*problem};
    }
    if (auto problem =
            level("report-rate", device::lighting::kReportRateCount - 1, changes.reportRate)) {
        return Error{*problem};
    }
    // Only reached when every given value passed, so a bad value means nothing at all is written.
    return changes;
}

// One pending write: the label used in messages, the value as text for the summary, and the change
// handed to LightingControl::Write.
struct NamedChange {
    std::string_view field;
    std::string value;  // as the messages show it
    lighting::LightingChange change;
};

// The writes in the order the fields are applied. The effect keeps the colourful setting the
// keyboard has now, as the effect list of the lighting panel does.
std::vector<NamedChange> ChangesInOrder(const FieldChanges& fields, bool currentColourful,
                                        LanguageTables& language) {
    // The order of the ifs below is the write order, the same as the order in the help text.
    std::vector<NamedChange> changes;
    if (fields.effect) {
        // The effect change carries the profile's current colourful switch, so changing the effect
        // does not flip colourful.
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
        // The help says --colour turns colourful off. The colourful write comes after this one, so
        // a --colourful given alongside it is applied last.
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
    auto parsed = ParseOptions(context, "lighting set", args, kOptions, kSetHelp, exitCode);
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

    session::KeyboardSession* keyboard = OpenConnectedKeyboard(context, exitCode);
    if (keyboard == nullptr) {
        return exitCode;
    }
    session::LightingControl& control = keyboard->lighting();
    const int profile = ProfileToUse(context, *keyboard, given);
    if (profile < 0) {
        return kExitKeyboardError;
    }
    // Read only when the effect changes. Otherwise false is never used, since EffectChange is only
    // built for a given effect.
    bool colourful = false;
    if (fields.value().effect) {
        // The snapshot is needed only for the effect, both to check that the keyboard supports it
        // and to learn the profile's colourful setting.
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
        // If the profile has colourful on, the effect write keeps it on.
        colourful = snapshot->StateOf(profile).colourful;
    }

    // Collects the written fields, for example "brightness 3, colour FF8000", for the success line
    // and for the partial-failure message.
    std::string done;
    for (const NamedChange& change :
         ChangesInOrder(fields.value(), colourful, context.Language())) {
        // Each field is a separate write. The first refusal stops the loop, and the earlier fields
        // stay written on the keyboard.
        if (Status written = control.Write(profile, change.change); !written) {
            context.err() << "q804ctl: writing the " << change.field << " of profile "
                          << profile + 1 << " failed";
            if (!done.empty()) {
                context.err() << " (written before it: " << done << ")";
            }
            context.err() << '\n';
            // context.Fail turns the write's error into the exit code.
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
    auto parsed = ParseOptions(context, "lighting reset", args, kOptions, kResetHelp, exitCode);
    std::optional<int> given;
    if (!parsed || !ProfileOption(context, "lighting reset", *parsed, given, exitCode)) {
        return exitCode;
    }
    if (auto problem = PositionalProblem(parsed->positional, 0, "")) {
        return UsageError(context, "lighting reset", *problem);
    }

    session::KeyboardSession* keyboard = OpenConnectedKeyboard(context, exitCode);
    if (keyboard == nullptr) {
        return exitCode;
    }
    const int profile = ProfileToUse(context, *keyboard, given);
    if (profile < 0) {
        return kExitKeyboardError;
    }
    // The same writes in the same order as the panel's restore defaults: the session decides.
    const session::LightingReset reset = keyboard->lighting().RestoreDefaults(profile);
    // The stages are checked in the order read, selection, record, then user modes. Each message
    // says what was already done, and a failed read means nothing was written.
    if (!reset.read) {
        context.err() << "q804ctl: the lighting of profile " << profile + 1
                      << " was not reset; nothing was written\n";
        return context.Fail(reset.read.error());
    }
    if (!reset.selection) {
        context.err() << "q804ctl: selecting effect " << lighting::kFactoryEffect
                      << " to reset the lighting of profile " << profile + 1
                      << " failed; the factory lighting was not written\n";
        return context.Fail(reset.selection.error());
    }
    if (!reset.record) {
        context.err() << "q804ctl: writing the factory lighting of profile " << profile + 1
                      << " failed (effect " << lighting::kFactoryEffect
                      << " was selected before it)\n";
        return context.Fail(reset.record.error());
    }
    if (!reset.userModes) {
        context.err() << "q804ctl: the factory lighting of profile " << profile + 1
                      << " was written, but "
                      << (reset.userModes.error().code == ErrorCode::kFile
                              ? "its user modes could not be reset from the template"
                              : "the keyboard did not take the colours of its user mode in "
                                "use, reset from the template")
                      << '\n';
        return context.Fail(reset.userModes.error());
    }
    // Tells whether user modes were part of the reset, which chooses the suffix of the success
    // line.
    const bool perKey = reset.perKeyEffect;
    context.out() << "Lighting of profile " << profile + 1 << " reset to the factory lighting"
                  << (perKey ? ", its user modes to the template's" : "") << '\n';
    return kExitOk;
}

}  // namespace

int RunLighting(CliContext& context, std::span<const std::string> args) {
    // RunSubcommand matches these names against args; kLightingHelp is the group's help.
    static constexpr Subcommand kSubcommands[] = {
        {"show", RunLightingShow}, {"set", RunLightingSet}, {"reset", RunLightingReset}};
    return RunSubcommand(context, "lighting", args, kSubcommands, kLightingHelp);
}

}  // namespace q804::cli
