#pragma once

#include <string>
#include <utility>
#include <variant>

namespace q804 {

// What kind of failure an operation met; the front ends choose their message box or exit
// code by it.
enum class ErrorCode {
    kFailed,      // anything not named below
    kNoKeyboard,  // no keyboard is connected, or it went away during the operation
    kKeyboard,    // the keyboard refused a request, answered wrongly or not at all
    kRefused,     // bad input (a damaged file, a target the keyboard cannot send): nothing
                  // was changed
    kFile,        // a file could not be read or written
    kInUse,       // another program owns the keyboard
    kOutOfMemory,
};

// A failure that a caller can show or log: its kind, the language key of the text a user
// sees (empty when there is none; the message is then shown as it stands) with the argument
// filled into that text when it is a format, and a detail in plain English for logs and the
// command-line tool.
struct Error {
    std::string message;
    ErrorCode code = ErrorCode::kFailed;
    std::string languageKey = {};
    std::string argument = {};
};

// The result of an operation that yields a value or fails with a reason.
template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<T>(state_); }
    const T& value() const& { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    const Error& error() const { return std::get<Error>(state_); }

  private:
    std::variant<T, Error> state_;
};

// The result of an operation that yields nothing but success or a reason.
class [[nodiscard]] Status {
  public:
    Status() = default;
    Status(Error error) : failed_(true), error_(std::move(error)) {}
    static Status Ok() { return {}; }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return error_; }

  private:
    bool failed_ = false;
    Error error_;
};

}  // namespace q804
