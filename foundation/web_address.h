#pragma once

#include <string_view>

namespace q804 {

// True for an http or https address with a host: the only kind of address the program hands
// to the desktop's opener on behalf of a data file. Anything else (file:, javascript:, a
// program's own scheme, a local path) could open or run something on this computer.
bool IsWebAddress(std::string_view text);

}  // namespace q804
