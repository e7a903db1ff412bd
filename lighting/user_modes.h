#pragma once

// User lighting modes of the per-key effect: for each profile ten named modes, each a full
// set of per-key colours with its paint colour, base colour and tool, kept in one settings
// file per profile ("UserDengColor_<p>.userd" in the per-user folder, seeded from the
// template in the skin folder). The keyboard holds only the colours of the mode in use.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/ini_file.h"
#include "common/result.h"
#include "lighting/lighting_state.h"
#include "model/key_tables.h"

namespace q804::lighting {

inline constexpr int kUserModeCount = 10;
inline constexpr int kColourIndexCount = 126;
inline constexpr model::ColourIndex kFnColourIndex = 110;
inline constexpr int kFnButtonId = 1174;
inline constexpr std::size_t kModeNameMaxChars = 259;

// The upload: eight pieces of 18 colour indices (54 bytes); the last reaches past the 126
// indices of a profile, and those 18 indices belong to no key: they are sent as zeros.
inline constexpr int kPieceIndices = 18;
inline constexpr int kPieceCount = 8;
inline constexpr std::size_t kPieceBytes = kPieceIndices * 3;
static_assert(kPieceBytes == 54);
static_assert(kPieceIndices * kPieceCount >= kColourIndexCount);
using ColourUpload = std::array<std::uint8_t, kPieceBytes * kPieceCount>;

inline constexpr int kBrushTool = 0;  // a click paints the paint colour
inline constexpr int kBaseTool = 1;   // a click gives the key the base colour back

// Defaults of a missing file or entry: red keys showing the base colour, black base and
// paint colours, the brush, mode 0, names "0".
inline constexpr Colour kDefaultKeyColour = MakeColour(255, 0, 0);

struct UserMode {
    int number = 0;
    int tool = kBrushTool;
    Colour base = 0;
    Colour paint = 0;
    // By colour index; the G keys share index 125.
    std::array<Colour, kColourIndexCount> colours{};
    // Set where the key shows the base colour (not painted).
    std::array<bool, kColourIndexCount> baseFlags{};
    friend bool operator==(const UserMode&, const UserMode&) = default;
};

// The colour index of a key that carries a colour of its own: the 106 keys and Fn. The G keys
// (index 125) are never painted; other buttons have none.
std::optional<model::ColourIndex> PaintableColourIndex(model::KeyButtonId button);
// The colour index a button's mark is drawn from: the paintable keys and the G keys.
std::optional<model::ColourIndex> ShownColourIndex(model::KeyButtonId button);
// Every colour index the mode's file holds an entry for: the 106 keys, Fn and the G keys.
std::span<const model::ColourIndex> KeyColourIndices();

// What a click of the tool did to a key.
struct PaintedKey {
    model::ColourIndex index = 0;
    Colour colour = 0;
    bool base = false;
};

// Paints a key with the mode's tool (or with `brush` as the brush does); nothing for a key
// that cannot be painted or a tool the program does not know.
std::optional<PaintedKey> Paint(UserMode& mode, model::KeyButtonId button,
                                std::optional<Colour> brush = std::nullopt);
// A new base colour: every key still showing the base colour takes it. Returns the indices
// recoloured; none when the colour is the base colour already.
std::vector<model::ColourIndex> ChangeBaseColour(UserMode& mode, Colour base);
// A key shows the base colour exactly when its colour is the base colour.
void RecomputeBaseFlags(UserMode& mode);

// The colours of the mode as the keyboard's colour area takes them.
ColourUpload UploadBytes(const UserMode& mode);

// "%d,%d,%d" and "%d,%d,%d,%d" as the files write them.
std::string ColourText(Colour colour);
std::string KeyEntryText(Colour colour, bool base);

// The user-mode template's content; a file error when it is missing or cannot be read.
Result<std::string> ReadUserModeTemplate(const std::filesystem::path& templateFile);

// One profile's user-mode file. Reads give the defaults for whatever is missing or cannot be
// read; every change is written at once (atomically), and a change that cannot be written is
// an error while the rest of the file stays as it was. Each change reads, changes and writes
// the file under a lock shared with every other process (see common/file_lock.h), so that
// two programs painting at once keep each other's keys.
class UserModeFile {
  public:
    explicit UserModeFile(std::filesystem::path file) : file_(std::move(file)) {}
    const std::filesystem::path& path() const { return file_; }

    // The mode in use, 0-9 (anything else reads as 0).
    int PresentMode() const;
    Status SetPresentMode(int mode);
    std::array<std::string, kUserModeCount> Names() const;
    // Longer names are cut to 259 characters.
    Status Rename(int mode, std::string_view name);
    UserMode Load(int mode) const;
    // The mode in use with its colours, as Load gives it; an error (kFile) when the file is
    // there but cannot be read, so that nothing is sent from defaults that stand in for it.
    Result<UserMode> LoadInUse() const;
    // The same for a given mode (0-9).
    Result<UserMode> LoadMode(int mode) const;
    // The tool, base and paint colours of the mode.
    Status SaveTools(const UserMode& mode);
    // The entries of the given keys of the mode.
    Status SaveKeys(const UserMode& mode, std::span<const model::ColourIndex> indices);
    // The template's content in place of the file's. A template that cannot be read is a file
    // error, and the file stays as it was.
    Status ResetFromTemplate(const std::filesystem::path& templateFile);

  private:
    static UserMode LoadFrom(const IniDocument& document, int mode);
    std::filesystem::path file_;
};

}  // namespace q804::lighting
