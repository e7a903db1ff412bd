/*
 * Reads and writes each profile's lighting record, and keeps per profile a host copy of the
 * per-key user mode that is saved to its file and uploaded to the keyboard's colour area. Every
 * keyboard write holds the session group from keyboard_.Group(), runs inside one AccessGroupWrite,
 * and has its status passed through keyboard_.Kept. modes_ and loaded_ are guarded by mutex_:
 * public methods take the lock, then call HostCopy or UploadLocked, which expect it held.
 * RestoreDefaults chains Read, Write and ResetUserModes, stopping at the first failed part.
 */
#include "session/lighting_control.h"

#include <algorithm>

#include "device/lighting_record.h"
#include "device/transfer_engine.h"
#include "session/keyboard_session.h"

namespace q804::session {

namespace record = device::lighting;

namespace {

// Profiles are numbered from 1 in the message, so index 0 reads "profile 1".
Status NoProfile(int profile) {
    return Error{"there is no keyboard profile " + std::to_string(profile + 1),
                 ErrorCode::kRefused};
}

// One begin ... end group around `body`; the first failure is the result, and the group is
// ended whatever happened inside it.
template <typename Body>
Status AccessGroupWrite(device::TransferEngine& engine, Body body) {
    // When the begin fails, neither the body nor the end runs.
    Status status =
        device::StatusOfResult("opening the keyboard for writing", engine.BeginDeviceAccess());
    if (!status) {
        return status;
    }
    status = body();
    Status ended = device::StatusOfResult("closing the keyboard's write", engine.EndDeviceAccess());
    // A failed body wins over a failed end; after a good body the end's status decides.
    return status ? ended : status;
}

// Both arguments are already evaluated at the call, so both operations run even when the first
// fails; only the reported status is chosen.
Status First(Status a, Status b) {
    return a ? b : a;
}

}  // namespace

bool LightingSnapshot::Supports(int code) const {
    return std::find(effects.begin(), effects.end(), code) != effects.end();
}

LightingControl::LightingControl(KeyboardAccess keyboard, PerUserPaths perUser,
                                 std::filesystem::path userModeTemplate)
    : keyboard_(std::move(keyboard)),
      perUser_(std::move(perUser)),
      template_(std::move(userModeTemplate)) {}

Result<LightingSnapshot> LightingControl::Read() {
    namespace layout = device::settings;
    auto group = keyboard_.Group();
    device::TransferEngine& engine = keyboard_.engine();
    std::array<std::uint8_t, device::kSettingsSize> settings{};
    if (int result = engine.ReadDeviceSettings(settings); result != device::kResultSuccess) {
        return device::ErrorOfResult("reading the keyboard's settings", result);
    }
    LightingSnapshot snapshot;
    for (std::size_t i = 0; i < layout::kEffectSlots; ++i) {
        // A zero code is an empty slot and is skipped, so the order is kept: slots {1, 0, 5} give
        // effects {1, 5}.
        if (const int code = settings[layout::kEffects + i]; code != 0) {
            snapshot.effects.push_back(code);
        }
    }
    // The settings are read before this group is begun, so a settings failure needs no end.
    Status begun =
        device::StatusOfResult("opening the keyboard for reading", engine.BeginDeviceAccess());
    if (!begun) {
        return begun.error();
    }
    Status read = Status::Ok();
    // The `read` condition stops at the first profile that fails; the end below still runs.
    for (int profile = 0; profile < kProfileCount && read; ++profile) {
        std::array<std::uint8_t, device::kChunkSize> chunk{};
        read = device::StatusOfResult(
            "reading the lighting of profile " + std::to_string(profile + 1),
            engine.ReadDeviceMemory(chunk, static_cast<int>(device::kChunkSize),
                                    record::RecordAddress(profile)));
        // Only the first kRecordSize bytes of each chunk belong to the record.
        std::copy_n(chunk.begin(), record::kRecordSize,
                    snapshot.records[static_cast<std::size_t>(profile)].begin());
    }
    Status ended = device::StatusOfResult("closing the keyboard's read", engine.EndDeviceAccess());
    // A read failure is reported ahead of an end failure.
    if (Status status = First(read, ended); !status) {
        return status.error();
    }
    return snapshot;
}

// Every write is checked before any is sent, so one bad write sends none. If kRecordSize were 16,
// field 14 with 3 bytes reaches 17 and is refused, while field 13 with 3 bytes ends at 16 and
// passes.
Status LightingControl::Write(int profile, const lighting::LightingChange& change) {
    if (!IsProfileIndex(profile)) {
        return NoProfile(profile);
    }
    for (const lighting::FieldWrite& write : change.writes) {
        if (write.bytes.empty() || write.field + write.bytes.size() > record::kRecordSize) {
            return Error{"a lighting write outside the profile's record", ErrorCode::kFailed};
        }
    }
    auto group = keyboard_.Group();
    device::TransferEngine& engine = keyboard_.engine();
    // Writes go in order; the first failure stops the rest, and the earlier ones stay on the
    // keyboard.
    return keyboard_.Kept(AccessGroupWrite(engine, [&]() -> Status {
        for (const lighting::FieldWrite& write : change.writes) {
            const int result =
                engine.WriteDeviceMemory(write.bytes, static_cast<int>(write.bytes.size()),
                                         record::RecordAddress(profile, write.field));
            if (result != device::kResultSuccess) {
                return device::ErrorOfResult("writing the lighting", result);
            }
        }
        return Status::Ok();
    }));
}

Status LightingReset::Outcome() const {
    // Checked in the order the parts run.
    for (const Status* part : {&read, &selection, &record, &userModes}) {
        if (!*part) {
            return *part;
        }
    }
    return Status::Ok();
}

LightingReset LightingControl::RestoreDefaults(int profile) {
    LightingReset reset;
    if (!IsProfileIndex(profile)) {
        reset.read = NoProfile(profile);
        return reset;
    }
    // The snapshot gives both the effect list and the profile's colourful flag used below.
    auto snapshot = Read();
    if (!snapshot) {
        reset.read = snapshot.error();
        return reset;
    }
    reset.perKeyEffect = snapshot.value().Supports(lighting::kPerKeyEffect);
    if (reset.perKeyEffect) {
        // The template and the per-user folder are checked before any write, so a missing template
        // leaves the keyboard untouched.
        if (auto readable = lighting::ReadUserModeTemplate(template_); !readable) {
            reset.read = readable.error();
            return reset;
        }
        if (Status folder = EnsurePerUserFolder(perUser_, template_); !folder) {
            // The folder's message is kept, but reported as a file error.
            reset.read = Error{folder.error().message, ErrorCode::kFile};
            return reset;
        }
    }
    const bool colourful = snapshot.value().StateOf(profile).colourful;
    reset.selection = Write(profile, lighting::EffectChange(lighting::kFactoryEffect, colourful));
    if (!reset.selection) {
        return reset;
    }
    reset.record = Write(profile, lighting::ResetChange());
    // The user modes are reset only on keyboards listing the per-key effect, and only after the
    // record was written.
    if (!reset.record || !reset.perKeyEffect) {
        return reset;
    }
    // Only the upload status is kept; the loaded mode itself is dropped.
    reset.userModes = ResetUserModes(profile).upload;
    return reset;
}

std::filesystem::path LightingControl::UserModeFilePath(int profile) const {
    // An empty path when there is no per-user folder.
    return perUser_.folder.empty() ? std::filesystem::path() : perUser_.UserModeFile(profile);
}

lighting::UserModeFile LightingControl::FileOf(int profile) const {
    // A new file object per call; with no folder it is built on the empty path.
    return lighting::UserModeFile(UserModeFilePath(profile));
}

// A problem recorded for the per-user folder is preferred over the generic message.
Status LightingControl::FolderProblem() const {
    if (!perUser_.folder.empty()) {
        return Status::Ok();
    }
    if (perUser_.problem) {
        return *perUser_.problem;
    }
    return Error{"there is no per-user folder for the user lighting modes", ErrorCode::kFile};
}

// Callers must hold mutex_ and have checked the profile index. The file is read once, for its
// present mode; later calls return the same object, so edits through the reference stay in modes_.
lighting::UserMode& LightingControl::HostCopy(int profile) {
    const auto at = static_cast<std::size_t>(profile);
    if (!loaded_[at]) {
        lighting::UserModeFile file = FileOf(profile);
        modes_[at] = file.Load(file.PresentMode());
        loaded_[at] = true;
    }
    return modes_[at];
}

std::array<std::string, lighting::kUserModeCount> LightingControl::UserModeNames(
    int profile) const {
    if (!IsProfileIndex(profile)) {
        // Out of range gives an array of empty names.
        return {};
    }
    return FileOf(profile).Names();
}

Status LightingControl::RenameUserMode(int profile, int mode, std::string_view name) {
    if (!IsProfileIndex(profile)) {
        return NoProfile(profile);
    }
    if (Status folder = FolderProblem(); !folder) {
        return folder;
    }
    // Only the file is touched, so no lock is taken.
    return FileOf(profile).Rename(mode, name);
}

// The lock is held through the upload, so no paint can interleave with the new colours.
UserModeLoad LightingControl::LoadUserMode(int profile) {
    if (!IsProfileIndex(profile)) {
        return {{}, NoProfile(profile)};
    }
    std::lock_guard lock(mutex_);
    const auto at = static_cast<std::size_t>(profile);
    // A file that cannot be read sends nothing: its defaults would replace the keyboard's
    // colours.
    auto read = FileOf(profile).LoadInUse();
    if (!read) {
        // The host copy and loaded_ stay as they were.
        return {modes_[at], read.error()};
    }
    // The host copy is replaced before the upload, so a refused upload still leaves it matching
    // the file.
    modes_[at] = std::move(read).value();
    loaded_[at] = true;
    return {modes_[at], UploadLocked(profile, modes_[at])};
}

UserModeLoad LightingControl::SelectUserMode(int profile, int mode) {
    if (!IsProfileIndex(profile)) {
        return {{}, NoProfile(profile)};
    }
    // FolderProblem and UserModeOf run before the lock is taken: UserModeOf locks mutex_ itself,
    // and std::mutex cannot be locked twice by one thread.
    if (Status folder = FolderProblem(); !folder) {
        return {UserModeOf(profile), folder};
    }
    std::lock_guard lock(mutex_);
    const auto at = static_cast<std::size_t>(profile);
    lighting::UserModeFile file = FileOf(profile);
    auto chosen = file.LoadMode(mode);
    if (!chosen) {
        return {modes_[at], chosen.error()};
    }
    // The file names the mode in use only once the keyboard shows it: a refused upload leaves
    // the file, the host copy and the keyboard on the old mode together.
    if (Status sent = UploadLocked(profile, chosen.value()); !sent) {
        return {modes_[at], sent};
    }
    modes_[at] = std::move(chosen).value();
    loaded_[at] = true;
    // The upload has succeeded here; the result reports only the file's update.
    return {modes_[at], file.SetPresentMode(mode)};
}

lighting::UserMode LightingControl::UserModeOf(int profile) const {
    if (!IsProfileIndex(profile)) {
        return {};
    }
    std::lock_guard lock(mutex_);
    // A copy, taken under the lock; a profile never loaded gives a default mode, since this const
    // method does not call HostCopy.
    return modes_[static_cast<std::size_t>(profile)];
}

PaintResult LightingControl::PaintKey(int profile, model::KeyButtonId button,
                                      std::optional<lighting::Colour> brush) {
    if (!IsProfileIndex(profile)) {
        return {std::nullopt, NoProfile(profile), Status::Ok()};
    }
    std::lock_guard lock(mutex_);
    lighting::UserMode& mode = HostCopy(profile);
    PaintResult result;
    result.painted = lighting::Paint(mode, button, brush);
    // Nothing painted means nothing sent or saved.
    if (!result.painted) {
        return result;
    }
    const lighting::PaintedKey& key = *result.painted;
    const std::array<std::uint8_t, device::kColourBytes> bytes = {
        lighting::RedOf(key.colour), lighting::GreenOf(key.colour), lighting::BlueOf(key.colour)};
    {
        auto group = keyboard_.Group();
        device::TransferEngine& engine = keyboard_.engine();
        // Only the one key's three colour bytes are sent, at its colour index.
        result.keyboard = keyboard_.Kept(AccessGroupWrite(engine, [&] {
            return device::StatusOfResult(
                "writing the key's colour",
                engine.WriteKeyColours(bytes, static_cast<int>(bytes.size()), key.index, profile));
        }));
    }
    // The file is saved whatever the keyboard did, and only this key's index is written.
    result.file = FolderProblem();
    if (result.file) {
        const std::array<model::ColourIndex, 1> indices = {key.index};
        result.file = FileOf(profile).SaveKeys(mode, indices);
    }
    return result;
}

Status LightingControl::SetPaintColour(int profile, lighting::Colour colour) {
    if (!IsProfileIndex(profile)) {
        return NoProfile(profile);
    }
    std::lock_guard lock(mutex_);
    lighting::UserMode& mode = HostCopy(profile);
    // The host copy changes even when there is no folder; only the file status reports it. Nothing
    // is uploaded.
    mode.paint = colour;
    Status folder = FolderProblem();
    return folder ? FileOf(profile).SaveTools(mode) : folder;
}

Status LightingControl::SetTool(int profile, int tool) {
    if (!IsProfileIndex(profile)) {
        return NoProfile(profile);
    }
    // Only the brush and base tools exist; anything else is refused before the lock.
    if (tool != lighting::kBrushTool && tool != lighting::kBaseTool) {
        return Error{"there is no tool " + std::to_string(tool), ErrorCode::kRefused};
    }
    std::lock_guard lock(mutex_);
    lighting::UserMode& mode = HostCopy(profile);
    mode.tool = tool;
    Status folder = FolderProblem();
    return folder ? FileOf(profile).SaveTools(mode) : folder;
}

BaseColourResult LightingControl::SetBaseColour(int profile, lighting::Colour colour) {
    if (!IsProfileIndex(profile)) {
        return {{}, NoProfile(profile), Status::Ok()};
    }
    std::lock_guard lock(mutex_);
    lighting::UserMode& mode = HostCopy(profile);
    BaseColourResult result;
    // The same colour returns an empty result with nothing saved or uploaded.
    if (colour == mode.base) {
        return result;
    }
    result.recoloured = lighting::ChangeBaseColour(mode, colour);
    result.file = FolderProblem();
    if (result.file) {
        lighting::UserModeFile file = FileOf(profile);
        result.file = First(file.SaveTools(mode), file.SaveKeys(mode, result.recoloured));
    }
    // The upload is tried even when the save failed, and sends the whole mode.
    result.upload = UploadLocked(profile, mode);
    return result;
}

UserModeLoad LightingControl::ResetUserModes(int profile) {
    if (!IsProfileIndex(profile)) {
        return {{}, NoProfile(profile)};
    }
    // No lock here: UserModeOf and LoadUserMode each take mutex_ themselves.
    Status folder = FolderProblem();
    if (folder) {
        folder = FileOf(profile).ResetFromTemplate(template_);
    }
    if (!folder) {
        // A failed reset returns the unchanged host copy.
        return {UserModeOf(profile), folder};
    }
    return LoadUserMode(profile);
}

void LightingControl::RecomputeBaseFlags() {
    std::lock_guard lock(mutex_);
    for (int profile = 0; profile < kProfileCount; ++profile) {
        // Profiles not yet loaded are read from their files on the way.
        lighting::RecomputeBaseFlags(HostCopy(profile));
    }
}

Status LightingControl::UploadKeyColours(int profile) {
    if (!IsProfileIndex(profile)) {
        return NoProfile(profile);
    }
    std::lock_guard lock(mutex_);
    // A profile never loaded is read from its file before the upload.
    return UploadLocked(profile, HostCopy(profile));
}

// Callers hold mutex_. The upload must hold kPieceCount * kPieceBytes bytes. Piece p sends
// kPieceBytes bytes from byte p * kPieceBytes, starting at colour index p * kPieceIndices; piece 2
// starts at byte 2 * kPieceBytes.
Status LightingControl::UploadLocked(int profile, const lighting::UserMode& mode) {
    const lighting::ColourUpload bytes = lighting::UploadBytes(mode);
    auto group = keyboard_.Group();
    device::TransferEngine& engine = keyboard_.engine();
    return keyboard_.Kept(AccessGroupWrite(engine, [&]() -> Status {
        for (int piece = 0; piece < lighting::kPieceCount; ++piece) {
            const auto piecePosition = static_cast<std::size_t>(piece) * lighting::kPieceBytes;
            const int result = engine.WriteKeyColours(
                std::span(bytes).subspan(piecePosition, lighting::kPieceBytes),
                static_cast<int>(lighting::kPieceBytes), piece * lighting::kPieceIndices, profile);
            // The first refused piece stops the rest; earlier pieces stay on the keyboard.
            if (result != device::kResultSuccess) {
                return device::ErrorOfResult("writing the key colours", result);
            }
        }
        return Status::Ok();
    }));
}

}  // namespace q804::session
