/*
 * Chooses the language from the saved setting or the system locale, and looks texts up in the
 * chosen Lang%04X.ini file, read through an IniCache. LangText, LangLightText and LangModeText all
 * go through Lookup, which clamps the index, names the file and checks it for a TEXT section. It
 * falls back to the built-in English document otherwise. WarnUnusable reports each unusable file
 * once, under a mutex, through the optional callback.
 */
#include "lang/language.h"

#include <algorithm>
#include <cstdio>

#include "lang/builtin_english.h"

namespace q804 {

LanguageTables::LanguageTables(std::filesystem::path dataDir, SettingsKey& settings,
                               std::uint32_t systemLanguageId, Warning warning)
    : dataDir_(std::move(dataDir)),
      settings_(settings),
      systemLanguageId_(systemLanguageId),
      builtInEnglish_(std::string(BuiltInEnglishText())),
      warning_(std::move(warning)) {}

// A saved value of 0 counts as no choice. For example, system 0x0C09 maps to 0x0409, which is
// among the first three entries and is saved and returned. System 0x1004 maps to 0x0404, which is
// not among them, so 0x0804 is used.
std::uint32_t LanguageTables::CurrentLanguageId() {
    if (std::optional<std::uint32_t> chosen = settings_.ReadDword(kLanguageIdValue);
        chosen && *chosen != 0) {
        return *chosen;
    }
    std::uint32_t id = systemLanguageId_;
    for (const LanguageFallback& pair : kLanguageFallbackMap) {
        if (pair.system == id) {
            id = pair.language;
            break;
        }
    }
    // Only the first three entries are searched, so the 0 at position 3 is never chosen here.
    if (std::find(kSupportedLanguages.begin(), kSupportedLanguages.begin() + 3, id) ==
        kSupportedLanguages.begin() + 3) {
        id = kSupportedLanguages[0];
    }
    // Remembered so the choice stays when the locale changes; an unwritable settings folder
    // only means the same choice is made again next time.
    (void)settings_.WriteDword(kLanguageIdValue, id);
    return id;
}

int LanguageTables::CurrentLanguageIndex() {
    const std::uint32_t id = CurrentLanguageId();
    // Positions 0 and 2 hold the same id, so 0x0804 always gives 0. An id not found also gives 0.
    for (int i = 0; i < 3; ++i) {
        if (kSupportedLanguages[static_cast<std::size_t>(i)] == id) {
            return i;
        }
    }
    return 0;
}

std::filesystem::path LanguageTables::LanguageFilePath(int index) const {
    if (index < 0 || index >= static_cast<int>(kSupportedLanguages.size())) {
        index = 0;
    }
    char name[32];
    // 0x0409 gives "Lang0409.ini". Position 3 holds 0, so it would give "Lang0000.ini", a name
    // Lookup never asks for.
    std::snprintf(name, sizeof name, "Lang%04X.ini",
                  static_cast<unsigned>(kSupportedLanguages[static_cast<std::size_t>(index)]));
    return dataDir_ / name;
}

std::string LanguageTables::Lookup(std::string_view section, std::string_view key, int index) {
    if (index < 0 || index >= static_cast<int>(kSupportedLanguages.size())) {
        index = 0;
    }
    if (kSupportedLanguages[static_cast<std::size_t>(index)] == 0) {
        return kMissingText;  // no language, so no file to miss
    }
    const std::filesystem::path path = LanguageFilePath(index);
    auto document = cache_.Read(path);
    // The TEXT section is required even when the lookup is for LIGHT or MODE.
    if (document && document.value()->HasSection("TEXT")) {
        return document.value()->Get(section, key, kMissingText);
    }
    // Without its texts every message would read "#Error", the errors that say what went
    // wrong included.
    WarnUnusable(path, document ? "'" + path.string() + "' has no [TEXT] section"
                                : document.error().message);
    return builtInEnglish_.Get(section, key, kMissingText);
}

void LanguageTables::WarnUnusable(const std::filesystem::path& path, const std::string& why) {
    std::lock_guard lock(warnedMutex_);
    // insert().second is false for a path already warned about, so each file is reported once.
    // Without a callback nothing is recorded.
    if (!warning_ || !warned_.insert(path).second) {
        return;
    }
    warning_("language file " + why + "; the English texts built into the program are shown");
}

std::string LanguageTables::LangText(std::string_view key, int index) {
    return Lookup("TEXT", key, index);
}

std::string LanguageTables::LangLightText(std::string_view key, int index) {
    return Lookup("LIGHT", key, index);
}

std::string LanguageTables::LangModeText(std::string_view key, int index) {
    return Lookup("MODE", key, index);
}

}  // namespace q804
