// q804ctl profile, assign and apply: the keyboard's current profile and the working
// configuration, changed and uploaded the way the main window's Apply does.

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/assignment_text.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/model_session.h"
#include "model/assignment_store.h"
#include "model/key_tables.h"

namespace q804::cli {

namespace {

constexpr std::string_view kProfileHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] profile [1|2|3]\n"
    "\n"
    "Without an argument, prints the keyboard's current on-board profile (1-3).\n"
    "With one, makes that profile the keyboard's current one.\n"
    "\n"
    "Examples:\n"
    "  q804ctl profile\n"
    "  q804ctl profile 2\n"
    "\n";

constexpr std::string_view kAssignHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] assign [--profile N] KEY TARGET\n"
    "\n"
    "Gives KEY a new meaning in profile N (1-3; default: the keyboard's current profile),\n"
    "saves the working configuration and writes it to the keyboard, as Apply does.\n"
    "\n"
    "KEY     a key name as 'q804ctl keys' lists it, English or in the text column\n"
    "        (any letter case), or G1-G18\n"
    "TARGET  default                  the key's factory function\n"
    "        disabled                 the key does nothing\n"
    "        key:NAME                 another key or modifier\n"
    "        mouse:left|right|middle|wheel-up|wheel-down\n"
    "        media:N|NAME             multimedia function 0-17 or its name (Play/Pause, ...)\n"
    "        function:N               keyboard function 0-10\n"
    "        macro:ID[:LOOPS]         a macro of the working configuration. The keyboard\n"
    "                                 keeps one loop count per macro: LOOPS (1-255) sets\n"
    "                                 it for every key that plays the macro, with a note\n"
    "                                 when that changes what another key plays; without\n"
    "                                 LOOPS the macro keeps its count\n"
    "        stop-macro               stops the macro being played\n"
    "\n"
    "Keys the keyboard cannot send (Power, Sleep, F13, Copy, ...) are refused.\n"
    "\n"
    "Examples:\n"
    "  q804ctl assign \"Caps Lock\" key:Ctrl\n"
    "  q804ctl assign --profile 2 F12 media:Play/Pause\n"
    "  q804ctl assign V- disabled\n"
    "  q804ctl assign Esc default\n"
    "  q804ctl assign A macro:99             # exit 2: there is no macro 99\n"
    "\n";

constexpr std::string_view kApplyHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] apply [--all]\n"
    "\n"
    "Writes the working configuration to the keyboard: the current profile and the macros,\n"
    "or with --all all three profiles, and says which profiles were written. When macros\n"
    "moved in the keyboard's memory, every profile is written, since keys find their\n"
    "macros by place.\n"
    "\n"
    "Examples:\n"
    "  q804ctl apply\n"
    "  q804ctl apply --all\n"
    "\n";

// The second field marks options that take a value: --profile N takes one, while --help and --all
// stand alone, as the help texts show.
constexpr OptionSpec kHelpOnly[] = {{"help", false}};
constexpr OptionSpec kAssignOptions[] = {{"help", false}, {"profile", true}};
constexpr OptionSpec kApplyOptions[] = {{"help", false}, {"all", false}};

// Apply(true) writes all three profiles and Apply(false) writes the current one with the macros.
// On failure, a general line is printed first, then the session's own report and exit code.
int Upload(CliContext& context, ModelSession& session, bool allProfiles) {
    if (Status applied = session.keyboard().Apply(allProfiles); !applied) {
        context.err() << "q804ctl: writing to the keyboard failed\n";
        return session.Fail(applied.error());
    }
    return kExitOk;
}

// A loop count given with a macro target changes what the other keys playing the macro play.
struct CountChange {
    // The loop count the macro had before this assign.
    int before = 0;
    std::vector<int> otherKeys;  // entry numbers
};

// Reports something only when four things hold: the target is a macro, LOOPS was given (extra is
// non-zero), the macro exists with a different count, and another entry plays it. RunAssign calls
// this before SetEntry, so before is still the old count. Example: macro 5 loops 3, target
// macro:5:10 on entry 7, and entries 7 and 12 play macro 5; the result is before=3,
// otherKeys={12}.
std::optional<CountChange> LoopCountChange(const model::WorkingStore& working,
                                           const model::AssignmentEntry& entry, int entryNumber) {
    if (entry.kind() != model::AssignmentType::kMacro || entry.extra == 0) {
        return std::nullopt;
    }
    // The store stays locked while the macros and entries are read, so the lookup sees one
    // consistent state.
    auto lock = working.Lock();
    const auto& macros = working.macros();
    const auto macro = std::find_if(macros.begin(), macros.end(), [&](const model::MacroRecord& m) {
        return m.id() == entry.value;
    });
    if (macro == macros.end() || macro->loopCount() == entry.extra) {
        return std::nullopt;
    }
    CountChange change{macro->loopCount(), {}};
    for (int e : model::EntriesPlayingMacro(working, macro->id())) {
        if (e != entryNumber) {
            change.otherKeys.push_back(e);
        }
    }
    if (change.otherKeys.empty()) {
        return std::nullopt;
    }
    return change;
}

// "Profile 2", "Profiles 1, 2, 3".
std::string WrittenProfiles(const std::vector<int>& profiles) {
    std::string text = profiles.size() == 1 ? "Profile" : "Profiles";
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        text += (i == 0 ? " " : ", ") + std::to_string(profiles[i] + 1);
    }
    return text;
}

}  // namespace

// The argument is checked before the keyboard is opened, so a usage error needs no keyboard. The
// profile is read back after setting it, so the printed number is what the keyboard reports.
int RunProfile(CliContext& context, std::span<const std::string> args) {
    int exitCode = kExitOk;
    auto parsed = ParseOptions(context, "profile", args, kHelpOnly, kProfileHelp, exitCode);
    if (!parsed) {
        return exitCode;
    }
    const auto& positional = parsed->positional;
    std::optional<int> wanted;
    if (positional.size() > 1) {
        return UsageError(context, "profile", "unexpected argument '" + positional[1] + "'");
    }
    // ProfileNumber yields the zero-based profile or nothing; the assignment inside the condition
    // keeps it in wanted.
    if (positional.size() == 1 && !(wanted = ProfileNumber(positional[0]))) {
        return UsageError(context, "profile", "the profile is 1, 2 or 3");
    }
    ModelSession session(context);
    if (!session.ok()) {
        return session.exitCode();
    }
    if (wanted) {
        if (Status selected = session.keyboard().SetCurrentProfile(*wanted); !selected) {
            return session.Fail(selected.error());
        }
    }
    const int current = session.keyboard().CurrentProfile();
    // A negative value means the keyboard's current profile could not be read.
    if (current < 0) {
        context.err() << "q804ctl: the keyboard's current profile cannot be read\n";
        return kExitKeyboardError;
    }
    context.out() << current + 1 << '\n';
    return kExitOk;
}

// The key, the target and the profile option are all checked before any keyboard is opened. The
// working file is then loaded, the entry set and the configuration uploaded. The summary goes to
// standard output and any loop-count note to standard error, both only after a successful upload.
int RunAssign(CliContext& context, std::span<const std::string> args) {
    int exitCode = kExitOk;
    auto parsed = ParseOptions(context, "assign", args, kAssignOptions, kAssignHelp, exitCode);
    if (!parsed) {
        return exitCode;
    }
    const auto& positional = parsed->positional;
    if (auto problem = PositionalProblem(positional, 2, "give a key and its new meaning")) {
        return UsageError(context, "assign", *problem);
    }
    std::optional<int> profile;
    if (!ProfileOption(context, "assign", *parsed, profile, exitCode)) {
        return exitCode;
    }
    const auto key = model::KeyCodeOfTypedName(positional[0], context.Language());
    if (!key) {
        return UsageError(context, "assign",
                          "unknown key '" + positional[0] + "' (see 'q804ctl keys')");
    }
    // The slot shapes how the target is parsed: the extra word of G keys, and a key assigned to
    // itself turning into the default.
    const int slot = model::KeySlotOfCode(*key);
    auto target = ParseTarget(positional[1], slot, &context.Language());
    if (!target) {
        return UsageError(context, "assign", target.error().message);
    }

    ModelSession session(context);
    // The working configuration must be loaded from its file before editing, or the edit would
    // start from whatever the session holds.
    if (!session.ok() || !session.LoadWorkingFile()) {
        return session.exitCode();
    }
    const int current = session.keyboard().CurrentProfile();
    if (current < 0) {
        context.err() << "q804ctl: the keyboard's current profile cannot be read\n";
        return kExitKeyboardError;
    }
    // --profile chooses the edited profile; without it, the keyboard's current one is edited.
    const int edited = profile.value_or(current);
    const model::AssignmentEntry entry = target.value();
    const model::WorkingStore& working = session.keyboard().store().working;
    const std::optional<CountChange> change =
        LoopCountChange(working, entry, model::EntryNumber(edited, slot));
    // A refusal here, such as macro:99 when no macro 99 exists, is reported as a usage error with
    // exit 2.
    if (Status set = session.keyboard().SetEntry(edited, slot, entry); !set) {
        return UsageError(context, "assign", set.error().message);
    }
    // A profile other than the current one reaches the keyboard only with all three.
    const int uploaded = Upload(context, session, edited != current);
    if (uploaded == kExitOk) {
        // The entry is read back from the store rather than taken from the parsed target, so the
        // line shows what was stored. A key assigned to itself, for example, prints "default".
        auto lock = working.Lock();
        context.out() << SlotName(slot) << " in profile " << edited + 1 << " -> "
                      << TargetOf(working.EntryAt(edited, slot), working.macros()) << '\n';
        if (change) {
            context.err() << "q804ctl assign: note: the loop count belongs to the macro: macro "
                          << entry.value << " now plays " << static_cast<int>(entry.extra)
                          << " times (was " << change->before << ") for every key, "
                          << KeysOfEntries(change->otherKeys) << " too\n";
        }
    }
    return uploaded;
}

// Takes no positional arguments. The profiles written come from LastUploadedProfiles, which can
// list all three without --all, since moved macros force every profile to be written.
int RunApply(CliContext& context, std::span<const std::string> args) {
    int exitCode = kExitOk;
    auto parsed = ParseOptions(context, "apply", args, kApplyOptions, kApplyHelp, exitCode);
    if (!parsed) {
        return exitCode;
    }
    if (auto problem = PositionalProblem(parsed->positional, 0, "")) {
        return UsageError(context, "apply", *problem);
    }
    ModelSession session(context);
    if (!session.ok() || !session.LoadWorkingFile()) {
        return session.exitCode();
    }
    const int uploaded = Upload(context, session, parsed->Has("all"));
    if (uploaded == kExitOk) {
        context.out() << WrittenProfiles(session.keyboard().LastUploadedProfiles())
                      << " and the macros written to the keyboard\n";
    }
    return uploaded;
}

}  // namespace q804::cli
