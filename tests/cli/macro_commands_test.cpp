// q804ctl macro, run in-process on a simulated keyboard whose state file lies in a
// temporary folder: the JSON contracts, files that go out and come back the same, files that
// are refused without a change, and the macros as the keyboard holds them afterwards.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/macro_text.h"
#include "cli/q804ctl.h"
#include "common/json_text.h"
#include "device/sim/keyboard_memory.h"
#include "model/key_table_codec.h"
#include "model/macro_area.h"
#include "model/profile_file.h"
#include "tests/cli/cli_run.h"
#include "tests/support/temp_dir.h"

namespace q804::cli {
namespace {

namespace fs = std::filesystem;
using model::MacroAction;
using q804::testing::ReadText;
using q804::testing::TempDir;

using testing::RunCli;
using testing::RunResult;

// Left Ctrl + C with a mouse click, delays in steps of 10 as the keyboard keeps them.
constexpr std::string_view kCopyText =
    "# copy, then click\n"
    "name = \"Copy & click #1\"   # the name keeps its '#'\n"
    "Ctrl down 20\n"
    "c   DOWN 30\n"
    "C up 40\n"
    "Ctrl up 100\n"
    "\n"
    "Left Button down 60\n"
    "left button up 0\n"
    "Num 1 down 10\n"
    "Num 1 up 40000\n";

const std::vector<MacroAction> kCopyActions = {
    {20, 0x01D, 0}, {30, 0x02E, 0}, {40, 0x02E, 1}, {100, 0x01D, 1},
    {60, 0x171, 0}, {0, 0x171, 1},  {10, 0x04F, 0}, {40000, 0x04F, 1},
};

// Each test gets a fresh temporary folder holding the simulated keyboard's state file and the
// working file, and an environment built from that folder, so tests never share a keyboard or
// macros.
class MacroCommands : public ::testing::Test {
  protected:
    // Creates the simulated keyboard before any test command runs; ASSERT stops the test at once,
    // since every later command would only fail against a missing state file.
    void SetUp() override { ASSERT_EQ(Run({"sim", "new", state.string()}).code, kExitOk); }

    // Runs the command in-process with the fixture's environment; standard input becomes the given
    // text, or an empty stream when none is given, so "import -" reads exactly that text. The
    // lambda holds the stream by reference, so it may only be used while RunCli runs.
    RunResult Run(std::vector<std::string> args, const std::string* input = nullptr) {
        std::istringstream in(input != nullptr ? *input : std::string());
        return RunCli(args, env, [&in](CliContext& context) { context.UseInput(in); });
    }
    // Puts the --simulate option first, so the command talks to this test's state file; the order
    // of the later arguments is kept.
    RunResult Sim(std::vector<std::string> args, const std::string* input = nullptr) {
        args.insert(args.begin(), "--simulate=" + state.string());
        return Run(args, input);
    }
    // Writes the text to import.txt in the temporary folder and imports it; extra options such as
    // --json or --replace go after the path. Error messages therefore name import.txt.
    RunResult Import(std::string_view content, std::vector<std::string> more = {}) {
        const fs::path file = home.Write("import.txt", content);
        std::vector<std::string> args = {"macro", "import", file.string()};
        args.insert(args.end(), more.begin(), more.end());
        return Sim(args);
    }

    // The macros the keyboard holds, decoded from its macro area.
    std::vector<model::MacroRecord> KeyboardMacros() {
        // Loads the state file again on each call, so it shows what the last command wrote.
        auto memory = device::sim::LoadStateFile(state);
        EXPECT_TRUE(memory) << memory.error().message;
        auto decoded = model::DecodeMacroArea(memory.value().macroArea, u"Macro ");
        EXPECT_TRUE(decoded) << decoded.error().message;
        // When loading or decoding fails, the EXPECT marks the test failed and an empty list comes
        // back, so the test goes on and fails on sizes instead of reading a missing value.
        return decoded ? decoded.value() : std::vector<model::MacroRecord>{};
    }
    // Reads the working file into a new store; a failed load is reported but the (empty) store is
    // still returned.
    std::unique_ptr<model::WorkingStore> Working() {
        auto store = std::make_unique<model::WorkingStore>();
        EXPECT_TRUE(model::LoadStoreFile(working, *store));
        return store;
    }
    // The record a profile's key table on the keyboard holds for a key; EE EE EE when the
    // key has no position.
    model::DeviceKeyRecord Record(int profile, model::KeyCode key) {
        // The profile index here starts at 0: the CLI's "--profile 3" is Record(2, ...). The key's
        // matrix position comes from the factory key table, then its 3-byte record is read at
        // position * 3; position 5, for example, reads bytes 15 to 17.
        auto memory = device::sim::LoadStateFile(state);
        EXPECT_TRUE(memory);
        // Copies the factory table into a KeyTable, the type PositionKey reads.
        model::KeyTable factory{};
        std::copy(memory.value().factoryKeyTable.begin(), memory.value().factoryKeyTable.end(),
                  factory.begin());
        // The first position whose factory key matches wins.
        for (int k = 0; k < model::kMatrixPositions; ++k) {
            if (model::PositionKey(factory, k) == key) {
                return model::ReadDeviceKeyRecord(memory.value().KeyTable(profile),
                                                  static_cast<std::size_t>(k) * 3);
            }
        }
        // No position holds the key; the EE EE EE record tells this apart from any record the
        // table holds.
        return {0xEE, 0xEE, 0xEE};
    }
    // Takes only the first usableActionCount actions, so comparisons ignore any beyond that count.
    static std::vector<MacroAction> Actions(const model::MacroRecord& macro) {
        std::vector<MacroAction> actions;
        for (std::size_t i = 0; i < macro.usableActionCount(); ++i) {
            actions.push_back(macro.action(i));
        }
        return actions;
    }

    // Declared before state and working, whose initializers read it; members are built in
    // declaration order.
    TempDir home;
    fs::path state = home / "keyboard.state";
    // The working file the CLI keeps for this environment; tests read it to see what a command
    // saved.
    fs::path working = home / "data" / "Veltrano Q804 RGB" / "$Profile0";
    std::map<std::string, std::string> env = q804::testing::UserEnvironment(home.path());
};

// Plain import prints only the new id and a newline; the macro then must be the same in the
// working file and on the keyboard, with kCopyActions' codes and delays.
TEST_F(MacroCommands, ImportReachesTheWorkingFileAndTheKeyboard) {
    const RunResult imported = Import(kCopyText);
    ASSERT_EQ(imported.code, kExitOk) << imported.err;
    EXPECT_EQ(imported.out, "1\n");

    const auto store = Working();
    ASSERT_EQ(store->macros().size(), 1u);
    EXPECT_EQ(store->macros()[0].name(), u"Copy & click #1");
    // The text gives no loops line, so the macro plays once.
    EXPECT_EQ(store->macros()[0].loopCount(), 1);
    EXPECT_EQ(Actions(store->macros()[0]), kCopyActions);

    // Read back from the keyboard's macro area, not the working file, so both copies are checked.
    const auto onKeyboard = KeyboardMacros();
    ASSERT_EQ(onKeyboard.size(), 1u);
    EXPECT_EQ(onKeyboard[0].name(), u"Copy & click #1");
    EXPECT_EQ(Actions(onKeyboard[0]), kCopyActions);

    // A second one goes after it with the next id; the first stays on the keyboard.
    const RunResult second =
        Import("name = Paste\nCtrl down 10\nV down 10\nV up 10\nCtrl up 0\n", {"--json"});
    ASSERT_EQ(second.code, kExitOk) << second.err;
    // With --json the same id comes back as a JSON object.
    EXPECT_EQ(second.out, "{\"id\": 2}\n");
    ASSERT_EQ(KeyboardMacros().size(), 2u);
    // Writing the second macro left the first one's actions on the keyboard untouched.
    EXPECT_EQ(Actions(KeyboardMacros()[0]), kCopyActions);
}

TEST_F(MacroCommands, ListAndExportKeepTheirJsonContracts) {
    ASSERT_EQ(Import(kCopyText).code, kExitOk);
    // The file reads name = "say \"hi\"", so the stored name is say "hi" with real quotes, which
    // the JSON output escapes again.
    ASSERT_EQ(Import("name = \"say \\\"hi\\\"\"\nH down 10\nH up 0\n").code, kExitOk);

    const RunResult list = Sim({"macro", "list", "--json"});
    ASSERT_EQ(list.code, kExitOk) << list.err;
    // The action count 8 is the eight action lines of kCopyText; comment and blank lines add none.
    EXPECT_EQ(list.out,
              "[{\"id\": 1, \"name\": \"Copy & click #1\", \"actions\": 8}, "
              "{\"id\": 2, \"name\": \"say \\\"hi\\\"\", \"actions\": 2}]\n");

    const RunResult exported = Sim({"macro", "export", "2", "--json"});
    ASSERT_EQ(exported.code, kExitOk) << exported.err;
    EXPECT_EQ(exported.out,
              "{\"name\": \"say \\\"hi\\\"\", \"loops\": 1, \"actions\": ["
              "{\"key\": \"H\", \"event\": \"down\", \"delay_ms\": 10}, "
              "{\"key\": \"H\", \"event\": \"up\", \"delay_ms\": 0}]}\n");

    // Macro 2 can still be deleted by id 2 after macro 1 goes: deleting does not renumber ids.
    ASSERT_EQ(Sim({"macro", "delete", "1"}).code, kExitOk);
    ASSERT_EQ(Sim({"macro", "delete", "2"}).code, kExitOk);
    EXPECT_EQ(Sim({"macro", "list", "--json"}).out, "[]\n");
}

TEST_F(MacroCommands, ExportThenImportGivesTheSameMacro) {
    // Names with outer spaces, a backslash, quotes and a '#', non-ASCII text, and the empty name;
    // each must come back unchanged through both formats.
    const std::string names[] = {"Copy & click #1", "  spaced  ", "宏 \\ \"q\" # x", ""};
    // Four names in two formats give eight rounds, each adding two macros, well under the
    // 100-macro limit.
    for (const bool json : {false, true}) {
        for (const std::string& name : names) {
            SCOPED_TRACE((json ? "json, " : "text, ") + name);
            // The name set through a JSON file, which takes any text.
            const std::string content = "{\"name\": " + JsonQuote(name) +
                                        ", \"actions\": [{\"key\": \"Right Button\", \"event\": "
                                        "\"down\", \"delay_ms\": 250}, {\"key\": \"Page Up\", "
                                        "\"event\": \"up\", \"delay_ms\": 0}]}";
            // The JSON content lies in import.txt and is read without --json, so import tells the
            // format from the content.
            const RunResult first = Import(content);
            ASSERT_EQ(first.code, kExitOk) << first.err;
            // Drops the trailing newline from the printed id, for example "3\n" becomes "3".
            const std::string id = first.out.substr(0, first.out.size() - 1);

            const fs::path file = home / (json ? "out.json" : "out.txt");
            std::vector<std::string> args = {"macro", "export", id, file.string()};
            if (json) {
                args.push_back("--json");
            }
            ASSERT_EQ(Sim(args).code, kExitOk);
            // The exported file goes back in with no format option, for the .json file as for the
            // .txt one.
            const RunResult again = Sim({"macro", "import", file.string()});
            ASSERT_EQ(again.code, kExitOk) << again.err << ReadText(file);

            const auto store = Working();
            const auto& macros = store->macros();
            // Each round appends the imported macro and then its copy, so they are the last two.
            const model::MacroRecord& original = macros[macros.size() - 2];
            const model::MacroRecord& copy = macros.back();
            EXPECT_EQ(copy.name(), original.name()) << ReadText(file);
            EXPECT_EQ(Actions(copy), Actions(original));
            // Both delays are multiples of 10 and 40000 at most, so they come back unchanged.
            EXPECT_EQ(Actions(copy), (std::vector<MacroAction>{{250, 0x172, 0}, {0, 0x149, 1}}));
            // Importing an exported macro makes a new macro with its own id.
            EXPECT_NE(copy.id(), original.id());
        }
    }
}

TEST_F(MacroCommands, TheLoopCountGoesOutAndComesBackInBothFormats) {
    ASSERT_EQ(Import(kCopyText).code, kExitOk);
    // The third part of macro:1:7 sets the loop count to 7.
    ASSERT_EQ(Sim({"assign", "A", "macro:1:7"}).code, kExitOk);
    const RunResult text = Sim({"macro", "export", "1"});
    ASSERT_EQ(text.code, kExitOk) << text.err;
    // The text export writes the loops line directly after the name line.
    EXPECT_NE(text.out.find("name = \"Copy & click #1\"\nloops = 7\n"), std::string::npos)
        << text.out;
    const RunResult json = Sim({"macro", "export", "1", "--json"});
    ASSERT_EQ(json.code, kExitOk) << json.err;
    EXPECT_TRUE(json.out.starts_with("{\"name\": \"Copy & click #1\", \"loops\": 7, ")) << json.out;

    // Each export is imported again; back() is the macro that import just added.
    for (const RunResult* exported : {&text, &json}) {
        const RunResult again = Import(exported->out);
        ASSERT_EQ(again.code, kExitOk) << again.err << exported->out;
        const auto store = Working();
        EXPECT_EQ(store->macros().back().loopCount(), 7) << exported->out;
        EXPECT_EQ(KeyboardMacros().back().loopCount(), 7) << "the keyboard plays it 7 times";
    }
}

TEST_F(MacroCommands, AFileWithoutALoopCountPlaysOnceOrKeepsTheReplacedCount) {
    // Sets a count of 9 on macro 1 for the replace steps below.
    ASSERT_EQ(Import("name = x\nloops = 9\nA down 0\n").code, kExitOk);
    ASSERT_EQ(Working()->macros()[0].loopCount(), 9);
    // Files written before the loop count was kept.
    ASSERT_EQ(Import("name = old\nA down 0\n").code, kExitOk);
    ASSERT_EQ(Import("{\"name\": \"old json\", \"actions\": []}").code, kExitOk);
    // Neither the text file nor the JSON file gave a count, so both play once.
    EXPECT_EQ(Working()->macros()[1].loopCount(), 1);
    EXPECT_EQ(Working()->macros()[2].loopCount(), 1);
    // Replacing keeps the count, as it keeps the name, unless the file gives one.
    ASSERT_EQ(Import("B down 0\n", {"--replace", "1"}).code, kExitOk);
    EXPECT_EQ(Working()->macros()[0].loopCount(), 9);
    // 255 is the highest count accepted; it reaches both the working file and the keyboard.
    ASSERT_EQ(Import("{\"loops\": 255, \"actions\": []}", {"--replace", "1"}).code, kExitOk);
    EXPECT_EQ(Working()->macros()[0].loopCount(), 255);
    EXPECT_EQ(KeyboardMacros()[0].loopCount(), 255);
}

TEST_F(MacroCommands, ImportFromStandardInputAndReplaceKeepingTheId) {
    ASSERT_EQ(Import(kCopyText).code, kExitOk);
    ASSERT_EQ(Import("name = two\nA down 10\n").code, kExitOk);
    const std::string replacement =
        "{\"actions\": [{\"key\": \"B\", \"event\": \"down\", "
        "\"delay_ms\": 0}]}";
    // "-" reads the replacement from standard input, which Run fills with the JSON text.
    const RunResult replaced = Sim({"macro", "import", "-", "--replace", "1"}, &replacement);
    ASSERT_EQ(replaced.code, kExitOk) << replaced.err;
    // Replacing prints the replaced id, not a new one.
    EXPECT_EQ(replaced.out, "1\n");
    const auto store = Working();
    ASSERT_EQ(store->macros().size(), 2u);
    EXPECT_EQ(store->macros()[0].id(), 1);
    EXPECT_EQ(store->macros()[0].name(), u"Copy & click #1") << "no name given: the name stays";
    // B becomes code 0x030 with a delay of 0, the one action of the replacement.
    EXPECT_EQ(Actions(store->macros()[0]), (std::vector<MacroAction>{{0, 0x030, 0}}));
    EXPECT_EQ(Actions(KeyboardMacros()[0]), (std::vector<MacroAction>{{0, 0x030, 0}}));

    // A file without a name gets the name Add would give.
    ASSERT_EQ(Import("Z down 0\n").code, kExitOk);
    // The default name is Macro #1 even though two macros already exist.
    EXPECT_EQ(Working()->macros().back().name(), u"Macro #1");
}

TEST_F(MacroCommands, DelaysAreRoundedAndLimitedWithAWarning) {
    // Delays are kept in steps of 10, rounded down: 12345 becomes 12340 and 7 becomes 0. 50000 is
    // cut to the limit 40000, while 40000 itself passes unchanged.
    const RunResult imported = Import("name = d\nA down 12345\nA up 50000\nB down 40000\nB up 7\n");
    ASSERT_EQ(imported.code, kExitOk) << imported.err;
    EXPECT_EQ(Actions(Working()->macros()[0]),
              (std::vector<MacroAction>{
                  {12340, 0x1E, 0}, {40000, 0x1E, 1}, {40000, 0x30, 0}, {0, 0x30, 1}}));
    EXPECT_NE(imported.err.find("line 3: A delay can be at most 40000 ms"), std::string::npos)
        << imported.err;
    EXPECT_EQ(imported.err.find("line 2:"), std::string::npos) << "rounding alone says nothing";
    EXPECT_EQ(imported.err.find("line 4:"), std::string::npos);
}

TEST_F(MacroCommands, BadFilesAreRefusedWithTheirLineAndChangeNothing) {
    ASSERT_EQ(Import(kCopyText).code, kExitOk);
    // Snapshots of both files; after every refusal below they must be byte for byte the same.
    const std::string stateBefore = ReadText(state);
    const std::string workingBefore = ReadText(working);
    struct Case {
        std::string content;
        std::string message;  // part of what standard error says
    };
    std::string tooMany = "name = long\n";
    for (int i = 0; i < 2001; ++i) {
        tooMany += "A down 10\n";
    }
    const std::vector<Case> cases = {
        {"name = x\nA down 10\nNoSuchKey up 10\n", "line 3: unknown key 'NoSuchKey'"},
        {"name = x\nA sideways 10\n", "line 2: 'sideways' is neither down nor up"},
        {"name = x\nA down -5\n", "line 2: the delay '-5' is not"},
        {"name = x\nA down 1.5\n", "line 2: the delay '1.5' is not"},
        {"name = x\n\nA down\n", "line 3: expected 'KEY down|up DELAY_MS'"},
        {"name = x\nMute down 10\n", "line 2: the keyboard cannot play 'Mute'"},
        {"name = x\nG1 down 10\n", "line 2: the keyboard cannot play 'G1'"},
        {"A down 10\nname = x\n", "line 2: the name line comes before the actions"},
        {"name = x\nname = y\n", "line 2: a second name line"},
        {"name = \"open\n", "line 1: the quoted name has no closing quote"},
        {"name = \"a\" b\n", "line 1: unexpected text after the quoted name"},
        {"name = " + std::string(250, 'n') + "\n", "A macro name can have at most 249 characters."},
        {tooMany, "A macro can have at most 2000 actions."},
        {tooMany, "line 2002: a macro can have at most 2000 actions"},
        {"# only a comment\n", "holds no macro"},
        {"{\"name\": \"x\",\n \"actions\": [\n {\"key\": \"A\", \"event\": \"down\", "
         "\"delay_ms\": 1e3}]}",
         "line 3: the delay '1e3' is not"},
        {"{\"name\": \"x\", \"actions\": [{\"key\": \"A\", \"event\": \"down\"}]}",
         "line 1: an action needs key, event and delay_ms"},
        {"{\"name\": \"x\",\n \"loop\": 3}", "line 2: unknown member 'loop'"},
        // The loop count: 1-255, given once, between the name and the actions.
        {"name = x\nloops = 0\n", "line 2: the loop count '0' is not a whole number 1-255"},
        {"name = x\nloops = 256\n", "line 2: the loop count '256' is not"},
        {"name = x\nloops = x\n", "line 2: the loop count 'x' is not"},
        {"name = x\nloops = -1\n", "line 2: the loop count '-1' is not"},
        {"name = x\nloops = +3\n", "line 2: the loop count '+3' is not"},
        {"name = x\nloops = 2.5\n", "line 2: the loop count '2.5' is not"},
        {"name = x\nloops = 99999999999999999999\n", "line 2: the loop count '9999"},
        {"name = x\nloops =   # none\n", "line 2: the loop count '' is not"},
        {"name = x\nloops = 2\nloops = 3\n", "line 3: a second loops line"},
        {"name = x\nA down 0\nloops = 3\n", "line 3: the loops line comes before the actions"},
        {"loops = 3\nname = x\n", "line 2: the name line comes before the loops line"},
        {"{\"name\": \"x\",\n \"loops\": 0}",
         "line 2: 'loops' must be a whole number 1-255, not 0"},
        {"{\"name\": \"x\", \"loops\": 256}", "line 1: 'loops' must be a whole number 1-255"},
        {"{\"name\": \"x\", \"loops\": -1}", "'loops' must be a whole number 1-255, not -1"},
        {"{\"name\": \"x\", \"loops\": 7.0}", "'loops' must be a whole number 1-255, not 7.0"},
        {"{\"name\": \"x\", \"loops\": 1e2}", "'loops' must be a whole number 1-255, not 1e2"},
        {"{\"name\": \"x\", \"loops\": \"7\"}", "'loops' must be a number, not a string"},
        {"{\"name\": \"x\", \"loops\": null}", "'loops' must be a number, not null"},
        {"{\"name\": \"x\", \"actions\": [\n{\"key\": \"A\", \"event\": \"down\", "
         "\"delay_ms\": 0}",
         "line 2: the JSON text ends inside a list"},
        {"{\"name\": 5}", "line 1: 'name' must be a string, not a number"},
        {"{\"name\": \"a\",\n \"name\": \"b\"}", "line 2: 'name' is given twice"},
        {"{\"name\": \"a\\u0000b\"}", "line 1: the name holds a NUL character"},
        {"name = \xff\xfe\n", "line 1: the name is not valid UTF-8 text"},
    };
    // A refused file exits with kExitFileError, names the file it read and prints nothing on
    // standard output.
    for (const Case& c : cases) {
        const RunResult refused = Import(c.content);
        EXPECT_EQ(refused.code, kExitFileError) << c.message;
        EXPECT_NE(refused.err.find("import.txt: "), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find(c.message), std::string::npos)
            << "expected: " << c.message << "\ngot: " << refused.err;
        EXPECT_TRUE(refused.out.empty()) << c.message;
    }
    // Argument errors exit with kExitUsage; each command gets a valid macro on standard input, so
    // only the arguments can be at fault.
    const std::vector<std::vector<std::string>> usage = {
        {"macro", "import", "--replace", "9", "-"},  // no macro 9
        {"macro", "import", "--replace", "0", "-"},  // no id 0
        {"macro", "export", "5"},                    // no macro 5
        {"macro", "delete", "101"},
        {"macro", "import"},
        {"macro", "rename", "1"},
    };
    const std::string input = "name = x\nA down 0\n";
    for (const auto& args : usage) {
        // The message names the subcommand and the last argument, enough to tell the cases apart.
        EXPECT_EQ(Sim(args, &input).code, kExitUsage) << args[1] << " " << args.back();
    }
    // A missing path and a folder are both file errors.
    EXPECT_EQ(Sim({"macro", "import", (home / "missing.txt").string()}).code, kExitFileError);
    EXPECT_EQ(Sim({"macro", "import", home.path().string()}).code, kExitFileError);
    // After all the refusals above, nothing changed the keyboard or the working file.
    EXPECT_EQ(ReadText(state), stateBefore);
    EXPECT_EQ(ReadText(working), workingBefore);
}

TEST_F(MacroCommands, TheHundredAndFirstMacroIsRefused) {
    // Listing with no macros also creates the working file that the next lines load and extend.
    ASSERT_EQ(Sim({"macro", "list"}).out, "No macros.\n");  // makes the working file
    auto store = Working();
    // Writes 100 macros, ids 1 to 100, straight into the working file, bypassing the import
    // command.
    for (std::uint16_t id = 1; id <= 100; ++id) {
        model::MacroRecord macro;
        macro.setId(id);
        macro.setName(u"m");
        macro.setLoopCount(1);
        store->macros().push_back(macro);
    }
    ASSERT_TRUE(model::SaveStoreFile(working, *store));
    // Marked as not yet on the keyboard: the next command sends the hundred macros first.
    home.Write("data/Veltrano Q804 RGB/$Profile0.pending", "");
    const std::string before = ReadText(working);
    const RunResult refused = Import("name = x\nA down 0\n");
    // The 100-macro limit is a usage error, not a file error.
    EXPECT_EQ(refused.code, kExitUsage);
    EXPECT_NE(refused.err.find("You can create at most 100 macros"), std::string::npos)
        << refused.err;
    EXPECT_EQ(ReadText(working), before);
    // The pending hundred reached the keyboard even though the import itself was refused and the
    // working file stayed the same.
    EXPECT_EQ(KeyboardMacros().size(), 100u);
    // Replacing one is still possible.
    EXPECT_EQ(Import("name = x\nA down 0\n", {"--replace", "100"}).code, kExitOk);
}

TEST_F(MacroCommands, MacrosTheKeyboardCannotHoldAreRefusedBeforeAnythingChanges) {
    std::string full = "name = full\n";
    // kMacroMaxActions / 2 down-and-up pairs make the most actions one macro may hold.
    for (std::size_t i = 0; i < model::kMacroMaxActions / 2; ++i) {
        full += "A down 10\nA up 10\n";
    }
    // 2000 actions take 8004 bytes of the simulated keyboard's 16384.
    ASSERT_EQ(Import(full).code, kExitOk);
    // Two full macros take 16008 bytes, which fit; a third would need 24012 bytes of the 16384.
    ASSERT_EQ(Import(full).code, kExitOk);
    const std::string stateBefore = ReadText(state);
    const std::string workingBefore = ReadText(working);
    const RunResult refused = Import(full);
    // Running out of keyboard memory is a usage error, and neither file changes.
    EXPECT_EQ(refused.code, kExitUsage);
    EXPECT_NE(refused.err.find("too large for the keyboard's memory"), std::string::npos)
        << refused.err;
    EXPECT_EQ(ReadText(state), stateBefore);
    EXPECT_EQ(ReadText(working), workingBefore);
}

TEST_F(MacroCommands, DeleteRefusesWhileAKeyPlaysTheMacroUnlessForced) {
    ASSERT_EQ(Import(kCopyText).code, kExitOk);
    ASSERT_EQ(Import("name = second\nB down 10\nB up 0\n").code, kExitOk);
    // Macro 1 is played by A in profile 1 with a count of 3 and by G2 in profile 3; F1 plays macro
    // 2, which must survive the delete.
    ASSERT_EQ(Sim({"assign", "A", "macro:1:3"}).code, kExitOk);
    ASSERT_EQ(Sim({"assign", "--profile", "3", "G2", "macro:1"}).code, kExitOk);
    ASSERT_EQ(Sim({"assign", "F1", "macro:2"}).code, kExitOk);
    const std::string stateBefore = ReadText(state);

    const RunResult refused = Sim({"macro", "delete", "1"});
    EXPECT_EQ(refused.code, kExitUsage);
    // The refusal lists every key playing the macro with its profile number counted from 1.
    EXPECT_NE(refused.err.find("A (profile 1), G2 (profile 3)"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadText(state), stateBefore);
    EXPECT_EQ(Working()->macros().size(), 2u);

    // --force deletes the macro and puts each key that played it back to its default.
    const RunResult forced = Sim({"macro", "delete", "1", "--force"});
    ASSERT_EQ(forced.code, kExitOk) << forced.err;
    EXPECT_NE(forced.out.find("A in profile 1 -> default"), std::string::npos) << forced.out;
    const auto store = Working();
    ASSERT_EQ(store->macros().size(), 1u);
    // EntryAt takes a profile index from 0, so 2 is profile 3.
    EXPECT_EQ(store->EntryAt(0, 0x1E).type, 0);
    EXPECT_EQ(store->EntryAt(2, 257).type, 0);
    // A G key returned to its default keeps its function code in extra.
    EXPECT_EQ(store->EntryAt(2, 257).extra, 0x302) << "a G key keeps its function code";
    EXPECT_EQ(store->EntryAt(0, 0x3B).type, 4) << "F1 plays the other macro";
    // The working file still names macro 2 by its id, while on the keyboard F1 points at position
    // 0.
    EXPECT_EQ(store->EntryAt(0, 0x3B).value, 2u);

    // The keyboard: A is A again, and F1 now points at the macro's new position 0.
    EXPECT_EQ(Record(0, 0x01E), (model::DeviceKeyRecord{0x02, 0x02, 0x04}));
    // The third byte is the macro's position on the keyboard; before the delete macro 2 sat at
    // position 1.
    EXPECT_EQ(Record(0, 0x03B), (model::DeviceKeyRecord{0x05, 0x01, 0x00}));
    // The third profile's key table too: G2 must not play what moved into position 0.
    const model::DeviceKeyRecord g2 = Record(2, 0x201);
    // G2 must have been found in the factory table, or the comparisons below would test the
    // sentinel.
    EXPECT_NE(g2, (model::DeviceKeyRecord{0xEE, 0xEE, 0xEE})) << "G2 has a position";
    EXPECT_NE(g2, (model::DeviceKeyRecord{0x05, 0x01, 0x00}));
    // Profile index 1 never had G2 assigned, so its record is the factory one.
    EXPECT_EQ(g2, Record(1, 0x201)) << "the factory record, as in the untouched profile 2";
    ASSERT_EQ(KeyboardMacros().size(), 1u);
    EXPECT_EQ(KeyboardMacros()[0].name(), u"second");
}

TEST_F(MacroCommands, AssignedLoopCountIsTheOneTheKeyboardPlays) {
    ASSERT_EQ(Import(kCopyText).code, kExitOk);
    ASSERT_EQ(Sim({"assign", "A", "macro:1:3"}).code, kExitOk);
    ASSERT_EQ(KeyboardMacros().size(), 1u);
    // The keyboard keeps the count inside the macro record, so the assigned 3 shows there.
    EXPECT_EQ(KeyboardMacros()[0].loopCount(), 3) << "the keyboard reads the macro's own count";
    // The key's entry in the working file holds its own copy of the count.
    EXPECT_EQ(Working()->EntryAt(0, 0x1E).extra, 3);
    // Without a count the macro keeps the one it has, and the key's copy follows it.
    const RunResult kept = Sim({"assign", "B", "macro:1"});
    ASSERT_EQ(kept.code, kExitOk) << kept.err;
    EXPECT_NE(kept.out.find("-> macro:1"), std::string::npos) << kept.out;
    EXPECT_EQ(KeyboardMacros()[0].loopCount(), 3);
    EXPECT_EQ(Working()->EntryAt(0, 0x30).extra, 3);
}

// The keyboard keeps one count per macro: a count given for one key is every key's, says
// so when another key plays the macro, and show prints that count, also for a file of what
// the keyboard holds (whose G keys keep their function code where a count was kept).
TEST_F(MacroCommands, TheLoopCountBelongsToTheMacroAndShowPrintsIt) {
    ASSERT_EQ(Import(kCopyText).code, kExitOk);
    const RunResult first = Sim({"assign", "G1", "macro:1:3"});
    ASSERT_EQ(first.code, kExitOk) << first.err;
    // Nothing warns here: the count changes from 1 to 3, but no other key plays the macro yet.
    EXPECT_EQ(first.err, "");
    const RunResult second = Sim({"assign", "G2", "macro:1:5"});
    ASSERT_EQ(second.code, kExitOk) << second.err;
    EXPECT_EQ(second.out, "G2 in profile 1 -> macro:1:5\n");
    // Changing the count to 5 warns, since G1 now plays 5 times as well.
    EXPECT_NE(second.err.find("macro 1 now plays 5 times (was 3) for every key, G1 (profile 1)"),
              std::string::npos)
        << second.err;
    // Giving the count the macro already has warns of nothing.
    EXPECT_EQ(Sim({"assign", "G3", "macro:1:5"}).err, "") << "the count did not change";
    // G1's entry holds 5 now, though it was assigned with 3.
    EXPECT_EQ(Working()->EntryAt(0, 256).extra, 5) << "G1's copy follows the macro";
    EXPECT_NE(Sim({"macro", "list"}).out.find("loop count 5"), std::string::npos);

    // One backup is made from the stored data and one from the keyboard; show reads only the file,
    // so it runs without --simulate.
    for (const std::vector<std::string>& backup :
         {std::vector<std::string>{"backup"}, {"backup", "--from-keyboard"}}) {
        const fs::path file = home / "shown.fwc";
        std::vector<std::string> args = backup;
        args.push_back(file.string());
        ASSERT_EQ(Sim(args).code, kExitOk);
        const RunResult shown = Run({"show", file.string()});
        ASSERT_EQ(shown.code, kExitOk) << shown.err;
        // All three G keys show the macro's single count of 5, whichever count each was assigned
        // with.
        EXPECT_NE(shown.out.find("  G1 -> macro:1:5\n  G2 -> macro:1:5\n  G3 -> macro:1:5\n"),
                  std::string::npos)
            << backup.back() << "\n"
            << shown.out;
    }
}

TEST_F(MacroCommands, DeletingAMacroMovesTheOthersUpOnEveryProfile) {
    ASSERT_EQ(Import("name = first\nA down 0\n").code, kExitOk);
    ASSERT_EQ(Import("name = second\nB down 0\n").code, kExitOk);
    // Profile 2 is index 1 in Record and EntryAt.
    ASSERT_EQ(Sim({"assign", "--profile", "2", "B", "macro:2"}).code, kExitOk);
    // Macro 2 sits at position 1, so the record's third byte is 1.
    ASSERT_EQ(Record(1, 0x030), (model::DeviceKeyRecord{0x05, 0x01, 0x01}));
    const RunResult deleted = Sim({"macro", "delete", "1"});
    ASSERT_EQ(deleted.code, kExitOk) << deleted.err;
    EXPECT_EQ(deleted.out, "Macro 1 deleted\n");
    // Deleting macro 1 moves macro 2 to position 0, and profile 2's key record moves with it.
    EXPECT_EQ(Record(1, 0x030), (model::DeviceKeyRecord{0x05, 0x01, 0x00}))
        << "the second profile's key follows its macro to position 0";
}

// Reads macro text directly, without the CLI: a file that gives no count yields no value at all,
// not 1, so the caller can keep a replaced macro's count.
TEST(MacroFileText, TheLoopCountIsReadWhereverTheFileMayGiveIt) {
    struct Case {
        std::string content;
        std::optional<std::uint8_t> loopCount;
    };
    // The loops line may be in capitals, lack spaces around '=', carry a comment, come without a
    // name line, and stand in a file without actions.
    const Case cases[] = {
        {"name = x\nA down 0\n", std::nullopt},
        {"name = x\nloops = 7\nA down 0\n", 7},
        {"  LOOPS=255   # the most\nA down 0\n", 255},
        {"name = x\nloops = 1\n", 1},
        {"{\"name\": \"x\", \"actions\": []}", std::nullopt},
        {"{\"loops\": 42, \"actions\": []}", 42},
    };
    for (const Case& c : cases) {
        auto read = ReadMacroFile(c.content);
        ASSERT_TRUE(read) << c.content << read.error().message;
        EXPECT_EQ(read.value().loopCount, c.loopCount) << c.content;
    }
}

TEST(MacroFileText, KeysWithoutANameOfTheirOwnTravelAsCodes) {
    EXPECT_EQ(KeyNameForFile(0x171), "Left Button");
    // 0x136 shares its name with 0x036, so only a code can tell them apart in a file.
    EXPECT_EQ(KeyNameForFile(0x136), "0x136") << "shares its name with 0x036";
    // Reading the code back gives 0x136, not the key of the shared name.
    auto read = ReadMacroFile("0x136 down 10\n");
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read.value().actions[0].code, 0x136);
}

}  // namespace
}  // namespace q804::cli
