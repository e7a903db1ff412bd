/*
 * Checks how the login-start setting is decided from two desktop entries, one directly under an
 * xdg folder and one under config/autostart, and how turning it on or off writes only the user's
 * entry. Each test builds the entry paths with LoginStartEntriesFor inside a temporary folder. It
 * places the entries it needs, then reads the outcome through StartsAtLogin and the files
 * themselves. Table-driven cases use a fresh TempDir each, so no file from one case is left for
 * the next, while single-scenario tests use the fixture's own folder.
 */
#include "shell/login_start.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace q804 {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::TempDir;

// The id that names both .desktop files, so the system entry and the user's entry always share one
// file name.
constexpr std::string_view kId = "org.example.Test";
// A minimal entry that starts the program when nothing hides it; cases append lines to it, which
// is why it ends in a newline.
constexpr std::string_view kSystemEntry =
    "[Desktop Entry]\nType=Application\nExec=q804-config /Start\nTryExec=q804-config\n";

class LoginStartTest : public ::testing::Test {
  protected:
    TempDir dir;
    // Members are built in declaration order, so dir already exists when this initializer asks for
    // its paths.
    LoginStartEntries entries = LoginStartEntriesFor(dir / "config", kId, dir / "xdg");

    // Writes whichever entry is given, at the same paths LoginStartEntriesFor was handed; a
    // nullopt leaves that file absent.
    void Place(const std::optional<std::string>& system, const std::optional<std::string>& user) {
        if (system) {
            dir.Write("xdg/" + std::string(kId) + ".desktop", *system);
        }
        if (user) {
            dir.Write("config/autostart/" + std::string(kId) + ".desktop", *user);
        }
    }
};

// The cases require that a space around '=' still counts, that X-GNOME-Autostart-enabled=false
// turns the user's entry off, and that Hidden only counts in the main group, not under a [Desktop
// Action] group.
TEST_F(LoginStartTest, TheUsersEntryOverridesTheSystems) {
    const std::string system(kSystemEntry);
    struct Case {
        const char* what;
        std::optional<std::string> system;
        std::optional<std::string> user;
        bool starts;
    };
    const Case cases[] = {
        {"no entry at all", std::nullopt, std::nullopt, false},
        {"the system's alone", system, std::nullopt, true},
        {"the system's, hidden", system + "Hidden=true\n", std::nullopt, false},
        {"a user's hiding the system's", system, system + "Hidden = true\n", false},
        {"a user's turned off the GNOME way", system, system + "X-GNOME-Autostart-enabled=false\n",
         false},
        {"a user's starting over a hidden system's", system + "Hidden=true\n", system, true},
        {"Hidden in another group counts for nothing", system,
         system + "[Desktop Action x]\nHidden=true\n", true},
        {"Hidden=false", system, system + "Hidden=false\n", true},
    };
    // A new folder per case: a user's entry left from one case would otherwise still override the
    // next case's system entry.
    for (const Case& c : cases) {
        TempDir fresh;
        const LoginStartEntries at = LoginStartEntriesFor(fresh / "config", kId, fresh / "xdg");
        if (c.system) {
            fresh.Write("xdg/" + std::string(kId) + ".desktop", *c.system);
        }
        if (c.user) {
            fresh.Write("config/autostart/" + std::string(kId) + ".desktop", *c.user);
        }
        EXPECT_EQ(StartsAtLogin(at), c.starts) << c.what;
    }
}

// Turning off over a starting system entry must leave the system file byte for byte and put the
// override in a user's entry instead.
TEST_F(LoginStartTest, OffHidesTheSystemEntryForThisUserAlone) {
    Place(std::string(kSystemEntry), std::nullopt);
    ASSERT_TRUE(SetStartAtLogin(entries, false).ok());
    EXPECT_FALSE(StartsAtLogin(entries));
    EXPECT_EQ(ReadText(entries.system), kSystemEntry);
    // The user's entry does nothing once the program is gone.
    EXPECT_NE(ReadText(entries.user).find("TryExec=q804-config\n"), std::string::npos);

    // Turning back on removes the user's entry rather than rewriting it, since the untouched
    // system entry then starts the program by itself.
    ASSERT_TRUE(SetStartAtLogin(entries, true).ok());
    EXPECT_TRUE(StartsAtLogin(entries));
    EXPECT_FALSE(fs::exists(entries.user)) << "the system's entry starts it again";
    EXPECT_EQ(ReadText(entries.system), kSystemEntry);
}

// The two cases in which the system entry cannot start the program, none at all and a hidden one:
// turning on must then write a full entry of the user's own, Exec line included.
TEST_F(LoginStartTest, OnWithoutAStartingSystemEntryWritesTheUsersOwn) {
    for (const std::optional<std::string>& system :
         {std::optional<std::string>{},
          std::optional<std::string>{std::string(kSystemEntry) + "Hidden=true\n"}}) {
        TempDir fresh;
        const LoginStartEntries at = LoginStartEntriesFor(fresh / "config", kId, fresh / "xdg");
        if (system) {
            fresh.Write("xdg/" + std::string(kId) + ".desktop", *system);
        }
        ASSERT_TRUE(SetStartAtLogin(at, true).ok());
        EXPECT_TRUE(StartsAtLogin(at));
        EXPECT_NE(ReadText(at.user).find("Exec=q804-config /Start\n"), std::string::npos);
    }
}

TEST_F(LoginStartTest, AFolderThatCannotBeMadeIsAnErrorAndChangesNothing) {
    Place(std::string(kSystemEntry), std::nullopt);
    // A file where the config folder should be: no autostart folder can go under it.
    dir.Write("config", "not a folder");
    // The write fails before any file changes: the status carries ErrorCode::kFile and the system
    // entry still starts the program.
    const Status set = SetStartAtLogin(entries, false);
    ASSERT_FALSE(set.ok());
    EXPECT_EQ(set.error().code, ErrorCode::kFile);
    EXPECT_TRUE(StartsAtLogin(entries));
    // The blocking file is left as it was rather than replaced by a folder.
    EXPECT_EQ(ReadText(dir / "config"), "not a folder");
}

}  // namespace
}  // namespace q804
