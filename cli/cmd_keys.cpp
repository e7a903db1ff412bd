// q804ctl keys: every key the tool and the editor know, with the names other commands accept.
// Needs no keyboard.

#include <ostream>
#include <string>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "model/key_listing.h"

namespace q804::cli {

namespace {

// Runs the keys command, which lists every known key without opening a session, so it works with
// no keyboard attached. It parses its arguments with ParseArguments instead of ParseOptions, so it
// handles the help request and turns parse errors into usage errors itself. The list is built from
// the current language tables and written as JSON objects or as text by the model's writers.
constexpr std::string_view kKeysHelp =
    "Usage: q804ctl keys [--json]\n"
    "\n"
    "Lists every key the configurator knows, one line each: the slot in a profile, the key\n"
    "code, the key button and its colour index (\"-\" when the key has no button), the HID\n"
    "usage as kind:usage (7 keyboard page, 1 generic desktop, 2 mouse; \"-\" when the key\n"
    "cannot be sent), the English name and the name in the current language. The 106 key\n"
    "buttons come first, then the media, mouse, system and office codes, then G1-G18 for the\n"
    "G-key slots 256-273 (G1-G9 in bank A, G10-G18 in bank B).\n"
    "\n"
    "Other commands take a key by its English name or by its text, in any case; \"Up\",\n"
    "\"Down\", \"Left\" and \"Right\" name the arrow keys too. Macro files take the English\n"
    "names only, so that they read the same in every language.\n"
    "\n"
    "  --json  a JSON list for scripts, one object per line:\n"
    "          {\"slot\": N, \"code\": N, \"button\": N or null, \"colour_index\": N or null,\n"
    "           \"usage_kind\": N, \"usage\": N, \"name\": \"English name\",\n"
    "           \"text\": \"language text\"}\n"
    "\n"
    "Examples:\n"
    "  q804ctl keys\n"
    "  q804ctl keys --json\n"
    "\n"
    "Exit codes: 0 success, 2 usage error.\n";

}  // namespace

int RunKeys(CliContext& context, std::span<const std::string> args) {
    static constexpr OptionSpec kOptions[] = {{"json", false}, {"help", false}};
    auto parsed = ParseArguments(args, kOptions);
    if (!parsed) {
        // A parse failure, such as an unknown option, becomes a usage error carrying the parser's
        // message.
        return UsageError(context, "keys", parsed.error().message);
    }
    // Help is checked before positionals, so "keys --help extra" prints the help instead of
    // failing.
    if (parsed.value().Has("help")) {
        context.out() << kKeysHelp;
        return kExitOk;
    }
    // Count 0: any positional word is rejected.
    if (auto problem = PositionalProblem(parsed.value().positional, 0, "")) {
        return UsageError(context, "keys", *problem);
    }
    // The list is built from context.Language(), so the language-text column follows the current
    // language while the English names stay fixed.
    const std::vector<model::KeyListEntry> entries = model::BuildKeyList(context.Language());
    if (parsed.value().Has("json")) {
        model::WriteKeyListJson(context.out(), entries);
    } else {
        model::WriteKeyListText(context.out(), entries);
    }
    return kExitOk;
}

}  // namespace q804::cli
