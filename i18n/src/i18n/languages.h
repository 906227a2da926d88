#pragma once

// The list of interface languages: the built-in catalogs, the installed and
// the player's language files, and the pseudo-language.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "i18n/language.h"

namespace i18n {

// Element 0 is English; no two tags are equal ignoring ASCII case; the
// pseudo-language is last.
std::vector<std::shared_ptr<const Language>> languages(const std::optional<std::filesystem::path>& settings_folder);

}  // namespace i18n
