#pragma once

// The list of interface languages: the built-in catalogs, the installed and
// the player's language files, and the pseudo-language.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "i18n/language.h"

namespace i18n {

// Element 0 is English (built in, or a file that replaced it); no two tags
// are equal ignoring ASCII case; the pseudo-language is last.
using LanguageList = std::vector<std::shared_ptr<const Language>>;

// The built-in languages, then the installed language folder's files, then
// the settings folder's files (each replacing a language of its tag in place
// or appended), then the pseudo-language over element 0. Companions are
// looked up in the settings folder, then the installed folder.
LanguageList languages(const std::optional<std::filesystem::path>& settings_folder);
// The same with the installed language folder given.
LanguageList languages(const std::optional<std::filesystem::path>& settings_folder,
                       const std::optional<std::filesystem::path>& installed_folder);

// Replaces the first language whose tag equals the new one ignoring ASCII
// case, keeping its position (true), or appends the new one (false).
bool place_language(LanguageList& list, std::shared_ptr<const Language> language);

}  // namespace i18n
