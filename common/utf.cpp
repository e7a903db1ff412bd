#include "common/utf.h"

#include <cstdint>

namespace q804 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The bytes a well-formed sequence may have in its second place, by lead byte; the other
// continuation bytes are always 0x80-0xBF. Narrowing the second byte is what rules out
// overlong forms, surrogates and code points above U+10FFFF before they are decoded.
struct LeadForm {
    std::size_t extra;
    std::uint8_t secondLow;
    std::uint8_t secondHigh;
};

constexpr std::uint8_t kContinuationLow = 0x80;
constexpr std::uint8_t kContinuationHigh = 0xBF;

// extra == 0 for bytes that start no sequence (continuations, C0, C1, F5-FF).
constexpr LeadForm FormOfLead(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {1, kContinuationLow, kContinuationHigh};
    }
    if (lead == 0xE0) {
        return {2, 0xA0, kContinuationHigh};
    }
    if (lead == 0xED) {
        return {2, kContinuationLow, 0x9F};
    }
    if (lead >= 0xE1 && lead <= 0xEF) {
        return {2, kContinuationLow, kContinuationHigh};
    }
    if (lead == 0xF0) {
        return {3, 0x90, kContinuationHigh};
    }
    if (lead == 0xF4) {
        return {3, kContinuationLow, 0x8F};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {3, kContinuationLow, kContinuationHigh};
    }
    return {0, 0, 0};
}

// Decodes one code point at text[pos] and advances pos past it. An ill-formed part (the
// longest start of a well-formed sequence, or a byte that starts none) is one U+FFFD, and
// decoding goes on at the byte after it: a broken character never takes the text that
// follows it along.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(pos++);
    if (lead < 0x80) {
        return lead;
    }
    const LeadForm form = FormOfLead(lead);
    if (form.extra == 0) {
        return kReplacement;
    }
    constexpr std::uint8_t kLeadPayload[] = {0, 0x1F, 0x0F, 0x07};
    char32_t cp = lead & kLeadPayload[form.extra];
    for (std::size_t i = 0; i < form.extra; ++i) {
        if (pos >= text.size()) {
            return kReplacement;
        }
        const std::uint8_t next = byte(pos);
        const std::uint8_t low = i == 0 ? form.secondLow : kContinuationLow;
        const std::uint8_t high = i == 0 ? form.secondHigh : kContinuationHigh;
        if (next < low || next > high) {
            return kReplacement;
        }
        cp = (cp << 6) | (next & 0x3F);
        ++pos;
    }
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = DecodeUtf8(text, pos);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            char32_t cp = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            AppendUtf8(out, cp);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::string_view Utf8Prefix(std::string_view text, std::size_t maxChars) {
    std::size_t pos = 0;
    for (std::size_t count = 0; count < maxChars && pos < text.size(); ++count) {
        DecodeUtf8(text, pos);
    }
    return text.substr(0, pos);
}

std::string Utf8Excerpt(std::string_view text, std::size_t maxChars) {
    const std::string_view shown = Utf8Prefix(text, maxChars);
    return std::string(shown) + (shown.size() < text.size() ? "..." : "");
}

std::size_t Utf8Length(std::string_view text) {
    std::size_t pos = 0;
    std::size_t count = 0;
    while (pos < text.size()) {
        DecodeUtf8(text, pos);
        ++count;
    }
    return count;
}

}  // namespace q804
