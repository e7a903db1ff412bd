/*
 * Opens the keyboard session that keyboard commands work on. Each failure becomes a printed reason
 * and an exit code, handed back through the caller's variable or kept in ModelSession.
 */
#include "cli/model_session.h"

#include <ostream>

namespace q804::cli {

session::KeyboardSession* OpenConnectedKeyboard(CliContext& context, int& exitCode) {
    auto opened = context.OpenSession();
    if (!opened) {
        exitCode = context.Fail(opened.error());
        return nullptr;
    }
    session::KeyboardSession* keyboard = opened.value();
    // A session can open with no keyboard attached; that ends with kExitNoKeyboard, followed by
    // the session's own reason when it gives one.
    if (keyboard->KeyboardCount() <= 0) {
        context.err() << "q804ctl: no keyboard is connected";
        if (std::string problem = keyboard->KeyboardProblem(); !problem.empty()) {
            context.err() << ". " << problem;
        }
        context.err() << '\n';
        exitCode = kExitNoKeyboard;
        return nullptr;
    }
    return keyboard;
}

ModelSession::ModelSession(CliContext& context) : context_(context) {
    session_ = OpenConnectedKeyboard(context, exitCode_);
    if (session_ == nullptr) {
        return;
    }
    // A failed read of the basics does not stop the command: its message is printed only when it
    // carries a language key, and exitCode_ stays as it was.
    if (Status basics = session_->ReadKeyboardBasics();
        !basics && !basics.error().languageKey.empty()) {
        context.PrintMessage(basics.error().languageKey);
    }
}

bool ModelSession::LoadWorkingFile() {
    // On failure exitCode_ takes the printed failure's code, so ok() turns false for the caller.
    if (Status loaded = session_->LoadWorkingFile(); !loaded) {
        exitCode_ = context_.Fail(loaded.error());
        return false;
    }
    return true;
}

}  // namespace q804::cli
