/*
 * Tests how per-user folders are found and made. UserDirsFromEnvironment turns the XDG variables,
 * HOME, a passwd home and XDG_RUNTIME_DIR into data and config bases, or into a problem message.
 * ResolvePerUserPaths names the per-user folder and its files, EnsurePerUserFolder creates that
 * folder and seeds three mode files from a template, and PrivateRuntimeFolder picks a folder for
 * locks. A folder owned by another user or writable by others is refused with a kFile error that
 * names it. A missing base makes each later use fail with the lookup's own message.
 */
#include "foundation/per_user.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "foundation/settings.h"
#include "tests/support/temp_dir.h"

namespace q804 {
namespace {

using testing::ReadText;
using testing::TempDir;

TEST(UserDirs, FollowXdgVariablesAndFallBackToHome) {
    std::map<std::string, std::string> env = {{"HOME", "/home/u"}};
    // Stands in for getenv: an unset variable reads as null.
    auto lookup = [&](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
    UserDirs dirs = UserDirsFromEnvironment(lookup);
    EXPECT_EQ(dirs.dataHome, "/home/u/.local/share");
    EXPECT_EQ(dirs.configHome, "/home/u/.config");

    env["XDG_DATA_HOME"] = "/data";
    // The relative XDG_CONFIG_HOME is ignored, so configHome falls back to HOME, while the
    // absolute XDG_DATA_HOME is taken as it is.
    env["XDG_CONFIG_HOME"] = "relative/ignored";
    dirs = UserDirsFromEnvironment(lookup);
    EXPECT_EQ(dirs.dataHome, "/data");
    EXPECT_EQ(dirs.configHome, "/home/u/.config");
}

// A folder at `where` that belongs to someone else: given away when the test runs as root,
// otherwise a link to the root folder, which is root's.
void MakeForeignFolder(const std::filesystem::path& where) {
    std::filesystem::create_directories(where.parent_path());
    if (::geteuid() == 0) {
        std::filesystem::create_directory(where);
        // Only root can give a folder to another id. A failed ASSERT here returns from this helper
        // alone, and the calling test still records the failure.
        ASSERT_EQ(::chown(where.c_str(), 65534, 65534), 0);
    } else {
        // Following the link to / reaches a folder that root owns, so an ownership check that
        // follows links sees another user.
        std::filesystem::create_directory_symlink("/", where);
    }
}

// The permission bits in octal, as ls and chmod speak of them.
std::string ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    char text[8];
    // Keeps the permission bits together with the setuid, setgid and sticky bits. For example, a
    // private folder prints 0700 and a sticky world-writable one prints 1777.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return text;
}

// Without a home folder the base folders never land in a folder that others can write.
class UserDirsWithoutHome : public ::testing::Test {
  protected:
    // One environment scenario: the variables by name, what the passwd lookup returns (nullopt
    // means no entry), and the expected bases and problem words.
    struct Case {
        const char* label;
        std::map<std::string, std::string> env;
        std::optional<std::filesystem::path> passwdHome;
        std::filesystem::path dataHome;    // empty: none
        std::filesystem::path configHome;  // empty: none
        std::vector<std::string> problem;  // words the message holds; empty: no problem
    };

    // Prepares three candidate runtime folders. runtime is private (0700) and should be accepted;
    // shared is world-writable with the sticky bit and foreign belongs to someone else, so both
    // should be refused.
    void SetUp() override {
        std::filesystem::create_directory(runtime);
        ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
        std::filesystem::create_directory(shared);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);  // as /tmp
        MakeForeignFolder(foreign);
    }

    // Feeds a Case to UserDirsFromEnvironment, with its map serving the variable lookup and
    // passwdHome serving the passwd lookup. The lambdas capture c by reference, so c must outlive
    // the call.
    static UserDirs Lookup(const Case& c) {
        return UserDirsFromEnvironment(
            [&](const char* name) -> const char* {
                auto it = c.env.find(name);
                return it == c.env.end() ? nullptr : it->second.c_str();
            },
            [&] { return c.passwdHome; });
    }

    // dir is declared first because members are initialised in declaration order, and the paths
    // below are built from it.
    TempDir dir;
    std::filesystem::path runtime = dir / "runtime";
    std::filesystem::path shared = dir / "shared";
    std::filesystem::path foreign = dir / "foreign";
};

TEST_F(UserDirsWithoutHome, UseThePrivateRuntimeFolderOrSayWhatIsMissing) {
    // The message for a missing passwd entry names the numeric real uid, so the expected words are
    // built from getuid.
    const std::string uid = std::to_string(::getuid());
    // Each case checks both bases and the words its problem message must hold. For example, with
    // only XDG_RUNTIME_DIR set to the private folder, data goes to runtime/.local/share and config
    // to runtime/.config, as if runtime were the home folder.
    const Case cases[] = {
        {"passwd entry", {}, "/home/pw", "/home/pw/.local/share", "/home/pw/.config", {}},
        {"HOME first",
         {{"HOME", "/home/u"}},
         "/home/pw",
         "/home/u/.local/share",
         "/home/u/.config",
         {}},
        {"XDG variables need no home",
         {{"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}},
         std::nullopt,
         "/d",
         "/c",
         {}},
        {"private runtime folder",
         {{"XDG_RUNTIME_DIR", runtime.string()}},
         std::nullopt,
         runtime / ".local" / "share",
         runtime / ".config",
         {}},
        {"runtime folder and one XDG variable",
         {{"XDG_RUNTIME_DIR", runtime.string()}, {"XDG_CONFIG_HOME", "/c"}},
         std::nullopt,
         runtime / ".local" / "share",
         "/c",
         {}},
        {"nothing at all",
         {},
         std::nullopt,
         "",
         "",
         {"HOME is not set", "user " + uid + " has no passwd entry", "XDG_RUNTIME_DIR is not set"}},
        {"relative values",
         {{"HOME", "home/u"}, {"XDG_RUNTIME_DIR", "run/user"}},
         "home/pw",
         "",
         "",
         {"HOME 'home/u' is not an absolute path", "no absolute home folder",
          "XDG_RUNTIME_DIR 'run/user' is not an absolute path"}},
        {"shared runtime folder",
         {{"XDG_RUNTIME_DIR", shared.string()}},
         std::nullopt,
         "",
         "",
         {"'" + shared.string() + "' can be written by other users"}},
        {"runtime folder of another user",
         {{"XDG_RUNTIME_DIR", foreign.string()}},
         std::nullopt,
         "",
         "",
         {"'" + foreign.string() + "' belongs to another user"}},
        {"missing runtime folder",
         {{"XDG_RUNTIME_DIR", (dir / "gone").string()}},
         std::nullopt,
         "",
         "",
         {"'" + (dir / "gone").string() + "' cannot be used"}},
        {"one XDG variable, nothing else",
         {{"XDG_DATA_HOME", "/d"}},
         std::nullopt,
         "/d",
         "",
         {"HOME is not set"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const UserDirs dirs = Lookup(c);
        EXPECT_EQ(dirs.dataHome, c.dataHome);
        EXPECT_EQ(dirs.configHome, c.configHome);
        // This is an ASSERT so that a missing problem ends the test before problem is dereferenced
        // below.
        ASSERT_EQ(dirs.problem.has_value(), !c.problem.empty());
        for (const std::string& words : c.problem) {
            EXPECT_NE(dirs.problem->message.find(words), std::string::npos)
                << dirs.problem->message;
        }
    }
}

TEST_F(UserDirsWithoutHome, NoFolderMeansEveryUseFailsWithTheReason) {
    // No variables and no passwd entry, so neither base can be found.
    const UserDirs dirs = Lookup({"", {}, std::nullopt, "", "", {}});
    ASSERT_TRUE(dirs.problem);
    const PerUserPaths paths = ResolvePerUserPaths(dirs);
    EXPECT_TRUE(paths.folder.empty());
    // EnsurePerUserFolder passes the lookup's message on unchanged as a kFile error.
    const Status made = EnsurePerUserFolder(paths, dir / "no-template");
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message, dirs.problem->message);
    EXPECT_EQ(made.error().code, ErrorCode::kFile);
    // Nothing is made relative to the working folder in place of the missing one.
    EXPECT_FALSE(std::filesystem::exists(kPerUserFolderName));
    // The settings key and the app profile both get the empty configHome and refuse to read or
    // write, rather than resolving it against the working folder.
    EXPECT_FALSE(SettingsKey::Open(dirs.configHome).valid());
    AppProfile profile(dirs.configHome);
    EXPECT_FALSE(profile.WriteAppProfileString("PROFILES", "Flip", "1"));
    EXPECT_FALSE(std::filesystem::exists(kAppProfileBranch));
}

// The locks and the instance socket go where no other user can write: the runtime folder
// by the same rule as the home's stand-in, otherwise a folder of the user's own.
TEST_F(UserDirsWithoutHome, LocksGoToAPrivateRuntimeFolderOrAFolderOfTheUsersOwn) {
    // Bases that need not exist yet. The fallback folder is run inside the per-user folder.
    const PerUserPaths perUser = ResolvePerUserPaths({dir / "data", dir / "config"});
    const std::filesystem::path own = perUser.folder / "run";
    // A private XDG_RUNTIME_DIR is used as it is, and the fallback folder is not even created.
    auto used = PrivateRuntimeFolder(runtime.c_str(), perUser);
    ASSERT_TRUE(used) << used.error().message;
    EXPECT_EQ(used.value(), runtime);
    EXPECT_FALSE(std::filesystem::exists(own));

    // A group-writable folder (0770) is refused just as a world-writable one is.
    const std::filesystem::path group = dir / "group";
    std::filesystem::create_directory(group);
    ASSERT_EQ(::chmod(group.c_str(), 0770), 0);
    const std::string gone = (dir / "gone").string();
    // Each unusable value (unset, empty, relative, shared, foreign, group-writable, missing) leads
    // to the fallback folder. The first pass creates it with mode 0700, and later passes reuse it.
    for (const char* value : {static_cast<const char*>(nullptr), "", "run/user", shared.c_str(),
                              foreign.c_str(), group.c_str(), gone.c_str()}) {
        SCOPED_TRACE(value ? value : "unset");
        auto folder = PrivateRuntimeFolder(value, perUser);
        ASSERT_TRUE(folder) << folder.error().message;
        EXPECT_EQ(folder.value(), own);
        EXPECT_EQ(ModeOf(own), "0700");
    }

    // A folder of the user's own that others may write is no better than /tmp.
    ASSERT_EQ(::chmod(own.c_str(), 0777), 0);
    // The shared runtime value is refused first, and then the fallback is refused because of its
    // 0777 mode, so the error names both folders.
    auto open = PrivateRuntimeFolder(shared.c_str(), perUser);
    ASSERT_FALSE(open);
    EXPECT_EQ(open.error().code, ErrorCode::kFile);
    EXPECT_NE(open.error().message.find("'" + own.string() + "' can be written by other users"),
              std::string::npos)
        << open.error().message;
    EXPECT_NE(open.error().message.find(shared.string()), std::string::npos)
        << open.error().message;

    // Without a per-user folder there is nowhere to go: said, with both reasons.
    const UserDirs homeless = Lookup({"", {}, std::nullopt, "", "", {}});
    // With no XDG_RUNTIME_DIR and an empty per-user folder, the error joins the runtime reason
    // with the lookup's problem message.
    auto nowhere = PrivateRuntimeFolder(nullptr, ResolvePerUserPaths(homeless));
    ASSERT_FALSE(nowhere);
    EXPECT_NE(nowhere.error().message.find("XDG_RUNTIME_DIR is not set"), std::string::npos)
        << nowhere.error().message;
    EXPECT_NE(nowhere.error().message.find(homeless.problem->message), std::string::npos)
        << nowhere.error().message;
}

// Fixture with its bases under a fresh temporary folder. Neither base exists until
// EnsurePerUserFolder makes it.
class PerUserFolder : public ::testing::Test {
  protected:
    TempDir dir;
    // Initialised after dir because of declaration order, so dir / "data" is valid here.
    PerUserPaths paths = ResolvePerUserPaths(UserDirs{dir / "data", dir / "config"});
};

TEST_F(PerUserFolder, NamesFollowTheWindowsLayout) {
    EXPECT_EQ(paths.folder, dir / "data" / "Veltrano Q804 RGB");
    EXPECT_EQ(paths.settingsFile, paths.folder / "zmkb.ini");
    // The index goes straight into the file name, between the UserDengColor_ prefix and .userd.
    EXPECT_EQ(paths.UserModeFile(2), paths.folder / "UserDengColor_2.userd");
}

TEST_F(PerUserFolder, FirstUseCopiesTheTemplateThreeTimes) {
    // The template keeps its CRLF line ends, and the copies must match it byte for byte.
    const auto tmpl = dir.Write("Skins/UserDengColor_3.userd", "[PRESENTMODE]\r\nmode=4\r\n");
    ASSERT_TRUE(EnsurePerUserFolder(paths, tmpl));
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(ReadText(paths.UserModeFile(n)), "[PRESENTMODE]\r\nmode=4\r\n") << n;
    }
    // Only indices 0 to 2 are seeded, so index 3 must not exist.
    EXPECT_FALSE(std::filesystem::exists(paths.UserModeFile(3)));
    // No settings file yet: the colour-mode flag reads as "0".
    EXPECT_EQ(ReadIniString(paths.settingsFile, "KEYCOLOR", "DengCheck", "0"), "0");
}

TEST_F(PerUserFolder, AMissingModeFileIsSeededAndTheOthersLeftAlone) {
    const auto tmpl = dir.Write("tmpl.userd", "template");
    ASSERT_TRUE(EnsurePerUserFolder(paths, tmpl));
    // Removes one copy and edits another, to show that a second call only fills the gap and leaves
    // an existing file as it is.
    std::filesystem::remove(paths.UserModeFile(1));
    dir.Write("data/Veltrano Q804 RGB/UserDengColor_0.userd", "edited by the user");
    ASSERT_TRUE(EnsurePerUserFolder(paths, tmpl));
    EXPECT_EQ(ReadText(paths.UserModeFile(1)), "template");
    EXPECT_EQ(ReadText(paths.UserModeFile(0)), "edited by the user");
}

// A first start killed anywhere: the next one ends with three whole mode files.
TEST_F(PerUserFolder, AFirstStartKilledAnywhereIsMendedByTheNext) {
    std::string content(20000, 'x');  // about the size of the real template
    const auto tmpl = dir.Write("tmpl.userd", content);
    // Runs EnsurePerUserFolder in a forked child that exits with 0 on success, so the parent can
    // kill it at any moment.
    const auto firstStart = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            ::_exit(EnsurePerUserFolder(paths, tmpl) ? 0 : 1);
        }
        return child;
    };
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    // A first run left to finish measures how long a whole first start takes, which sets the range
    // of kill times.
    const pid_t whole = firstStart();
    ASSERT_EQ(::waitpid(whole, &status, 0), whole);
    const auto length = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    // The seed is fixed, so a kill point that fails repeats from run to run.
    std::mt19937 random(1214);
    std::uniform_int_distribution<long> killAt(0, length.count());
    for (int kill = 0; kill < 50; ++kill) {
        // Each round starts with no folder at all, so every killed child was doing a first start.
        std::filesystem::remove_all(paths.folder);
        const pid_t child = firstStart();
        // Sleeps a random time between zero and the measured length before killing, so the child
        // may be anywhere from not yet started to finished.
        std::this_thread::sleep_for(std::chrono::microseconds(killAt(random)));
        ::kill(child, SIGKILL);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The next start, in this process, must leave all three files with the full template
        // content and never a cut-short copy.
        ASSERT_TRUE(EnsurePerUserFolder(paths, tmpl)) << "kill " << kill;
        for (int n = 0; n < 3; ++n) {
            ASSERT_EQ(ReadText(paths.UserModeFile(n)), content)
                << "kill " << kill << ", file " << n;
        }
    }
}

TEST_F(PerUserFolder, MissingTemplateGivesEmptyFiles) {
    // A missing template is not an error: the three files are made empty.
    ASSERT_TRUE(EnsurePerUserFolder(paths, dir / "no-template"));
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(std::filesystem::exists(paths.UserModeFile(n)));
        EXPECT_EQ(std::filesystem::file_size(paths.UserModeFile(n)), 0u);
    }
}

TEST_F(PerUserFolder, IsMadeForTheUserAloneWithPrivateFiles) {
    // With umask 022, new folders would be 0755 and files 0644, so the 0700 and 0600 checked below
    // come from the code itself. The umask is restored before any ASSERT, so a failure does not
    // carry it into later tests.
    const mode_t previous = ::umask(022);
    const Status made = EnsurePerUserFolder(paths, dir.Write("tmpl.userd", "template"));
    const Status settings = WriteIniString(paths.settingsFile, "KEYCOLOR", "DengCheck", "1");
    ::umask(previous);
    ASSERT_TRUE(made);
    ASSERT_TRUE(settings);
    // Every folder the program makes on the way is 0700, as the XDG rules ask.
    EXPECT_EQ(ModeOf(dir / "data"), "0700");
    EXPECT_EQ(ModeOf(paths.folder), "0700");
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(ModeOf(paths.UserModeFile(n)), "0600") << n;
    }
    // The settings file written through WriteIniString is private as well.
    EXPECT_EQ(ModeOf(paths.settingsFile), "0600");
}

TEST_F(PerUserFolder, ExistingFoldersAreUsedOnlyWhenTheyAreTheUsers) {
    // Each case prepares what sits at the per-user folder's path and says whether it should be
    // accepted.
    struct Case {
        const char* label;
        std::function<void(const std::filesystem::path& folder)> make;
        bool used;
    };
    const Case cases[] = {
        {"own folder", [](const auto& folder) { std::filesystem::create_directories(folder); },
         true},
        {"link to an own folder",
         [&](const auto& folder) {
             std::filesystem::create_directories(dir / "elsewhere");
             std::filesystem::create_directories(folder.parent_path());
             // A link to a folder the user owns is accepted, so a link is judged by its target.
             std::filesystem::create_directory_symlink(dir / "elsewhere", folder);
         },
         true},
        {"folder of another user", [](const auto& folder) { MakeForeignFolder(folder); }, false},
        {"a file", [&](const auto&) { dir.Write("data/Veltrano Q804 RGB", ""); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the data base between cases so that each case starts from nothing.
        std::filesystem::remove_all(dir / "data");
        c.make(paths.folder);
        const Status made = EnsurePerUserFolder(paths, dir.Write("tmpl.userd", "template"));
        EXPECT_EQ(made.ok(), c.used) << (made ? "" : made.error().message);
        if (!made) {
            // A refusal names the folder's path and is a kFile error.
            EXPECT_NE(made.error().message.find(paths.folder.string()), std::string::npos);
            EXPECT_EQ(made.error().code, ErrorCode::kFile);
        }
        // A folder that is used gets its missing mode files; one that is refused is left alone.
        EXPECT_EQ(std::filesystem::exists(paths.UserModeFile(0)), c.used);
    }
}

TEST_F(PerUserFolder, ASettingsFolderOfAnotherUserIsNotUsed) {
    const auto config = dir / "config";
    // The config base itself belongs to someone else.
    MakeForeignFolder(config);
    if (::geteuid() == 0) {  // the other user's values, in place
        // Only root can write files into the foreign folder. Otherwise the folder is a link to /
        // and the settings files are simply absent.
        dir.Write("config/Brimvale_30C.ini", "[Brimvale_30C]\ndwLanguageId=2052\n");
        dir.Write("config/Quorvane_Palimar/Veltrano Q804RGB.ini", "[PROFILES]\nFlip=1\n");
    }

    SettingsKey key = SettingsKey::Open(config);
    EXPECT_FALSE(key.valid());
    ASSERT_TRUE(key.problem());
    EXPECT_NE(key.problem()->message.find("belongs to another user"), std::string::npos);
    // Reads find nothing, and writes fail with the same message as problem().
    EXPECT_FALSE(key.ReadDword("dwLanguageId"));
    const Status written = key.WriteDword("dwLanguageId", 1);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, key.problem()->message);

    AppProfile profile(config);
    // AppProfile returns the given default and refuses to write under the foreign base.
    EXPECT_EQ(profile.GetAppProfileString("PROFILES", "Flip", "0"), "0");
    EXPECT_FALSE(profile.WriteAppProfileString("PROFILES", "Flip", "1"));
}

TEST_F(PerUserFolder, UncreatableFolderIsReportedNotFatal) {
    // A file where the data base should be stops creation. The failure is returned as a status
    // naming the per-user folder rather than ending the program.
    dir.Write("data", "a file where the data folder should be");
    Status status = EnsurePerUserFolder(paths, dir / "no-template");
    EXPECT_FALSE(status);
    EXPECT_NE(status.error().message.find("Veltrano Q804 RGB"), std::string::npos);
}

}  // namespace
}  // namespace q804
