#pragma once

// What the lighting and colours commands share: colours as hex digits, the profile they
// work on, and the per-user user-mode files.

#include <optional>
#include <string>
#include <string_view>

#include "cli/cli_context.h"
#include "lighting/lighting_state.h"
#include "session/keyboard_session.h"
#include "session/lighting_control.h"

namespace q804::cli {

// Six hex digits RRGGBB, in any letter case.
std::optional<lighting::Colour> ParseColour(std::string_view text);

// RRGGBB in upper case, as ParseColour takes it back.
std::string ColourHex(lighting::Colour colour);

// The keyboard's supported effects and lighting records; nothing, with the failure printed
// and its exit code in exitCode, when they cannot be read.
std::optional<session::LightingSnapshot> ReadLighting(CliContext& context,
                                                      session::LightingControl& control,
                                                      int& exitCode);

// The profile asked for, else the keyboard's current one; -1 (with the message printed)
// when the keyboard cannot tell.
int ProfileToUse(CliContext& context, session::KeyboardSession& keyboard, std::optional<int> given);

// The user-mode files live in the per-user folder, which the configurator seeds from the
// template the first time it runs; the tool may be the first program the user runs. False,
// with the failure printed and its exit code in exitCode, when they cannot be made.
bool EnsureUserModeFiles(CliContext& context, int& exitCode);

}  // namespace q804::cli
