// q804ctl macro: the macros of the working configuration listed, exported to a file,
// imported from one and deleted, under the editor's rules, and written to the keyboard as
// Apply does.

#include <istream>
#include <ostream>
#include <string>

#include "cli/arguments.h"
#include "cli/assignment_text.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/macro_text.h"
#include "cli/model_session.h"
#include "common/file_io.h"
#include "common/file_target.h"
#include "common/text_format.h"
#include "common/utf.h"
#include "model/editor/macro_list.h"
#include "model/editor/macro_rules.h"
#include "model/macro_area.h"

namespace q804::cli {

namespace {

namespace editor = model::editor;

// Runs the four macro subcommands against the macro list of the working configuration. Each
// subcommand checks its own arguments first. It then opens a MacroSession, which loads the working
// file and copies its macros into an editable MacroList. List and export only read that copy.
// Import and delete edit it and then call Send, which stores the edited list and writes it to the
// keyboard. Import also reads and parses its file before the session opens, so a bad argument or a
// bad file fails before the keyboard is touched. Refuse and NoSuchMacro turn failures into a
// printed message and an exit code.
constexpr std::string_view kMacroHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] macro SUBCOMMAND ...\n"
    "\n"
    "The macros of the working configuration, shared by all three profiles.\n"
    "\n"
    "  macro list [--json]                 the macros: id, name and number of actions\n"
    "  macro export ID [FILE] [--json]     a macro as text (or JSON), to FILE or standard\n"
    "                                      output\n"
    "  macro import FILE|- [--replace ID] [--json]\n"
    "                                      adds the macro a file (- for standard input)\n"
    "                                      holds, or replaces macro ID keeping its id, and\n"
    "                                      prints its id (--json: {\"id\": N})\n"
    "  macro delete ID [--force]           deletes a macro; while keys play it, only with\n"
    "                                      --force, which returns them to their factory\n"
    "                                      function\n"
    "\n"
    "Import and delete save the working configuration and write it to the keyboard, as\n"
    "Apply does. 'q804ctl assign KEY macro:ID[:LOOPS]' gives a key the macro; the loop\n"
    "count is the macro's, one for every key that plays it.\n"
    "\n"
    "The text format: a 'name = ...' line, a 'loops = N' line with the loop count (1-255),\n"
    "then one action per line: the key as 'q804ctl keys' lists it (or Left Button, Right\n"
    "Button, Middle Button), down or up, and the delay in ms until the next action; '#'\n"
    "starts a comment. For example, the file copy.macro:\n"
    "\n"
    "  # copy.macro\n"
    "  name = \"Copy\"\n"
    "  loops = 2\n"
    "  Ctrl down 20\n"
    "  C down 20\n"
    "  C up 20\n"
    "  Ctrl up 0\n"
    "\n"
    "The JSON format: {\"name\": \"...\", \"loops\": N, \"actions\": [{\"key\": \"NAME\",\n"
    "\"event\": \"down\"|\"up\", \"delay_ms\": N}, ...]}. Import takes either. Without a\n"
    "loop count (files written before it was kept) a new macro plays once and a replaced one\n"
    "keeps its own. Delays are rounded down to steps of 10 ms and at most 40000; a macro has\n"
    "at most 2000 actions and a name of at most 249 characters; there are at most 100\n"
    "macros. An unknown key, a key the keyboard cannot play, a loop count outside 1-255 or\n"
    "a malformed line is refused with the file's name and the line number (exit code 5,\n"
    "a file that cannot be used), and nothing is changed.\n"
    "\n"
    "Examples:\n"
    "  q804ctl macro import copy.macro\n"
    "  q804ctl assign G1 macro:1:3\n"
    "  q804ctl macro list\n"
    "  q804ctl macro export 1 --json\n"
    "  q804ctl macro delete 1                # exit 2: G1 plays it\n"
    "  q804ctl macro delete 1 --force\n"
    "\n";

// Export reuses this table, so list and export both accept exactly --help and --json.
constexpr OptionSpec kListOptions[] = {{"help", false}, {"json", false}};
// Only --replace is marked true here, as the one option that takes a value (the macro id).
constexpr OptionSpec kImportOptions[] = {{"help", false}, {"json", false}, {"replace", true}};
constexpr OptionSpec kDeleteOptions[] = {{"help", false}, {"force", false}};

// A macro file larger than this is not one: 2000 actions take some 100 KB even as JSON.
constexpr std::uintmax_t kMaxMacroFileBytes = 4 * 1024 * 1024;

// NumberIn checks the range 1 to kMaxMacroId before the cast, so the cast only narrows numbers
// already inside the editor's id range; anything outside it, or text NumberIn rejects, gives
// nothing.
std::optional<std::uint16_t> MacroId(std::string_view text) {
    const auto id = NumberIn(text, 1, editor::kMaxMacroId);
    return id ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*id)) : std::nullopt;
}

// Used when an id parses but names no macro in the loaded list; export, import --replace and
// delete all report it this way, as a usage error that points to 'macro list'.
int NoSuchMacro(CliContext& context, std::string_view command, std::uint16_t id) {
    return UsageError(context, command,
                      "the working configuration has no macro " + std::to_string(id) +
                          " (see 'q804ctl macro list')");
}

// The working configuration with its macros copied for editing; nothing when the keyboard
// or the working file cannot be had (the reason is printed).
class MacroSession {
  public:
    // Both steps must succeed before macros is filled: the ModelSession's own check and the
    // loading of the working file. If either fails, ready_ stays false and the session has already
    // printed why, so callers just return exitCode().
    explicit MacroSession(CliContext& context) : context_(context), session_(context) {
        if (session_.ok() && session_.LoadWorkingFile()) {
            macros.Load(working());
            ready_ = true;
        }
    }
    bool ready() const { return ready_; }
    // The exit code the ModelSession chose for its failure; callers return it when ready() is
    // false.
    int exitCode() const { return session_.exitCode(); }
    // Passed to Load, KeysLosing and Delete so that the editor can see which key assignments refer
    // to which macro.
    const model::WorkingStore& working() { return session_.keyboard().store().working; }

    // The edited macros sent: into the working store and the working file, and onto the
    // keyboard (see KeyboardSession::SendMacros). A refusal, macros too large for the
    // keyboard, is the caller's to report; nothing has changed then.
    Result<int> Send() {
        // The Status from SendMacros decides everything here; success maps straight to kExitOk.
        Status sent = session_.keyboard().SendMacros(macros);
        if (sent) {
            return kExitOk;
        }
        // A refusal comes back as an Error so that the caller can name its own command in the
        // message. Out-of-memory goes through the context. Any other failure prints a generic line
        // and then goes through the session's failure handling. The last two give an exit code as
        // the Result's value, so callers must check both the error and a non-zero value.
        switch (sent.error().code) {
            case ErrorCode::kRefused:
                return sent.error();
            case ErrorCode::kOutOfMemory:
                return context_.Fail(sent.error());
            default:
                context_.err() << "q804ctl: writing to the keyboard failed\n";
                return session_.Fail(sent.error());
        }
    }

    // Public so that the subcommands can edit the list directly between construction and Send.
    editor::MacroList macros;

  private:
    CliContext& context_;
    ModelSession session_;
    // Starts false, so a constructor that returns early leaves the session marked unusable.
    bool ready_ = false;
};

// A refusal that leaves everything as it was: the language text when it has one, then
// the detail. A request the macros cannot take is a usage error; a file that cannot be read
// as a macro is a file error, as a damaged profile file is.
int Refuse(CliContext& context, std::string_view command, const Error& error,
           int exitCode = kExitUsage) {
    // The language text is optional; the English detail with the command name is always printed
    // after it.
    if (!error.languageKey.empty()) {
        context.PrintMessage(error.languageKey, error.argument);
    }
    context.err() << "q804ctl " << command << ": " << error.message << '\n';
    // Defaults to kExitUsage; import passes kExitFileError when the file itself cannot be parsed
    // as a macro.
    return exitCode;
}

// Takes no positional arguments. The JSON form gives id, name and action count for each macro. The
// text form also shows the loop count, and it prints 'No macros.' for an empty list, where the
// JSON form gives an empty array.
int RunMacroList(CliContext& context, std::span<const std::string> args) {
    int exitCode = kExitOk;
    auto parsed = ParseOptions(context, "macro list", args, kListOptions, kMacroHelp, exitCode);
    if (!parsed) {
        return exitCode;
    }
    if (auto problem = PositionalProblem(parsed->positional, 0, "")) {
        return UsageError(context, "macro list", *problem);
    }
    MacroSession session(context);
    if (!session.ready()) {
        return session.exitCode();
    }
    const auto& macros = session.macros.macros();
    if (parsed->Has("json")) {
        JsonWriter json;
        json.BeginArray();
        for (const editor::MacroChoice& macro : macros) {
            // Names are kept as UTF-16 and converted to UTF-8 for output; the action count is
            // widened to int64 for the writer.
            json.BeginObject()
                .Key("id")
                .Number(macro.id)
                .Key("name")
                .String(Utf16ToUtf8(macro.name))
                .Key("actions")
                .Number(static_cast<std::int64_t>(macro.actions.size()))
                .EndObject();
        }
        json.EndArray();
        context.out() << json.text() << '\n';
        return kExitOk;
    }
    if (macros.empty()) {
        context.out() << "No macros.\n";
    }
    for (const editor::MacroChoice& macro : macros) {
        // Prints lines such as '3  Copy  (4 actions, loop count 2)', with 'action' for a count of
        // one; loopCount is cast to int so that it prints as a number and not as a character.
        context.out() << macro.id << "  " << Utf16ToUtf8(macro.name) << "  ("
                      << macro.actions.size()
                      << (macro.actions.size() == 1 ? " action" : " actions") << ", loop count "
                      << static_cast<int>(macro.loopCount) << ")\n";
    }
    return kExitOk;
}

int RunMacroExport(CliContext& context, std::span<const std::string> args) {
    int exitCode = kExitOk;
    auto parsed = ParseOptions(context, "macro export", args, kListOptions, kMacroHelp, exitCode);
    if (!parsed) {
        return exitCode;
    }
    const auto& positional = parsed->positional;
    // Expects one or two positionals, the id and an optional file. With three or more, the third
    // is named as unexpected; positional[2] exists then because size is above 2.
    if (positional.empty() || positional.size() > 2) {
        return UsageError(context, "macro export",
                          positional.empty() ? "give the macro's id"
                                             : "unexpected argument '" + positional[2] + "'");
    }
    const auto id = MacroId(positional[0]);
    if (!id) {
        return UsageError(context, "macro export", "a macro id is 1-100");
    }
    // A file argument of '-' means standard output, the same as giving no file.
    const bool toFile = positional.size() == 2 && positional[1] != "-";
    // Checked before the session opens, so an empty file name fails without the keyboard being
    // touched.
    if (positional.size() == 2 && positional[1].empty()) {
        return UsageError(context, "macro export", "the file name is empty");
    }
    MacroSession session(context);
    if (!session.ready()) {
        return session.exitCode();
    }
    // Ids are not positions: the list is searched for the id, and the position found then indexes
    // macros().
    const auto position = session.macros.PositionOfId(*id);
    if (!position) {
        return NoSuchMacro(context, "macro export", *id);
    }
    const editor::MacroChoice& macro = session.macros.macros()[*position];
    // Both formats carry the name, the loop count and the actions, which import can read back in
    // either form.
    const std::string content = parsed->Has("json")
                                    ? MacroFileJson(macro.name, macro.loopCount, macro.actions)
                                    : MacroFileText(macro.name, macro.loopCount, macro.actions);
    if (!toFile) {
        context.out() << content;
        return kExitOk;
    }
    // The path is checked before anything is written; WriteFileAtomically then replaces the file
    // as a whole, so a failed write leaves any existing file unchanged.
    auto target = WritableFileTarget(positional[1]);
    if (!target) {
        return context.Fail(target.error());
    }
    if (Status written = WriteFileAtomically(target.value(), content); !written) {
        return context.Fail(written.error());
    }
    return kExitOk;
}

// The whole of a file, or of standard input for "-".
Result<std::string> ReadInput(CliContext& context, const std::string& source) {
    // A file is read through ReadRegularFile with the size cap. Its error is recoded as kFile so
    // that it is reported as an unusable file, like a malformed one.
    if (source != "-") {
        auto bytes = ReadRegularFile(source, kMaxMacroFileBytes);
        if (!bytes) {
            Error error = bytes.error();
            error.code = ErrorCode::kFile;
            return error;
        }
        return std::string(bytes.value().begin(), bytes.value().end());
    }
    std::string text;
    char buffer[4096];
    // read() fails on the last partial chunk yet gcount() still holds the bytes it got, so the
    // second test keeps that chunk; the loop ends when a read returns nothing.
    while (context.in().read(buffer, sizeof buffer) || context.in().gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(context.in().gcount()));
        // Checked after every chunk, so at most one buffer beyond the cap is held before the input
        // is refused.
        if (text.size() > kMaxMacroFileBytes) {
            return Error{"standard input holds more than a macro file can", ErrorCode::kFile};
        }
    }
    // bad() tells a real stream error apart from the normal end of input, which only sets eof and
    // fail.
    if (context.in().bad()) {
        return Error{"standard input cannot be read", ErrorCode::kFile};
    }
    return text;
}

int RunMacroImport(CliContext& context, std::span<const std::string> args) {
    int exitCode = kExitOk;
    auto parsed = ParseOptions(context, "macro import", args, kImportOptions, kMacroHelp, exitCode);
    if (!parsed) {
        return exitCode;
    }
    // Exactly one positional is accepted: the file, or '-' for standard input.
    if (auto problem = PositionalProblem(parsed->positional, 1,
                                         "give the macro file (- for "
                                         "standard input)")) {
        return UsageError(context, "macro import", *problem);
    }
    std::optional<std::uint16_t> replace;
    // The assignment inside the condition stores the parsed id. A --replace value that is present
    // but invalid fails here; an absent one leaves replace empty, which means a new macro is
    // added.
    if (auto value = parsed->Value("replace"); value && !(replace = MacroId(*value))) {
        return UsageError(context, "macro import", "--replace takes a macro id, 1-100");
    }
    const std::string& source = parsed->positional[0];
    // Prefixes every message about the source, so errors from stdin read 'standard input: ...'.
    const std::string sourceName = source == "-" ? "standard input" : source;
    Result<std::string> content = ReadInput(context, source);
    if (!content) {
        return context.Fail(content.error());
    }
    Result<MacroFile> read = ReadMacroFile(content.value());
    // A parse error keeps its code, language key and argument, but its message gets the source
    // name in front, and it exits with kExitFileError. No session is open yet, so nothing has
    // changed.
    if (!read) {
        return Refuse(context, "macro import",
                      Error{sourceName + ": " + read.error().message, read.error().code,
                            read.error().languageKey, read.error().argument},
                      kExitFileError);
    }
    MacroFile& file = read.value();
    // An absent name and an empty one are treated alike: neither renames a macro.
    const bool named = file.name && !file.name->empty();

    MacroSession session(context);
    if (!session.ready()) {
        return session.exitCode();
    }
    std::size_t position = 0;
    // A replace keeps the macro's id and position; the name changes only when the file gives one.
    if (replace) {
        const auto found = session.macros.PositionOfId(*replace);
        if (!found) {
            return NoSuchMacro(context, "macro import", *replace);
        }
        position = *found;
        if (named) {
            session.macros.Rename(position, *file.name);
        }
    } else {
        // A new macro without a name in the file gets one from NextName, given the language's
        // MACRO_NEW_PREFIX text.
        const std::u16string name = named ? *file.name
                                          : session.macros.NextName(Utf8ToUtf16(
                                                context.Language().LangText("MACRO_NEW_PREFIX")));
        // Inserting at size() appends. A refusal is reported as a usage error before anything is
        // sent, so the stored macros stay as they were.
        Result<std::size_t> added = session.macros.Insert(session.macros.size(), name);
        if (!added) {
            return Refuse(context, "macro import", added.error());
        }
        position = added.value();
    }
    // The actions are moved out of the parsed file; file.actions is not read again after this.
    session.macros.SetActions(position, std::move(file.actions));
    // Like the name: a file that does not say leaves a replaced macro's count as it was.
    if (file.loopCount) {
        session.macros.SetLoopCount(position, *file.loopCount);
    }
    // Clamped delays are warnings, not refusals. Each affected line is reported with the source
    // name after the edits and before sending.
    const Error clamped = editor::DelayClampedWarning();
    for (int line : file.clampedLines) {
        context.err() << "q804ctl: " << sourceName << ": line " << line << ": "
                      << FormatText(context.Language().LangText(clamped.languageKey),
                                    clamped.argument)
                      << '\n';
    }
    // Read before Send from the edited list: for a replace it is the id given to --replace, for an
    // add the id Insert assigned.
    const std::uint16_t id = session.macros.macros()[position].id;
    Result<int> sent = session.Send();
    if (!sent) {
        return Refuse(context, "macro import", sent.error());
    }
    // A non-zero value means Send has already reported the failure, so only its code is passed on.
    if (sent.value() != kExitOk) {
        return sent.value();
    }
    // Only the id goes to standard output, so a script can capture it.
    if (parsed->Has("json")) {
        context.out() << JsonWriter().BeginObject().Key("id").Number(id).EndObject().text() << '\n';
    } else {
        context.out() << id << '\n';
    }
    return kExitOk;
}

int RunMacroDelete(CliContext& context, std::span<const std::string> args) {
    int exitCode = kExitOk;
    auto parsed = ParseOptions(context, "macro delete", args, kDeleteOptions, kMacroHelp, exitCode);
    if (!parsed) {
        return exitCode;
    }
    if (auto problem = PositionalProblem(parsed->positional, 1, "give the macro's id")) {
        return UsageError(context, "macro delete", *problem);
    }
    const auto id = MacroId(parsed->positional[0]);
    if (!id) {
        return UsageError(context, "macro delete", "a macro id is 1-100");
    }
    MacroSession session(context);
    if (!session.ready()) {
        return session.exitCode();
    }
    const auto position = session.macros.PositionOfId(*id);
    if (!position) {
        return NoSuchMacro(context, "macro delete", *id);
    }
    // Asked before anything is deleted. The result holds entry numbers that count slots across all
    // profiles, for every key that plays this macro.
    const std::vector<int> keys = session.macros.KeysLosing(*position, session.working());
    const bool force = parsed->Has("force");
    // Without --force, any key still playing the macro stops the command before anything changes,
    // and the message names those keys.
    if (!keys.empty() && !force) {
        context.err() << "q804ctl macro delete: macro " << *id << " is played by "
                      << KeysOfEntries(keys)
                      << "; with --force those keys return to their factory function and the "
                         "macro is deleted\n";
        return kExitUsage;
    }
    (void)session.macros.Delete(*position, session.working(),
                                [force](std::string_view) { return force; });
    // Delete, just above, gets a callback that answers every question with force; keys can be
    // non-empty at this point only when force is set. Send then stores and writes the list that
    // Delete left.
    Result<int> sent = session.Send();
    if (!sent) {
        return Refuse(context, "macro delete", sent.error());
    }
    if (sent.value() != kExitOk) {
        return sent.value();
    }
    // Uses the entries gathered before the delete and prints them only after a successful send. An
    // entry e is slot e % kSlotsPerProfile of profile e / kSlotsPerProfile, shown counting from 1.
    for (int e : keys) {
        context.out() << SlotName(e % model::kSlotsPerProfile) << " in profile "
                      << e / model::kSlotsPerProfile + 1 << " -> default\n";
    }
    context.out() << "Macro " << *id << " deleted\n";
    return kExitOk;
}

constexpr Subcommand kSubcommands[] = {
    {"list", RunMacroList},
    {"export", RunMacroExport},
    {"import", RunMacroImport},
    {"delete", RunMacroDelete},
};

}  // namespace

// Entry point for 'q804ctl macro'; hands the subcommand table and kMacroHelp to RunSubcommand.
int RunMacro(CliContext& context, std::span<const std::string> args) {
    return RunSubcommand(context, "macro", args, kSubcommands, kMacroHelp);
}

}  // namespace q804::cli
