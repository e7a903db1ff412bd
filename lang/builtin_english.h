#pragma once

#include <string_view>

namespace q804 {

// The English language file (data/Lang0409.ini) as this program was built with it: the texts
// shown when no language file beside the program can be used, so that errors stay readable.
std::string_view BuiltInEnglishText();

}  // namespace q804
