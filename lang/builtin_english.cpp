/*
 * Returns the compiled-in English language text, dropping the character array's terminating zero.
 */
#include "lang/builtin_english.h"

#include "lang/builtin_english_text.inc"

namespace q804 {

std::string_view BuiltInEnglishText() {
    return {kBuiltInEnglishText, sizeof kBuiltInEnglishText - 1};
}

}  // namespace q804
