/*
 * Carries out the session's single exchanges with the keyboard through the transfer engine. On
 * arrival it reads the factory key table and macro capacity. It reads and writes the current
 * profile through a cache, uploads a macro area together with key tables, and reads the tables and
 * macro area back into a decoded store that can be exported as a profile file. Engine results are
 * ints compared with kResultSuccess and turned into Status or Error where callers need them. The
 * DeviceState passed in supplies the default matrix and macro capacity that encoding and the size
 * checks depend on.
 */
#include "session/keyboard_io.h"

#include <new>
#include <string>

#include "common/byte_io.h"
#include "common/file_io.h"
#include "common/file_target.h"
#include "model/macro_area.h"

namespace q804::session {

ArrivalReadResult ReadKeyboardBasics(device::TransferEngine& engine, model::DeviceState& state) {
    ArrivalReadResult result;
    model::KeyTable table{};
    // A failed read leaves state.defaultMatrix as it was; the caller learns of it only through the
    // result code in the returned struct.
    result.defaultMatrix = engine.ReadDefaultKeyTable(table);
    if (result.defaultMatrix == device::kResultSuccess) {
        state.defaultMatrix.Replace(table);
    }
    std::array<std::uint8_t, device::kSettingsSize> settings{};
    result.settings = engine.ReadDeviceSettings(settings);
    if (result.settings == device::kResultSuccess) {
        // Capacity is the settings' unit count times the bytes per unit; a failed read leaves the
        // stored capacity unchanged, so it stays 0 if it was never read.
        state.macroCapacity.store(static_cast<unsigned>(settings[device::settings::kMacroUnits]) *
                                  device::settings::kMacroUnitBytes);
    }
    return result;
}

int ReadCurrentProfile(device::TransferEngine& engine, std::atomic<int>& cache) {
    // -1 means not known; any other cached value is returned without asking the keyboard.
    const int cached = cache.load();
    if (cached != -1) {
        return cached;
    }
    std::array<std::uint8_t, device::kSettingsSize> settings{};
    if (engine.ReadDeviceSettings(settings) != device::kResultSuccess) {
        return -1;
    }
    const int profile = settings[device::settings::kCurrentProfile];
    if (!IsProfileIndex(profile)) {
        return -1;  // a keyboard reporting a profile it does not have is not trusted
    }
    cache.store(profile);
    return profile;
}

int WriteCurrentProfile(device::TransferEngine& engine, std::atomic<int>& cache, int profile) {
    if (!IsProfileIndex(profile)) {
        return 0;
    }
    std::array<std::uint8_t, device::kSettingsSize> settings{};
    // The whole settings block is read first, so that only the current-profile byte changes and
    // every other setting goes back as the keyboard had it.
    const int read = engine.ReadDeviceSettings(settings);
    if (read != device::kResultSuccess) {
        return read;
    }
    settings[device::settings::kCurrentProfile] = static_cast<std::uint8_t>(profile);
    const int written = engine.WriteDeviceSettings(settings);
    // After a failed write the keyboard's current profile is unknown, so the cache is cleared to
    // -1 rather than kept at an old value.
    cache.store(written == device::kResultSuccess ? profile : -1);
    return written;
}

namespace {

Error MacrosTooLong(std::size_t needed, std::size_t capacity) {
    return Error{"the macros need " + std::to_string(needed) + " bytes; the keyboard holds " +
                     std::to_string(capacity),
                 ErrorCode::kRefused, "EXTRA_MACRO_TOO_LONG"};
}

}  // namespace

Status MacrosFit(std::span<const model::MacroRecord> macros, unsigned capacity) {
    const std::size_t needed = model::MacroAreaSizes(macros).withoutNames;
    // A capacity of 0 means not known yet, so the check passes here; UploadKeyTables compares
    // again against state.macroCapacity, where 0 refuses any macro area that is not empty.
    if (capacity != 0 && needed > capacity) {
        return MacrosTooLong(needed, capacity);
    }
    return Status::Ok();
}

Status UploadKeyTables(const model::UploadSnapshot& snapshot, device::TransferEngine& engine,
                       model::DeviceState& state, std::span<const int> profiles,
                       const model::ShowMessage& notice) {
    // The snapshot stays locked through encoding and sending, so the macro area and the key tables
    // all come from one unchanging snapshot.
    auto lock = snapshot.Lock();
    const model::MacroAreaSize sizes = model::MacroAreaSizes(snapshot.macros());
    const std::size_t capacity = state.macroCapacity.load();
    if (sizes.withoutNames > capacity) {
        return MacrosTooLong(sizes.withoutNames, capacity);
    }
    // Example: capacity 1000, 900 bytes without names and 1100 with them: tight is true, so the
    // 900-byte form without names is encoded and sent.
    const bool tight = sizes.withNames > capacity;
    std::vector<std::uint8_t> area;
    try {
        area.resize(tight ? sizes.withoutNames : sizes.withNames);
    } catch (const std::bad_alloc&) {
        return Error{"out of memory for the macro area", ErrorCode::kOutOfMemory};
    }
    model::EncodeMacroArea(area, !tight, snapshot.macros());

    // The factory matrix is copied once and the same copy is used for every profile's encoding.
    const model::KeyTable matrix = state.defaultMatrix.Copy();
    std::vector<model::KeyTable> tables;
    for (int profile : profiles) {
        tables.push_back(model::EncodeKeyTable(snapshot, profile, matrix));
    }

    (void)engine.BeginDeviceAccess();  // its answer says nothing the writes will not say
    Status written = device::StatusOfResult("writing the macros", engine.WriteMacroArea(area));
    // tables[i] was encoded for profiles[i], so one index walks both; the message numbers profiles
    // from 1.
    for (std::size_t i = 0; i < profiles.size() && written; ++i) {
        written = device::StatusOfResult(
            "writing the key table of profile " + std::to_string(profiles[i] + 1),
            engine.WriteKeyTable(tables[i], profiles[i]));
    }
    (void)engine.EndDeviceAccess();
    // The tight notice is given only after every write succeeded, and only when a notice callback
    // was supplied.
    if (written && tight && notice) {
        notice("EXTRA_PROFILE_SPACE_TIGHT", {});
    }
    return written;
}

Result<KeyboardContent> ReadKeyboardContent(device::TransferEngine& engine,
                                            model::DeviceState& state,
                                            std::u16string_view unnamedMacroPrefix) {
    namespace area = model::area;
    KeyboardContent content;
    for (int profile = 0; profile < kProfileCount; ++profile) {
        // All three key tables are read before the macro area; the first device failure ends the
        // read, naming the table numbered from 1.
        if (int result =
                engine.ReadKeyTable(content.tables[static_cast<std::size_t>(profile)], profile);
            result != device::kResultSuccess) {
            return device::ErrorOfResult("reading key table " + std::to_string(profile + 1),
                                         result);
        }
    }
    // Only the header is read at first, to learn the start mark and the total size the area
    // claims.
    std::vector<std::uint8_t> macroArea(area::kHeaderSize);
    if (int result = engine.ReadMacroArea(macroArea); result != device::kResultSuccess) {
        return device::ErrorOfResult("reading the macro area", result);
    }
    std::vector<model::MacroRecord> macros;
    // Without the start mark the keyboard holds no macros: content.macroArea stays empty and the
    // store gets none.
    if (ReadU16(macroArea, area::kMagic) == area::kMagicValue) {
        const std::size_t size = ReadU16(macroArea, area::kTotalSize);
        // A claimed size smaller than the header cannot hold a valid area, so it is recorded as
        // damage and not read further; the header bytes are still kept below.
        if (size < area::kHeaderSize) {
            content.macroAreaDamage =
                Error{"the keyboard's macro area claims " + std::to_string(size) + " bytes",
                      ErrorCode::kKeyboard, "KEYBOARD_MACROS_DAMAGED"};
        } else {
            // The buffer grows to the claimed size and the area is read again at that size.
            macroArea.resize(size);
            if (int result = engine.ReadMacroArea(macroArea); result != device::kResultSuccess) {
                return device::ErrorOfResult("reading the macro area", result);
            }
            if (auto decoded = model::DecodeMacroArea(macroArea, unnamedMacroPrefix)) {
                macros = std::move(decoded).value();
            } else {
                content.macroAreaDamage =
                    Error{"the keyboard's macro area is damaged: " + decoded.error().message,
                          ErrorCode::kKeyboard, "KEYBOARD_MACROS_DAMAGED"};
            }
        }
        // Kept whenever the start mark was seen, damaged or not, so the caller has the bytes as
        // the keyboard sent them.
        content.macroArea = std::move(macroArea);
    }

    const model::KeyTable matrix = state.defaultMatrix.Copy();
    model::StoreImage& image = content.store.image;
    // The header counts the decoded macros, which is 0 when the area was damaged or absent.
    model::InitStoreHeader(image, static_cast<std::uint16_t>(macros.size()), 0, 0);
    model::WriteHeaderConstantBlock(image);
    for (int profile = 0; profile < kProfileCount; ++profile) {
        model::DecodeKeyTable(image, profile, content.tables[static_cast<std::size_t>(profile)],
                              matrix);
    }
    content.store.macros = std::move(macros);
    // Every entry's text starts unset.
    content.store.texts.assign(model::kEntryCount, std::nullopt);
    return content;
}

Status ExportKeyboardToFile(device::TransferEngine& engine, model::DeviceState& state,
                            const std::filesystem::path& path,
                            std::u16string_view unnamedMacroPrefix) {
    // The target is checked before any keyboard traffic, so a bad path costs no reads.
    auto target = WritableFileTarget(path);
    if (!target) {
        return target.error();
    }
    // The profile is read and cached here only to learn that the keyboard answers; its value is
    // not used by the export.
    if (ReadCurrentProfile(engine, state.currentProfile) < 0) {
        return Error{"the keyboard's current profile cannot be read", ErrorCode::kKeyboard};
    }
    auto content = ReadKeyboardContent(engine, state, unnamedMacroPrefix);
    if (!content) {
        return content.error();
    }
    // The export refuses a damaged macro area, so it never writes a profile file whose macros are
    // missing.
    if (content.value().macroAreaDamage) {
        return *content.value().macroAreaDamage;
    }
    std::vector<std::uint8_t> file;
    try {
        const model::LoadedStore& store = content.value().store;
        // The file is the store image followed by each macro record's bytes in store order.
        file.assign(store.image.bytes().begin(), store.image.bytes().end());
        for (const model::MacroRecord& macro : store.macros) {
            file.insert(file.end(), macro.bytes().begin(), macro.bytes().end());
        }
    } catch (const std::bad_alloc&) {
        return Error{"out of memory while saving the keyboard's profiles", ErrorCode::kOutOfMemory};
    }
    // A write failure keeps its message but is reported as kind kFile.
    if (Status written = WriteFileAtomically(target.value(), file); !written) {
        return Error{written.error().message, ErrorCode::kFile};
    }
    return Status::Ok();
}

}  // namespace q804::session
