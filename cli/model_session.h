#pragma once

// What the commands that work on the keyboard share: the keyboard session with a keyboard
// connected, opened alone or read as an arrival reads it (factory key table, macro capacity).

#include "cli/cli_context.h"
#include "session/keyboard_session.h"

namespace q804::cli {

// The session with a keyboard connected, without the arrival's reads; otherwise the reason
// is printed and exitCode says how to end.
session::KeyboardSession* OpenConnectedKeyboard(CliContext& context, int& exitCode);

class ModelSession {
  public:
    // Opens the keyboard. On failure the reason is printed and exitCode() says how to end.
    explicit ModelSession(CliContext& context);

    bool ok() const { return exitCode_ == kExitOk; }
    int exitCode() const { return exitCode_; }

    session::KeyboardSession& keyboard() { return *session_; }

    // Loads the profile working file into the store; when there is none yet (or it is
    // damaged) it is made from the keyboard first, as an arrival does.
    bool LoadWorkingFile();

    // Prints a failure and returns the exit code for it.
    int Fail(const Error& error) { return context_.Fail(error); }

  private:
    CliContext& context_;
    int exitCode_ = kExitOk;
    session::KeyboardSession* session_ = nullptr;
};

}  // namespace q804::cli
