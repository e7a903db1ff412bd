#include "common/file_target.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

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

}  // namespace
}  // namespace q804
