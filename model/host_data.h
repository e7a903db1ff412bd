#pragma once

// What the keyboard cannot hold survives its content being read back. The keyboard keeps
// three key tables and a packed macro area; reading them back loses program and text
// entries with their texts, a key given its own factory function, system keys, the loop
// count kept beside a macro key, macro names left out of a tight area, delays finer than
// 10 ms and macro ids. Wherever the keyboard still holds exactly what the previous working
// file encodes to, that file's own entries and macros are the better truth.

#include <array>
#include <cstdint>
#include <span>

#include "common/profiles.h"
#include "model/key_table_codec.h"
#include "model/profile_file.h"
#include "model/store_image.h"

namespace q804::model {

// previous: the profile working file as it was before the keyboard was read.
// fromKeyboard: the keyboard's three key tables and macro area, decoded.
// keyboardTables, keyboardMacroArea: what was read (the area as far as its header's size;
// bytes read past it are ignored), matrix: the factory table they were decoded with.
//
// Macros: when the keyboard's area is what the previous macros encode to, with or without
// names, the previous records are kept whole; otherwise the keyboard's.
// Entries: an entry whose key positions all hold what the previous entry encodes to is kept
// whole with its text; an entry no key position stands for (a G slot of a bank the keyboard
// has no position for, the unused fourth slice) is the host's alone and is kept as well. A
// previous macro key is kept only with the previous macros, since its id would otherwise
// name some other macro. Every other entry is the keyboard's, macro keys pointing at the
// kept list's ids. The colour-select flag is the host's alone and is always kept: it
// belongs to a key button row, not to the key's meaning.
//
// The result is laid out as the working file holds it: texts only for program and text
// entries, their offsets packed, and the header's counts and sizes matching its parts.
LoadedStore KeepHostOnlyData(LoadedStore previous, LoadedStore fromKeyboard,
                             const std::array<KeyTable, kProfileCount>& keyboardTables,
                             std::span<const std::uint8_t> keyboardMacroArea,
                             const KeyTable& matrix);

}  // namespace q804::model
