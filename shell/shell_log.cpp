/*
 * Writes lines to an optional shared stream under a shared mutex; copies of a ShellLog share both,
 * so their lines do not interleave.
 */
#include "shell/shell_log.h"

#include <iostream>
#include <string>

namespace q804 {

ShellLog::ShellLog(const std::filesystem::path& file) {
    auto out = std::make_shared<std::ofstream>(file, std::ios::app);
    if (*out) {
        out_ = std::move(out);
    }
}

ShellLog ShellLog::FromEnvironment(const std::function<const char*(const char*)>& getenv) {
    const char* file = getenv ? getenv(kShellLogVariable) : nullptr;
    if (file == nullptr || file[0] == '\0') {
        return ShellLog();
    }
    return ShellLog(file);
}

void ShellLog::Write(std::string_view line) const {
    if (!out_) {
        return;
    }
    std::lock_guard lock(*mutex_);
    *out_ << line << '\n';
    out_->flush();
}

void ShellLog::Warn(std::string_view text) const {
    {
        // Standard error is written under the same mutex, which is released before Write takes it
        // again, since std::mutex is not recursive.
        std::lock_guard lock(*mutex_);
        std::cerr << "q804-config: " << text << std::endl;
    }
    Write("warning " + std::string(text));
}

}  // namespace q804
