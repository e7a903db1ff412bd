// q804ctl backup, restore and show: profile files (*.fwc).

#include <ostream>
#include <string>

#include "cli/assignment_text.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/model_session.h"
#include "common/profiles.h"
#include "common/utf.h"
#include "model/key_tables.h"
#include "model/profile_file.h"

namespace q804::cli {

namespace {

// Implements three commands around profile files. Backup writes the working configuration, or only
// what the keyboard holds, to a file. Restore checks a file and writes it to the keyboard. Show
// prints a file without opening the keyboard. Restore and show both pass through RejectFile first,
// so a damaged file is refused with exit code 5 before any session or store is touched. Show loads
// the file into a standalone WorkingStore, and its text and JSON printers walk the same data in
// the same order.
constexpr std::string_view kBackupHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] backup [--from-keyboard] FILE\n"
    "\n"
    "Writes the working configuration (the keyboard's three profiles and its macros, with\n"
    "what only the program keeps: programs to start, texts to type, macro names) to the\n"
    "profile file FILE (*.fwc), as the configurator's backup does.\n"
    "\n"
    "  --from-keyboard  write what the keyboard itself holds, nothing else\n"
    "\n"
    "The file is replaced as a whole, so a failed backup never leaves half a file. A path that\n"
    "holds anything but a regular file (a folder, a device, a FIFO) is refused; a symbolic link\n"
    "is written through.\n"
    "\n"
    "Examples:\n"
    "  q804ctl backup my-keyboard.fwc\n"
    "  q804ctl backup --from-keyboard as-the-keyboard-holds-it.fwc\n"
    "\n";

constexpr std::string_view kRestoreHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] restore FILE\n"
    "\n"
    "Checks the profile file FILE, loads it as the working configuration and writes all three\n"
    "profiles and the macros to the keyboard. A damaged file changes nothing (exit code 5).\n"
    "\n"
    "Examples:\n"
    "  q804ctl backup my-keyboard.fwc\n"
    "  q804ctl restore my-keyboard.fwc\n"
    "  q804ctl restore no-such-file.fwc   # exit 5: it does not exist\n"
    "\n";

constexpr std::string_view kShowHelp =
    "Usage: q804ctl show FILE [--json]\n"
    "\n"
    "Shows a profile file: its header, every key of each profile that does not keep its\n"
    "factory function, and every macro with its actions.\n"
    "\n"
    "  --json  one line of JSON for scripts:\n"
    "          {\"header\": {\"total_size\", \"macro_count\", \"string_bytes\", \"flag\",\n"
    "           \"checksum_ok\"}, \"profiles\": [[{\"slot\", \"key\", \"type\", \"type_name\",\n"
    "           \"extra\", \"value\", \"target\", \"text\"}, ...] x 3],\n"
    "           \"macros\": [{\"id\", \"name\", \"loop_count\", \"actions\": [{\"code\", \"key\",\n"
    "           \"release\", \"delay_ms\"}]}]}\n"
    "\n"
    "Examples:\n"
    "  q804ctl backup my-keyboard.fwc\n"
    "  q804ctl show my-keyboard.fwc\n"
    "  q804ctl show --json my-keyboard.fwc\n"
    "  q804ctl show no-such-file.fwc      # exit 5: it does not exist\n"
    "\n";

// Restore takes only --help besides its file argument.
constexpr OptionSpec kHelpOnly[] = {{"help", false}};
constexpr OptionSpec kBackupOptions[] = {{"help", false}, {"from-keyboard", false}};
constexpr OptionSpec kShowOptions[] = {{"help", false}, {"json", false}};

// Falls back to the numeric code when the key table has no English name for it, so every action
// still prints a key.
std::string ActionKeyName(std::uint16_t code) {
    std::string name = model::EnglishNameOfCode(code);
    return name.empty() ? std::to_string(code) : name;
}

// Dereferences store.image() without a check, so the store passed in must already hold a loaded
// image.
void PrintShowText(CliContext& context, const model::WorkingStore& store) {
    std::ostream& out = context.out();
    const model::StoreImage& image = *store.image();
    // The checksum is reported as 'ok' only when the stored value equals the one recomputed from
    // the image; a mismatch is shown, not refused. The flag is cast to int so that it prints as a
    // number.
    out << "Header: total size " << image.totalSize() << ", " << image.macroCount() << " macros, "
        << image.stringBytes() << " bytes of text, flag " << int(image.flag()) << ", checksum "
        << (image.checksum() == image.ComputedChecksum() ? "ok" : "wrong") << '\n';
    for (int profile = 0; profile < kProfileCount; ++profile) {
        out << "Profile " << profile + 1 << ":\n";
        int shown = 0;
        // Only slots whose type is not 0 are printed and counted. When a profile has none, the
        // line below says every key keeps its factory function.
        for (int slot = 0; slot < model::kSlotsPerProfile; ++slot) {
            const model::AssignmentEntry entry = store.EntryAt(profile, slot);
            if (entry.type == 0) {
                continue;
            }
            ++shown;
            out << "  " << SlotName(slot) << " -> " << TargetOf(entry, store.macros());
            // The text is looked up by entry number (the slot counted across profiles) and printed
            // in quotes only when the key has one.
            if (const auto& text = store.TextAt(model::EntryNumber(profile, slot))) {
                out << " \"" << Utf16ToUtf8(*text) << '"';
            }
            out << '\n';
        }
        if (shown == 0) {
            out << "  (all keys keep their factory functions)\n";
        }
    }
    out << "Macros: " << store.macros().size() << '\n';
    for (const model::MacroRecord& macro : store.macros()) {
        out << "  " << macro.id() << " \"" << Utf16ToUtf8(macro.name()) << "\", "
            << int(macro.loopCount()) << "x, " << macro.usableActionCount() << " actions\n";
        // Prints at most usableActionCount() actions, each as a line such as 'Ctrl down, then 20
        // ms'.
        for (std::size_t a = 0; a < macro.usableActionCount(); ++a) {
            const model::MacroAction action = macro.action(a);
            out << "    " << ActionKeyName(action.code) << (action.release == 1 ? " up" : " down")
                << ", then " << action.delayMs << " ms\n";
        }
    }
}

// Makes the same walk as PrintShowText, written as a single JSON line. profiles has one array per
// profile, empty ones included. Each entry carries the raw type, extra and value beside the
// readable names, and text is null when the key has none.
void PrintShowJson(CliContext& context, const model::WorkingStore& store) {
    const model::StoreImage& image = *store.image();
    JsonWriter json;
    json.BeginObject().Key("header").BeginObject();
    json.Key("total_size").Number(image.totalSize());
    json.Key("macro_count").Number(image.macroCount());
    json.Key("string_bytes").Number(image.stringBytes());
    json.Key("flag").Number(image.flag());
    json.Key("checksum_ok");
    json.Bool(image.checksum() == image.ComputedChecksum());
    json.EndObject();
    json.Key("profiles").BeginArray();
    for (int profile = 0; profile < kProfileCount; ++profile) {
        json.BeginArray();
        for (int slot = 0; slot < model::kSlotsPerProfile; ++slot) {
            const model::AssignmentEntry entry = store.EntryAt(profile, slot);
            if (entry.type == 0) {
                continue;
            }
            json.BeginObject();
            json.Key("slot").Number(slot);
            json.Key("key").String(SlotName(slot));
            json.Key("type").Number(entry.type);
            json.Key("type_name").String(TypeName(entry.type));
            json.Key("extra").Number(entry.extra);
            json.Key("value").Number(entry.value);
            json.Key("target").String(TargetOf(entry, store.macros()));
            json.Key("text");
            if (const auto& text = store.TextAt(model::EntryNumber(profile, slot))) {
                json.String(Utf16ToUtf8(*text));
            } else {
                json.Null();
            }
            json.EndObject();
        }
        json.EndArray();
    }
    json.EndArray();
    json.Key("macros").BeginArray();
    for (const model::MacroRecord& macro : store.macros()) {
        json.BeginObject();
        json.Key("id").Number(macro.id());
        json.Key("name").String(Utf16ToUtf8(macro.name()));
        json.Key("loop_count").Number(macro.loopCount());
        json.Key("actions").BeginArray();
        for (std::size_t a = 0; a < macro.usableActionCount(); ++a) {
            const model::MacroAction action = macro.action(a);
            json.BeginObject();
            json.Key("code").Number(action.code);
            json.Key("key").String(ActionKeyName(action.code));
            json.Key("release");
            // true only when release is 1, the same test that prints ' up' in the text form.
            json.Bool(action.release == 1);
            json.Key("delay_ms").Number(action.delayMs);
            json.EndObject();
        }
        json.EndArray().EndObject();
    }
    json.EndArray().EndObject();
    context.out() << json.text() << '\n';
}

enum class FileUse { kRestore, kShow };

// Prints why a file cannot be used, naming it, and returns the exit code. Only a restore
// adds the program's sentence about settings that could not be restored.
int RejectFile(CliContext& context, const std::filesystem::path& path, FileUse use) {
    // ExamineProfileFile calls the callback with a bad path. Only a restore turns that into the
    // PROFILE_FORMAT_ERROR message; show stays silent there.
    const model::ProfileFileCheck check =
        model::ExamineProfileFile(path, [&](const std::filesystem::path& bad) {
            if (use == FileUse::kRestore) {
                context.PrintMessage("PROFILE_FORMAT_ERROR", bad.string());
            }
        });
    // kExitOk means the file may be used. Any other result prints the reason, adds
    // MAIN_PROMPT_INPORT for a restore, and returns exit code 5.
    if (check.result == model::kProfileValid) {
        return kExitOk;
    }
    context.err() << "q804ctl: cannot use '" << path.string()
                  << "' as a profile file: " << check.reason << '\n';
    if (use == FileUse::kRestore) {
        context.PrintMessage("MAIN_PROMPT_INPORT");
    }
    return kExitFileError;
}

}  // namespace

int RunBackup(CliContext& context, std::span<const std::string> args) {
    int exitCode = kExitOk;
    auto parsed = ParseOptions(context, "backup", args, kBackupOptions, kBackupHelp, exitCode);
    if (!parsed) {
        return exitCode;
    }
    if (auto problem = PositionalProblem(parsed->positional, 1, "give the file to write")) {
        return UsageError(context, "backup", *problem);
    }
    const std::filesystem::path path = parsed->positional[0];
    ModelSession session(context);
    if (!session.ok()) {
        return session.exitCode();
    }
    Status saved;
    // --from-keyboard does not need the working file. The default backup loads the working file
    // first, so the file also holds what only the program keeps.
    if (parsed->Has("from-keyboard")) {
        saved = session.keyboard().BackupFromKeyboard(path);
    } else {
        if (!session.LoadWorkingFile()) {
            return session.exitCode();
        }
        saved = session.keyboard().Backup(path);
    }
    if (!saved) {
        // The failure line names the path, then the session's failure handling reports the cause
        // and chooses the exit code.
        context.err() << "q804ctl: backup to '" << path.string() << "' failed\n";
        return session.Fail(saved.error());
    }
    context.out() << "The keyboard's profiles were saved to " << path.string() << '\n';
    return kExitOk;
}

int RunRestore(CliContext& context, std::span<const std::string> args) {
    int exitCode = kExitOk;
    auto parsed = ParseOptions(context, "restore", args, kHelpOnly, kRestoreHelp, exitCode);
    if (!parsed) {
        return exitCode;
    }
    if (auto problem =
            PositionalProblem(parsed->positional, 1, "give the profile file to restore")) {
        return UsageError(context, "restore", *problem);
    }
    const std::filesystem::path path = parsed->positional[0];
    // Check the file before anything talks to the keyboard or the working file.
    if (int rejected = RejectFile(context, path, FileUse::kRestore); rejected != kExitOk) {
        return rejected;
    }
    // The session opens and the working file loads only after the file has passed RejectFile, so a
    // rejected file leaves both untouched.
    ModelSession session(context);
    if (!session.ok() || !session.LoadWorkingFile()) {
        return session.exitCode();
    }
    if (Status restored = session.keyboard().Restore(path); !restored) {
        context.err() << "q804ctl: restoring '" << path.string() << "' failed\n";
        return session.Fail(restored.error());
    }
    context.out() << "Restored " << path.string() << " to the keyboard\n";
    return kExitOk;
}

int RunShow(CliContext& context, std::span<const std::string> args) {
    int exitCode = kExitOk;
    auto parsed = ParseOptions(context, "show", args, kShowOptions, kShowHelp, exitCode);
    if (!parsed) {
        return exitCode;
    }
    if (auto problem = PositionalProblem(parsed->positional, 1, "give the profile file to show")) {
        return UsageError(context, "show", *problem);
    }
    const std::filesystem::path path = parsed->positional[0];
    if (int rejected = RejectFile(context, path, FileUse::kShow); rejected != kExitOk) {
        return rejected;
    }
    // A fresh local store and not the session's working one, so showing a file never changes the
    // working configuration. LoadStoreFile can still fail after RejectFile has passed, and that
    // failure is also reported as exit code 5.
    model::WorkingStore store;
    if (Status loaded = model::LoadStoreFile(path, store); !loaded) {
        context.err() << "q804ctl: " << loaded.error().message << '\n';
        return kExitFileError;
    }
    if (parsed->Has("json")) {
        PrintShowJson(context, store);
    } else {
        PrintShowText(context, store);
    }
    return kExitOk;
}

}  // namespace q804::cli
