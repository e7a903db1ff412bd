// q804ctl profiles: the profile files the configurator's profile manager and profile menu
// list, so that scripts see the same rows.

#include <optional>
#include <ostream>
#include <string>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "common/profiles.h"
#include "model/profile_list.h"
#include "model/profiles.h"

namespace q804::cli {

namespace {

constexpr std::string_view kProfilesHelp =
    "Usage: q804ctl [--simulate[=STATE_FILE]] profiles [--json]\n"
    "\n"
    "Lists the profile files of the configurator's profile manager in its order; the first\n"
    "three stand for the keyboard's profiles 1 to 3. The file of the keyboard's current\n"
    "profile is the active one. When the keyboard cannot be asked (none is connected, or the\n"
    "configurator holds it) no file is active and standard error says why; the list is\n"
    "printed all the same.\n"
    "\n"
    "  --json  one line of JSON for scripts: [{\"name\", \"path\", \"active\"}, ...]\n"
    "\n";

constexpr OptionSpec kProfilesOptions[] = {{"help", false}, {"json", false}};

// The keyboard's current profile, or nothing with the reason printed.
std::optional<int> CurrentProfileOrWhy(CliContext& context) {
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
    context.err() << "q804ctl: no profile file is active: " << why << '\n';
    return std::nullopt;
}

std::string StateText(model::ProfileFileState state) {
    switch (state) {
        case model::ProfileFileState::kMissing:
            return " (missing)";
        case model::ProfileFileState::kUnreadable:
            return " (cannot be read)";
        case model::ProfileFileState::kDamaged:
            return " (damaged)";
        case model::ProfileFileState::kUsable:
            break;
    }
    return {};
}

}  // namespace

int RunProfiles(CliContext& context, std::span<const std::string> args) {
    int exitCode = kExitOk;
    auto parsed =
        ParseOptions(context, "profiles", args, kProfilesOptions, kProfilesHelp, exitCode);
    if (!parsed) {
        return exitCode;
    }
    if (!parsed->positional.empty()) {
        return UsageError(context, "profiles",
                          "unexpected argument '" + parsed->positional.front() + "'");
    }
    const model::ProfileListing listing =
        model::ReadProfileListing(context.AppSettings(), context.perUserPaths());
    const std::optional<int> current = CurrentProfileOrWhy(context);
    auto active = [&](std::size_t row) {
        return current && static_cast<std::size_t>(*current) == row;
    };

    if (parsed->Has("json")) {
        JsonWriter json;
        json.BeginArray();
        for (std::size_t row = 0; row < listing.rows.size(); ++row) {
            const std::filesystem::path& file = listing.rows[row];
            json.BeginObject();
            json.Key("name").String(model::ProfileRowName(file));
            json.Key("path").String(file.string());
            json.Key("active").Bool(active(row));
            json.EndObject();
        }
        json.EndArray();
        context.out() << json.text() << '\n';
        return kExitOk;
    }

    std::ostream& out = context.out();
    if (listing.rows.empty()) {
        out << "No profile files are listed.\n";
        return kExitOk;
    }
    const std::filesystem::path working = model::ProfileFilePath(context.perUserPaths(), 0);
    for (std::size_t row = 0; row < listing.rows.size(); ++row) {
        const std::filesystem::path& file = listing.rows[row];
        const std::string state = model::SameProfileFile(file, working)
                                      ? std::string()
                                      : StateText(model::CheckProfileFile(file));
        out << (active(row) ? "* " : "  ") << row + 1 << "  " << model::ProfileRowName(file) << "  "
            << file.string() << state
            << (IsProfileIndex(static_cast<int>(row)) ? "" : "  (no keyboard profile)") << '\n';
    }
    return kExitOk;
}

}  // namespace q804::cli
