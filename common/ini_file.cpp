/*
 * Parses INI text into a table of line offsets that point back into the kept string, answers
 * lookups by scanning that table, and edits by splicing the string and parsing it again, so every
 * byte an edit does not touch survives. Each edit must call Reparse after changing text_, since
 * every Line offset is stale once text_ changes. The free functions read a file through
 * ReadRegularFile and write it back through WriteFileAtomically. IniCache keeps parsed documents
 * by path under a mutex and hands one out again while the file's size, nanosecond modification
 * time and inode still match.
 */
#include "common/ini_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/file_io.h"
#include "common/utf.h"

namespace q804 {
namespace {

// INI files are small; anything bigger is not one of ours.
constexpr std::uintmax_t kMaxIniBytes = 16 * 1024 * 1024;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Only ASCII letters fold, so the bytes of other UTF-8 letters must match exactly.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

// Quotes come off only when both ends hold the same quote: 'a' gives a, while "a' stays as it is;
// a value of one quote character also stays.
std::string_view Unquote(std::string_view value) {
    value = Trim(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

std::string SingleLine(std::string_view value) {
    std::string out(value);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return out;
}

}  // namespace

// Quoted exactly when Unquote would change the text: " a " trims to "a", so it is written as " a "
// inside double quotes; a value already in quotes gets one more pair, so reading strips only the
// added pair; "abc" is written as it is.
std::string IniValueText(std::string_view value) {
    if (Unquote(value) == value) {
        return std::string(value);
    }
    return "\"" + std::string(value) + "\"";
}

IniDocument::IniDocument(std::string text) : text_(std::move(text)) {
    Reparse();
}

void IniDocument::Reparse() {
    lines_.clear();
    // Parsing starts after the mark, but offsets still count from the start of text_, so the mark
    // is kept when the text is written back.
    std::size_t pos = text_.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0 ? kUtf8Bom.size() : 0;
    while (pos < text_.size()) {
        Line line;
        line.begin = pos;
        std::size_t newline = text_.find('\n', pos);
        // end includes the '\n', and a last line without one ends at the text's end; contentEnd
        // also drops one '\r' before the break, so CRLF lines parse like LF ones.
        line.end = newline == std::string::npos ? text_.size() : newline + 1;
        line.contentEnd = newline == std::string::npos ? text_.size() : newline;
        if (line.contentEnd > line.begin && text_[line.contentEnd - 1] == '\r') {
            --line.contentEnd;
        }
        std::string_view content(text_.data() + line.begin, line.contentEnd - line.begin);
        std::string_view trimmed = Trim(content);
        if (!trimmed.empty() && trimmed.front() == '[') {
            // A header without ']' still counts, its name running to the line's end: "[ Main"
            // names Main, and "[a]x" names a.
            std::size_t close = trimmed.find(']');
            line.kind = LineKind::kSection;
            std::string_view name = Trim(trimmed.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            // Every view here is cut from text_, so the pointer difference is a valid offset into
            // it, even for an empty name.
            line.nameBegin = static_cast<std::size_t>(name.data() - text_.data());
            line.nameSize = name.size();
        } else if (!trimmed.empty() && trimmed.front() != ';') {
            // The first '=' splits the line: "a = b = c" is key a with value "b = c". A line with
            // an empty name, like "=x", stays kOther.
            std::size_t equals = content.find('=');
            if (equals != std::string_view::npos) {
                std::string_view name = Trim(content.substr(0, equals));
                line.nameBegin = static_cast<std::size_t>(name.data() - text_.data());
                line.nameSize = name.size();
                if (!name.empty()) {
                    line.kind = LineKind::kKey;
                    // The value starts right after '='; Unquote trims it on lookup.
                    line.valueBegin = line.begin + equals + 1;
                }
            }
        }
        lines_.push_back(line);
        pos = line.end;
    }
}

std::size_t IniDocument::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == LineKind::kSection && EqualsNoCase(NameOf(lines_[i]), section)) {
            return i;
        }
    }
    return std::string::npos;
}

// The scan stops at the next header, so a key is looked for only in this section's own lines; a
// repeated section header's keys are never reached.
std::size_t IniDocument::FindKey(std::size_t sectionLine, std::string_view key) const {
    for (std::size_t i = sectionLine + 1; i < lines_.size(); ++i) {
        if (lines_[i].kind == LineKind::kSection) {
            break;
        }
        if (lines_[i].kind == LineKind::kKey && EqualsNoCase(NameOf(lines_[i]), key)) {
            return i;
        }
    }
    return std::string::npos;
}

std::optional<std::string_view> IniDocument::Find(std::string_view section,
                                                  std::string_view key) const {
    std::size_t sectionLine = FindSection(section);
    if (sectionLine == std::string::npos) {
        return std::nullopt;
    }
    std::size_t keyLine = FindKey(sectionLine, key);
    if (keyLine == std::string::npos) {
        return std::nullopt;
    }
    const Line& line = lines_[keyLine];
    return Unquote(
        std::string_view(text_.data() + line.valueBegin, line.contentEnd - line.valueBegin));
}

std::string IniDocument::Get(std::string_view section, std::string_view key,
                             std::string_view fallback, std::size_t maxChars) const {
    std::optional<std::string_view> value = Find(section, key);
    // A missing key gives the fallback, cut by the same Utf8Prefix call as a found value.
    return std::string(Utf8Prefix(value ? *value : fallback, maxChars));
}

bool IniDocument::HasSection(std::string_view section) const {
    return FindSection(section) != std::string::npos;
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    std::size_t sectionLine = FindSection(section);
    if (sectionLine == std::string::npos) {
        return keys;
    }
    for (std::size_t i = sectionLine + 1; i < lines_.size(); ++i) {
        if (lines_[i].kind == LineKind::kSection) {
            break;
        }
        if (lines_[i].kind != LineKind::kKey) {
            continue;
        }
        // Names differing only in ASCII case count once, keeping the first spelling: "Color" then
        // "COLOR" gives only "Color".
        bool seen = std::any_of(keys.begin(), keys.end(), [&](const std::string& k) {
            return EqualsNoCase(k, NameOf(lines_[i]));
        });
        if (!seen) {
            keys.emplace_back(NameOf(lines_[i]));
        }
    }
    return keys;
}

std::string_view IniDocument::NewLine() const {
    // The first line break picks the style: "a\r\nb\n" gives CRLF; text without any '\n' (empty,
    // or a single line) gives LF.
    std::size_t newline = text_.find('\n');
    return newline != std::string::npos && newline > 0 && text_[newline - 1] == '\r' ? "\r\n"
                                                                                     : "\n";
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    // Three cases follow: a missing section is appended at the end with the key; an existing key
    // has its value replaced in place; otherwise a new key line is inserted into the section.
    const std::string cleanValue = SingleLine(value);
    const std::string cleanKey = SingleLine(Trim(key));
    const std::string nl(NewLine());
    std::size_t sectionLine = FindSection(section);
    if (sectionLine == std::string::npos) {
        std::string addition;
        // Text that ends without a line break gets one first, so the new header starts a line of
        // its own.
        if (!text_.empty() && text_.back() != '\n') {
            addition += nl;
        }
        addition += "[" + SingleLine(Trim(section)) + "]" + nl + cleanKey + "=" + cleanValue + nl;
        text_ += addition;
        Reparse();
        return;
    }
    std::size_t keyLine = FindKey(sectionLine, key);
    if (keyLine != std::string::npos) {
        const Line& line = lines_[keyLine];
        // Only the bytes from after '=' to the line end change, so the name, its blanks and the
        // line break stay: "a = 1" set to 2 becomes "a =2".
        text_.replace(line.valueBegin, line.contentEnd - line.valueBegin, cleanValue);
        Reparse();
        return;
    }
    // After the last non-blank line of the section, so blank separators stay before the next.
    std::size_t last = sectionLine;
    // For "[s]\na=1\n\n[t]" last becomes the line a=1, so the new key goes before the blank line;
    // with no non-blank line, last stays the header and the key goes right under it.
    for (std::size_t i = sectionLine + 1; i < lines_.size(); ++i) {
        if (lines_[i].kind == LineKind::kSection) {
            break;
        }
        std::string_view content(text_.data() + lines_[i].begin,
                                 lines_[i].contentEnd - lines_[i].begin);
        if (!Trim(content).empty()) {
            last = i;
        }
    }
    std::size_t insertAt = lines_[last].end;
    std::string addition;
    // The last line of the file may end without its line break (a lone carriage return is
    // not one): the new key must not join it.
    if (insertAt == 0 || text_[insertAt - 1] != '\n') {
        addition += nl;
    }
    addition += cleanKey + "=" + cleanValue + nl;
    text_.insert(insertAt, addition);
    Reparse();
}

void IniDocument::Remove(std::string_view section, std::string_view key) {
    std::size_t sectionLine = FindSection(section);
    if (sectionLine == std::string::npos) {
        return;
    }
    std::size_t keyLine = FindKey(sectionLine, key);
    if (keyLine == std::string::npos) {
        return;
    }
    // The whole line goes with its break; a later key of the same name in the same section then
    // becomes the one Find returns.
    text_.erase(lines_[keyLine].begin, lines_[keyLine].end - lines_[keyLine].begin);
    Reparse();
}

Result<IniDocument> LoadIniForEditing(const std::filesystem::path& path) {
    std::error_code ec;
    // exists with an error code returns false when the check itself fails, so such a path is also
    // treated as missing and gives an empty document.
    if (!std::filesystem::exists(path, ec)) {
        return IniDocument();
    }
    auto bytes = ReadRegularFile(path, kMaxIniBytes);
    if (!bytes) {
        return bytes.error();
    }
    return IniDocument(std::string(bytes.value().begin(), bytes.value().end()));
}

std::string ReadIniString(const std::filesystem::path& path, std::string_view section,
                          std::string_view key, std::string_view fallback, std::size_t maxChars) {
    // Any read failure, a missing file included, gives the fallback cut to maxChars.
    auto bytes = ReadRegularFile(path, kMaxIniBytes);
    if (!bytes) {
        return std::string(Utf8Prefix(fallback, maxChars));
    }
    IniDocument document(std::string(bytes.value().begin(), bytes.value().end()));
    return document.Get(section, key, fallback, maxChars);
}

Status WriteIniString(const std::filesystem::path& path, std::string_view section,
                      std::string_view key, std::string_view value) {
    // A missing file starts as an empty document, so it is written holding only the new section
    // and key.
    auto document = LoadIniForEditing(path);
    if (!document) {
        return document.error();
    }
    document.value().Set(section, key, value);
    return WriteFileAtomically(path, document.value().text());
}

std::shared_ptr<const IniDocument> IniCache::Load(const std::filesystem::path& path) {
    auto document = Read(path);
    return document ? document.value() : nullptr;
}

Result<std::shared_ptr<const IniDocument>> IniCache::Read(const std::filesystem::path& path) {
    struct stat info {};
    const bool found = ::stat(path.c_str(), &info) == 0;
    // errno is saved right after stat, because the calls below may change it before the message is
    // built.
    const int why = errno;
    if (!found || !S_ISREG(info.st_mode)) {
        {
            // A path that is gone or no longer a regular file loses its entry, so a file that
            // later appears there is read fresh.
            std::lock_guard lock(mutex_);
            entries_.erase(path);
        }
        return Error{"'" + path.string() +
                         (found ? std::string("' is not a regular file")
                                : std::string("': ") + std::strerror(why)),
                     ErrorCode::kFile};
    }
    // Whole nanoseconds since the epoch: 2 s and 5 ns give 2000000005. With size and inode, this
    // catches a rewrite of the same size within one second and a file replaced by rename.
    const std::int64_t mtimeNs =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(path);
        if (it != entries_.end() && it->second.size == static_cast<std::uintmax_t>(info.st_size) &&
            it->second.mtimeNs == mtimeNs && it->second.inode == info.st_ino) {
            return it->second.document;
        }
    }
    // The file is read without holding the mutex, so one slow read does not hold up lookups of
    // other paths.
    auto bytes = ReadRegularFile(path, kMaxIniBytes);
    if (!bytes) {
        return bytes.error();
    }
    auto document = std::make_shared<const IniDocument>(
        std::string(bytes.value().begin(), bytes.value().end()));
    std::lock_guard lock(mutex_);
    // Replaces any older entry for the path, storing the size and times from the stat above.
    entries_[path] = Entry{static_cast<std::uintmax_t>(info.st_size), mtimeNs,
                           static_cast<std::uint64_t>(info.st_ino), document};
    return document;
}

}  // namespace q804
