// Macro files are kept in version control and shared, and `q804ctl macro import` reads them in
// either format. Whatever a file holds, a macro that reads must write back in both formats
// and read again as the same macro with nothing left to clamp, and writing what was read
// again must give the same file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/macro_text.h"
#include "model/editor/macro_rules.h"

namespace {

using q804::cli::MacroFile;

using Writer = std::string (*)(std::u16string_view, std::span<const q804::model::MacroAction>);

void CheckWrittenAndReadAgain(const MacroFile& macro, Writer write) {
    const std::u16string name = macro.name.value_or(u"");
    const std::string written = write(name, macro.actions);
    auto again = q804::cli::ReadMacroFile(written);
    if (!again) {
        __builtin_trap();  // what the program writes it must read
    }
    const MacroFile& reread = again.value();
    if (reread.actions != macro.actions || reread.name.value_or(u"") != name ||
        !reread.clampedLines.empty()) {
        __builtin_trap();
    }
    if (write(reread.name.value_or(u""), reread.actions) != written) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    auto read = q804::cli::ReadMacroFile(content);
    if (!read) {
        return 0;
    }
    const MacroFile& macro = read.value();
    if (!q804::model::editor::CheckActionCount(macro.actions.size())) {
        __builtin_trap();  // the editor's limits hold for whatever was read
    }
    CheckWrittenAndReadAgain(macro, &q804::cli::MacroFileText);
    CheckWrittenAndReadAgain(macro, &q804::cli::MacroFileJson);
    return 0;
}
