// Macro files are kept in version control and shared, and `q804ctl macro import` reads them in
// either format. Whatever a file holds, a macro that reads must write back in both formats
// and read again as the same macro (name, loop count and actions) with nothing left to
// clamp, and writing what was read again must give the same file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/macro_text.h"
#include "model/editor/macro_rules.h"

namespace {

using q804::cli::MacroFile;

using Writer = std::string (*)(std::u16string_view, std::uint8_t,
                               std::span<const q804::model::MacroAction>);

// A file without a loop count gives a new macro the count 1.
std::uint8_t LoopCountOf(const MacroFile& macro) {
    return macro.loopCount.value_or(1);
}

void CheckWrittenAndReadAgain(const MacroFile& macro, Writer write) {
    const std::u16string name = macro.name.value_or(u"");
    const std::string written = write(name, LoopCountOf(macro), macro.actions);
    auto again = q804::cli::ReadMacroFile(written);
    if (!again) {
        __builtin_trap();  // what the program writes it must read
    }
    const MacroFile& reread = again.value();
    // What is written always says its loop count.
    if (reread.actions != macro.actions || reread.name.value_or(u"") != name ||
        reread.loopCount != LoopCountOf(macro) || !reread.clampedLines.empty()) {
        __builtin_trap();
    }
    if (write(reread.name.value_or(u""), LoopCountOf(reread), reread.actions) != written) {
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
    namespace editor = q804::model::editor;
    if (!editor::CheckActionCount(macro.actions.size()) ||
        (macro.loopCount &&
         (*macro.loopCount < editor::kMinLoopCount || *macro.loopCount > editor::kMaxLoopCount))) {
        __builtin_trap();  // the editor's limits hold for whatever was read
    }
    CheckWrittenAndReadAgain(macro, &q804::cli::MacroFileText);
    CheckWrittenAndReadAgain(macro, &q804::cli::MacroFileJson);
    return 0;
}
