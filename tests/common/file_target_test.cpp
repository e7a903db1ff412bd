#include "common/file_target.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <optional>
#include <utility>

#include "tests/support/other_user.h"
#include "tests/support/temp_dir.h"

namespace q804 {
namespace {

namespace fs = std::filesystem;

TEST(WritableFileTarget, RegularFilesAndNothingAreWrittenLinksFollowedTheRestRefused) {
    testing::TempDir dir;
    const fs::path file = dir.Write("file", "x");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink(file, dir / "to-file");
    fs::create_symlink("file", dir / "relative-to-file");
    fs::create_symlink(dir / "new", dir / "to-new");
    fs::create_symlink(dir / "to-file", dir / "to-link");
    fs::create_symlink(dir / "fifo", dir / "to-fifo");
    fs::create_symlink(dir / "no-folder" / "new", dir / "nowhere");
    fs::create_symlink(dir / "loop-b", dir / "loop-a");
    fs::create_symlink(dir / "loop-a", dir / "loop-b");
    struct Case {
        fs::path path;
        std::optional<fs::path> target;  // nothing: refused
    };
    const Case cases[] = {
        {file, file},
        {dir / "absent", dir / "absent"},
        {dir / "to-file", file},
        {dir / "relative-to-file", file},
        {dir / "to-link", file},
        {dir / "to-new", dir / "new"},
        {dir / "fifo", std::nullopt},
        {dir / "folder", std::nullopt},
        {"/dev/null", std::nullopt},
        {dir / "to-fifo", std::nullopt},
        {dir / "nowhere", std::nullopt},
        {dir / "loop-a", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        auto target = WritableFileTarget(c.path);
        if (c.target) {
            ASSERT_TRUE(target) << c.path << ": " << target.error().message;
            EXPECT_EQ(fs::weakly_canonical(target.value()), fs::weakly_canonical(*c.target))
                << c.path;
        } else {
            ASSERT_FALSE(target) << c.path;
            EXPECT_EQ(target.error().code, ErrorCode::kFile);
            EXPECT_NE(target.error().message.find(c.path.string()), std::string::npos)
                << target.error().message;
        }
    }
}

// Another user plants links in a shared sticky folder (as /tmp) under names the user may
// write to, leading into the user's private folder: to a file there, to one not made yet,
// and to the folder itself.
TEST(WritableFileTarget, AnotherUsersLinkInASharedFolderIsNotFollowed) {
    testing::TempDir dir;
    const fs::path shared = testing::MakeSharedFolder(dir.path());
    fs::create_directory(dir / "private");
    const fs::path secret = dir.Write("private/secret", "x");
    const struct {
        fs::path target;
        fs::path link;
        fs::path written;  // the name the user gives
    } cases[] = {
        {secret, shared / "kb.fwc", shared / "kb.fwc"},
        {dir / "private" / "new", shared / "new.fwc", shared / "new.fwc"},
        // A link to the private folder, given as the folder of the file.
        {dir / "private", shared / "folder", shared / "folder" / "secret"},
    };
    for (const auto& [target, link, written] : cases) {
        if (auto why = testing::MakeLinkAsOtherUser(target, link)) {
            GTEST_SKIP() << *why;
        }
        auto followed = WritableFileTarget(written);
        ASSERT_FALSE(followed) << written << " leads to " << followed.value();
        EXPECT_EQ(followed.error().code, ErrorCode::kFile);
        EXPECT_NE(followed.error().message.find(link.string()), std::string::npos)
            << followed.error().message;
    }
    // The user's own links there are followed, as the kernel follows them.
    fs::create_symlink(secret, shared / "mine.fwc");
    auto mine = WritableFileTarget(shared / "mine.fwc");
    ASSERT_TRUE(mine) << mine.error().message;
    EXPECT_EQ(mine.value(), secret);
}

// The folder's owner may link in it for anyone: the kernel follows such links too.
TEST(WritableFileTarget, ALinkOfTheSharedFoldersOwnerIsFollowed) {
    testing::TempDir dir;
    const fs::path shared = testing::MakeSharedFolder(dir.path());
    const fs::path theirs = shared / "theirs";
    fs::create_directory(theirs);
    ASSERT_EQ(::chmod(theirs.c_str(), 01777), 0);
    const fs::path file = dir.Write("file", "x");
    if (auto why = testing::MakeLinkAsOtherUser(file, theirs / "link")) {
        GTEST_SKIP() << *why;
    }
    ASSERT_EQ(::chown(theirs.c_str(), testing::kOtherUserId, testing::kOtherUserId), 0);
    auto target = WritableFileTarget(theirs / "link");
    ASSERT_TRUE(target) << target.error().message;
    EXPECT_EQ(target.value(), file);
}

}  // namespace
}  // namespace q804
