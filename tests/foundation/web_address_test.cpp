#include "foundation/web_address.h"

#include <gtest/gtest.h>

#include <string_view>

namespace q804 {
namespace {

using namespace std::string_view_literals;

TEST(IsWebAddress, OnlyHttpAndHttpsAddressesWithAHost) {
    struct Case {
        std::string_view text;
        bool web;
    };
    // Bytes above 0x7f, as in the UTF-8 path case, pass, while 0x7f itself fails. Userinfo, a port
    // and a bracketed IPv6 host are accepted only when a host is actually present.
    const Case cases[] = {
        {"https://www.veltrano.com/", true},
        {"http://example.org", true},
        {"HTTPS://Example.org/a?b=c#d", true},
        {"https://user@example.org:8080/path", true},
        {"https://[2001:db8::1]/", true},
        {"https://example.org/caf\xc3\xa9", true},
        // Other schemes reach the desktop's opener, which may open or run them.
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"mailto:someone@example.org", false},
        {"data:text/html,<script>", false},
        {"smb://server/share", false},
        {"httpx://example.org", false},
        {"https:example.org", false},
        {"https:/example.org", false},
        {"https:\\\\example.org", false},
        // Local paths and nothing at all.
        {"/usr/bin/xterm", false},
        {"www.veltrano.com", false},
        {"", false},
        // No host.
        {"https://", false},
        {"https:///etc/passwd", false},
        {"https://?q", false},
        {"https://#x", false},
        {"https://user@/", false},
        {"https://:443/", false},
        // What an opener might trim or read another way.
        {" https://example.org", false},
        {"https://example.org/a b", false},
        {"https://example.org\n", false},
        {"https://example.org\0file:///"sv, false},
        {"https://example.org\\@evil.example/", false},
        {"https://example.org/\x7f", false},
    };
    // The sv literal keeps the embedded null in the view, so IsWebAddress must read the whole view
    // and not stop at the first zero byte. The failure message prints the text in quotes, so that
    // leading spaces can be seen.
    for (const Case& c : cases) {
        EXPECT_EQ(IsWebAddress(c.text), c.web) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace q804
