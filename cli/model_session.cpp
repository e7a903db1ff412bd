#include "cli/model_session.h"

#include <ostream>

namespace q804::cli {

ModelSession::ModelSession(CliContext& context) : context_(context) {
    auto opened = context.OpenSession();
    if (!opened) {
        exitCode_ = context.Fail(opened.error());
        return;
    }
    session_ = opened.value();
    if (session_->KeyboardCount() <= 0) {
        context.err() << "q804ctl: no keyboard is connected";
        if (std::string problem = session_->KeyboardProblem(); !problem.empty()) {
            context.err() << ". " << problem;
        }
        context.err() << '\n';
        exitCode_ = kExitNoKeyboard;
        return;
    }
    if (Status basics = session_->ReadKeyboardBasics();
        !basics && !basics.error().languageKey.empty()) {
        context.PrintMessage(basics.error().languageKey);
    }
}

bool ModelSession::LoadWorkingFile() {
    if (Status loaded = session_->LoadWorkingFile(); !loaded) {
        exitCode_ = context_.Fail(loaded.error());
        return false;
    }
    return true;
}

}  // namespace q804::cli
