#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace q804::testing {

// A user id no account uses: files made under it stand for another user's.
inline constexpr unsigned kOtherUserId = 4242;

// Makes a symbolic link at `link` leading to `target` as another user (kOtherUserId), the
// way a stranger plants one in a shared folder: through setpriv, which needs root. Nothing
// when the link was made; otherwise why it could not be (to skip the test with).
std::optional<std::string> MakeLinkAsOtherUser(const std::filesystem::path& target,
                                               const std::filesystem::path& link);

// A sticky folder that everyone may write (mode 1777, as /tmp), inside `parent`, whose
// folders above are opened for everyone to pass through so that the other user reaches it.
std::filesystem::path MakeSharedFolder(const std::filesystem::path& parent);

}  // namespace q804::testing
