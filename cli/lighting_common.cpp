/*
 * Helpers shared by the lighting and colours commands: colours to and from six hex digits, reading
 * the lighting with any failure turned into an exit code, picking the profile, and preparing the
 * per-user files. Each helper that can fail prints its own message and reports through exitCode or
 * a sentinel value, so the caller only has to stop.
 */
#include "cli/lighting_common.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <ostream>

#include "cli/commands.h"
#include "foundation/per_user.h"

namespace q804::cli {

std::optional<lighting::Colour> ParseColour(std::string_view text) {
    // Length and digits are checked first, so the from_chars calls below cannot fail or stop
    // short; "ff8000" gives the bytes 255, 128 and 0.
    if (text.size() != 6 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 3> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, bytes[i], 16);
    }
    return lighting::MakeColour(bytes[0], bytes[1], bytes[2]);
}

std::string ColourHex(lighting::Colour colour) {
    const std::array<std::uint8_t, 3> bytes = {lighting::RedOf(colour), lighting::GreenOf(colour),
                                               lighting::BlueOf(colour)};
    // HexBytes writes upper case with blanks, as in "FF 80 00"; removing the blanks gives
    // "FF8000", the form ParseColour reads.
    std::string text = HexBytes(bytes);
    std::erase(text, ' ');
    return text;
}

std::optional<session::LightingSnapshot> ReadLighting(CliContext& context,
                                                      session::LightingControl& control,
                                                      int& exitCode) {
    auto read = control.Read();
    if (!read) {
        context.err() << "q804ctl: reading the keyboard's lighting failed\n";
        exitCode = context.Fail(read.error());
        return std::nullopt;
    }
    return std::move(read).value();
}

int ProfileToUse(CliContext& context, session::KeyboardSession& keyboard,
                 std::optional<int> given) {
    if (given) {
        // A given profile is returned without a range check here.
        return *given;
    }
    const int current = keyboard.CurrentProfile();
    // A negative value means the keyboard could not report its profile; the -1 is passed back
    // after the message so that the caller can stop.
    if (current < 0) {
        context.err() << "q804ctl: the keyboard's current profile cannot be read\n";
    }
    return current;
}

bool EnsureUserModeFiles(CliContext& context, int& exitCode) {
    if (Status made =
            EnsurePerUserFolder(context.perUserPaths(), context.programPaths().userModeTemplate);
        !made) {
        // The per-user failure keeps its message but is re-filed under kFile before it becomes the
        // exit code.
        exitCode = context.Fail(Error{made.error().message, ErrorCode::kFile});
        return false;
    }
    return true;
}

}  // namespace q804::cli
