/*
 * Works out every read-only path of the program from the executable's location.
 * ResolveProgramPaths takes the executable path, asks DataDirFor for the data folder, and places
 * the help, skin and layout files under that folder, while the daemon stays beside the executable.
 * CurrentExecutablePath supplies the executable path from /proc/self/exe.
 */
#include "foundation/paths.h"

#include <system_error>

namespace q804 {

namespace fs = std::filesystem;

fs::path DataDirFor(const fs::path& programDir) {
    std::error_code ec;
    // A check that fails sets ec and counts as "does not exist", so the search moves on to the
    // installed layout.
    if (fs::exists(programDir / "Lang0804.ini", ec) ||
        fs::exists(programDir / "Lang0409.ini", ec)) {
        return programDir;
    }
    fs::path installed = programDir.parent_path() / "share" / kInstalledDataFolder;
    if (fs::is_directory(installed, ec)) {
        return installed;
    }
    // When neither layout is found, the program folder is used, so every path still resolves even
    // if the files are absent.
    return programDir;
}

ProgramPaths ResolveProgramPaths(const fs::path& executable) {
    ProgramPaths paths;
    paths.programFile = executable;
    paths.programDir = executable.parent_path();
    paths.programFileName = executable.filename().string();
    paths.dataDir = DataDirFor(paths.programDir);
    paths.helpDir = paths.dataDir / "Help";
    paths.skinDir = paths.dataDir / "Skins";
    paths.mainSkinFile = paths.skinDir / "Main.ini";
    paths.profileSkinFile = paths.skinDir / "Profile.ini";
    paths.compositeSkinFile = paths.skinDir / "Composite.ini";
    paths.userModeTemplate = paths.skinDir / "UserDengColor_3.userd";
    paths.daemonPath = paths.programDir / "KbDaemon.exe";
    return paths;
}

fs::path CurrentExecutablePath() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
}

}  // namespace q804
