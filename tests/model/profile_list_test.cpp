// The profile list: its rows in the application profile, what selecting a row brings, the
// state of a listed file and new default profile files.

#include "model/profile_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "model/profile_file.h"
#include "model/profiles.h"
#include "tests/support/temp_dir.h"

namespace q804::model {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Reads and writes the profile list through an application profile stored under the temporary
// folder, using per-user paths also kept there.
class ProfileList : public ::testing::Test {
  protected:
    // Reads the listing from the fixture's settings and paths.
    ProfileListing Read() { return ReadProfileListing(settings, paths); }
    // Writes raw values into the profiles section and stops the test on the first failed write.
    void Put(const std::map<std::string, std::string>& values) {
        for (const auto& [name, value] : values) {
            ASSERT_TRUE(settings.WriteAppProfileString(kProfilesSection, name, value));
        }
    }
    std::string Value(const std::string& name) {
        return settings.GetAppProfileString(kProfilesSection, name, "<none>");
    }

    TempDir dir;
    AppProfile settings{dir / "config"};
    PerUserPaths paths{.folder = dir / "data" / "Veltrano Q804 RGB",
                       .settingsFile = dir / "data" / "Veltrano Q804 RGB" / "zmkb.ini"};
    // The working file is the program's own profile file; it shows in the list under the name
    // "$Profile0".
    fs::path working = ProfileFilePath(paths, 0);
};

TEST_F(ProfileList, SavedRowsAreReadBackAndWhatCannotBeARowIsLeftOut) {
    const fs::path work = "/home/u/Work.fwc";
    const fs::path game = "/home/u/Game.fwc";
    const struct {
        const char* what;
        std::map<std::string, std::string> values;
        std::vector<fs::path> rows;
    } cases[] = {
        {"never saved", {}, {working, working, working}},
        {"two rows", {{"PROFILE00", "2"}, {"PROFILE01", work}, {"PROFILE02", game}}, {work, game}},
        {"a count that is no number",
         {{"PROFILE00", "two"}, {"PROFILE01", work}},
         {working, working, working}},
        {"an emptied list stays empty", {{"PROFILE00", "0"}, {"PROFILE01", work}}, {}},
        {"rows past the count are not read",
         {{"PROFILE00", "1"}, {"PROFILE01", work}, {"PROFILE02", game}},
         {work}},
        {"relative, empty and missing values",
         {{"PROFILE00", "4"}, {"PROFILE01", "Game.fwc"}, {"PROFILE02", ""}, {"PROFILE03", work}},
         {work}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the settings so that each case reads only its own values.
        fs::remove_all(dir / "config");
        Put(c.values);
        EXPECT_EQ(Read().rows, c.rows);
    }
}

// Another tool's line ending inside a value makes a path the list could not write back: such
// a row, or loaded file, is left out as a relative one is.
TEST_F(ProfileList, ValuesWithALineBreakInsideAreLeftOut) {
    // Writes the settings file by hand, because the list's own writers cannot put a carriage
    // return inside a value.
    dir.Write(fs::relative(settings.file(), dir.path()).string(),
              "[PROFILES]\nPROFILE00=2\nPROFILE01=/home/u/Q804/\rGame.fwc\n"
              "PROFILE02=/home/u/Work.fwc\nLoadedFile=/home/u/\rGame.fwc\n");
    const ProfileListing listing = Read();
    EXPECT_EQ(listing.rows, std::vector<fs::path>{"/home/u/Work.fwc"});
    EXPECT_EQ(listing.loaded, std::nullopt);
}

// A file name may begin or end with blanks or quotes, which the settings file's reading takes
// off a plain value: rows and the loaded file keep them.
TEST_F(ProfileList, PathsWithBlanksAndQuotesAtTheirEndsReadBack) {
    const std::vector<fs::path> rows = {"/home/u/Q804/ends with a blank ", "/home/u/ leading.fwc",
                                        "/home/u/\"quoted\"", "/home/u/plain.fwc"};
    // Writes the rows, then the loaded file, and reads both back exactly, including the blanks and
    // quotes at their ends.
    ASSERT_TRUE(WriteProfileRows(settings, rows));
    ASSERT_TRUE(WriteLoadedProfileFile(settings, rows[0]));
    const ProfileListing listing = Read();
    EXPECT_EQ(listing.rows, rows);
    EXPECT_EQ(listing.loaded, rows[0]);
    // Rows are stored from PROFILE01 on, so the fourth row lands in PROFILE04; a plain path is
    // stored as it is.
    EXPECT_EQ(Value("PROFILE04"), "/home/u/plain.fwc");
}

TEST_F(ProfileList, ACountPastTheMenuIsCut) {
    // Announces 250 rows and writes all of them.
    Put({{"PROFILE00", "250"}});
    for (int number = 1; number <= 250; ++number) {
        Put({{ProfileValueName(number), "/p/" + std::to_string(number) + ".fwc"}});
    }
    const ProfileListing listing = Read();
    // The list stops at kMaxProfileRows, and it keeps the rows in order, so the last row kept is
    // /p/200.fwc.
    ASSERT_EQ(listing.rows.size(), static_cast<std::size_t>(kMaxProfileRows));
    EXPECT_EQ(listing.rows.back(), fs::path("/p/200.fwc"));
}

TEST_F(ProfileList, WritingAShorterListEmptiesTheRowsItDropped) {
    const std::vector<fs::path> three = {"/a/Work.fwc", "/a/Game.fwc", "/a/Stream.fwc"};
    ASSERT_TRUE(WriteProfileRows(settings, three));
    EXPECT_EQ(Read().rows, three);
    const std::vector<fs::path> one = {"/a/Stream.fwc"};
    // Writing one row after three rows sets the count to 1 and empties PROFILE02 and PROFILE03, so
    // no stale row is left behind.
    ASSERT_TRUE(WriteProfileRows(settings, one));
    EXPECT_EQ(Value("PROFILE00"), "1");
    EXPECT_EQ(Value("PROFILE01"), "/a/Stream.fwc");
    EXPECT_EQ(Value("PROFILE02"), "");
    EXPECT_EQ(Value("PROFILE03"), "");
    EXPECT_EQ(Read().rows, one);

    ASSERT_TRUE(WriteLoadedProfileFile(settings, fs::path("/a/Stream.fwc")));
    EXPECT_EQ(Read().loaded, fs::path("/a/Stream.fwc"));
    // Passing nullopt clears the loaded file.
    ASSERT_TRUE(WriteLoadedProfileFile(settings, std::nullopt));
    EXPECT_EQ(Read().loaded, std::nullopt);
}

TEST_F(ProfileList, NamesAndFoldersOfTheColumns) {
    EXPECT_EQ(ProfileRowName("/home/u/setups/Work.fwc"), "Work");
    EXPECT_EQ(ProfileRowFolder("/home/u/setups/Work.fwc"), "/home/u/setups/");
    EXPECT_EQ(ProfileRowName(working), "$Profile0");
    EXPECT_EQ(ProfileRowFolder("/Work.fwc"), "/");
    EXPECT_EQ(ProfileValueName(4), "PROFILE04");
    EXPECT_EQ(ProfileValueName(123), "PROFILE123");
}

TEST_F(ProfileList, WhatSelectingARowBrings) {
    const fs::path work = "/s/Work.fwc";
    const fs::path game = "/s/Game.fwc";
    // A listing is its rows followed by the loaded file.
    const ProfileListing plain{{working, work, game, "/s/Extra.fwc"}, std::nullopt};
    const ProfileListing workLoaded{{working, work, game, "/s/Extra.fwc"}, work};
    const struct {
        const char* what;
        const ProfileListing& listing;
        int row;
        std::optional<SetupChange> change;
    } cases[] = {
        {"the working file: a plain switch", plain, 0, std::nullopt},
        {"a file of its own, nothing loaded yet", plain, 1, SetupChange{work, true, std::nullopt}},
        {"the file the keyboard holds", workLoaded, 1, SetupChange{work, false, std::nullopt}},
        {"another file: the loaded one is kept", workLoaded, 2, SetupChange{game, true, work}},
        {"a row past the keyboard's profiles", workLoaded, 3, std::nullopt},
        {"no such row", plain, 7, std::nullopt},
        {"no profile", plain, -1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares the change field by field.
        const std::optional<SetupChange> change = SetupChangeFor(c.listing, working, c.row);
        ASSERT_EQ(change.has_value(), c.change.has_value());
        if (change) {
            EXPECT_EQ(change->file, c.change->file);
            EXPECT_EQ(change->load, c.change->load);
            EXPECT_EQ(change->keep, c.change->keep);
        }
    }
}

TEST_F(ProfileList, NewDefaultFilesAndTheStatesOfListedFiles) {
    const fs::path fresh = dir / "setups" / "Fresh.fwc";
    fs::create_directories(fresh.parent_path());
    // The new file is the bare default image, valid and usable.
    ASSERT_TRUE(CreateDefaultProfileFile(fresh, working));
    EXPECT_EQ(ValidateProfileFile(fresh), kProfileValid);
    EXPECT_EQ(fs::file_size(fresh), kStoreImageSize);
    EXPECT_EQ(CheckProfileFile(fresh), ProfileFileState::kUsable);
    EXPECT_TRUE(UsableProfileFile(fresh));

    const struct {
        const char* what;
        fs::path file;
        ProfileFileState state;
        const char* key;
    } cases[] = {
        {"missing", dir / "setups" / "Gone.fwc", ProfileFileState::kMissing,
         "PROFILE_FILE_MISSING"},
        {"a folder", dir / "setups", ProfileFileState::kUnreadable, "PROFILE_FILE_UNREADABLE"},
        {"damaged", dir.Write("setups/Bad.fwc", std::string(40000, 'x')),
         ProfileFileState::kDamaged, "PROFILE_FORMAT_ERROR"},
        {"too short", dir.Write("setups/Short.fwc", "fwc"), ProfileFileState::kDamaged,
         "PROFILE_FORMAT_ERROR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckProfileFile(c.file), c.state);
        const Status usable = UsableProfileFile(c.file);
        ASSERT_FALSE(usable);
        EXPECT_EQ(usable.error().languageKey, c.key);
        // Every refusal carries the file's path as its argument, and every state has a mark to
        // show.
        EXPECT_EQ(usable.error().argument, c.file.string());
        EXPECT_FALSE(ProfileStateMark(c.state).empty());
    }

    // Root ignores permission bits, so the unreadable case runs only for other users.
    if (::geteuid() != 0) {
        const fs::path locked = dir.Write("setups/Locked.fwc", "");
        // Copies the valid file first, so that only the missing permissions make it unreadable.
        fs::copy_file(fresh, locked, fs::copy_options::overwrite_existing);
        ::chmod(locked.c_str(), 0);
        // Puts the mode back so the file is readable again afterwards.
        EXPECT_EQ(CheckProfileFile(locked), ProfileFileState::kUnreadable);
        ::chmod(locked.c_str(), 0600);
    }

    // The working file is the program's own; a folder cannot become a file.
    const Status overWorking = CreateDefaultProfileFile(working, working);
    // Creating over the working file is refused as in use. Creating over a folder fails and leaves
    // the folder in place.
    ASSERT_FALSE(overWorking);
    EXPECT_EQ(overWorking.error().languageKey, "PROFILE_FILE_IN_USE");
    const Status overFolder = CreateDefaultProfileFile(dir / "setups", working);
    ASSERT_FALSE(overFolder);
    EXPECT_EQ(overFolder.error().languageKey, "PROFILE_NEW_FAILED");
    EXPECT_TRUE(fs::is_directory(dir / "setups"));
}

TEST_F(ProfileList, AFileIsInUseInTheCurrentProfilesRowOrAsTheLoadedSetup) {
    const fs::path work = "/s/Work.fwc";
    const fs::path game = "/s/Game.fwc";
    // The first two calls differ only in the third argument. A loaded file counts as in use even
    // when it is written with "..", as the fourth call shows.
    EXPECT_TRUE(ProfileRowInUse(game, 1, 1, std::nullopt));
    EXPECT_FALSE(ProfileRowInUse(game, 1, 0, std::nullopt));
    EXPECT_FALSE(ProfileRowInUse(game, -1, -1, std::nullopt));
    EXPECT_TRUE(ProfileRowInUse(work, 4, 0, fs::path("/s/../s/Work.fwc")));
    EXPECT_FALSE(ProfileRowInUse(game, 4, 0, work));

    const std::vector<fs::path> rows = {working, work, game};
    // Returns the index of the row that lists the file, or nullopt when no row does.
    EXPECT_EQ(RowOfProfileFile(rows, game), 2);
    EXPECT_EQ(RowOfProfileFile(rows, working), 0);
    EXPECT_EQ(RowOfProfileFile(rows, "/s/Stream.fwc"), std::nullopt);
}

TEST_F(ProfileList, OnlyAbsolutePathsOnOneLineCanBeKept) {
    // A path can be listed only if it is absolute and contains no line feed or carriage return.
    EXPECT_TRUE(ListableProfilePath("/home/u/Work.fwc"));
    EXPECT_FALSE(ListableProfilePath("Work.fwc"));
    EXPECT_FALSE(ListableProfilePath("/home/u/Work\n.fwc"));
    EXPECT_FALSE(ListableProfilePath("/home/u/Work\r.fwc"));
}

}  // namespace
}  // namespace q804::model
