#include "foundation/web_address.h"

#include <algorithm>
#include <array>

namespace q804 {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char wanted, char got) {
               return wanted ==
                      (got >= 'A' && got <= 'Z' ? static_cast<char>(got - 'A' + 'a') : got);
           });
}

}  // namespace

bool IsWebAddress(std::string_view text) {
    // Blanks, control characters and backslashes have no place in an address; an opener
    // that trims, re-encodes or reads them as a slash might see another one than was checked.
    if (std::any_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte <= 0x20 || byte == 0x7F || c == '\\';
        })) {
        return false;
    }
    for (std::string_view scheme : std::array<std::string_view, 2>{"http://", "https://"}) {
        if (StartsWithNoCase(text, scheme)) {
            const std::string_view rest = text.substr(scheme.size());
            const std::size_t hostEnd = rest.find_first_of("/?#");
            std::string_view authority = rest.substr(0, hostEnd);
            if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
                authority.remove_prefix(at + 1);
            }
            return !authority.empty() && authority[0] != ':';
        }
    }
    return false;
}

}  // namespace q804
