/*
 * Reads and writes one profile's user-mode settings file, and applies the painting rules to a
 * UserMode held in memory. Reads go through Read, which turns a file that cannot be loaded into an
 * empty document so the passed defaults apply; LoadInUse and LoadMode report such a failure
 * instead. Every change goes through Edit, which takes the file lock, reloads the file, applies
 * one change and writes the whole text back atomically, so entries written by other processes in
 * between are kept. Paint, ChangeBaseColour and RecomputeBaseFlags update colours and baseFlags
 * together in memory, and SaveTools and SaveKeys write the affected entries out.
 */
#include "lighting/user_modes.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "common/file_io.h"
#include "common/file_lock.h"
#include "common/ini_file.h"
#include "common/utf.h"

namespace q804::lighting {

namespace {

// A template is a settings file of a few dozen kilobytes; more is not one.
constexpr std::uintmax_t kMaxTemplateBytes = 4 * 1024 * 1024;
// The file holds [PRESENTMODE] mode=N and a [MODENAME] section with one name per mode number. Each
// mode has a [ModeN] section with tool, jcolor (the base colour), color (the paint colour) and one
// "r,g,b,flag" entry per colour index.
constexpr std::string_view kPresentSection = "PRESENTMODE";
constexpr std::string_view kPresentKey = "mode";
constexpr std::string_view kNamesSection = "MODENAME";
constexpr std::string_view kToolKey = "tool";
constexpr std::string_view kBaseKey = "jcolor";
constexpr std::string_view kPaintKey = "color";

// Mode 3 reads and writes section "Mode3".
std::string ModeSection(int mode) {
    return "Mode" + std::to_string(mode);
}

bool IsMode(int mode) {
    return mode >= 0 && mode < kUserModeCount;
}

// Decimal numbers separated by commas, as many as `out` holds; false when any is missing or
// not a number.
bool ParseNumbers(std::string_view text, std::span<int> out) {
    // Spaces around each number are skipped, and a comma is required between numbers but not after
    // the last one; text after the last number is ignored. With three places, " 10, 20,30x" gives
    // {10,20,30}, while "10,20" fails.
    for (std::size_t i = 0; i < out.size(); ++i) {
        while (!text.empty() && text.front() == ' ') {
            text.remove_prefix(1);
        }
        long value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc()) {
            return false;
        }
        // Clamping to ±65536 keeps the long-to-int conversion in range; ColourOf narrows the value
        // further, to 0–255.
        out[i] = static_cast<int>(std::clamp<long>(value, -65536, 65536));
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        while (!text.empty() && text.front() == ' ') {
            text.remove_prefix(1);
        }
        if (i + 1 < out.size()) {
            if (text.empty() || text.front() != ',') {
                return false;
            }
            text.remove_prefix(1);
        }
    }
    return true;
}

// Components beyond a byte are held to 0-255.
Colour ColourOf(int red, int green, int blue) {
    auto byte = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    return MakeColour(byte(red), byte(green), byte(blue));
}

Colour ParseColour(std::string_view text, Colour fallback) {
    std::array<int, 3> rgb{};
    if (!ParseNumbers(text, rgb)) {
        return fallback;
    }
    return ColourOf(rgb[0], rgb[1], rgb[2]);
}

// Only leading spaces are skipped and trailing text is ignored, so "3x" gives 3; empty,
// non-numeric or out-of-range text gives the fallback.
int ParseInt(std::string_view text, int fallback) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() ? value : fallback;
}

// Whatever went wrong with a user-mode file is a file's problem, never the keyboard's.
Status AsFileError(Status status) {
    // A success passes through unchanged; an error keeps its message but is re-coded as kFile.
    if (status) {
        return status;
    }
    Error error = status.error();
    error.code = ErrorCode::kFile;
    return error;
}

// Any load failure yields an empty IniDocument, so each caller's Get receives the default it
// passes.
IniDocument Read(const std::filesystem::path& file) {
    auto document = LoadIniForEditing(file);
    return document ? std::move(document.value()) : IniDocument();
}

// Loads the file, changes it and writes it back whole, holding the file's lock throughout; an
// unreadable file is not overwritten.
template <typename Change>
Status Edit(const std::filesystem::path& file, Change change) {
    // This local holds the lock until Edit returns, covering the reload, the change and the write.
    // A lock that cannot be taken returns its own error, not a file error.
    auto lock = FileLock::Take(file);
    if (!lock) {
        return lock.error();
    }
    // Reloading under the lock, instead of reusing an earlier read, is what keeps changes made by
    // other processes. Returning here on failure leaves an unreadable file unwritten.
    auto document = LoadIniForEditing(file);
    if (!document) {
        return AsFileError(document.error());
    }
    change(document.value());
    return AsFileError(WriteFileAtomically(file, document.value().text()));
}

// Holds one entry per key button in model::kKeyButtonOrder, then Fn's index and the G keys' shared
// index: the kKeyButtonCount + 2 indices the file stores entries for.
constexpr std::array<model::ColourIndex, model::kKeyButtonCount + 2> MakeKeyIndices() {
    std::array<model::ColourIndex, model::kKeyButtonCount + 2> indices{};
    for (std::size_t i = 0; i < model::kKeyButtonOrder.size(); ++i) {
        indices[i] = model::kKeyButtonOrder[i].colourIndex;
    }
    indices[model::kKeyButtonCount] = kFnColourIndex;
    indices[model::kKeyButtonCount + 1] = model::kGKeyColourIndex;
    return indices;
}
constexpr auto kKeyIndices = MakeKeyIndices();

}  // namespace

// Fn is tested first, before the key button rows are searched.
std::optional<model::ColourIndex> PaintableColourIndex(model::KeyButtonId button) {
    if (button == kFnButtonId) {
        return kFnColourIndex;
    }
    if (auto row = model::KeyButtonRowOfId(button)) {
        return model::kKeyButtonOrder[static_cast<std::size_t>(*row)].colourIndex;
    }
    return std::nullopt;
}

// G key buttons get the shared G index here even though PaintableColourIndex refuses them, so
// their marks can be drawn but never painted.
std::optional<model::ColourIndex> ShownColourIndex(model::KeyButtonId button) {
    if (model::GKeyIndexOfButton(button)) {
        return model::kGKeyColourIndex;
    }
    return PaintableColourIndex(button);
}

std::span<const model::ColourIndex> KeyColourIndices() {
    return kKeyIndices;
}

// An explicit brush takes precedence over the mode's tool and always clears the base flag. With no
// brush, the brush tool paints mode.paint, and the base tool restores mode.base with the flag set.
// An unknown tool returns nothing and leaves the mode unchanged.
std::optional<PaintedKey> Paint(UserMode& mode, model::KeyButtonId button,
                                std::optional<Colour> brush) {
    const std::optional<model::ColourIndex> index = PaintableColourIndex(button);
    if (!index) {
        return std::nullopt;
    }
    PaintedKey painted{.index = *index};
    if (brush) {
        painted.colour = *brush;
    } else if (mode.tool == kBrushTool) {
        painted.colour = mode.paint;
    } else if (mode.tool == kBaseTool) {
        painted.colour = mode.base;
        painted.base = true;
    } else {
        return std::nullopt;
    }
    // The colour and the flag are stored together under the key's colour index.
    const auto at = static_cast<std::size_t>(*index);
    mode.colours[at] = painted.colour;
    mode.baseFlags[at] = painted.base;
    return painted;
}

// Only keys whose base flag is set follow the new base; painted keys keep their colours, and the
// base field itself changes only when the colour differs.
std::vector<model::ColourIndex> ChangeBaseColour(UserMode& mode, Colour base) {
    std::vector<model::ColourIndex> recoloured;
    if (base == mode.base) {
        return recoloured;
    }
    mode.base = base;
    for (model::ColourIndex index : kKeyIndices) {
        const auto at = static_cast<std::size_t>(index);
        if (mode.baseFlags[at]) {
            mode.colours[at] = base;
            recoloured.push_back(index);
        }
    }
    return recoloured;
}

// A painted key whose colour happens to equal the base is flagged as base afterwards, so it will
// follow the next ChangeBaseColour.
void RecomputeBaseFlags(UserMode& mode) {
    for (model::ColourIndex index : kKeyIndices) {
        const auto at = static_cast<std::size_t>(index);
        mode.baseFlags[at] = mode.colours[at] == mode.base;
    }
}

// Three bytes per colour index, in red, green, blue order: index i fills bytes 3i to 3i + 2. The
// 126 colours fill 378 of the 432 bytes, and the rest stay zero from the initialiser.
ColourUpload UploadBytes(const UserMode& mode) {
    ColourUpload bytes{};
    for (std::size_t i = 0; i < mode.colours.size(); ++i) {
        bytes[i * 3] = RedOf(mode.colours[i]);
        bytes[i * 3 + 1] = GreenOf(mode.colours[i]);
        bytes[i * 3 + 2] = BlueOf(mode.colours[i]);
    }
    return bytes;
}

// Each component has at most three digits, so "255,255,255" needs 12 bytes including the
// terminator, well within 32.
std::string ColourText(Colour colour) {
    char text[32];
    std::snprintf(text, sizeof text, "%d,%d,%d", RedOf(colour), GreenOf(colour), BlueOf(colour));
    return text;
}

// Appends the base flag as a fourth number, giving "255,0,0,1" for a red key that shows the base
// colour; this matches the four numbers LoadFrom parses.
std::string KeyEntryText(Colour colour, bool base) {
    return ColourText(colour) + (base ? ",1" : ",0");
}

// Reads without taking the lock; a missing entry, unparsable text or a number outside 0–9 all give
// mode 0.
int UserModeFile::PresentMode() const {
    const int mode = ParseInt(Read(file_).Get(kPresentSection, kPresentKey, "0"), 0);
    return IsMode(mode) ? mode : 0;
}

// An out-of-range mode is refused as kRefused before the file is touched.
Status UserModeFile::SetPresentMode(int mode) {
    if (!IsMode(mode)) {
        return Error{"there is no user mode " + std::to_string(mode), ErrorCode::kRefused};
    }
    return Edit(file_, [mode](IniDocument& document) {
        document.Set(kPresentSection, kPresentKey, std::to_string(mode));
    });
}

std::array<std::string, kUserModeCount> UserModeFile::Names() const {
    const IniDocument document = Read(file_);
    std::array<std::string, kUserModeCount> names;
    for (int mode = 0; mode < kUserModeCount; ++mode) {
        names[static_cast<std::size_t>(mode)] =
            document.Get(kNamesSection, std::to_string(mode), "0", kModeNameMaxChars);
    }
    return names;
}

Status UserModeFile::Rename(int mode, std::string_view name) {
    if (!IsMode(mode)) {
        return Error{"there is no user mode " + std::to_string(mode), ErrorCode::kRefused};
    }
    // A line break would end the entry and start a line of its own in the file.
    std::string text(Utf8Prefix(name, kModeNameMaxChars));
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    // The lambda captures text by reference; Edit calls it before returning, so the string is
    // still alive when it runs.
    return Edit(file_, [&](IniDocument& document) {
        document.Set(kNamesSection, std::to_string(mode), IniValueText(text));
    });
}

UserMode UserModeFile::Load(int mode) const {
    return LoadFrom(Read(file_), mode);
}

// Reads the file once and takes both the mode number and its colours from that one document. A
// load failure becomes a kFile error instead of falling back to defaults.
Result<UserMode> UserModeFile::LoadInUse() const {
    auto document = LoadIniForEditing(file_);
    if (!document) {
        return AsFileError(document.error()).error();
    }
    // Same rule as PresentMode: any value outside 0–9 selects mode 0.
    const int mode = ParseInt(document.value().Get(kPresentSection, kPresentKey, "0"), 0);
    return LoadFrom(document.value(), IsMode(mode) ? mode : 0);
}

Result<UserMode> UserModeFile::LoadMode(int mode) const {
    if (!IsMode(mode)) {
        return Error{"there is no user mode " + std::to_string(mode), ErrorCode::kRefused};
    }
    auto document = LoadIniForEditing(file_);
    if (!document) {
        return AsFileError(document.error()).error();
    }
    return LoadFrom(document.value(), mode);
}

// Every value has a fallback: tool 0 (the brush), black base and paint colours, and for each key
// either its parsed entry or the default colour with the flag set. A mode outside 0–9 is loaded as
// mode 0.
UserMode UserModeFile::LoadFrom(const IniDocument& document, int mode) {
    UserMode loaded;
    loaded.number = IsMode(mode) ? mode : 0;
    const std::string section = ModeSection(loaded.number);
    loaded.tool = ParseInt(document.Get(section, kToolKey, "0"), kBrushTool);
    loaded.base = ParseColour(document.Get(section, kBaseKey, "0,0,0"), 0);
    loaded.paint = ParseColour(document.Get(section, kPaintKey, "0,0,0"), 0);
    for (model::ColourIndex index : kKeyIndices) {
        const auto at = static_cast<std::size_t>(index);
        // The G keys are never painted: without an entry of their own they show the base.
        const bool gKeys = index == model::kGKeyColourIndex;
        // An entry must hold four numbers: red, green, blue and the base flag. An entry with three
        // numbers, or a malformed one, falls back like a missing one.
        std::array<int, 4> entry{};
        const std::string text = document.Get(section, std::to_string(index), "");
        if (!text.empty() && ParseNumbers(text, entry)) {
            loaded.colours[at] = ColourOf(entry[0], entry[1], entry[2]);
            loaded.baseFlags[at] = entry[3] != 0;
        } else {
            // The G keys' default follows the base colour read above, so the base must be parsed
            // before this loop.
            loaded.colours[at] = gKeys ? loaded.base : kDefaultKeyColour;
            loaded.baseFlags[at] = true;
        }
    }
    return loaded;
}

// Writes only the three mode-wide values; key entries are left as they are.
Status UserModeFile::SaveTools(const UserMode& mode) {
    return Edit(file_, [&](IniDocument& document) {
        const std::string section = ModeSection(mode.number);
        document.Set(section, kToolKey, std::to_string(mode.tool));
        document.Set(section, kBaseKey, ColourText(mode.base));
        document.Set(section, kPaintKey, ColourText(mode.paint));
    });
}

// Writes only the listed indices; the rest of the section, including entries other processes
// wrote, is kept.
Status UserModeFile::SaveKeys(const UserMode& mode, std::span<const model::ColourIndex> indices) {
    return Edit(file_, [&](IniDocument& document) {
        const std::string section = ModeSection(mode.number);
        for (model::ColourIndex index : indices) {
            const auto at = static_cast<std::size_t>(index);
            // Indices beyond the mode's 126 colours are skipped without an error.
            if (at < mode.colours.size()) {
                document.Set(section, std::to_string(index),
                             KeyEntryText(mode.colours[at], mode.baseFlags[at]));
            }
        }
    });
}

// The read is bounded by kMaxTemplateBytes, and any read failure becomes a kFile error that names
// the path and the cause.
Result<std::string> ReadUserModeTemplate(const std::filesystem::path& templateFile) {
    auto bytes = ReadRegularFile(templateFile, kMaxTemplateBytes);
    if (!bytes) {
        return Error{"the user-mode template '" + templateFile.string() +
                         "' cannot be read: " + bytes.error().message,
                     ErrorCode::kFile};
    }
    return std::string(bytes.value().begin(), bytes.value().end());
}

// The template is read before the lock is taken, so a bad template returns without locking or
// touching the file. Its text is written as it is, without being parsed.
Status UserModeFile::ResetFromTemplate(const std::filesystem::path& templateFile) {
    auto text = ReadUserModeTemplate(templateFile);
    if (!text) {
        return text.error();
    }
    auto lock = FileLock::Take(file_);
    if (!lock) {
        return lock.error();
    }
    return AsFileError(WriteFileAtomically(file_, text.value()));
}

}  // namespace q804::lighting
