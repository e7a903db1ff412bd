#pragma once

// Lighting through the keyboard session: the keyboard's lighting records and supported
// effects, the panel's writes, and the user lighting modes of the per-key effect (their files
// and the keyboard's per-key colour area). Both front ends use it; neither computes an
// address. One object per session, reached with KeyboardSession::lighting().
//
// Every keyboard write is one begin ... end group under the session's access group. The
// user-mode state (mode in use, tool, colours per profile) is kept here, under its own lock,
// and every change to it is written to the profile's file at once.

#include <array>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/profiles.h"
#include "common/result.h"
#include "foundation/per_user.h"
#include "lighting/effects.h"
#include "lighting/lighting_state.h"
#include "lighting/user_modes.h"
#include "session/keyboard_access.h"

namespace q804::session {

// What the keyboard holds: its supported effects, in its order, and the three records.
struct LightingSnapshot {
    std::vector<int> effects;
    std::array<lighting::RecordBytes, kProfileCount> records{};

    lighting::LightingState StateOf(int profile) const {
        return lighting::DecodeRecord(records.at(static_cast<std::size_t>(profile)));
    }
    bool Supports(int code) const;
};

// A user mode loaded from its file, and whether the keyboard took its colours.
struct UserModeLoad {
    lighting::UserMode mode;
    Status upload;
};

// A key painted: what it shows now, and whether the keyboard and the file took it. The host
// copy and the file keep the new colour even when the keyboard refused it.
struct PaintResult {
    std::optional<lighting::PaintedKey> painted;  // nothing: the click changes nothing
    Status keyboard;
    Status file;
};

// A new base colour: the keys recoloured, and whether the file and the keyboard took them.
struct BaseColourResult {
    std::vector<model::ColourIndex> recoloured;
    Status file;
    Status upload;
};

// How the parts of a restore-defaults went.
struct LightingReset {
    bool perKeyEffect = false;  // the user modes were part of it
    Status read;                // the keyboard's effects and record, and the template
    Status selection;           // effect 1 selected
    Status record;              // the factory record
    Status userModes;           // the user modes from the template, and the colours uploaded
    // The first part that failed, or OK.
    Status Outcome() const;
};

class LightingControl {
  public:
    LightingControl(KeyboardAccess keyboard, PerUserPaths perUser,
                    std::filesystem::path userModeTemplate);

    // --- The lighting records
    // The supported effects and the three records; an error when the settings cannot be
    // read (then nothing of the records was read either).
    Result<LightingSnapshot> Read();
    // One change of a profile's record, as one begin ... end group.
    Status Write(int profile, const lighting::LightingChange& change);
    // The panel's restore defaults, for both front ends: effect 1 selected as the effect list
    // selects it (with the colourful flag the keyboard holds for the profile), the factory
    // record, and, when the keyboard has the per-key effect, the user modes from the template.
    // Without the template when the user modes need it nothing is written at all. Each part
    // says how it went; a part after a failed one is not tried.
    LightingReset RestoreDefaults(int profile);

    // --- User modes of the per-key effect
    std::filesystem::path UserModeFilePath(int profile) const;
    std::array<std::string, lighting::kUserModeCount> UserModeNames(int profile) const;
    Status RenameUserMode(int profile, int mode, std::string_view name);
    // The mode in use of the profile's file, into the host copy, and its colours uploaded.
    UserModeLoad LoadUserMode(int profile);
    // Makes a mode the one in use (written to the file), then loads it.
    UserModeLoad SelectUserMode(int profile, int mode);
    // The host copy of the profile's mode in use (the last loaded).
    lighting::UserMode UserModeOf(int profile) const;
    // A click of the tool on a key; with `brush`, painted with that colour as the brush does.
    PaintResult PaintKey(int profile, model::KeyButtonId button,
                         std::optional<lighting::Colour> brush = std::nullopt);
    Status SetPaintColour(int profile, lighting::Colour colour);
    Status SetTool(int profile, int tool);
    BaseColourResult SetBaseColour(int profile, lighting::Colour colour);
    // The profile's file from the template, then its mode in use loaded.
    UserModeLoad ResetUserModes(int profile);
    // The base flags of every profile's host copy from its colours.
    void RecomputeBaseFlags();
    // The host copy's colours to the keyboard's colour area of the profile.
    Status UploadKeyColours(int profile);

  private:
    Status UploadLocked(int profile, const lighting::UserMode& mode);
    lighting::UserModeFile FileOf(int profile) const;
    // Why the user-mode files cannot be written (no per-user folder); OK when they can.
    Status FolderProblem() const;
    // The host copy of a profile, read from its file first when nothing was loaded yet.
    lighting::UserMode& HostCopy(int profile);

    KeyboardAccess keyboard_;
    PerUserPaths perUser_;
    std::filesystem::path template_;
    mutable std::mutex mutex_;  // the host copies
    std::array<lighting::UserMode, kProfileCount> modes_{};
    std::array<bool, kProfileCount> loaded_{};
};

}  // namespace q804::session
