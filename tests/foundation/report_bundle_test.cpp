// The bug-report bundle: what names the user goes before anything is written, and a file
// that exists is never overwritten.

#include "foundation/report_bundle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tests/support/temp_dir.h"

namespace q804 {
namespace {

using q804::testing::ReadText;
using q804::testing::TempDir;

TEST(ReportBundle, ReplacesTheHomeFolderAndTheUserNameAsAWordOnly) {
    const std::vector<std::string> homes = {"/home/ann/", "/"};
    const std::vector<std::string> users = {"ann", ""};
    EXPECT_EQ(WithoutUser("/home/ann/.config/x and /home/ann", homes, users),
              "<home>/.config/x and <home>");
    // The name inside a longer word stays, beside punctuation it goes (as in a file name);
    // a "/" home folder would take every path apart.
    EXPECT_EQ(WithoutUser("channel annex ann ann-b /data/ann/x ann.fwc", homes, users),
              "channel annex <user> <user>-b /data/<user>/x <user>.fwc");
    EXPECT_EQ(WithoutUser("/usr/share", homes, users), "/usr/share");
}

TEST(ReportBundle, WritesANewArchiveAndLeavesAnExistingFileAlone) {
    TempDir dir;
    const std::filesystem::path file = dir / "r.tar.gz";
    ASSERT_TRUE(WriteTarGz(file, {{"a.txt", "alpha\n"}, {"b.txt", "beta\n"}}).ok());
    const std::string command = "tar -xzOf '" + file.string() + "' a.txt b.txt";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    ASSERT_TRUE(pipe);
    std::string listed(64, '\0');
    listed.resize(std::fread(listed.data(), 1, listed.size(), pipe.get()));
    EXPECT_EQ(listed, "alpha\nbeta\n");

    const std::string before = ReadText(file);
    const Status again = WriteTarGz(file, {{"a.txt", "other\n"}});
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().code, ErrorCode::kFile);
    EXPECT_EQ(ReadText(file), before);

    for (const char* name : {"../x", "", "-x", "a/b", ".."}) {
        EXPECT_FALSE(WriteTarGz(dir / "n.tar.gz", {{name, "x"}}).ok()) << name;
    }
    EXPECT_FALSE(WriteTarGz(dir / "missing/r.tar.gz", {{"a.txt", "x"}}).ok());
    EXPECT_FALSE(std::filesystem::exists(dir / "n.tar.gz"));
}

}  // namespace
}  // namespace q804
