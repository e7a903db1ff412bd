// q804ctl profiles: the rows of the configurator's profile list, with the keyboard's current
// profile marked, run in-process on a simulated keyboard in a temporary folder.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/q804ctl.h"
#include "common/json_text.h"
#include "foundation/settings.h"
#include "model/profile_list.h"
#include "model/profiles.h"
#include "tests/cli/cli_run.h"
#include "tests/support/temp_dir.h"

namespace q804::cli {
namespace {

namespace fs = std::filesystem;
using q804::testing::TempDir;

using testing::RunCli;
using testing::RunResult;

// Fixture like ProfileCommands that also knows the working file's path and can write the saved
// list of profile rows under home/config.
class ProfilesCommand : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Sim({"sim", "new", state.string()}).code, kExitOk); }

    RunResult Run(const std::vector<std::string>& args) { return RunCli(args, env); }
    RunResult Sim(std::vector<std::string> args) {
        // "sim" commands run without --simulate, since SetUp uses Sim to create the state file
        // itself.
        if (args.front() != "sim") {
            args.insert(args.begin(), "--simulate=" + state.string());
        }
        return Run(args);
    }

    // The rows as the profile manager saves them.
    void SaveList(const std::vector<fs::path>& rows) {
        AppProfile settings(home / "config");
        ASSERT_TRUE(model::WriteProfileRows(settings, rows));
    }
    // Creates a default profile file under home/setups from the working file; a failure is
    // recorded but the path is still returned.
    fs::path NewProfileFile(const std::string& name) {
        const fs::path file = home / "setups" / name;
        fs::create_directories(file.parent_path());
        EXPECT_TRUE(model::CreateDefaultProfileFile(file, working));
        return file;
    }

    struct Row {
        std::string name;
        fs::path path;
        bool active;
        std::string state = "ok";
    };
    // Builds the exact JSON profiles prints: ", " between objects, a fixed field order and a
    // trailing newline; one row {"Work", p, false} gives [{"name": "Work", "path": "p", "active":
    // false, "state": "ok"}] and a newline.
    static std::string Json(const std::vector<Row>& rows) {
        std::string text = "[";
        for (const Row& row : rows) {
            // text.size() > 1 means an object already follows the opening bracket, so a separator
            // is needed.
            text += (text.size() > 1 ? ", " : "") + std::string("{\"name\": ") +
                    JsonQuote(row.name) + ", \"path\": " + JsonQuote(row.path.string()) +
                    ", \"active\": " + (row.active ? "true" : "false") + ", \"state\": \"" +
                    row.state + "\"}";
        }
        return text + "]\n";
    }
    // The row numbers (1 ...) the text output marks active.
    std::vector<int> ActiveRows() {
        const RunResult listed = Sim({"profiles"});
        EXPECT_EQ(listed.code, kExitOk) << listed.err;
        std::vector<int> active;
        std::istringstream lines(listed.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("* ")) {
                active.push_back(std::stoi(line.substr(2)));
            }
        }
        return active;
    }

    TempDir home;
    fs::path state = home / "keyboard.state";
    fs::path working = home / "data" / "Veltrano Q804 RGB" / "$Profile0";
    std::map<std::string, std::string> env = q804::testing::UserEnvironment(home.path());
};

// With no saved rows, each of the three keyboard profiles gets a row on the working file, and the
// current one, 2, is active.
TEST_F(ProfilesCommand, ANewUserSeesTheWorkingFileForEachProfile) {
    ASSERT_EQ(Sim({"profile", "2"}).code, kExitOk);
    const RunResult listed = Sim({"profiles", "--json"});
    ASSERT_EQ(listed.code, kExitOk) << listed.err;
    // Named as the window's profile menu names them, not after the working file.
    EXPECT_EQ(listed.out, Json({{"Profile 1", working, false},
                                {"Profile 2", working, true},
                                {"Profile 3", working, false}}));
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(Sim({"profiles"}).out, "  1  Profile 1  " + working.string() + "\n" +
                                         "* 2  Profile 2  " + working.string() + "\n" +
                                         "  3  Profile 3  " + working.string() + "\n");
}

TEST_F(ProfilesCommand, SavedRowsInOrderWithWhatBecameOfTheirFiles) {
    const fs::path work = NewProfileFile("Work.fwc");
    // Never created, so its row's state is "missing".
    const fs::path game = home / "setups" / "Game.fwc";  // never made, or deleted since
    // 40000 bytes of 'x' is not a valid profile file, so its row's state is "damaged".
    const fs::path stream = home.Write("setups/Stream.fwc", std::string(40000, 'x'));
    const fs::path extra = NewProfileFile("Extra.fwc");
    const fs::path folder = home / "setups" / "Folder.fwc";
    fs::create_directories(folder);
    SaveList({work, game, stream, extra, folder});
    AppProfile settings(home / "config");
    // Work is recorded as the file last loaded; with profile 1 current, row 1 is active.
    ASSERT_TRUE(model::WriteLoadedProfileFile(settings, work));

    const RunResult json = Sim({"profiles", "--json"});
    ASSERT_EQ(json.code, kExitOk) << json.err;
    EXPECT_EQ(json.out, Json({{"Work", work, true},
                              {"Game", game, false, "missing"},
                              {"Stream", stream, false, "damaged"},
                              {"Extra", extra, false},
                              {"Folder", folder, false, "unreadable"}}));

    const RunResult text = Sim({"profiles"});
    ASSERT_EQ(text.code, kExitOk) << text.err;
    // Rows 4 and 5 lie beyond the keyboard's three profiles, so the text output adds "(no keyboard
    // profile)" to them.
    EXPECT_EQ(text.out, "* 1  Work  " + work.string() + "\n" +  //
                            "  2  Game  " + game.string() + " (missing)\n" + "  3  Stream  " +
                            stream.string() + " (damaged)\n" + "  4  Extra  " + extra.string() +
                            "  (no keyboard profile)\n" + "  5  Folder  " + folder.string() +
                            " (cannot be read)  (no keyboard profile)\n");

    // An empty list gives an empty JSON array, and the text output a sentence instead of rows.
    SaveList({});
    EXPECT_EQ(Sim({"profiles", "--json"}).out, "[]\n");
    EXPECT_EQ(Sim({"profiles"}).out, "No profile files are listed.\n");
}

// A row is active when it is the keyboard's current profile's row and its file is the one
// whose setup the keyboard holds: the file last loaded onto it, or else the working file.
TEST_F(ProfilesCommand, OnlyTheRowWhoseSetupTheKeyboardHoldsIsActive) {
    const fs::path work = NewProfileFile("Work.fwc");
    const fs::path game = NewProfileFile("Game.fwc");
    // The working file is row 2, so it can only be active with profile 2 current and nothing, or
    // the working file itself, loaded.
    SaveList({work, working, game});
    struct Case {
        std::optional<fs::path> loaded;
        std::string profile;
        std::vector<int> active;
    };
    const Case cases[] = {
        {std::nullopt, "1", {}},  // Work's setup was never loaded
        {std::nullopt, "2", {2}}, {std::nullopt, "3", {}}, {work, "1", {1}},
        {work, "2", {}},  // the working file holds what came from Work
        {game, "3", {3}},         {game, "1", {}},         {working, "2", {2}},
    };
    // Each case writes the loaded-file setting and the current profile, then checks the marked
    // rows in text and JSON.
    for (const Case& c : cases) {
        SCOPED_TRACE((c.loaded ? c.loaded->filename().string() : "nothing") + " loaded, profile " +
                     c.profile);
        AppProfile settings(home / "config");
        ASSERT_TRUE(model::WriteLoadedProfileFile(settings, c.loaded));
        ASSERT_EQ(Sim({"profile", c.profile}).code, kExitOk);
        EXPECT_EQ(ActiveRows(), c.active);
        const RunResult json = Sim({"profiles", "--json"});
        // The JSON is only checked for whether any row is active.
        EXPECT_EQ(json.out.find("\"active\": true") != std::string::npos, !c.active.empty())
            << json.out;
    }
}

// With an unreadable state file the list still comes with exit OK, no row is active, and standard
// error says so.
TEST_F(ProfilesCommand, WithoutAKeyboardTheListStillComesAndNoRowIsActive) {
    const fs::path work = NewProfileFile("Work.fwc");
    SaveList({work});
    home.Write("keyboard.state", "not a state file");
    const RunResult listed = Sim({"profiles", "--json"});
    EXPECT_EQ(listed.code, kExitOk);
    EXPECT_EQ(listed.out, Json({{"Work", work, false}}));
    EXPECT_NE(listed.err.find("no profile file is active"), std::string::npos) << listed.err;
}

// A file argument is a usage error and nothing is printed.
TEST_F(ProfilesCommand, TakesNoFileArguments) {
    const RunResult listed = Sim({"profiles", "Work.fwc"});
    EXPECT_EQ(listed.code, kExitUsage);
    EXPECT_EQ(listed.out, "");
}

}  // namespace
}  // namespace q804::cli
