/*
 * Parses JSON text from users into a JsonValue tree by recursive descent over a string_view, with
 * the byte offset and the current line as its only moving state. Document reads one value and then
 * insists that only white space follows. Value dispatches on the first character to Object, Array,
 * String, Number or Literal, and each of these moves at_ past what it consumed. Every failure goes
 * through Fail, which stores an Error with "line N:" in error_; the methods that return bool then
 * unwind until Document returns that error. Numbers stay as their written text, and strings are
 * decoded into UTF-8, surrogate-pair escapes included.
 */
#include "cli/json_reader.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "common/utf.h"

namespace q804::cli {

namespace {

// Values at depth 0 (the document itself) through 64 are read. A value at depth 65 is refused
// before its kind is looked at, which bounds the recursion of Value, Object and Array.
constexpr int kMaxDepth = 64;

// A member name as a message quotes it.
// A member name as a message quotes it.
std::string ShownName(std::string_view name) {
    // Passed to Utf8Excerpt as the limit for a quoted member name, so a very long name does not
    // flood the message.
    constexpr std::size_t kMaxShown = 40;
    return Utf8Excerpt(name, kMaxShown);
}

class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    // A false from Value means Fail has already filled error_, which is returned as it is.
    Result<JsonValue> Document() {
        JsonValue value;
        if (!Value(value, 0)) {
            return error_;
        }
        SkipSpace();
        // Trailing text is refused; for example "1 2" stops at the second value with "more text
        // after the JSON value".
        if (at_ != text_.size()) {
            return Fail("more text after the JSON value");
        }
        return value;
    }

  private:
    // Returns the stored error so that callers can write return Fail(...) wherever an Error or
    // Result is expected. The line is the one at_ had reached, which is not necessarily where the
    // enclosing value began.
    Error Fail(const std::string& what) {
        error_ = Error{"line " + std::to_string(line_) + ": " + what, ErrorCode::kRefused};
        return error_;
    }

    // line_ only advances here. Raw control characters, newlines among them, are refused inside
    // strings, so every newline the parser accepts passes through this loop and the line count
    // stays right.
    void SkipSpace() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\n') {
                ++line_;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                return;
            }
            ++at_;
        }
    }

    bool Literal(std::string_view word) {
        // substr clamps at the end of the text, so a truncated word such as "tru" at the very end
        // compares unequal instead of reading past it. The message quotes at most ten characters
        // from at_.
        if (text_.substr(at_, word.size()) != word) {
            Fail("unexpected text '" +
                 std::string(text_.substr(at_, std::min<std::size_t>(10, text_.size() - at_))) +
                 "'");
            return false;
        }
        at_ += word.size();
        return true;
    }

    bool Value(JsonValue& value, int depth) {
        SkipSpace();
        // The line is taken after white space is skipped, so it is the line where the value's
        // first character sits.
        value.line = line_;
        if (at_ == text_.size()) {
            Fail("the JSON text ends where a value was expected");
            return false;
        }
        if (depth > kMaxDepth) {
            Fail("values nested too deeply");
            return false;
        }
        const char c = text_[at_];
        switch (c) {
            case '{':
                return Object(value, depth);
            case '[':
                return Array(value, depth);
            case '"':
                value.kind = JsonValue::Kind::kString;
                return String(value.text);
            case 't':
                // Kind and flag are set before Literal checks the whole word; on failure the value
                // is thrown away along with the error, so the early assignment never escapes.
                value.kind = JsonValue::Kind::kBool;
                value.boolean = true;
                return Literal("true");
            case 'f':
                value.kind = JsonValue::Kind::kBool;
                return Literal("false");
            // null needs no assignment, because a fresh JsonValue already has kind kNull.
            case 'n':
                return Literal("null");
            default:
                if (c == '-' || (c >= '0' && c <= '9')) {
                    value.kind = JsonValue::Kind::kNumber;
                    return Number(value.text);
                }
                Fail(std::string("unexpected character '") + c + "'");
                return false;
        }
    }

    bool Object(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::kObject;
        ++at_;
        SkipSpace();
        // An empty object is handled up front. After a comma the loop demands a quoted name, so a
        // trailing comma, as in {"a":1,}, is refused with "a member name in double quotes was
        // expected".
        if (at_ < text_.size() && text_[at_] == '}') {
            ++at_;
            return true;
        }
        // Holds the names already seen in this object; a repeat is refused, so the first match
        // Member finds is the only one.
        std::set<std::string, std::less<>> names;
        for (;;) {
            SkipSpace();
            if (at_ >= text_.size()) {
                Fail("the JSON text ends inside an object");
                return false;
            }
            if (text_[at_] != '"') {
                Fail("a member name in double quotes was expected");
                return false;
            }
            std::string name;
            if (!String(name)) {
                return false;
            }
            if (!names.insert(name).second) {
                Fail("'" + ShownName(name) + "' is given twice");
                return false;
            }
            SkipSpace();
            if (at_ >= text_.size() || text_[at_] != ':') {
                Fail("':' was expected after '" + ShownName(name) + "'");
                return false;
            }
            ++at_;
            JsonValue member;
            if (!Value(member, depth + 1)) {
                return false;
            }
            // Members are appended in the order written; the name set above serves only the
            // duplicate check.
            value.members.emplace_back(std::move(name), std::move(member));
            SkipSpace();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == '}') {
                ++at_;
                return true;
            }
            Fail(at_ >= text_.size() ? "the JSON text ends inside an object"
                                     : "',' or '}' was expected");
            return false;
        }
    }

    bool Array(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::kArray;
        ++at_;
        SkipSpace();
        // A trailing comma in a list, as in [1,], reaches Value at ']' and fails there with
        // "unexpected character".
        if (at_ < text_.size() && text_[at_] == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            JsonValue item;
            if (!Value(item, depth + 1)) {
                return false;
            }
            value.items.push_back(std::move(item));
            SkipSpace();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == ']') {
                ++at_;
                return true;
            }
            Fail(at_ >= text_.size() ? "the JSON text ends inside a list"
                                     : "',' or ']' was expected");
            return false;
        }
    }

    // Follows the JSON number grammar without converting anything: an optional '-', then either a
    // single 0 or digits, then an optional fraction and an optional exponent. "-0.5e+3" is kept as
    // that text. In "01" only "0" is taken, and the caller then refuses the '1' as unexpected
    // text.
    bool Number(std::string& out) {
        const std::size_t start = at_;
        auto digits = [this] {
            const std::size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                ++at_;
            }
            return at_ > from;
        };
        // Value only calls this on '-' or a digit, so at_ is in range here; a lone "-" fails in
        // digits() below.
        if (text_[at_] == '-') {
            ++at_;
        }
        if (at_ < text_.size() && text_[at_] == '0') {
            ++at_;
        } else if (!digits()) {
            Fail("a number was expected");
            return false;
        }
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            if (!digits()) {
                Fail("digits were expected after '.'");
                return false;
            }
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
                ++at_;
            }
            if (!digits()) {
                Fail("digits were expected in the exponent");
                return false;
            }
        }
        out.assign(text_.substr(start, at_ - start));
        return true;
    }

    // Encodes by range: below 0x80 one byte, below 0x800 two, below 0x10000 three, otherwise four.
    // U+00E9 becomes C3 A9. Code points here never exceed 0x10FFFF, the largest value a surrogate
    // pair yields.
    static void AppendUtf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool Hex4(std::uint32_t& value) {
        // The length is checked first so that the loop never reads past the end; at_ moves past
        // each digit as it is read.
        if (text_.size() - at_ < 4) {
            Fail("four hex digits were expected after '\\u'");
            return false;
        }
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            std::uint32_t digit = 0;
            if (c >= '0' && c <= '9') {
                digit = static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                Fail("four hex digits were expected after '\\u'");
                return false;
            }
            value = value * 16 + digit;
        }
        return true;
    }

    bool Escape(std::string& out) {
        if (at_ >= text_.size()) {
            Fail("the text ends inside a string");
            return false;
        }
        const char c = text_[at_++];
        switch (c) {
            case '"':
            case '\\':
            case '/':
                out += c;
                return true;
            case 'b':
                out += '\b';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'u': {
                std::uint32_t cp = 0;
                if (!Hex4(cp)) {
                    return false;
                }
                // A low half with no high half before it is refused. Pairs are checked here rather
                // than passed on, so the output never holds an encoded surrogate.
                if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    Fail("a lone low surrogate in '\\u' escapes");
                    return false;
                }
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    std::uint32_t low = 0;
                    if (text_.substr(at_, 2) != "\\u") {
                        Fail("a high surrogate without its low half");
                        return false;
                    }
                    at_ += 2;
                    if (!Hex4(low)) {
                        return false;
                    }
                    if (low < 0xDC00 || low > 0xDFFF) {
                        Fail("a high surrogate without its low half");
                        return false;
                    }
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(out, cp);
                return true;
            }
            default:
                Fail(std::string("unknown escape '\\") + c + "'");
                return false;
        }
    }

    // Called with at_ on the opening quote. On success at_ is just past the closing quote and out
    // holds the decoded bytes.
    bool String(std::string& out) {
        ++at_;  // the opening quote
        for (;;) {
            if (at_ >= text_.size()) {
                Fail("the text ends inside a string");
                return false;
            }
            const char c = text_[at_++];
            if (c == '"') {
                return true;
            }
            if (c == '\\') {
                if (!Escape(out)) {
                    return false;
                }
            } else if (static_cast<unsigned char>(c) < 0x20) {
                Fail("a control character inside a string (write it as an escape)");
                return false;
            } else {
                // Other bytes, including those of multi-byte UTF-8 sequences, are copied
                // unchanged; nothing here checks that they form valid UTF-8.
                out += c;
            }
        }
    }

    // A borrowed view, so the text given to the constructor must outlive the parser; ParseJson
    // uses the parser within a single call.
    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 1;
    Error error_;
};

}  // namespace

// A linear search that returns the first member with that name; nullptr means the member is
// absent.
const JsonValue* JsonValue::Member(std::string_view name) const {
    for (const auto& [memberName, value] : members) {
        if (memberName == name) {
            return &value;
        }
    }
    return nullptr;
}

std::string_view JsonKindName(JsonValue::Kind kind) {
    switch (kind) {
        case JsonValue::Kind::kNull:
            return "null";
        case JsonValue::Kind::kBool:
            return "true or false";
        case JsonValue::Kind::kNumber:
            return "a number";
        case JsonValue::Kind::kString:
            return "a string";
        case JsonValue::Kind::kArray:
            return "a list";
        case JsonValue::Kind::kObject:
            return "an object";
    }
    // Reached only for a value outside the enumerators, since every Kind returns above.
    return "a value";
}

// A fresh Parser for each call, so nothing carries over from one document to the next.
Result<JsonValue> ParseJson(std::string_view text) {
    return Parser(text).Document();
}

}  // namespace q804::cli
