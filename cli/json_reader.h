#pragma once

// A small JSON reader for the files q804ctl takes from users (macro files). Every value
// remembers the line it starts on, so that a complaint can point at it. Numbers are kept as
// the text they were written as; the reader of a field decides what it accepts.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace q804::cli {

struct JsonValue {
    enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

    Kind kind = Kind::kNull;
    int line = 1;
    bool boolean = false;
    std::string text;  // a string's UTF-8 text, or a number as written
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;  // in the order written

    // Declared here and defaulted below the class: the members hold JsonValue itself, which
    // some standard libraries insist is complete before a vector of it can be destroyed or
    // copied (clang with libstdc++ 12 refuses the implicit ones).
    JsonValue();
    JsonValue(const JsonValue&);
    JsonValue(JsonValue&&) noexcept;
    JsonValue& operator=(const JsonValue&);
    JsonValue& operator=(JsonValue&&) noexcept;
    ~JsonValue();

    // The member of that name, if the object has one.
    const JsonValue* Member(std::string_view name) const;
};

inline JsonValue::JsonValue() = default;
inline JsonValue::JsonValue(const JsonValue&) = default;
inline JsonValue::JsonValue(JsonValue&&) noexcept = default;
inline JsonValue& JsonValue::operator=(const JsonValue&) = default;
inline JsonValue& JsonValue::operator=(JsonValue&&) noexcept = default;
inline JsonValue::~JsonValue() = default;

// The name of a kind for messages: "a string", "an object", ...
std::string_view JsonKindName(JsonValue::Kind kind);

// Parses one JSON value and nothing after it but white space. Errors (kRefused) say
// "line N: ..."; objects that repeat a member name are refused, and nesting deeper than 64
// levels is refused rather than followed.
Result<JsonValue> ParseJson(std::string_view text);

}  // namespace q804::cli
