/*
 * Checks how ResolveProgramPaths places data, skins, help and the daemon relative to a given
 * executable path, and that CurrentExecutablePath names the running test binary. Each test seeds a
 * language .ini file in the folder that should serve as the data folder. Data stays beside the
 * executable in a build tree and moves to share/veltrano-q804 in an installed layout, while the
 * daemon stays beside the executable in both.
 */
#include "foundation/paths.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace q804 {
namespace {

using testing::TempDir;

TEST(ProgramPaths, BuildTreeKeepsDataBesideTheExecutable) {
    TempDir dir;
    // The language file beside the executable makes this a build tree. The executable itself is
    // never created, so resolution works from the path alone.
    dir.Write("bin/Lang0804.ini", "[TEXT]\n");
    const ProgramPaths paths = ResolveProgramPaths(dir / "bin" / "q804-config");
    EXPECT_EQ(paths.programDir, dir / "bin");
    EXPECT_EQ(paths.programFileName, "q804-config");
    EXPECT_EQ(paths.dataDir, dir / "bin");
    EXPECT_EQ(paths.mainSkinFile, dir / "bin" / "Skins" / "Main.ini");
    EXPECT_EQ(paths.compositeSkinFile, dir / "bin" / "Skins" / "Composite.ini");
    EXPECT_EQ(paths.profileSkinFile, dir / "bin" / "Skins" / "Profile.ini");
    EXPECT_EQ(paths.userModeTemplate, dir / "bin" / "Skins" / "UserDengColor_3.userd");
    EXPECT_EQ(paths.helpDir, dir / "bin" / "Help");
    EXPECT_EQ(paths.daemonPath, dir / "bin" / "KbDaemon.exe");
}

TEST(ProgramPaths, InstalledDataComesFromShare) {
    TempDir dir;
    // The bin folder exists but holds no language file, so the data has to be found under
    // ../share.
    std::filesystem::create_directories(dir / "usr" / "bin");
    dir.Write("usr/share/veltrano-q804/Lang0409.ini", "[TEXT]\n");
    const ProgramPaths paths = ResolveProgramPaths(dir / "usr" / "bin" / "q804-config");
    EXPECT_EQ(paths.dataDir, dir / "usr" / "share" / "veltrano-q804");
    EXPECT_EQ(paths.helpDir, dir / "usr" / "share" / "veltrano-q804" / "Help");
    // The daemon is a program and stays in the program folder.
    EXPECT_EQ(paths.daemonPath, dir / "usr" / "bin" / "KbDaemon.exe");
}

TEST(ProgramPaths, LongPathsAreNotCut) {
    TempDir dir;
    std::filesystem::path deep = dir.path();
    for (int i = 0; i < 30; ++i) {
        deep /= "a-rather-long-folder-name";
    }
    const ProgramPaths paths = ResolveProgramPaths(deep / "q804-config");
    // Confirms that the built path really is longer than 260 characters, so the equality below
    // shows that no part of it was dropped.
    EXPECT_GT(paths.mainSkinFile.string().size(), 260u);
    EXPECT_EQ(paths.mainSkinFile, deep / "Skins" / "Main.ini");
}

TEST(ProgramPaths, CurrentExecutableIsThisTest) {
    // This depends on the name the build gives the test binary, so renaming that target breaks
    // this test.
    EXPECT_EQ(CurrentExecutablePath().filename(), "foundation_tests");
}

}  // namespace
}  // namespace q804
