#pragma once

// The interface language: chosen at start (the player's saved choice, else
// the operating system's preferred languages), switched on request, and the
// queries about it. Every change of the list or of the current language
// advances CATALOG_REVISION while the write lock is held.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/shared_bytes.h"

namespace i18n {

// One entry of the language menu.
struct LanguageChoice {
  std::string tag;
  std::string name;

  friend bool operator==(const LanguageChoice&, const LanguageChoice&) = default;
};

struct InterfaceLanguage {
  std::string tag;
  std::uint64_t revision = 0;  // CATALOG_REVISION, read under the read lock
  bool right_to_left = false;
};

// Builds the language list, chooses the current language and installs both
// (with no mod strings) as the new catalog; gives the chosen tag. The
// preferred tag, trimmed, is looked for in the whole list (the pseudo-language
// too); without one, or when no language has it (a warning), the system's
// preferred languages choose among the others, else English.
std::string init(const std::optional<std::filesystem::path>& settings_folder,
                 const std::optional<std::string>& preferred);
// The same with the system's preferred languages given.
std::string init(const std::optional<std::filesystem::path>& settings_folder,
                 const std::optional<std::string>& preferred, std::span<const std::string> system_languages);

// Makes the language with the tag (trimmed, ASCII case ignored) current;
// false, changing nothing, when no language has it. Not saved here.
bool select(std::string_view tag);

// English first, then the others sorted by lower-cased tag; the
// pseudo-language only while it is current.
std::vector<LanguageChoice> choices();

std::string selected_language();
InterfaceLanguage interface_language();
// The current language's subtitles companion, shared; null when it has none.
assets::shared_bytes::SharedBuffer subtitle_file();

}  // namespace i18n
