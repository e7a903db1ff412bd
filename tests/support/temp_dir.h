#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace q804::testing {

// A fresh folder under the system's temporary folder, removed with everything in it when
// the object goes away. Tests put every file they make here and never touch the user's own.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    // Writes a file (folders created on the way) and returns its path.
    std::filesystem::path Write(std::string_view name, std::string_view content) const;

  private:
    std::filesystem::path path_;
};

std::string ReadText(const std::filesystem::path& path);

// The environment a program run by a test reads its per-user folders from: HOME and the XDG
// data, config and runtime folders all inside `home`, and an English UTF-8 locale.
inline std::map<std::string, std::string> UserEnvironment(const std::filesystem::path& home) {
    return {{"HOME", home.string()},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"XDG_CONFIG_HOME", (home / "config").string()},
            {"XDG_RUNTIME_DIR", home.string()},
            {"LANG", "en_US.UTF-8"}};
}

}  // namespace q804::testing
