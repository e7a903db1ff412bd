// q804ctl profiles: the rows of the configurator's profile list, with the keyboard's current
// profile marked, run in-process on a simulated keyboard in a temporary folder.

#include <gtest/gtest.h>

#include <map>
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

class ProfilesCommand : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Sim({"sim", "new", state.string()}).code, kExitOk); }

    RunResult Run(const std::vector<std::string>& args) { return RunCli(args, env); }
    RunResult Sim(std::vector<std::string> args) {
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
    };
    static std::string Json(const std::vector<Row>& rows) {
        std::string text = "[";
        for (const Row& row : rows) {
            text += (text.size() > 1 ? ", " : "") + std::string("{\"name\": ") +
                    JsonQuote(row.name) + ", \"path\": " + JsonQuote(row.path.string()) +
                    ", \"active\": " + (row.active ? "true" : "false") + "}";
        }
        return text + "]\n";
    }

    TempDir home;
    fs::path state = home / "keyboard.state";
    fs::path working = home / "data" / "Veltrano Q804 RGB" / "$Profile0";
    std::map<std::string, std::string> env = q804::testing::UserEnvironment(home.path());
};

TEST_F(ProfilesCommand, ANewUserSeesTheWorkingFileForEachProfile) {
    ASSERT_EQ(Sim({"profile", "2"}).code, kExitOk);
    const RunResult listed = Sim({"profiles", "--json"});
    ASSERT_EQ(listed.code, kExitOk) << listed.err;
    EXPECT_EQ(listed.out, Json({{"$Profile0", working, false},
                                {"$Profile0", working, true},
                                {"$Profile0", working, false}}));
    EXPECT_EQ(listed.err, "");
}

TEST_F(ProfilesCommand, SavedRowsInOrderWithWhatBecameOfTheirFiles) {
    const fs::path work = NewProfileFile("Work.fwc");
    const fs::path game = home / "setups" / "Game.fwc";  // never made, or deleted since
    const fs::path stream = home.Write("setups/Stream.fwc", std::string(40000, 'x'));
    const fs::path extra = NewProfileFile("Extra.fwc");
    SaveList({work, game, stream, extra});

    const RunResult json = Sim({"profiles", "--json"});
    ASSERT_EQ(json.code, kExitOk) << json.err;
    EXPECT_EQ(json.out, Json({{"Work", work, true},
                              {"Game", game, false},
                              {"Stream", stream, false},
                              {"Extra", extra, false}}));

    const RunResult text = Sim({"profiles"});
    ASSERT_EQ(text.code, kExitOk) << text.err;
    EXPECT_EQ(text.out, "* 1  Work  " + work.string() + "\n" +  //
                            "  2  Game  " + game.string() + " (missing)\n" + "  3  Stream  " +
                            stream.string() + " (damaged)\n" + "  4  Extra  " + extra.string() +
                            "  (no keyboard profile)\n");

    SaveList({});
    EXPECT_EQ(Sim({"profiles", "--json"}).out, "[]\n");
    EXPECT_EQ(Sim({"profiles"}).out, "No profile files are listed.\n");
}

TEST_F(ProfilesCommand, WithoutAKeyboardTheListStillComesAndNoRowIsActive) {
    const fs::path work = NewProfileFile("Work.fwc");
    SaveList({work});
    home.Write("keyboard.state", "not a state file");
    const RunResult listed = Sim({"profiles", "--json"});
    EXPECT_EQ(listed.code, kExitOk);
    EXPECT_EQ(listed.out, Json({{"Work", work, false}}));
    EXPECT_NE(listed.err.find("no profile file is active"), std::string::npos) << listed.err;
}

TEST_F(ProfilesCommand, TakesNoFileArguments) {
    const RunResult listed = Sim({"profiles", "Work.fwc"});
    EXPECT_EQ(listed.code, kExitUsage);
    EXPECT_EQ(listed.out, "");
}

}  // namespace
}  // namespace q804::cli
