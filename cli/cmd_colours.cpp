// q804ctl colours: the user modes of the per-key effect, ten per profile, kept in the
// per-user folder; the keyboard holds the colours of the mode in use.

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/lighting_common.h"
#include "cli/model_session.h"
#include "lighting/effects.h"
#include "lighting/user_modes.h"
#include "model/key_tables.h"
#include "session/lighting_control.h"

namespace q804::cli {

namespace {

constexpr std::string_view kColoursHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] [--trace] colours mode N [--profile P]\n"
    "       q804ctl [--simulate[=STATE_FILE]] [--trace] colours paint KEY RRGGBB [--profile P]\n"
    "\n"
    "The per-key colours of the per-key effect, kept as ten user modes per profile in the\n"
    "files UserDengColor_0.userd ... UserDengColor_2.userd of the per-user folder. The\n"
    "keyboard holds the colours of the mode in use; a keyboard without the per-key effect\n"
    "(20) has none, and the commands refuse it. Run 'q804ctl colours mode --help' or\n"
    "'q804ctl colours paint --help'.\n"
    "\n"
    "Examples:\n"
    "  q804ctl colours mode 4\n"
    "  q804ctl colours paint Esc 00FF00\n"
    "  q804ctl colours paint Ctrl FF0000 --profile 2\n"
    "  q804ctl colours paint G1 00FF00        # exit 2: the G keys share one colour\n"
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
    "KEY  a key name as 'q804ctl keys' lists it, English or in the text column (any letter\n"
    "     case), or Fn. The G keys share one colour and cannot be painted.\n"
    "\n";

// The lighting control of the opened keyboard session and the zero-based profile the command works
// on.
struct UserModes {
    session::LightingControl& control;
    int profile;
};

// Where a colours command works: the profile asked for (else the keyboard's current one) of a
// connected keyboard that has the per-key effect, with the user-mode files in place; nothing,
// with the reason printed and exitCode set, otherwise.
std::optional<UserModes> OpenUserModes(CliContext& context, std::optional<int> given,
                                       int& exitCode) {
    session::KeyboardSession* keyboard = OpenConnectedKeyboard(context, exitCode);
    if (keyboard == nullptr) {
        return std::nullopt;
    }
    const auto snapshot = ReadLighting(context, keyboard->lighting(), exitCode);
    if (!snapshot) {
        return std::nullopt;
    }
    const int profile = ProfileToUse(context, *keyboard, given);
    if (profile < 0) {
        exitCode = kExitKeyboardError;
        return std::nullopt;
    }
    // A keyboard without the per-key effect has no colour area to send a mode to, and the
    // configurator keeps no user modes for it.
    if (!snapshot->Supports(lighting::kPerKeyEffect)) {
        context.err() << "q804ctl: the keyboard does not support the per-key effect ("
                      << lighting::kPerKeyEffect
                      << "), so it has no per-key colours; 'q804ctl info' lists the effects "
                         "it has\n";
        exitCode = kExitKeyboardError;
        return std::nullopt;
    }
    if (!EnsureUserModeFiles(context, exitCode)) {
        return std::nullopt;
    }
    return UserModes{keyboard->lighting(), profile};
}

// ---- colours mode

int RunColoursMode(CliContext& context, std::span<const std::string> args) {
    static constexpr OptionSpec kOptions[] = {{"help", false}, {"profile", true}};
    int exitCode = kExitOk;
    auto parsed = ParseOptions(context, "colours mode", args, kOptions, kModeHelp, exitCode);
    std::optional<int> given;
    // A failed ParseOptions or ProfileOption has already printed its message and set exitCode,
    // including a plain exit for --help.
    if (!parsed || !ProfileOption(context, "colours mode", *parsed, given, exitCode)) {
        return exitCode;
    }
    if (auto problem = PositionalProblem(parsed->positional, 1, "give a user mode, 0-9")) {
        return UsageError(context, "colours mode", *problem);
    }
    // The range runs 0 to kUserModeCount - 1, the 0-9 the help and the error name. Anything else
    // is refused before any keyboard is opened.
    const auto mode = NumberIn(parsed->positional[0], 0, lighting::kUserModeCount - 1);
    if (!mode) {
        return UsageError(context, "colours mode",
                          "the user mode is 0-9, not '" + parsed->positional[0] + "'");
    }

    auto modes = OpenUserModes(context, given, exitCode);
    if (!modes) {
        return exitCode;
    }
    const int profile = modes->profile;
    session::LightingControl& control = modes->control;
    // The result carries the mode that was loaded and the upload's status. The printed number
    // comes from loaded.mode.number, not from the argument.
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
Result<model::KeyButtonId> PaintableButton(std::string_view name, LanguageTables& language) {
    // Fn is matched by its letters before the key tables are consulted, and maps straight to the
    // Fn button.
    if (SameLetters(name, "Fn")) {
        return lighting::kFnButtonId;
    }
    const auto code = model::KeyCodeOfTypedName(name, language);
    if (!code) {
        return Error{"unknown key '" + std::string(name) + "' (see 'q804ctl keys')"};
    }
    const std::string english = model::EnglishNameOfCode(*code);
    // Codes from kFirstGKeyCode upward are the G keys. They are refused with the English name,
    // whatever language the name was typed in.
    if (*code >= model::kFirstGKeyCode) {
        return Error{"the G keys share one colour and cannot be painted ('" + english + "')"};
    }
    auto row = std::find_if(model::kKeyButtonOrder.begin(), model::kKeyButtonOrder.end(),
                            [&](const model::KeyButtonRow& r) { return r.code == *code; });
    // A code with no button row, or a button with no colour index, is named as no key of the
    // keyboard. Keys such as these get no colour.
    if (row == model::kKeyButtonOrder.end() || !lighting::PaintableColourIndex(row->button)) {
        return Error{"'" + english + "' is no key of the keyboard and has no colour"};
    }
    return row->button;
}

int RunColoursPaint(CliContext& context, std::span<const std::string> args) {
    static constexpr OptionSpec kOptions[] = {{"help", false}, {"profile", true}};
    int exitCode = kExitOk;
    auto parsed = ParseOptions(context, "colours paint", args, kOptions, kPaintHelp, exitCode);
    std::optional<int> given;
    if (!parsed || !ProfileOption(context, "colours paint", *parsed, given, exitCode)) {
        return exitCode;
    }
    if (auto problem = PositionalProblem(parsed->positional, 2, "give a key and a colour")) {
        return UsageError(context, "colours paint", *problem);
    }
    // Both the key and the colour are checked before the keyboard is opened, so bad input gives
    // exit 2 with no connection.
    auto button = PaintableButton(parsed->positional[0], context.Language());
    if (!button) {
        return UsageError(context, "colours paint", button.error().message);
    }
    const auto colour = ParseColour(parsed->positional[1]);
    if (!colour) {
        return UsageError(context, "colours paint",
                          "the colour is six hex digits RRGGBB (for example 00FF00), not '" +
                              parsed->positional[1] + "'");
    }

    auto modes = OpenUserModes(context, given, exitCode);
    if (!modes) {
        return exitCode;
    }
    const int profile = modes->profile;
    session::LightingControl& control = modes->control;
    // Painting changes one key of the mode the file has in use; the keyboard must show that
    // mode, not whatever it was given last.
    const session::UserModeLoad loaded = control.LoadUserMode(profile);
    if (!loaded.upload) {
        context.err() << "q804ctl: sending user mode " << loaded.mode.number << " of profile "
                      << profile + 1 << " to the keyboard failed\n";
        return context.Fail(loaded.upload.error());
    }
    // Three results are checked in order. An empty painted gives a usage error (exit 2). A
    // keyboard failure is reported with its own code. A file failure is forced to kFile, giving
    // exit 5, even though the keyboard already shows the colour.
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

}  // namespace

// Hands "mode" and "paint" to their runners; the rest, including help for a bare "colours", is
// left to RunSubcommand.
int RunColours(CliContext& context, std::span<const std::string> args) {
    static constexpr Subcommand kSubcommands[] = {{"mode", RunColoursMode},
                                                  {"paint", RunColoursPaint}};
    return RunSubcommand(context, "colours", args, kSubcommands, kColoursHelp);
}

}  // namespace q804::cli
