#pragma once

// The active mod's own texts: a default set for every language
// ("strings.ini") and a set per language ("strings.<tag>.ini"), in the
// catalog file format, looked up before any catalog.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "i18n/string_map.h"

namespace i18n {

// Fetches a named file's bytes (normally from the asset store), or nothing
// when there is none. The bytes need only stay valid until the next call.
using ModStringsReader = std::function<std::optional<std::span<const std::uint8_t>>(std::string_view name)>;

struct ModStrings {
  // (tag as the language list spells it, key -> text), in the order of the
  // language list.
  std::vector<std::pair<std::string, StringMap>> by_language;
  StringMap common;  // key -> text

  // "strings.ini", then "strings." + tag + ".ini" for each tag in order, the
  // tag spelled as given. Missing files are skipped silently; damaged lines
  // and plural entries are logged and skipped.
  static ModStrings read(std::span<const std::string> tags, const ModStringsReader& reader);

  // The first set whose tag equals the tag ignoring ASCII case answers when
  // it has the key; otherwise the default set. Null when neither has it.
  const std::string* text(std::string_view tag, std::string_view key) const;
};

// Reads the mod strings for the catalog's languages (the pseudo-language
// aside) and puts them in place of the catalog's mod strings. The files are
// read without holding the catalog lock; CATALOG_REVISION does not change.
void load_mod_strings(const ModStringsReader& reader);

// Whether a file name is a mod string file: "strings.ini" or
// "strings.<tag>.ini", ASCII case ignored, never the pseudo-language's.
bool is_mod_strings_file(std::string_view name);

}  // namespace i18n
