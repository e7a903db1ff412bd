// q804ctl profiles: the profile files the configurator's profile manager and profile menu
// list, so that scripts see the same rows.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "common/profiles.h"
#include "model/profile_list.h"
#include "model/profiles.h"

namespace q804::cli {

namespace {

// ParseOptions prints this for --help, followed by kExitCodesHelp. The --json field list must stay
// in step with the keys RunProfiles writes.
constexpr std::string_view kProfilesHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] profiles [--json]\n"
    "\n"
    "Lists the profile files of the configurator's profile manager in its order, named as\n"
    "the window's profile menu names them; the first three stand for the keyboard's profiles\n"
    "1 to 3. The row of the keyboard's current profile is the active one (*) when its file\n"
    "is the one whose setup the keyboard holds: the file last loaded onto it, or else the\n"
    "working file. A file that is missing, cannot be read or is damaged says so. When the\n"
    "keyboard cannot be asked (none is connected, or the configurator holds it) no file is\n"
    "active and standard error says why; the list is printed all the same.\n"
    "\n"
    "  --json  one line of JSON for scripts: [{\"name\", \"path\", \"active\", \"state\"},\n"
    "          ...], state \"ok\", \"missing\", \"unreadable\" or \"damaged\"\n"
    "\n"
    "Examples:\n"
    "  q804ctl profiles\n"
    "  q804ctl profiles --json\n"
    "\n";

// Both entries are flags. ParseOptions turns --help into the help text, and RunProfiles checks
// --json itself.
constexpr OptionSpec kProfilesOptions[] = {{"help", false}, {"json", false}};

// The keyboard's current profile, or nothing with the reason printed.
std::optional<int> CurrentProfileOrWhy(CliContext& context) {
    // Set by whichever of the three failure branches runs. Only the success branch returns without
    // printing.
    std::string why;
    auto opened = context.OpenSession();
    if (!opened) {
        why = opened.error().message;
    } else if (opened.value()->KeyboardCount() <= 0) {
        why = "no keyboard is connected";
    } else if (const int profile = opened.value()->CurrentProfile(); profile >= 0) {
        return profile;
    } else {
        why = "the keyboard's current profile cannot be read";
    }
    // The reason goes only to standard error, so the listing on standard output, JSON included,
    // looks the same with or without a keyboard.
    context.err() << "q804ctl: no profile file is active: " << why << '\n';
    return std::nullopt;
}

// Maps a file state to its JSON word. kUsable, and any value outside the listed cases, both fall
// through to "ok".
std::string_view StateWord(model::ProfileFileState state) {
    switch (state) {
        case model::ProfileFileState::kMissing:
            return "missing";
        case model::ProfileFileState::kUnreadable:
            return "unreadable";
        case model::ProfileFileState::kDamaged:
            return "damaged";
        case model::ProfileFileState::kUsable:
            break;
    }
    return "ok";
}

// One row as the window's profile menu shows it.
struct ShownRow {
    std::string name;
    model::ProfileFileState state = model::ProfileFileState::kUsable;
    bool active = false;
};

// Builds one row from listing.rows[row]. row must be a valid index into that vector, which
// RunProfiles ensures by looping over its size.
ShownRow ShowRow(CliContext& context, const model::ProfileListing& listing, int row,
                 std::optional<int> current, const std::filesystem::path& working) {
    const std::filesystem::path& file = listing.rows[static_cast<std::size_t>(row)];
    ShownRow shown;
    const std::string_view nameKey = model::ProfileRowNameKey(file, row, working);
    // An empty name key means the row has no fixed menu name, so ProfileRowName builds one from
    // the file. Otherwise the key is translated into the user's language.
    shown.name =
        nameKey.empty() ? model::ProfileRowName(file) : context.Language().LangText(nameKey);
    // The working file stands for whatever the keyboard holds; other files may have gone or
    // been damaged since they were listed.
    if (!model::SameProfileFile(file, working)) {
        shown.state = model::CheckProfileFile(file);
    }
    // With no readable current profile, no row is active and ProfileRowActive is not called.
    shown.active = current && model::ProfileRowActive(listing, row, *current, working);
    return shown;
}

}  // namespace

int RunProfiles(CliContext& context, std::span<const std::string> args) {
    int exitCode = kExitOk;
    auto parsed =
        ParseOptions(context, "profiles", args, kProfilesOptions, kProfilesHelp, exitCode);
    if (!parsed) {
        return exitCode;
    }
    if (auto problem = PositionalProblem(parsed->positional, 0, "")) {
        return UsageError(context, "profiles", *problem);
    }
    const model::ProfileListing listing =
        model::ReadProfileListing(context.AppSettings(), context.perUserPaths());
    // Asked once for all rows. A failure here prints its reason, but the command still exits with
    // kExitOk.
    const std::optional<int> current = CurrentProfileOrWhy(context);
    // This is the working file, slot 0's path, which ShowRow never re-checks.
    const std::filesystem::path working = model::ProfileFilePath(context.perUserPaths(), 0);
    std::vector<ShownRow> rows;
    // Rows are built before either output form, so the JSON and text forms show the same values;
    // each index matches listing.rows.
    for (std::size_t row = 0; row < listing.rows.size(); ++row) {
        rows.push_back(ShowRow(context, listing, static_cast<int>(row), current, working));
    }

    if (parsed->Has("json")) {
        JsonWriter json;
        json.BeginArray();
        for (std::size_t row = 0; row < rows.size(); ++row) {
            json.BeginObject();
            json.Key("name").String(rows[row].name);
            json.Key("path").String(listing.rows[row].string());
            json.Key("active").Bool(rows[row].active);
            json.Key("state").String(StateWord(rows[row].state));
            json.EndObject();
        }
        json.EndArray();
        context.out() << json.text() << '\n';
        return kExitOk;
    }

    std::ostream& out = context.out();
    // Only the text form prints a notice for an empty listing. The JSON form prints an empty array
    // instead.
    if (rows.empty()) {
        out << "No profile files are listed.\n";
        return kExitOk;
    }
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const std::string_view mark = model::ProfileStateMark(rows[row].state);
        // Rows are numbered from 1, so index 3 prints as 4 and gets "(no keyboard profile)" when
        // IsProfileIndex rejects it. A non-empty state mark is translated and appended after a
        // space.
        out << (rows[row].active ? "* " : "  ") << row + 1 << "  " << rows[row].name << "  "
            << listing.rows[row].string()
            << (mark.empty() ? std::string() : " " + context.Language().LangText(mark))
            << (IsProfileIndex(static_cast<int>(row)) ? "" : "  (no keyboard profile)") << '\n';
    }
    return kExitOk;
}

}  // namespace q804::cli
