/*
 * Reads macro files in two formats and writes them back out. ReadMacroFile strips a UTF-8 byte
 * order mark, then sends text whose first non-blank character is '{' to ReadJson and anything else
 * to the line-based ReadText. Both readers build one MacroFile through the same ActionOf,
 * AddAction and SetName steps, so keys, events, delays, the action count and the name obey the
 * editor's rules in either format. Errors carry "line N:" and kRefused unless they come from an
 * editor limit. MacroFileText and MacroFileJson write a name, a loop count and actions in forms
 * these readers take back.
 */
#include "cli/macro_text.h"

#include <algorithm>
#include <cstdio>

#include "cli/arguments.h"
#include "cli/json_reader.h"
#include "cli/json_writer.h"
#include "common/utf.h"
#include "model/editor/macro_rules.h"
#include "model/sendable_keys.h"

namespace q804::cli {

namespace {

using model::KeyCode;
using model::MacroAction;
namespace editor = model::editor;

Error LineError(int line, const std::string& what) {
    return Error{"line " + std::to_string(line) + ": " + what, ErrorCode::kRefused};
}

// A limit of the editor broken on a line: its message keeps the editor's language key.
Error LineError(int line, const Error& limit) {
    // Copies the whole limit error, so its code and other fields survive and only the message
    // gains the line prefix.
    Error error = limit;
    error.message = "line " + std::to_string(line) + ": " + limit.message;
    return error;
}

// A piece of the user's text as a message quotes it: a whole line could be anything long.
std::string Shown(std::string_view text) {
    constexpr std::size_t kMaxShown = 60;
    return Utf8Excerpt(text, kMaxShown);
}

// Newline is not among these because ReadText has already split the content at '\n'; the trailing
// '\r' of a CRLF line is therefore trimmed as space.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Splits on runs of IsSpace characters and drops empty pieces: "  A  down 5 " gives "A", "down"
// and "5".
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsSpace(text[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < text.size() && !IsSpace(text[at])) {
            ++at;
        }
        if (at > start) {
            words.push_back(text.substr(start, at - start));
        }
    }
    return words;
}

// "0x" and one to four hex digits.
std::optional<KeyCode> HexCode(std::string_view text) {
    // Sizes 3 to 6 allow "0x" plus one to four digits. "0x1F" gives 31, while "0x" alone,
    // "0x12345" and "1F" are not hex codes.
    if (text.size() < 3 || text.size() > 6 || text[0] != '0' ||
        (text[1] != 'x' && text[1] != 'X')) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : text.substr(2)) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return static_cast<KeyCode>(value);
}

// One action from its three parts, under the editor's rules.
Result<MacroAction> ActionOf(std::string_view key, std::string_view event, std::string_view delay,
                             int line, MacroFile& file) {
    // A hex code is tried first, so text in that form is never looked up as a key name.
    std::optional<KeyCode> code = HexCode(key);
    if (!code) {
        code = model::KeyCodeOfName(key);
    }
    if (!code) {
        return LineError(line, "unknown key '" + Shown(key) + "' (see 'q804ctl keys')");
    }
    if (!model::MacroCanSend(*code)) {
        return LineError(line, "the keyboard cannot play '" + Shown(key) + "' in a macro");
    }
    MacroAction action;
    action.code = *code;
    // An action stores release 0 for down and 1 for up, and EventName reads it back the same way.
    if (SameLetters(event, "down")) {
        action.release = 0;
    } else if (SameLetters(event, "up")) {
        action.release = 1;
    } else {
        return LineError(line, "'" + Shown(event) + "' is neither down nor up");
    }
    const std::optional<editor::TypedDelay> typed = editor::DelayOfTypedText(delay);
    if (!typed) {
        return LineError(line,
                         "the delay '" + Shown(delay) + "' is not a whole number of milliseconds");
    }
    action.delayMs = typed->delayMs;
    // A delay the editor had to clamp is still accepted; its line is only recorded in clampedLines
    // for the caller.
    if (typed->clamped) {
        file.clampedLines.push_back(line);
    }
    return action;
}

Status AddAction(MacroFile& file, const MacroAction& action, int line) {
    // The count including the new action is checked before the push, so a refused action leaves
    // the list at the limit rather than over it.
    if (Status room = editor::CheckActionCount(file.actions.size() + 1); !room) {
        return LineError(line, room.error());
    }
    file.actions.push_back(action);
    return Status::Ok();
}

Status SetName(MacroFile& file, const std::string& utf8, int line) {
    // The text is converted to UTF-16 and back; when the round trip does not reproduce the input
    // bytes, the input is refused as not valid UTF-8.
    std::u16string name = Utf8ToUtf16(utf8);
    if (Utf16ToUtf8(name) != utf8) {
        return LineError(line, "the name is not valid UTF-8 text");
    }
    if (name.find(u'\0') != std::u16string::npos) {
        return LineError(line, "the name holds a NUL character");
    }
    if (Status length = editor::CheckNameLength(name); !length) {
        return LineError(line, length.error());
    }
    file.name = std::move(name);
    return Status::Ok();
}

// "name = value": the value after '=', quoted or up to a comment.
Status ReadNameLine(MacroFile& file, std::string_view value, int line) {
    // An unquoted value runs up to the first '#', so such a name cannot contain '#', while a
    // quoted one can.
    value = Trim(value);
    if (value.empty() || value.front() != '"') {
        const std::size_t comment = value.find('#');
        return SetName(file, std::string(Trim(value.substr(0, comment))), line);
    }
    std::size_t end = 1;
    // Finds the closing quote by skipping each backslash together with the character after it, so
    // \" does not end the name. The quoted part is then given to ParseJson to decode its escapes.
    // For example, name = "a\"b" # note yields the quoted part "a\"b", allows the comment after
    // it, and sets the name a"b.
    while (end < value.size() && value[end] != '"') {
        end += value[end] == '\\' ? 2 : 1;
    }
    if (end >= value.size()) {
        return LineError(line, "the quoted name has no closing quote");
    }
    const std::string_view rest = Trim(value.substr(end + 1));
    if (!rest.empty() && rest.front() != '#') {
        return LineError(line, "unexpected text after the quoted name");
    }
    Result<JsonValue> quoted = ParseJson(value.substr(0, end + 1));
    if (!quoted) {
        return LineError(line, "the quoted name is not a valid string");
    }
    return SetName(file, quoted.value().text, line);
}

// Whether a line is the "word = value" line of a setting; its value goes to `value`.
bool IsSettingLine(std::string_view line, std::string_view word, std::string_view& value) {
    line = Trim(line);
    // The word must open the trimmed line and be followed, after optional blanks, by '='. "names =
    // x" fails because the rest starts with 's', and the line is then read as an action.
    if (line.size() < word.size() || !SameLetters(line.substr(0, word.size()), word)) {
        return false;
    }
    const std::string_view rest = Trim(line.substr(word.size()));
    if (rest.empty() || rest.front() != '=') {
        return false;
    }
    value = rest.substr(1);
    return true;
}

std::string LoopRange() {
    return std::to_string(editor::kMinLoopCount) + "-" + std::to_string(editor::kMaxLoopCount);
}

std::optional<std::uint8_t> LoopCountOf(std::string_view text) {
    // NumberIn gets the editor's loop bounds, and LoopRange prints the same bounds when a count
    // falls outside them.
    const std::optional<int> count = NumberIn(text, editor::kMinLoopCount, editor::kMaxLoopCount);
    return count ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*count)) : std::nullopt;
}

// "loops = N", a comment allowed after the number.
Status ReadLoopsLine(MacroFile& file, std::string_view value, int line) {
    // Everything from the first '#' onward is a comment, and what is left, trimmed, must be the
    // count.
    const std::string_view number = Trim(value.substr(0, value.find('#')));
    file.loopCount = LoopCountOf(number);
    if (!file.loopCount) {
        return LineError(
            line, "the loop count '" + Shown(number) + "' is not a whole number " + LoopRange());
    }
    return Status::Ok();
}

Result<MacroFile> ReadText(std::string_view content) {
    MacroFile file;
    bool named = false;
    bool looped = false;
    // Lines are numbered from 1 as each '\n'-ended piece is taken. A final piece without '\n' is
    // still read, and at then lands past the content, which ends the loop.
    int line = 0;
    std::size_t at = 0;
    while (at < content.size()) {
        ++line;
        std::size_t end = content.find('\n', at);
        if (end == std::string_view::npos) {
            end = content.size();
        }
        const std::string_view text = content.substr(at, end - at);
        at = end + 1;

        std::string_view value;
        // The setting lines must come in the order name, loops, actions, each at most once. Both
        // settings are optional, and the first action line ends the chance to give either.
        if (IsSettingLine(text, "name", value)) {
            if (named) {
                return LineError(line, "a second name line");
            }
            if (!file.actions.empty()) {
                return LineError(line, "the name line comes before the actions");
            }
            if (looped) {
                return LineError(line, "the name line comes before the loops line");
            }
            named = true;
            if (Status read = ReadNameLine(file, value, line); !read) {
                return read.error();
            }
            continue;
        }
        if (IsSettingLine(text, "loops", value)) {
            if (looped) {
                return LineError(line, "a second loops line");
            }
            if (!file.actions.empty()) {
                return LineError(line, "the loops line comes before the actions");
            }
            looped = true;
            if (Status read = ReadLoopsLine(file, value, line); !read) {
                return read.error();
            }
            continue;
        }
        // On an action line a '#' anywhere starts a comment; blank lines and lines holding only a
        // comment are skipped.
        const std::string_view body = Trim(text.substr(0, text.find('#')));
        if (body.empty()) {
            continue;
        }
        const std::vector<std::string_view> words = Words(body);
        if (words.size() < 3) {
            return LineError(line, "expected 'KEY down|up DELAY_MS', not '" + Shown(body) + "'");
        }
        std::string key;
        // The last two words are the event and the delay, and everything before them is rejoined
        // with single blanks as the key: "A B down 20" gives key "A B", event "down" and delay
        // "20".
        for (std::size_t i = 0; i + 2 < words.size(); ++i) {
            key += (i == 0 ? "" : " ") + std::string(words[i]);
        }
        Result<MacroAction> action =
            ActionOf(key, words[words.size() - 2], words.back(), line, file);
        if (!action) {
            return action.error();
        }
        if (Status added = AddAction(file, action.value(), line); !added) {
            return added.error();
        }
    }
    // A file with neither a name line nor any action is refused, even when it has a loops line.
    if (!named && file.actions.empty()) {
        return Error{"the file holds no macro: no name line and no actions", ErrorCode::kRefused};
    }
    return file;
}

const JsonValue* Typed(const JsonValue& object, std::string_view member, JsonValue::Kind kind,
                       Error& error) {
    // A member of the wrong kind writes error, but its pointer is still returned; when several are
    // wrong, the last one checked is the one reported. Absent members give nullptr and leave error
    // untouched.
    const JsonValue* value = object.Member(member);
    if (value != nullptr && value->kind != kind) {
        error = LineError(value->line, "'" + std::string(member) + "' must be " +
                                           std::string(JsonKindName(kind)) + ", not " +
                                           std::string(JsonKindName(value->kind)));
    }
    return value;
}

Status CheckMembers(const JsonValue& object, std::initializer_list<std::string_view> known,
                    std::string_view what) {
    for (const auto& [name, value] : object.members) {
        // Any member name outside the known list is refused at the line of its value.
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            return LineError(value.line,
                             "unknown member '" + Shown(name) + "' (" + std::string(what) + ")");
        }
    }
    return Status::Ok();
}

Status ReadJsonAction(MacroFile& file, const JsonValue& item) {
    if (item.kind != JsonValue::Kind::kObject) {
        return LineError(
            item.line, "an action must be an object, not " + std::string(JsonKindName(item.kind)));
    }
    if (Status known = CheckMembers(item, {"key", "event", "delay_ms"},
                                    "an action has key, event and delay_ms");
        !known) {
        return known;
    }
    Error error;
    const JsonValue* key = Typed(item, "key", JsonValue::Kind::kString, error);
    const JsonValue* event = Typed(item, "event", JsonValue::Kind::kString, error);
    const JsonValue* delay = Typed(item, "delay_ms", JsonValue::Kind::kNumber, error);
    if (!error.message.empty()) {
        return error;
    }
    if (key == nullptr || event == nullptr || delay == nullptr) {
        return LineError(item.line, "an action needs key, event and delay_ms");
    }
    // Errors from ActionOf, and a clamped delay, are recorded at the delay_ms member's line, while
    // an error about the action count uses the action object's line.
    Result<MacroAction> action = ActionOf(key->text, event->text, delay->text, delay->line, file);
    if (!action) {
        return action.error();
    }
    return AddAction(file, action.value(), item.line);
}

Result<MacroFile> ReadJson(std::string_view content) {
    Result<JsonValue> parsed = ParseJson(content);
    if (!parsed) {
        return parsed.error();
    }
    const JsonValue& root = parsed.value();
    MacroFile file;
    if (Status known =
            CheckMembers(root, {"name", "loops", "actions"}, "a macro has name, loops and actions");
        !known) {
        return known.error();
    }
    Error error;
    const JsonValue* name = Typed(root, "name", JsonValue::Kind::kString, error);
    const JsonValue* loops = Typed(root, "loops", JsonValue::Kind::kNumber, error);
    const JsonValue* actions = Typed(root, "actions", JsonValue::Kind::kArray, error);
    if (!error.message.empty()) {
        return error;
    }
    // As in the text form, a macro needs a name or actions, and loops alone is refused; an empty
    // actions array still counts as given.
    if (name == nullptr && actions == nullptr) {
        return Error{"the file holds no macro: no name and no actions", ErrorCode::kRefused};
    }
    if (name != nullptr) {
        if (Status set = SetName(file, name->text, name->line); !set) {
            return set.error();
        }
    }
    if (loops != nullptr) {
        // loops arrives as the number's written text and goes through the same LoopCountOf range
        // check as the text form, so a fraction or exponent is refused along with counts out of
        // range.
        file.loopCount = LoopCountOf(loops->text);
        if (!file.loopCount) {
            return LineError(loops->line, "'loops' must be a whole number " + LoopRange() +
                                              ", not " + Shown(loops->text));
        }
    }
    if (actions != nullptr) {
        for (const JsonValue& item : actions->items) {
            if (Status read = ReadJsonAction(file, item); !read) {
                return read.error();
            }
        }
    }
    return file;
}

std::string_view EventName(const MacroAction& action) {
    // Any release value other than 1 is written as down.
    return action.release == 1 ? "up" : "down";
}

}  // namespace

Result<MacroFile> ReadMacroFile(std::string_view content) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (content.starts_with(kByteOrderMark)) {
        content.remove_prefix(kByteOrderMark.size());
    }
    const std::size_t first = content.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && content[first] == '{') {
        return ReadJson(content);
    }
    return ReadText(content);
}

std::string KeyNameForFile(KeyCode code) {
    // The English name is used only if looking it up gives back the same code, so the written file
    // reads back to this key; otherwise the code is written as hex.
    const std::string name = model::EnglishNameOfCode(code);
    if (!name.empty() && model::KeyCodeOfName(name) == code) {
        return name;
    }
    char hex[8];
    // Writes at least three upper-case hex digits: 0x1A becomes "0x01A", which HexCode reads back
    // as long as the code needs at most four digits.
    std::snprintf(hex, sizeof hex, "0x%03X", static_cast<unsigned>(code));
    return hex;
}

std::string MacroFileText(std::u16string_view name, std::uint8_t loopCount,
                          std::span<const MacroAction> actions) {
    // The name goes through JsonQuote, so on the way back in it takes ReadNameLine's quoted
    // branch, where ParseJson decodes its escapes.
    std::string text =
        "# Veltrano Q804 macro: KEY down|up DELAY_MS (the wait before the next "
        "action)\nname = " +
        JsonQuote(Utf16ToUtf8(name)) + "\nloops = " + std::to_string(loopCount) + "\n";
    for (const MacroAction& action : actions) {
        text += KeyNameForFile(action.code) + " " + std::string(EventName(action)) + " " +
                std::to_string(action.delayMs) + "\n";
    }
    return text;
}

std::string MacroFileJson(std::u16string_view name, std::uint8_t loopCount,
                          std::span<const MacroAction> actions) {
    JsonWriter json;
    json.BeginObject()
        .Key("name")
        .String(Utf16ToUtf8(name))
        .Key("loops")
        .Number(loopCount)
        .Key("actions")
        .BeginArray();
    for (const MacroAction& action : actions) {
        json.BeginObject()
            .Key("key")
            .String(KeyNameForFile(action.code))
            .Key("event")
            .String(EventName(action))
            .Key("delay_ms")
            .Number(action.delayMs)
            .EndObject();
    }
    json.EndArray().EndObject();
    // The JSON form ends with a newline after the one-line document, and ParseJson accepts that
    // trailing white space.
    return json.text() + "\n";
}

}  // namespace q804::cli
